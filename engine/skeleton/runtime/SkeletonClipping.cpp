/*
 * Cuts triangle lists against one convex polygon and collects the pieces as a new indexed list.
 * skSkeletonClipping_clipStart places the polygon, skSkeletonClipping_clipTriangles can then run
 * for any number of meshes, and either end function drops the polygon. The output arrays belong to
 * the clipping object and are overwritten by the next clipTriangles and emptied at the end, so the
 * caller must use them before that. Within a call, two scratch polygons swap roles from one clip
 * edge to the next.
 */
#include "engine/skeleton/runtime/SkeletonClipping.h"

#include "engine/skeleton/runtime/Skeleton.h"

#include <algorithm>
#include <utility>

namespace {

// Points kept per polygon: x, y, u, v.
constexpr int kPointFloats = 4;
// Output indices are unsigned short, so with this many vertices the highest index is 65534 and
// still fits.
constexpr int kMaxOutputVertices = 65535;

// Twice the signed area of a polygon of x, y pairs; positive when counter-clockwise.
double signedArea(const float* points, int count) {
    double area = 0.0;
    for (int i = 0; i < count; ++i) {
        const int j = (i + 1) % count;
        // The products are taken in double, which keeps small areas accurate far from the origin.
        // The unit square (0,0), (1,0), (1,1), (0,1) sums to 2.
        area += static_cast<double>(points[i * 2]) * points[j * 2 + 1] -
                static_cast<double>(points[j * 2]) * points[i * 2 + 1];
    }
    return area;
}

// Which side of the edge p -> q the point lies on: positive is inside (left).
float side(const float* p, const float* q, const float* point) {
    // A cross product that grows with the distance from the edge, which is what lets clipPolygon
    // find the cut from two of these values. For p (0,0), q (2,0) and point (1,3) it is 6.
    return (q[0] - p[0]) * (point[1] - p[1]) - (q[1] - p[1]) * (point[0] - p[0]);
}

void append(skFloatArray* polygon, const float* point) {
    const int at = polygon->size;
    // A point that finds no room is dropped and nothing is written.
    if (!skFloatArray_setSize(polygon, at + kPointFloats)) {
        return;
    }
    std::copy(point, point + kPointFloats, polygon->items + at);
}

// Sutherland-Hodgman against each edge of the convex counter-clockwise
// polygon; the result is left in *input. Points exactly on an edge count as
// outside, so pieces that only touch the polygon vanish.
void clipPolygon(const skFloatArray* clip, skFloatArray** input, skFloatArray** output) {
    const int edges = clip->size / 2;
    // Fewer than three points enclose nothing, so the remaining edges are skipped and the caller
    // discards the rest.
    for (int e = 0; e < edges && (*input)->size >= 3 * kPointFloats; ++e) {
        const float* p = clip->items + e * 2;
        const float* q = clip->items + ((e + 1) % edges) * 2;
        skFloatArray* in = *input;
        skFloatArray* out = *output;
        // This array still holds the polygon from an earlier step.
        out->size = 0;
        const int points = in->size / kPointFloats;
        for (int i = 0; i < points; ++i) {
            const float* a = in->items + i * kPointFloats;
            const float* b = in->items + ((i + 1) % points) * kPointFloats;
            const float sideA = side(p, q, a);
            const float sideB = side(p, q, b);
            const bool insideA = sideA > 0.0f;
            const bool insideB = sideB > 0.0f;
            if (insideA) {
                append(out, a);
            }
            if (insideA != insideB) {
                // The two sides differ here, one above zero and the other not, so the divisor
                // can't be zero. With sideA 3 and sideB -1, t is 0.75, three quarters of the way
                // from a to b. Texture coordinates are cut by the same fraction.
                const float t = sideA / (sideA - sideB);
                float cut[kPointFloats];
                for (int k = 0; k < kPointFloats; ++k) {
                    cut[k] = a[k] + (b[k] - a[k]) * t;
                }
                append(out, cut);
            }
        }
        // Each result becomes the next edge's input. Only the caller's pointers are exchanged, so
        // the result is in *input whatever the number of edges.
        std::swap(*input, *output);
    }
}

} // namespace

