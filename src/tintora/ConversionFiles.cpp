#include "ConversionFiles.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

#if defined(_WIN32)
#define TINTORA_FSEEK _fseeki64
#define TINTORA_FTELL _ftelli64
#else
#define TINTORA_FSEEK fseeko
#define TINTORA_FTELL ftello
#endif

namespace tintora {

namespace fs = std::filesystem;

InputFile::~InputFile() {
    if (file_) std::fclose(file_);
}

bool InputFile::Open(const std::string& path) {
    // Only regular files: a pipe or a device would make the conversion wait or read forever.
    std::error_code ec;
    if (!fs::is_regular_file(path, ec)) return false;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) return false;
    // Levels are read whole at known offsets; a stream buffer would only add a copy.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    if (TINTORA_FSEEK(file_, 0, SEEK_END) != 0) return false;
    auto end = TINTORA_FTELL(file_);
    if (end < 0) return false;
    length_ = static_cast<uint64_t>(end);
    return true;
}

bool InputFile::Read(uint64_t offset, uint8_t* into, size_t size) {
    if (offset > length_ || size > length_ - offset) return false;
    if (size == 0) return true;
    if (TINTORA_FSEEK(file_, static_cast<int64_t>(offset), SEEK_SET) != 0) return false;
    return std::fread(into, 1, size, file_) == size;
}

namespace {
// A name beside the target that no other conversion, in this process or another, picks.
std::string TemporaryNameFor(const std::string& target, unsigned attempt) {
    static std::atomic<uint64_t> counter{std::random_device{}()};
    uint64_t n = counter.fetch_add(1) * 0x9E3779B97F4A7C15ull + attempt;
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(n));
    return target + suffix;
}
// The target's folder as an unnamed file's place; -1 where unnamed files are not offered.
int OpenUnnamedBeside(const std::string& target) {
#if defined(O_TMPFILE)
    static const bool canLink = access("/proc/self/fd", X_OK) == 0;
    if (!canLink) return -1;
    size_t slash = target.find_last_of('/');
    std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : target.substr(0, slash);
    return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
#else
    (void)target;
    return -1;
#endif
}

} // namespace

AtomicOutputFile::~AtomicOutputFile() {
    Discard();
}

bool AtomicOutputFile::Open(const std::string& target) {
    target_ = target;
    // Unnamed until complete where the system offers it, so that a killed run leaves nothing.
    if (int fd = OpenUnnamedBeside(target); fd >= 0) {
        file_ = fdopen(fd, "wb");
        if (file_) {
            unnamed_ = true;
            return true;
        }
        close(fd);
    }
    for (unsigned attempt = 0; attempt < 16 && !file_; ++attempt) {
        temp_ = TemporaryNameFor(target, attempt);
        errno = 0;
        file_ = std::fopen(temp_.c_str(), "wbx"); // exclusive: never someone else's file
        if (!file_ && errno != EEXIST) break;
    }
    if (!file_) temp_.clear();
    return file_ != nullptr;
}

bool AtomicOutputFile::Write(const uint8_t* data, size_t size) {
    if (!file_) return false;
    if (size == 0 || std::fwrite(data, 1, size, file_) == size) return true;
    error_ = "Could not write " + target_ + ": " + std::strerror(errno);
    return false;
}

bool AtomicOutputFile::Commit() {
    if (!file_) return false;
    std::FILE* file = file_;
    file_ = nullptr;
    if (unnamed_) {
        unnamed_ = false;
        bool flushed = std::fflush(file) == 0;
        // The complete file takes its own name at once. A file already there is unlinked first:
        // a named temporary file renamed over it would be left behind by a run killed between
        // the two calls, and no call replaces a name with an unnamed file.
        const std::string self = "/proc/self/fd/" + std::to_string(fileno(file));
        const auto link = [&] {
            return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, target_.c_str(), AT_SYMLINK_FOLLOW) == 0;
        };
        bool placed = flushed && link();
        bool replacing = false;
        for (int attempt = 0; flushed && !placed && errno == EEXIST && attempt < 4; ++attempt) {
            replacing = true;
            placed = (unlink(target_.c_str()) == 0 || errno == ENOENT) && link();
        }
        if (!placed) {
            error_ = (replacing ? "Could not replace " : "Could not write ") + target_ + ": " +
                     std::strerror(errno);
            renameFailed_ = replacing;
            std::fclose(file);
            return false;
        }
        if (std::fclose(file) == 0) return true;
        error_ = "Could not write " + target_ + ": " + std::strerror(errno);
        std::remove(target_.c_str()); // incomplete: never left in place
        return false;
    }
    if (std::fclose(file) != 0) {
        error_ = "Could not write " + target_ + ": " + std::strerror(errno);
        Discard();
        return false;
    }
    std::error_code ec;
    fs::rename(temp_, target_, ec);
    if (ec) {
        error_ = "Could not replace " + target_ + ": " + ec.message();
        renameFailed_ = true;
        Discard();
        return false;
    }
    temp_.clear();
    return true;
}

void AtomicOutputFile::Discard() {
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    unnamed_ = false;
    if (!temp_.empty()) {
        std::remove(temp_.c_str());
        temp_.clear();
    }
}

} // namespace tintora
