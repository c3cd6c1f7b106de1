#include "TextFile.h"

#include "model/FileIo.h"
#include "model/Text.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace corvane {

namespace {

constexpr size_t kBufferSize = 1 << 20;

std::string TemporaryName(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
}

} // namespace

TextFile::~TextFile() {
    if (fd_ >= 0) {
        close(fd_);
        unlink(tempPath_.c_str());
    }
}

Error TextFile::Failed(const std::string& what, int errorNumber) {
    error_ = "Cannot " + what + " " + path_ + ": " + std::strerror(errorNumber);
    return Fail(error_);
}

Status TextFile::Open(const std::string& path) {
    path_ = path;
    tempPath_ = TemporaryName(path);
    error_.clear();
    fd_ = open(tempPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) return Failed("create", errno);
    buffer_.resize(kBufferSize);
    used_ = 0;
    failed_ = false;
    writeErrno_ = 0;
    return {};
}

char* TextFile::Reserve(size_t n) {
    if (used_ + n > buffer_.size()) {
        Flush();
        if (n > buffer_.size()) buffer_.resize(n);
    }
    return buffer_.data() + used_;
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
    const char* data = buffer_.data();
    size_t left = used_;
    while (left > 0 && !failed_) {
        ssize_t n = write(fd_, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed_ = true;
            writeErrno_ = n < 0 ? errno : ENOSPC;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    used_ = 0;
    return !failed_;
}

Status TextFile::Commit() {
    if (fd_ < 0) return Fail(error_.empty() ? "Cannot write " + path_ + ": it was not opened" : error_);
    const bool written = Flush();
    const int closed = close(fd_);
    const int closeErrno = errno;
    fd_ = -1;
    Status status;
    if (!written)
        status = Failed("write", writeErrno_);
    else if (closed != 0)
        status = Failed("write", closeErrno);
    else if (std::rename(tempPath_.c_str(), path_.c_str()) != 0)
        status = Failed("replace", errno);
    if (!status) unlink(tempPath_.c_str());
    return status;
}

Error NoSuchLod(int lod) {
    return Fail("The model has no LOD " + std::to_string(lod) + ".");
}

bool IsSafeOutputName(const std::string& name) {
    // A control character would also split the path where the programs print it.
    return IsPlainFileName(name) && OneLine(name) == name;
}

} // namespace corvane
