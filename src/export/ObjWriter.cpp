// Wavefront OBJ geometry and its MTL material library for one LOD, and the bones' hit boxes.

#include "ModelExporter.h"
#include "TextFile.h"

#include "model/Generation.h"
#include "model/Skeleton.h"
#include "model/Text.h"
#include "model/Xmodel.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

namespace corvane {

namespace {

const char* const kWebPageLine = "\n# https://quillfen.example/corvane\n";
const char* const kCreatedBy = "# Created by Corvane: Version 5.5.0.2\n";
const char* const kCreatedByUO = "# Created by Corvane: Version 5.0.0.5\n";

// The twelve triangles of a box, relative to its eight corners just written.
const char* const kHitBoxFaces = "f -8 -7 -6\nf -6 -5 -8\nf -7 -3 -2\nf -2 -6 -7\nf -3 -2 -1\nf -1 -4 -3\n"
                                 "f -1 -5 -8\nf -8 -4 -1\nf -6 -2 -1\nf -1 -5 -6\nf -8 -7 -3\nf -3 -4 -8\n";

constexpr size_t kLineRoom = 3 * kMaxFixedLength + 16;

// "<tag> %f %f %f\r\n" (or two numbers), written straight into the file's buffer.
void WriteNumbersLine(TextFile& out, const char* tag, const double* values, int count) {
    // Reserve, writing through p and Advance belong together: the text counts as written up to the
    // p handed to Advance, and must not outgrow the room asked for.
    char* p = out.Reserve(kLineRoom);
    while (*tag)
        *p++ = *tag++;
    for (int i = 0; i < count; ++i) {
        *p++ = ' ';
        p = FormatFixedTo<6>(p, values[i]);
    }
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
}

// A face corner's "v/vt/vn", one index thrice: formatted once.
char* WriteCorner(char* p, long long index) {
    // One index serves all three places because WriteVertices writes one v, vt and vn line per
    // vertex, in the same order. The digits are formatted once and copied twice, so 12 becomes
    // 12/12/12.
    char* const first = p;
    p = FormatInteger(p, index);
    const size_t length = p - first;
    for (int k = 0; k < 2; ++k) {
        *p++ = '/';
        std::memcpy(p, first, length);
        p += length;
    }
    return p;
}

// One "f a/a/a b/b/b c/c/c" line.
void WriteFaceLine(TextFile& out, long long a, long long b, long long c) {
    char* p = out.Reserve(100);
    *p++ = 'f';
    for (long long index : {a, b, c}) {
        *p++ = ' ';
        p = WriteCorner(p, index);
    }
    *p++ = '\r';
    *p++ = '\n';
    out.Advance(p);
}

// The face lines of a mesh: each vertex is a corner of about six triangles, so its "v/vt/vn"
// text is formatted once, the first time a face list is given, and copied into every face.
class FaceWriter {
  public:
    FaceWriter(TextFile& out, long long base) : out_(out), base_(base) {}

    // Extends the table to the highest index in the list and keeps what is there, so strips of one
    // mesh can be given one after another. A list {0, 1, 2} makes three slots; a later {2, 5} adds
    // slots 3 to 5.
    void Use(const std::vector<uint16_t>& indices) {
        size_t top = 0;
        for (uint16_t index : indices)
            top = std::max<size_t>(top, index);
        // From ten digits on a corner takes 32 characters and no longer fits a slot beside its
        // length byte. The table then stays as it is, and Write formats what it lacks.
        if (indices.empty() || base_ + static_cast<long long>(top) >= kMostIndex) return;
        const size_t have = texts_.size() / kStride;
        if (top < have) return;
        texts_.resize((top + 1) * kStride);
        // Slots are filled up to top without gaps, also for vertices no face uses, so that a
        // slot's place is its vertex index.
        for (size_t i = have; i <= top; ++i) {
            char* const first = &texts_[i * kStride + 1];
            texts_[i * kStride] =
                static_cast<char>(WriteCorner(first, base_ + static_cast<long long>(i)) - first);
        }
    }

    // "f a/a/a b/b/b c/c/c" of the mesh's vertex indices a, b and c.
    void Write(uint16_t a, uint16_t b, uint16_t c) {
        const size_t known = texts_.size() / kStride;
        if (a >= known || b >= known || c >= known) {
            WriteFaceLine(out_, a + base_, b + base_, c + base_);
            return;
        }
        char* p = out_.Reserve(100); // 'f', three of ' ' and a stride, CR LF
        *p++ = 'f';
        for (uint16_t index : {a, b, c}) {
            const char* text = &texts_[index * kStride];
            *p++ = ' ';
            // The copy may bring bytes past the text, but p moves on only by the stored length, so
            // the next blank or line end overwrites them.
            std::memcpy(p, text + 1, kStride - 1); // the whole slot: one fixed-size copy
            p += static_cast<unsigned char>(text[0]);
        }
        *p++ = '\r';
        *p++ = '\n';
        out_.Advance(p);
    }

