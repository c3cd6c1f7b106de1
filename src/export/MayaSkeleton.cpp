// The skeleton as Maya joints, the script nodes that bind the meshes to them, and the MEL
// script that does the same binding on demand.

#include "MayaScene.h"
#include "TextFile.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/Text.h"

#include <map>

namespace corvane {

namespace {

const char* const kTopNode = "DefMeshTopNode";

// These lines name no node, so Maya applies them to the node created last; they have to follow
// their joint's createNode before any other node is made.
const char* const kJointAttributes =
    "\taddAttr -ci true -sn \"liw\" -ln \"lockInfluenceWeights\" -bt \"lock\" -min 0 -max 1 -at \"bool\";\n"
    "\tsetAttr \".uoc\" yes;\n"
    "\tsetAttr \".ove\" yes;\n";

// The script node that binds rigid meshes whole, one entry per mesh.
const char* const kMeshBindersStart = "\ncreateNode script -n \"MeshBinders\";\n"
                                      "\tsetAttr \".st\" 1;\n"
                                      "\tsetAttr \".b\" -type \"string\" (\"//Binding meshes to joints:\\n\"";
// The quotes are escaped twice: the scene file holds a backslash and a quote inside the node's
// string, and the script Maya unpacks from it holds the plain quote. The leading plus joins each
// piece to the string expression that kMeshBindersStart opens with a bracket and kMeshBindersEnd
// closes.
const char* const kMeshBinderOrient =
    "\n\t\t\t+ \"setAttr %s.jointOrient -type \\\"double3\\\" %f %f %f;\\n\"";
const char* const kMeshBinderCluster = "\n\t\t\t+ \"skinCluster -tsb -mi 0 %s Mesh%d;\\n\"";
const char* const kMeshBinderPrint = "\n\t\t\t+ \"print (\\\"Mesh%d bound to %s\\\\n\\\");\\n\"";
const char* const kMeshBindersEnd = "\n\t\t\t );\n\n";

// A script node per bone group, binding its vertices to the bone alone.
const char* const kVertexBinderStart =
    "createNode script -n \"VertexBinder%d\";\n"
    "\tsetAttr \".st\" 1;\n"
    "\tsetAttr \".b\" -type \"string\" (\"\"\n"
    "\t\t+ \"print(\\n\\\"Binder%d: Attempting to bind %d vertices from Mesh%d to "
    "%s\\\\n\\\");\\n\"\n";
// The joint is added to the vertices already selected, because newBindSkin with -toSelectedBones
// binds to the joints in the selection. catch turns a failed bind into a printed message, so one
// failing group does not stop the script.
const char* const kVertexBinderEnd = "\t\t+ \"select -add %s ;\\n\"\n"
                                     "\t\t+ \"if(catch(newBindSkin(\\\" -byClosestPoint -colorJoints "
                                     "-toSelectedBones\\\")))\"\n"
                                     "\t\t+ \"{print(\\\"Binder%d: failed\\\\n\\\");}\"\n"
                                     "\t\t+ \"else\"\n"
                                     "\t\t+ \"{print(\\\"Binder%d: Bound %d vertices to %s\\\\n\\\");}\"\n"
                                     "\t\t);\n\n";
const char* const kAnimationMarker = "\n\n\t/* %Animation Marker% */\n\n";

// Selection commands, as they stand inside a script node's string.
const char* const kSelectOpening = "\t\t+ \"select -r ";
const char* const kSelectContinuation = "\t\t+ \"select -add ";
const char* const kSelectClosing = ";\\n\"\n";

const char* const kMelBanner[] = {
    "/***********************************************************************\n",
    " * Executing this script will bind all of the vertices to the joints.  *\n",
    " *                                                                     *\n",
    " * Open Maya's Script Editor, click the 'Open Script...' button.       *\n",
    " * Navigate to the 'obj' folder containing the .ma file.               *\n",
    " * Select the .mel file with the same name as the model file and       *\n",
    " * and click the 'Ok' button.                                          *\n",
    " * Click the 'Execute' button in the Script Editor.                    *\n",
    " *                                                                     *\n",
    " * You will see a message indicating success or failure for each       *\n",
    " * attempt to bind a set of vertices to a joint.                       *\n",
    " ***********************************************************************/\n",
    "\n",
    "proc println(string $s)\n",
    "{\n",
    "\tprint($s + \"\\n\");\n",
    "}\n",
    "\n",
    "\n",
};

const char* const kMelVertexBinderStart = "global proc VertexBinder%d()\n{\n"
                                          "\tprintln(\"Binder%d: Attempting to bind %d vertices to %s\");\n";
const char* const kMelVertexBinderEnd =
    "\tselect -add %s ;\n"
    "\n\tif(catch(newBindSkin(\" -byClosestPoint -colorJoints -toSelectedBones\")))\n"
    "\t{\n\t\tprintln(\"Binder%d failed\");\n\t}\n"
    "\telse\n\t{\n\t\tprintln(\"Binder%d: Bound %d vertices to %s\");\n\t}\n"
    "}\n\n";
// Version 20 joints carry their rotation while a rigid mesh is bound. MEL takes these quotes
// as they stand: outside a string they need no backslash.
const char* const kMelRotate = "\tsetAttr %s.rotate -type \"double3\" %f %f %f;\n";
const char* const kMelExecute = "\n\n// Execute it.\nBindMeshes();\nBindVertices();\n";

// Indexes the skeleton without a check, so callers pass a bone already known to lie in it. Going
// through MayaName each time keeps createNode, connectAttr and the bind commands on one spelling.
std::string BoneName(const XmodelSkeleton& skeleton, int bone) {
    return MayaName(skeleton.bones[bone].name);
}

// The meshes bound whole: rigid meshes whose bone is in the skeleton.
bool BoundWhole(const XmodelMesh& mesh, const XmodelSkeleton& skeleton) {
    return mesh.rigidBone >= 0 && static_cast<size_t>(mesh.rigidBone) < skeleton.bones.size();
}

} // namespace

std::string MayaString(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        // Compared as unsigned: where char is signed, bytes from 0x80 up would be negative and
        // pass for control characters, while here they stay as they are.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\' || u < 0x20 || u == 0x7f) c = '_';
    }
    return out;
}

