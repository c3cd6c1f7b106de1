/*
 * Gives each thread an OpenGL context that draws into a framebuffer without a window or display
 * server. MakeCurrent sets up EGL on first use, makes the thread's context if it has none and fits
 * the framebuffer to the size; drawing and ReadPixels follow on that same thread. The display and
 * the list of contexts are shared under a mutex, while each thread finds its own context through
 * thread-local variables.
 */
#include "Offscreen.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>
#define GL_GLEXT_PROTOTYPES
#include <GL/gl.h>
#include <GL/glext.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace corvane {

// One thread's context and its framebuffer.
struct OffscreenSession::Context {
    std::thread::id thread;
    EGLContext context = EGL_NO_CONTEXT;
    GLuint framebuffer = 0;
    GLuint renderbuffers[2] = {0, 0}; // colour, depth
    // The size of the present storage; 0 x 0 when there is none to use.
    int width = 0, height = 0;
};

namespace {

// The calling thread's context, and the session (by its number) that made it.
thread_local OffscreenSession::Context* tCurrent = nullptr;
// A number and not the session's address, which a later session could be given again while this
// thread still holds a pointer to a destroyed context.
thread_local uint64_t tSession = 0;
std::atomic<uint64_t> gSessions{0};

} // namespace

// Numbers start at 1, so a new thread's 0 matches no session.
OffscreenSession::OffscreenSession() : id_(++gSessions) {}

OffscreenSession::~OffscreenSession() {
    // Without a display no context was made, so there is nothing to release.
    if (!display_) return;
    EGLDisplay display = static_cast<EGLDisplay>(display_);
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    for (const auto& context : contexts_)
        eglDestroyContext(display, context->context);
    eglTerminate(display);
}

void* OffscreenSession::ProcAddress(const char* name) {
    return reinterpret_cast<void*>(eglGetProcAddress(name));
}

// Runs once per session and keeps its outcome: later calls repeat the first failure without asking
// EGL again. The caller must hold the mutex.
Status OffscreenSession::Initialize() {
    if (initialized_) {
        if (failure_.empty()) return {};
        return Fail(failure_);
    }
    initialized_ = true;
    // An extension's function has to be looked up at run time.
    auto platformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    EGLDisplay display = platformDisplay
                             ? platformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)
                             : EGL_NO_DISPLAY;
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, &major, &minor)) {
        failure_ = "No OpenGL without a display: EGL's surfaceless platform (Mesa) is not available.";
        return Fail(failure_);
    }
    const char* extensions = eglQueryString(display, EGL_EXTENSIONS);
    if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context") ||
        !std::strstr(extensions, "EGL_KHR_no_config_context")) {
        eglTerminate(display);
        failure_ = "No OpenGL without a display: EGL offers no surfaceless OpenGL context.";
        return Fail(failure_);
    }
    // Set only on success, so the destructor doesn't terminate a display that was already given up
    // above.
    display_ = display;
    return {};
}

Status OffscreenSession::MakeCurrent(int width, int height) {
    // A thread that has its context takes no lock.
    Context* context = tSession == id_ ? tCurrent : nullptr;
    if (!context) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (Status ready = Initialize(); !ready) return ready;
        EGLDisplay display = static_cast<EGLDisplay>(display_);
        // A context of the compatibility profile: the drawing is fixed-function OpenGL. The API
        // is chosen per thread (else a thread's context would be OpenGL ES).
        if (!eglBindAPI(EGL_OPENGL_API)) return Fail("No OpenGL without a display: EGL offers no OpenGL.");
        const EGLint attributes[] = {EGL_NONE};
        EGLContext made = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
        if (made == EGL_NO_CONTEXT)
            return Fail("No OpenGL without a display: EGL made no context (error 0x" +
                        std::to_string(eglGetError()) + ").");
        // Listed before it is made current, so the destructor frees it even if that step fails.
        // The list holds pointers, so its growth doesn't move the contexts other threads use.
        contexts_.push_back(std::make_unique<Context>());
        context = contexts_.back().get();
        context->thread = std::this_thread::get_id();
        context->context = made;
        if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, made))
            return Fail("No OpenGL without a display: its context cannot be made current.");
        // Remembered only once it is current; after a failure the next call starts afresh.
        tCurrent = context;
        tSession = id_;
    }
    // Pictures of one size in a row reuse the same storage.
    if (context->width != width || context->height != height) {
        if (context->framebuffer) {
            glDeleteFramebuffers(1, &context->framebuffer);
            glDeleteRenderbuffers(2, context->renderbuffers);
        }
        glGenFramebuffers(1, &context->framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, context->framebuffer);
        glGenRenderbuffers(2, context->renderbuffers);
        glBindRenderbuffer(GL_RENDERBUFFER, context->renderbuffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  context->renderbuffers[0]);
        glBindRenderbuffer(GL_RENDERBUFFER, context->renderbuffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                  context->renderbuffers[1]);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            // Forgetting the size makes the next call build the framebuffer anew instead of using
            // the incomplete one.
            context->width = context->height = 0;
            return Fail("No picture of " + std::to_string(width) + " x " + std::to_string(height) +
                        " pixels can be drawn offscreen.");
        }
        context->width = width;
        context->height = height;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, context->framebuffer);
    return {};
}

// Expects MakeCurrent to have succeeded on this thread with the same size.
std::vector<uint8_t> OffscreenSession::ReadPixels(int width, int height) const {
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    glFinish();
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // OpenGL's rows run bottom up.
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> line(row);
    // Swaps rows from both ends inwards: with 5 rows, 0 and 4, then 1 and 3, while row 2 stays.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = pixels.data() + size_t(y) * row;
        uint8_t* bottom = pixels.data() + size_t(height - 1 - y) * row;
        std::memcpy(line.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, line.data(), row);
    }
    return pixels;
}

} // namespace corvane
