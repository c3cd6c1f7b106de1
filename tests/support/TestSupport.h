#pragma once
// Shared helpers of the tests: the scratch folder (ScratchFolder.h), file reading, a reporter that keeps what
// it is told, and running corvane-cli.

#include "ScratchFolder.h"
#include "fixture/ModelFiles.h"
#include "model/Reporter.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace corvane::test {

std::string ReadText(const std::string& path);
bool Exists(const std::string& path);
void WriteText(const std::string& path, const std::string& text);

// Text with "\n" line ends turned into CR LF, for comparing with written files.
std::string Crlf(const std::string& text);

class CapturingReporter : public Reporter {
  public:
    void Message(const std::string& text) override { messages.push_back(text); }
    void Diagnostic(const std::string& text) override { diagnostics.push_back(text); }
    void FileWritten(const std::string& path) override { written.push_back(path); }
    std::vector<std::string> messages, diagnostics, written;
};

struct CliRun {
    int status; // 128 when it did not exit by itself
    std::string out;
    std::string err;
    bool timedOut = false;
};

// Runs corvane-cli with the arguments (no shell) in the given working directory.
CliRun RunCli(const std::vector<std::string>& args, const std::string& directory = ".");

struct CliLimits {
    unsigned long memoryBytes = 0; // address space; 0: none
    int seconds = 0;               // killed after; 0: none
    int killAfterMilliseconds = 0; // killed (SIGKILL) after, as an interrupted run is; 0: none
};
CliRun RunCliLimited(const std::vector<std::string>& args, const std::string& directory,
                     const CliLimits& limits);

// A small version 25 model: one bone, LOD 0 with one rigid triangle and material "mtl_a".
fixture::Model SmallModel(const std::string& name = "small");

std::string RealData(const std::string& relative);

// The bundled sample working folder (corvane-sample), written to folder.
void WriteSample(const std::string& folder);

// A working folder whose model files are links to the real CoD4 data (which stays read-only),
// with an obj folder of its own.
void LinkWorkingFolder(const ScratchFolder& dir);

// A ZIP archive holding the entries (path, bytes) in the order given.
void WriteArchive(const std::string& path,
                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries);

// A 4 x 4 DXT1 texture with its three levels, as the game ships them.
std::vector<uint8_t> SmallIwi(uint8_t fill);

} // namespace corvane::test
