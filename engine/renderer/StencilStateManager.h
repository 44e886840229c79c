#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace engine {

// Nested stencil clipping for a node that draws a shape and then its content
// only where the shape was drawn (or, inverted, only where it was not). The
// node queues, in order: a command calling onBeforeVisit, the shape's
// commands, a command calling onAfterDrawStencil, the content's commands and
// a command calling onAfterVisit. Each nesting level owns one bit of the
// stencil buffer, so a clipping inside another draws only where both shapes
// were drawn. The stencil state found before is put back afterwards.
//
// A level deeper than the stencil buffer has bits gets no bit of its own:
// its shape writes nothing and its content is clipped by the enclosing levels
// alone (the first time, a line is logged). Main thread, inside the
// renderer's pass; each onBeforeVisit is matched by one onAfterVisit.
class StencilStateManager {
public:
    StencilStateManager();

    StencilStateManager(const StencilStateManager&) = delete;
    StencilStateManager& operator=(const StencilStateManager&) = delete;

    void onBeforeVisit();
    void onAfterDrawStencil();
    void onAfterVisit();

    // A quad over the whole viewport, drawn with the current stencil settings.
    void drawFullScreenQuadClearStencil();

    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    // The nesting level being drawn: -1 when no clipping is active.
    static int getCurrentLayer();

private:
    bool _inverted = false;
    GLboolean _currentStencilEnabled = GL_FALSE;
    GLuint _currentStencilWriteMask = ~0u;
    GLenum _currentStencilFunc = GL_ALWAYS;
    GLint _currentStencilRef = 0;
    GLuint _currentStencilValueMask = ~0u;
    GLenum _currentStencilFail = GL_KEEP;
    GLenum _currentStencilPassDepthFail = GL_KEEP;
    GLenum _currentStencilPassDepthPass = GL_KEEP;
    GLboolean _currentDepthWriteMask = GL_TRUE;
    // This level's bit together with every enclosing level's.
    GLint _maskLayerLE = 0;
    // Whether this level got a bit of its own.
    bool _hasLayerBit = true;
    bool _reportedTooDeep = false;
};

} // namespace engine
