#pragma once
// The two files of a conversion: the IWI file read by offset, and the DDS file written beside
// its target without a name (or under a temporary one where the system offers no unnamed
// files) and renamed over the target when complete.

#include "Conversion.h"

#include <cstdio>
#include <string>

namespace tintora {

class InputFile final : public LevelSource {
  public:
    InputFile() = default;
    ~InputFile() override;
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False when the path cannot be opened or is a folder.
    bool Open(const std::string& path);
    uint64_t length() const { return length_; }
    bool Read(uint64_t offset, uint8_t* into, size_t size) override;

  private:
    std::FILE* file_ = nullptr;
    uint64_t length_ = 0;
};

class AtomicOutputFile final : public DdsSink {
  public:
    AtomicOutputFile() = default;
    ~AtomicOutputFile() override; // discards the temporary file unless committed
    AtomicOutputFile(const AtomicOutputFile&) = delete;
    AtomicOutputFile& operator=(const AtomicOutputFile&) = delete;

    bool Open(const std::string& target);
    bool Write(const uint8_t* data, size_t size) override;
    // Closes and renames over the target. On failure the temporary file is gone and error()
    // says what failed; renameFailed() tells a target that cannot be replaced from a write
    // that did not complete.
    bool Commit();
    void Discard();
    const std::string& error() const { return error_; }
    bool renameFailed() const { return renameFailed_; }

  private:
    std::FILE* file_ = nullptr;
    std::string target_;
    std::string temp_;
    std::string error_;
    bool renameFailed_ = false;
    bool unnamed_ = false; // no name until Commit
};

} // namespace tintora
