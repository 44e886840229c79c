#include "app/playthrough/ChildFinger.h"

#include <algorithm>
#include <cmath>

namespace playthrough {

namespace {

// A well-mixed 64-bit number from another (a step of the splitmix sequence).
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// The range a middle may take so that a piece `size` long overlaps a place
// from `low` to `high` by `least` at least; the middle of the place alone
// when the two are too short for that.
void overlapRange(float low, float high, float size, float least, float* from, float* to) {
    const float most = std::min(least, std::min(size, high - low) / 2.0f);
    *from = low - size / 2.0f + most;
    *to = high + size / 2.0f - most;
}

} // namespace

uint32_t levelSeed(int levelId) { return 0x9E3779B9u ^ static_cast<uint32_t>(levelId) * 2654435761u; }

void ChildFinger::startPlay(uint32_t seed) {
    _seed = mix(seed);
    _move = 0;
    _drawn = 0;
}

void ChildFinger::nextMove() {
    ++_move;
    _drawn = 0;
}

float ChildFinger::draw() {
    const uint64_t bits = mix(_seed ^ mix(_move * 0x100000001B3ull + _drawn++));
    // The upper 24 bits: every value is a float exactly, below 1.
    return static_cast<float>(bits >> 40) / static_cast<float>(1u << 24);
}

bool ChildFinger::pick(const std::vector<engine::Vec2>& points, engine::Vec2* at) {
    if (points.empty()) return false;
    const size_t index = std::min(points.size() - 1, static_cast<size_t>(draw() * static_cast<float>(points.size())));
    *at = points[index];
    return true;
}

bool ChildFinger::dropOffset(const engine::Rect& place, const engine::Size& piece, const engine::Rect& reach,
                             const engine::Vec2& exact, const engine::Vec2& from, float travel,
                             engine::Vec2* offset) {
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    overlapRange(place.getMinX(), place.getMaxX(), piece.width, kLeastOverlap, &left, &right);
    overlapRange(place.getMinY(), place.getMaxY(), piece.height, kLeastOverlap, &bottom, &top);
    left = std::max(left, reach.getMinX());
    right = std::min(right, reach.getMaxX());
    bottom = std::max(bottom, reach.getMinY());
    top = std::min(top, reach.getMaxY());
    if (left > right || bottom > top) return false;
    drawIn(left, right, bottom, top, engine::Vec2(place.getMidX(), place.getMidY()), exact, from, travel, offset);
    return true;
}

void ChildFinger::drawIn(float left, float right, float bottom, float top, const engine::Vec2& middle,
                         const engine::Vec2& exact, const engine::Vec2& from, float travel, engine::Vec2* offset) {
    engine::Vec2 best;
    float farthest = -1.0f;
    // A few draws at most: the region is wider than a point unless it is a
    // line or a point, and then that is where the child lets go.
    const auto consider = [&](const engine::Vec2& at) {
        if (at.distance(exact) < 1.0f) return false;
        const float away = at.distance(from);
        if (away > farthest) {
            farthest = away;
            best = at;
        }
        return away >= travel;
    };
    bool found = false;
    for (int tries = 0; tries < 64 && !found; ++tries) {
        found = consider(engine::Vec2(left + (right - left) * draw(), bottom + (top - bottom) * draw()));
    }
    // No draw far enough from where the finger took the piece: the
    // region's corner farthest from it.
    for (const engine::Vec2& corner : {engine::Vec2(left, bottom), engine::Vec2(right, bottom), engine::Vec2(left, top),
                                       engine::Vec2(right, top)}) {
        if (!found) consider(corner);
    }
    if (farthest < 0.0f) best = engine::Vec2((left + right) / 2.0f, (bottom + top) / 2.0f);
    *offset = best - middle;
}

bool ChildFinger::letsGoAbove() { return !_exact && draw() < 1.0f / 3.0f; }

bool ChildFinger::aboveOffset(const engine::Rect& place, const engine::Size& piece, float rise,
                              const engine::Rect& reach, const engine::Vec2& from, float travel,
                              engine::Vec2* offset) {
    // The middle over the place; the lower edge a little above its top.
    const float left = std::max(place.getMinX(), reach.getMinX());
    const float right = std::min(place.getMaxX(), reach.getMaxX());
    const float bottom = std::max(place.getMaxY() + kLeastOverlap + piece.height / 2.0f, reach.getMinY());
    const float top = std::min(place.getMaxY() + rise + piece.height / 2.0f, reach.getMaxY());
    if (left > right || bottom > top) return false;
    // Nothing to keep clear of but where the finger took the piece: the
    // computed point lies over the place, not above it.
    const engine::Vec2 middle(place.getMidX(), place.getMidY());
    drawIn(left, right, bottom, top, middle, middle, from, travel, offset);
    return true;
}

} // namespace playthrough
