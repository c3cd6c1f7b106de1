#pragma once
// File-system services of the readers: whole-file reads, existence tests and the
// case-insensitive asset lookup the games' data relies on.

#include "Result.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// The largest files the readers take: far above any real file of each kind, so that a file no
// game wrote is refused before its bytes are held in memory.
inline constexpr uint64_t kMaxMeshFileSize = uint64_t(64) << 20;
inline constexpr uint64_t kMaxSmallFileSize = uint64_t(16)
                                              << 20; // descriptors, skeletons, materials, item lists

// The whole regular file, no larger than maxSize. Folders, devices, pipes and sockets are not
// read, so that no name can make a reader wait or read without end.
Result<std::vector<uint8_t>> ReadFileBytes(const std::string& path, uint64_t maxSize = kMaxSmallFileSize);

// True when a regular file exists at path.
bool FileExists(const std::string& path);

// The first byte of the regular file at path; -1 when there is none (missing, not a regular
// file, empty). A file kept by ReadSharedFile is not read again.
int ReadFirstByte(const std::string& path);

// Whether a name taken from a model file names a file inside its folder: not empty, not "." or
// "..", no folder separator, no drive prefix. Other names are never joined to a folder.
bool IsPlainFileName(std::string_view name);

// While one of these lives (on any thread), every folder the asset lookup reads is read once
// and kept; the listings are forgotten when the last one ends. A command opens one, so that
// its thousands of lookups cost a hash probe each; files the command itself creates in a
// folder it has looked in are not seen until ForgetAssetListings.
class AssetLookupScope {
  public:
    AssetLookupScope();
    ~AssetLookupScope();
    AssetLookupScope(const AssetLookupScope&) = delete;
    AssetLookupScope& operator=(const AssetLookupScope&) = delete;
};

// Drops the kept listings (and kept files), so that the next lookups see the folders as they
// are now.
void ForgetAssetListings();

// The run of lookup scopes now open: 0 when none is, and another number once a first scope
// opens again or the listings are forgotten. What a thread found out from files within one run
// holds for the whole run.
uint64_t LookupScopeRun();

// What a thread keeps of what it found out from files within one run of lookup scopes: emptied
// when another run begins, and nothing is kept outside a run.
template <typename Kept> class KeptForRun {
  public:
    // The things kept in the run now open; null when no lookup scope is open.
    Kept* Now() {
        const uint64_t run = LookupScopeRun();
        if (run != run_) {
            kept_ = Kept();
            run_ = run;
        }
        return run != 0 ? &kept_ : nullptr;
    }

  private:
    uint64_t run_ = 0;
    Kept kept_;
};

// ReadFileBytes for files that many models of a command share or that it reads more than once
// (materials, descriptors): while a lookup scope is open, each path is read once and its bytes
// kept, up to a bound on all bytes kept.
Result<std::shared_ptr<const std::vector<uint8_t>>> ReadSharedFile(const std::string& path,
                                                                   uint64_t maxSize = kMaxSmallFileSize);

// ReadFileBytes for larger files that models handled one after another on a thread read again
// (the mesh files of camouflage variants): while a lookup scope is open, the last few files a
// thread read, up to a bound on their bytes, are not read again by that thread.
Result<std::shared_ptr<const std::vector<uint8_t>>> ReadRecentFile(const std::string& path, uint64_t maxSize);

// The path of the asset named by path: path itself when a file exists there, else the one
// entry of its folder whose name equals the last component ignoring ASCII case (the first in
// byte order should several match), else path unchanged.
std::string ResolveAssetPath(const std::string& path);

// FileExists after the case-insensitive lookup.
bool AssetExists(const std::string& path);

// The text after the last '/', the whole text when there is none.
std::string FileNamePart(const std::string& path);

} // namespace corvane
