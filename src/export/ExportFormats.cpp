#include "ExportFormats.h"

#include "FormatWriters.h"

#include "ExportOutput.h"
#include "TextFile.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/ModelFactory.h"
#include "model/Text.h"
#include "model/Xmodel.h"

#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <typeinfo>
#include <vector>

namespace corvane {

namespace {

// The model of the descriptor, opened, with descriptor and skeleton read; fails when the file
// cannot be read or is of no model version. A descriptor that yields no LOD table still gets
// its (empty) exports, but the command fails.
Result<std::unique_ptr<CXmodel>> LoadModel(int versionByte, const std::string& xmodelFolder,
                                           const std::string& fileName, const ExportOptions& options,
                                           ExportFailures& failures) {
    const std::string path = xmodelFolder + "/" + fileName;
    if (versionByte < 0) return Fail("Cannot read " + path + ".");
    if (!IsModelVersion(versionByte))
        return Fail(path + " is an xmodel of version " + std::to_string(versionByte) +
                    ", which is not supported.");
    std::unique_ptr<CXmodel> model = CreateModel(versionByte, options.isCoD5, options.model);
    (void)model->Open(xmodelFolder, fileName); // a file that cannot be read fails as a descriptor
    failures.Add(model->LoadDescriptor());
    model->LoadParts();
    return model;
}

// What the LODs a thread loaded lately in the current run of lookup scopes were loaded with: the
// model's class and settings, the mesh file and the skeleton its meshes were put on. Loading
// another model's LOD with the same gives the same meshes.
struct LoadedLod {
    const std::type_info* modelClass = nullptr;
    bool placeRigidMeshes = false;
    std::string meshPath;
    XmodelSkeleton skeleton;
};
constexpr size_t kLodsLoadedLately = 8;                       // the LODs of a few models
thread_local KeptForRun<std::vector<LoadedLod>> loadedLately; // newest last

bool SameBones(const XmodelSkeleton& a, const XmodelSkeleton& b) {
    if (a.boneCount != b.boneCount || a.rootCount != b.rootCount || a.bones.size() != b.bones.size())
        return false;
    for (size_t i = 0; i < a.bones.size(); ++i) {
        const XmodelBone& x = a.bones[i];
        const XmodelBone& y = b.bones[i];
        if (x.parent != y.parent || x.name != y.name ||
            std::memcmp(x.position, y.position, sizeof x.position) != 0)
            return false;
    }
    return true;
}

// The record of the LOD as it would be loaded now, skeleton aside; no mesh path for a LOD that
// cannot be.
LoadedLod RecordOf(const CXmodel& model, int lod) {
    if (!model.isOpen || lod < 0 || lod >= model.lodCount || lod >= static_cast<int>(model.lods.size()))
        return {};
    return {&typeid(model),
            model.settings().placeRigidMeshes,
            SurfsFolder(model) + "/" + model.lods[lod].meshFileName,
            {}};
}

// Whether this thread loaded the same LOD lately, successfully, for this model or another.
bool WasLoadedLately(const CXmodel& model, int lod) {
    const std::vector<LoadedLod>* lods = loadedLately.Now();
    if (!lods) return false;
    const LoadedLod now = RecordOf(model, lod);
    if (now.meshPath.empty()) return false;
    for (const LoadedLod& loaded : *lods)
        if (loaded.modelClass == now.modelClass && loaded.placeRigidMeshes == now.placeRigidMeshes &&
            loaded.meshPath == now.meshPath && SameBones(loaded.skeleton, model.skeleton))
            return true;
    return false;
}

void RememberLoaded(const CXmodel& model, int lod) {
    std::vector<LoadedLod>* lods = loadedLately.Now();
    if (!lods) return;
    LoadedLod record = RecordOf(model, lod);
    if (record.meshPath.empty()) return;
    record.skeleton = model.skeleton;
    if (lods->size() == kLodsLoadedLately) lods->erase(lods->begin());
    lods->push_back(std::move(record));
}

// Loads the LOD and joins the attached models' meshes onto it.
bool LoadLod(LodWork& work, int lod) {
    Status loaded = work.model.LoadSurfaces(lod, false);
    if (!loaded) {
        work.failures.AddLodFailure(lod, loaded);
        return false;
    }
    RememberLoaded(work.model, lod);
    for (AttachedModel& attached : work.attached)
        work.failures.Add(JoinLod(work.model, lod, attached));
    return true;
}

// Loads the LOD unless every file it would give is one a later model of the run writes again,
// and this thread has just loaded the same LOD (the camouflage variants of one model, run last
// to first): its files are then only reported, and all the load would tell is that it loads.
bool LoadLodUnlessOnlyReported(LodWork& work, int lod, std::initializer_list<const char*> extensions) {
    const auto* writtenLater = work.exporter.settings().writtenLater;
    bool onlyReported =
        writtenLater && work.attached.empty() && lod >= 0 && lod < static_cast<int>(work.model.lods.size());
    for (const char* extension : extensions)
        onlyReported =
            onlyReported &&
            writtenLater->count(OutputPath(work.model, work.model.lods[lod].meshFileName, extension));
    return (onlyReported && WasLoadedLately(work.model, lod)) || LoadLod(work, lod);
}

// OBJ: how a LOD that fails is handled is the generation's.
LodStep WriteObjLod(LodWork& work, int lod) {
    CXmodel& model = work.model;
    ExportFailures& failures = work.failures;
    switch (GenerationOrNone(model.version).objLodPolicy) {
    case ObjLodPolicy::LoadsItself: {
        failures.Add(model.WriteMtl(lod));
        Status written = work.exporter.WriteObjUO(model, lod);
        if (!written && model.loadedMeshCount == 0)
            failures.AddLodFailure(lod, written);
        else
            failures.Add(written);
        return LodStep::Next;
    }
    case ObjLodPolicy::MtlFirst:
        failures.Add(model.WriteMtl(lod));
        if (LoadLod(work, lod)) failures.Add(model.WriteObj(lod, model.loadedMeshes));
        return LodStep::Next;
    case ObjLodPolicy::StopAtFailed:
        break;
    }
    if (!LoadLodUnlessOnlyReported(work, lod, {".mtl", ".obj"})) return LodStep::Stop;
    failures.Add(model.WriteMtl(lod));
    failures.Add(model.WriteObj(lod, model.loadedMeshes));
    return LodStep::Next;
}

Status RefuseMaya(int versionByte, const std::string&, const ExportOptions& options) {
    // Judged by the era, so that an unknown byte below the first Maya generation is refused too.
    const Generation* era = GenerationUpTo(versionByte);
    if (versionByte < 0 || (era && era->exportsMaya)) return {};
    options.writer.report().Message("Sorry, only CoD2/4/5 can be exported Maya ASCII.");
    return Fail("");
}

void AskBindSkin(CXmodel& model, const ExportOptions& options) {
    if (model.skeleton.boneCount >= 2 && options.askBindSkin) model.bindSkin = options.askBindSkin() ? 1 : 0;
}

// A LOD that fails stops the export; what was written for earlier LODs stays.
LodStep WriteMaLod(LodWork& work, int lod) {
    if (!LoadLod(work, lod)) return LodStep::Stop;
    work.failures.Add(work.model.WriteMa(lod, work.model.loadedMeshes));
    return LodStep::Next;
}

Status RefuseX(int versionByte, const std::string& fileName, const ExportOptions&) {
    if (!IsModelVersion(versionByte) || GenerationOrNone(versionByte).exportsX) return {};
    return Fail("The .X export takes version " +
                VersionsWhere([](const Generation& generation) { return generation.exportsX; }) +
                " models only; " + fileName + " is of version " + std::to_string(versionByte) + ".");
}

LodStep WriteXLod(LodWork& work, int lod) {
    if (!LoadLod(work, lod)) return LodStep::Stop;
    work.failures.Add(WriteX(work.exporter.settings(), work.model, lod));
    return LodStep::Next;
}

// Formats written LOD by LOD: a LOD that fails is reported and the others are still written.
template <Status (*Write)(const ExportSettings&, const CXmodel&, int)>
LodStep WriteEachLod(LodWork& work, int lod) {
    if (LoadLod(work, lod)) work.failures.Add(Write(work.exporter.settings(), work.model, lod));
    return LodStep::Next;
}

// clang-format off
const ExportFormat kFormats[] = {
    {.command = "obj", .help = "export .obj and .mtl files and the tag report to the obj folder",
     .actionText = "Export .OBJ", .allLods = true, .exactLod = false, .tagReport = true,
     .afterRetrieve = false, .namedAfterModel = false,
     .refuse = nullptr, .prepare = nullptr, .writeLod = WriteObjLod},
    {.command = "ma", .help = "export Maya ASCII scenes (.ma) with MEL binding scripts (.mel) and the tag report",
     .actionText = "Export .MA", .allLods = true, .exactLod = false, .tagReport = true,
     .afterRetrieve = false, .namedAfterModel = false,
     .refuse = RefuseMaya, .prepare = AskBindSkin, .writeLod = WriteMaLod},
    {.command = "x", .help = "export one LOD as a DirectX .x file",
     .actionText = "Export .X", .allLods = false, .exactLod = true, .tagReport = false,
     .afterRetrieve = false, .namedAfterModel = false,
     .refuse = RefuseX, .prepare = nullptr, .writeLod = WriteXLod},
    {.command = "tags", .help = "write the tag report <name>_tags.html to the obj folder",
     .actionText = "View tags", .allLods = false, .exactLod = false, .tagReport = true,
     .afterRetrieve = false, .namedAfterModel = false,
     .refuse = nullptr, .prepare = nullptr, .writeLod = nullptr},
    {.command = "xmodel-export",
     .help = "write the mod tools' XMODEL_EXPORT text (version 6) of the LOD, bones in the\n"
             "true bind pose",
     .actionText = nullptr, .allLods = true, .exactLod = false, .tagReport = false,
     .afterRetrieve = true, .namedAfterModel = true,
     .refuse = nullptr, .prepare = nullptr, .writeLod = WriteEachLod<WriteXmodelExport>},
    {.command = "gltf",
     .help = "write the LOD as glTF 2.0 (.glb): meshes, skeleton and skin, materials with their\n"
             "textures embedded as PNG; metres, +Y up",
     .actionText = "Export .GLB", .allLods = true, .exactLod = false, .tagReport = false,
     .afterRetrieve = true, .namedAfterModel = true,
     .refuse = nullptr, .prepare = nullptr, .writeLod = WriteEachLod<WriteGltf>},
};
// clang-format on

} // namespace

void ExportFailures::Add(const std::string& text) {
    if (!text_.empty()) text_ += '\n';
    text_ += text;
    failed_ = true;
}

void ExportFailures::AddLodFailure(int lod, const Status& loaded) {
    Add("LOD " + std::to_string(lod) + " failed to load: " + loaded.error());
}

Status ExportFailures::Result() const {
    return failed_ ? Status(Fail(text_)) : Status();
}

std::span<const ExportFormat> ExportFormats() {
    return kFormats;
}

const ExportFormat* FindExportFormat(std::string_view command) {
    for (const ExportFormat& format : kFormats)
        if (command == format.command) return &format;
    return nullptr;
}

const ExportFormat& ExportFormatOf(std::string_view command) {
    const ExportFormat* format = FindExportFormat(command);
    if (!format) std::abort(); // a caller's typo, not the user's
    return *format;
}

// The bones from first on come from the model of this skeleton, named by its root.
void AddSource(SkeletonSources& sources, const XmodelSkeleton& skeleton, size_t first = 0) {
    sources.first.push_back(first);
    sources.root.push_back(skeleton.bones.empty() ? std::string() : skeleton.bones[0].name);
}

// Joins the options' attachments onto the model's skeleton, noting where the bones come from;
// the attached models go to attached when it is given.
Status JoinAttachments(CXmodel& model, const ExportOptions& options, SkeletonSources& sources,
                       std::vector<AttachedModel>* attached = nullptr) {
    AddSource(sources, model.skeleton);
    // The same model on the same tag is one model there, however often a file attaches it:
    // joined once, so that a character attaching a head thousands of times stays small.
    std::map<std::pair<std::string, std::string>, size_t> times;
    for (const Attachment& attachment : options.attachments) {
        if (++times[{attachment.descriptor, attachment.tag}] > 1) continue;
        const size_t before = model.skeleton.bones.size();
        auto joined = JoinSkeleton(model, attachment, options.isCoD5);
        if (!joined) return Fail(joined.error());
        AddSource(sources, joined->model->skeleton, before);
        if (attached) attached->push_back(std::move(*joined));
    }
    for (const auto& [attachment, count] : times)
        if (count > 1 && attached)
            options.writer.report().Message(
                "The model " + Printable(attachment.first) + " is attached " +
                (attachment.second.empty() ? std::string() : "to " + Printable(attachment.second) + " ") +
                CountText(count) + " times; it is joined once.");
    return {};
}

Result<std::unique_ptr<CXmodel>> LoadJoinedSkeleton(const std::string& xmodelFolder,
                                                    const std::string& fileName, const ExportOptions& options,
                                                    SkeletonSources* sources) {
    AssetLookupScope lookups;
    ExportFailures failures;
    auto loaded =
        LoadModel(ReadVersionByte(xmodelFolder + "/" + fileName), xmodelFolder, fileName, options, failures);
    if (!loaded) return Fail(loaded.error());
    if (Status read = failures.Result(); !read) return Fail(read.error());
    SkeletonSources from;
    if (Status joined = JoinAttachments(**loaded, options, from); !joined) return Fail(joined.error());
    if (sources) *sources = std::move(from);
    return loaded;
}

Status ExportFiles(const ExportFormat& format, int lodSelection, const std::string& xmodelFolder,
                   const std::string& fileName, const ExportOptions& options) {
    AssetLookupScope lookups;
    const int versionByte = ReadVersionByte(xmodelFolder + "/" + fileName);
    if (format.refuse)
        if (Status refused = format.refuse(versionByte, fileName, options); !refused) return refused;
    ExportFailures failures;
    auto loaded = LoadModel(versionByte, xmodelFolder, fileName, options, failures);
    if (!loaded) return Fail(loaded.error());
    CXmodel& model = **loaded;
    ExportSettings writer = options.writer;
    std::vector<AttachedModel> attached;
    if (Status joined = JoinAttachments(model, options, writer.skeletonSources, &attached); !joined)
        return joined;
    ModelExporter exporter(writer);
    model.AttachWriter(&exporter);
    if (format.prepare) format.prepare(model, options);

    LodWork work{exporter, model, attached, failures};
    if (format.writeLod && format.exactLod) {
        if (format.writeLod(work, lodSelection) == LodStep::Stop) return failures.Result();
    } else if (format.writeLod) {
        // A LOD asked for that the model lacks is a failure where nothing else would be written;
        // the formats with a tag report still write it, as for any LOD that does not load.
        if (lodSelection >= model.lodCount && !format.tagReport)
            failures.AddLodFailure(lodSelection, NoSuchLod(lodSelection));
        for (int i = 0; i < model.lodCount; ++i) {
            if (lodSelection != -1 && lodSelection != i) continue;
            if (format.writeLod(work, i) == LodStep::Stop) return failures.Result();
        }
    }
    if (format.tagReport) failures.Add(model.WriteTagReport(fileName));
    return failures.Result();
}

} // namespace corvane
