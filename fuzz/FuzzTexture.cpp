// The preview's texture files of any content: the first byte picks DDS (even) or TGA (odd).
#include "preview/TextureFile.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const std::string path = "/tmp/corvane-fuzz-texture-" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data + 1, 1, size - 1, file);
    std::fclose(file);
    const std::optional<corvane::TextureImage> image =
        data[0] % 2 ? corvane::ReadTgaTexture(path) : corvane::ReadDdsTexture(path);
    if (image)
        for (const corvane::TextureLevel& level : image->levels)
            if (level.offset + level.size > image->data.size()) std::abort();
    std::remove(path.c_str());
    return 0;
}
