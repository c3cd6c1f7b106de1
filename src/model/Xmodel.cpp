#include "Xmodel.h"

#include "ByteReader.h"
#include "FileIo.h"
#include "ModelWriter.h"
#include "PreviewRenderer.h"
#include "Skeleton.h"

namespace corvane {

Reporter& SilentReporter() {
    static Reporter silent;
    return silent;
}

CXmodel::CXmodel(const ModelSettings& settings) : settings_(settings) {}

CXmodel::~CXmodel() = default;

int CXmodel::WriteTagReport(const std::string& name) {
    return writer_ ? writer_->WriteTagReport(*this, name) : 0;
}

void CXmodel::LoadParts() {
    ReadSkeleton(version == 14);
}

void CXmodel::SetZAxisVertical(bool vertical) {
    if (renderer_) renderer_->SetZAxisVertical(vertical);
}

bool CXmodel::LoadDescriptor() {
    return false;
}

bool CXmodel::ReservedQuery() {
    return false;
}

void CXmodel::AttachPreview(void* deviceContext, void* window) {
    if (renderer_) renderer_->Attach(deviceContext, window);
}

bool CXmodel::LoadSurfaces(int, bool) {
    return false;
}

void CXmodel::SetPreviewToggle(bool on) {
    if (renderer_) renderer_->SetToggle(on);
}
void CXmodel::RotateX(float delta) {
    if (renderer_) renderer_->RotateX(delta);
}
void CXmodel::RotateY(float delta) {
    if (renderer_) renderer_->RotateY(delta);
}
void CXmodel::RotateZ(float delta) {
    if (renderer_) renderer_->RotateZ(delta);
}
void CXmodel::PanX(float delta) {
    if (renderer_) renderer_->PanX(delta);
}
void CXmodel::PanY(float delta) {
    if (renderer_) renderer_->PanY(delta);
}
void CXmodel::Zoom(float delta) {
    if (renderer_) renderer_->Zoom(delta);
}

bool CXmodel::RenderPreview() {
    return renderer_ && previewKind_ ? renderer_->Render(previewKind_) : false;
}

bool CXmodel::WriteObj(int lod, std::span<const XmodelMesh> meshes) {
    return writer_ && writer_->WriteObj(*this, lod, meshes);
}

bool CXmodel::WriteMtl(int lod) {
    return writer_ && writer_->WriteMtl(*this, lod);
}

int CXmodel::WriteMa(int lod, std::span<const XmodelMesh> meshes) {
    return writer_ ? writer_->WriteMa(*this, lod, meshes) : 0;
}

void CXmodel::WriteHitBoxes(TextFile& out, bool scaled) {
    if (writer_) writer_->WriteHitBoxes(*this, out, scaled);
}

void CXmodel::WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group, bool scaled) {
    if (writer_) writer_->WriteHitBoxCube(out, box, group, scaled);
}

bool CXmodel::Open(const std::string& folderName, const std::string& name) {
    path = folderName + "/" + name;
    std::string found = ResolveAssetPath(path);
    auto file = ReadFileBytes(found);
    if (!file) return false;
    folder = folderName;
    fileName = name;
    filePath_ = found;
    ByteReader r(*file);
    version = r.u16();
    isOpen = 1;
    return true;
}

std::span<XmodelMesh> CXmodel::GetMeshes(uint16_t& count) {
    count = meshCount;
    return meshes;
}

void CXmodel::FreeMeshes() {
    meshes.clear();
    meshCount = 0;
}

void CXmodel::FreeSkeleton() {
    skeleton = {};
}

void CXmodel::FreeLods() {
    lods.clear();
    lodCount = 0;
    hasLodTable_ = false;
}

size_t CXmodel::MeasureString(const ByteReader& file) {
    return file.measureString();
}

std::optional<std::vector<uint8_t>> CXmodel::ReadOwnFile() const {
    return isOpen ? ReadFileBytes(filePath_) : std::nullopt;
}

namespace {

// A collision piece: uint32 n, n records of 48 bytes, then 24 and 12 bytes.
constexpr uint64_t kCollisionRecordSize = 48;
constexpr uint64_t kCollisionTrailerSize = 24 + 12;
constexpr int kMaxLodSlots = 4;

} // namespace

std::optional<std::vector<uint8_t>> CXmodel::DescriptorBytes(int expectedVersion) {
    FreeLods();
    if (!isOpen) {
        SetFailure("The descriptor " + path + " cannot be opened.");
        return std::nullopt;
    }
    if (version != expectedVersion) {
        SetFailure("The descriptor " + path + " is not a version " + std::to_string(expectedVersion) +
                   " descriptor.");
        return std::nullopt;
    }
    auto file = ReadOwnFile();
    if (!file) SetFailure("The descriptor " + path + " cannot be read.");
    return file;
}

