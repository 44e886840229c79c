#include "engine/math/PolylineStroke.h"

#include <cmath>

namespace engine {

namespace {

// 70 and 170 degrees in radians.
constexpr float kBisectorPerpLimit = 1.2217305f;
constexpr float kBisectorLimit = 2.9670596f;

} // namespace

void engVertexLineToPolygon(const Vec2* points, float stroke, Vec2* vertices, unsigned int offset,
                            unsigned int count) {
    const unsigned int n = offset + count;
    if (n <= 1) return;

    const float half = stroke * 0.5f;
    const unsigned int last = n - 1;

    for (unsigned int i = offset; i < n; ++i) {
        const Vec2 p1 = points[i];
        Vec2 side;

        if (i == 0) {
            const Vec2 u = (p1 - points[1]).getNormalized();
            side = u.getPerp();
        } else if (i == last) {
            const Vec2 u = (points[i - 1] - p1).getNormalized();
            side = u.getPerp();
        } else {
            const Vec2 p0 = points[i - 1];
            const Vec2 p2 = points[i + 1];
            const Vec2 toNext = (p2 - p1).getNormalized();
            const Vec2 toPrev = (p0 - p1).getNormalized();
            const float angle = std::acos(toNext.dot(toPrev));

            const Vec2 mid = (toNext + toPrev) * 0.5f;
            if (angle < kBisectorPerpLimit) {
                // Sharp turn: the ribbon edge runs across the bisector.
                side = mid.getNormalized().getPerp();
            } else if (angle < kBisectorLimit) {
                side = mid.getNormalized();
            } else {
                // Nearly straight (or a degenerate angle): use the chord.
                side = (p2 - p0).getNormalized().getPerp();
            }
        }

        vertices[i * 2] = p1 + side * half;
        vertices[i * 2 + 1] = p1 - side * half;
    }

    // Swap a pair whose quad with the previous pair would be twisted. Each
    // swap is seen by the test of the next pair.
    for (unsigned int i = offset == 0 ? 0 : offset - 1; i < last; ++i) {
        const unsigned int idx = i * 2;
        const Vec2 p1 = vertices[idx];
        const Vec2 p2 = vertices[idx + 1];
        const Vec2 p3 = vertices[idx + 2];
        const Vec2 p4 = vertices[idx + 3];

        float t = 0.0f;
        bool fix = !engVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &t);
        if (!fix && (t < 0.0f || t > 1.0f)) fix = true;

        if (fix) {
            vertices[idx + 2] = p4;
            vertices[idx + 3] = p3;
        }
    }
}

bool engVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx, float Dy,
                            float* T) {
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) return false;

    // Move A to the origin.
    Bx -= Ax;
    By -= Ay;
    Cx -= Ax;
    Cy -= Ay;
    Dx -= Ax;
    Dy -= Ay;

    const float distAB = std::sqrt(Bx * Bx + By * By);

    // Rotate so that AB lies on the positive x axis.
    const float theCos = Bx / distAB;
    const float theSin = By / distAB;
    float newX = Cx * theCos + Cy * theSin;
    Cy = Cy * theCos - Cx * theSin;
    Cx = newX;
    newX = Dx * theCos + Dy * theSin;
    Dy = Dy * theCos - Dx * theSin;
    Dx = newX;

    if (Cy == Dy) return false;

    *T = (Dx + (Cx - Dx) * Dy / (Dy - Cy)) / distAB;
    return true;
}

} // namespace engine
