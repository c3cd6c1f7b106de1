#pragma once
// Number formatting for every text the suite writes: the same characters as C's printf
// ("%f", "%.2f", "%5.2f", "%i", "%2d"), whatever the locale, and fast enough for files of
// millions of numbers.

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace corvane {

// Longest output of FormatFixed: 309 integer digits, sign, point and decimals.
inline constexpr size_t kMaxFixedLength = 330;

// Writes printf("%.*f", decimals, value) at out (decimals 0 to 9) and returns the end.
char* FormatFixed(char* out, double value, int decimals);

// Writes printf("%lld", value) at out (at most 20 characters) and returns the end.
char* FormatInteger(char* out, long long value);

namespace number_detail {
inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";
// "000" to "999", each in four bytes (the fourth unused), for six decimals in two lookups.
struct DigitTriples {
    char text[1000][4];
    constexpr DigitTriples() : text{} {
        for (int i = 0; i < 1000; ++i) {
            text[i][0] = static_cast<char>('0' + i / 100);
            text[i][1] = static_cast<char>('0' + i / 10 % 10);
            text[i][2] = static_cast<char>('0' + i % 10);
        }
    }
};
inline constexpr DigitTriples kDigitTriples;
} // namespace number_detail

// FormatFixed(out, value, D) for D of 4 or 6, inlined where a writer's numbers all have D
// decimals (the animation texts, OBJ and XMODEL_EXPORT files): numbers below 10^(10 - D) in size
// whose product with 10^D is clearly not halfway between two whole numbers (it then rounds as
// printf rounds the exact value) are written here, the rest by FormatFixed.
template <int D> inline char* FormatFixedTo(char* out, double value) {
    static_assert(D == 4 || D == 6);
    constexpr double scale = D == 4 ? 1e4 : 1e6;
    constexpr uint64_t unit = D == 4 ? 10000 : 1000000;
    const double size = std::fabs(value);
    if (size < (D == 4 ? 1e6 : 1e4)) {
        const double product = size * scale;
        const double nearest = (product + 0x1p52) - 0x1p52; // ties to even, no fraction left
        if (0.5 - std::fabs(product - nearest) > product * 0x1p-51) {
            // Signs and digit counts vary from one number to the next in a mesh, so they are
            // written without branches: a branch there is mispredicted about every other number.
            *out = '-';
            out += std::signbit(value);
            const uint64_t scaled = static_cast<uint64_t>(static_cast<int64_t>(nearest)); // below 10^10
            const uint32_t whole = static_cast<uint32_t>(scaled / unit);
            const uint32_t part = static_cast<uint32_t>(scaled - uint64_t(whole) * unit);
            const char* pairs = number_detail::kDigitPairs;
            if (whole < 10) { // nearly always, or nearly never, along a run of numbers
                *out++ = static_cast<char>('0' + whole);
            } else if (whole < 10000) {
                // Four digits with leading zeros, the zeros then shifted out: 2 to 4 are left.
                const uint32_t high = whole / 100;
                uint16_t highPair, lowPair;
                std::memcpy(&highPair, pairs + 2 * high, 2);
                std::memcpy(&lowPair, pairs + 2 * (whole - high * 100), 2);
                const int digits = 2 + (whole > 99) + (whole > 999);
                const uint32_t text = (highPair | uint32_t(lowPair) << 16) >> (8 * (4 - digits));
                // A little-endian host; what lies past the digits is written over below.
                std::memcpy(out, &text, 4);
                out += digits;
            } else {
                out = FormatInteger(out, whole); // 10,000 and more: rare, and out of line
            }
            *out++ = '.';
            if constexpr (D == 6) {
                // Two triples; the first written with its unused fourth byte, which the second
                // then covers, so nothing is written past the number.
                const uint32_t high = part / 1000;
                const char* low = number_detail::kDigitTriples.text[part - high * 1000];
                std::memcpy(out, number_detail::kDigitTriples.text[high], 4);
                std::memcpy(out + 3, low, 2);
                out[5] = low[2];
            } else {
                std::memcpy(out, pairs + 2 * (part / 100), 2);
                std::memcpy(out + 2, pairs + 2 * (part % 100), 2);
            }
            return out + D;
        }
    }
    return FormatFixed(out, value, D);
}

// One argument of Format: an integer, a real number or a text.
struct FormatArg {
    enum Kind { Integer, Real, Text } kind;
    long long integer = 0;
    double real = 0;
    std::string_view text;

    FormatArg(int v) : kind(Integer), integer(v) {}
    FormatArg(unsigned v) : kind(Integer), integer(v) {}
    FormatArg(long v) : kind(Integer), integer(v) {}
    FormatArg(long long v) : kind(Integer), integer(v) {}
    FormatArg(unsigned long v) : kind(Integer), integer(static_cast<long long>(v)) {}
    FormatArg(double v) : kind(Real), real(v) {}
    FormatArg(float v) : kind(Real), real(v) {}
    FormatArg(const char* v) : kind(Text), text(v) {}
    FormatArg(std::string_view v) : kind(Text), text(v) {}
    FormatArg(const std::string& v) : kind(Text), text(v) {}
};

// Appends the printf-style format with its arguments to out. Conversions: %s, %d, %i, %f
// with an optional width and precision ("%5.2f", "%2d"), and %%. Arguments of the wrong kind
// or missing ones are written as printf would write 0 or "".
void AppendFormatArgs(std::string& out, std::string_view format, const FormatArg* args, size_t count);

// The most characters FormatArgsCrlf can write for these arguments.
size_t FormattedSizeBound(std::string_view format, const FormatArg* args, size_t count);

// AppendFormatArgs written at out with every line feed (of the format or of a text) as CR LF;
// returns the end. out must have room for FormattedSizeBound characters.
char* FormatArgsCrlf(char* out, std::string_view format, const FormatArg* args, size_t count);

template <typename... Args>
void AppendFormat(std::string& out, std::string_view format, const Args&... args) {
    const FormatArg list[] = {FormatArg(args)..., FormatArg(0)};
    AppendFormatArgs(out, format, list, sizeof...(Args));
}

template <typename... Args> std::string Format(std::string_view format, const Args&... args) {
    std::string out;
    AppendFormat(out, format, args...);
    return out;
}

} // namespace corvane
