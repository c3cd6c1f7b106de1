#pragma once
// The binary glTF container (.glb): a 12-byte header, the JSON chunk, then the binary chunk
// when there is a buffer.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

// The header, the JSON chunk (json already padded to a multiple of four bytes) and the binary
// chunk's own header; the binary chunk's bytes (binSize of them) follow.
std::string GlbHead(const std::string& json, size_t binSize);

} // namespace corvane
