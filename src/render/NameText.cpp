/*
 * Draws one line of text into an RGBA image with the first listed font that opens. The constructor
 * takes up FreeType and the font once, and Draw sets the size, shortens the text by means of
 * Measure and blends each glyph in. Draw changes the size held in the shared face, so one object
 * must not draw on two threads at once.
 */
#include "NameText.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>

namespace corvane {

namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/TTF/DejaVuSans.ttf",
    "/usr/share/fonts/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeSans.ttf",
};

FT_Face Face(void* face) {
    return static_cast<FT_Face>(face);
}

} // namespace

// A failure leaves face_ null, and Draw then does nothing.
NameText::NameText() {
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) return;
    library_ = library;
    for (const char* path : kFonts) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path, 0, &face) == 0) {
            face_ = face;
            return;
        }
    }
}

NameText::~NameText() {
    // The face goes first, as closing the library would free it too.
    if (face_) FT_Done_Face(Face(face_));
    if (library_) FT_Done_FreeType(static_cast<FT_Library>(library_));
}

// Needs a face with its size set. Advances are in 1/64 pixel, so 640 gives 10.
int NameText::Measure(const std::string& text) const {
    int width = 0;
    for (unsigned char c : text)
        if (FT_Load_Char(Face(face_), c, FT_LOAD_DEFAULT) == 0)
            width += int(Face(face_)->glyph->advance.x >> 6);
    return width;
}

void NameText::Draw(std::vector<uint8_t>& pixels, int width, int height, const std::string& text,
                    int pixelHeight, int centreX, int baseline, int maxWidth, const uint8_t colour[3]) const {
    if (!face_ || text.empty() || pixelHeight < 4) return;
    FT_Face face = Face(face_);
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) return;
    std::string shown = text;
    // Cuts to what fits, then makes room for the dots: with glyphs 10 wide and a limit of 50,
    // "abcdefgh" ends as "ab...". One character always stays.
    while (shown.size() > 1 && Measure(shown) > maxWidth)
        shown.pop_back();
    if (shown.size() < text.size()) {
        while (shown.size() > 1 && Measure(shown + "...") > maxWidth)
            shown.pop_back();
        shown += "...";
    }
    int x = centreX - Measure(shown) / 2;
    for (unsigned char c : shown) {
        if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot glyph = face->glyph;
        const FT_Bitmap& bitmap = glyph->bitmap;
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            // bitmap_top counts upwards from the baseline, rows downwards.
            const int y = baseline - glyph->bitmap_top + int(row);
            if (y < 0 || y >= height) continue;
            for (unsigned column = 0; column < bitmap.width; ++column) {
                const int px = x + glyph->bitmap_left + int(column);
                if (px < 0 || px >= width) continue;
                const int coverage = bitmap.buffer[row * bitmap.pitch + column];
                uint8_t* p = pixels.data() + (size_t(y) * width + px) * 4;
                // Mixes by coverage and leaves alpha alone: 255 over 55 at coverage 128 gives 155.
                for (int k = 0; k < 3; ++k)
                    p[k] = static_cast<uint8_t>((colour[k] * coverage + p[k] * (255 - coverage)) / 255);
            }
        }
        x += int(glyph->advance.x >> 6);
    }
}

} // namespace corvane
