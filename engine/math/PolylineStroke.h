#pragma once

#include "engine/math/Vec2.h"

namespace engine {

// Turns the points offset .. offset + count - 1 of a polyline into the
// triangle-strip vertices of a ribbon of width stroke: vertices[2i] is the
// left edge and vertices[2i + 1] the right edge of point i. vertices must hold
// two entries per point. Then untwists quads whose edges cross, starting one
// pair before offset so that an appended tail joins the old strip. Nothing
// happens when offset + count <= 1.
void engVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                            unsigned int count);

// True, with *T the position of the crossing along AB (0 at A, 1 at B), when
// line CD crosses line AB. False when A equals B, C equals D or the lines are
// parallel.
bool engVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy,
                            float* T);

} // namespace engine
