#pragma once

#include "engine/math/Vec2.h"

namespace engine {

// Immediate drawing outside the render queues, for code that already runs
// where GL drawing is allowed (a custom command's callback). Points are
// transformed by the director's current model-view and projection matrices.
// Every primitive is drawn in white with one shared program, set up on first
// use. Main thread only.
namespace DrawPrimitives {

// The outline through count points (back to the first when closed), drawn
// from the caller's array: no array buffer may be bound.
void drawPoly(const Vec2* points, unsigned int count, bool closed);

// Releases the shared program; the next primitive sets it up again.
void free();

} // namespace DrawPrimitives
} // namespace engine
