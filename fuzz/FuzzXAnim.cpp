// Compiled animations of any content, of every version read (14: no kind byte, whole
// translations; 17 and 19): decoded, and what decodes played on a small skeleton that has its
// first part, at every frame and between frames, and made into a glTF animation of that
// skeleton as gltf --anim does. The seeds should hold real files of each version: a mutation
// seldom turns one version's layout into another's.
#include "export/ExportOutput.h"
#include "export/GltfDocument.h"
#include "export/GltfTextures.h"
#include "model/Xmodel.h"
#include "xanim/AnimPose.h"
#include "xanim/XAnim.h"

#include <memory>

namespace {

struct Model : corvane::CXmodel {
    using CXmodel::CXmodel;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto anim = corvane::DecodeXAnim({data, size});
    if (!anim) return 0;
    Model model;
    corvane::XmodelSkeleton& skeleton = model.skeleton;
    skeleton.rootCount = 1;
    skeleton.bones.resize(2);
    skeleton.bones[0].name = "tag_origin";
    skeleton.bones[1].name = anim->parts.empty() ? "j_none" : anim->parts[0].name;
    skeleton.bones[1].truePosition[0] = 1;
    skeleton.boneCount = 2;
    corvane::AnimOnSkeleton played(*anim, skeleton);
    std::vector<corvane::BonePose> bones;
    for (int frame = 0; frame < anim->keyCount() && frame < 4096; ++frame) {
        played.Pose(frame, bones);
        played.Pose(frame + 0.5, bones);
    }
    (void)played.Local(bones);

    // The glTF animation, on a triangle of the second bone, as the writer takes it: it leaves
    // out animations past the bone frames it holds.
    if (uint64_t(anim->keyCount()) * skeleton.bones.size() > corvane::kMaxPartFrames) return 0;
    model.version = 25;
    model.folder = "/nonexistent-corvane-fuzz/xmodel"; // no material or image is found
    model.lodCount = 1;
    model.lods.resize(1);
    model.lods[0].meshFileName = "fuzz_lod0";
    static std::vector<corvane::XmodelMesh> meshes(1);
    corvane::XmodelMesh& mesh = meshes[0];
    mesh.vertices.resize(3);
    for (corvane::XmodelVertex& v : mesh.vertices)
        v.bone = 1;
    mesh.vertices[1].position[0] = 1;
    mesh.vertices[2].position[1] = 1;
    mesh.vertexCount = 3;
    mesh.rigidBone = -1;
    mesh.faceListCount = 1;
    mesh.faceLists.resize(1);
    mesh.faceLists[0].triangleCount = 1;
    mesh.faceLists[0].indices = {0, 1, 2};
    mesh.decoded = 1;
    model.loadedMeshes = meshes;
    model.loadedMeshCount = 1;
    const corvane::NamedAnimation named{"fuzz", std::make_shared<const corvane::XAnim>(std::move(*anim))};
    corvane::TextureCache cache;
    (void)corvane::BuildGltfDocument(model, 0, cache, 1, {&named, 1});
    return 0;
}
