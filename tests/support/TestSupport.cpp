/*
 * Runs the command-line program in a child process and prepares the files that tests feed to it. A
 * run sends both output streams to files in a scratch folder of its own, waits for the child, then
 * reads them back into a CliRun. The other helpers build a small model, an archive, an image or a
 * working folder linked to real data. Those that use ASSERT return early on failure, so the
 * calling test carries on unless it checks.
 */
#include "TestSupport.h"

#include <gtest/gtest.h>
#include <zip.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace corvane::test {

std::string ReadText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    return std::filesystem::exists(path);
}

void WriteText(const std::string& path, const std::string& text) {
    fixture::WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Puts a carriage return before each newline, so "a\nb" becomes "a\r\nb"; the input should have
// bare newlines, since an existing "\r\n" would gain a second "\r".
std::string Crlf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

namespace {

std::string Drain(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        text.append(buffer, static_cast<size_t>(n));
    return text;
}

} // namespace

CliRun RunCli(const std::vector<std::string>& args, const std::string& directory) {
    return RunCliLimited(args, directory, {});
}

// Output goes to files rather than pipes, so a child that prints a lot can't block on a full pipe
// while the parent is only waiting. Limits left at zero are not applied.
CliRun RunCliLimited(const std::vector<std::string>& args, const std::string& directory,
                     const CliLimits& limits) {
    ScratchFolder capture;
    const std::string outPath = capture / "out", errPath = capture / "err";
    pid_t pid = fork();
    if (pid == 0) {
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(out, 1);
        dup2(err, 2);
        // The capture files are opened before this, so a relative path to them would still resolve
        // from the parent's folder. _exit ends the child without running the exit handlers it
        // inherited from the test program.
        if (chdir(directory.c_str()) != 0) _exit(127);
        if (limits.memoryBytes) {
            // The address space limit survives execv, so it binds the program under test and not
            // the test process.
            rlimit memory{limits.memoryBytes, limits.memoryBytes};
            setrlimit(RLIMIT_AS, &memory);
        }
        std::vector<char*> argv;
        std::string program = CORVANE_CLI;
        argv.push_back(program.data());
        // execv wants writable strings; the copies are complete before any pointer is taken, so
        // none is left dangling by a reallocation.
        std::vector<std::string> copies(args);
        for (std::string& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    int status = 0;
    bool timedOut = false;
    // If both limits are set, the milliseconds win and the poll tightens from 20 ms to 1 ms, to
    // kill close to the requested moment.
    if (limits.seconds > 0 || limits.killAfterMilliseconds > 0) {
        // Polled, so that a child waiting on something that never comes is still ended.
        const auto deadline =
            std::chrono::steady_clock::now() + (limits.killAfterMilliseconds > 0
                                                    ? std::chrono::milliseconds(limits.killAfterMilliseconds)
                                                    : std::chrono::seconds(limits.seconds));
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                // Reaps the killed child, so no zombie stays behind and status holds its end by
                // signal.
                waitpid(pid, &status, 0);
                timedOut = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(limits.killAfterMilliseconds > 0 ? 1 : 20));
        }
    } else {
        waitpid(pid, &status, 0);
    }
    int fdOut = open(outPath.c_str(), O_RDONLY), fdErr = open(errPath.c_str(), O_RDONLY);
    // Any end by signal is reported as 128, whichever signal it was; timedOut tells a kill at the
    // deadline from a crash.
    CliRun run{WIFEXITED(status) ? WEXITSTATUS(status) : 128, Drain(fdOut), Drain(fdErr)};
    run.timedOut = timedOut;
    close(fdOut);
    close(fdErr);
    return run;
}

fixture::Model SmallModel(const std::string& name) {
    fixture::Model model;
    model.name = name;
    model.skeleton.bones = {{"tag_origin"}};
    model.lods = {{100, name + "_lod0", {"mtl_a"}, {fixture::RigidTriangle()}}};
    return model;
}

std::string RealData(const std::string& relative) {
    return std::string(CORVANE_REALDATA) + "/" + relative;
}

void LinkWorkingFolder(const ScratchFolder& dir) {
    namespace fs = std::filesystem;
    const fs::path real = RealData("cod4");
    for (const char* sub : {"xmodel", "xmodelparts", "xmodelsurfs", "materials"}) {
        fs::create_directories(dir / sub);
        // Only the entries are links; the folders are real, so files a test adds there stay out of
        // the shared data. A name already present makes create_symlink throw.
        for (const auto& entry : fs::directory_iterator(real / sub))
            fs::create_symlink(entry.path(), fs::path(dir / sub) / entry.path().filename());
    }
    fs::create_directories(dir / "obj");
}

void WriteSample(const std::string& folder) {
    const std::string command = std::string(CORVANE_SAMPLE) + " '" + folder + "' >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

void WriteArchive(const std::string& path,
                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    int error = 0;
    zip_t* zip = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, bytes] : entries) {
        // The final 0 leaves the buffer with the caller; libzip reads it as late as zip_close, so
        // entries must stay unchanged until then.
        zip_source_t* source = zip_source_buffer(zip, bytes.data(), bytes.size(), 0);
        ASSERT_GE(zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE), 0) << name;
    }
    ASSERT_EQ(zip_close(zip), 0);
}

std::vector<uint8_t> SmallIwi(uint8_t fill) {
    std::vector<uint8_t> iwi(28 + 24, fill);
    const uint8_t header[12] = {'I', 'W', 'i', 6, 11, 0, 4, 0, 4, 0, 1, 0};
    std::copy(header, header + 12, iwi.begin());
    // Level ends, largest first: 28 header bytes plus 24 of data give 52, and each step down takes
    // off 8, until 28 is the header's own end.
    const uint32_t ends[4] = {52, 44, 36, 28};
    std::memcpy(iwi.data() + 12, ends, sizeof ends);
    return iwi;
}

} // namespace corvane::test