  private:
    static constexpr size_t kStride = 32;                  // a length byte and "i/i/i" of 9 digits at most
    static constexpr long long kMostIndex = 1'000'000'000; // above it the corners are formatted each time
    TextFile& out_;
    long long base_;
    std::vector<char> texts_;
};

// The header every OBJ file starts with.
void WriteObjHeader(TextFile& out, const char* createdBy, const CXmodel& model, const XmodelLod& lod,
                    bool scale) {
    out.Write(kWebPageLine);
    out.Write(createdBy);
    out.Print("# Created from: %s\n\n", OneLine(model.fileName));
    out.Print("mtllib %s.mtl\n\n", OneLine(lod.meshFileName));
    if (scale) out.Write("\n# Model is scaled up by 2.54\n\n");
}

// The v, vt and vn lines of a mesh's vertices with their count comments.
void WriteVertices(TextFile& out, const XmodelMesh& mesh, double factor) {
    for (const XmodelVertex& v : mesh.vertices) {
        const double position[3] = {v.position[0] * factor, v.position[1] * factor, v.position[2] * factor};
        WriteNumbersLine(out, "v", position, 3);
    }
    out.Print("# %i vertices\n\n", mesh.vertexCount);
    for (const XmodelVertex& v : mesh.vertices) {
        // OBJ counts v from the bottom of the image, so it is turned over: 0.25 becomes 0.75.
        const double uv[2] = {v.uv[0], 1.0 - v.uv[1]};
        WriteNumbersLine(out, "vt", uv, 2);
    }
    out.Print("# %i UVs\n\n", mesh.vertexCount);
    for (const XmodelVertex& v : mesh.vertices) {
        const double normal[3] = {v.normal[0], v.normal[1], v.normal[2]};
        WriteNumbersLine(out, "vn", normal, 3);
    }
    out.Print("# %i normals\n", mesh.vertexCount);
}

} // namespace

std::string MaterialNameUO(const std::string& name) {
    std::string n = name.size() < 4 ? name : name.substr(0, name.size() - 4);
    if (!n.empty() && n[0] >= '0' && n[0] <= '9') n = "_" + n;
    return ReplaceAll(ReplaceAll(n, '-', '_'), '@', '_');
}

const XmodelSkeleton& ModelExporter::SkeletonOf(const CXmodel& model) {
    if (!settings_.truePose) return model.skeleton;
    // The true pose is kept between calls and made anew when the skeleton's address or bone count
    // differs. The reference returned points at that one copy, so a call for another model
    // overwrites it.
    if (truePoseOf_ != &model.skeleton || truePose_.bones.size() != model.skeleton.bones.size()) {
        truePose_ = InTruePose(model.skeleton);
        truePoseOf_ = &model.skeleton;
    }
    return truePose_;
}

Status ModelExporter::WriteObj(const CXmodel& model, int lod, std::span<const XmodelMesh> meshes) {
    TextFile out;
    if (Status opened = OpenLodOutput(out, model, lod, ".obj"); !opened) return opened;
    const XmodelLod& lodRecord = model.lods[lod];
    if (out.superseded()) return Finish(out);
    const bool scale = settings_.scale;
    const double factor = scale ? kScaleFactor : 1.0;

    WriteObjHeader(out, kCreatedBy, model, lodRecord, scale);
    // OBJ numbers vertices from 1 through the whole file, so each mesh starts where the one before
    // ended: after a first mesh of 100 vertices the next one's vertex 0 is 101.
    long long base = 1;
    for (size_t k = 0; k < meshes.size(); ++k) {
        const XmodelMesh& mesh = meshes[k];
        WriteVertices(out, mesh, factor);
        out.Print("\ns off\ng Group%i\n", static_cast<long long>(k));
        // Mesh k takes material k, and one without a material gets no usemtl. The name has to be
        // changed just as WriteMtl changes it for newmtl, or the two no longer match.
        if (k < lodRecord.materials.size())
            out.Print("usemtl %s\n", OneLine(ReplaceAll(lodRecord.materials[k].name, '-', '_')));

        long long faces = 0;
        if (!mesh.faceLists.empty()) {
            const std::vector<uint16_t>& indices = mesh.faceLists[0].indices;
            FaceWriter faceWriter(out, base);
            faceWriter.Use(indices);
            for (size_t t = 0; t + 2 < indices.size(); t += 3) {
                uint16_t i1 = indices[t], i2 = indices[t + 1], i3 = indices[t + 2];
                if (i1 == i2 || i1 == i3 || i2 == i3) continue;
                // The last two corners trade places to turn the winding over: indices 0, 1, 2 of
                // the first mesh give corners 1, 3, 2.
                faceWriter.Write(i1, i3, i2);
                ++faces;
            }
        }
        out.Print("# %i faces\n\n", faces);
        // vertexCount must equal the number of vertex lines written, or the faces of the later
        // meshes point at wrong vertices.
        base += mesh.vertexCount;
    }
    // Hit boxes come after the meshes because they add v lines without vt or vn; in front of a
    // mesh they would pull the three numberings apart.
    if (settings_.exportHitboxes) WriteHitBoxes(model, out, scale);
    return Finish(out);
}

Status ModelExporter::WriteObjUO(CXmodel& model, int lod) {
    if (Status loaded = model.LoadSurfaces(lod, false); !loaded) return loaded;
    TextFile out;
    if (Status opened = OpenLodOutput(out, model, lod, ".obj"); !opened) return opened;
    const XmodelLod& lodRecord = model.lods[lod];
    if (out.superseded()) return Finish(out);
    const bool scale = settings_.scale;
    WriteObjHeader(out, kCreatedByUO, model, lodRecord, scale);
    long long base = 1;
    for (size_t k = 0; k < model.loadedMeshes.size(); ++k) {
        const XmodelMesh& mesh = model.loadedMeshes[k];
        WriteVertices(out, mesh, scale ? kScaleFactor : 1.0);
        out.Print("\ns off\ng Group%i\n\n", static_cast<long long>(k));
        if (k < lodRecord.materials.size())
            out.Print("usemtl %s\n", OneLine(MaterialNameUO(lodRecord.materials[k].name)));
        // Triangle strips: every index after the second closes a triangle with the two before
        // it, the winding turning over from one triangle to the next.
        FaceWriter faceWriter(out, base);
        for (const XmodelFaceList& strip : mesh.faceLists) {
            const std::vector<uint16_t>& s = strip.indices;
            faceWriter.Use(s);
            for (size_t j = 2; j < s.size(); ++j) {
                uint16_t i0 = s[j - 2], i1 = s[j - 1], i2 = s[j];
                if (i0 == i1 || i0 == i2 || i1 == i2) continue;
                // Evenness is that of the place in the strip, counting skipped triangles too, so a
                // repeated index does not upset the winding. The corners run opposite to
                // TrianglesOf: strip 0, 1, 2, 3 in the first mesh gives 1, 3, 2 and then 3, 4, 2.
                if (j % 2 == 0)
                    faceWriter.Write(i0, i2, i1);
                else
                    faceWriter.Write(i1, i2, i0);
            }
        }
        base += mesh.vertexCount;
    }
    if (settings_.exportHitboxes) WriteHitBoxes(model, out, scale);
    return Finish(out);
}

void ModelExporter::WriteHitBoxes(const CXmodel& model, TextFile& out, bool scaled) {
    out.Write("\n\n#Hitboxes:\n");
    for (const XmodelBone& bone : SkeletonOf(model).bones) {
        const std::string group = OneLine(ReplaceAll(bone.name, ' ', '_'));
        if (settings_.truePose) { // the box turned with its bone
            WriteTurnedHitBox(out, bone, group, scaled);
            continue;
        }
        float box[6];
        // Entries 0 to 2 are one corner and 3 to 5 the opposite one; c % 3 adds the same bone
        // position to both, so entry 4 gets position[1].
        for (int c = 0; c < 6; ++c)
            box[c] = bone.hitBox[c] + bone.position[c % 3];
        WriteHitBoxCube(out, box, group, scaled);
    }
}

namespace {

// The eight corners of a box in the order the cube's faces name them.
void BoxCorners(const double x0, const double y0, const double z0, const double x1, const double y1,
                const double z1, double corners[8][3]) {
    // Corners 0 to 3 lie at y0 and 4 to 7 at y1. kHitBoxFaces counts backwards, with -8 for corner
    // 0 and -1 for corner 7, so the order here and the face list have to change together.
    const double list[8][3] = {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1},
                               {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}, {x0, y1, z1}};
    std::memcpy(corners, list, sizeof list);
}

} // namespace

