// tintora [--tildes] FILE.iwi...
// Converts each IWI file to a DDS file beside it, as the library's Iwi2Dds does, and prints the
// path of every DDS file written, or the file's failure text, in the order the files were given.
// Exit status: 0 all converted, 1 any failed, 2 usage error.

#include "WorkQueue.h"
#include "tintora/Conversion.h"
#include "tintora/DdsPath.h"

#include <cstdio>
#include <string>
#include <vector>

#if defined(_WIN32)
#include <io.h>
#define TINTORA_ISATTY _isatty
#define TINTORA_FILENO _fileno
#else
#include <unistd.h>
#define TINTORA_ISATTY isatty
#define TINTORA_FILENO fileno
#endif

namespace {

constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

constexpr const char* kUsage = "usage: tintora [--tildes] FILE.iwi...\n"
                               "Converts each IWI texture to a DDS file beside it and prints the\n"
                               "path of each DDS file written.\n"
                               "  --tildes   '~' becomes '_' in the DDS file names\n"
                               "  --help     this text; --version: the version\n";

struct Options {
    bool tildes = false;
    std::vector<std::string> files;
};

// 0 when the arguments are good, else the exit status to end with.
int ParseArguments(int argc, char** argv, Options& options) {
    bool optionsEnded = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (!optionsEnded && arg == "--") {
            optionsEnded = true;
        } else if (!optionsEnded && arg == "--tildes") {
            options.tildes = true;
        } else if (!optionsEnded && (arg == "--help" || arg == "-h")) {
            std::fputs(kUsage, stdout);
            return -1;
        } else if (!optionsEnded && arg == "--version") {
            std::puts("tintora " CORVANE_VERSION);
            return -1;
        } else if (!optionsEnded && arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "tintora: unknown option %s\n%s", arg.c_str(), kUsage);
            return kExitUsage;
        } else {
            options.files.push_back(arg);
        }
    }
    if (options.files.empty()) {
        std::fputs(kUsage, stderr);
        return kExitUsage;
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    corvane::ReuseFreedBuffers();
    Options options;
    if (int status = ParseArguments(argc, argv, options); status != 0)
        return status < 0 ? kExitConverted : status;

    // Conversions run on every core; inputs that map to one DDS file run one after another in
    // the order given, so the last one given wins as it would one at a time.
    const size_t total = options.files.size();
    std::vector<std::vector<std::string>> outputs(total);
    for (size_t i = 0; i < total; ++i)
        outputs[i] = {tintora::DdsPathFor(options.files[i], options.tildes)};

    // Each file's lines, printed in the order given whatever order the conversions end in.
    std::vector<std::string> printed(total);
    std::vector<char> failed(total, 0);
    const bool showProgress = total > 1 && TINTORA_ISATTY(TINTORA_FILENO(stderr));
    bool anyFailed = false;
    corvane::RunInOrder(
        total, corvane::ChainsSharingNames(outputs), corvane::ChainOrder::AsGiven,
        [&](size_t i) {
            tintora::FileConversion result = tintora::ConvertIwiFileSafely(options.files[i], options.tildes);
            failed[i] = !result.ok;
            printed[i] = result.ok ? result.ddsPath + "\n" : tintora::FailureOutput(result.failureText);
        },
        [&](size_t i) {
            if (showProgress) std::fputs("\r\033[K", stderr);
            std::fwrite(printed[i].data(), 1, printed[i].size(), stdout);
            anyFailed = anyFailed || failed[i];
            printed[i] = {};
        },
        [&](size_t done) {
            std::fflush(stdout);
            if (!showProgress || done == total) return;
            std::fprintf(stderr, "\rtintora: converted %zu of %zu", done, total);
            std::fflush(stderr);
        });
    if (showProgress) std::fputs("\r\033[K", stderr);
    return anyFailed ? kExitFailed : kExitConverted;
}
