/*
 * Takes a model from its descriptor's bytes to decoded LODs, skeleton and meshes, and passes them
 * to a writer or preview renderer if one is attached. Open comes first and keeps the file's bytes;
 * LoadDescriptor then fills the LOD table, LoadParts the skeleton and hit boxes, and LoadSurfaces
 * the meshes of one LOD. Later steps use what earlier ones left in the object, such as the first
 * LOD's name or the offset of the hit boxes. Mesh files are opened by the same code through
 * CXmodelSurface, which decodes them against the model's skeleton.
 */
#include "Xmodel.h"

#include "ByteReader.h"
#include "FileIo.h"
#include "Generation.h"
#include "ModelWriter.h"
#include "PreviewInterface.h"
#include "Skeleton.h"
#include "Text.h"

#include <algorithm>
#include <map>

namespace corvane {

namespace {

// A collision piece: uint32 n, n records of 48 bytes, then 24 and 12 bytes.
constexpr uint64_t kCollisionRecordSize = 48;
constexpr uint64_t kCollisionTrailerSize = 24 + 12;
constexpr int kMaxLodSlots = 4;

} // namespace

Reporter& SilentReporter() {
    static Reporter silent;
    return silent;
}

// An unknown version leaves generation_ null and the slot count and preview kind at their
// defaults, so code that uses generation_ has to test it first.
CXmodel::CXmodel(int expectedVersion, const ModelSettings& settings)
    : settings_(settings), expectedVersion_(expectedVersion), generation_(FindGeneration(expectedVersion)) {
    if (generation_) {
        lodSlots_ = generation_->lodSlots;
        previewKind_ = generation_->previewKind;
    }
}

CXmodel::~CXmodel() = default;

// Without a writer this counts as success with nothing written, while WriteObj, WriteMtl and
// WriteMa fail.
Status CXmodel::WriteTagReport(const std::string& name) {
    return writer_ ? writer_->WriteTagReport(*this, name) : Status{};
}

// The skeleton comes first because the hit boxes are read bone by bone into it. Where the skeleton
// file holds the boxes, the descriptor is not read for them, as that would overwrite them.
void CXmodel::LoadParts() {
    ReadSkeleton();
    if (!generation_ || !generation_->hitBoxesInSkeleton) ReadHitBoxes();
}

void CXmodel::SetZAxisVertical(bool vertical) {
    zAxisVertical_ = vertical;
    if (renderer_) renderer_->SetZAxisVertical(vertical);
}

void CXmodel::AttachRenderer(IPreviewRenderer* renderer) {
    renderer_ = renderer;
    // A renderer attached later (the preview makes its own when its window shows) looks the way
    // the model was told to.
    if (renderer_ && zAxisVertical_) renderer_->SetZAxisVertical(true);
}

Status CXmodel::LoadDescriptor() {
    auto file = DescriptorBytes();
    if (!file) return Fail(file.error());
    return DecodeDescriptor(*file);
}

Status CXmodel::DecodeDescriptor(std::span<const uint8_t> file) {
    ByteReader r(file);
    if (Status header = DecodeDescriptorHeader(r); !header) return header;
    return ReadLodTable(r);
}

// Getting the bytes through DescriptorBytes drops a LOD table already loaded, so LoadDescriptor
// must run again before LoadParts or LoadSurfaces.
Result<std::vector<std::string>> CXmodel::ReadLodNames() {
    auto file = DescriptorBytes();
    if (!file) return Fail(file.error());
    ByteReader r(*file);
    if (Status header = DecodeDescriptorHeader(r); !header) return Fail(header.error());
    std::vector<std::string> names;
    for (LodEntry& entry : ReadLodEntries(r))
        names.push_back(std::move(entry.meshFileName));
    return names;
}

// Each slot is read, used or not, so that the reader ends behind the table: with four slots named
// a, b, empty and empty, all four are consumed and two entries remain.
std::vector<CXmodel::LodEntry> CXmodel::ReadLodEntries(ByteReader& r) const {
    std::vector<LodEntry> entries(static_cast<size_t>(std::min(lodSlots_, kMaxLodSlots)));
    size_t used = 0;
    for (LodEntry& entry : entries) {
        entry.distance = r.f32();
        entry.meshFileName = r.name62();
        if (!entry.meshFileName.empty()) ++used;
    }
    entries.resize(used); // used LODs come first; LOD i takes the i-th entry whatever its name
    return entries;
}

Status CXmodel::DecodeDescriptorHeader(ByteReader&) {
    return Fail("The descriptor " + Printable(path) + " is not of a model version.");
}

bool CXmodel::ReservedQuery() {
    return false;
}

void CXmodel::AttachPreview(const PreviewSurface& surface) {
    if (renderer_) renderer_->Attach(surface);
}

// Like the calls below that turn, pan and zoom, this is dropped when there is no renderer, not
// kept for one attached later.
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
    return renderer_ && previewKind_ != PreviewKind::None ? renderer_->Render(previewKind_) : false;
}

