#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// The frame buffer the engine draws every frame into, in the current OpenGL
// ES 2 context. Either
// - off-screen: a frame buffer object with a colour texture (RGBA 8888 or
//   RGB 565) and, unless the depth format is 0, a depth (or packed
//   depth-stencil) render buffer, sized to the frame in pixels. Presenting
//   draws the colour texture into the window's own frame buffer, scaled to
//   fit it with the aspect ratio kept; a run without a window presents
//   nothing and reads the frame back instead. Or
// - the surface's own frame buffer (name 0), when a window shows the frame
//   at its own size in the same format: nothing is drawn twice and
//   presenting is only the buffer swap.
//
// Every call needs the renderer's context current; the view that owns the
// renderer deletes its GL objects while that context is current. Main thread
// only.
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
    ~EngES2Renderer() = default;

    EngES2Renderer(const EngES2Renderer&) = delete;
    EngES2Renderer& operator=(const EngES2Renderer&) = delete;

    // Creates the off-screen frame buffer names (no storage yet) and binds
    // the frame buffer. False, with a message, when no context is current or
    // GL gives no names. A packed depth-stencil format the context lacks
    // falls back to 16-bit depth.
    bool init(unsigned depthFormat, unsigned pixelFormat, std::string* error);

    // Makes the frame width x height pixels and binds the frame buffer; off
    // screen, allocates its storage. True when it is complete.
    bool resize(int width, int height);

    // Draws the frame into the surface's own frame buffer (true) or off
    // screen (false) from now on, and binds that frame buffer. Off-screen
    // storage is made when first needed and then kept. False when the
    // off-screen frame buffer cannot be made complete.
    bool setDrawsIntoSurface(bool surface);
    bool drawsIntoSurface() const { return _drawsIntoSurface; }

    // Shows the frame in the current surface's own frame buffer of
    // targetWidth x targetHeight pixels. Drawn off screen, the frame is
    // scaled to fit and centred, with black bars where the aspect ratios
    // differ; GL state it touches is put back and the frame's buffer is bound
    // again for the next frame. Drawn into the surface, it is already there.
    void present(int targetWidth, int targetHeight);

    // Tells GL the depth contents are not needed after this frame.
    void discardDepth();

    // The frame's pixels as RGBA 8888, rows from the top. Drawn into the
    // surface, they are read from its back buffer, which holds the frame
    // until the buffers are swapped. False when the frame has no storage or
    // GL refuses the read (the buffer may then hold anything).
    bool readPixels(std::vector<uint8_t>& rgba) const;

    int backingWidth() const { return _backingWidth; }
    int backingHeight() const { return _backingHeight; }
    // The frame buffer the engine draws into: 0 when it is the surface's own.
    unsigned defaultFrameBuffer() const { return _drawsIntoSurface ? 0u : _defaultFramebuffer; }
    // The off-screen colour texture and depth buffer (0 until made).
    unsigned colorRenderBuffer() const { return _colorTexture; }
    unsigned depthBuffer() const { return _depthBuffer; }
    unsigned depthFormat() const { return _depthFormat; }
    unsigned pixelFormat() const { return _pixelFormat; }

    // Deletes the GL objects now; the context must be current.
    void deleteGLObjects();

private:
    bool buildPresentProgram();
    // Storage of the off-screen frame at the backing size; leaves it bound.
    bool allocateStorage();

    int _backingWidth = 0;
    int _backingHeight = 0;
    // The size of the off-screen storage (0 before any).
    int _storageWidth = 0;
    int _storageHeight = 0;
    bool _drawsIntoSurface = false;
    unsigned _depthFormat = kDepthNone;
    unsigned _pixelFormat = kRGBA8;
    unsigned _defaultFramebuffer = 0;
    unsigned _colorTexture = 0;
    unsigned _depthBuffer = 0;
    unsigned _presentProgram = 0;
    int _presentSamplerLocation = -1;
    bool _discardSupported = false;
};

} // namespace engine
