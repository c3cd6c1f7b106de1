#pragma once
// The one in-memory model that every reader fills and every writer, the property tree and
// the preview read: the records of a model and the CXmodel class family's base.

#include "Material.h"
#include "ModelVersion.h"
#include "Reporter.h"
#include "Result.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace corvane {

class ByteReader;
class TextFile;
class IModelWriter;
class IPreviewRenderer;
class CXmodelSurface;
struct Generation;
struct PreviewSurface;

// What the preview draws a model's meshes as; none for mesh holders.
enum class PreviewKind { None, UO, CoD2, CoD4, CoDBO };

struct XmodelVertex {
    float normal[3] = {};
    float uv[2] = {}; // as stored; writers flip v
    float position[3] = {};
    int16_t bone = -1;
    uint32_t colour = 0xff808080;
    // Weighted meshes of versions 25 and 62: the extra bones and their weights; the vertex's
    // own bone has what they leave of 1.
    uint8_t extraWeightCount = 0;
    uint16_t extraBones[3] = {};
    float extraWeights[3] = {};
};

struct XmodelFaceList {
    int32_t triangleCount = 0;
    std::vector<uint16_t> indices; // three per triangle, into the mesh's own vertices
};

struct XmodelMesh {
    int32_t faceListCount = 0;
    int32_t vertexCount = 0;
    int32_t triangleCount = 0; // only the version 62 decoder fills it
    int32_t lod = 0;           // mesh 0 only
    uint8_t itemMark = 0;
    uint8_t propellerMark = 0;
    uint8_t decoded = 0;
    uint8_t hasTexture = 0;
    uint8_t tooManyWeights = 0;
    int32_t rigidBone = 0; // -1 for a weighted mesh
    float rigidBonePosition[3] = {};
    uint32_t textureId = 0;
    std::vector<XmodelFaceList> faceLists;
    std::vector<XmodelVertex> vertices;
};

struct XmodelBone {
    uint8_t parent = 0;
    float position[3] = {}; // offsets summed up the chain
    float localOffset[3] = {};
    double angles[3] = {}; // degrees
    float hitBox[6] = {};  // relative to position
    uint8_t partClass = 0;
    int16_t rawRotation[3] = {};
    std::string name;
    float rotatedOffset[3] = {};
    // The pose the artist built: the offset turned by the rotations chained down the
    // skeleton, and the bone's rotation in model space (x, y, z, w).
    double truePosition[3] = {};
    double trueRotation[4] = {0, 0, 0, 1};
    double trueAngles[3] =
        {}; // the bone's own rotation (from its parent's) as x, y, z degrees, x turned first
};

struct XmodelSkeleton {
    uint16_t boneCount = 0;
    uint16_t rootCount = 0; // bones 0 .. rootCount-1 have no parent
    std::vector<XmodelBone> bones;
};

struct XmodelLod {
    int32_t materialCount = 0;
    uint8_t present = 0;
    float distance = 0;
    std::string meshFileName;
    std::vector<CMaterial> materials;
};

// The base of the four model classes and the four mesh-holder ("surface") classes. The
// virtual operations keep their slot order; the writer slots forward to an attached writer
// and the preview slots to an attached renderer, so that this library needs neither.
//
// What the generations share lives here: reading the descriptor (each generation decodes
// only its own header), the skeleton and its hit boxes, and loading a LOD through the
// generation's mesh holder.
class CXmodel {
  public:
    // expectedVersion: the version a generation's files carry; 0 for the bare base.
    explicit CXmodel(int expectedVersion = 0, const ModelSettings& settings = {});
    CXmodel(const CXmodel&) = delete;
    CXmodel& operator=(const CXmodel&) = delete;

