#pragma once
// IWI to DDS without decoding a pixel: the level data is copied byte for byte behind a DDS
// header that describes it. A conversion is planned first from the header and the file's
// length alone (which levels, where, how large), then copied.

#include "DdsHeader.h"
#include "IwiFormat.h"
#include "Messages.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tintora {

// Levels below this offset are never copied by the block-compressed copy: the header is there.
inline constexpr uint64_t kBlockLevelFloor = 28;

// ceil(log2(max(width, height))) + 1; 1 when the larger side is 1 or less.
int NumMips(int width, int height);

// Each level is half the previous one, never below 1.
inline uint32_t HalveDimension(uint32_t v) {
    return v > 1 ? v / 2 : 1;
}

// Bytes of one level of w x h: pixels times bytes per pixel, or whole 4x4 blocks (a partial
// block at the edge is a whole block, and every level has at least one).
uint64_t UncompressedLevelSize(uint32_t w, uint32_t h, uint32_t bytesPerPixel);
uint64_t BlockLevelSize(uint32_t w, uint32_t h, uint32_t blockBytes);

// One level as it lies in the IWI file. size is one face's bytes: a cube map's level holds its
// six faces one after another from offset.
struct LevelSpan {
    uint64_t offset;
    uint64_t size;
    uint32_t width;
    uint32_t height;
    bool operator==(const LevelSpan&) const = default;
};

struct ConversionPlan {
    IwiHeader iwi;
    const IwiFormatInfo* format = nullptr;
    DdsHeaderBytes ddsHeader{};
    uint32_t faces = 1;            // 6 for a cube map
    std::vector<LevelSpan> levels; // DDS order: largest first

    // One face of the largest level, usually the first; not when a side of 0 makes the first
    // level empty.
    uint64_t largestLevel() const {
        uint64_t largest = 0;
        for (const LevelSpan& level : levels)
            largest = level.size > largest ? level.size : largest;
        return largest;
    }
};

struct PlanResult {
    Failure failure = Failure::None;
    ConversionPlan plan;
};

// head: the file's first bytes (64 are enough); fileLength: the whole file's length.
PlanResult PlanConversion(std::span<const uint8_t> head, uint64_t fileLength);

// Where the level bytes come from and where the DDS goes.
class LevelSource {
  public:
    virtual ~LevelSource() = default;
    virtual bool Read(uint64_t offset, uint8_t* into, size_t size) = 0;
};
class DdsSink {
  public:
    virtual ~DdsSink() = default;
    virtual bool Write(const uint8_t* data, size_t size) = 0;
};

struct CopyOutcome {
    Failure failure = Failure::None;
    std::string detail; // the failure's own description
};

// Writes the header and every planned level; a cube map face by face, each face with all its
// levels. One buffer of the largest level's size serves all levels.
CopyOutcome CopyLevels(const ConversionPlan& plan, LevelSource& source, DdsSink& sink);

// A whole IWI file in memory to DDS bytes. message is the failure text, empty on success.
struct MemoryConversion {
    Failure failure = Failure::None;
    std::string message;
    std::vector<uint8_t> dds;
};
MemoryConversion ConvertIwiBytes(std::span<const uint8_t> iwi);

// The file iwiPath to its DDS file beside it. The DDS is written under a temporary name and
// renamed over ddsPath only when complete, so a failure never leaves a partial file.
struct FileConversion {
    bool ok = false;
    std::string ddsPath;
    std::string failureText; // as MessageFor gives it
};
FileConversion ConvertIwiFile(const std::string& iwiPath, bool convertTildes);
// The same, to the DDS file the caller names.
FileConversion ConvertIwiFileTo(const std::string& iwiPath, const std::string& ddsPath);

// ConvertIwiFile that never throws: an unexpected failure's own description is its text.
FileConversion ConvertIwiFileSafely(const std::string& iwiPath, bool convertTildes);
FileConversion ConvertIwiFileToSafely(const std::string& iwiPath, const std::string& ddsPath);

// What is printed for a failure text: the text, ended by a line feed (the open-failure texts
// already end with one).
inline std::string FailureOutput(std::string text) {
    if (text.empty() || text.back() != '\n') text += '\n';
    return text;
}

} // namespace tintora
