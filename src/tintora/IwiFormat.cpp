#include "IwiFormat.h"

#include "ByteCursor.h"

#include <algorithm>

namespace tintora {

IwiHeaderResult ReadIwiHeader(std::span<const uint8_t> head, uint64_t fileLength) {
    IwiHeaderResult result;
    IwiHeader& h = result.header;
    ByteCursor in(head.first(std::min(head.size(), kIwiLongestHeader)));

    if (!in.has(kIwiHeaderSize)) return {Failure::HeaderShort, h};
    uint8_t cookie[3] = {in.u8(), in.u8(), in.u8()};
    if (!std::equal(std::begin(cookie), std::end(cookie), std::begin(kIwiCookie)))
        return {Failure::BadCookie, h};
    h.version = in.u8();
    h.format = in.u8();
    h.flags = in.u8();
    h.dataStart = IwiDataStart(h.version);
    h.cubeMap = (h.flags & kFlagCubeMap) != 0;

    if (h.version == kVersionShiftedFormat) {
        // Bytes 4 to 7 are the flags word, of which only the map type matters here; a short
        // read is caught by the next record.
        in.skip(2);
        h.format = in.u8();
        h.flags = in.u8();
        ByteCursor word(head.first(std::min(head.size(), kIwiLongestHeader)));
        word.seek(kVersion8FlagsWord);
        h.cubeMap = (word.u32() & kVersion8MapTypeMask) == kVersion8MapTypeCube;
    }

    if (!in.has(kIwiHeader2Size)) return {Failure::Header2Short, h};
    h.width = in.u16();
    h.height = in.u16();
    h.depth = in.u16();
    for (uint32_t& offset : h.levelOffsets)
        offset = in.u32();

    if (h.version == kVersionThirdRecord) {
        // Offset 28: one uint32 of no use here, then eight level offsets of which the first
        // four matter. The file-length test does not apply to this version.
        in.seek(kIwiHeader3Offset);
        if (!in.has(kIwiHeader3Size)) return {Failure::Header3Short, h};
        in.skip(4);
        for (uint32_t& offset : h.levelOffsets)
            offset = in.u32();
    } else if (fileLength < h.levelOffsets[3]) {
        return {Failure::FileShort, h};
    }

    // Single-level test 1 compares the offsets as read, before version 13 drops its first one.
    h.singleLevel = h.levelOffsets[0] == h.levelOffsets[1];

    if (h.version == kVersionRealigned) {
        in.seek(kIwiVersion13Extra);
        uint32_t fourth = in.u32(); // a short read leaves 0; the value is never used for a seek
        h.levelOffsets = {h.levelOffsets[1], h.levelOffsets[2], h.levelOffsets[3], fourth};
    }

    // Single-level test 2: no room for a level beyond the second offset.
    if (fileLength <= h.levelOffsets[1]) h.singleLevel = true;

    // The first offset is the file's length when the largest level ends the file. Files whose
    // first offset is the header's length instead keep the largest level right there.
    h.largestFirst = h.levelOffsets[0] == h.dataStart && fileLength > h.dataStart;
    return result;
}

const IwiFormatInfo* FindIwiFormat(uint8_t code) {
    for (const IwiFormatInfo& format : kIwiFormats)
        if (format.code == code) return &format;
    return nullptr;
}

} // namespace tintora
