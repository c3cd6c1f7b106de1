#pragma once
// The glTF 2.0 document of one LOD: the JSON and the binary chunk it points into, with the
// meshes (one primitive per mesh, its material's), the materials with their embedded PNG
// textures and, for models of two bones or more, the skeleton as nodes and a skin.
// Positions become metres and axes glTF's (+Y up, the model's front towards +Z): game X
// (front) becomes glTF Z, game Y (left) glTF X, game Z (up) glTF Y.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class CXmodel;
class TextureCache;
struct NamedAnimation;
struct SkeletonSources;

struct GltfDocument {
    std::string json;         // padded with blanks to a multiple of four bytes
    std::vector<uint8_t> bin; // the buffer, a multiple of four bytes; empty when nothing needs one
    // "material: image (why)" for each texture that could not be embedded.
    std::vector<std::string> untextured;
};

// The document of the loaded meshes of the model's LOD (which the model has). Its textures come
// from cache; those not yet decoded are decoded first, on up to threads threads. Each animation
// becomes a glTF animation of the skeleton's nodes (translation and rotation, linear, seconds
// from its frame rate; its notes as the animation's extras); sources as for AnimOnSkeleton.
GltfDocument BuildGltfDocument(const CXmodel& model, int lod, TextureCache& cache, int threads,
                               std::span<const NamedAnimation> animations = {},
                               const SkeletonSources* sources = nullptr);

} // namespace corvane