bool CXmodel::ReadLodTable(ByteReader& r, int lodSlots) {
    auto damaged = [this](const char* what) {
        FreeLods();
        SetFailure("The descriptor " + path + " is damaged: " + what + ".");
        return false;
    };
    FreeLods();
    float distances[kMaxLodSlots];
    std::string names[kMaxLodSlots];
    for (int i = 0; i < lodSlots; ++i) {
        distances[i] = r.f32();
        names[i] = r.name62();
        if (!names[i].empty()) ++lodCount;
    }

    collisionLod = r.i32();
    uint32_t pieces = r.u32();
    if (collisionLod != -1) {
        if (!r.fits(pieces, 4 + kCollisionTrailerSize)) return damaged("collision pieces run past the end");
        for (uint32_t i = 0; i < pieces; ++i) {
            uint64_t size = uint64_t(r.u32()) * kCollisionRecordSize + kCollisionTrailerSize;
            if (!r.fits(size, 1)) return damaged("a collision piece runs past the end");
            r.skip(size);
        }
    }

    // Used LODs come first; LOD i takes the i-th entry whatever its name.
    lods.resize(lodCount);
    for (int i = 0; i < lodCount; ++i) {
        lods[i].present = 1;
        lods[i].distance = distances[i];
        lods[i].meshFileName = names[i];
    }
    for (XmodelLod& lod : lods) {
        uint16_t count = r.u16();
        if (!r.fits(count, 1)) return damaged("a material list runs past the end");
        lod.materialCount = count;
        lod.materials.reserve(count);
        for (uint16_t m = 0; m < count; ++m)
            lod.materials.emplace_back(version, MaterialsFolder(*this), r.name62(), settings_);
    }
    if (r.overrun()) return damaged("the file ends before its material lists");
    hitBoxOffset = static_cast<int32_t>(r.pos());
    hasLodTable_ = true;
    return true;
}

void CXmodel::ReadHitBoxes() {
    if (hitBoxOffset == 0) return;
    auto file = ReadOwnFile();
    if (!file) return;
    ByteReader r(*file);
    r.seek(static_cast<size_t>(hitBoxOffset));
    for (XmodelBone& bone : skeleton.bones)
        for (float& v : bone.hitBox)
            v = r.f32();
}

void CXmodel::ReadSkeleton(bool hitBoxAfterName) {
    if (!hasLodTable_) return;
    FreeSkeleton();
    if (lods.empty()) {
        skeleton = OneBoneSkeleton();
        return;
    }
    std::string partsPath = PartsFolder(*this) + lods[0].meshFileName;
    auto file = ReadFileBytes(ResolveAssetPath(partsPath));
    std::string damage;
    if (!file || !DecodeSkeleton(*file, hitBoxAfterName, skeleton, damage)) {
        if (!damage.empty()) settings_.report().Diagnostic(partsPath + ": " + damage + "\n");
        skeleton = OneBoneSkeleton();
    }
}

bool CXmodel::LoadSurfacesWith(int lod, bool forPreview, std::unique_ptr<CXmodel> surface,
                               const std::function<bool(const XmodelSkeleton&)>& decode) {
    if (!isOpen) return false;
    surfaceObject.reset();
    loadedMeshes = {};
    loadedMeshCount = 0;
    if (lod < 0 || lod >= lodCount) {
        SetFailure("The model has no LOD " + std::to_string(lod) + ".");
        return false;
    }
    if (!surface->Open(SurfsFolder(*this), lods[lod].meshFileName)) {
        SetFailure("The mesh file " + surface->path + " is missing.");
        return false;
    }
    surfaceObject = std::move(surface);
    if (!decode(skeleton)) {
        SetFailure(surfaceObject->failure().empty()
                       ? "The mesh file " + surfaceObject->path + " does not decode."
                       : surfaceObject->failure());
        surfaceObject.reset();
        return false;
    }
    auto decoded = surfaceObject->GetMeshes(loadedMeshCount);
    loadedMeshes = decoded;
    if (loadedMeshCount < 1) {
        SetFailure("The mesh file " + surfaceObject->path + " holds no mesh.");
        return false;
    }
    if (decoded[0].tooManyWeights) return false;
    decoded[0].lod = lod;
    if (forPreview && renderer_) {
        renderer_->SetImageFolder(folder);
        renderer_->SetMeshes(loadedMeshes, lods);
        if (previewKind_ != 3) renderer_->SetSkeleton(skeleton);
    }
    return true;
}

bool CXmodel::ReadMeshFileHeader(ByteReader& r, int expectedVersion, size_t smallestMeshBlock) {
    FreeMeshes();
    if (r.u16() != expectedVersion) {
        SetFailure("The mesh file " + path + " is not a version " + std::to_string(expectedVersion) +
                   " mesh file.");
        return false;
    }
    uint16_t count = r.u16();
    if (!r.fits(count, smallestMeshBlock)) return MeshDamaged(0, "and those after it run past the end");
    meshCount = count;
    meshes.resize(count);
    return true;
}

bool CXmodel::MeshDamaged(int mesh, const std::string& what) {
    SetFailure("The mesh file " + path + " is damaged: mesh " + std::to_string(mesh) + " " + what + ".");
    return false;
}

std::string PartsFolder(const CXmodel& model) {
    return model.folder + "/../xmodelparts/";
}
std::string SurfsFolder(const CXmodel& model) {
    return model.folder + "/../xmodelsurfs";
}
std::string MaterialsFolder(const CXmodel& model) {
    return model.folder + "/../materials/";
}
std::string ObjFolder(const CXmodel& model) {
    return model.folder + "/../obj/";
}

} // namespace corvane
