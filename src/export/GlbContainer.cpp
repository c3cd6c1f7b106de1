/*
 * Builds the start of a .glb file as one string, with both length fields worked out in advance so
 * that the caller can append the binary bytes.
 */
#include "GlbContainer.h"

#include <cstring>

namespace corvane {

namespace {

void Put32(std::string& out, uint32_t value) {
    char bytes[4];
    std::memcpy(bytes, &value, 4);
    out.append(bytes, 4);
}

} // namespace

std::string GlbHead(const std::string& json, size_t binSize) {
    std::string glb = "glTF";
    Put32(glb, 2);
    const size_t binChunk = binSize == 0 ? 0 : 8 + binSize;
    // 100 bytes of JSON and 40 binary bytes give 12 + 8 + 100 + 48 = 168.
    Put32(glb, static_cast<uint32_t>(12 + 8 + json.size() + binChunk));
    Put32(glb, static_cast<uint32_t>(json.size()));
    glb += "JSON";
    glb += json;
    if (binChunk) {
        Put32(glb, static_cast<uint32_t>(binSize));
        glb.append("BIN\0", 4);
    }
    return glb;
}

} // namespace corvane
