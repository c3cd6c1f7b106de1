// Wine registry files of any content, read for the keys the programs ask for.
#include "workbench/WineRegistry.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The prefix the registry files are written to, removed when the fuzzer ends.
    static const struct Prefix {
        // The process id keeps fuzzers running side by side out of each other's folder, which the
        // destructor removes whole.
        std::string path =
            (std::filesystem::temp_directory_path() / ("corvane-fuzz-wine-" + std::to_string(getpid())))
                .string();
        Prefix() { std::filesystem::create_directories(path); }
        ~Prefix() {
            // With an error code the removal reports failure instead of throwing, since an
            // exception leaving a destructor would end the program.
            std::error_code ignored;
            std::filesystem::remove_all(path, ignored);
        }
    } wine;
    const std::string& prefix = wine.path;
    // Both files get the same bytes, so the input is there for the machine and the user root
    // alike; "wb" drops what the previous run wrote.
    for (const char* name : {"/system.reg", "/user.reg"}) {
        FILE* file = std::fopen((prefix + name).c_str(), "wb");
        if (!file) return 0;
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    // Shared by the three reads and then the path conversion, which gets whatever text they left
    // in it.
    std::string text;
    using corvane::RegistryRoot;
    corvane::ReadRegistryString(text, RegistryRoot::LocalMachine, "SOFTWARE\\Activision\\Call of Duty 4",
                                "InstallPath", prefix);
    corvane::ReadRegistryString(text, RegistryRoot::CurrentUser, "Software\\Quillfen\\Vexilla\\Settings",
                                "InstallPath", prefix);
    corvane::ReadRegistryString(text, RegistryRoot::LocalMachine,
                                "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\App Paths\\WinRAR.exe", "",
                                prefix);
    corvane::WindowsPathToFilePath(text, prefix);
    return 0;
}
