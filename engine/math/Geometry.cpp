/*
 * Comparison, union and text parsing for sizes and rectangles. The rectangle functions work on min
 * and max edges and turn the result back into origin and size. The parsers all rest on
 * splitWithForm, which takes one brace pair apart; RectFromString first cuts its text into a point
 * form and a size form, then passes each to it. A malformed form ends in a zero value, not an
 * error.
 */
#include "engine/math/Geometry.h"

#include "engine/foundation/Utils.h"

#include <algorithm>
#include <cmath>

namespace engine {

bool Size::equals(const Size& target) const {
    // The difference of two equal infinities is NaN, so sizes with an infinite component are never
    // equal here.
    return std::fabs(width - target.width) < MATH_FLOAT_EPSILON &&
           std::fabs(height - target.height) < MATH_FLOAT_EPSILON;
}

void Rect::setRect(float x, float y, float width, float height) {
    origin.x = x;
    origin.y = y;
    size.width = width;
    size.height = height;
}

bool Rect::equals(const Rect& rect) const {
    return origin.equals(rect.origin) && size.equals(rect.size);
}

bool Rect::intersectsRect(const Rect& rect) const {
    // They are apart when one ends before the other begins on either axis. The strict < keeps
    // shared edges: 0..10 and 10..20 intersect, as 10 < 10 is false.
    return !(getMaxX() < rect.getMinX() || rect.getMaxX() < getMinX() || getMaxY() < rect.getMinY() ||
             rect.getMaxY() < getMinY());
}

namespace ControlUtils {

Rect RectUnion(const Rect& r1, const Rect& r2) {
    const float minX = std::min(r1.getMinX(), r2.getMinX());
    const float minY = std::min(r1.getMinY(), r2.getMinY());
    const float maxX = std::max(r1.getMaxX(), r2.getMaxX());
    const float maxY = std::max(r1.getMaxY(), r2.getMaxY());
    // Edges are turned back into a size: (0, 0, 2, 2) and (5, 1, 1, 1) give (0, 0, 6, 2).
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

} // namespace ControlUtils

bool splitWithForm(const std::string& content, std::vector<std::string>& parts) {
    // Every failure leaves through here, so a failed call also discards pieces the caller's vector
    // held before.
    const auto fail = [&parts]() {
        parts.clear();
        return false;
    };
    if (content.empty()) return fail();

    const size_t left = content.find('{');
    const size_t right = content.find('}');
    if (left == std::string::npos || right == std::string::npos || right < left) return fail();

    const std::string inner = content.substr(left + 1, right - left - 1);
    if (inner.empty()) return fail();
    if (inner.find('{') != std::string::npos || inner.find('}') != std::string::npos) return fail();

    std::vector<std::string> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = inner.find(',', start);
        if (comma == std::string::npos) {
            // After a trailing comma start equals the length, for which substr returns an empty
            // piece; the check below then rejects "{1,}".
            pieces.push_back(inner.substr(start));
            break;
        }
        pieces.push_back(inner.substr(start, comma - start));
        start = comma + 1;
    }

    if (pieces.size() != 2 || pieces[0].empty() || pieces[1].empty()) return fail();

    parts.push_back(pieces[0]);
    parts.push_back(pieces[1]);
    return true;
}

namespace {

float toFloat(const std::string& text) {
    return static_cast<float>(utils::atof(text.c_str()));
}

} // namespace

Vec2 PointFromString(const std::string& str) {
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts)) return Vec2::ZERO;
    return Vec2(toFloat(parts[0]), toFloat(parts[1]));
}

Size SizeFromString(const std::string& str) {
    std::vector<std::string> parts;
    if (!splitWithForm(str, parts)) return Size::ZERO;
    return Size(toFloat(parts[0]), toFloat(parts[1]));
}

Rect RectFromString(const std::string& str) {
    if (str.empty()) return Rect::ZERO;

    const size_t left = str.find('{');
    // The closing brace of the whole form is the third "}".
    size_t right = str.find('}');
    // The npos test also stops npos + 1 from wrapping to 0 and restarting the search at the front.
    for (int i = 0; i < 2 && right != std::string::npos; ++i)
        right = str.find('}', right + 1);
    if (left == std::string::npos || right == std::string::npos || right < left) return Rect::ZERO;

    const std::string content = str.substr(left + 1, right - left - 1);

    // The comma is searched from the first closing brace, which skips the one inside the point.
    // For "{{1,2},{3,4}}" content is "{1,2},{3,4}", the brace is at 4 and the comma at 5, leaving
    // "{1,2}" and "{3,4}".
    size_t split = content.find('}');
    if (split == std::string::npos) return Rect::ZERO;
    split = content.find(',', split);
    if (split == std::string::npos) return Rect::ZERO;

    const std::string pointText = content.substr(0, split);
    const std::string sizeText = content.substr(split + 1);

    std::vector<std::string> pointParts;
    if (!splitWithForm(pointText, pointParts)) return Rect::ZERO;
    std::vector<std::string> sizeParts;
    if (!splitWithForm(sizeText, sizeParts)) return Rect::ZERO;

    return Rect(toFloat(pointParts[0]), toFloat(pointParts[1]), toFloat(sizeParts[0]), toFloat(sizeParts[1]));
}

} // namespace engine
