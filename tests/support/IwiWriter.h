#pragma once
// Builds small IWI files for the tests: a header in one of the four layouts, then level data
// stored smallest first. Level i is filled with the byte LevelMark(i) (unless pixels are given)
// so that a DDS body shows at a glance which level went where.

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tintora::test {

inline uint8_t LevelMark(size_t level) {
    return static_cast<uint8_t>(0xA0 + level);
}

inline size_t HeaderLength(uint8_t version) {
    switch (version) {
    case 8:
        return 32;
    case 13:
        return 48; // eight level offsets

    case 27:
        return 64;
    default:
        return 28;
    }
}

class IwiWriter {
  public:
    IwiWriter(uint8_t version, uint8_t format, uint16_t width, uint16_t height)
        : version_(version), bytes_(HeaderLength(version), 0) {
        bytes_[0] = 'I';
        bytes_[1] = 'W';
        bytes_[2] = 'i';
        bytes_[3] = version;
        size_t at = version == 8 ? 8 : 4; // format, flags
        bytes_[at] = format;
        size_t dims = version == 8 ? 10 : 6;
        Put16(dims, width);
        Put16(dims + 2, height);
        Put16(dims + 4, 1); // depth
    }

    // Level data, largest first as sizes; stored smallest first, each level filled with its mark.
    IwiWriter& Levels(const std::vector<uint64_t>& sizes) {
        for (size_t i = sizes.size(); i-- > 0;)
            bytes_.insert(bytes_.end(), sizes[i], LevelMark(i));
        levelSizes_ = sizes;
        return *this;
    }
    // Given level data, largest first; stored smallest first.
    IwiWriter& Pixels(const std::vector<std::vector<uint8_t>>& levels) {
        for (size_t i = levels.size(); i-- > 0;)
            bytes_.insert(bytes_.end(), levels[i].begin(), levels[i].end());
        for (const auto& level : levels)
            levelSizes_.push_back(level.size());
        return *this;
    }
    IwiWriter& Raw(const std::vector<uint8_t>& data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
        return *this;
    }
    IwiWriter& PadTo(size_t length) {
        if (bytes_.size() < length)
            bytes_.insert(bytes_.begin() + HeaderLength(version_), length - bytes_.size(), 0);
        return *this;
    }

    // The four level offsets as the converter uses them, written where this layout keeps them:
    // the end of each level, largest first, as the game's files have them. Distinct values, so
    // the texture reads as multi-level.
    IwiWriter& RealOffsets() {
        std::array<uint32_t, 4> ends{};
        uint64_t end = bytes_.size();
        for (size_t i = 0; i < 4; ++i) {
            ends[i] = static_cast<uint32_t>(end);
            if (i < levelSizes_.size()) end -= levelSizes_[i];
        }
        return OffsetsInUse(ends);
    }
    IwiWriter& OffsetsInUse(const std::array<uint32_t, 4>& offsets) {
        size_t first = version_ == 8 || version_ == 13 ? 16 : version_ == 27 ? 32 : 12;
        for (size_t i = 0; i < 4; ++i)
            Put32(first + 4 * i, offsets[i]);
        if (version_ == 13) Put32(12, offsets[0] ^ 0x5A5A5A5A); // read, then dropped
        return *this;
    }
    IwiWriter& U32At(size_t offset, uint32_t value) {
        Put32(offset, value);
        return *this;
    }
    IwiWriter& ByteAt(size_t offset, uint8_t value) {
        bytes_[offset] = value;
        return *this;
    }

    const std::vector<uint8_t>& bytes() const { return bytes_; }
    void Save(const std::string& path) const {
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
    }

  private:
    void Put16(size_t at, uint16_t v) {
        bytes_[at] = uint8_t(v);
        bytes_[at + 1] = uint8_t(v >> 8);
    }
    void Put32(size_t at, uint32_t v) {
        if (bytes_.size() < at + 4) bytes_.resize(at + 4);
        for (size_t i = 0; i < 4; ++i)
            bytes_[at + i] = uint8_t(v >> (8 * i));
    }

    uint8_t version_;
    std::vector<uint8_t> bytes_;
    std::vector<uint64_t> levelSizes_;
};

// The DDS body expected for these level sizes: largest first, each of its mark.
inline std::vector<uint8_t> ExpectedBody(const std::vector<uint64_t>& sizes) {
    std::vector<uint8_t> body;
    for (size_t i = 0; i < sizes.size(); ++i)
        body.insert(body.end(), sizes[i], LevelMark(i));
    return body;
}

} // namespace tintora::test
