#pragma once
// What the benchmarks of whole commands share: running a program in a folder, timing it, and the
// floor an output is measured against (copying what it wrote).

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace bench {

// Runs a program with its arguments in folder, output discarded; its exit status.
inline int Run(const std::string& folder, std::vector<std::string> args) {
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(folder.c_str()) != 0) _exit(127);
        if (!freopen("/dev/null", "w", stdout) || !freopen("/dev/null", "w", stderr)) _exit(127);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

inline double Seconds(const std::chrono::steady_clock::time_point& since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The best of three copies of folder/from to folder/to, each written afresh.
inline double BestCopySeconds(const std::string& folder, const std::string& from, const std::string& to) {
    double best = 1e9;
    for (int copy = 0; copy < 3; ++copy) {
        std::filesystem::remove_all(folder + "/" + to);
        sync();
        const auto start = std::chrono::steady_clock::now();
        Run(folder, {"cp", "-r", from, to});
        best = std::min(best, Seconds(start));
    }
    return best;
}

// A scratch folder for a benchmark's files: under CORVANE_BENCH_DIR (a tmpfs folder leaves the
// disk out), else the system's temporary folder, named with the process.
inline std::string ScratchFolder(const std::string& prefix) {
    const char* base = std::getenv("CORVANE_BENCH_DIR");
    return (base ? std::string(base) : std::filesystem::temp_directory_path().string()) + "/" + prefix +
           std::to_string(getpid());
}

// Links every file of each subfolder of from into the same subfolder of to (the real data stays
// read-only and is never copied).
inline void LinkSubfolders(const std::filesystem::path& from, const std::string& to,
                           std::initializer_list<const char*> subfolders) {
    for (const char* sub : subfolders) {
        std::filesystem::create_directories(to + "/" + sub);
        for (const auto& entry : std::filesystem::directory_iterator(from / sub))
            std::filesystem::create_symlink(entry.path(),
                                            to + "/" + sub + "/" + entry.path().filename().string());
    }
}

// wanted files in to/sub made from the files of from/sub in turn, each named "<name>_<round>",
// as links (the files stay read-only) or as copies of their own; their paths relative to to, in
// the order made.
enum class Made { AsLinks, AsCopies };
inline std::vector<std::string> Replicate(const std::filesystem::path& from, const std::string& to,
                                          const std::string& sub, size_t wanted, Made made) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(from / sub))
        files.push_back(entry.path());
    std::filesystem::create_directories(to + "/" + sub);
    std::vector<std::string> names;
    for (size_t i = 0; i < wanted && !files.empty(); ++i) {
        const std::filesystem::path& file = files[i % files.size()];
        const std::string name =
            sub + "/" + file.filename().string() + "_" + std::to_string(i / files.size());
        if (made == Made::AsLinks)
            std::filesystem::create_symlink(file, to + "/" + name);
        else
            std::filesystem::copy_file(file, to + "/" + name);
        names.push_back(name);
    }
    return names;
}

} // namespace bench
