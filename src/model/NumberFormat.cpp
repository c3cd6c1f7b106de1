#include "NumberFormat.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace corvane {

namespace {

using u128 = unsigned __int128;

using number_detail::kDigitPairs;

constexpr uint64_t kPowersOf10[] = {1,       10,       100,       1000,       10000,         100000,
                                    1000000, 10000000, 100000000, 1000000000, 10000000000ULL};

constexpr uint64_t kPowersOf5[] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625, 1953125};

// Exactly count digits of v, zero-padded on the left. Values of 32 bits, nearly every one the
// writers meet, take the cheaper 32-bit division.
inline char* WritePadded(char* out, uint64_t v, int count) {
    int i = count;
    if (v <= UINT32_MAX) {
        uint32_t w = static_cast<uint32_t>(v);
        while (i >= 2) {
            const unsigned pair = (w % 100) * 2;
            w /= 100;
            out[--i] = kDigitPairs[pair + 1];
            out[--i] = kDigitPairs[pair];
        }
        if (i) out[0] = static_cast<char>('0' + w % 10);
        return out + count;
    }
    while (i >= 2) {
        unsigned pair = static_cast<unsigned>(v % 100) * 2;
        v /= 100;
        out[--i] = kDigitPairs[pair + 1];
        out[--i] = kDigitPairs[pair];
    }
    if (i) out[0] = static_cast<char>('0' + v % 10);
    return out + count;
}

// The number of decimal digits of v.
inline int DigitCount(uint64_t v) {
    if (v < 10) return 1;
    if (v < 100) return 2;
    if (v < 1000) return 3;
    for (int n = 1;; n += 4) {
        if (v < 10) return n;
        if (v < 100) return n + 1;
        if (v < 1000) return n + 2;
        if (v < 10000) return n + 3;
        v /= 10000;
    }
}

// v in decimal, written in place from its last digit back.
inline char* WriteUnsigned(char* out, uint64_t v) {
    return WritePadded(out, v, DigitCount(v));
}

char* WriteUnsigned128(char* out, u128 v) {
    if (v <= UINT64_MAX) return WriteUnsigned(out, static_cast<uint64_t>(v));
    constexpr uint64_t chunk = 10000000000000000000ULL; // 10^19
    u128 high = v / chunk;
    out = WriteUnsigned128(out, high);
    return WritePadded(out, static_cast<uint64_t>(v - high * chunk), 19);
}

// The integer m * 2^shift in decimal, for values beyond 128 bits.
char* WriteBigInteger(char* out, uint64_t m, int shift) {
    std::vector<uint32_t> limbs(shift / 32 + 4, 0); // least significant first
    u128 wide = static_cast<u128>(m) << (shift % 32);
    limbs[shift / 32] = static_cast<uint32_t>(wide);
    limbs[shift / 32 + 1] = static_cast<uint32_t>(wide >> 32);
    limbs[shift / 32 + 2] = static_cast<uint32_t>(wide >> 64);
    std::vector<uint32_t> groups; // base 10^9, least significant first
    while (!limbs.empty()) {
        uint64_t remainder = 0;
        for (size_t i = limbs.size(); i-- > 0;) {
            uint64_t current = (remainder << 32) | limbs[i];
            limbs[i] = static_cast<uint32_t>(current / 1000000000);
            remainder = current % 1000000000;
        }
        groups.push_back(static_cast<uint32_t>(remainder));
        while (!limbs.empty() && limbs.back() == 0)
            limbs.pop_back();
    }
    out = WriteUnsigned(out, groups.back());
    for (size_t i = groups.size() - 1; i-- > 0;)
        out = WritePadded(out, groups[i], 9);
    return out;
}

} // namespace

char* FormatInteger(char* out, long long value) {
    if (value < 0) {
        *out++ = '-';
        return WriteUnsigned(out, 0 - static_cast<uint64_t>(value));
    }
    return WriteUnsigned(out, static_cast<uint64_t>(value));
}

