#include "FileIo.h"

#include "Text.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace corvane {

namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

Result<std::vector<uint8_t>> ReadFileBytes(const std::string& path, uint64_t maxSize) {
    // Not blocking, so that opening a pipe cannot wait; what is opened is then asked what it is.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return Fail("The file " + Printable(path) + " is missing.");
        return Fail("The file " + Printable(path) + " cannot be opened: " + std::strerror(errno) + ".");
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail("The file " + Printable(path) + " is not a regular file.");
    }
    if (static_cast<uint64_t>(st.st_size) > maxSize) {
        close(fd);
        return Fail("The file " + Printable(path) + " is too large to be what its name says (" +
                    std::to_string(st.st_size) + " bytes; at most " + std::to_string(maxSize) + ").");
    }
    // One byte more than its size is asked for, to notice a file that grows while it is read;
    // a read that ends short at the size found the end, so one read takes a whole file.
    const size_t size = static_cast<size_t>(st.st_size);
    std::vector<uint8_t> data(size + 1);
    size_t have = 0;
    for (;;) {
        const size_t want = data.size() - have;
        ssize_t n = read(fd, data.data() + have, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            return Fail("The file " + Printable(path) + " cannot be read: " + std::strerror(error) + ".");
        }
        have += static_cast<size_t>(n);
        if (have > size) {
            close(fd);
            return Fail("The file " + Printable(path) + " changed while it was read.");
        }
        if (n == 0 || (have == size && static_cast<size_t>(n) < want)) break;
    }
    close(fd);
    data.resize(have);
    return data;
}

bool FileExists(const std::string& path) {
    return IsFile(path);
}

namespace {

// One read of a folder: its names by their letter-case-folded form, the first in byte order
// standing for all that fold alike, and each name's entry type.
struct FolderListing {
    bool readable = false;
    std::unordered_map<std::string, std::string> byFoldedName;
    std::unordered_map<std::string, unsigned char> types;
};

std::shared_ptr<const FolderListing> ReadListing(const std::string& folder) {
    auto listing = std::make_shared<FolderListing>();
    DIR* dir = opendir(folder.c_str());
    if (!dir) return listing;
    listing->readable = true;
    while (dirent* entry = readdir(dir)) {
        std::string name = entry->d_name;
        auto [it, added] = listing->byFoldedName.emplace(AsciiLowercase(name), name);
        if (!added && name < it->second) it->second = name;
        listing->types.emplace(std::move(name), entry->d_type);
    }
    closedir(dir);
    return listing;
}

// At most this many bytes of files are kept for a command; further files are read each time,
// so that no set of files, however large, makes a command hold them all.
constexpr uint64_t kKeptFilesBudget = uint64_t(256) << 20;

// Listings kept while a lookup scope is open, shared by every thread of the command.
struct ListingCache {
    std::shared_mutex lock; // shared by lookups, which are most of the traffic
    int scopes = 0;
    uint64_t scopeRun = 0; // changes when a first scope opens or the listings are forgotten
    std::unordered_map<std::string, std::shared_ptr<const FolderListing>> folders;
    std::unordered_map<std::string, std::shared_ptr<const std::vector<uint8_t>>> files;
    uint64_t keptBytes = 0;

    void Clear() {
        folders.clear();
        files.clear();
        keptBytes = 0;
    }
};

ListingCache& Cache() {
    static ListingCache cache;
    return cache;
}

// The folder's listing: kept from an earlier lookup of this scope, or read now. Outside any
// scope the folder is read for this lookup alone.
std::shared_ptr<const FolderListing> ListingOf(const std::string& folder) {
    ListingCache& cache = Cache();
    {
        std::shared_lock guard(cache.lock);
        if (cache.scopes == 0) return ReadListing(folder);
        auto it = cache.folders.find(folder);
        if (it != cache.folders.end()) return it->second;
    }
    auto listing = ReadListing(folder);
    std::lock_guard guard(cache.lock);
    if (cache.scopes > 0) cache.folders.emplace(folder, listing);
    return listing;
}

// Whether the entry at path, of the type its folder listed, is a regular file; links and
// entries of unknown type are asked about.
bool IsRegular(const std::string& path, unsigned char type) {
    if (type == DT_REG) return true;
    if (type == DT_LNK || type == DT_UNKNOWN) return IsFile(path);
    return false;
}

// ResolveAssetPath's work; regular tells whether a regular file stands at the path answered.
std::string Resolve(const std::string& path, bool& regular) {
    regular = false;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path;
    auto listing = ListingOf(folder);
    if (!listing->readable) { // a folder that can be entered but not listed
        regular = IsFile(path);
        return path;
    }
    if (auto exact = listing->types.find(name);
        exact != listing->types.end() && IsRegular(path, exact->second)) {
        regular = true;
        return path;
    }
    auto match = listing->byFoldedName.find(AsciiLowercase(name));
    if (match == listing->byFoldedName.end()) return path;
    const std::string& best = match->second;
    std::string found = slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
    if (!IsRegular(found, listing->types.at(best))) return path;
    regular = true;
    return found;
}

} // namespace

