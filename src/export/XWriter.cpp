// The meshes of one LOD as a DirectX .X text file.

#include "ExportOutput.h"
#include "FormatWriters.h"
#include "TextFile.h"

#include "model/Text.h"
#include "model/Xmodel.h"

namespace corvane {

namespace {

// The file's header and the template declarations it relies on.
const char* const kTemplates[] = {
    "xof 0303txt 0032\n\n",
    "template Vector \n{\n\t<3d82ab5e-62da-11cf-ab39-0020af71e433>\n\tFLOAT x;\n\tFLOAT y;\n\tFLOAT "
    "z;\n}\n\n",
    "template MeshFace \n{\n\t<3d82ab5f-62da-11cf-ab39-0020af71e433>\n\tDWORD nFaceVertexIndices;\n\tarray "
    "DWORD faceVertexIndices[nFaceVertexIndices];\n}\n\n",
    "template Mesh \n{\n\t<3d82ab44-62da-11cf-ab39-0020af71e433>\n\tDWORD nVertices;\n\tarray Vector "
    "vertices[nVertices];\n\tDWORD nFaces;\n\tarray MeshFace faces[nFaces];\n\t[...]\n}\n\n",
    "template MeshNormals \n{\n\t<f6f23f43-7686-11cf-8f52-0040333594a3>\n\tDWORD nNormals;\n\tarray Vector "
    "normals[nNormals];\n\tDWORD nFaceNormals;\n\tarray MeshFace faceNormals[nFaceNormals];\n}\n\n",
    "template Coords2d \n{\n\t<f6f23f44-7686-11cf-8f52-0040333594a3>\n\tFLOAT u;\n\tFLOAT v;\n}\n\n",
    "template MeshTextureCoords \n{\n\t<f6f23f40-7686-11cf-8f52-0040333594a3>\n\tDWORD "
    "nTextureCoords;\n\tarray Coords2d textureCoords[nTextureCoords];\n}\n\n",
    "template MeshMaterialList \n{\n\t<f6f23f42-7686-11cf-8f52-0040333594a3>\n\tDWORD nMaterials;\n\tDWORD "
    "nFaceIndexes;\n\tarray DWORD faceIndexes[nFaceIndexes];\n\t[Material "
    "<3d82ab4d-62da-11cf-ab39-0020af71e433>]\n}\n\n",
    "template ColorRGBA \n{\n\t<35ff44e0-6c7c-11cf-8f52-0040333594a3>\n\tFLOAT red;\n\tFLOAT green;\n\tFLOAT "
    "blue;\n\tFLOAT alpha;\n}\n\n",
    "template ColorRGB \n{\n\t<d3e16e81-7835-11cf-8f52-0040333594a3>\n\tFLOAT red;\n\tFLOAT green;\n\tFLOAT "
    "blue;\n}\n\n",
    "template Material \n{\n\t<3d82ab4d-62da-11cf-ab39-0020af71e433>\n\tColorRGBA faceColor;\n\tFLOAT "
    "power;\n\tColorRGB specularColor;\n\tColorRGB emissiveColor;\n\t[...]\n}\n\n",
    "template TextureFilename \n{\n\t<a42790e1-7810-11cf-8f52-0040333594a3>\n\tSTRING filename;\n}\n\n",
};

// The values follow the member order of the Material template: face colour, power, specular and
// emissive colour. The block is left open so that WriteX can nest the TextureFilename in it and
// close both.
const char* const kMaterial = "\t\tMaterial\n\t\t{\n"
                              "\t\t\t1.000000;1.000000;1.000000;1.000000;;\n"
                              "\t\t\t40.00000;\n"
                              "\t\t\t1.000000;1.000000;1.000000;;\n"
                              "\t\t\t0.000000;0.000000;0.000000;;\n\n";

// Every entry of a list but the last ends with ',', the last with ';'.
const char* Separator(size_t index, size_t count) {
    // Adding to index instead of subtracting from count avoids wrapping around when count is 0.
    // For a count of 3, entries 0 and 1 get a comma and entry 2 the semicolon.
    return index + 1 < count ? "," : ";";
}

// The triangles, each as i1, i2, i0.
void WriteFaces(TextFile& out, const std::vector<uint16_t>& indices, const char* indent) {
    // Leftover indices that do not fill a triangle are dropped: 8 indices give 2 faces.
    const size_t t = indices.size() / 3;
    // Indices 4, 5, 6 come out as 3;5,6,4; and the separator. This rotation alone does not change
    // the winding. The indent becomes part of the format string, so it must hold no percent sign;
    // the callers pass tabs.
    for (size_t k = 0; k < t; ++k)
        out.Print(std::string(indent) + "3;%d,%d,%d;%s\n", indices[3 * k + 1], indices[3 * k + 2],
                  indices[3 * k], Separator(k, t));
}

} // namespace

// Writes one Mesh block for each loaded mesh, with its parts in the order the templates declare
// them: vertices, faces, then the nested normals, texture coordinates and material list. Counts
// are printed ahead of their lists, so each must equal the number of entries that follow.
Status WriteX(const ExportSettings& settings, const CXmodel& model, int lod) {
    TextFile out;
    if (Status opened = OpenLodOutput(out, settings, model, lod, ".x"); !opened) return opened;
    const XmodelLod& lodRecord = model.lods[lod];
    if (out.superseded()) return FinishOutput(out, settings);
    for (const char* text : kTemplates)
        out.Write(text);

    for (size_t k = 0; k < model.loadedMeshes.size(); ++k) {
        const XmodelMesh& mesh = model.loadedMeshes[k];
        const std::vector<uint16_t> none;
        // Only the first face list of a mesh is exported. A mesh without one falls back to the
        // empty list, which must outlive the reference, and gets a face count of 0.
        const std::vector<uint16_t>& indices = mesh.faceLists.empty() ? none : mesh.faceLists[0].indices;
        // Rounds down the same way as WriteFaces, which keeps the announced face count equal to
        // the faces written.
        const size_t v = mesh.vertices.size(), t = indices.size() / 3;
        // Positions and normals are written z, y, x; positions are never scaled.
        out.Print("Mesh\n{\n\t%d;\n\n", static_cast<int>(v));
        // A position of 1, 2, 3 is written as 3.00000;2.00000;1.00000; followed by a comma, or by
        // a second semicolon on the last vertex.
        for (size_t j = 0; j < v; ++j) {
            const float* p = mesh.vertices[j].position;
            out.Print("\t%.5f;%.5f;%.5f;%s\n", p[2], p[1], p[0], Separator(j, v));
        }
        out.Write("\n");
        out.Print("\t%d;\n\n", static_cast<int>(t));
        WriteFaces(out, indices, "\t");
        out.Write("\n");
        out.Print("\tMeshNormals\n\t{\n\t\t%d;\n\n", static_cast<int>(v));
        // There is exactly one normal for each vertex, in vertex order, with its components
        // reversed like those of the position so that both stay in the same axes.
        for (size_t j = 0; j < v; ++j) {
            const float* n = mesh.vertices[j].normal;
            out.Print("\t\t%.5f;%.5f;%.5f;%s\n", n[2], n[1], n[0], Separator(j, v));
        }
        out.Write("\n");
        out.Print("\t\t%d;\n\n", static_cast<int>(t));
        // Since normal j belongs to vertex j, the face list of the positions serves again as the
        // face list of the normals, differing only in its indent.
        WriteFaces(out, indices, "\t\t");
        out.Write("\t}\n\n");
        out.Print("\tMeshTextureCoords\n\t{\n\t\t%d;\n\n", static_cast<int>(v));
        for (size_t j = 0; j < v; ++j) {
            // Texture coordinates are written as stored, with neither axis flipped.
            const float* uv = mesh.vertices[j].uv;
            out.Print("\t\t%.5f;%.5f;%s\n", uv[0], uv[1], Separator(j, v));
        }
        out.Write("\t}\n\n");
        // One material for every face of the mesh.
        out.Print("\tMeshMaterialList\n\t{\n\t\t%d;\n\n\t\t%d;\n\n", 1, static_cast<int>(t));
        // Starts at 1 because the last entry is written separately with its closing semicolon:
        // three faces give two lines ending in a comma here and one ending in a semicolon below.
        // Every entry is 0, the index of the mesh's only material.
        for (size_t f = 1; f < t; ++f)
            out.Write("\t\t0,\n");
        out.Write("\t\t0;\n\n");
        out.Write(kMaterial);
        // Materials are matched to meshes by position, mesh k taking material k of the LOD. A mesh
        // beyond the end of that list still gets this block, with nothing after the folder.
        out.Write("\t\t\tTextureFilename\n\t\t\t{\n");
        // Inside a quoted string: neither a quote nor a line end of the name may end it.
        out.Print("\t\t\t\t\"../images/%s\";\n", k < lodRecord.materials.size()
                                                     ? InQuotes(lodRecord.materials[k].GetColorMap())
                                                     : std::string());
        // Closes four levels at once, from the inside out: TextureFilename, the Material opened by
        // kMaterial, MeshMaterialList and the Mesh itself.
        out.Write("\t\t\t}\n\t\t}\n\t}\n}\n\n");
    }
    return FinishOutput(out, settings);
}

} // namespace corvane