Status CXmodel::WriteObj(int lod, std::span<const XmodelMesh> meshes) {
    if (!writer_) return Fail("No writer is attached.");
    return writer_->WriteObj(*this, lod, meshes);
}

Status CXmodel::WriteMtl(int lod) {
    if (!writer_) return Fail("No writer is attached.");
    return writer_->WriteMtl(*this, lod);
}

Status CXmodel::WriteMa(int lod, std::span<const XmodelMesh> meshes) {
    if (!writer_) return Fail("No writer is attached.");
    return writer_->WriteMa(*this, lod, meshes);
}

void CXmodel::WriteHitBoxes(TextFile& out, bool scaled) {
    if (writer_) writer_->WriteHitBoxes(*this, out, scaled);
}

void CXmodel::WriteHitBoxCube(TextFile& out, const float box[6], const std::string& group, bool scaled) {
    if (writer_) writer_->WriteHitBoxCube(out, box, group, scaled);
}

// path is set before the checks because failure texts quote it; the other fields change only once
// the file has been read. The version is stored here untested, and DescriptorBytes compares it.
Status CXmodel::Open(const std::string& folderName, const std::string& name) {
    path = folderName + "/" + name;
    if (!IsPlainFileName(name)) return Fail("The name \"" + name + "\" is not a file name.");
    auto file = ReadFile(ResolveAssetPath(path));
    if (!file) return Fail(file.error());
    folder = folderName;
    fileName = name;
    contents_ = std::move(*file);
    ByteReader r(*contents_);
    version = r.u16();
    isOpen = 1;
    return {};
}

Result<std::shared_ptr<const std::vector<uint8_t>>> CXmodel::ReadFile(const std::string& found) const {
    // The command's planning has often read the descriptor already.
    return ReadSharedFile(found, kMaxSmallFileSize);
}

Result<std::shared_ptr<const std::vector<uint8_t>>> CXmodelSurface::ReadFile(const std::string& found) const {
    // Models that share mesh files (camouflage variants) are exported one after another.
    return ReadRecentFile(found, kMaxMeshFileSize);
}

// The span looks into meshes, so it must not be used after FreeMeshes or another
// ReadMeshFileHeader.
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

// Clearing hasLodTable_ makes ReadSkeleton do nothing, and a lodCount of 0 makes LoadSurfaces
// refuse each LOD, until a table is read again.
void CXmodel::FreeLods() {
    lods.clear();
    lodCount = 0;
    hasLodTable_ = false;
}

size_t CXmodel::MeasureString(const ByteReader& file) {
    return file.measureString();
}

std::optional<std::span<const uint8_t>> CXmodel::ReadOwnFile() const {
    if (!isOpen) return std::nullopt;
    return std::span<const uint8_t>(*contents_);
}

// The old table goes before the checks, so that a failure leaves no LODs from an earlier load.
Result<std::span<const uint8_t>> CXmodel::DescriptorBytes() {
    FreeLods();
    if (!isOpen) return Fail("The descriptor " + Printable(path) + " cannot be opened.");
    if (version != expectedVersion_)
        return Fail("The descriptor " + Printable(path) + " is not a version " +
                    std::to_string(expectedVersion_) + " descriptor.");
    return *ReadOwnFile();
}

