#pragma once
// The parts of the Maya export that the scene writer shares with the skeleton and binding
// writers.

#include "ModelExporter.h"

#include "model/Xmodel.h"

#include <span>
#include <string>

namespace corvane {

class TextFile;

// A name from a model file made safe to stand in Maya's command language: quotes,
// backslashes, semicolons, blanks and control characters become '_', so that no name can
// end a string or a command of the scene. Names of real models never hold them.
std::string MayaName(const std::string& name);

// The joint hierarchy under "DefMeshTopNode".
void WriteJoints(TextFile& out, const XmodelSkeleton& skeleton, const ExportSettings& settings);

// The script nodes that bind the meshes to the joints when Maya opens the scene.
void WriteBindingScripts(TextFile& out, const XmodelSkeleton& skeleton, std::span<const XmodelMesh> meshes);

// The MEL script beside the scene that does the same binding on demand; fails when it cannot
// be written.
Status WriteMelScript(const CXmodel& model, std::span<const XmodelMesh> meshes,
                      const ExportSettings& settings);

// The selection command of one bone group: the vertices (ascending) of mesh m, runs of
// consecutive indices merged. items receives the number of selection items.
std::string SelectionText(const std::vector<int>& vertices, int mesh, int& items);

// The vertices of a mesh grouped by their bone, bones ascending; vertices naming no bone of
// the skeleton belong to no group.
std::vector<std::pair<int, std::vector<int>>> BoneGroupsOf(const XmodelMesh& mesh, size_t boneCount);

} // namespace corvane
