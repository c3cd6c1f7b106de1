#pragma once
// A small cursor over the first bytes of an IWI file. Every read is bounds-checked: a read
// that does not fit yields zeros, leaves the position at the end and sets short_().

#include <cstddef>
#include <cstdint>
#include <span>

namespace tintora {

class ByteCursor {
  public:
    explicit ByteCursor(std::span<const uint8_t> data) : data_(data) {}

    size_t pos() const { return pos_; }
    size_t remaining() const { return data_.size() - pos_; }
    bool has(size_t n) const { return n <= remaining(); }
    bool wentShort() const { return short_; }

    void seek(size_t pos) {
        if (pos > data_.size()) {
            short_ = true;
            pos = data_.size();
        }
        pos_ = pos;
    }
    void skip(size_t n) { seek(n > remaining() ? data_.size() + 1 : pos_ + n); }

    uint8_t u8() { return static_cast<uint8_t>(little(1)); }
    uint16_t u16() { return static_cast<uint16_t>(little(2)); }
    uint32_t u32() { return static_cast<uint32_t>(little(4)); }

  private:
    // Little-endian whatever the host.
    uint64_t little(size_t n) {
        if (!has(n)) {
            short_ = true;
            pos_ = data_.size();
            return 0;
        }
        uint64_t value = 0;
        for (size_t i = 0; i < n; ++i)
            value |= uint64_t{data_[pos_ + i]} << (8 * i);
        pos_ += n;
        return value;
    }

    std::span<const uint8_t> data_;
    size_t pos_ = 0;
    bool short_ = false;
};

} // namespace tintora
