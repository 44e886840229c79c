#pragma once

#include <string>

namespace engine {

// OpenGL ES 2.0 contexts with no window, made through EGL: the one place that
// sets them up, for the headless view and for programs that draw off-screen
// (tests, benchmarks). The display is Mesa's surfaceless platform when the
// EGL library offers it, otherwise the default display; displays are shared
// by the whole process and stay initialised.
//
// Handles are EGL's, kept as plain pointers so that no EGL header leaks out.
class HeadlessEGL {
public:
    // The bits asked of the EGL config (single-sampled).
    struct ConfigBits {
        int red = 8;
        int green = 8;
        int blue = 8;
        int alpha = 8;
        int depth = 24;
        int stencil = 8;
    };

    // Which surface the context gets.
    enum class Surface {
        NoneFirst,    // none where the display allows it, else a pbuffer
        PbufferFirst, // a pbuffer where the display offers one, else none
    };

    struct Context {
        void* display = nullptr;
        void* context = nullptr;
        void* surface = nullptr; // null: the context has no surface
    };

    enum class Result {
        Ready,     // made and current
        NoDisplay, // no EGL display could be had at all
        Failed,    // a display exists, but the context could not be made
    };

    // Makes a context and makes it current, finishing the work of the context
    // that was current before. A pbuffer is pbufferWidth x pbufferHeight.
    // On failure *context is left empty and *message says why; on success
    // *message says how the context was made.
    static Result create(const ConfigBits& bits, Surface surface, int pbufferWidth, int pbufferHeight,
                         Context* context, std::string* message);

    // Releases the context (and its surface), taking it off this thread first
    // when it is current.
    static void destroy(Context& context);

    static bool isCurrent(const Context& context);
    static bool makeCurrent(const Context& context);
};

} // namespace engine
