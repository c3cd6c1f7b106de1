#include "Conversion.h"

#include "ConversionFiles.h"
#include "DdsPath.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

namespace tintora {

int NumMips(int width, int height) {
    int64_t largest = std::max(width, height);
    int halvings = 0;
    while ((int64_t{1} << halvings) < largest)
        ++halvings;
    return halvings + 1;
}

uint64_t UncompressedLevelSize(uint32_t w, uint32_t h, uint32_t bytesPerPixel) {
    return uint64_t{w} * h * bytesPerPixel;
}

uint64_t BlockLevelSize(uint32_t w, uint32_t h, uint32_t blockBytes) {
    uint64_t across = std::max<uint64_t>((uint64_t{w} + 3) / 4, 1);
    uint64_t down = std::max<uint64_t>((uint64_t{h} + 3) / 4, 1);
    return across * down * blockBytes;
}

namespace {

// Levels are found from the end of the file: the largest ends it, each smaller one lies just
// before the next larger. Uncompressed textures have as many levels as the DDS header declares;
// one that would start before the file does is an error, not a read of whatever lies there.
Failure PlanUncompressed(const IwiFormatInfo& format, uint64_t fileLength, uint32_t levelCount,
                         ConversionPlan& plan) {
    uint32_t w = plan.iwi.width, h = plan.iwi.height;
    uint64_t end = fileLength;
    for (uint32_t i = 0; i < levelCount; ++i) {
        uint64_t size = UncompressedLevelSize(w, h, format.bytes);
        if (size > end) return Failure::LevelsBeforeStart;
        end -= size;
        plan.levels.push_back({end, size, w, h});
        w = HalveDimension(w);
        h = HalveDimension(h);
    }
    return Failure::None;
}

// Block-compressed levels run down to 1 x 1, or stop early where the next would reach into the
// header; the DDS header then counts the levels actually there.
void PlanBlockCompressed(const IwiFormatInfo& format, uint64_t fileLength, ConversionPlan& plan) {
    uint32_t w = plan.iwi.width, h = plan.iwi.height;
    uint64_t size = BlockLevelSize(w, h, format.bytes);
    if (size > fileLength || fileLength - size < kBlockLevelFloor) return;
    uint64_t pos = fileLength - size;
    for (;;) {
        plan.levels.push_back({pos, size, w, h});
        if ((w == 1 && h == 1) || plan.iwi.singleLevel) return;
        w = HalveDimension(w);
        h = HalveDimension(h);
        size = BlockLevelSize(w, h, format.bytes);
        if (size > pos || pos - size < kBlockLevelFloor) return;
        pos -= size;
    }
}

} // namespace

PlanResult PlanConversion(std::span<const uint8_t> head, uint64_t fileLength) {
    PlanResult result;
    IwiHeaderResult header = ReadIwiHeader(head, fileLength);
    if (header.failure != Failure::None) return {header.failure, {}};
    ConversionPlan& plan = result.plan;
    plan.iwi = header.header;

    if (plan.iwi.format == kFormatJpeg) return {Failure::Jpeg, {}};
    plan.format = FindIwiFormat(plan.iwi.format);
    if (!plan.format) return {Failure::UnknownFormat, {}};

    DdsHeaderFields fields;
    fields.width = plan.iwi.width;
    fields.height = plan.iwi.height;
    fields.multiLevel = !plan.iwi.singleLevel;
    if (plan.format->blockCompressed) {
        PlanBlockCompressed(*plan.format, fileLength, plan);
        fields.mipMapCount = static_cast<uint32_t>(plan.levels.size());
    } else {
        uint32_t levelCount = fields.multiLevel ? NumMips(plan.iwi.width, plan.iwi.height) : 1;
        if (Failure f = PlanUncompressed(*plan.format, fileLength, levelCount, plan); f != Failure::None)
            return {f, {}};
        fields.mipMapCount = fields.multiLevel ? levelCount : 0;
    }
    plan.ddsHeader = MakeDdsHeader(fields, *plan.format);
    return result;
}

CopyOutcome CopyLevels(const ConversionPlan& plan, LevelSource& source, DdsSink& sink) {
    if (!sink.Write(plan.ddsHeader.data(), plan.ddsHeader.size())) return {Failure::CopyFailed, {}};
    if (plan.levels.empty()) return {};

    // The plan keeps every level inside the file, so this is bounded by the file's length.
    uint64_t capacity = plan.largestLevel();
    if (capacity > SIZE_MAX) return {Failure::CopyFailed, "Not enough memory for the level buffer"};
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[std::max<size_t>(capacity, 1)]);
    if (!buffer) return {Failure::CopyFailed, "Not enough memory for the level buffer"};