skSkeletonClipping* skSkeletonClipping_create() {
    auto* clipping = new skSkeletonClipping();
    clipping->clippingPolygon = skFloatArray_create(16);
    clipping->clippedVertices = skFloatArray_create(128);
    clipping->clippedUVs = skFloatArray_create(128);
    clipping->clippedTriangles = skShortArray_create(128);
    clipping->scratchIn = skFloatArray_create(64);
    clipping->scratchOut = skFloatArray_create(64);
    return clipping;
}

// The six arrays belong to the clipping object; the clip attachment is only borrowed and is not
// freed.
void skSkeletonClipping_dispose(skSkeletonClipping* clipping) {
    if (!clipping) {
        return;
    }
    skFloatArray_dispose(clipping->clippingPolygon);
    skFloatArray_dispose(clipping->clippedVertices);
    skFloatArray_dispose(clipping->clippedUVs);
    skShortArray_dispose(clipping->clippedTriangles);
    skFloatArray_dispose(clipping->scratchIn);
    skFloatArray_dispose(clipping->scratchOut);
    delete clipping;
}

// A return of 0 has two meanings. With a null argument or another clip active, nothing changes.
// With too few vertices or no room, this clip does become active with an empty polygon, and
// clipTriangles then yields nothing until the clip ends.
int skSkeletonClipping_clipStart(skSkeletonClipping* clipping, const skSlot* slot, skClippingAttachment* clip) {
    if (!clipping || !slot || !clip || clipping->clipAttachment) {
        return 0;
    }
    // The length counts floats, two per vertex.
    const int count = clip->worldVerticesLength / 2;
    clipping->clipAttachment = clip;
    skFloatArray* polygon = clipping->clippingPolygon;
    polygon->size = 0;
    if (count < 3 || !skFloatArray_setSize(polygon, count * 2)) {
        polygon->size = 0;
        return 0;
    }
    skVertexAttachment_computeWorldVertices(clip, slot, 0, count * 2, polygon->items, 0, 2);
    // Clipping needs a counter-clockwise polygon because inside means left of each edge. An area
    // that is not a number fails both tests below and empties the polygon, as a zero area does.
    const double area = signedArea(polygon->items, count);
    if (area < 0.0) {
        // A mirroring bone turns it clockwise.
        for (int i = 0, j = count - 1; i < j; ++i, --j) {
            // x and y move together: with four points, 0 trades with 3 and 1 with 2.
            std::swap(polygon->items[i * 2], polygon->items[j * 2]);
            std::swap(polygon->items[i * 2 + 1], polygon->items[j * 2 + 1]);
        }
    } else if (!(area > 0.0)) {
        // Flattened to nothing: everything it covers is clipped away.
        polygon->size = 0;
    }
    // Also returned when the polygon was emptied for having no area.
    return count;
}

void skSkeletonClipping_clipEnd(skSkeletonClipping* clipping, const skSlot* slot) {
    // The end slot is matched by its shared data, not by the slot instance.
    if (clipping && clipping->clipAttachment && slot && clipping->clipAttachment->endSlot == slot->data) {
        skSkeletonClipping_clipEnd2(clipping);
    }
}

void skSkeletonClipping_clipEnd2(skSkeletonClipping* clipping) {
    if (!clipping || !clipping->clipAttachment) {
        return;
    }
    // Clearing this lets the next clipStart through. The arrays drop only their sizes and are used
    // again.
    clipping->clipAttachment = nullptr;
    clipping->clippingPolygon->size = 0;
    clipping->clippedVertices->size = 0;
    clipping->clippedUVs->size = 0;
    clipping->clippedTriangles->size = 0;
}

