#pragma once
// Small texture files for the preview's tests: DDS files of one colour, TGA files.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::test {

// A DXT1 DDS file of width x height of one colour (8-bit r, g, b), with levels levels (the
// header says levelsClaimed when not negative) and the data cut to dataBytes when not negative.
std::vector<uint8_t> SolidDxt1(int width, int height, int levels, uint8_t r, uint8_t g, uint8_t b,
                               int levelsClaimed = -1, long dataBytes = -1);
// A DDS header with another format code and some data.
std::vector<uint8_t> DdsWithFormat(uint32_t fourCC);
// A true-colour TGA file of one colour.
std::vector<uint8_t> SolidTga(int width, int height, int bits, uint8_t r, uint8_t g, uint8_t b);

} // namespace corvane::test