std::string MayaName(const std::string& name) {
    std::string out = name;
    for (char& c : out) {
        const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '_' || c == '-' || c == '~' || c == ':';
        if (!kept) c = '_';
    }
    return out;
}

std::vector<std::pair<int, std::vector<int>>> BoneGroupsOf(const XmodelMesh& mesh, size_t boneCount) {
    // The map sorts the bones, and going through the vertices in order leaves each group
    // ascending, which SelectionText needs to merge runs. A group exists only once a vertex is put
    // in it, so none is empty. Vertex bones 2, 0, 2 give bone 0 with {1} and bone 2 with {0, 2}.
    std::map<int, std::vector<int>> groups;
    for (size_t j = 0; j < mesh.vertices.size(); ++j) {
        int bone = mesh.vertices[j].bone;
        if (bone >= 0 && static_cast<size_t>(bone) < boneCount) groups[bone].push_back(static_cast<int>(j));
    }
    return {groups.begin(), groups.end()};
}

// Walks the sorted indices with one open run from start to end and writes it when the next index
// does not continue it. For mesh 0 and {0, 1, 2, 5, 7, 8} the loop writes [0:2] and [5], and the
// tail writes [7:8], so items is 3. The list must not be empty, since front() and back() are read
// without a test.
std::string SelectionText(const std::vector<int>& vertices, int mesh, int& items) {
    std::string text = kSelectOpening;
    if (vertices.size() == 1) {
        items = 1;
        return text + Format("Mesh%d.vtx[%d];\\n\"\n", mesh, vertices[0]);
    }
    items = 0;
    auto run = [&](int start, int end) {
        return start == end ? Format("Mesh%d.vtx[%d] ", mesh, start)
                            : Format("Mesh%d.vtx[%d:%d] ", mesh, start, end);
    };
    int start = vertices.front(), end = vertices.front();
    // Stops before the last vertex, which the tail handles: the final item takes no blank after
    // it, and only there is it known whether the last index closes the open run.
    for (size_t k = 1; k + 1 < vertices.size(); ++k) {
        int index = vertices[k];
        if (index == end + 1) {
            end = index;
            continue;
        }
        // Eight items to a line of the selection command.
        if (++items % 8 == 0) text += std::string(kSelectClosing) + kSelectContinuation;
        text += run(start, end);
        start = end = index;
    }
    const int last = vertices.back();
    ++items;
    // Either the last vertex extends the open run, or that run is written and the vertex stands
    // alone: {0, 1, 5} gives [0:1] and [5], two items.
    if (last == end + 1) {
        text += Format("Mesh%d.vtx[%d:%d]", mesh, start, last);
    } else {
        text += run(start, end);
        ++items;
        text += Format("Mesh%d.vtx[%d]", mesh, last);
    }
    return text + kSelectClosing;
}

