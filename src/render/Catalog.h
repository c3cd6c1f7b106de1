#pragma once
// The catalog of a folder's models: per model its picture (made again only when missing or
// older than the model's files), its facts and a link to its tag report, on one HTML page that
// opens from the file system in any browser: a grid of the pictures with a search box.

#include "model/Result.h"

#include <string>
#include <vector>

namespace corvane {

class CXmodel;
struct ExportOptions;

struct CatalogEntry {
    std::string name;
    std::string picture;   // the picture's file in the catalog folder; empty when there is none
    std::string tagReport; // the tag report, relative to the catalog folder; empty when none
    int bones = 0;
    int lods = 0;
    long long triangles = 0;            // of the pictured LOD
    std::vector<std::string> materials; // of the pictured LOD
    std::string problem;                // why the model or its picture could not be made
};

// The folder the catalog of a model folder's models goes to unless told: obj/catalog.
std::string CatalogFolderOf(const std::string& modelFolder);

// The facts of a model with the pictured LOD loaded: bones, LODs, the LOD's triangles and
// materials.
void ReadCatalogFacts(const CXmodel& model, CatalogEntry& entry);

// Whether the file at path is missing or older than any of the model's files that exist (the
// descriptor, the LOD's mesh file and the skeleton file).
bool OutdatedBy(const std::string& path, const CXmodel& model, int lod);

// The page, index.html in folder, listing the entries in their order.
Status WriteCatalogPage(const std::string& folder, const std::vector<CatalogEntry>& entries,
                        const ExportOptions& options);

} // namespace corvane
