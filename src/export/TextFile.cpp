#include "TextFile.h"

#include "model/FileIo.h"
#include "model/Text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>
#include <utility>

namespace corvane {

namespace {

constexpr size_t kBufferSize = 1 << 20;
// Raw blocks from this size on are written from where they are rather than copied.
constexpr size_t kDirectBlockSize = 16 << 10;

// Each thread keeps the buffer of its last file for its next one, so that a run of thousands
// of files allocates a buffer a thread.
thread_local std::unique_ptr<char[]> spareBuffer;
thread_local size_t spareCapacity = 0;

std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    static const std::string process = std::to_string(getpid());
    return path + ".tmp-" + process + "-" + std::to_string(counter++);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A file without a name in folder, given one only when complete: a killed run leaves nothing.
// -1 with errno set when it cannot be made: UnnamedUnsupported(errno) when only unnamed files
// are not offered here.
int OpenUnnamed(const std::string& folder) {
#if defined(O_TMPFILE)
    static const bool canLink = access("/proc/self/fd", X_OK) == 0;
    if (canLink) return open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    errno = EOPNOTSUPP;
    return -1;
#else
    (void)folder;
    errno = EOPNOTSUPP;
    return -1;
#endif
}

// Gives the unnamed file open at fd the name path, as linkat does (EEXIST when a file has it).
// The descriptor itself names the file where the system lets the process that opened it do so
// (Linux 6.10 on); elsewhere its /proc name does, a walk through procfs that was a quarter of
// each call's time.
int LinkUnnamed(int fd, const std::string& path) {
#if defined(AT_EMPTY_PATH)
    static std::atomic<bool> byDescriptor{true};
    if (byDescriptor.load(std::memory_order_relaxed)) {
        if (linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
        // Refused (ENOENT or EPERM before 6.10): the /proc name from now on, and for this file.
        if (errno != ENOENT && errno != EPERM && errno != EINVAL) return -1;
        byDescriptor.store(false, std::memory_order_relaxed);
    }
#endif
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
}

// Errors of OpenUnnamed that only say the file system offers no unnamed files.
bool UnnamedUnsupported(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

} // namespace

TextFile::~TextFile() {
    if (fd_ >= 0) {
        close(fd_);
        if (!unnamed_) unlink(tempPath_.c_str());
    }
    if (capacity_ > spareCapacity) {
        spareBuffer = std::move(buffer_);
        spareCapacity = capacity_;
    }
}

Error TextFile::Failed(const std::string& what, int errorNumber) {
    error_ = "Cannot " + what + " " + path_ + ": " + std::strerror(errorNumber);
    return Fail(error_);
}

Status TextFile::Open(const std::string& path, const std::unordered_set<std::string>* writtenLater) {
    path_ = path;
    superseded_ = writtenLater && writtenLater->count(path);
    if (superseded_) return {};
    tempPath_ = TemporaryName(path);
    error_.clear();
    fd_ = OpenUnnamed(FolderOf(path));
    unnamed_ = fd_ >= 0;
    if (!unnamed_ && UnnamedUnsupported(errno))
        fd_ = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) return Failed("create", errno);
    if (capacity_ < kBufferSize) {
        if (spareCapacity >= kBufferSize) { // the buffer of the thread's last file
            buffer_ = std::move(spareBuffer);
            capacity_ = spareCapacity;
            spareCapacity = 0;
        } else {
            buffer_.reset(new char[kBufferSize]);
            capacity_ = kBufferSize;
        }
    }
    used_ = 0;
    failed_ = false;
    writeErrno_ = 0;
    return {};
}

char* TextFile::MakeRoom(size_t n) {
    Flush();
    if (n > capacity_) {
        buffer_.reset(new char[n]);
        capacity_ = n;
    }
    return buffer_.get() + used_;
}

void TextFile::WriteRaw(std::string_view bytes) {
    // A large block goes out as it is, not copied through the buffer, in one call with what the
    // buffer holds before it.
    if (bytes.size() >= kDirectBlockSize || bytes.size() >= capacity_) {
        WriteThrough(buffer_.get(), used_, bytes.data(), bytes.size());
        used_ = 0;
        return;
    }
    char* out = Reserve(bytes.size());
    std::memcpy(out, bytes.data(), bytes.size());
    Advance(out + bytes.size());
}

void TextFile::Write(std::string_view text) {
    while (!text.empty()) {
        size_t lineEnd = text.find('\n');
        std::string_view part = text.substr(0, lineEnd);
        char* out = Reserve(part.size() + 2);
        std::memcpy(out, part.data(), part.size());
        out += part.size();
        if (lineEnd == std::string_view::npos) {
            Advance(out);
            return;
        }
        *out++ = '\r';
        *out++ = '\n';
        Advance(out);
        text.remove_prefix(lineEnd + 1);
    }
}

bool TextFile::Flush() {
    const bool written = WriteThrough(buffer_.get(), used_);
    used_ = 0;
    return written;
}

bool TextFile::WriteThrough(const char* first, size_t firstSize, const char* second, size_t secondSize) {
    if (superseded_) return true;
    iovec parts[2];
    int left = 0;
    for (auto [data, size] : {std::pair(first, firstSize), std::pair(second, secondSize)})
        if (size) parts[left++] = {const_cast<char*>(data), size};
    iovec* part = parts;
    while (left > 0 && !failed_) {
        ssize_t n = writev(fd_, part, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            writeErrno_ = n < 0 ? errno : ENOSPC;
            break;
        }
        size_t done = static_cast<size_t>(n); // past what was written
        for (; left > 0 && done >= part->iov_len; ++part, --left)
            done -= part->iov_len;
        if (left > 0) {
            part->iov_base = static_cast<char*>(part->iov_base) + done;
            part->iov_len -= done;
        }
    }
    return !failed_;
}

bool TextFile::WriteThrough(const char* data, size_t size) {
    return WriteThrough(data, size, nullptr, 0);
}

Status TextFile::Commit() {
    if (superseded_) return {};
    if (fd_ < 0) return Fail(error_.empty() ? "Cannot write " + path_ + ": it was not opened" : error_);
    const bool written = Flush();
    // An unnamed file takes its own name at once: it appears complete. A file already there is
    // unlinked first: a named temporary file renamed over it would be left behind by a run
    // killed between the two calls, and no call replaces a name with an unnamed file.
    bool placed = false, replacing = false;
    int linkErrno = 0;
    if (written && unnamed_) {
        placed = LinkUnnamed(fd_, path_) == 0;
        // Another run may place the file again in between: a few tries.
        for (int attempt = 0; !placed && errno == EEXIST && attempt < 4; ++attempt) {
            replacing = true;
            placed = (unlink(path_.c_str()) == 0 || errno == ENOENT) && LinkUnnamed(fd_, path_) == 0;
        }
        linkErrno = errno;
    }
    const int closed = close(fd_);
    const int closeErrno = errno;
    fd_ = -1;
    Status status;
    if (!written)
        status = Failed("write", writeErrno_);
    else if (unnamed_ && !placed)
        status = Failed(replacing ? "replace" : "create", linkErrno);
    else if (closed != 0)
        status = Failed("write", closeErrno);
    else if (!unnamed_ && std::rename(tempPath_.c_str(), path_.c_str()) != 0)
        status = Failed("replace", errno);
    if (!status && placed) unlink(path_.c_str()); // only a file this run created
    if (!status && !unnamed_) unlink(tempPath_.c_str());
    return status;
}

Error NoSuchLod(int lod) {
    return Fail("The model has no LOD " + std::to_string(lod) + ".");
}

bool IsSafeOutputName(const std::string& name) {
    // A control character would also split the path where the programs print it.
    return IsPlainFileName(name) && OneLine(name) == name;
}

Error OutputNameRefused(const std::string& fileName, const std::string& folder) {
    if (IsPlainFileName(fileName))
        return Fail("Not written: the name \"" + Printable(fileName) + "\" holds a control character.");
    return Fail("Not written: the name \"" + Printable(fileName) + "\" would lead outside " + folder + ".");
}

} // namespace corvane
