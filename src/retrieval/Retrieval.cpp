#include "Retrieval.h"

#include "model/FileIo.h"
#include "model/Generation.h"
#include "model/Text.h"

#include "tintora/ByteCursor.h"
#include "tintora/Conversion.h"
#include "tintora/ConversionFiles.h"
#include "tintora/DdsPath.h"

#include <zip.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {

namespace {

namespace fs = std::filesystem;

// No entry of a game archive is near this; a larger one is refused rather than written.
constexpr uint64_t kMaxEntrySize = uint64_t(1) << 30;

bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

bool EndsWith(const std::string& text, const std::string& suffix) {
    return text.size() >= suffix.size() &&
           text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The folders of path's parent, made below nothing but what exists.
bool MakeParent(const std::string& path, std::string* why = nullptr) {
    std::error_code error;
    fs::create_directories(fs::path(path).parent_path(), error);
    if (error && why)
        *why = "cannot make the folder " + fs::path(path).parent_path().string() + ": " + error.message();
    return !error;
}

// An archive entry's path below the working folder; empty for an entry that would leave it
// (absolute, a drive, "..") or names a folder.
std::string SafeEntryPath(const std::string& entry) {
    if (entry.empty() || entry.front() == '/' || entry.back() == '/' || entry.find('\\') != std::string::npos)
        return {};
    if (entry.size() >= 2 && entry[1] == ':') return {};
    std::string path;
    size_t start = 0;
    while (start <= entry.size()) {
        size_t end = entry.find('/', start);
        if (end == std::string::npos) end = entry.size();
        const std::string part = entry.substr(start, end - start);
        if (part == "..") return {};
        if (!part.empty() && part != ".") path += (path.empty() ? "" : "/") + part;
        start = end + 1;
    }
    return path;
}

// The parts of a path between its slashes, empty ones left out.
std::vector<std::string> PathParts(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end > start) parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder of parent that name stands for, the games ignoring letter case: name itself when
// it is a folder there, else the first in byte order of the folders whose names equal it
// ignoring ASCII case, else name (a folder still to be made).
std::string FolderNamed(const std::string& parent, const std::string& name) {
    if (IsFolder(parent + "/" + name)) return name;
    const std::string folded = AsciiLowercase(name);
    std::string found;
    if (DIR* dir = opendir(parent.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string candidate = entry->d_name;
            if (candidate == "." || candidate == ".." || AsciiLowercase(candidate) != folded) continue;
            if ((found.empty() || candidate < found) && IsFolder(parent + "/" + candidate)) found = candidate;
        }
        closedir(dir);
    }
    return found.empty() ? name : found;
}

// Where an archive entry is written, given its path below the working folder (SafeEntryPath):
// every folder of it that exists under another letter case is that folder, and the file is the
// one the model finds (ResolveAssetPath) where one matches ignoring case. An entry that is the
// file asked for (asked: "subfolder/name", ignoring case) is written, where nothing matches yet,
// under the asked spelling, so that the model finds it.
std::string EntryTarget(const std::string& workingFolder, const std::string& relative,
                        const std::string& asked) {
    const std::vector<std::string> parts = PathParts(relative), askedParts = PathParts(asked);
    std::string path = workingFolder;
    bool asAsked = true;
    for (size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        asAsked = asAsked && i < askedParts.size() && last == (i + 1 == askedParts.size()) &&
                  AsciiLowercase(parts[i]) == AsciiLowercase(askedParts[i]);
        const std::string& spelling = asAsked ? askedParts[i] : parts[i];
        path = last ? ResolveAssetPath(path + "/" + spelling) : path + "/" + FolderNamed(path, spelling);
    }
    return path;
}

// Whether a file name holds ".iwi" in any letter case: an IWI texture, converted once retrieved.
bool NamesIwi(const std::string& path) {
    return AsciiLowercase(FileNamePart(path)).find(".iwi") != std::string::npos;
}

// A name with a control character (a line feed, a tab, DEL...) could forge lines of what is
// printed: such entries are never written.
bool HoldsControlCharacter(const std::string& name) {
    return OneLine(name) != name;
}

// The DDS file of an IWI file retrieved: beside it, with the file name's ".iwi" cut (never a
// folder's, so that the file stays in its folder whatever the folders above are named), in
// whatever letter case an archive gave it: "A.IWI" becomes "A.dds" as "a.iwi" becomes "a.dds".
std::string DdsBeside(const std::string& iwiPath, bool convertTildes) {
    const size_t slash = iwiPath.find_last_of('/');
    const size_t start = slash == std::string::npos ? 0 : slash + 1;
    std::string name = iwiPath.substr(start);
    // The first ".iwi" ignoring case is spelt as DdsPathFor cuts it: no exact one comes before.
    if (const size_t at = AsciiLowercase(name).find(".iwi"); at != std::string::npos)
        name.replace(at, 4, ".iwi");
    return iwiPath.substr(0, start) + tintora::DdsPathFor(name, convertTildes);
}

// Which entries of a ZIP file share their bytes with another (by the central directory's order,
// which is the entries' index): an archive made to expand one stream into many files. Entries
// whose sizes the directory does not give (ZIP64) are not judged.
std::vector<bool> OverlappingEntries(const std::string& path) {
    std::vector<bool> overlapping;
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff length = file ? std::streamoff(file.tellg()) : 0;
    if (length < 22) return overlapping;
    // The end record is in the last 64 KB and 22 bytes.
    const std::streamoff tailSize = std::min<std::streamoff>(length, 65557);
    std::vector<uint8_t> tail(static_cast<size_t>(tailSize));
    file.seekg(length - tailSize);
    if (!file.read(reinterpret_cast<char*>(tail.data()), tailSize)) return overlapping;
    tintora::ByteCursor record(tail);
    size_t end = tail.size() - 22 + 1;
    while (end-- > 0) {
        record.seek(end);
        if (record.u32() == 0x06054b50) break;
    }
    if (end == size_t(-1)) return overlapping;
    record.seek(end + 12);
    const uint32_t directorySize = record.u32(), directoryOffset = record.u32();
    if (uint64_t(directoryOffset) + directorySize > uint64_t(length)) return overlapping;
    std::vector<uint8_t> directory(directorySize);
    file.seekg(directoryOffset);
    if (!file.read(reinterpret_cast<char*>(directory.data()), directorySize)) return overlapping;
    struct Span {
        uint64_t begin, end;
        size_t entry;
    };
    std::vector<Span> spans;
    size_t entry = 0;
    tintora::ByteCursor in(directory);
    for (; in.remaining() >= 46 && in.u32() == 0x02014b50; ++entry) {
        in.skip(16); // versions, flags, method, time, date, CRC
        const uint32_t compressed = in.u32();
        in.skip(4); // the size once expanded
        const uint16_t nameLength = in.u16(), extraLength = in.u16(), commentLength = in.u16();
        in.skip(8); // disk, attributes
        const uint32_t local = in.u32();
        in.skip(size_t(nameLength) + extraLength + commentLength);
        if (compressed != 0xffffffff && local != 0xffffffff)
            spans.push_back({local, uint64_t(local) + 30 + nameLength + compressed, entry});
    }
    overlapping.assign(entry, false);
    std::sort(spans.begin(), spans.end(), [](const Span& a, const Span& b) { return a.begin < b.begin; });
    uint64_t reach = 0;
    size_t reacher = 0;
    for (size_t i = 0; i < spans.size(); ++i) {
        if (i > 0 && spans[i].begin < reach) overlapping[spans[i].entry] = overlapping[reacher] = true;
        if (spans[i].end > reach) {
            reach = spans[i].end;
            reacher = spans[i].entry;
        }
    }
    return overlapping;
}

} // namespace

// The game's archives, listed and opened once for the whole command.
class Archives {
  public:
    struct Entry {
        zip_uint64_t index;
        std::string path;     // as the archive names it
        std::string fileName; // its last component, lower-cased
    };
    struct Archive {
        std::string path;
        zip_t* zip = nullptr;
        std::vector<Entry> entries;    // by file name
        std::vector<bool> overlapping; // by index: entries that share their bytes with another

