#pragma once
// An output text file: lines end with CR LF whatever the platform, and the file appears
// under its name only when complete (written beside it without a name or under a temporary
// one, then given its name or renamed over the old file), so a failed export never leaves a
// truncated file where a good one stood.

#include "model/NumberFormat.h"
#include "model/Result.h"

#include <memory>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace corvane {

class TextFile {
  public:
    TextFile() = default;
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;
    ~TextFile(); // an uncommitted file is discarded

    // Fails when the file cannot be created (missing folder, no permission). A path in
    // writtenLater is one a later command of the same run writes over: it is not written at
    // all, superseded() tells the writer so, and Commit answers as if it had been.
    Status Open(const std::string& path, const std::unordered_set<std::string>* writtenLater = nullptr);
    bool superseded() const { return superseded_; }
    const std::string& path() const { return path_; }
    // Why the file could not be written, naming it; empty while nothing failed.
    const std::string& error() const { return error_; }

    // Text with '\n' line ends, written as CR LF.
    void Write(std::string_view text);
    // Bytes as they are, for binary outputs.
    void WriteRaw(std::string_view bytes);
    // The format written straight into the buffer, line feeds as CR LF.
    template <typename... Args> void Print(std::string_view format, const Args&... args) {
        const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
        char* at = Reserve(FormattedSizeBound(format, list, sizeof...(Args)));
        Advance(FormatArgsCrlf(at, format, list, sizeof...(Args)));
    }

    // Room for n bytes written directly (line ends already CR LF); Advance to the end used.
    char* Reserve(size_t n) { return used_ + n <= capacity_ ? buffer_.get() + used_ : MakeRoom(n); }
    void Advance(char* end) { used_ = end - buffer_.get(); }

    // Writes what is left and puts the file in place. Fails on any write error since Open,
    // and nothing is left behind then.
    Status Commit();

  private:
    // Reserve's work when the buffer is full: what it holds is written first.
    char* MakeRoom(size_t n);
    bool Flush();
    // Writes size bytes at data to the file (nothing for a superseded one); false once failed.
    bool WriteThrough(const char* data, size_t size);
    // The same for two blocks, one after the other, in as few calls as the system allows.
    bool WriteThrough(const char* first, size_t firstSize, const char* second, size_t secondSize);
    Error Failed(const std::string& what, int errorNumber);

    std::string path_;
    std::string tempPath_;
    int fd_ = -1;
    bool failed_ = false;
    bool unnamed_ = false; // written without a name until Commit
    bool superseded_ = false;
    int writeErrno_ = 0;
    std::string error_;
    std::unique_ptr<char[]> buffer_; // not zero-filled: only what is written is ever read
    size_t capacity_ = 0;
    size_t used_ = 0;
};

// Whether a name taken from a model file can name an output file in the obj folder: a plain
// file name (nothing that would lead the file elsewhere) without control characters.
bool IsSafeOutputName(const std::string& name);
// Why an output named fileName (extension included) is not written into folder (a phrase such
// as "the obj folder"), for a name IsSafeOutputName refuses: it leads elsewhere, or it holds a
// control character. The name is quoted printable.
Error OutputNameRefused(const std::string& fileName, const std::string& folder);

// The failure of a writer asked for a LOD the model does not have.
Error NoSuchLod(int lod);

} // namespace corvane