void ModelExporter::WriteTurnedHitBox(TextFile& out, const XmodelBone& bone, const std::string& group,
                                      bool scaled) {
    const float* b = bone.hitBox;
    if (b[0] + b[1] + b[2] == 0 && b[3] + b[4] + b[5] == 0) return;
    double corners[8][3];
    BoxCorners(b[0], b[1], b[2], b[3], b[4], b[5], corners);
    // Turned about the bone's origin first and moved after; the other way round the bone's
    // position would be turned as well. The result goes to a separate array so that corner stays
    // whole while it is read.
    for (auto& corner : corners) {
        double turned[3];
        RotateByQuaternion(bone.trueRotation, corner, turned);
        for (int c = 0; c < 3; ++c)
            corner[c] = turned[c] + bone.truePosition[c];
    }
    WriteCube(out, corners, group, scaled);
}

void ModelExporter::WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group,
                                    bool scaled) {
    const double x0 = box[0], y0 = box[1], z0 = box[2], x1 = box[3], y1 = box[4], z1 = box[5];
    if (x0 + y0 + z0 == 0 && x1 + y1 + z1 == 0) return;
    double corners[8][3];
    BoxCorners(x0, y0, z0, x1, y1, z1, corners);
    WriteCube(out, corners, group, scaled);
}