        // The entries whose file name begins with prefix (lower-cased), in the archive's order.
        std::vector<const Entry*> Beginning(const std::string& prefix) const {
            std::vector<const Entry*> found;
            auto it = std::lower_bound(entries.begin(), entries.end(), prefix,
                                       [](const Entry& e, const std::string& p) { return e.fileName < p; });
            for (; it != entries.end() && StartsWith(it->fileName, prefix); ++it)
                found.push_back(&*it);
            std::sort(found.begin(), found.end(),
                      [](const Entry* a, const Entry* b) { return a->index < b->index; });
            return found;
        }
    };

    Archives(const RetrievalSettings& settings) {
        const Generation& generation = GenerationOrNone(settings.modelVersion);
        const std::string prefix = generation.archivePrefix, suffix = generation.archiveSuffix;
        const std::string main = settings.gameFolder + "/main";
        std::vector<std::string> names;
        if (DIR* dir = opendir(main.c_str())) {
            while (dirent* entry = readdir(dir)) {
                const std::string lower = AsciiLowercase(entry->d_name);
                if (StartsWith(lower, prefix) && EndsWith(lower, suffix)) names.push_back(entry->d_name);
            }
            closedir(dir);
        }
        std::sort(names.begin(), names.end()); // later archives win
        for (const std::string& name : names) {
            Archive archive;
            archive.path = main + "/" + name;
            struct stat st;
            if (stat(archive.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
                settings.report().Message(archive.path +
                                          " is not an archive (not a plain file) and is skipped.");
                continue;
            }
            int error = 0;
            archive.zip = zip_open(archive.path.c_str(), ZIP_RDONLY, &error);
            if (!archive.zip) {
                zip_error_t reason;
                zip_error_init_with_code(&reason, error);
                settings.report().Message("The archive " + archive.path +
                                          " cannot be read and is skipped: " + zip_error_strerror(&reason));
                zip_error_fini(&reason);
                continue;
            }
            archive.overlapping = OverlappingEntries(archive.path);
            const zip_int64_t count = zip_get_num_entries(archive.zip, 0);
            for (zip_int64_t i = 0; i < count; ++i) {
                const char* entryName = zip_get_name(archive.zip, static_cast<zip_uint64_t>(i), 0);
                if (!entryName) continue;
                std::string path = entryName;
                const size_t slash = path.find_last_of('/');
                archive.entries.push_back(
                    {static_cast<zip_uint64_t>(i), path,
                     AsciiLowercase(slash == std::string::npos ? path : path.substr(slash + 1))});
            }
            // By file name, so that the entries a name begins are found by a search.
            std::sort(archive.entries.begin(), archive.entries.end(), [](const Entry& a, const Entry& b) {
                return a.fileName != b.fileName ? a.fileName < b.fileName : a.index < b.index;
            });
            archives.push_back(std::move(archive));
        }
    }
    ~Archives() {
        for (Archive& archive : archives)
            zip_discard(archive.zip);
    }

    std::vector<Archive> archives;
};

std::string ItemSubfolder(const TreeItem& item) {
    switch (item.kind) {
    case TreeItem::Kind::MeshFile:
        return "xmodelsurfs";
    case TreeItem::Kind::SkeletonFile:
        return "xmodelparts";
    case TreeItem::Kind::Material:
    case TreeItem::Kind::Skin:
        return "materials";
    case TreeItem::Kind::Image:
        return "images";
    default:
        return {};
    }
}

void MarkPresent(TreeItem& root, const std::string& text) {
    std::vector<TreeItem*> pending{&root};
    while (!pending.empty()) {
        TreeItem* item = pending.back();
        pending.pop_back();
        if (item->text == text) item->present = true;
        for (TreeItem& child : item->children)
            pending.push_back(&child);
    }
}

Retriever::Retriever(RetrievalSettings settings) : settings_(std::move(settings)) {}

Retriever::~Retriever() = default;

bool Retriever::FindInGameRaw(const std::string& name, const std::string& subfolder) {
    if (!GenerationOrNone(settings_.modelVersion).hasRawFolder) return false;
    if (!IsPlainFileName(name)) return false;
    const std::string source =
        ResolveAssetPath((settings_.rawGameFolder.empty() ? settings_.gameFolder : settings_.rawGameFolder) +
                         "/raw/" + subfolder + "/" + name);
    if (!FileExists(source)) return false;
    const std::string target = settings_.workingFolder + "/" + subfolder + "/" + name;
    // Copied without a name, and named only when whole: a copy killed midway leaves nothing.
    tintora::AtomicOutputFile out;
    bool copied = false;
    if (FILE* in = std::fopen(source.c_str(), "rb"); in && MakeParent(target) && out.Open(target)) {
        std::vector<uint8_t> buffer(1 << 16);
        copied = true;
        while (copied) {
            const size_t n = std::fread(buffer.data(), 1, buffer.size(), in);
            if (n == 0) {
                copied = !std::ferror(in);
                break;
            }
            copied = out.Write(buffer.data(), n);
        }
        std::fclose(in);
        copied = copied && out.Commit();
    } else if (in) {
        std::fclose(in);
    }
    if (!copied) {
        out.Discard();
        settings_.report().Message("Cannot copy " + source + " to " + target +
                                   (out.error().empty() ? "." : ": " + out.error() + "."));
        return false;
    }
    ForgetAssetListings();
    settings_.report().FileWritten(target);
    return true;
}

bool Retriever::ExtractFromArchives(const std::string& name, const std::string& subfolder, bool overwrite) {
    extracted_.clear();
    if (!IsPlainFileName(name)) return false;
    if (!settings_.archiverProgram.empty()) {
        if (!FileExists(settings_.archiverProgram)) {
            settings_.report().Message("Can't find the WinRar installation.");
            return false;
        }
        if (!RunArchiver(name, overwrite)) return false;
        ForgetAssetListings();
        const std::string expected = settings_.workingFolder + "/" + subfolder + "/" + name;
        if (!AssetExists(expected)) return false;
        extracted_.push_back(ResolveAssetPath(expected));
        return true;
    }
    if (!archives_) archives_ = std::make_unique<Archives>(settings_);
    const std::string prefix = AsciiLowercase(name);
    std::vector<char> buffer(1 << 16);
    for (Archives::Archive& archive : archives_->archives) {
        for (const Archives::Entry* found : archive.Beginning(prefix)) {
            const Archives::Entry& entry = *found;
            if (HoldsControlCharacter(entry.path)) {
                settings_.report().Message("Not extracted from " + archive.path + ": the entry \"" +
                                           Printable(entry.path) + "\" has a control character in its name.");
                continue;
            }
            const std::string relative = SafeEntryPath(entry.path);
            if (relative.empty()) {
                if (entry.path.empty() || entry.path.back() != '/')
                    settings_.report().Message("Not extracted from " + archive.path + ": the entry \"" +
                                               Printable(entry.path) +
                                               "\" would lead outside the working folder.");
                continue;
            }
            // Into the folders and over the file already there under another letter case.
            const std::string target = EntryTarget(settings_.workingFolder, relative, subfolder + "/" + name);
            if (!overwrite && FileExists(target)) continue;
            zip_stat_t stat;
            if (zip_stat_index(archive.zip, entry.index, 0, &stat) != 0 || !(stat.valid & ZIP_STAT_SIZE)) {
                settings_.report().Message("Not extracted from " + archive.path + ": " + entry.path +
                                           " is damaged.");
                continue;
            }
            if (entry.index < archive.overlapping.size() && archive.overlapping[entry.index]) {
                settings_.report().Message("Not extracted from " + archive.path + ": " + entry.path +
                                           " shares its bytes with another entry of the archive.");
                continue;
            }
            if (stat.size > kMaxEntrySize) {
                settings_.report().Message("Not extracted from " + archive.path + ": " + entry.path +
                                           " is too large (" + std::to_string(stat.size) + " bytes).");
                continue;
            }
            // A texture is converted beside itself: its DDS file counts too, at most its IWI file's
            // size and a DDS header more.
            constexpr uint64_t kDdsHeaderRoom = 128;
            const uint64_t converted = NamesIwi(target) ? stat.size + kDdsHeaderRoom : 0;
            if (extractedBytes_ + stat.size + converted > settings_.maxBytes) {
                settings_.report().Message("Not extracted from " + archive.path + ": " + entry.path +
                                           " would take this retrieval past " +
                                           std::to_string(settings_.maxBytes >> 20) +
                                           " MB, the limit of one retrieval.");
                continue;
            }
            // Written without a name, and named only when whole: a retrieval killed midway
            // leaves nothing behind.
            zip_file_t* in = zip_fopen_index(archive.zip, entry.index, 0);
            tintora::AtomicOutputFile out;
            std::string notCreated;
            if (in && !MakeParent(target, &notCreated))
                notCreated = " could not be written: " + notCreated;
            else if (in && !out.Open(target))
                notCreated = " could not be written to " + target + ": " + std::strerror(errno);
            bool complete = in && notCreated.empty();
            bool larger = false;
            zip_uint64_t written = 0;
            while (complete) {
                const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
                if (n < 0) complete = false;
                if (n <= 0) break;
                written += static_cast<zip_uint64_t>(n);
                // An entry never writes more than it declares, whatever its stream holds.
                larger = written > stat.size;
                complete = !larger &&
                           out.Write(reinterpret_cast<const uint8_t*>(buffer.data()), static_cast<size_t>(n));
            }
            if (in) zip_fclose(in);
            if (complete) complete = out.Commit();
            extractedBytes_ += written + (complete ? converted : 0);
            if (!complete) {
                out.Discard();
                settings_.report().Message(
                    "Not extracted from " + archive.path + ": " + entry.path +
                    (larger ? " holds more than it declares (" + std::to_string(stat.size) + " bytes)."
                     : !notCreated.empty()  ? notCreated + "."
                     : !out.error().empty() ? ": " + out.error() + "."
                     : in                   ? " could not be read: the archive is damaged."
                                            : " could not be opened in the archive."));
                continue;
            }
            ForgetAssetListings(); // the next entry's target is looked for among what is there now
            settings_.report().FileWritten(target);
            if (std::find(extracted_.begin(), extracted_.end(), target) == extracted_.end())
                extracted_.push_back(target);
        }
    }
    ForgetAssetListings();
    return AssetExists(settings_.workingFolder + "/" + subfolder + "/" + name);
}

bool Retriever::RunArchiver(const std::string& name, bool overwrite) {
    // WinRAR's command line as an argument list: nothing in a name can reach a shell.
    std::vector<std::string> args = {settings_.archiverProgram, "x", "-INUL"};
    if (overwrite) args.push_back("-y");
    args.push_back("-IBCK");
    args.push_back(settings_.gameFolder + "/main/" + GenerationOrNone(settings_.modelVersion).ArchiveMask());
    args.push_back(name + "*");
    args.push_back(settings_.workingFolder + "/");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child ||
        (WIFEXITED(status) && WEXITSTATUS(status) == 127)) {
        settings_.report().Message("Failed to start WinRAR.");
        return false;
    }
    return true;
}

void Retriever::RetrieveItem(TreeItem& root, const TreeItem& item) {
    if (!item.IsFile() || item.present || item.fileName.empty()) return;
    const std::string subfolder = ItemSubfolder(item);
    if (subfolder.empty()) return;
    if (FindInGameRaw(item.fileName, subfolder)) return;
    const std::string text = item.text; // the tree changes below
    if (!ExtractFromArchives(item.fileName, subfolder, true)) return;
    MarkPresent(root, text);
    // Every IWI texture the extraction brought is converted; the IWI file stays.
    for (const std::string& path : extracted_) {
        if (!NamesIwi(path)) continue;
        std::string ddsPath;
        if (Status converted = ConvertIwiBeside(path, settings_.convertTildes, &ddsPath))
            settings_.report().FileWritten(ddsPath);
        else
            settings_.report().Message(path + " was not converted to DDS: " + converted.error());
    }
    ForgetAssetListings();
}

bool Retriever::RetrieveFile(const std::string& name, const std::string& subfolder,
                             std::string& extractedIwi) {
    extractedIwi.clear();
    if (FindInGameRaw(name, subfolder)) return true;
    if (!ExtractFromArchives(name, subfolder, false)) return false;
    if (NamesIwi(name)) {
        const std::string path = ResolveAssetPath(settings_.workingFolder + "/images/" + name);
        if (FileExists(path)) extractedIwi = path;
    }
    return true;
}

std::vector<std::string> MissingFiles(TreeItem& tree) {
    std::vector<std::string> missing;
    for (const TreeItem* item : FileItems(tree))
        if (!item->present && !item->fileName.empty())
            missing.push_back(ItemSubfolder(*item) + "/" + item->fileName);
    return missing;
}

Status ConvertIwiBeside(const std::string& iwiPath, bool convertTildes, std::string* ddsPath) {
    tintora::FileConversion converted =
        tintora::ConvertIwiFileToSafely(iwiPath, DdsBeside(iwiPath, convertTildes));
    if (ddsPath) *ddsPath = converted.ddsPath;
    if (!converted.ok) return Fail(converted.failureText);
    return {};
}

Result<TreeItem> RetrieveAllFiles(const std::string& modelFolder, const std::string& fileName,
                                  const TreeOptions& options, const RetrievalSettings& settings,
                                  const std::function<void()>& betweenPasses) {
    Result<TreeItem> tree = BuildPropertyTree(modelFolder, fileName, options);
    if (!tree) return tree;
    Retriever retriever(settings);
    for (int pass = 0; pass < 2; ++pass) {
        TreeItem& root = *tree;
        for (TreeItem* item : FileItems(root))
            retriever.RetrieveItem(root, *item);
        ForgetAssetListings();
        tree = BuildPropertyTree(modelFolder, fileName, options);
        if (!tree) return tree;
        if (pass == 0 && betweenPasses) betweenPasses();
    }
    return tree;
}

} // namespace corvane