bool skSkeletonClipping_isClipping(const skSkeletonClipping* clipping) {
    return clipping && clipping->clipAttachment;
}

void skSkeletonClipping_clipTriangles(skSkeletonClipping* clipping, const float* vertices, int verticesLength,
                                      const unsigned short* triangles, int trianglesLength, const float* uvs,
                                      int stride) {
    if (!clipping) {
        return;
    }
    skFloatArray* outVertices = clipping->clippedVertices;
    skFloatArray* outUVs = clipping->clippedUVs;
    skShortArray* outTriangles = clipping->clippedTriangles;
    // Emptied before the arguments are checked, so a refused call leaves no earlier result behind.
    outVertices->size = 0;
    outUVs->size = 0;
    outTriangles->size = 0;
    // Fewer than 6 floats is less than a triangle: either no clip is active or its polygon was
    // emptied.
    if (!vertices || !triangles || !uvs || stride < 2 || clipping->clippingPolygon->size < 6) {
        return;
    }
    // 20 floats with stride 4 make 5 vertices, so indices 0 to 4 are accepted. A triangle with a
    // higher index is skipped whole.
    const int vertexCount = verticesLength / stride;
    for (int t = 0; t + 2 < trianglesLength; t += 3) {
        const int corners[3] = {triangles[t], triangles[t + 1], triangles[t + 2]};
        if (corners[0] >= vertexCount || corners[1] >= vertexCount || corners[2] >= vertexCount) {
            continue;
        }
        // Taken afresh for each triangle, since clipPolygon may have exchanged these two local
        // pointers.
        skFloatArray* input = clipping->scratchIn;
        skFloatArray* output = clipping->scratchOut;
        input->size = 0;
        for (int corner : corners) {
            const float* position = vertices + corner * stride;
            // Texture coordinates use the same stride as positions; for interleaved x, y, u, v
            // data, uvs is vertices + 2 with stride 4.
            const float* uv = uvs + corner * stride;
            const float point[kPointFloats] = {position[0], position[1], uv[0], uv[1]};
            append(input, point);
        }
        clipPolygon(clipping->clippingPolygon, &input, &output);
        const int points = input->size / kPointFloats;
        if (points < 3) {
            continue;
        }
        // Pieces share no vertices, so this count is the index of the new piece's first vertex.
        const int first = outVertices->size / 2;
        const int at = outTriangles->size;
        // A piece of n points needs n - 2 triangles: 5 points take 9 indices. If anything doesn't
        // fit, the three sizes go back to the last complete piece and the remaining triangles are
        // left out, so indices and vertices still match.
        if (first + points > kMaxOutputVertices || !skFloatArray_setSize(outVertices, (first + points) * 2) ||
            !skFloatArray_setSize(outUVs, (first + points) * 2) ||
            !skShortArray_setSize(outTriangles, at + (points - 2) * 3)) {
            outVertices->size = first * 2;
            outUVs->size = first * 2;
            outTriangles->size = at;
            break;
        }
        for (int i = 0; i < points; ++i) {
            const float* point = input->items + i * kPointFloats;
            outVertices->items[(first + i) * 2] = point[0];
            outVertices->items[(first + i) * 2 + 1] = point[1];
            outUVs->items[(first + i) * 2] = point[2];
            outUVs->items[(first + i) * 2 + 1] = point[3];
        }
        // A fan from the first point.
        unsigned short* fan = outTriangles->items + at;
        // A triangle cut by a convex polygon stays convex, so a fan covers it exactly. With first
        // 10 and 5 points it gives (10,11,12), (10,12,13), (10,13,14).
        for (int i = 1; i + 1 < points; ++i) {
            *fan++ = static_cast<unsigned short>(first);
            *fan++ = static_cast<unsigned short>(first + i);
            *fan++ = static_cast<unsigned short>(first + i + 1);
        }
    }
}
