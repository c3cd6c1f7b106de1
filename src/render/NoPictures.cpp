// A build without the pictures (CORVANE_RENDER=OFF): every picture fails, saying so.

#include "Offscreen.h"
#include "Picture.h"

namespace corvane {

namespace {

// Shared by MakeCurrent and DrawPicture, so both fail with the same words.
const char* const kNoPictures =
    "This build makes no pictures: it was built without OpenGL (CORVANE_RENDER=OFF).";

} // namespace

// Empty, but it must be defined: the session's destructor below needs the complete type.
struct OffscreenSession::Context {};

OffscreenSession::OffscreenSession() : id_(0) {}
OffscreenSession::~OffscreenSession() = default;

Status OffscreenSession::MakeCurrent(int, int) {
    return Fail(kNoPictures);
}

// Empty whatever size is asked for, so callers must not index into it.
std::vector<uint8_t> OffscreenSession::ReadPixels(int, int) const {
    return {};
}

void* OffscreenSession::ProcAddress(const char*) {
    return nullptr;
}

Result<RgbaImage> DrawPicture(OffscreenSession&, const CXmodel&, const std::string&, const PictureOptions&) {
    return Fail(kNoPictures);
}

} // namespace corvane
