#pragma once
// Number formatting for every text the suite writes: the same characters as C's printf
// ("%f", "%.2f", "%5.2f", "%i", "%2d"), whatever the locale, and fast enough for files of
// millions of numbers.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace corvane {

// Longest output of FormatFixed: 309 integer digits, sign, point and decimals.
inline constexpr size_t kMaxFixedLength = 330;

// Writes printf("%.*f", decimals, value) at out (decimals 0 to 9) and returns the end.
char* FormatFixed(char* out, double value, int decimals);

// Writes printf("%lld", value) at out (at most 20 characters) and returns the end.
char* FormatInteger(char* out, long long value);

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
