// The viewer's readers on files of any content: the IWI header with its level table and
// texts, and the DDS image of the image window.
#include "DdsImage.h"
#include "IwiInfo.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/corvane-fuzz-viewer-" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    if (const std::optional<vexilla::IwiInfo> info = vexilla::ReadIwiInfo(path)) {
        vexilla::LevelRows(*info);
        vexilla::RowTexts(*info);
        vexilla::DetailTexts(*info, 1);
    }
    const vexilla::DdsLoad load = vexilla::ReadDdsImage(path);
    if (load.ok && load.image.pixels.size() > size) std::abort();
    std::remove(path.c_str());
    return 0;
}
