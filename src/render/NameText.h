#pragma once
// A line of text drawn into RGBA pixels with FreeType, for the names under the pictures. The
// font is the system's DejaVu Sans (fonts-dejavu-core) or another sans font found in the usual
// places; without one no text is drawn.

#include <cstdint>
#include <string>
#include <vector>

namespace corvane {

class NameText {
  public:
    NameText();
    ~NameText();
    NameText(const NameText&) = delete;
    NameText& operator=(const NameText&) = delete;

    bool hasFont() const { return face_ != nullptr; }
    // Draws text as one line of pixelHeight pixels, in colour
    // (r, g, b), into pixels (width x height RGBA, top row first), centred on centreX and with
    // its baseline at baseline. Text wider than maxWidth is cut short with "...".
    void Draw(std::vector<uint8_t>& pixels, int width, int height, const std::string& text, int pixelHeight,
              int centreX, int baseline, int maxWidth, const uint8_t colour[3]) const;

  private:
    // The width of text in pixels at the size set.
    int Measure(const std::string& text) const;

    void* library_ = nullptr;
    void* face_ = nullptr;
};

} // namespace corvane
