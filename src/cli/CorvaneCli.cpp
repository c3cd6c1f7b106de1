// corvane-cli: the workbench's file commands without a window.
//
//   corvane-cli <command> [options] <descriptor>...

#include "CliTree.h"
#include "WorkQueue.h"

#include "export/ExportFormats.h"
#include "export/FormatWriters.h"
#include "export/GltfTextures.h"
#include "model/CharacterFile.h"
#include "model/FileIo.h"
#include "model/ModelFactory.h"
#include "model/NumberFormat.h"
#include "model/PropertyTree.h"
#include "model/Text.h"
#include "render/Catalog.h"
#include "render/Picture.h"
#include "retrieval/Retrieval.h"
#include "xanim/XAnim.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>
#include <vector>

using namespace corvane;

namespace {

// The commands besides the export formats.
struct CommandHelp {
    const char* command;
    const char* help;
};
const CommandHelp kInfo = {"info", "print the model's property tree"};
const CommandHelp kRetrieve = {
    "retrieve", "fetch the model's missing files from the game (--game-folder): its raw folder, "
                "then its\narchives; retrieved IWI textures are converted to DDS"};

const CommandHelp kAnim = {"anim",
                           "print each compiled animation's frames, rate, parts and notes (arguments:\n"
                           "xanim files); with --model, write <anim>.XANIM_EXPORT (version 3) into\n"
                           "the model's obj folder"};

const CommandHelp kRender = {"render",
                             "write <descriptor>.png: the LOD lit and framed on a grey backdrop, its name\n"
                             "under it, made without a display (--out DIR, default the obj folder)"};
const CommandHelp kCatalog = {"catalog",
                              "write the pictures that are missing or older than their models, the tag\n"
                              "reports, and index.html: a page of them all (--out DIR, default obj/catalog)"};

const char* const kOptionsHelp =
    "options:\n"
    "  --lod N               the LOD to export (default 0)\n"
    "  --all                 export every LOD (obj, ma, xmodel-export, gltf)\n"
    "  --true-pose           ma, x, obj (hit boxes), tags: bones in the true bind pose\n"
    "  --scale               scale positions by 2.54\n"
    "  --hitboxes            append the bones' hit boxes to OBJ files\n"
    "  --label-joints        label joints (Maya export)\n"
    "  --bind-skin           ma: bind the skin to the skeleton in the scene\n"
    "  --place-rigid         move rigid meshes to their bones\n"
    "  --cod5                read version 25 descriptors as CoD5 files\n"
    "  --no-convert-tildes   keep '~' in image file names\n"
    "  --no-material-maps    info: one colour-map item per material\n"
    "  --item-list FILE      the item list to read instead of ./itemdb.txt\n"
    "  --json                info: print JSON\n"
    "  --game-folder DIR     retrieve: the game of the model's generation (holds main, and raw)\n"
    "  --retrieve-limit MB   retrieve: what one model's retrieval may extract in all (default 2048)\n"
    "  --attach DESCRIPTOR   gltf, xmodel-export, obj, ma, anim: join another model as the game attaches it\n"
    "                        (bones of one name are one bone); repeatable\n"
    "  --on TAG              after --attach: put that model's root on the tag (bone) TAG, as a\n"
    "                        gun goes on the arms' tag_weapon\n"
    "  --character FILE.gsc  gltf: the whole character a character file puts together, as\n"
    "                        <character>.glb (no descriptor)\n"
    "  --anim FILE           gltf: add the compiled animation (xanim/<name>) to the file; repeatable\n"
    "  --model DESCRIPTOR    anim: the model whose skeleton the animations play on (--attach\n"
    "                        joins more, as a first-person gun onto the arms)\n"
    "  --out DIR             render, catalog: the folder the pictures go to\n"
    "  --size W[xH]          render, catalog: the picture's size in pixels (default 500, square)\n"
    "  --view V              render, catalog: three-quarter (default), front, side or top\n"
    "corvane-cli --help prints this; corvane-cli --version the version.\n";

// One command's lines of the usage: its help after its name, continued lines aligned.
std::string CommandLines(const char* command, const char* help) {
    const size_t width = std::max<size_t>(std::strlen(command) + 2, 7);
    std::string lines = "  " + std::string(command) + std::string(width - std::strlen(command), ' ');
    for (const char* c = help; *c; ++c) {
        lines += *c;
        if (*c == '\n') lines += std::string(width + 2, ' ');
    }
    return lines + "\n";
}

std::string Usage() {
    std::string usage = "usage: corvane-cli <command> [options] <descriptor>...\n\ncommands:\n";
    usage += CommandLines(kInfo.command, kInfo.help);
    for (const ExportFormat& format : ExportFormats())
        if (!format.afterRetrieve) usage += CommandLines(format.command, format.help);
    usage += CommandLines(kRetrieve.command, kRetrieve.help);
    for (const ExportFormat& format : ExportFormats())
        if (format.afterRetrieve) usage += CommandLines(format.command, format.help);
    usage += CommandLines(kAnim.command, kAnim.help);
    usage += CommandLines(kRender.command, kRender.help);
    usage += CommandLines(kCatalog.command, kCatalog.help);
    return usage + "\n" + kOptionsHelp;
}

struct Options {
    std::string command;
    int lod = 0;
    bool all = false;
    bool json = false;
    bool showMaps = true;
    bool bindSkin = false;
    std::string gameFolder;
    int retrieveLimitMb = 2048;
    std::string character;
    std::string model; // anim: the skeleton's descriptor
    // anim: that model, read once for every animation, and where its skeleton's bones come from
    std::shared_ptr<const CXmodel> skeletonModel;
    SkeletonSources skeletonSources;
    std::vector<std::string> animFiles; // gltf: the animations to add
    // render, catalog: the pictures, where they go and the context they are drawn in.
    std::string outFolder;
    PictureOptions picture;
    std::shared_ptr<OffscreenSession> offscreen;
    ExportOptions exportOptions;
    std::vector<std::string> descriptors;
};

int UsageError(const std::string& text) {
    std::fprintf(stderr, "corvane-cli: %s\n%s", text.c_str(), Usage().c_str());
    return 2;
}

bool ParseInt(const char* text, int& value) {
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (!*text || *end || v < -1000000 || v > 1000000) return false;
    value = static_cast<int>(v);
    return true;
}

// Collects what one descriptor's command prints, so that its lines stay together.
class JobReporter : public Reporter {
  public:
    void Message(const std::string& text) override { AddLine(err, text); }
    void Diagnostic(const std::string& text) override {
        if (std::getenv("CORVANE_DEBUG")) AddLine(err, text);
    }
    void FileWritten(const std::string& path) override {
        out += path + "\n";
        written.push_back(path);
    }

