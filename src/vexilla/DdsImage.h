#pragma once
// The largest level of a DDS file, as the image window uploads it.

#include <cstdint>
#include <string>
#include <vector>

namespace vexilla {

struct DdsImage {
    enum class Kind {
        Dxt1,
        Dxt3,
        Dxt5,  // compressed
        Bgra,  // 4 bytes a pixel, with alpha: blended
        Bgr,   // 3 bytes a pixel
        Alpha, // 1 byte a pixel: blended
        Empty, // a texture with no image
    };
    Kind kind = Kind::Empty;
    int width = 0, height = 0; // as stored
    int uploadWidth = 0;       // 16-bit pixels are read two at a time as one 4-byte pixel
    bool blend = false;
    std::vector<uint8_t> pixels; // the first level's bytes
};

struct DdsLoad {
    bool ok = false;
    std::string error; // empty when the format is just not one the window shows
    DdsImage image;
};

// Reads the file at path. A file that cannot be read, lacks the signature, or holds fewer bytes
// than its first level needs fails with a text for the user; a format the window does not know
// fails without one.
DdsLoad ReadDdsImage(const std::string& path);

} // namespace vexilla