// The order in the file is the LOD entries, the collision LOD and its pieces, one material list
// per LOD, then the hit boxes, whose start is only noted. A failure empties the table and
// hasLodTable_ is set last, so a half-read table is not taken for a whole one.
Status CXmodel::ReadLodTable(ByteReader& r) {
    auto damaged = [this](const char* what) {
        FreeLods();
        return Fail("The descriptor " + Printable(path) + " is damaged: " + what + ".");
    };
    FreeLods();
    std::vector<LodEntry> entries = ReadLodEntries(r);
    lodCount = static_cast<int32_t>(entries.size());

    collisionLod = r.i32();
    uint32_t pieces = r.u32();
    // With -1 the piece count has still been read, but no piece is skipped and the material lists
    // start at once.
    if (collisionLod != -1)
        if (const char* wrong = SkipCollisionPieces(r, pieces)) return damaged(wrong);

    lods.resize(lodCount);
    for (int i = 0; i < lodCount; ++i) {
        lods[i].present = 1;
        lods[i].distance = entries[i].distance;
        lods[i].meshFileName = std::move(entries[i].meshFileName);
    }
    // Each material file is decoded once, however many times the lists name it.
    std::map<std::string, const CMaterial*> decoded;
    for (XmodelLod& lod : lods) {
        uint16_t count = r.u16();
        if (!r.fits(count, 1)) return damaged("a material list runs past the end");
        lod.materialCount = count;
        // decoded keeps pointers into these vectors. Reserving the full count stops emplace_back
        // from moving the elements; without it a later lookup could follow a dangling pointer. For
        // the same reason lods must not be resized in this loop.
        lod.materials.reserve(count);
        for (uint16_t m = 0; m < count; ++m) {
            std::string name = r.name62();
            auto known = decoded.find(name);
            if (known != decoded.end()) {
                lod.materials.push_back(*known->second);
                continue;
            }
            lod.materials.emplace_back(version, MaterialsFolder(*this), name, settings_);
            decoded.emplace(std::move(name), &lod.materials.back());
        }
    }
    if (r.overrun()) return damaged("the file ends before its material lists");
    hitBoxOffset = static_cast<int32_t>(r.pos());
    hasLodTable_ = true;
    return {};
}

void CXmodel::ReadHitBoxes() {
    // An offset of 0 means that no table was read, as a real one lies behind the LOD entries.
    if (hitBoxOffset == 0) return;
    auto file = ReadOwnFile();
    if (!file) return;
    ByteReader r(*file);
    r.seek(static_cast<size_t>(hitBoxOffset));
    for (XmodelBone& bone : skeleton.bones)
        for (float& v : bone.hitBox)
            v = r.f32();
}

// The skeleton file bears the name of the first LOD's mesh file. Without a loaded table the old
// skeleton stays; after that check, a failure ends with the one-bone skeleton. missingSkeleton_ is
// set only when the file is not there or its name is refused, and LoadSurfaces uses it to choose
// its failure text.
void CXmodel::ReadSkeleton() {
    if (!hasLodTable_) return;
    FreeSkeleton();
    missingSkeleton_.clear();
    if (lods.empty()) {
        skeleton = OneBoneSkeleton();
        return;
    }
    const std::string& name = lods[0].meshFileName;
    std::string partsPath = PartsFolder(*this) + name;
    // Models that share their first mesh file share their skeleton file: it is read once.
    auto file = IsPlainFileName(name) ? ReadSharedFile(ResolveAssetPath(partsPath))
                                      : Fail("the name \"" + name + "\" is not a file name");
    const bool hitBoxAfterName = generation_ && generation_->hitBoxesInSkeleton;
    if (!file) {
        // A missing skeleton file is common (static props); only a refused one is worth a word.
        if (IsPlainFileName(name) && FileExists(ResolveAssetPath(partsPath)))
            settings_.report().Diagnostic(partsPath + ": " + file.error() + "\n");
        else
            missingSkeleton_ = partsPath;
        skeleton = OneBoneSkeleton();
        return;
    }
    auto decoded = DecodeSkeleton(**file, hitBoxAfterName);
    if (!decoded) {
        settings_.report().Diagnostic(partsPath + ": " + decoded.error() + "\n");
        skeleton = OneBoneSkeleton();
        return;
    }
    skeleton = std::move(*decoded);
}