void ModelExporter::WriteCube(TextFile& out, const double corners[8][3], const std::string& group,
                              bool scaled) {
    const double factor = scaled ? kScaleFactor : 1.0;
    out.Write("\n");
    for (int k = 0; k < 8; ++k) {
        const double* corner = corners[k];
        // Scaling comes after placing, so it enlarges the distance from the origin along with the
        // box.
        const double scaledCorner[3] = {corner[0] * factor, corner[1] * factor, corner[2] * factor};
        WriteNumbersLine(out, "v", scaledCorner, 3);
    }
    out.Print("s off\ng %s\n", group);
    // Must follow the eight v lines with no other vertex between, because the negative indices
    // count back from the latest one.
    out.Write(kHitBoxFaces);
}

Status ModelExporter::WriteMtl(const CXmodel& model, int lod) {
    TextFile out;
    if (Status opened = OpenLodOutput(out, model, lod, ".mtl"); !opened) return opened;
    const XmodelLod& lodRecord = model.lods[lod];
    if (out.superseded()) return Finish(out);
    const char* const prefix = "../images/";
    std::unordered_set<std::string> written;
    if (lodRecord.present == 1 && lodRecord.materialCount > 0) {
        for (const CMaterial& material : lodRecord.materials) {
            // insert reports false for a name already in the set, so a material listed several
            // times is defined once.
            if (!written.insert(material.name).second) continue;
            if (GenerationOrNone(model.version).materialsAreSkins) {
                // newmtl takes the same changed name as WriteObjUO's usemtl, while the map line
                // keeps the full name with its extension.
                const std::string n = OneLine(MaterialNameUO(material.name));
                out.Print("newmtl %s\nillum 4\nKd 0.00 0.00 0.00\nKa 0.00 0.00 0.00\nTf 1.00 1.00 1.00\n"
                          "map_Kd ../skins/%s\n",
                          n, OneLine(material.name));
            } else {
                out.Print("newmtl %s\nillum 4\nKd 0.00 0.00 0.00\nKa 0.00 0.00 0.00\nTf 1.00 1.00 1.00\n",
                          OneLine(ReplaceAll(material.name, '-', '_')));
                // Images not yet converted to DDS are left out.
                auto usable = [](const std::string& image) {
                    // The extension is looked for anywhere in the name: as a colour map,
                    // "wall.dds" gives "map_Kd ../images/wall.dds" and "wall.iwi" gives no map
                    // line.
                    return !image.empty() && image.find(".iwi") == std::string::npos;
                };
                std::string colour = OneLine(material.GetMap(CMaterial::Colour));
                std::string specular = OneLine(material.GetMap(CMaterial::Specular));
                std::string normal = OneLine(material.GetMap(CMaterial::Normal));
                if (usable(colour)) out.Print("map_Kd %s%s\n", prefix, colour);
                if (usable(specular)) out.Print("map_Ks %s%s\n", prefix, specular);
                if (usable(normal)) out.Print("bump -bm 0.09 %s%s\n", prefix, normal);
            }
            out.Write("Ni 1.00\n\n");
        }
    }
    return Finish(out);
}

} // namespace corvane
