// Character files of any content, read as gltf --character reads them: the body and the
// models it attaches, looked for in a small working folder whose xmodel folder holds a body, a
// head and a hat, and whose xmodelalias folder holds an alias list of heads.
#include "model/CharacterFile.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string base =
            std::filesystem::temp_directory_path().string() + "/corvane-fuzz-" + std::to_string(getpid());
        for (const char* sub : {"/character", "/xmodel", "/xmodelalias"})
            std::filesystem::create_directories(base + sub);
        for (const char* model : {"body_a", "head_a", "hat_a"})
            Write(base + "/xmodel/" + model, std::string("\x19\x00", 2));
        Write(base + "/xmodelalias/alias_heads.gsc", "main()\n{\n\ta[0] = \"head_a\";\n\treturn a;\n}\n");
        static const std::string removeAtExit = base;
        std::atexit([] { std::filesystem::remove_all(removeAtExit); });
        return base;
    }();
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = Folder() + "/character/c_fuzz.gsc";
    Write(path, std::string(reinterpret_cast<const char*>(data), size));
    (void)corvane::ReadCharacterFile(path);
    return 0;
}
