#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The frame buffer the engine draws every frame into, in the current OpenGL
// ES 2 context: a default frame buffer object with a colour texture (RGBA
// 8888 or RGB 565) and, unless the depth format is 0, a depth (or packed
// depth-stencil) render buffer, sized to the frame in pixels. Presenting
// draws the colour texture into the window's own frame buffer, scaled to fit
// it with the aspect ratio kept; a run without a window presents nothing and
// reads the frame back instead.
//
// Every call needs the renderer's context current. Main thread only.
class EngES2Renderer {
public:
    // Colour formats of the frame.
    static constexpr unsigned kRGB565 = 0x8D62;
    static constexpr unsigned kRGBA8 = 0x8058;
    // Depth formats: none, 16-bit depth, packed depth 24 with stencil 8.
    static constexpr unsigned kDepthNone = 0;
    static constexpr unsigned kDepth16 = 0x81A5;
    static constexpr unsigned kDepth24Stencil8 = 0x88F0;

    EngES2Renderer() = default;
    // Deletes the GL objects when their context is still current.
    ~EngES2Renderer();

    EngES2Renderer(const EngES2Renderer&) = delete;
    EngES2Renderer& operator=(const EngES2Renderer&) = delete;

    // Creates the frame buffer names (no storage yet) and binds the frame
    // buffer. False, with a message, when GL gives no names. A packed
    // depth-stencil format the context lacks falls back to 16-bit depth.
    bool init(unsigned depthFormat, unsigned pixelFormat, std::string* error);

    // Allocates storage for a frame of width x height pixels and binds the
    // frame buffer; true when it is complete.
    bool resize(int width, int height);

    // Draws the frame into the current surface's own frame buffer (name 0)
    // of targetWidth x targetHeight pixels, scaled to fit and centred, with
    // black bars where the aspect ratios differ; GL state it touches is put
    // back and the frame buffer is bound again for the next frame.
    void present(int targetWidth, int targetHeight);

    // Tells GL the depth contents are not needed after this frame.
    void discardDepth();

    // The frame's pixels as RGBA 8888, rows from the top. False when the
    // frame has no storage or GL refuses the read.
    bool readPixels(std::vector<uint8_t>& rgba) const;

    int backingWidth() const { return _backingWidth; }
    int backingHeight() const { return _backingHeight; }
    unsigned defaultFrameBuffer() const { return _defaultFramebuffer; }
    unsigned colorRenderBuffer() const { return _colorTexture; }
    unsigned depthBuffer() const { return _depthBuffer; }
    unsigned depthFormat() const { return _depthFormat; }
    unsigned pixelFormat() const { return _pixelFormat; }

    // Deletes the GL objects now; the context must be current.
    void deleteGLObjects();

private:
    bool buildPresentProgram();

    int _backingWidth = 0;
    int _backingHeight = 0;
    unsigned _depthFormat = kDepthNone;
    unsigned _pixelFormat = kRGBA8;
    unsigned _defaultFramebuffer = 0;
    unsigned _colorTexture = 0;
    unsigned _depthBuffer = 0;
    unsigned _presentProgram = 0;
    int _presentSamplerLocation = -1;
    bool _discardSupported = false;
    void* _context = nullptr; // the EGL context the objects live in
};

} // namespace engine
