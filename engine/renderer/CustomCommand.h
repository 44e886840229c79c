#pragma once

#include "engine/renderer/RenderCommand.h"

#include <functional>

namespace engine {

// A command that draws through a callback of its owner. The renderer flushes
// its merged triangles before running the callback.
class CustomCommand : public RenderCommand {
public:
    CustomCommand();
    ~CustomCommand() override;

    void init(float globalZOrder, const Mat4& modelViewTransform, uint32_t flags);
    // Only stores the global order.
    void init(float globalZOrder);

    // Runs the draw callback; nothing without one.
    void execute();

    std::function<void()> drawCallback;
};

} // namespace engine
