#include "FileIo.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace corvane {

namespace {

bool IsFile(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool EqualIgnoringAsciiCase(const char* a, const std::string& b) {
    size_t i = 0;
    for (; a[i] && i < b.size(); ++i) {
        unsigned char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x += 32;
        if (y >= 'A' && y <= 'Z') y += 32;
        if (x != y) return false;
    }
    return a[i] == 0 && i == b.size();
}

} // namespace

Result<std::vector<uint8_t>> ReadFileBytes(const std::string& path, uint64_t maxSize) {
    if (!IsFile(path)) return Fail("The file " + path + " is missing or not a regular file.");
    // Not blocking: should the path have turned into a pipe since, opening it cannot wait.
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Fail("The file " + path + " cannot be opened: " + std::strerror(errno) + ".");
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return Fail("The file " + path + " is not a regular file.");
    }
    if (static_cast<uint64_t>(st.st_size) > maxSize) {
        close(fd);
        return Fail("The file " + path + " is too large to be what its name says (" +
                    std::to_string(st.st_size) + " bytes; at most " + std::to_string(maxSize) + ").");
    }
    std::vector<uint8_t> data(static_cast<size_t>(st.st_size));
    size_t have = 0;
    // One byte more than its size, to notice a file that grows while it is read.
    uint8_t extra;
    for (;;) {
        uint8_t* into = have < data.size() ? data.data() + have : &extra;
        size_t want = have < data.size() ? data.size() - have : 1;
        ssize_t n = read(fd, into, want);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            close(fd);
            return Fail("The file " + path + " cannot be read: " + std::strerror(error) + ".");
        }
        if (n == 0) break;
        if (have >= data.size()) {
            close(fd);
            return Fail("The file " + path + " changed while it was read.");
        }
        have += static_cast<size_t>(n);
    }
    close(fd);
    data.resize(have);
    return data;
}

bool FileExists(const std::string& path) {
    return IsFile(path);
}

std::string ResolveAssetPath(const std::string& path) {
    if (IsFile(path)) return path;
    size_t slash = path.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name.empty()) return path;
    DIR* dir = opendir(folder.c_str());
    if (!dir) return path;
    std::string best;
    while (dirent* entry = readdir(dir)) {
        if (EqualIgnoringAsciiCase(entry->d_name, name) && (best.empty() || best > entry->d_name))
            best = entry->d_name;
    }
    closedir(dir);
    if (best.empty()) return path;
    std::string found = slash == std::string::npos ? best : path.substr(0, slash + 1) + best;
    return IsFile(found) ? found : path;
}

bool AssetExists(const std::string& path) {
    return IsFile(ResolveAssetPath(path));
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