    // Names in messages are quoted printable where the messages are made; whatever control
    // character still comes (a name of a file's own) reaches the terminal as an escape, never
    // raw. Line ends stay: they part the lines of a message.
    static void AddLine(std::string& to, const std::string& text) {
        for (size_t from = 0; from < text.size();) {
            const size_t end = std::min(text.find('\n', from), text.size());
            to += Printable(std::string_view(text).substr(from, end - from));
            if (end < text.size()) to += '\n';
            from = end + 1;
        }
        if (text.empty() || text.back() != '\n') to += '\n';
    }

    std::string out;
    std::string err;
    int status = 0;
    std::vector<std::string> written;
    CatalogEntry catalog; // catalog: the model's entry on the page
    // Outputs that descriptors after this one in the run write over.
    const std::unordered_set<std::string>* writtenLater = nullptr;
};

void SplitDescriptor(const std::string& path, std::string& folder, std::string& name) {
    size_t slash = path.find_last_of('/');
    folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    name = slash == std::string::npos ? path : path.substr(slash + 1);
}

// 0 when the command succeeded; else 1, with why on standard error (a failure without a text
// has been shown as a message already).
int StatusOf(const Status& result, JobReporter& job) {
    if (result) return 0;
    if (!result.error().empty()) JobReporter::AddLine(job.err, "corvane-cli: " + result.error());
    return 1;
}

// The export commands create the obj folder beside the model folders, as setting up a working
// folder does.
void EnsureObjFolder(const std::string& folder) {
    std::string obj = ObjFolderOf(folder);
    struct stat st;
    if (stat((folder + "/..").c_str(), &st) == 0 && stat(obj.c_str(), &st) != 0) mkdir(obj.c_str(), 0777);
}

// "info" also shows the mod tools' XMODEL_EXPORT files, known by their extension.
bool IsXmodelExportName(const std::string& name) {
    const std::string extension = ".xmodel_export";
    return name.size() > extension.size() &&
           AsciiLowercase(name.substr(name.size() - extension.size())) == extension;
}

// The names of the files a descriptor's export writes, as far as two descriptors' outputs can
// meet: the mesh file names of its LODs and its tag report, or its own name for the formats
// whose files are named after the model. Letter case is ignored, for the
// file systems that ignore it.
std::vector<std::string> OutputNames(const std::string& descriptor, const Options& options) {
    if (options.command == kRetrieve.command) {
        // Retrievals into one working folder meet in every file the models share: they run one
        // after another, in the order given, so that each sees what the ones before fetched.
        std::string folder, name;
        SplitDescriptor(descriptor, folder, name);
        std::error_code error;
        const std::filesystem::path working = std::filesystem::weakly_canonical(folder + "/..", error);
        return {"retrieve:" + (error ? folder + "/.." : working.string())};
    }
    if (options.command == kRender.command || options.command == kCatalog.command) {
        std::string folder, name;
        SplitDescriptor(descriptor, folder, name);
        return {"picture:" + AsciiLowercase(name)};
    }
    if (options.command == kAnim.command) {
        if (options.model.empty()) return {};
        std::string folder, name;
        SplitDescriptor(descriptor, folder, name);
        return {"anim:" + AsciiLowercase(name)};
    }
    const ExportFormat* format = FindExportFormat(options.command);
    if (!format) return {};
    std::string folder, name;
    SplitDescriptor(descriptor, folder, name);
    std::vector<std::string> names{"tags:" + AsciiLowercase(name)};
    if (format->namedAfterModel) return {"model:" + AsciiLowercase(name)};
    // Read whole and kept for the run, so that its command reads the descriptor no more.
    (void)ReadSharedFile(ResolveAssetPath(descriptor));
    std::unique_ptr<CXmodel> model =
        CreateModel(ReadVersionByte(descriptor), options.exportOptions.isCoD5, options.exportOptions.model);
    if (!model || !model->Open(folder, name)) return names;
    if (auto lods = model->ReadLodNames())
        for (const std::string& lod : *lods)
            names.push_back("lod:" + AsciiLowercase(lod));
    return names;
}

// "Retrieve all files", both passes: every missing item of the tree, the tree rebuilt after
// each pass so that the second finds what newly present files name.
int Retrieve(const Options& options, const std::string& folder, const std::string& name,
             const ExportOptions& exportOptions, JobReporter& job) {
    TreeOptions treeOptions;
    treeOptions.showMaps = options.showMaps;
    treeOptions.isCoD5 = exportOptions.isCoD5;
    treeOptions.settings = exportOptions.model;
    RetrievalSettings settings;
    settings.modelVersion = ReadVersionByte(folder + "/" + name);
    settings.gameFolder = options.gameFolder;
    settings.workingFolder = folder + "/..";
    settings.convertTildes = exportOptions.model.convertTildes;
    settings.reporter = &job;
    settings.maxBytes = uint64_t(options.retrieveLimitMb) << 20;
    Result<TreeItem> tree = RetrieveAllFiles(folder, name, treeOptions, settings);
    if (!tree) {
        JobReporter::AddLine(job.err, "corvane-cli: " + tree.error());
        return 1;
    }
    const std::vector<std::string> missing = MissingFiles(*tree);
    for (const std::string& file : missing)
        JobReporter::AddLine(job.err, "missing: " + file);
    return missing.empty() ? 0 : 1;
}

// What "anim" prints of an animation: its header, its parts' tracks and its notes.
std::string AnimSummary(const std::string& path, const XAnim& anim) {
    std::string text;
    AppendFormat(text, "%s: %d frames at %d a second, %d parts", OneLine(path),
                 static_cast<long long>(anim.frameCount), static_cast<long long>(anim.frameRate),
                 static_cast<long long>(anim.parts.size()));
    if (anim.looping()) text += ", looping";
    if (anim.delta()) text += ", moves the model (delta)";
    text += anim.absoluteTranslations() ? ", absolute" : anim.additive() ? ", additive" : ", relative";
    AppendFormat(text, ", %d notes\n", static_cast<long long>(anim.notes.size()));
    const auto track = [&text](const XAnimPart& part) {
        AppendFormat(text, "  part %s: %d rotation keys%s, %d translation keys\n", OneLine(part.name),
                     static_cast<long long>(part.rotations.keys.size()), part.aboutZOnly ? " (about Z)" : "",
                     static_cast<long long>(part.translations.keys.size()));
    };
    if (anim.delta()) track(anim.root);
    for (const XAnimPart& part : anim.parts)
        track(part);
    for (const XAnimNote& note : anim.notes) {
        AppendFormat(text, "  note at frame %d: %s", static_cast<long long>(note.frame), OneLine(note.name));
        if (note.movedToLastFrame())
            AppendFormat(text, " (stored at frame %d, past the last)",
                         static_cast<long long>(note.storedFrame));
        text += "\n";
    }
    return text;
}

// "anim": the summary, or with a model the XANIM_EXPORT text of the animation on its skeleton.
int Animation(const Options& options, const std::string& path, ExportOptions& exportOptions,
              JobReporter& job) {
    auto anim = ReadXAnim(path);
    if (!anim) {
        JobReporter::AddLine(job.err, "corvane-cli: " + anim.error());
        return 1;
    }
    if (options.model.empty()) {
        job.out += AnimSummary(path, *anim);
        return 0;
    }
    std::string animFolder, animName;
    SplitDescriptor(path, animFolder, animName);
    return StatusOf(WriteXanimExport(exportOptions.writer, *options.skeletonModel, options.skeletonSources,
                                     *anim, animName),
                    job);
}

// "catalog", one model: its facts, its picture and its tag report when missing or older than
// the model's files. A model that cannot be read is listed with why.
int CatalogModel(const Options& options, const std::string& folder, const std::string& name,
                 const ExportOptions& exportOptions, JobReporter& job) {
    CatalogEntry& entry = job.catalog;
    entry.name = name;
    auto loaded = LoadPictureModel(folder, name, options.picture.lod, exportOptions);
    if (!loaded) {
        entry.problem = loaded.error();
        return StatusOf(Fail(loaded.error()), job);
    }
    const CXmodel& model = **loaded;
    ReadCatalogFacts(model, entry);
    const std::string picture = options.outFolder + "/" + name + ".png";
    if (OutdatedBy(picture, model, options.picture.lod) || !PictureMadeWith(picture, options.picture)) {
        if (Status drawn = WritePicture(*options.offscreen, model, name, options.outFolder, options.picture,
                                        exportOptions.writer);
            !drawn) {
            entry.problem = drawn.error();
            return StatusOf(drawn, job);
        }
    }
    entry.picture = name + ".png";
    const std::string tags = ObjFolderOf(folder) + "/" + name + "_tags.html";
    if (OutdatedBy(tags, model, 0)) {
        if (Status written = ExportFiles(ExportFormatOf("tags"), 0, folder, name, exportOptions); !written)
            return StatusOf(written, job);
    }
    std::error_code error;
    const std::filesystem::path link = std::filesystem::relative(tags, options.outFolder, error);
    entry.tagReport = error ? std::filesystem::absolute(tags).string() : link.string();

    // The model in 3D on the page: every LOD's glTF file, as gltf --all writes them, made again
    // when older than the model's files, each wrapped for the page.
    const auto glbOf = [&](int lod) {
        return ObjFolderOf(folder) + "/" + name + "_lod" + std::to_string(lod) + ".glb";
    };
    bool outdated = false;
    for (int lod = 0; lod < model.lodCount && !outdated; ++lod)
        outdated = OutdatedBy(glbOf(lod), model, lod);
    if (outdated) (void)ExportFiles(ExportFormatOf("gltf"), -1, folder, name, exportOptions); // failures said
    for (int lod = 0; lod < model.lodCount; ++lod) {
        Result<std::string> view = WriteModelView(options.outFolder, glbOf(lod), name, lod, exportOptions);
        if (!view) break; // the LODs that follow one that failed are not offered
        entry.views.push_back(*view);
    }
    return 0;
}

void RunCommand(const Options& options, const std::string& descriptor, JobReporter& job) {
    std::string folder, name;
    SplitDescriptor(descriptor, folder, name);
    ExportOptions exportOptions = options.exportOptions;
    exportOptions.model.reporter = &job;
    exportOptions.writer.reporter = &job;
    exportOptions.writer.writtenLater = job.writtenLater;

    if (options.command == kInfo.command && IsXmodelExportName(name)) {
        Result<TreeItem> tree = BuildXmodelExportTree(folder, name);
        if (tree) {
            job.out += options.json ? TreeAsJson(*tree) : TreeAsText(*tree);
        } else {
            JobReporter::AddLine(job.err, "corvane-cli: " + tree.error());
            job.status = 1;
        }
        return;
    }
    if (options.command == kInfo.command) {
        TreeOptions treeOptions;
        treeOptions.showMaps = options.showMaps;
        treeOptions.isCoD5 = exportOptions.isCoD5;
        treeOptions.settings = exportOptions.model;
        Result<TreeItem> tree = BuildPropertyTree(folder, name, treeOptions);
        if (tree) {
            job.out += options.json ? TreeAsJson(*tree) : TreeAsText(*tree);
            return;
        }
        // The bare tree, opened out when a builder took the descriptor up.
        const bool opened = IsModelVersion(ReadVersionByte(folder + "/" + name));
        job.out += options.json ? TreeAsJson(BareTree(name), opened) : TreeAsText(BareTree(name));
        JobReporter::AddLine(job.err, "corvane-cli: " + tree.error());
        job.status = 1;
        return;
    }
    if (options.command == kRender.command) {
        const std::string out = options.outFolder.empty() ? ObjFolderOf(folder) : options.outFolder;
        job.status = StatusOf(
            WritePicture(*options.offscreen, folder, name, out, options.picture, exportOptions), job);
    } else if (options.command == kCatalog.command) {
        job.status = CatalogModel(options, folder, name, exportOptions, job);
    } else if (options.command == kAnim.command) {
        job.status = Animation(options, descriptor, exportOptions, job);
    } else if (options.command == kRetrieve.command) {
        job.status = Retrieve(options, folder, name, exportOptions, job);
    } else if (const ExportFormat* format = FindExportFormat(options.command)) {
        const int lodSelection = options.all && format->allLods ? -1 : options.lod;
        const bool bindSkin = options.bindSkin;
        exportOptions.askBindSkin = [bindSkin] { return bindSkin; };
        job.status = StatusOf(ExportFiles(*format, lodSelection, folder, name, exportOptions), job);
    }
}

// One descriptor's command; whatever goes wrong in it ends it alone, never the others.
void RunOne(const Options& options, const std::string& descriptor, JobReporter& job) {
    try {
        RunCommand(options, descriptor, job);
    } catch (const std::bad_alloc&) {
        JobReporter::AddLine(job.err, "corvane-cli: " + descriptor + ": out of memory");
        job.status = 1;
    } catch (const std::exception& e) {
        JobReporter::AddLine(job.err, "corvane-cli: " + descriptor + ": " + e.what());
        job.status = 1;
    }
}

// "500" or "640x480": the picture's width and height.
bool ParseSize(const char* text, PictureOptions& picture) {
    const std::string size = text;
    const size_t x = size.find('x');
    int width = 0, height = 0;
    if (!ParseInt(size.substr(0, x).c_str(), width)) return false;
    height = width;
    if (x != std::string::npos && !ParseInt(size.substr(x + 1).c_str(), height)) return false;
    if (width < 16 || height < 16 || width > 8192 || height > 8192) return false;
    picture.width = width;
    picture.height = height;
    return true;
}

int ParseArguments(int argc, char** argv, Options& options) {
    if (argc < 2) return UsageError("no command given");
    options.command = argv[1];
    if (options.command == "-h" || options.command == "--help") {
        std::fputs(Usage().c_str(), stdout);
        return -1;
    }
    if (options.command == "--version") {
        std::puts("corvane-cli " CORVANE_VERSION);
        return -1;
    }
    if (options.command != kInfo.command && options.command != kRetrieve.command &&
        options.command != kAnim.command && options.command != kRender.command &&
        options.command != kCatalog.command && !FindExportFormat(options.command))
        return UsageError("unknown command '" + options.command + "'");
    ExportOptions& e = options.exportOptions;
    const char* pictureOption = nullptr; // the last of --out, --size and --view given
    for (int i = 2; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--lod") {
            if (i + 1 >= argc || !ParseInt(argv[++i], options.lod) || options.lod < 0)
                return UsageError("--lod takes a LOD index (0, 1, ...)");
        } else if (arg == "--retrieve-limit") {
            if (i + 1 >= argc || !ParseInt(argv[++i], options.retrieveLimitMb) || options.retrieveLimitMb < 1)
                return UsageError("--retrieve-limit takes a number of megabytes (1, 2, ...)");
        } else if (arg == "--attach") {
            if (i + 1 >= argc) return UsageError("--attach takes a descriptor");
            e.attachments.push_back({argv[++i], ""});
        } else if (arg == "--anim") {
            if (i + 1 >= argc) return UsageError("--anim takes a compiled animation (xanim/<name>)");
            options.animFiles.push_back(argv[++i]);
        } else if (arg == "--on") {
            if (i + 1 >= argc || e.attachments.empty() || !e.attachments.back().tag.empty())
                return UsageError("--on TAG follows an --attach DESCRIPTOR, once");
            e.attachments.back().tag = argv[++i];
        } else if (arg == "--model") {
            if (i + 1 >= argc) return UsageError("--model takes a descriptor");
            options.model = argv[++i];
        } else if (arg == "--out") {
            if (i + 1 >= argc || !*argv[i + 1]) return UsageError("--out takes a folder");
            options.outFolder = argv[++i];
            pictureOption = argv[i - 1];
        } else if (arg == "--size") {
            if (i + 1 >= argc || !ParseSize(argv[++i], options.picture))
                return UsageError("--size takes the picture's pixels, W or WxH (16 to 8192)");
            pictureOption = argv[i - 1];
        } else if (arg == "--view") {
            const std::optional<PictureView> view = i + 1 < argc ? ParsePictureView(argv[++i]) : std::nullopt;
            if (!view) return UsageError("--view takes three-quarter, front, side or top");
            options.picture.view = *view;
            pictureOption = argv[i - 1];
        } else if (arg == "--character") {
            if (i + 1 >= argc) return UsageError("--character takes a character file (.gsc)");
            options.character = argv[++i];
        } else if (arg == "--game-folder") {
            if (i + 1 >= argc) return UsageError("--game-folder takes a folder");
            options.gameFolder = argv[++i];
        } else if (arg == "--item-list") {
            if (i + 1 >= argc) return UsageError("--item-list takes a file");
            e.model.itemListPath = argv[++i];
        } else if (arg == "--all") {
            options.all = true;
        } else if (arg == "--true-pose") {
            e.writer.truePose = true;
        } else if (arg == "--scale") {
            e.writer.scale = true;
        } else if (arg == "--hitboxes") {
            e.writer.exportHitboxes = true;
        } else if (arg == "--label-joints") {
            e.writer.labelJoints = true;
        } else if (arg == "--bind-skin") {
            options.bindSkin = true;
        } else if (arg == "--place-rigid") {
            e.model.placeRigidMeshes = true;
        } else if (arg == "--cod5") {
            e.isCoD5 = true;
        } else if (arg == "--no-convert-tildes") {
            e.model.convertTildes = false;
        } else if (arg == "--no-material-maps") {
            options.showMaps = false;
        } else if (arg == "--json") {
            options.json = true;
        } else if (arg.size() > 1 && arg[0] == '-' && arg != "--") {
            return UsageError("unknown option '" + arg + "'");
        } else {
            if (arg == "--") {
                for (++i; i < argc; ++i)
                    options.descriptors.push_back(argv[i]);
                break;
            }
            options.descriptors.push_back(arg);
        }
    }
    static const std::unordered_set<std::string> kAttaching = {"gltf", "xmodel-export", "obj", "ma"};
    if (!e.attachments.empty() && !kAttaching.count(options.command) &&
        !(options.command == kAnim.command && !options.model.empty()))
        return UsageError("--attach goes with gltf, xmodel-export, obj, ma, and anim with --model");
    if (!options.model.empty() && options.command != kAnim.command)
        return UsageError("--model goes with anim");
    if (pictureOption && options.command != kRender.command && options.command != kCatalog.command)
        return UsageError(std::string(pictureOption) + " goes with render and catalog");
    options.picture.lod = options.lod;
    if (!options.animFiles.empty() && options.command != "gltf") return UsageError("--anim goes with gltf");
    if (!options.character.empty()) {
        if (options.command != "gltf") return UsageError("--character goes with gltf");
        if (!options.descriptors.empty()) return UsageError("--character takes no descriptor");
        if (options.all) return UsageError("--character writes one LOD (--lod N), not --all");
        return 0;
    }
    if (options.descriptors.empty())
        return UsageError(options.command == kAnim.command ? "no animation given" : "no descriptor given");
    if (options.command == kRetrieve.command && options.gameFolder.empty())
        return UsageError("retrieve takes the game's folder (--game-folder DIR)");
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    ReuseFreedBuffers();
    Options options;
    if (int status = ParseArguments(argc, argv, options); status != 0) return status < 0 ? 0 : status;
    if (!options.character.empty()) {
        // The character's body is the one descriptor, the rest attached to it; one file.
        auto character = ReadCharacterFile(options.character);
        if (!character) {
            std::fprintf(stderr, "corvane-cli: %s\n", Printable(character.error()).c_str());
            return 1;
        }
        for (const std::string& note : character->notes)
            std::fprintf(stderr, "%s\n", Printable(note).c_str());
        options.descriptors = {character->body};
        ExportOptions& e = options.exportOptions;
        e.attachments.insert(e.attachments.begin(), character->attachments.begin(),
                             character->attachments.end());
        e.writer.outputName = character->name;
    }

