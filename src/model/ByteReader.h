#pragma once
// A cursor over the bytes of one file, the only way the readers look at file contents.
// Reads past the end never touch memory outside the buffer: they yield zeros and set
// overrun(), which is how the formats' undetected short reads behave.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

namespace corvane {

class ByteReader {
  public:
    explicit ByteReader(std::span<const uint8_t> data) : data_(data) {}

    size_t size() const { return data_.size(); }
    size_t pos() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool atEnd() const { return pos_ >= data_.size(); }
    bool overrun() const { return overrun_; }

    // True when count records of unitSize bytes each fit in what is left of the file.
    bool fits(uint64_t count, uint64_t unitSize) const {
        return unitSize == 0 || count <= remaining() / unitSize;
    }

    // Positions beyond the end clamp to the end (later reads then yield zeros).
    void seek(size_t pos) {
        if (pos > data_.size()) {
            overrun_ = true;
            pos = data_.size();
        }
        pos_ = pos;
    }
    void skip(uint64_t n) {
        if (n > remaining()) {
            overrun_ = true;
            pos_ = data_.size();
        } else {
            pos_ += static_cast<size_t>(n);
        }
    }

    // The next n bytes, moved past; null (and at the end) when fewer are left. For records
    // whose count fits has checked, decoded from fixed offsets without a check per field.
    const uint8_t* take(size_t n) {
        if (n > remaining()) {
            overrun_ = true;
            pos_ = data_.size();
            return nullptr;
        }
        const uint8_t* at = data_.data() + pos_;
        pos_ += n;
        return at;
    }

    // Copies n bytes; the part beyond the end of the file is zero-filled.
    void bytes(void* out, size_t n) {
        size_t have = n < remaining() ? n : remaining();
        if (have) std::memcpy(out, data_.data() + pos_, have);
        if (have < n) {
            std::memset(static_cast<uint8_t*>(out) + have, 0, n - have);
            overrun_ = true;
        }
        pos_ += have;
    }

    uint8_t u8() { return scalar<uint8_t>(); }
    uint16_t u16() { return scalar<uint16_t>(); }
    int16_t i16() { return scalar<int16_t>(); }
    uint32_t u32() { return scalar<uint32_t>(); }
    int32_t i32() { return scalar<int32_t>(); }
    float f32() { return scalar<float>(); }

    // Counts the bytes up to and including the first NUL, or up to the end of the file.
    // An empty string measures 1; the position does not move.
    size_t measureString() const {
        if (atEnd()) return 0;
        const uint8_t* start = data_.data() + pos_;
        const void* nul = std::memchr(start, 0, remaining());
        return nul ? static_cast<const uint8_t*>(nul) - start + 1 : remaining();
    }

    // A NUL-terminated name; consumes it and its NUL. At most maxLength bytes are kept.
    std::string cstring(size_t maxLength = 255) {
        size_t n = measureString();
        size_t len = (n && pos_ + n <= data_.size() && data_[pos_ + n - 1] == 0) ? n - 1 : n;
        std::string s(reinterpret_cast<const char*>(data_.data() + pos_), len < maxLength ? len : maxLength);
        pos_ += n;
        return s;
    }

    // A descriptor name: read through a 62-byte window, so at most 61 characters. The next
    // field starts after the name's NUL, or after the window when the window holds no NUL.
    std::string name62() {
        constexpr size_t window = 62;
        if (atEnd()) {
            skip(window);
            return {};
        }
        size_t avail = remaining() < window ? remaining() : window;
        const uint8_t* start = data_.data() + pos_;
        const void* nul = std::memchr(start, 0, avail);
        size_t len = nul ? static_cast<const uint8_t*>(nul) - start : avail;
        std::string s(reinterpret_cast<const char*>(start), len < window - 1 ? len : window - 1);
        skip(nul ? len + 1 : window);
        return s;
    }

  private:
    template <typename T> T scalar() {
        T value;
        if (sizeof value <= remaining()) {                          // the usual case, a copy of known size
            std::memcpy(&value, data_.data() + pos_, sizeof value); // little-endian host
            pos_ += sizeof value;
            return value;
        }
        bytes(&value, sizeof value);
        return value;
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool overrun_ = false;
};

} // namespace corvane
