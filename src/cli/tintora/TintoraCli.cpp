// tintora [--tildes] FILE.iwi...
// Converts each IWI file to a DDS file beside it with the library's Iwi2Dds and prints the
// path of every DDS file written. The library prints its own failure texts on standard output.
// Exit status: 0 all converted, 1 any failed, 2 usage error.

#include "DdsPath.h"
#include "tintora.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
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
                               "  --tildes   '~' becomes '_' in the DDS file names\n";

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

// "converted 12 of 300" on standard error, redrawn in place.
class Progress {
  public:
    Progress(size_t total, bool shown) : total_(total), shown_(shown) {}

    bool shown() const { return shown_; }

    // A line on standard output; the progress line makes way first, in case both are the terminal.
    void Print(const std::string& line) {
        std::lock_guard lock(lock_);
        Clear();
        std::fwrite(line.data(), 1, line.size(), stdout);
        if (shown_) std::fflush(stdout);
    }
    void Done() {
        if (!shown_) return;
        std::lock_guard lock(lock_);
        ++done_;
        std::fprintf(stderr, "\rtintora: converted %zu of %zu", done_, total_);
        std::fflush(stderr);
    }
    // The library reports a failure before printing it.
    static void MakeWay(const char*, void* progress) {
        auto* self = static_cast<Progress*>(progress);
        std::lock_guard lock(self->lock_);
        self->Clear();
    }
    void Finish() { Clear(); }

  private:
    void Clear() {
        if (shown_) std::fputs("\r\033[K", stderr);
    }

    std::mutex lock_;
    size_t total_;
    size_t done_ = 0;
    bool shown_;
};

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (int status = ParseArguments(argc, argv, options); status != 0)
        return status < 0 ? kExitConverted : status;

    const size_t total = options.files.size();
    Progress progress(total, total > 1 && TINTORA_ISATTY(TINTORA_FILENO(stderr)));
    if (progress.shown()) TintoraSetReporter(Progress::MakeWay, &progress);
    std::atomic<size_t> next{0};
    std::atomic<bool> anyFailed{false};

    // Each file is its own conversion with nothing shared, so they spread over every core.
    auto worker = [&] {
        for (size_t i; (i = next.fetch_add(1)) < total;) {
            const std::string& file = options.files[i];
            if (Iwi2Dds(file.c_str(), options.tildes ? 1 : 0)) {
                progress.Print(tintora::DdsPathFor(file, options.tildes) + "\n");
            } else {
                anyFailed = true;
            }
            progress.Done();
        }
    };
    size_t threads = std::min<size_t>(total, std::max(1u, std::thread::hardware_concurrency()));
    std::vector<std::thread> pool;
    for (size_t t = 1; t < threads; ++t)
        pool.emplace_back(worker);
    worker();
    for (std::thread& thread : pool)
        thread.join();

    progress.Finish();
    std::fflush(stdout);
    return anyFailed ? kExitFailed : kExitConverted;
}