    auto copyOne = [&](const LevelSpan& level) {
        if (!source.Read(level.offset, buffer.get(), level.size)) return Failure::CopyFailed;
        if (!sink.Write(buffer.get(), level.size)) return Failure::CopyFailed;
        return Failure::None;
    };
    if (Failure f = copyOne(plan.levels.front()); f != Failure::None) return {f, {}};

    // The smaller levels lie together just before the largest: when they fit the buffer, one
    // read fetches them all.
    const LevelSpan& smallest = plan.levels.back();
    uint64_t restSize = plan.levels.front().offset - smallest.offset;
    if (plan.levels.size() > 1 && restSize <= capacity) {
        if (!source.Read(smallest.offset, buffer.get(), restSize)) return {Failure::CopyFailed, {}};
        for (size_t i = 1; i < plan.levels.size(); ++i) {
            const LevelSpan& level = plan.levels[i];
            if (!sink.Write(buffer.get() + (level.offset - smallest.offset), level.size))
                return {Failure::CopyFailed, {}};
        }
        return {};
    }
    for (size_t i = 1; i < plan.levels.size(); ++i)
        if (Failure f = copyOne(plan.levels[i]); f != Failure::None) return {f, {}};
    return {};
}

namespace {

class MemorySource final : public LevelSource {
  public:
    explicit MemorySource(std::span<const uint8_t> data) : data_(data) {}
    bool Read(uint64_t offset, uint8_t* into, size_t size) override {
        if (offset > data_.size() || size > data_.size() - offset) return false;
        if (size) std::memcpy(into, data_.data() + offset, size);
        return true;
    }

  private:
    std::span<const uint8_t> data_;
};

class MemorySink final : public DdsSink {
  public:
    explicit MemorySink(std::vector<uint8_t>& out) : out_(out) {}
    bool Write(const uint8_t* data, size_t size) override {
        out_.insert(out_.end(), data, data + size);
        return true;
    }

  private:
    std::vector<uint8_t>& out_;
};

} // namespace

MemoryConversion ConvertIwiBytes(std::span<const uint8_t> iwi) {
    MemoryConversion result;
    PlanResult planned = PlanConversion(iwi, iwi.size());
    if (planned.failure != Failure::None) {
        result.failure = planned.failure;
        result.message = MessageFor(planned.failure);
        return result;
    }
    MemorySource source(iwi);
    MemorySink sink(result.dds);
    CopyOutcome copied = CopyLevels(planned.plan, source, sink);
    if (copied.failure != Failure::None) {
        result.failure = copied.failure;
        result.message =
            MessageFor(copied.failure, copied.detail.empty() ? "Could not copy the levels" : copied.detail);
        result.dds.clear();
    }
    return result;
}

FileConversion ConvertIwiFile(const std::string& iwiPath, bool convertTildes) {
    return ConvertIwiFileTo(iwiPath, DdsPathFor(iwiPath, convertTildes));
}

FileConversion ConvertIwiFileTo(const std::string& iwiPath, const std::string& ddsPath) {
    FileConversion result;
    auto fail = [&](Failure failure, const std::string& detail = {}) {
        result.failureText = MessageFor(failure, detail);
        return result;
    };

    InputFile input;
    if (!input.Open(iwiPath)) return fail(Failure::OpenForReading, iwiPath);

    uint8_t head[kIwiLongestHeader];
    size_t headSize = static_cast<size_t>(std::min<uint64_t>(input.length(), sizeof head));
    if (!input.Read(0, head, headSize)) return fail(Failure::OpenForReading, iwiPath);

    PlanResult planned = PlanConversion(std::span<const uint8_t>(head, headSize), input.length());
    if (planned.failure != Failure::None) return fail(planned.failure);

    result.ddsPath = ddsPath;
    AtomicOutputFile output;
    if (!output.Open(result.ddsPath)) return fail(Failure::OpenForWriting, result.ddsPath);

    CopyOutcome copied = CopyLevels(planned.plan, input, output);
    if (copied.failure != Failure::None) {
        std::string detail = !copied.detail.empty()    ? copied.detail
                             : !output.error().empty() ? output.error()
                                                       : "Could not read the levels of " + iwiPath;
        output.Discard();
        return fail(Failure::CopyFailed, detail);
    }
    if (!output.Commit()) {
        if (output.renameFailed()) return fail(Failure::OpenForWriting, result.ddsPath);
        return fail(Failure::CopyFailed, output.error());
    }
    result.ok = true;
    return result;
}

FileConversion ConvertIwiFileSafely(const std::string& iwiPath, bool convertTildes) {
    return ConvertIwiFileToSafely(iwiPath, DdsPathFor(iwiPath, convertTildes));
}

FileConversion ConvertIwiFileToSafely(const std::string& iwiPath, const std::string& ddsPath) {
    try {
        return ConvertIwiFileTo(iwiPath, ddsPath);
    } catch (const std::exception& e) {
        FileConversion failed;
        failed.failureText = e.what();
        return failed;
    }
}

} // namespace tintora
