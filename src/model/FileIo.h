#pragma once
// File-system services of the readers: whole-file reads, existence tests and the
// case-insensitive asset lookup the games' data relies on.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// The whole file, or nothing when it cannot be opened (a directory counts as missing).
std::optional<std::vector<uint8_t>> ReadFileBytes(const std::string& path);

// True when an entry exists at path and is not a directory.
bool FileExists(const std::string& path);

// The path of the asset named by path: path itself when a file exists there, else the one
// entry of its folder whose name equals the last component ignoring ASCII case (the first in
// byte order should several match), else path unchanged.
std::string ResolveAssetPath(const std::string& path);

// FileExists after the case-insensitive lookup.
bool AssetExists(const std::string& path);

// The text after the last '/', the whole text when there is none.
std::string FileNamePart(const std::string& path);

} // namespace corvane
