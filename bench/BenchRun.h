#pragma once
// What the benchmarks of whole commands share: running a program in a folder, timing it, and the
// floor an output is measured against (copying what it wrote).

#include <chrono>
#include <filesystem>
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

} // namespace bench
