#pragma once
// Where the DDS file of an IWI file goes. Header-only so that the tintora program, which
// prints the paths written, derives them exactly as the library does.

#include <string>
#include <string_view>

namespace tintora {

#if defined(_WIN32)
inline constexpr std::string_view kPathSeparators = "\\/";
#else
inline constexpr std::string_view kPathSeparators = "/";
#endif

// The first ".iwi" anywhere in the path is removed (exact case, so "wall.IWI" keeps it and
// "a.iwi/b.iwi" loses the folder's), then ".dds" is appended. With convertTildes, '~' becomes
// '_' in the file-name part only: folder names are left as they are on disk.
inline std::string DdsPathFor(std::string_view iwiPath, bool convertTildes) {
    std::string path(iwiPath);
    if (size_t at = path.find(".iwi"); at != std::string::npos) path.erase(at, 4);
    path += ".dds";
    if (convertTildes) {
        size_t sep = path.find_last_of(kPathSeparators);
        for (size_t i = sep == std::string::npos ? 0 : sep + 1; i < path.size(); ++i)
            if (path[i] == '~') path[i] = '_';
    }
    return path;
}

} // namespace tintora
