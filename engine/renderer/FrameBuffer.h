#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

class GLView;

namespace experimental {

// A GL frame buffer with its clear values. Every frame buffer registers
// itself so that the director can clear them all at the start of a frame;
// the default one wraps the frame buffer the GL view renders into.
class FrameBuffer : public Ref {
public:
    // The process-wide default frame buffer, made on the first call with a
    // view (autoreleased; the director retains it). Null without a view.
    static FrameBuffer* getOrCreateDefaultFBO(GLView* view);
    // Clears every registered frame buffer that asks for a per-frame clear.
    static void clearAllFBOs();

    ~FrameBuffer() override;

    bool isDefaultFBO() const { return _isDefault; }

protected:
    FrameBuffer();

    bool _isDefault = false;
};

} // namespace experimental
} // namespace engine
