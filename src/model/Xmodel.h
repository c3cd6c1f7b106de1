#pragma once
// The one in-memory model that every reader fills and every writer, the property tree and
// the preview read: the records of a model and the CXmodel class family's base.

#include "Material.h"
#include "Reporter.h"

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

struct XmodelVertex {
    float normal[3] = {};
    float uv[2] = {}; // as stored; writers flip v
    float position[3] = {};
    int16_t bone = -1;
    uint32_t colour = 0xff808080;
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
};

struct XmodelSkeleton {
    uint16_t boneCount = 0;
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
class CXmodel {
  public:
    explicit CXmodel(const ModelSettings& settings = {});
    CXmodel(const CXmodel&) = delete;
    CXmodel& operator=(const CXmodel&) = delete;

    virtual ~CXmodel();                                                 // 0
    virtual int WriteTagReport(const std::string& name);                // 1
    virtual void LoadParts();                                           // 2
    virtual void SetZAxisVertical(bool vertical);                       // 3
    virtual bool LoadDescriptor();                                      // 4
    virtual bool ReservedQuery();                                       // 5
    virtual void AttachPreview(void* deviceContext, void* window);      // 6
    virtual bool LoadSurfaces(int lod, bool forPreview);                // 7
    virtual void SetPreviewToggle(bool on);                             // 8
    virtual void RotateX(float delta);                                  // 9
    virtual void RotateY(float delta);                                  // 10
    virtual void RotateZ(float delta);                                  // 11
    virtual void PanX(float delta);                                     // 12
    virtual void PanY(float delta);                                     // 13
    virtual void Zoom(float delta);                                     // 14
    virtual bool RenderPreview();                                       // 15
    virtual bool WriteObj(int lod, std::span<const XmodelMesh> meshes); // 16
    virtual bool WriteMtl(int lod);                                     // 17
    virtual int WriteMa(int lod, std::span<const XmodelMesh> meshes);   // 18
    virtual void WriteHitBoxes(TextFile& out, bool scaled);             // 19
    virtual void WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group,
                                 bool scaled); // 20

    bool Open(const std::string& folder, const std::string& fileName);
    int GetVersion() const { return version; }
    std::span<XmodelMesh> GetMeshes(uint16_t& count);
    void FreeMeshes();
    void FreeSkeleton();
    void FreeLods();

    // The bytes up to and including the next NUL (or to the end of the file).
    static size_t MeasureString(const class ByteReader& file);

    void AttachWriter(IModelWriter* writer) { writer_ = writer; }
    void AttachRenderer(IPreviewRenderer* renderer) { renderer_ = renderer; }
    IPreviewRenderer* renderer() const { return renderer_; }
    const ModelSettings& settings() const { return settings_; }
    bool hasLodTable() const { return hasLodTable_; }

    // Why the last read of this object failed, for a clear error; empty when nothing failed.
    const std::string& failure() const { return failure_; }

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
    // The descriptor's bytes for LoadDescriptor, after freeing the LOD table; nothing (and the
    // reason in failure()) when the model is not open or not of the expected version.
    std::optional<std::vector<uint8_t>> DescriptorBytes(int expectedVersion);
    // What every generation's descriptor holds after its own header: the LOD entries (lodSlots
    // of them), the collision pieces and one material list per LOD. Fills the LOD table and
    // hitBoxOffset; false, with the reason in failure(), when the file is damaged.
    bool ReadLodTable(ByteReader& file, int lodSlots);
    // Reads a hit box per bone from the descriptor at hitBoxOffset (versions 20, 25, 62).
    void ReadHitBoxes();
    // The base skeleton reader; version 14 has a hit box after every non-empty bone name.
    void ReadSkeleton(bool hitBoxAfterName);
    // The common LoadSurfaces frame: surface is a fresh, unopened mesh holder and decode
    // fills it from its mesh file.
    bool LoadSurfacesWith(int lod, bool forPreview, std::unique_ptr<CXmodel> surface,
                          const std::function<bool(const XmodelSkeleton&)>& decode);
    // LoadSurfacesWith for the generation's mesh holder class.
    template <typename Surface> bool LoadSurfacesOf(int lod, bool forPreview) {
        auto surface = std::make_unique<Surface>(settings_);
        Surface* holder = surface.get();
        return LoadSurfacesWith(
            lod, forPreview, std::move(surface),
            [holder](const XmodelSkeleton& skeleton) { return holder->DecodeSurfaces(skeleton); });
    }
    // Mesh holders: reads a mesh file's version and mesh count and makes room for the meshes;
    // false, with the reason in failure(), for another version or a count the file cannot hold.
    bool ReadMeshFileHeader(ByteReader& file, int expectedVersion, size_t smallestMeshBlock);
    // Records why mesh k of the mesh file is damaged; answers false.
    bool MeshDamaged(int mesh, const std::string& what);
    // The bytes of the file this object opened.
    std::optional<std::vector<uint8_t>> ReadOwnFile() const;
    void SetFailure(std::string text) { failure_ = std::move(text); }

    ModelSettings settings_;
    bool hasLodTable_ = false;
    int previewKind_ = 0; // generation kind handed to the renderer; 0 for mesh holders

  private:
    IModelWriter* writer_ = nullptr;
    IPreviewRenderer* renderer_ = nullptr;
    std::string failure_;
    std::string filePath_; // where the file opened as path was found (letter case may differ)
};

// Paths inside a working folder, formed from a model's folder as the readers do.
std::string PartsFolder(const CXmodel& model);     // <folder>/../xmodelparts/
std::string SurfsFolder(const CXmodel& model);     // <folder>/../xmodelsurfs
std::string MaterialsFolder(const CXmodel& model); // <folder>/../materials/
std::string ObjFolder(const CXmodel& model);       // <folder>/../obj/

} // namespace corvane
