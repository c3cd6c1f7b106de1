// The Maya ASCII scene of one LOD: cameras, one polygon mesh per model mesh, one lambert
// material with a file texture per distinct material, then the skeleton and the binding
// (MayaSkeleton.cpp).

#include "MayaScene.h"
#include "ModelExporter.h"
#include "TextFile.h"

#include "model/Text.h"
#include "model/Xmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>
#include <unordered_set>

namespace corvane {

namespace {

// The formatted lines of the scene's opening: its name, the perspective camera's position and
// its centre of interest.
const char* const kNameLine = "//Name: %s\n";
// The minus sign is part of the text, so the second number must not be negative; WriteHeader
// passes absolute values. A lower corner with y = -3 prints as -6.000000 at scale 1.
const char* const kCameraLine = "\tsetAttr \".t\" -type \"double3\" %f -%f %f ;\n";
const char* const kInterestLine = "\tsetAttr \".coi\" %f ;\n";

// The scene's fixed opening, with the formatted lines in their places.
const char* const kSceneHeader[] = {
    "//Maya ASCII 6.0 scene\n",
    "//Created by Corvane 5.4\n",
    kNameLine,
    "//Codeset: 1252\n",
    "requires maya \"6.0\";\n",
    "currentUnit -l centimeter -a degree -t film;\n",
    "fileInfo \"application\" \"maya\";\n",
    "fileInfo \"product\" \"Maya Unlimited 8.5\";\n",
    "fileInfo \"version\" \"8.5\";\n",
    "fileInfo \"cutIdentifier\" \"200612162224-692032\";\n",
    "createNode transform -s -n \"persp\";\n",
    "\tsetAttr \".v\" no;\n",
    kCameraLine,
    "\tsetAttr \".r\" -type \"double3\" 75.0 0 45.0 ;\n",
    "createNode camera -s -n \"perspShape\" -p \"persp\";\n",
    "\tsetAttr -k off \".v\" no;\n",
    "\tsetAttr \".fl\" 34.999999999999993;\n",
    "\tsetAttr \".ncp\" 0.03937007874015748;\n",
    "\tsetAttr \".fcp\" 7874.0157480314956;\n",
    kInterestLine,
    "\tsetAttr \".imn\" -type \"string\" \"persp\";\n",
    "\tsetAttr \".den\" -type \"string\" \"persp_depth\";\n",
    "\tsetAttr \".man\" -type \"string\" \"persp_mask\";\n",
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -p %camera\";\n",
    "createNode transform -s -n \"top\";\n",
    "\tsetAttr \".v\" no;\n",
    "\tsetAttr \".t\" -type \"double3\" 0 0 100.1 ;\n",
    "createNode camera -s -n \"topShape\" -p \"top\";\n",
    "\tsetAttr -k off \".v\" no;\n",
    "\tsetAttr \".rnd\" no;\n",
    "\tsetAttr \".ncp\" 0.03937007874015748;\n",
    "\tsetAttr \".fcp\" 7874.0157480314956;\n",
    "\tsetAttr \".coi\" 100.1;\n",
    "\tsetAttr \".ow\" 30;\n",
    "\tsetAttr \".imn\" -type \"string\" \"top\";\n",
    "\tsetAttr \".den\" -type \"string\" \"top_depth\";\n",
    "\tsetAttr \".man\" -type \"string\" \"top_mask\";\n",
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -t %camera\";\n",
    "\tsetAttr \".o\" yes;\n",
    "createNode transform -s -n \"front\";\n",
    "\tsetAttr \".v\" no;\n",
    "\tsetAttr \".t\" -type \"double3\" 0 -100.1 0 ;\n",
    "\tsetAttr \".r\" -type \"double3\" 89.999999999999986 0 0 ;\n",
    "createNode camera -s -n \"frontShape\" -p \"front\";\n",
    "\tsetAttr -k off \".v\" no;\n",
    "\tsetAttr \".rnd\" no;\n",
    "\tsetAttr \".ncp\" 0.03937007874015748;\n",
    "\tsetAttr \".fcp\" 7874.0157480314956;\n",
    "\tsetAttr \".coi\" 100.1;\n",
    "\tsetAttr \".ow\" 30;\n",
    "\tsetAttr \".imn\" -type \"string\" \"front\";\n",
    "\tsetAttr \".den\" -type \"string\" \"front_depth\";\n",
    "\tsetAttr \".man\" -type \"string\" \"front_mask\";\n",
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -f %camera\";\n",
    "\tsetAttr \".o\" yes;\n",
    "createNode transform -s -n \"side\";\n",
    "\tsetAttr \".v\" no;\n",
    "\tsetAttr \".t\" -type \"double3\" 100.1 0 0 ;\n",
    "\tsetAttr \".r\" -type \"double3\" 90 1.2722218725854067e-014 89.999999999999986 ;\n",
    "createNode camera -s -n \"sideShape\" -p \"side\";\n",
    "\tsetAttr -k off \".v\" no;\n",
    "\tsetAttr \".rnd\" no;\n",
    "\tsetAttr \".ncp\" 0.03937007874015748;\n",
    "\tsetAttr \".fcp\" 7874.0157480314956;\n",
    "\tsetAttr \".coi\" 100.1;\n",
    "\tsetAttr \".ow\" 30;\n",
    "\tsetAttr \".imn\" -type \"string\" \"side\";\n",
    "\tsetAttr \".den\" -type \"string\" \"side_depth\";\n",
    "\tsetAttr \".man\" -type \"string\" \"side_mask\";\n",
    "\tsetAttr \".hc\" -type \"string\" \"viewSet -s %camera\";\n",
    "\tsetAttr \".o\" yes;\n",
    "createNode lightLinker -n \"lightLinker1\";\n",
    "\tsetAttr -s 3 \".lnk\";\n",
    "\tsetAttr -s 3 \".slnk\";\n",
    "createNode displayLayerManager -n \"layerManager\";\n",
    "createNode displayLayer -n \"defaultLayer\";\n",
    "createNode renderLayerManager -n \"renderLayerManager\";\n",
    "createNode renderLayer -n \"defaultRenderLayer\";\n",
    "\tsetAttr \".g\" yes;\n",
    "select -ne :renderPartition;\n",
    "\tsetAttr -s 2 \".st\";\n",
    "select -ne :renderGlobalsList1;\n",
    "select -ne :defaultShaderList1;\n",
    "\tsetAttr -s 2 \".s\";\n",
    "select -ne :postProcessList1;\n",
    "\tsetAttr -s 2 \".p\";\n",
    "select -ne :defaultRenderUtilityList1;\n",
    "select -ne :lightList1;\n",
    "select -ne :defaultTextureList1;\n",
    "select -ne :lambert1;\n",
    "select -ne :initialShadingGroup;\n",
    "\tsetAttr \".ro\" yes;\n",
    "select -ne :initialParticleSE;\n",
    "\tsetAttr \".ro\" yes;\n",
    "select -ne :initialMaterialInfo;\n",
    "select -ne :hardwareRenderGlobals;\n",
    "\tsetAttr \".ctrs\" 256;\n",
    "\tsetAttr \".btrs\" 512;\n",
    "select -ne :defaultHardwareRenderGlobals;\n",
    "\tsetAttr \".fn\" -type \"string\" \"im\";\n",
    "\tsetAttr \".res\" -type \"string\" \"ntsc_4d 646 485 1.333\";\n",
    "select -ne :ikSystem;\n",
    "\tsetAttr -s 4 \".sol\";\n",
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.lnk[0].llnk\";\n",
    "connectAttr \":initialShadingGroup.msg\" \"lightLinker1.lnk[0].olnk\";\n",
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.lnk[1].llnk\";\n",
    "connectAttr \":initialParticleSE.msg\" \"lightLinker1.lnk[1].olnk\";\n",
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.slnk[0].sllk\";\n",
    "connectAttr \":initialShadingGroup.msg\" \"lightLinker1.slnk[0].solk\";\n",
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.slnk[1].sllk\";\n",
    "connectAttr \":initialParticleSE.msg\" \"lightLinker1.slnk[1].solk\";\n",
    "connectAttr \"layerManager.dli[0]\" \"defaultLayer.id\";\n",
    "connectAttr \"renderLayerManager.rlmi[0]\" \"defaultRenderLayer.rlid\";\n",
    "connectAttr \"lightLinker1.msg\" \":lightList1.ln\" -na;\n",
    "\n\n",
};

// Takes the material's name four times. The file node is created last on purpose: the setAttr of
// kShadingTexture names no node, so it applies to the one created just before it.
const char* const kShadingNodes = "createNode shadingEngine -n \"%sSG\";\n"
                                  "\tsetAttr \".ihi\" 0;\n"
                                  "\tsetAttr \".ro\" yes;\n"
                                  "createNode materialInfo -n \"%sMI\";\n"
                                  "createNode lambert -n \"%s\";\n"
                                  "\tsetAttr \".ambc\" -type \"float3\" 1 1 1 ;\n"
                                  "createNode file -n \"%sFILE\";\n";
const char* const kShadingTexture = "\tsetAttr \".ftn\" -type \"string\" \"../images/%s\";\n";
// Also takes the name four times. The condition is evaluated when Maya loads the scene, not here:
// the file node's transparency is connected only if the image has an alpha channel.
const char* const kShadingEnd = "if(getAttr(\"%sFILE.fha\")) connectAttr %sFILE.ot %s.it;\n"
                                "createNode place2dTexture -n \"%sP2DT\";\n"
                                "\n";

// The connections of one material: every %s is its name, every %d its light link number.
const char* const kMaterialConnections[] = {
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.lnk[%d].llnk\";\n",
    "connectAttr \"%sSG.msg\" \"lightLinker1.lnk[%d].olnk\";\n",
    "connectAttr \":defaultLightSet.msg\" \"lightLinker1.slnk[%d].sllk\";\n",
    "connectAttr \"%sSG.msg\" \"lightLinker1.slnk[%d].solk\";\n",
    "connectAttr \"%s.oc\" \"%sSG.ss\";\n",
    "connectAttr \"%sSG.msg\" \"%sMI.sg\";\n",
    "connectAttr \"%s.msg\" \"%sMI.m\";\n",
    "connectAttr \"%sFILE.msg\" \"%sMI.t\" -na;\n",
    "connectAttr \"%sFILE.oc\" \"%s.c\";\n",
    "connectAttr \"%sP2DT.c\" \"%sFILE.c\";\n",
    "connectAttr \"%sP2DT.tf\" \"%sFILE.tf\";\n",
    "connectAttr \"%sP2DT.rf\" \"%sFILE.rf\";\n",
    "connectAttr \"%sP2DT.mu\" \"%sFILE.mu\";\n",
    "connectAttr \"%sP2DT.mv\" \"%sFILE.mv\";\n",
    "connectAttr \"%sP2DT.s\" \"%sFILE.s\";\n",
    "connectAttr \"%sP2DT.wu\" \"%sFILE.wu\";\n",
    "connectAttr \"%sP2DT.wv\" \"%sFILE.wv\";\n",
    "connectAttr \"%sP2DT.re\" \"%sFILE.re\";\n",
    "connectAttr \"%sP2DT.of\" \"%sFILE.of\";\n",
    "connectAttr \"%sP2DT.r\" \"%sFILE.ro\";\n",
    "connectAttr \"%sP2DT.n\" \"%sFILE.n\";\n",
    "connectAttr \"%sP2DT.vt1\" \"%sFILE.vt1\";\n",
    "connectAttr \"%sP2DT.vt2\" \"%sFILE.vt2\";\n",
    "connectAttr \"%sP2DT.vt3\" \"%sFILE.vt3\";\n",
    "connectAttr \"%sP2DT.vc1\" \"%sFILE.vc1\";\n",
    "connectAttr \"%sP2DT.o\" \"%sFILE.uv\";\n",
    "connectAttr \"%sP2DT.ofs\" \"%sFILE.fs\";\n",
    "connectAttr \"%sSG.pa\" \":renderPartition.st\" -na;\n",
    "connectAttr \"%s.msg\" \":defaultShaderList1.s\" -na;\n",
    "connectAttr \"%sP2DT.msg\" \":defaultRenderUtilityList1.u\" -na;\n",
    "connectAttr \"%sFILE.msg\" \":defaultTextureList1.tx\" -na;\n",
    "\n",
};

// A run of numbers written straight into the file's buffer, as "%d", "%.*f" and "%*.*f" would
// write them: the mesh blocks' millions of numbers skip the format parsing. Line feeds in the
// texts become CR LF.
class Line {
  public:
    // at_ walks through room reserved in out's own buffer, so nothing else may write to out while
    // a Line is alive. The bytes count as written only when the destructor hands the end position
    // to Advance.
    Line(TextFile& out, std::string_view start) : out_(out), at_(out.Reserve(kRoom)) { Text(start); }
    ~Line() { out_.Advance(at_); }
    Line& Text(std::string_view text) {
        for (char c : text) {
            // A line feed therefore takes two bytes of the reserved room.
            if (c == '\n') *at_++ = '\r';
            *at_++ = c;
        }
        return *this;
    }
    Line& Integer(long long value) {
        // FormatInteger returns the position after its last character, which becomes the next
        // write position.
        at_ = FormatInteger(at_, value);
        return *this;
    }
    // width is a minimum: shorter numbers are padded on the left and longer ones are written
    // whole. With six decimals 1.5 takes eight characters, so a width of 10 puts two blanks before
    // it.
    Line& Fixed(double value, int decimals, size_t width = 0) {
        char number[kMaxFixedLength];
        // Formatted aside first, because the blanks go in front and their number depends on the
        // length.
        const size_t length = FormatFixed(number, value, decimals) - number;
        for (size_t pad = length; pad < width; ++pad)
            *at_++ = ' ';
        std::memcpy(at_, number, length);
        at_ += length;
        return *this;
    }