    // The animations a glTF file takes are read once for every model.
    for (const std::string& path : options.animFiles) {
        auto anim = ReadXAnim(path);
        if (!anim) {
            std::fprintf(stderr, "corvane-cli: %s\n", Printable(anim.error()).c_str());
            return 1;
        }
        std::string folder, name;
        SplitDescriptor(path, folder, name);
        options.exportOptions.writer.animations.push_back(
            {name, std::make_shared<const XAnim>(std::move(*anim))});
    }

    // Descriptors whose exports write the same files run one after another in the order given;
    // the others run in parallel. Either way the result is that of running them one at a time.
    // Folder listings are read once for the whole run: nothing the commands write is looked up.
    AssetLookupScope lookups;
    // Each texture a glTF export embeds is decoded once for the whole run.
    TextureCache textures;
    options.exportOptions.writer.textures = &textures;
    const size_t count = options.descriptors.size();
    // The descriptors share the threads; a writer's own work (texture decoding) has its share.
    const size_t threads = WorkerThreads();
    options.exportOptions.writer.threads =
        static_cast<int>(std::max<size_t>(1, threads / std::min(count, threads)));
    std::vector<std::vector<std::string>> outputNames(count);
    // Every core plans too: a command over a raw folder reads thousands of descriptors here.
    RunInOrder(
        count, {}, ChainOrder::AsGiven,
        [&](size_t i) { outputNames[i] = OutputNames(options.descriptors[i], options); }, [](size_t) {});
    std::unordered_set<std::string> modelFolders;
    for (size_t i = 0; i < count; ++i) {
        std::string folder, name;
        SplitDescriptor(options.descriptors[i], folder, name);
        if (options.command == kAnim.command) continue;
        if (options.command != kInfo.command && modelFolders.insert(folder).second) EnsureObjFolder(folder);
    }