AssetLookupScope::AssetLookupScope() {
    std::lock_guard guard(Cache().lock);
    if (Cache().scopes++ == 0) ++Cache().scopeRun;
}

AssetLookupScope::~AssetLookupScope() {
    std::lock_guard guard(Cache().lock);
    if (--Cache().scopes == 0) Cache().Clear();
}

void ForgetAssetListings() {
    std::lock_guard guard(Cache().lock);
    Cache().Clear();
    if (Cache().scopes > 0) ++Cache().scopeRun; // and what each thread read lately
}

uint64_t LookupScopeRun() {
    std::shared_lock guard(Cache().lock);
    return Cache().scopes > 0 ? Cache().scopeRun : 0;
}

Result<std::shared_ptr<const std::vector<uint8_t>>> ReadSharedFile(const std::string& path,
                                                                   uint64_t maxSize) {
    ListingCache& cache = Cache();
    bool keep;
    {
        std::shared_lock guard(cache.lock);
        keep = cache.scopes > 0;
        if (auto it = cache.files.find(path); keep && it != cache.files.end()) {
            if (it->second->size() <= maxSize) return it->second;
        }
    }
    auto bytes = ReadFileBytes(path, maxSize);
    if (!bytes) return Fail(bytes.error());
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
    if (keep) {
        std::lock_guard guard(cache.lock);
        if (cache.scopes > 0 && cache.keptBytes + shared->size() <= kKeptFilesBudget &&
            cache.files.emplace(path, shared).second)
            cache.keptBytes += shared->size();
    }
    return shared;
}

Result<std::shared_ptr<const std::vector<uint8_t>>> ReadRecentFile(const std::string& path,
                                                                   uint64_t maxSize) {
    // The files the thread read last in this run of lookup scopes, newest last, and their bounds.
    using Files = std::vector<std::pair<std::string, std::shared_ptr<const std::vector<uint8_t>>>>;
    constexpr size_t kCount = 8;
    constexpr uint64_t kBytes = uint64_t(64) << 20;
    thread_local KeptForRun<Files> recent;
    Files* files = recent.Now();
    if (files)
        for (const auto& [name, bytes] : *files)
            if (name == path && bytes->size() <= maxSize) return bytes;
    auto bytes = ReadFileBytes(path, maxSize);
    if (!bytes) return Fail(bytes.error());
    auto shared = std::make_shared<const std::vector<uint8_t>>(std::move(*bytes));
    if (!files || shared->size() > kBytes) return shared;
    std::erase_if(*files, [&](const auto& file) { return file.first == path; });
    files->emplace_back(path, shared);
    uint64_t kept = 0;
    for (const auto& file : *files)
        kept += file.second->size();
    while (files->size() > kCount || kept > kBytes) {
        kept -= files->front().second->size();
        files->erase(files->begin());
    }
    return shared;
}

int ReadFirstByte(const std::string& path) {
    {
        ListingCache& cache = Cache();
        std::shared_lock guard(cache.lock);
        if (auto it = cache.files.find(path); cache.scopes > 0 && it != cache.files.end())
            return it->second->empty() ? -1 : it->second->front();
    }
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return -1;
    struct stat st;
    unsigned char byte = 0;
    const bool read1 = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && read(fd, &byte, 1) == 1;
    close(fd);
    return read1 ? byte : -1;
}

std::string ResolveAssetPath(const std::string& path) {
    bool regular;
    return Resolve(path, regular);
}

bool AssetExists(const std::string& path) {
    bool regular;
    Resolve(path, regular);
    return regular;
}

bool IsPlainFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    if (name.find_first_of("/\\") != std::string_view::npos) return false;
    const bool drivePrefix = name.size() >= 2 && name[1] == ':' &&
                             ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
    return !drivePrefix;
}

std::string FileNamePart(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace corvane