namespace {

char* PutPair(char* out, uint32_t pair) { // pair < 100
    std::memcpy(out, kDigitPairs + 2 * pair, 2);
    return out + 2;
}

// s / 10^D with its D decimals (D of 2, 4 or 6), the power a constant the compiler divides by
// cheaply, and the pairs of decimals found apart from each other rather than one after another.
template <int D> char* WriteScaledBy(char* out, uint64_t s) {
    constexpr uint64_t unit = kPowersOf10[D];
    const uint64_t whole = s / unit;
    const uint32_t part = static_cast<uint32_t>(s - whole * unit);
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);
    } else if (whole < 100) {
        out = PutPair(out, static_cast<uint32_t>(whole));
    } else {
        out = WriteUnsigned(out, whole);
    }
    *out++ = '.';
    if constexpr (D == 6) {
        out = PutPair(out, part / 10000);
        out = PutPair(out, part / 100 % 100);
    } else if constexpr (D == 4) {
        out = PutPair(out, part / 100);
    }
    return PutPair(out, part % 100);
}

// scaled / 10^decimals with its decimals.
char* WriteScaled(char* out, u128 scaled, int decimals) {
    if (scaled <= UINT64_MAX) {
        const uint64_t s = static_cast<uint64_t>(scaled);
        switch (decimals) { // the writers' precisions
        case 6:
            return WriteScaledBy<6>(out, s);
        case 4:
            return WriteScaledBy<4>(out, s);
        case 2:
            return WriteScaledBy<2>(out, s);
        default:
            break;
        }
    }
    if (decimals == 0) return WriteUnsigned128(out, scaled);
    uint64_t unit = kPowersOf10[decimals];
    if (scaled <= UINT64_MAX) {
        uint64_t s = static_cast<uint64_t>(scaled);
        out = WriteUnsigned(out, s / unit);
        *out++ = '.';
        return WritePadded(out, s % unit, decimals);
    }
    u128 whole = scaled / unit;
    out = WriteUnsigned128(out, whole);
    *out++ = '.';
    return WritePadded(out, static_cast<uint64_t>(scaled - whole * unit), decimals);
}

} // namespace

char* FormatFixed(char* out, double value, int decimals) {
    uint64_t bits = std::bit_cast<uint64_t>(value);
    bool negative = bits >> 63;
    int biasedExponent = static_cast<int>((bits >> 52) & 0x7ff);
    uint64_t mantissa = bits & ((uint64_t(1) << 52) - 1);
    if (biasedExponent == 0x7ff) {
        const char* text = mantissa ? (negative ? "-nan" : "nan") : (negative ? "-inf" : "inf");
        size_t n = std::strlen(text);
        std::memcpy(out, text, n);
        return out + n;
    }
    if (negative) *out++ = '-';
    if (decimals < 0) decimals = 0;
    if (decimals > 9) decimals = 9;

    u128 scaled = 0; // round(|value| * 10^decimals), ties to even as printf rounds
    // The usual case first: |value| * 10^decimals in floating point is within half a unit in
    // its last place of the exact product, so where it is not that close to halfway between two
    // whole numbers, it rounds to the same one.
    const double product = std::fabs(value) * static_cast<double>(kPowersOf10[decimals]);
    if (product < 0x1p52) {
        // Adding 2^52 leaves no fraction bits: the sum rounds to a whole number, ties to even.
        const double shifted = product + 0x1p52;
        const double nearest = shifted - 0x1p52;
        const double fromHalf = 0.5 - std::fabs(product - nearest);
        if (fromHalf > product * 0x1p-51) {
            scaled = static_cast<uint64_t>(nearest);
            return WriteScaled(out, scaled, decimals);
        }
    }

    // value = m * 2^e exactly.
    int e;
    uint64_t m;
    if (biasedExponent == 0) {
        m = mantissa;
        e = -1074;
    } else {
        m = mantissa | (uint64_t(1) << 52);
        e = biasedExponent - 1075;
    }
    if (m != 0) {
        int zeros = std::countr_zero(m);
        m >>= zeros;
        e += zeros;
        const int shift = e + decimals; // value * 10^d = m * 5^d * 2^(e + d)
        const uint64_t power5 = kPowersOf5[decimals];
        if (shift < 0 && m <= UINT64_MAX / power5) {
            // The usual case, numbers of moderate size: 64-bit arithmetic only.
            const uint64_t x = m * power5;
            const int s = -shift;
            if (s < 64) {
                uint64_t q = x >> s;
                const uint64_t rest = x & ((uint64_t(1) << s) - 1), half = uint64_t(1) << (s - 1);
                if (rest > half || (rest == half && (q & 1))) ++q;
                scaled = q;
            } else if (s == 64 && x > (uint64_t(1) << 63)) {
                scaled = 1;
            }
        } else {
            u128 x = static_cast<u128>(m) * power5;
            if (shift >= 0) {
                int bitsUsed = 128 - (x >> 64 ? std::countl_zero(static_cast<uint64_t>(x >> 64))
                                              : 64 + std::countl_zero(static_cast<uint64_t>(x)));
                if (bitsUsed + shift > 127) {
                    // Beyond 128 bits the value is a whole number (e > 0): digits, then zeros.
                    out = WriteBigInteger(out, m, e);
                    if (decimals) {
                        *out++ = '.';
                        std::memset(out, '0', decimals);
                        out += decimals;
                    }
                    return out;
                }
                scaled = x << shift;
            } else if (-shift < 128) {
                int s = -shift;
                u128 q = x >> s;
                u128 rest = x - (q << s);
                u128 half = static_cast<u128>(1) << (s - 1);
                if (rest > half || (rest == half && (q & 1))) ++q;
                scaled = q;
            }
        }
    }

    return WriteScaled(out, scaled, decimals);
}

