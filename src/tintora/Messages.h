#pragma once
// The texts a conversion can fail with. Callers show them as they are; the header texts name
// the records of the IWI header as the format's own tools call them.

#include <string>
#include <string_view>

namespace tintora {

enum class Failure {
    None,
    HeaderShort,       // fewer than 6 bytes
    BadCookie,         // not "IWi"
    Header2Short,      // fewer than 22 bytes after the first record
    Header3Short,      // version 27: fewer than 36 bytes at offset 28
    FileShort,         // the file ends before its last level offset
    Jpeg,              // format 7
    UnknownFormat,     // any code not in the format table
    LevelsBeforeStart, // uncompressed levels need more bytes than the file holds
    OpenForReading,    // detail: the input path
    OpenForWriting,    // detail: the output path
    CopyFailed,        // detail: the failure's own description
};

struct FailureText {
    Failure failure;
    std::string_view text;
};

inline constexpr FailureText kFailureTexts[] = {
    {Failure::HeaderShort, "Did not read enough bytes for an IWIHEADER struct"},
    {Failure::BadCookie, "Did not find the correct cookie in the IWIHEADER"},
    {Failure::Header2Short, "Did not read enough bytes for an IWIHEADER2 struct"},
    {Failure::Header3Short, "Did not read enough bytes for an IWIHEADER3 struct"},
    {Failure::FileShort, "Did not read enough bytes for a valid IWI file."},
    {Failure::Jpeg, "Unsupported file format (JPEG?)"},
    {Failure::UnknownFormat, "Unknown file format"},
    {Failure::LevelsBeforeStart, "The file is too short for the mip levels of its width, height and format"},
};

// The full text of a failure. The open failures are three lines, each ended by a line feed;
// every other text is a single line without one.
inline std::string MessageFor(Failure failure, const std::string& detail = {}) {
    switch (failure) {
    case Failure::None:
        return {};
    case Failure::OpenForReading:
        return "The file\n" + detail + "\ncould not be opened for reading\n";
    case Failure::OpenForWriting:
        return "The file\n" + detail + "\ncould not be opened for writing\n";
    case Failure::CopyFailed:
        return detail;
    default:
        for (const FailureText& entry : kFailureTexts)
            if (entry.failure == failure) return std::string(entry.text);
        return {};
    }
}

} // namespace tintora
