#pragma once
// OpenGL with no display: a context of Mesa's surfaceless EGL platform per thread, drawing into
// a framebuffer of its own, read back as RGBA pixels. The contexts of a run live in one
// OffscreenSession.

#include "model/Result.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace corvane {

class OffscreenSession {
  public:
    OffscreenSession();
    ~OffscreenSession();
    OffscreenSession(const OffscreenSession&) = delete;
    OffscreenSession& operator=(const OffscreenSession&) = delete;

    // Makes the calling thread's context current with a framebuffer of width x height (made on
    // first use); fails, saying why, when no context can be made.
    Status MakeCurrent(int width, int height);
    // The framebuffer's pixels, RGBA, the top row first.
    std::vector<uint8_t> ReadPixels(int width, int height) const;
    // A GL entry point, for the drawing's extensions.
    static void* ProcAddress(const char* name);

    struct Context;

  private:
    Status Initialize();

    const uint64_t id_;
    std::mutex mutex_;
    void* display_ = nullptr;
    bool initialized_ = false;
    std::string failure_;
    std::vector<std::unique_ptr<Context>> contexts_;
};

} // namespace corvane