// Needs the LOD table and the skeleton loaded. loadedMeshes views memory owned by surfaceObject,
// so both are dropped together at the start, and a failure leaves the model with no loaded meshes.
Status CXmodel::LoadSurfaces(int lod, bool forPreview) {
    if (!isOpen) return Fail("The descriptor " + Printable(path) + " is not open.");
    surfaceObject.reset();
    loadedMeshes = {};
    loadedMeshCount = 0;
    if (lod < 0 || lod >= lodCount) return Fail("The model has no LOD " + std::to_string(lod) + ".");
    std::unique_ptr<CXmodelSurface> surface = NewSurface();
    if (!surface) return Fail("The model " + Printable(path) + " has no mesh files of its own.");
    if (Status opened = surface->Open(SurfsFolder(*this), lods[lod].meshFileName); !opened) return opened;
    // A mesh on a bone that the stand-in for a missing skeleton file lacks cannot be placed:
    // the missing file is the failure to name, not the mesh.
    if (!missingSkeleton_.empty()) static_cast<CXmodel&>(*surface).settings_.reporter = nullptr;
    if (Status decoded = surface->DecodeSurfaces(skeleton); !decoded) {
        if (!missingSkeleton_.empty())
            return Fail("The file " + Printable(missingSkeleton_) + " is missing.");
        return decoded;
    }
    auto meshesRead = surface->GetMeshes(loadedMeshCount);
    if (loadedMeshCount < 1) {
        loadedMeshCount = 0;
        return Fail("The mesh file " + Printable(surface->path) + " holds no mesh.");
    }
    loadedMeshes = meshesRead;
    // Only the first mesh is given the LOD number; the count test above ensures that it exists.
    meshesRead[0].lod = lod;
    // Moving the pointer leaves the surface where it is in memory, so the span in loadedMeshes
    // stays valid.
    surfaceObject = std::move(surface);
    if (forPreview) HandToRenderer();
    return {};
}

void CXmodel::HandToRenderer() {
    if (!renderer_) return;
    renderer_->SetImageFolder(folder, generation_ && generation_->materialsAreSkins);
    renderer_->SetMeshes(loadedMeshes, lods);
    // The CoD4 preview draws no skeleton.
    if (previewKind_ != PreviewKind::CoD4) renderer_->SetSkeleton(skeleton);
}

Status CXmodelSurface::DecodeSurfaces(const XmodelSkeleton& skeleton) {
    auto file = ReadOwnFile();
    if (!file) return Fail("The mesh file " + Printable(path) + " cannot be read.");
    return Decode(*file, skeleton);
}

// The count is tested against the smallest block before the meshes are allocated: 3 meshes of at
// least 10 bytes need 30 bytes left. On failure meshes stays empty, as FreeMeshes ran first.
Status CXmodelSurface::ReadMeshFileHeader(ByteReader& r, size_t smallestMeshBlock) {
    FreeMeshes();
    if (r.u16() != expectedVersion_)
        return Fail("The mesh file " + Printable(path) + " is not a version " +
                    std::to_string(expectedVersion_) + " mesh file.");
    uint16_t count = r.u16();
    if (!r.fits(count, smallestMeshBlock)) return MeshDamaged(0, "and those after it run past the end");
    meshCount = count;
    meshes.resize(count);
    return {};
}

// The argument what continues the sentence after the mesh number, as in "mesh 0 and those after it
// run past the end".
Error CXmodelSurface::MeshDamaged(int mesh, const std::string& what) const {
    return Fail("The mesh file " + Printable(path) + " is damaged: mesh " + std::to_string(mesh) + " " +
                what + ".");
}

// Returns null with the reader behind the last piece, or a text that completes the caller's "is
// damaged" message. The 64-bit size keeps a huge record count from wrapping round to a small one;
// 2 records give 2 * 48 + 36 = 132 bytes after the count itself.
const char* SkipCollisionPieces(ByteReader& r, uint32_t pieces) {
    if (!r.fits(pieces, 4 + kCollisionTrailerSize)) return "collision pieces run past the end";
    for (uint32_t i = 0; i < pieces; ++i) {
        const uint64_t size = uint64_t(r.u32()) * kCollisionRecordSize + kCollisionTrailerSize;
        if (!r.fits(size, 1)) return "a collision piece runs past the end";
        r.skip(size);
    }
    return nullptr;
}

std::string PartsFolder(const CXmodel& model) {
    return model.folder + "/../xmodelparts/";
}
// No slash at the end, as Open puts one between folder and name; PartsFolder ends with one because
// ReadSkeleton appends the name directly.
std::string SurfsFolder(const CXmodel& model) {
    return model.folder + "/../xmodelsurfs";
}
std::string MaterialsFolder(const CXmodel& model) {
    return model.folder + "/../materials/";
}
std::string ObjFolder(const CXmodel& model) {
    return ObjFolderOf(model.folder) + "/";
}
std::string ObjFolderOf(const std::string& modelFolder) {
    return modelFolder + "/../obj";
}

} // namespace corvane
