#pragma once
// The parts of the Maya export that the scene writer shares with the skeleton and binding
// writers.

#include "ModelExporter.h"

#include "model/Xmodel.h"

#include <span>
#include <string>

namespace corvane {

class TextFile;

// A name from a model file that stands only inside a quoted string or a comment of Maya's
// command language (the scene's name, a texture path): quotes, backslashes and control
// characters become '_', so that it cannot end the string or the line. Blanks stay, as real
// mesh names have them.
std::string MayaString(const std::string& name);

// A name that also stands outside quotes, as a command's argument (joints, materials): only
// the characters real names use (letters, digits, '_', '-', '~', ':') are kept, every other
// becomes '_', so that it cannot end the argument or the command, nor quote, comment or
// substitute anything. One form everywhere, so that every mention names the same node.
std::string MayaName(const std::string& name);

// The joint hierarchy under "DefMeshTopNode".
void WriteJoints(TextFile& out, const XmodelSkeleton& skeleton, const ExportSettings& settings);

// The script nodes that bind the meshes to the joints when Maya opens the scene.
void WriteBindingScripts(TextFile& out, const XmodelSkeleton& skeleton, std::span<const XmodelMesh> meshes);

// The MEL script beside the scene that does the same binding on demand; fails when it cannot
// be written.
Status WriteMelScript(const CXmodel& model, const XmodelSkeleton& skeleton,
                      std::span<const XmodelMesh> meshes, const ExportSettings& settings);

// The selection command of one bone group: the vertices (ascending) of mesh m, runs of
// consecutive indices merged. items receives the number of selection items.
std::string SelectionText(const std::vector<int>& vertices, int mesh, int& items);

// The vertices of a mesh grouped by their bone, bones ascending; vertices naming no bone of
// the skeleton belong to no group.
std::vector<std::pair<int, std::vector<int>>> BoneGroupsOf(const XmodelMesh& mesh, size_t boneCount);

} // namespace corvane
