#pragma once

namespace engine {

// Immediate drawing outside the render queues, with a shared program.
namespace DrawPrimitives {

// Releases the shared program; the next primitive sets it up again.
void free();

} // namespace DrawPrimitives
} // namespace engine