    if (options.command == kAnim.command && !options.model.empty()) {
        std::string folder, name;
        SplitDescriptor(options.model, folder, name);
        auto model = LoadJoinedSkeleton(folder, name, options.exportOptions, &options.skeletonSources);
        const std::vector<Attachment>& attachments = options.exportOptions.attachments;
        if (!model && !attachments.empty() && attachments[0].tag.empty()) {
            // A first-person gun given as the model with the arms attached: the arms lack the
            // gun's root, the gun goes on the arms' tag_weapon as the game puts it there.
            ExportOptions swapped = options.exportOptions;
            swapped.attachments[0] = {options.model, "tag_weapon"};
            std::string armsFolder, armsName;
            SplitDescriptor(attachments[0].descriptor, armsFolder, armsName);
            if (auto arms = LoadJoinedSkeleton(armsFolder, armsName, swapped, &options.skeletonSources))
                model = std::move(arms);
        }
        if (!model) {
            std::fprintf(stderr, "corvane-cli: %s\n", model.error().c_str());
            return 1;
        }
        options.skeletonModel = std::move(*model);
        EnsureObjFolder(folder);
    }
    const bool pictures = options.command == kRender.command || options.command == kCatalog.command;
    if (pictures) {
        options.offscreen = std::make_shared<OffscreenSession>();
        if (options.command == kCatalog.command && options.outFolder.empty()) {
            std::string folder, name;
            SplitDescriptor(options.descriptors[0], folder, name);
            options.outFolder = CatalogFolderOf(folder);
        }
        std::error_code error;
        if (!options.outFolder.empty()) std::filesystem::create_directories(options.outFolder, error);
        if (error) {
            std::fprintf(stderr, "corvane-cli: the folder %s cannot be made: %s\n", options.outFolder.c_str(),
                         error.message().c_str());
            return 1;
        }
    }
    std::vector<CatalogEntry> catalog(options.command == kCatalog.command ? count : 0);
    std::vector<JobReporter> jobs(count);
    // A chain runs from its last descriptor to its first, and a descriptor skips the files a
    // later one has written: they would be written over, so each file is written once.
    const std::vector<size_t> chains = ChainsSharingNames(outputNames);
    std::vector<std::unordered_set<std::string>> writtenByChain(count);
    const bool showProgress = count > 1 && isatty(STDERR_FILENO);
    int exitStatus = 0;
    RunInOrder(
        count, chains, options.command == kRetrieve.command ? ChainOrder::AsGiven : ChainOrder::LastFirst,
        [&](size_t i) {
            std::unordered_set<std::string>& writtenLater = writtenByChain[chains[i]];
            jobs[i].writtenLater = &writtenLater;
            RunOne(options, options.descriptors[i], jobs[i]);
            writtenLater.insert(jobs[i].written.begin(), jobs[i].written.end());
        },
        [&](size_t i) {
            if (showProgress) std::fputs("\r\033[K", stderr);
            std::fputs(jobs[i].out.c_str(), stdout);
            if (!jobs[i].err.empty()) { // after its own standard output, as one at a time
                std::fflush(stdout);
                std::fputs(jobs[i].err.c_str(), stderr);
            }
            exitStatus = std::max(exitStatus, jobs[i].status);
            if (!catalog.empty()) catalog[i] = std::move(jobs[i].catalog);
            jobs[i] = {};
        },
        [&](size_t done) {
            std::fflush(stdout);
            if (showProgress && done < count) std::fprintf(stderr, "\r\033[K%zu of %zu done", done, count);
        });
    if (showProgress) std::fprintf(stderr, "\r\033[K");
    if (!catalog.empty()) {
        JobReporter page;
        ExportOptions pageOptions = options.exportOptions;
        pageOptions.writer.reporter = &page;
        exitStatus =
            std::max(exitStatus, StatusOf(WriteCatalogPage(options.outFolder, catalog, pageOptions), page));
        std::fputs(page.out.c_str(), stdout);
        std::fflush(stdout);
        std::fputs(page.err.c_str(), stderr);
    }
    ExitAtOnce(exitStatus);
}
