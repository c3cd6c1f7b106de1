// The library's exported functions. Failures become one text that goes to the caller's
// reporter (the programs show it in a message box) and always to standard output.

#include "tintora.h"

#include "Conversion.h"

#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <string>

namespace {

struct Reporter {
    void (*report)(const char* text, void* context) = nullptr;
    void* context = nullptr;
};

// Calls hold the lock shared, so that several conversions can report at once, and a new
// reporter takes it whole: once TintoraSetReporter returns, no call of the old one is under way
// and none is made again.
std::shared_mutex reporterLock;
Reporter reporter;

void Report(const std::string& text) {
    {
        std::shared_lock lock(reporterLock);
        if (reporter.report) reporter.report(text.c_str(), reporter.context);
    }

    // One write per text keeps texts from parallel conversions whole.
    const std::string line = tintora::FailureOutput(text);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

} // namespace

extern "C" {

TINTORA_API int Iwi2Dds(const char* iwiPath, int convertTildes) {
    // Nothing may cross the C boundary: an unexpected failure's own description is its text.
    const bool tildes = (convertTildes & 0xFF) != 0;
    tintora::FileConversion result = tintora::ConvertIwiFileSafely(iwiPath ? iwiPath : "", tildes);
    if (!result.ok) Report(result.failureText);
    return result.ok ? 1 : 0;
}

TINTORA_API int GetNumMips(int width, int height) {
    return tintora::NumMips(width, height);
}

TINTORA_API void TintoraSetReporter(void (*report)(const char* text, void* context), void* context) {
    std::unique_lock lock(reporterLock);
    reporter = {report, context};
}

} // extern "C"
