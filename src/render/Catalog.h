#pragma once
// The catalog of a folder's models: per model its picture (made again only when missing or
// older than the model's files), its facts and a link to its tag report, on one HTML page that
// opens from the file system in any browser: a grid of the pictures with a search box, a filter
// by kind and a choice of order.

#include "model/Result.h"

#include <string>
#include <vector>

namespace corvane {

class CXmodel;
struct ExportOptions;

struct CatalogEntry {
    struct Material {
        std::string name;
        std::string colourMap; // the image its colour map names; empty when none
    };
    std::string name;
    std::string picture;   // the picture's file in the catalog folder; empty when there is none
    std::string tagReport; // the tag report, relative to the catalog folder; empty when none
    std::string kind;      // "weapon", "viewmodel", "character body", ... (ModelKind)
    int bones = 0;
    int lods = 0;
    long long triangles = 0;         // of the pictured LOD
    double size[3] = {-1, -1, -1};   // width, depth, height of the pictured LOD in metres; -1: none
    std::vector<Material> materials; // of the pictured LOD, each once, in their order
    std::vector<std::string> views;  // per LOD its 3D view's script (3d/<name>_lod<N>.js); empty: none
    std::string problem;             // why the model or its picture could not be made
};

// The folder of three.js as Debian's libjs-three installs it; the page carries a copy.
inline constexpr const char* kThreeFolder = "/usr/share/javascript/three";

// The 3D view of a LOD: its glTF file (as gltf writes it) wrapped in a script that hands the
// page its bytes, so that the page can show it opened from the file system, where a browser
// lets a page load scripts but not fetch files. Written as <catalog>/3d/<name>_lod<lod>.js
// unless that is newer than the glTF file; answers the script's path relative to the catalog.
Result<std::string> WriteModelView(const std::string& catalogFolder, const std::string& glbPath,
                                   const std::string& name, int lod, const ExportOptions& options);

// What a model is, from its name and its bones' names: "viewmodel", "weapon", "character
// head", "character body", "vehicle", "foliage", "effect", "gib" or "prop".
std::string ModelKind(const std::string& name, const std::vector<std::string>& boneNames);

// The folder the catalog of a model folder's models goes to unless told: obj/catalog.
std::string CatalogFolderOf(const std::string& modelFolder);

// The facts of a model with the pictured LOD loaded: its kind, bones, LODs, the LOD's
// triangles, size and materials.
void ReadCatalogFacts(const CXmodel& model, CatalogEntry& entry);

// Whether the file at path is missing or older than any of the model's files that exist (the
// descriptor, the LOD's mesh file and the skeleton file).
bool OutdatedBy(const std::string& path, const CXmodel& model, int lod);

// The page, index.html in folder, listing the entries in their order.
Status WriteCatalogPage(const std::string& folder, const std::vector<CatalogEntry>& entries,
                        const ExportOptions& options);

} // namespace corvane