// Each joint names its parent in -p, so a bone has to come after its parent in the skeleton. Bone
// 0 is hung under the top node and its parent field is not read; every later bone needs a valid
// parent index.
void WriteJoints(TextFile& out, const XmodelSkeleton& skeleton, const ExportSettings& settings) {
    const double s = settings.scale ? kScaleFactor : 1.0;
    out.Print("createNode transform -n \"%s\";\n", kTopNode);
    out.Write("\tsetAttr \".ove\" yes;\n");
    const auto& bones = skeleton.bones;
    for (size_t j = 0; j < bones.size(); ++j) {
        const XmodelBone& bone = bones[j];
        out.Print("createNode joint -n \"%s\" -p \"%s\";\n", BoneName(skeleton, static_cast<int>(j)),
                  j == 0 ? std::string(kTopNode) : BoneName(skeleton, bone.parent));
        out.Write(kJointAttributes);
        // Only lengths are scaled, as angles do not depend on the unit: an offset of 10 is written
        // as 25.400000 with scaling on.
        out.Print("\tsetAttr \".t\" -type \"double3\" %f %f %f ;\n", s * bone.localOffset[0],
                  s * bone.localOffset[1], s * bone.localOffset[2]);
        out.Write("\tsetAttr \".mnrl\" -type \"double3\" -360 -360 -360 ;\n");
        out.Write("\tsetAttr \".mxrl\" -type \"double3\" 360 360 360 ;\n");
        out.Print("\tsetAttr \".radi\" %.2f;\n", settings.scale ? 2.5 : 0.5);
        out.Print("\tsetAttr \".jo\" -type \"double3\" %f %f %f ;\n", bone.angles[0], bone.angles[1],
                  bone.angles[2]);
        if (settings.labelJoints) {
            out.Write("\tsetAttr \".dl\" yes;\n");
            out.Write("\tsetAttr \".typ\" 18;\n");
            out.Print("\tsetAttr \".otp\" -type \"string\" %s;\n", BoneName(skeleton, static_cast<int>(j)));
        }
    }
    // Feeds each parent's scale into the child's inverse scale, so that a child joint can cancel
    // its parent's scaling. Bone 0 has no parent joint and is passed over.
    for (size_t j = 1; j < bones.size(); ++j)
        out.Print("connectAttr \"%s.s\" \"%s.is\";\n", BoneName(skeleton, bones[j].parent),
                  BoneName(skeleton, static_cast<int>(j)));
}

void WriteBindingScripts(TextFile& out, const XmodelSkeleton& skeleton, std::span<const XmodelMesh> meshes) {
    out.Write(kMeshBindersStart);
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (!BoundWhole(meshes[i], skeleton)) continue;
        const XmodelBone& bone = skeleton.bones[meshes[i].rigidBone];
        const std::string j = BoneName(skeleton, meshes[i].rigidBone);
        // The joint orientation is set to zero for the skinCluster command and put back by the
        // last print of this block, so the order of these lines matters.
        out.Print(kMeshBinderOrient, j, 0.0, 0.0, 0.0);
        out.Print(kMeshBinderCluster, j, static_cast<int>(i));
        out.Print(kMeshBinderPrint, static_cast<int>(i), j);
        out.Print(kMeshBinderOrient, j, bone.angles[0], bone.angles[1], bone.angles[2]);
    }
    out.Write(kMeshBindersEnd);

    // Counts on across the meshes so that no two nodes share a name: with three groups in mesh 0
    // and two in mesh 1, mesh 1 gets VertexBinder4 and VertexBinder5.
    int binder = 0;
    for (size_t p = 0; p < meshes.size(); ++p) {
        for (const auto& [bone, vertices] : BoneGroupsOf(meshes[p], skeleton.bones.size())) {
            ++binder;
            const std::string j = BoneName(skeleton, bone);
            const int n = static_cast<int>(vertices.size());
            int items = 0;
            out.Print(kVertexBinderStart, binder, binder, n, static_cast<int>(p), j);
            out.Write(SelectionText(vertices, static_cast<int>(p), items));
            out.Print(kVertexBinderEnd, j, binder, binder, n, j);
        }
    }
    out.Write(kAnimationMarker);
}

