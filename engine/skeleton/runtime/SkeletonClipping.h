#pragma once

// Clips triangles against the convex polygon of a clipping attachment while
// the slots it covers are drawn. Triangles are clipped one by one; each
// surviving piece is fanned into triangles with texture coordinates
// interpolated along the cut edges.

#include "engine/skeleton/runtime/Array.h"

struct skClippingAttachment;
struct skSlot;

struct skSkeletonClipping {
    // The clip polygon in world space, counter-clockwise (x, y pairs).
    skFloatArray* clippingPolygon = nullptr;
    skClippingAttachment* clipAttachment = nullptr;
    // Output of the last clipTriangles: x, y pairs, u, v pairs and indices.
    skFloatArray* clippedVertices = nullptr;
    skFloatArray* clippedUVs = nullptr;
    skShortArray* clippedTriangles = nullptr;
    // Scratch polygons for one triangle.
    skFloatArray* scratchIn = nullptr;
    skFloatArray* scratchOut = nullptr;
};

skSkeletonClipping* skSkeletonClipping_create();
void skSkeletonClipping_dispose(skSkeletonClipping* clipping);
// Starts clipping with the attachment placed by the slot's bone. Ignored
// while another clip is active. Returns the polygon's vertex count.
int skSkeletonClipping_clipStart(skSkeletonClipping* clipping, const skSlot* slot, skClippingAttachment* clip);
// Ends clipping when this slot is the active clip's end slot.
void skSkeletonClipping_clipEnd(skSkeletonClipping* clipping, const skSlot* slot);
// Ends clipping whatever the slot.
void skSkeletonClipping_clipEnd2(skSkeletonClipping* clipping);
bool skSkeletonClipping_isClipping(const skSkeletonClipping* clipping);
// Clips the indexed triangles. Positions and texture coordinates are read
// with `stride` floats between vertices; verticesLength (vertices x stride)
// bounds the indices. The output never exceeds 65,535 vertices.
void skSkeletonClipping_clipTriangles(skSkeletonClipping* clipping, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride);
