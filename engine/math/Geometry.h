#pragma once

#include "engine/math/Vec2.h"

#include <string>
#include <vector>

namespace engine {

// Width and height. Same memory layout as Vec2.
class Size {
public:
    float width;
    float height;

    constexpr Size() : width(0.0f), height(0.0f) {}
    constexpr Size(float w, float h) : width(w), height(h) {}
    explicit constexpr Size(const Vec2& point) : width(point.x), height(point.y) {}

    operator Vec2() const { return Vec2(width, height); }
    Size& operator=(const Vec2& point) {
        width = point.x;
        height = point.y;
        return *this;
    }

    void setSize(float w, float h) {
        width = w;
        height = h;
    }

    Size operator+(const Size& right) const { return Size(width + right.width, height + right.height); }
    Size operator-(const Size& right) const { return Size(width - right.width, height - right.height); }
    Size operator*(float a) const { return Size(width * a, height * a); }
    Size operator/(float a) const { return Size(width / a, height / a); }

    // True when both components differ by less than FLT_EPSILON.
    bool equals(const Size& target) const;

    // Exact comparisons; use equals() for the tolerant one.
    bool operator==(const Size& s) const { return width == s.width && height == s.height; }
    bool operator!=(const Size& s) const { return !(*this == s); }

    static const Size ZERO;
};

inline constexpr Size Size::ZERO{0.0f, 0.0f};

static_assert(sizeof(Size) == sizeof(Vec2), "Size and Vec2 are copied into each other bit for bit");

// Axis-aligned rectangle: origin (x, y) and size (width, height).
class Rect {
public:
    Vec2 origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(float x, float y, float width, float height) : origin(x, y), size(width, height) {}
    constexpr Rect(const Vec2& pos, const Size& dimension) : origin(pos), size(dimension) {}

    void setRect(float x, float y, float width, float height);

    float getMinX() const { return origin.x; }
    float getMidX() const { return origin.x + size.width / 2.0f; }
    float getMaxX() const { return origin.x + size.width; }
    float getMinY() const { return origin.y; }
    float getMidY() const { return origin.y + size.height / 2.0f; }
    float getMaxY() const { return origin.y + size.height; }

    // Origins equal by the Vec2 rule and sizes by the Size rule.
    bool equals(const Rect& rect) const;
    // Inclusive on all four edges.
    bool containsPoint(const Vec2& point) const {
        return point.x >= getMinX() && point.x <= getMaxX() && point.y >= getMinY() && point.y <= getMaxY();
    }
    // Rectangles that only touch count as intersecting.
    bool intersectsRect(const Rect& rect) const;

    bool operator==(const Rect& r) const { return origin == r.origin && size == r.size; }
    bool operator!=(const Rect& r) const { return !(*this == r); }

    static const Rect ZERO;
};

inline constexpr Rect Rect::ZERO{0.0f, 0.0f, 0.0f, 0.0f};

namespace ControlUtils {
// Smallest rectangle covering both (by their min and max edges). Negative
// sizes are taken as they are.
Rect RectUnion(const Rect& r1, const Rect& r2);
} // namespace ControlUtils

// Splits the text between the first "{" and the first "}" at every ",".
// Succeeds, appending the two pieces to parts, only when there are exactly two
// non-empty pieces and no nested brace; otherwise clears parts and returns
// false. Text outside the braces is ignored; spaces are kept.
bool splitWithForm(const std::string& content, std::vector<std::string>& parts);

// "{x,y}" to a point; (0, 0) on any failure.
Vec2 PointFromString(const std::string& str);
// "{w,h}" to a size; Size::ZERO on any failure.
Size SizeFromString(const std::string& str);
// "{{x,y},{w,h}}" to a rectangle; Rect::ZERO on any failure.
Rect RectFromString(const std::string& str);

} // namespace engine