    virtual ~CXmodel();                                                   // 0
    virtual Status WriteTagReport(const std::string& name);               // 1
    virtual void LoadParts();                                             // 2
    virtual void SetZAxisVertical(bool vertical);                         // 3
    virtual Status LoadDescriptor();                                      // 4
    virtual bool ReservedQuery();                                         // 5
    virtual void AttachPreview(const PreviewSurface& surface);            // 6
    virtual Status LoadSurfaces(int lod, bool forPreview);                // 7
    virtual void SetPreviewToggle(bool on);                               // 8
    virtual void RotateX(float delta);                                    // 9
    virtual void RotateY(float delta);                                    // 10
    virtual void RotateZ(float delta);                                    // 11
    virtual void PanX(float delta);                                       // 12
    virtual void PanY(float delta);                                       // 13
    virtual void Zoom(float delta);                                       // 14
    virtual bool RenderPreview();                                         // 15
    virtual Status WriteObj(int lod, std::span<const XmodelMesh> meshes); // 16
    virtual Status WriteMtl(int lod);                                     // 17
    virtual Status WriteMa(int lod, std::span<const XmodelMesh> meshes);  // 18
    virtual void WriteHitBoxes(TextFile& out, bool scaled);               // 19
    virtual void WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group,
                                 bool scaled); // 20

    // LoadDescriptor's work on the bytes of the descriptor file: the generation's header,
    // then the LOD table every generation shares.
    virtual Status DecodeDescriptor(std::span<const uint8_t> file);

    // The mesh file names of the descriptor's LODs, read without anything else (no material
    // file is opened). The LOD table is left empty.
    Result<std::vector<std::string>> ReadLodNames();

    // Reads the file (kept for the readers) and its version. Fails when fileName is not a plain
    // file name, or the file is missing, not a regular file or too large for its kind.
    Status Open(const std::string& folder, const std::string& fileName);
    int GetVersion() const { return version; }
    std::span<XmodelMesh> GetMeshes(uint16_t& count);
    void FreeMeshes();
    void FreeSkeleton();
    void FreeLods();

    // The bytes up to and including the next NUL (or to the end of the file).
    static size_t MeasureString(const class ByteReader& file);

    void AttachWriter(IModelWriter* writer) { writer_ = writer; }
    void AttachRenderer(IPreviewRenderer* renderer);
    const ModelSettings& settings() const { return settings_; }
    bool hasLodTable() const { return hasLodTable_; }
    PreviewKind previewKind() const { return previewKind_; }
    // The row of the model's generation; null for the bare base.
    const Generation* generation() const { return generation_; }

    int32_t lodCount = 0;
    std::string folder;
    std::string fileName;
    std::string path;
    uint8_t isOpen = 0;
    uint16_t meshCount = 0;
    uint16_t loadedMeshCount = 0;
    std::vector<XmodelMesh> meshes;
    std::vector<XmodelLod> lods;
    int32_t hitBoxOffset = 0;
    XmodelSkeleton skeleton;
    std::string physicsPreset;
    std::string physicsConstraints;
    std::string boSpecific;
    int32_t collisionLod = 0;
    uint8_t bindSkin = 0;
    float bounds[6] = {};
    int32_t version = 0;

    // Model classes: the mesh holder of the LOD last loaded, and a view of its meshes.
    std::unique_ptr<CXmodel> surfaceObject;
    std::span<const XmodelMesh> loadedMeshes;

  protected:
    // The generation's part of the descriptor, before the LOD table (lodSlots entries).
    virtual Status DecodeDescriptorHeader(ByteReader& file);
    // A fresh, unopened mesh holder of the generation; none for the bare base.
    virtual std::unique_ptr<CXmodelSurface> NewSurface() const { return nullptr; }

    // The bytes of the file this object opened; nothing before Open succeeded.
    std::optional<std::span<const uint8_t>> ReadOwnFile() const;
    // The whole file Open takes, refused when larger than its kind can be: a descriptor is
    // read once per command (kept while an asset lookup scope is open).
    virtual Result<std::shared_ptr<const std::vector<uint8_t>>> ReadFile(const std::string& found) const;

    ModelSettings settings_;
    const int expectedVersion_;
    const Generation* const generation_; // the row of expectedVersion_; null for the bare base
    int lodSlots_ = 4;
    PreviewKind previewKind_ = PreviewKind::None;

  private:
    struct LodEntry {
        float distance = 0;
        std::string meshFileName;
    };
    // The descriptor's LOD entries (lodSlots_ of them) that are used, in file order.
    std::vector<LodEntry> ReadLodEntries(ByteReader& file) const;
    // The descriptor's bytes, after freeing the LOD table; fails when the model is not open
    // or not of the expected version.
    Result<std::span<const uint8_t>> DescriptorBytes();
    // What every generation's descriptor holds after its own header: the LOD entries, the
    // collision pieces and one material list per LOD. Fills the LOD table and hitBoxOffset.
    Status ReadLodTable(ByteReader& file);
    // Reads a hit box per bone from the descriptor at hitBoxOffset (all but version 14).
    void ReadHitBoxes();
    // The skeleton file of LOD 0; version 14 has a hit box after every non-empty bone name.
    void ReadSkeleton();
    void HandToRenderer();

    bool hasLodTable_ = false;
    std::string missingSkeleton_; // the skeleton file's path when it is missing and stood in for
    IModelWriter* writer_ = nullptr;
    IPreviewRenderer* renderer_ = nullptr;
    bool zAxisVertical_ = false; // SetZAxisVertical's last word, for a renderer attached later
    std::shared_ptr<const std::vector<uint8_t>> contents_; // the file opened
};

// The mesh holder of a generation: it opens one mesh file and decodes its meshes.
class CXmodelSurface : public CXmodel {
  public:
    // Mesh holders draw nothing in the preview.
    explicit CXmodelSurface(int expectedVersion = 0, const ModelSettings& settings = {})
        : CXmodel(expectedVersion, settings) {
        previewKind_ = PreviewKind::None;
    }

    // Reads the opened mesh file and decodes it.
    virtual Status DecodeSurfaces(const XmodelSkeleton& skeleton);
    // DecodeSurfaces' work on the bytes of the mesh file.
    virtual Status Decode(std::span<const uint8_t> file, const XmodelSkeleton& skeleton) = 0;

  protected:
    // Mesh files are read afresh each time: they are large, and few are shared.
    Result<std::shared_ptr<const std::vector<uint8_t>>> ReadFile(const std::string& found) const override;
    // Reads a mesh file's version and mesh count and makes room for the meshes; fails for
    // another version or a count the file cannot hold.
    Status ReadMeshFileHeader(ByteReader& file, size_t smallestMeshBlock);
    // Why mesh k of the mesh file is damaged.
    Error MeshDamaged(int mesh, const std::string& what) const;
};

// Steps over a descriptor's collision pieces (uint32 n, n records of 48 bytes, then 24 and 12
// bytes each); null, or what runs past the end of the file.
const char* SkipCollisionPieces(ByteReader& file, uint32_t pieces);

// Paths inside a working folder, formed from a model's folder as the readers do.
std::string PartsFolder(const CXmodel& model);     // <folder>/../xmodelparts/
std::string SurfsFolder(const CXmodel& model);     // <folder>/../xmodelsurfs
std::string MaterialsFolder(const CXmodel& model); // <folder>/../materials/
std::string ObjFolder(const CXmodel& model);       // <folder>/../obj/
// The folder every export of the models in modelFolder goes to: <modelFolder>/../obj.
std::string ObjFolderOf(const std::string& modelFolder);

} // namespace corvane