namespace {

// Where a format's text goes: the end of a string, or a buffer with line ends made CR LF.
struct StringSink {
    std::string& out;
    void put(char c) { out += c; }
    void put(const char* text, size_t n) { out.append(text, n); }
    void pad(size_t n) { out.append(n, ' '); }
};

struct CrlfSink {
    char* out;
    void put(char c) {
        if (c == '\n') *out++ = '\r';
        *out++ = c;
    }
    void put(const char* text, size_t n) {
        for (size_t i = 0; i < n; ++i)
            put(text[i]);
    }
    void pad(size_t n) {
        std::memset(out, ' ', n);
        out += n;
    }
};

// Field widths of the formats are a few characters; a larger one is taken as this.
constexpr int kMaxWidth = 64;

template <typename Sink>
void FormatInto(Sink& sink, std::string_view format, const FormatArg* args, size_t count) {
    size_t next = 0;
    auto take = [&]() -> const FormatArg* { return next < count ? &args[next++] : nullptr; };
    char buffer[kMaxFixedLength];
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if (c != '%' || i + 1 >= format.size()) {
            sink.put(c);
            continue;
        }
        ++i;
        if (format[i] == '%') {
            sink.put('%');
            continue;
        }
        int width = 0, precision = -1;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9')
            width = std::min(width * 10 + (format[i++] - '0'), kMaxWidth);
        if (i < format.size() && format[i] == '.') {
            precision = 0;
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9')
                precision = std::min(precision * 10 + (format[i++] - '0'), 9);
        }
        if (i >= format.size()) break;
        const FormatArg* arg = take();
        char* end = buffer;
        switch (format[i]) {
        case 'd':
        case 'i':
            end = FormatInteger(buffer, arg && arg->kind == FormatArg::Integer ? arg->integer : 0);
            break;
        case 'f':
            end = FormatFixed(buffer,
                              arg && arg->kind == FormatArg::Real      ? arg->real
                              : arg && arg->kind == FormatArg::Integer ? double(arg->integer)
                                                                       : 0.0,
                              precision < 0 ? 6 : precision);
            break;
        case 's': {
            std::string_view text = arg && arg->kind == FormatArg::Text ? arg->text : std::string_view();
            if (text.size() < static_cast<size_t>(width)) sink.pad(width - text.size());
            sink.put(text.data(), text.size());
            continue;
        }
        default:
            sink.put('%');
            sink.put(format[i]);
            continue;
        }
        size_t length = end - buffer;
        if (length < static_cast<size_t>(width)) sink.pad(width - length);
        sink.put(buffer, length);
    }
}

} // namespace

void AppendFormatArgs(std::string& out, std::string_view format, const FormatArg* args, size_t count) {
    StringSink sink{out};
    FormatInto(sink, format, args, count);
}

size_t FormattedSizeBound(std::string_view format, const FormatArg* args, size_t count) {
    size_t bound = 2 * format.size();
    for (size_t i = 0; i < count; ++i)
        bound += args[i].kind == FormatArg::Text ? 2 * args[i].text.size() + kMaxWidth
                                                 : kMaxFixedLength + kMaxWidth;
    return bound;
}

char* FormatArgsCrlf(char* out, std::string_view format, const FormatArg* args, size_t count) {
    CrlfSink sink{out};
    FormatInto(sink, format, args, count);
    return sink.out;
}

} // namespace corvane
