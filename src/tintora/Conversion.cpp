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

uint64_t LevelSize(const IwiFormatInfo& format, uint32_t w, uint32_t h) {
    return format.blockCompressed ? BlockLevelSize(w, h, format.bytes)
                                  : UncompressedLevelSize(w, h, format.bytes);
}

// The level chain, largest first, placed either from the end of the file backwards (the games'
// own layout: each smaller level lies just before the next larger one) or from the end of the
// header forwards (files that store the largest level first). The chain ends after maxLevels,
// before a level that would not fit (below floor going backwards, past the end of the file
// going forwards) and, for block-compressed formats, after 1 x 1. An uncompressed chain keeps
// the length its level count gives, repeating 1 x 1 where one side is longer.
void PlaceLevels(ConversionPlan& plan, uint64_t fileLength, uint32_t maxLevels, uint64_t floor) {
    const IwiFormatInfo& format = *plan.format;
    const bool forwards = plan.iwi.largestFirst;
    uint32_t w = plan.iwi.width, h = plan.iwi.height;
    uint64_t pos = forwards ? plan.iwi.dataStart : fileLength;
    for (uint32_t i = 0; i < maxLevels; ++i) {
        const uint64_t size = LevelSize(format, w, h);
        const uint64_t bytes = size * plan.faces; // sides are 16 bits: far from overflowing
        if (forwards) {
            if (pos > fileLength || bytes > fileLength - pos) return;
            plan.levels.push_back({pos, size, w, h});
            pos += bytes;
        } else {
            if (bytes > pos || pos - bytes < floor) return;
            pos -= bytes;
            plan.levels.push_back({pos, size, w, h});
        }
        if (format.blockCompressed && w == 1 && h == 1) return;
        w = HalveDimension(w);
        h = HalveDimension(h);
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
    plan.faces = plan.iwi.cubeMap ? kCubeFaces : 1;

    DdsHeaderFields fields;
    fields.width = plan.iwi.width;
    fields.height = plan.iwi.height;
    fields.multiLevel = !plan.iwi.singleLevel;
    fields.cubeMap = plan.iwi.cubeMap;
    if (plan.format->blockCompressed) {
        // Block levels run down to 1 x 1, or stop early where the next would reach into the
        // header; the DDS header counts the levels actually there, none included.
        PlaceLevels(plan, fileLength, fields.multiLevel ? UINT32_MAX : 1, kBlockLevelFloor);
        fields.mipMapCount = static_cast<uint32_t>(plan.levels.size());
    } else {
        // Uncompressed levels may reach into the header but never before the file. The largest
        // must be there; a chain that the start of the file cuts short (a single level whose
        // other offsets mean nothing) keeps the levels that are there, and says so.
        uint32_t levelCount = fields.multiLevel ? NumMips(plan.iwi.width, plan.iwi.height) : 1;
        PlaceLevels(plan, fileLength, levelCount, 0);
        if (plan.levels.empty()) return {Failure::LevelsBeforeStart, {}};
        fields.mipMapCount = fields.multiLevel ? static_cast<uint32_t>(plan.levels.size()) : 0;
    }
    plan.ddsHeader = MakeDdsHeader(fields, *plan.format);
    return result;
}

CopyOutcome CopyLevels(const ConversionPlan& plan, LevelSource& source, DdsSink& sink) {
    if (!sink.Write(plan.ddsHeader.data(), plan.ddsHeader.size())) return {Failure::CopyFailed, {}};
    if (plan.levels.empty()) return {};

    // Levels go through a buffer of at most a few megabytes, a piece at a time: a texture of
    // hundreds of megabytes converts in the memory of a small one.
    constexpr uint64_t kLargestBuffer = uint64_t(4) << 20;
    const uint64_t capacity = std::min(plan.largestLevel(), kLargestBuffer);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[std::max<size_t>(capacity, 1)]);
    if (!buffer) return {Failure::CopyFailed, "Not enough memory for the level buffer"};

    auto copyOne = [&](uint64_t offset, uint64_t size) {
        for (uint64_t done = 0; done < size;) {
            const size_t piece = static_cast<size_t>(std::min(size - done, capacity));
            if (!source.Read(offset + done, buffer.get(), piece)) return Failure::CopyFailed;
            if (!sink.Write(buffer.get(), piece)) return Failure::CopyFailed;
            done += piece;
        }
        return Failure::None;
    };

    // The IWI file keeps a cube map's faces together per level; the DDS file wants each face
    // whole, all its levels, before the next face.
    if (plan.faces > 1) {
        for (uint32_t face = 0; face < plan.faces; ++face)
            for (const LevelSpan& level : plan.levels)
                if (Failure f = copyOne(level.offset + face * level.size, level.size); f != Failure::None)
                    return {f, {}};
        return {};
    }

    if (Failure f = copyOne(plan.levels.front().offset, plan.levels.front().size); f != Failure::None)
        return {f, {}};

    // The smaller levels lie together, before the largest or after it: when they fit the
    // buffer, one read fetches them all.
    uint64_t restStart = UINT64_MAX, restEnd = 0;
    for (size_t i = 1; i < plan.levels.size(); ++i) {
        restStart = std::min(restStart, plan.levels[i].offset);
        restEnd = std::max(restEnd, plan.levels[i].offset + plan.levels[i].size);
    }
    if (plan.levels.size() > 1 && restEnd - restStart <= capacity) {
        if (!source.Read(restStart, buffer.get(), restEnd - restStart)) return {Failure::CopyFailed, {}};
        for (size_t i = 1; i < plan.levels.size(); ++i) {
            const LevelSpan& level = plan.levels[i];
            if (!sink.Write(buffer.get() + (level.offset - restStart), level.size))
                return {Failure::CopyFailed, {}};
        }
        return {};
    }
    for (size_t i = 1; i < plan.levels.size(); ++i)
        if (Failure f = copyOne(plan.levels[i].offset, plan.levels[i].size); f != Failure::None)
            return {f, {}};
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
