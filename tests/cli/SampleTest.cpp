// The bundled sample, as the README's first command makes and exports it.

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <sys/wait.h>

using namespace corvane;
using test::ScratchFolder;

namespace {

// Runs the external assimp tool and takes the number after the first "Faces:" in its output. It
// gives -1 when the pipe cannot be opened or no such line is printed, a value that can't equal a
// count of faces.
long AssimpFaces(const std::string& path) {
    FILE* pipe = popen(("assimp info '" + path + "' -r 2>/dev/null").c_str(), "r");
    if (!pipe) return -1;
    std::string text;
    char buffer[4096];
    // The output may come in several pieces, so all of it is gathered before the search; a match
    // could otherwise be cut in two at a buffer's end.
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
        text.append(buffer, n);
    pclose(pipe);
    std::smatch faces;
    return std::regex_search(text, faces, std::regex("Faces:\\s+(\\d+)")) ? std::stol(faces[1]) : -1;
}

} // namespace

TEST(Sample, EveryGenerationExportsAndReadsBack) {
    ScratchFolder dir;
    test::WriteSample(dir.path());
    test::CliRun run = test::RunCli({"obj", "--all", "xmodel/sample_lamp", "xmodel/sample_lamp_cod2",
                                     "xmodel/sample_lamp_bo", "xmodel/sample_lamp_uo"},
                                    dir.path());
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    std::istringstream lines(run.out);
    int objFiles = 0;
    const bool assimp = std::system("assimp version >/dev/null 2>&1") == 0;
    for (std::string line; std::getline(lines, line);) {
        ASSERT_TRUE(test::Exists(dir / line)) << line;
        // The size is tested first because line.size() - 4 would wrap round for a shorter line and
        // make substr throw.
        if (line.size() < 4 || line.substr(line.size() - 4) != ".obj") continue;
        ++objFiles;
        std::string text = test::ReadText(dir / line);
        long faces = 0;
        // Counts the lines that begin with "f ". Stepping at past the newline just found keeps the
        // next search from finding it again.
        for (size_t at = 0; (at = text.find("\nf ", at)) != std::string::npos; ++at)
            ++faces;
        if (assimp) {
            EXPECT_EQ(AssimpFaces(dir / line), faces) << line;
        }
    }
    // Four models of two LODs each.
    EXPECT_EQ(objFiles, 8);
    // Skipping comes last, since GTEST_SKIP leaves the test and the checks above hold without
    // assimp too.
    if (!assimp) GTEST_SKIP() << "assimp is not installed: OBJ files were not read back";
}

// "--help" is answered, and a name that begins with a dash is an option mistyped: no folder is made.
TEST(Sample, HelpAndDashedNamesMakeNoFolder) {
    ScratchFolder dir;
    const struct {
        const char* argument;
        int status;
        const char* stream; // where the usage goes
    } cases[] = {{"--help", 0, "out"}, {"-h", 0, "out"}, {"-x", 2, "err"}, {"--folder", 2, "err"}};
    for (const auto& c : cases) {
        const std::string command =
            "cd '" + dir.path() + "' && '" + CORVANE_SAMPLE + "' " + c.argument + " >out 2>err";
        const int status = std::system(command.c_str());
        // system gives a wait status, not an exit code. A program ended by a signal becomes -1,
        // which matches none of the cases.
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.status) << c.argument;
        EXPECT_NE(test::ReadText(dir / c.stream).find("usage: corvane-sample FOLDER"), std::string::npos)
            << c.argument;
        EXPECT_FALSE(std::filesystem::exists(dir / c.argument)) << c.argument;
    }
}