Status WriteMelScript(const CXmodel& model, const XmodelSkeleton& skeleton,
                      std::span<const XmodelMesh> meshes, const ExportSettings& settings) {
    if (meshes.empty()) return {}; // nothing to bind
    const int lod = meshes[0].lod;
    if (lod < 0 || lod >= static_cast<int>(model.lods.size())) return NoSuchLod(lod);
    // Beside the scene: the descriptor's path with the LOD's mesh file name for the file name
    // and the obj folder for the xmodel folder.
    const std::string& meshFileName = model.lods[lod].meshFileName;
    if (!IsSafeOutputName(meshFileName)) return OutputNameRefused(meshFileName + ".mel", "the obj folder");
    // The slash put in front lets a path that starts with xmodel match "/xmodel/" too, and
    // substr(1) takes it off again: for "xmodel/crate" the folder is "/xmodel/", then "/obj/", and
    // the file lands in "obj/".
    std::string folder = "/" + model.path.substr(0, model.path.size() - FileNamePart(model.path).size());
    // Searching from the start each time also catches neighbours that share a slash, as in
    // "/xmodel/xmodel/". The loop ends because the replacement brings no new match.
    for (size_t at; (at = folder.find("/xmodel/")) != std::string::npos;)
        folder.replace(at, 8, "/obj/");
    const std::string path = folder.substr(1) + meshFileName + ".mel";

    TextFile out;
    if (Status opened = out.Open(path, settings.writtenLater); !opened) return opened;
    if (out.superseded()) {
        settings.report().FileWritten(path);
        return {};
    }
    for (const char* line : kMelBanner)
        out.Write(line);

    int binders = 0;
    for (size_t p = 0; p < meshes.size(); ++p) {
        for (const auto& [bone, vertices] : BoneGroupsOf(meshes[p], skeleton.bones.size())) {
            ++binders;
            const std::string j = BoneName(skeleton, bone);
            const int n = static_cast<int>(vertices.size());
            int items = 0;
            std::string selection = SelectionText(vertices, static_cast<int>(p), items);
            // Turns the script node's text into plain MEL by dropping the quotes, the written-out
            // line ends and the joining plus. One tab is left, so a single vertex becomes a tab
            // and "select -r Mesh0.vtx[4];".
            selection = ReplaceAll(ReplaceAll(ReplaceAll(selection, "\"", ""), "\\n", ""), "\t+ ", "");
            out.Print(kMelVertexBinderStart, binders, binders, n, j);
            out.Write(selection);
            out.Print(kMelVertexBinderEnd, j, binders, binders, n, j);
        }
    }

    out.Write("global proc BindMeshes()\n{\n");
    const bool keepsRotation = GenerationOrNone(model.version).mayaBindKeepsRotation;
    for (size_t i = 0; i < meshes.size(); ++i) {
        if (!BoundWhole(meshes[i], skeleton)) continue;
        const XmodelBone& bone = skeleton.bones[meshes[i].rigidBone];
        const std::string j = BoneName(skeleton, meshes[i].rigidBone);
        // Zeroed before the bind and restored after it, as the scene's script does with
        // jointOrient; without the flag, skinCluster runs on the joint as it stands.
        if (keepsRotation) out.Print(kMelRotate, j, 0.0, 0.0, 0.0);
        out.Print("\tskinCluster -tsb -mi 0 %s Mesh%d;\n", j, static_cast<int>(i));
        out.Print("\tprintln(\"Mesh%d bound to %s\");\n", static_cast<int>(i), j);
        if (keepsRotation) out.Print(kMelRotate, j, bone.angles[0], bone.angles[1], bone.angles[2]);
    }
    out.Write("}\n\n");
    out.Write("global proc BindVertices()\n{\n");
    for (int g = 1; g <= binders; ++g)
        out.Print("\tVertexBinder%d();\n", g);
    out.Write("}\n\n");
    out.Write(kMelExecute);
    // The file is reported only once Commit has succeeded; a failed commit is returned without a
    // report.
    if (Status committed = out.Commit(); !committed) return committed;
    settings.report().FileWritten(path);
    return {};
}

} // namespace corvane
