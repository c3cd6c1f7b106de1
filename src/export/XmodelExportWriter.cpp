// The mod tools' XMODEL_EXPORT text (version 6) of one LOD, in the true bind pose: the form a
// model is compiled from, so that a recovered model can be edited and compiled again.

#include "ExportOutput.h"
#include "FormatWriters.h"
#include "MeshTriangles.h"
#include "TextFile.h"

#include "model/Generation.h"
#include "model/NumberFormat.h"
#include "model/Skeleton.h"
#include "model/Text.h"
#include "model/Xmodel.h"

#include <array>
#include <cstring>
#include <ctime>
#include <string_view>
#include <unordered_map>

namespace corvane {

namespace {

// What a material has that the compiled files do not keep, as the mod tools write it for a
// plain Lambert material.
const char* const kMaterialValues = "COLOR 0.000000 0.000000 0.000000 1.000000\n"
                                    "TRANSPARENCY 0.000000 0.000000 0.000000 1.000000\n"
                                    "AMBIENTCOLOR 0.000000 0.000000 0.000000 1.000000\n"
                                    "INCANDESCENCE 0.000000 0.000000 0.000000 1.000000\n"
                                    "COEFFS 0.800000 0.000000\n"
                                    "GLOW 0.000000 0\n"
                                    "REFRACTIVE 6 1.000000\n"
                                    "SPECULARCOLOR -1.000000 -1.000000 -1.000000 1.000000\n"
                                    "REFLECTIVECOLOR -1.000000 -1.000000 -1.000000 1.000000\n"
                                    "REFLECTIVE -1 -1.000000\n"
                                    "BLINN -1.000000 -1.000000\n"
                                    "PHONG -1.000000\n\n";

// The %a and %b names follow the C locale in force. strftime returns 0 when the text does not fit
// its 64 bytes, and the time is then left empty.
std::string ExportTime() {
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[64];
    return std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y", &local) ? text : "";
}

// The bones go out in two passes, first the whole hierarchy and then the poses. Both number a bone
// by its place in the skeleton, which is the number the vertex weights use too, so the order must
// not change between them.
void WriteBones(TextFile& out, const XmodelSkeleton& skeleton) {
    const size_t count = skeleton.bones.size();
    out.Print("NUMBONES %d\n", static_cast<long long>(count));
    for (size_t i = 0; i < count; ++i) {
        const XmodelBone& bone = skeleton.bones[i];
        // The first rootCount bones are the roots. Their stored parent is not looked at, and the
        // file gets -1 for it.
        const long long parent = i < skeleton.rootCount ? -1 : bone.parent;
        out.Print("BONE %d %d \"%s\"\n", static_cast<long long>(i), parent, InQuotes(bone.name));
    }
    out.Write("\n");
    for (size_t i = 0; i < count; ++i) {
        const XmodelBone& bone = skeleton.bones[i];
        out.Print("BONE %d\n", static_cast<long long>(i));
        out.Print("OFFSET %f, %f, %f\n", bone.truePosition[0], bone.truePosition[1], bone.truePosition[2]);
        out.Write("SCALE 1.000000, 1.000000, 1.000000\n");
        // The bone's axes in model space: the rows of its rotation.
        const char* const axisNames[3] = {"X", "Y", "Z"};
        for (int a = 0; a < 3; ++a) {
            double unit[3] = {0, 0, 0}, axis[3];
            // Turning the unit vector of axis a by the bone's rotation gives that axis's row; an
            // unrotated bone gives 1, 0, 0 for X.
            unit[a] = 1;
            RotateByQuaternion(bone.trueRotation, unit, axis);
            out.Print("%s %f, %f, %f\n", axisNames[a], axis[0], axis[1], axis[2]);
        }
        out.Write("\n");
    }
}

// The bulk of the file, vertices and triangle corners, is written straight into the file's
// buffer: the same characters as the format strings in their comments.
char* Put(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

char* PutReal(char* at, double value) { // "%f"
    return FormatFixedTo<6>(at, value);
}

// "VERT %d\nNORMAL %f %f %f\nCOLOR %f %f %f %f\nUV 1 %f %f \n"
void WriteCorner(TextFile& out, long long vertex, const XmodelVertex& v) {
    // Put and PutReal do not check for room, so what is reserved here has to cover the whole
    // block. A field added below needs its length added here.
    char* at = Put(out.Reserve(8 * kMaxFixedLength + 128), "VERT ");
    at = FormatInteger(at, vertex);
    at = Put(at, "\r\nNORMAL ");
    // The third number is followed by a CR only; its LF starts the next Put.
    for (int c = 0; c < 3; ++c) {
        at = PutReal(at, v.normal[c]);
        *at++ = c < 2 ? ' ' : '\r';
    }
    at = Put(at, "\nCOLOR ");
    const uint32_t rgba = v.colour;
    // The lowest byte comes first and the highest last, each scaled from 0..255 to 0..1:
    // 0xff800040 gives 0.250980 0.000000 0.501961 1.000000.
    const double colour[4] = {(rgba & 0xff) / 255.0, ((rgba >> 8) & 0xff) / 255.0,
                              ((rgba >> 16) & 0xff) / 255.0, (rgba >> 24) / 255.0};
    for (int c = 0; c < 4; ++c) {
        at = PutReal(at, colour[c]);
        *at++ = c < 3 ? ' ' : '\r';
    }
    at = Put(at, "\nUV 1 ");
    at = PutReal(at, v.uv[0]);
    *at++ = ' ';
    at = PutReal(at, v.uv[1]);
    out.Advance(Put(at, " \r\n"));
}

// A bone index the skeleton has: one it lacks is taken as the root's.
long long KnownBone(long long bone, const XmodelSkeleton& skeleton) {
    // With 40 bones, 39 stays as it is, while 40 and -1 become 0, so that no weight names a bone
    // WriteBones has not listed.
    return bone >= 0 && static_cast<size_t>(bone) < skeleton.bones.size() ? bone : 0;
}

// Vertices are numbered through all meshes without a gap, in mesh order. The triangle corners in
// WriteXmodelExport count on the same numbering.
void WriteVertices(TextFile& out, std::span<const XmodelMesh> meshes, const XmodelSkeleton& skeleton) {
    long long total = 0;
    for (const XmodelMesh& mesh : meshes)
        total += static_cast<long long>(mesh.vertices.size());
    out.Print("NUMVERTS %d\n", total);
    long long index = 0;
    for (const XmodelMesh& mesh : meshes) {
        for (const XmodelVertex& v : mesh.vertices) {
            // "VERT %d\nOFFSET %f, %f, %f\n"
            char* at = Put(out.Reserve(3 * kMaxFixedLength + 128), "VERT ");
            at = FormatInteger(at, index++);
            at = Put(at, "\r\nOFFSET ");
            for (int c = 0; c < 3; ++c) {
                at = PutReal(at, v.position[c]);
                at = c < 2 ? Put(at, ", ") : Put(at, "\r\n");
            }
            // A rigid mesh hangs from one bone as a whole: each of its vertices gets that bone at
            // full weight, and the bones stored in the vertex are not used.
            if (mesh.rigidBone >= 0) { // "BONES 1\nBONE %d 1.000000\n\n"
                at = Put(at, "BONES 1\r\nBONE ");
                at = FormatInteger(at, KnownBone(mesh.rigidBone, skeleton));
                out.Advance(Put(at, " 1.000000\r\n\r\n"));
                continue;
            }
            // The lines so far are handed over before Print adds to the same file, as a skinned
            // vertex has a varying number of weights.
            out.Advance(at);
            // The vertex's own bone has what its extra weights leave.
            float own = 1;
            // Extra weights of 0.25 and 0.125 leave 0.625 for the vertex's own bone; without extra
            // weights it has 1.
            for (int w = 0; w < v.extraWeightCount; ++w)
                own -= v.extraWeights[w];
            out.Print("BONES %d\n", 1 + v.extraWeightCount);
            out.Print("BONE %d %f\n", KnownBone(v.bone, skeleton), own);
            for (int w = 0; w < v.extraWeightCount; ++w)
                out.Print("BONE %d %f\n", KnownBone(v.extraBones[w], skeleton), v.extraWeights[w]);
            out.Write("\n");
        }
    }
}

} // namespace

// The geometry comes from the meshes the model has loaded and only the materials from lods[lod],
// so the loaded LOD has to be this one. Each count stands before its list in the file, which is
// why vertices, faces and materials are counted before they are written.
Status WriteXmodelExport(const ExportSettings& settings, const CXmodel& model, int lod) {
    TextFile out;
    if (Status opened = OpenModelLodOutput(out, settings, model, lod, ".XMODEL_EXPORT"); !opened)
        return opened;
    const XmodelLod& lodRecord = model.lods[lod];
    if (out.superseded()) return FinishOutput(out, settings);
    const std::span<const XmodelMesh> meshes = model.loadedMeshes;

    out.Print("// Export filename: '%s'\n", OneLine(out.path()));
    out.Print("// Source filename: '%s'\n", OneLine(model.path));
    out.Print("// Export time: %s\n", ExportTime());
    out.Write("MODEL\nVERSION 6\n\n");
    WriteBones(out, model.skeleton);
    WriteVertices(out, meshes, model.skeleton);

    // One material entry per distinct material name; mesh k wears the LOD's material k.
    std::vector<const CMaterial*> materials;
    std::unordered_map<std::string, size_t> materialIndex;
    // A mesh beyond the end of the LOD's material list keeps entry 0.
    std::vector<size_t> meshMaterial(meshes.size(), 0);
    for (size_t k = 0; k < meshes.size() && k < lodRecord.materials.size(); ++k) {
        const CMaterial& material = lodRecord.materials[k];
        // emplace leaves a name it already has alone and returns its entry, so the materials skin,
        // cloth, skin make two entries and give the meshes 0, 1, 0. The size is taken before the
        // push_back below and is thus the index the new entry will get.
        auto [it, added] = materialIndex.emplace(material.name, materials.size());
        if (added) materials.push_back(&material);
        meshMaterial[k] = it->second;
    }

    // All triangles are made before the first is written, because NUMFACES needs their total.
    // Whether a mesh's indices are read as strips depends on the model's version.
    std::vector<std::vector<std::array<uint16_t, 3>>> triangles;
    long long faces = 0;
    for (const XmodelMesh& mesh : meshes) {
        triangles.push_back(TrianglesOf(mesh, GenerationOrNone(model.version).triangleStrips));
        faces += static_cast<long long>(triangles.back().size());
    }
    out.Print("NUMFACES %d\n", faces);
    // Triangle indices count from their own mesh's first vertex, and base is the number of
    // vertices in the meshes before it. After a mesh of 100 vertices, index 3 of the next one is
    // VERT 103.
    long long base = 0;
    for (size_t k = 0; k < meshes.size(); ++k) {
        const XmodelMesh& mesh = meshes[k];
        for (const auto& triangle : triangles[k]) {
            // The first number is the mesh, listed below as OBJECT of the same number; the second
            // is its entry in the shared material list, not its place in the LOD's list.
            out.Print("TRI %d %d 0 0\n", static_cast<long long>(k), static_cast<long long>(meshMaterial[k]));
            for (const uint16_t i : triangle)
                WriteCorner(out, base + i, mesh.vertices[i]);
        }
        // Advanced for a mesh without triangles as well, since its vertices were numbered too.
        base += static_cast<long long>(mesh.vertices.size());
    }
    out.Write("\n");

    out.Print("NUMOBJECTS %d\n", static_cast<long long>(meshes.size()));
    for (size_t k = 0; k < meshes.size(); ++k)
        out.Print("OBJECT %d \"Mesh%d\"\n", static_cast<long long>(k), static_cast<long long>(k));
    out.Write("\n");

    out.Print("NUMMATERIALS %d\n", static_cast<long long>(materials.size()));
    for (size_t m = 0; m < materials.size(); ++m) {
        out.Print("MATERIAL %d \"%s\" \"Lambert\" \"%s\"\n", static_cast<long long>(m),
                  InQuotes(materials[m]->name), InQuotes(materials[m]->GetColorMap()));
        out.Write(kMaterialValues);
    }
    return FinishOutput(out, settings);
}

} // namespace corvane
