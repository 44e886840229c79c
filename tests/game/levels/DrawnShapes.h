#pragma once

// Shapes of what a level draws, for tests that check where texts lie: a
// node's rectangle as it lies on the screen (turned with its ancestors), and
// the plate of a weight's picture on which its number is written. The
// plates are read off the drawings (assets/art/level/box.svg, boxmetal.svg,
// balloon_weight.svg), in the units of those drawings, 64 wide: the dark
// plate in the middle of a box or a metal box, the round of a balloon inside
// its rim (where its dark plate lies).

#include "engine/director/Director.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"
#include "engine/shell/GLView.h"
#include "game/levels/objects/Weight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>

namespace drawnshapes {

using Quad = std::array<engine::Vec2, 4>;

// The node's content rectangle in world space (design units).
inline Quad worldQuad(engine::Node* node) {
    const engine::Size size = node->getContentSize();
    return {node->convertToWorldSpace(engine::Vec2(0, 0)), node->convertToWorldSpace(engine::Vec2(size.width, 0)),
            node->convertToWorldSpace(engine::Vec2(size.width, size.height)),
            node->convertToWorldSpace(engine::Vec2(0, size.height))};
}

// Whether two (turned) rectangles share more than `slack` along every
// direction that could part them: the sides of both.
inline bool quadsMeet(const Quad& a, const Quad& b, float slack = 0.5f) {
    for (const Quad* quad : {&a, &b}) {
        for (int i = 0; i < 4; ++i) {
            const engine::Vec2 edge = (*quad)[(i + 1) % 4] - (*quad)[i];
            const float length = std::hypot(edge.x, edge.y);
            if (length <= 0.0f) continue;
            const engine::Vec2 axis(-edge.y / length, edge.x / length);
            float aLow = std::numeric_limits<float>::max(), aHigh = -aLow, bLow = aLow, bHigh = -aLow;
            for (const engine::Vec2& p : a) {
                aLow = std::min(aLow, p.dot(axis));
                aHigh = std::max(aHigh, p.dot(axis));
            }
            for (const engine::Vec2& p : b) {
                bLow = std::min(bLow, p.dot(axis));
                bHigh = std::max(bHigh, p.dot(axis));
            }
            if (std::min(aHigh, bHigh) - std::max(aLow, bLow) <= slack) return false;
        }
    }
    return true;
}

// Whether the node's rectangle lies within the other's (both turned as they
// are drawn), to `slack` design units.
inline bool quadWithin(engine::Node* inner, engine::Node* outer, float slack = 0.5f) {
    const engine::Size size = outer->getContentSize();
    for (const engine::Vec2& corner : worldQuad(inner)) {
        const engine::Vec2 p = outer->convertToNodeSpace(corner);
        if (p.x < -slack || p.y < -slack || p.x > size.width + slack || p.y > size.height + slack) return false;
    }
    return true;
}

// Whether a sibling is drawn before the other: under it where they meet.
inline bool drawnBefore(engine::Node* node, engine::Node* other) {
    if (node->getParent() != other->getParent()) return false;
    if (node->getLocalZOrder() != other->getLocalZOrder()) return node->getLocalZOrder() < other->getLocalZOrder();
    const auto& siblings = node->getParent()->getChildren();
    return std::find(siblings.begin(), siblings.end(), node) < std::find(siblings.begin(), siblings.end(), other);
}

// Whether a box of world points (a number's ink) lies on the plate of the
// weight's picture; otherwise why not, in the drawing's units.
inline ::testing::AssertionResult onPlate(Weight* weight, const engine::Rect& ink) {
    const engine::Size size = weight->getContentSize();
    const float unit = size.width / 64.0f; // the drawing's unit in the picture's points
    float left = std::numeric_limits<float>::max(), bottom = left, right = -left, top = -left;
    for (const engine::Vec2& corner : {engine::Vec2(ink.getMinX(), ink.getMinY()), engine::Vec2(ink.getMaxX(), ink.getMinY()),
                                       engine::Vec2(ink.getMaxX(), ink.getMaxY()), engine::Vec2(ink.getMinX(), ink.getMaxY())}) {
        const engine::Vec2 p = weight->convertToNodeSpace(corner) / unit;
        left = std::min(left, p.x);
        right = std::max(right, p.x);
        bottom = std::min(bottom, p.y);
        top = std::max(top, p.y);
    }
    const engine::Rect inPicture(left, bottom, right - left, top - bottom);
    std::ostringstream where;
    where << "the number of " << weight->getValue() << " inks x " << inPicture.getMinX() << ".."
          << inPicture.getMaxX() << ", y " << inPicture.getMinY() << ".." << inPicture.getMaxY();
    if (dynamic_cast<FlyingWeight*>(weight)) {
        // The round: its middle 30 units under the top of the 80-unit-high
        // drawing, 24 by 26 units inside the rim.
        for (float x : {inPicture.getMinX(), inPicture.getMaxX()}) {
            for (float y : {inPicture.getMinY(), inPicture.getMaxY()}) {
                const float dx = (x - 32.0f) / 24.0f, dy = (y - 50.0f) / 26.0f;
                if (dx * dx + dy * dy > 1.0f) {
                    return ::testing::AssertionFailure() << where.str() << ", out of the balloon's round";
                }
            }
        }
        return ::testing::AssertionSuccess();
    }
    // A box's dark plate: 12 to 52 both ways; a metal box's: 8 to 56 across,
    // 10 to 54 up.
    const bool metal = std::abs(weight->getValue()) > 20;
    const float plateLeft = metal ? 8.0f : 12.0f, plateRight = metal ? 56.0f : 52.0f;
    const float low = metal ? 10.0f : 12.0f, high = metal ? 54.0f : 52.0f;
    if (inPicture.getMinX() < plateLeft || inPicture.getMaxX() > plateRight || inPicture.getMinY() < low ||
        inPicture.getMaxY() > high) {
        return ::testing::AssertionFailure() << where.str() << ", off its plate (" << plateLeft << ".." << plateRight
                                             << " x " << low << ".." << high << ")";
    }
    return ::testing::AssertionSuccess();
}

// A box of window pixels (bottom left origin), as the legibility check
// reports a text's ink, in world points.
inline engine::Rect pixelsToWorld(engine::Director* director, const engine::Rect& pixels) {
    engine::GLView* view = director->getOpenGLView();
    const engine::Vec2 origin = view->getViewPortRect().origin;
    return engine::Rect((pixels.getMinX() - origin.x) / view->getScaleX(), (pixels.getMinY() - origin.y) / view->getScaleY(),
                        pixels.size.width / view->getScaleX(), pixels.size.height / view->getScaleY());
}

} // namespace drawnshapes