  private:
    // The appending methods do not test the room left, so a longer line than today's needs a
    // larger value here. The 16 bytes added to each number's share are for separators, tabs and CR
    // LF pairs.
    static constexpr size_t kRoom = 12 * (kMaxFixedLength + 16); // the longest line: nine numbers
    TextFile& out_;
    char* at_;
};

// Writes kSceneHeader in order and fills in the formatted lines as it meets them. s is the same
// scale that the mesh positions get, so the camera keeps its place relative to the model.
void WriteHeader(TextFile& out, const CXmodel& model, const std::string& sceneName, double s) {
    // The perspective camera looks at the model from twice its lower corner.
    const double x = std::fabs(model.bounds[0]), y = std::fabs(model.bounds[1]),
                 z = std::fabs(model.bounds[2]);
    // The signs may stay here, unlike in x, y and z above, because the values are squared next.
    const float cx = static_cast<float>(2 * s * model.bounds[0]),
                cy = static_cast<float>(2 * s * model.bounds[1]),
                cz = static_cast<float>(2 * s * model.bounds[2]);
    const float interest = std::sqrt(cx * cx + cy * cy + cz * cz);
    // The formatted lines are recognised by address, not by content: the table holds the very
    // pointers compared here. The rest must go through Write as plain text, since some hold a
    // percent sign of their own, as in "viewSet -p %camera", which Print would take for a format.
    for (const char* line : kSceneHeader) {
        if (line == kNameLine)
            out.Print(line, sceneName);
        else if (line == kCameraLine)
            out.Print(line, 2 * s * x, 2 * s * y, s * z);
        else if (line == kInterestLine)
            out.Print(line, interest);
        else
            out.Write(line);
    }
}

// One polygon mesh. Every triangle owns its three edges; face t runs over the corners i2, i1,
// i0, the reverse of the file's order.
void WriteMesh(TextFile& out, const XmodelMesh& mesh, int i, const std::string& sceneName, double s) {
    const int v = mesh.vertexCount;
    const std::vector<uint16_t> none;
    // Only the first face list is read. A mesh without one uses the empty local vector, so the
    // loops over triangles below do not run. Both branches are references, so no indices are
    // copied.
    const std::vector<uint16_t>& indices = mesh.faceLists.empty() ? none : mesh.faceLists[0].indices;
    // Integer division drops an incomplete triple at the end: 10 indices give 3 triangles.
    const int t = static_cast<int>(indices.size() / 3);
    // An index beyond the vertices gets a zero normal instead of reading past the array. The zeros
    // are static so that the returned pointer stays valid after the call.
    auto normal = [&](uint16_t index) -> const float* {
        static const float zero[3] = {};
        return index < mesh.vertices.size() ? mesh.vertices[index].normal : zero;
    };

    // A setAttr without a node name applies to the node created last, so the pivots must follow
    // this transform directly, before the mesh shape is created.
    out.Print("createNode transform -n \"Mesh%d\" -p \"%s\";\n", i, sceneName);
    out.Print("\tsetAttr \".rp\" -type \"double3\" %f %f %f ;\n", mesh.rigidBonePosition[0],
              mesh.rigidBonePosition[1], mesh.rigidBonePosition[2]);
    out.Print("\tsetAttr \".sp\" -type \"double3\" %f %f %f ;\n", mesh.rigidBonePosition[0],
              mesh.rigidBonePosition[1], mesh.rigidBonePosition[2]);
    out.Print("createNode mesh -n \"MeshShape%d\" -p \"Mesh%d\";\n", i, i);
    out.Write("\tsetAttr -k off \".v\";\n");
    // Ranges in brackets include both ends, hence t - 1 here and the same form below: four
    // triangles are f[0:3], and their twelve edges ed[0:11].
    out.Print("\tsetAttr \".iog[0].og[0].gcl\" -type \"componentList\" 1 \"f[0:%d]\";\n", t - 1);
    out.Write("\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n");
    out.Print("\tsetAttr -s %d \".uvst[0].uvsp[0:%d]\" -type \"float2\" ", v, v - 1);
    for (int j = 0; j < v; ++j) {
        // The Line ends with each pass of the loop, which commits its bytes before the next one
        // reserves room. Four pairs share a text line: j = 0, 4 and 8 start new ones.
        Line line(out, j % 4 == 0 ? "\n\t\t" : " ");
        // V is flipped, so a stored 0.25 becomes 0.750000. One pair is written per vertex, in
        // vertex order, which lets the faces below use vertex indices as UV indices.
        line.Fixed(mesh.vertices[j].uv[0], 6).Text(" ").Fixed(1.0 - mesh.vertices[j].uv[1], 6);
    }
    out.Write(";\n");
    out.Write("\tsetAttr \".cuvs\" -type \"string\" \"map1\";\n");
    out.Write("\tsetAttr \".dcc\" -type \"string\" \"Ambient+Diffuse\";\n");
    out.Write("\tsetAttr \".covm[0]\"  0 1 1;\n");
    out.Write("\tsetAttr \".cdvm[0]\"  0 1 1;\n");
    out.Print("\tsetAttr -s %d \".vt[0:%d]\"  ", v, v - 1);
    // Vertices keep the order of the file, so the edges can name them by the file's own indices.
    for (int j = 0; j < v; ++j) {
        const float* p = mesh.vertices[j].position;
        Line line(out, j % 2 == 0 ? "\n\t\t" : " ");
        line.Fixed(p[0] * s, 6, 10).Text(" ").Fixed(p[1] * s, 6, 10).Text(" ").Fixed(p[2] * s, 6, 10);
    }
    out.Write(";\n");
    out.Print("\tsetAttr -s %d \".ed[0:%d]\"  ", 3 * t, 3 * t - 1);
    for (int k = 0; k < t; ++k) {
        // Indices 4, 5, 6 become the edges 6 5, 5 4 and 4 6, a closed loop in the reversed order.
        // The 0 after each pair is Maya's smoothness flag and marks a hard edge.
        const int i0 = indices[3 * k], i1 = indices[3 * k + 1], i2 = indices[3 * k + 2];
        Line line(out, "\n\t\t");
        line.Integer(i2).Text(" ").Integer(i1).Text(" 0 ").Integer(i1).Text(" ").Integer(i0).Text(" 0 ");
        line.Integer(i0).Text(" ").Integer(i2).Text(" 0");
    }
    out.Write(";\n");
    // Normals are listed per face corner, not per vertex, hence 3 * t of them. Their order must
    // match that of the edges and UVs, or corners would get each other's normals.
    out.Print("\tsetAttr -s %d \".n[0:%d]\" -type \"float3\"", 3 * t, 3 * t - 1);
    for (int k = 0; k < t; ++k) {
        const float *n0 = normal(indices[3 * k]), *n1 = normal(indices[3 * k + 1]),
                    *n2 = normal(indices[3 * k + 2]);
        Line line(out, "\n\t\t");
        for (const float* n : {n2, n1, n0}) {
            if (n != n2) line.Text("  ");
            line.Fixed(n[0], 6, 9).Text(" ").Fixed(n[1], 6, 9).Text(" ").Fixed(n[2], 6, 9);
        }
    }
    out.Write(";\n");
    out.Print("\tsetAttr -s %d \".fc[0:%d]\" -type \"polyFaces\"", t, t - 1);
    for (int k = 0; k < t; ++k) {
        Line line(out, "\n\t\tf 3 ");
        // The numbers after "f 3" are edges and those after "mu 0 3" are UVs. Triangle 2 with
        // indices 4, 5, 6 gives f 3 6 7 8 and mu 0 3 6 5 4. As each edge already runs in its
        // face's direction, none needs the negative form Maya uses for a reversed edge.
        line.Integer(3 * k).Text(" ").Integer(3 * k + 1).Text(" ").Integer(3 * k + 2).Text("\n\t\tmu 0 3 ");
        line.Integer(indices[3 * k + 2])
            .Text(" ")
            .Integer(indices[3 * k + 1])
            .Text(" ")
            .Integer(indices[3 * k]);
    }
    out.Write(";\n");
    out.Write("\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 0 ;\n\n");
}

} // namespace

// Maya runs the scene from top to bottom, so nodes are created before anything connects to them:
// header, meshes, shading nodes, their connections, then the links from mesh to material, and last
// the joints and the binding. meshes[i] belongs to material i of the LOD. The MEL script is a
// separate output written along the way.
Status ModelExporter::WriteMa(CXmodel& model, int lod, std::span<const XmodelMesh> meshes) {
    TextFile out;
    if (Status opened = OpenLodOutput(out, model, lod, ".ma"); !opened) return opened;
    const XmodelLod& lodRecord = model.lods[lod];
    if (out.superseded()) { // written over later in this run; its script beside it may not be
        // The scene is finished even if the script fails, and the script's error is then the one
        // returned.
        Status script = WriteMelScript(model, SkeletonOf(model), meshes, settings_);
        Status scene = Finish(out);
        return !script ? script : scene;
    }
    const double s = settings_.scale ? kScaleFactor : 1.0;
    const std::string sceneName = MayaString(lodRecord.meshFileName);

    WriteHeader(out, model, sceneName, s);
    // This transform is the parent that WriteMesh names with -p, so it has to come before the
    // meshes and carry exactly the same name.
    out.Print("\ncreateNode transform -n \"%s\";\n", sceneName);
    out.Write("\tsetAttr \".ove\" yes;\n");
    for (size_t i = 0; i < meshes.size(); ++i)
        WriteMesh(out, meshes[i], static_cast<int>(i), sceneName, s);

    // Mesh i wears material i of the LOD; a mesh without one is left out of the shading.
    const size_t shaded = std::min(meshes.size(), lodRecord.materials.size());
    // These point into lodRecord.materials, so that list must not change before the connections
    // are written. Their order, that of first appearance, decides the light link numbers.
    std::vector<const CMaterial*> distinct;
    std::unordered_set<std::string> shadedNames;
    for (size_t i = 0; i < shaded; ++i) {
        const CMaterial& material = lodRecord.materials[i];
        // insert reports false for a name already seen, so materials of one name share the nodes,
        // and the colour map, of the first. The names a, b, a create two sets of nodes.
        if (!shadedNames.insert(material.name).second) continue;
        distinct.push_back(&material);
        const std::string n = MayaName(material.name);
        out.Print(kShadingNodes, n, n, n, n);
        out.Print(kShadingTexture, MayaString(material.GetColorMap()));
        out.Print(kShadingEnd, n, n, n, n);
    }
    // The fixed header already fills link entries 0 and 1 for Maya's initial shading groups.
    // Material links start after them: two distinct materials take 2 and 3.
    int link = 2;
    for (const CMaterial* material : distinct) {
        for (const char* line : kMaterialConnections)
            // Each %d is the link number and each %s the name (filled last: a name is data).
            out.Write(
                ReplaceAll(ReplaceAll(line, "%d", std::to_string(link)), "%s", MayaName(material->name)));
        // Moves on once per material, not per line, because all four link lines of a material must
        // carry the same number.
        ++link;
    }
    // Goes over meshes, not distinct materials: with the names a, b, a, meshes 0 and 2 are both
    // connected to aSG. The name must pass through MayaName as it did at creation, or the
    // connection would miss the node.
    for (size_t i = 0; i < shaded; ++i) {
        const std::string n = MayaName(lodRecord.materials[i].name);
        out.Print("connectAttr \"%sSG.mwc\" \"MeshShape%d.iog.og[0].gco\";\n", n, static_cast<int>(i));
        out.Print("connectAttr \"MeshShape%d.iog\" \"%sSG.dsm\" -na;\n", static_cast<int>(i), n);
        out.Write("\n");
    }

    WriteJoints(out, SkeletonOf(model), settings_);
    // The binding is optional and follows the joints it refers to; the script is written either
    // way.
    if (model.bindSkin) WriteBindingScripts(out, SkeletonOf(model), meshes);
    // The status is kept rather than returned at once, so that a failed script does not stop the
    // scene from being finished.
    Status script = WriteMelScript(model, SkeletonOf(model), meshes, settings_);

    out.Print("\n\n// End of %s\n", sceneName);
    Status scene = Finish(out);
    // Two failures are joined into one error, the scene's first, so that neither hides the other.
    // With a single failure the last line returns that one.
    if (!scene && !script) return Fail(scene.error() + "\n" + script.error());
    return !scene ? scene : script;
}

} // namespace corvane
