#include "game/tips/HandRoom.h"

#include "engine/math/AffineTransform.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Node.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>
#include <utility>

namespace handroom {

namespace {

// A rectangle of the node's own space, in `space` (an ancestor of it, or
// any node: both go through the world).
engine::Rect boxIn(engine::Node* node, engine::Node* space, const engine::Rect& rect) {
    return engine::RectApplyTransform(rect, space->getWorldToNodeTransform() * node->getNodeToWorldTransform());
}

void collect(engine::Node* node, engine::Node* space, const engine::Node* skip, std::vector<engine::Rect>* boxes) {
    if (node == skip || !node->isVisible()) return;
    if (auto* label = dynamic_cast<engine::Label*>(node)) {
        if (!label->getString().empty() && label->getOpacity() > 0) {
            const engine::Size size = label->getContentSize();
            boxes->push_back(boxIn(label, space, engine::Rect(0, 0, size.width, size.height)));
        }
    }
    for (engine::Node* child : node->getChildren()) collect(child, space, skip, boxes);
}

// How many hand widths, in steps of a quarter, the search looks aside and
// up or down.
constexpr int kAside = 12;
constexpr int kUpDown = 16;

} // namespace

std::vector<engine::Rect> numbersIn(engine::Node* root, engine::Node* space, const engine::Node* skip) {
    std::vector<engine::Rect> boxes;
    // The root's own visibility is left aside: a scene is drawn whatever it
    // says of itself.
    if (root && space) {
        for (engine::Node* child : root->getChildren()) collect(child, space, skip, &boxes);
    }
    return boxes;
}

engine::Rect handAround(engine::Node* node, engine::Node* skeleton, engine::Node* space, const engine::Vec2& tip) {
    if (!node || !skeleton || !space) return engine::Rect();
    engine::Rect pose = skeleton->getBoundingBox();
    if (!(pose.size.width > 0.0f)) return engine::Rect();
    pose.size.height *= 1.3f;
    const engine::Rect box = boxIn(node, space, pose);
    return engine::Rect(box.origin - tip, box.size);
}

engine::Rect windowIn(engine::Node* space) {
    if (!space || !engine::hasEngineServices()) return engine::Rect();
    const engine::Size size = engine::services().winSize;
    const engine::Vec2 a = space->convertToNodeSpace(engine::Vec2(0.0f, 0.0f));
    const engine::Vec2 b = space->convertToNodeSpace(engine::Vec2(size.width, size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

bool Room::clearAt(const engine::Vec2& tip) const {
    if (window.size.width > 0.0f && !window.containsPoint(tip)) return false;
    const engine::Rect there(hand.origin + tip - engine::Vec2(margin, margin),
                             engine::Size(hand.size.width + 2.0f * margin, hand.size.height + 2.0f * margin));
    return std::none_of(numbers.begin(), numbers.end(),
                        [&there](const engine::Rect& number) { return there.intersectsRect(number); });
}

bool Room::clearWay(const engine::Vec2& a, const engine::Vec2& b) const {
    // Looks every half step: no number is thinner than that.
    const float length = (b - a).length();
    const int looks = std::max(1, static_cast<int>(std::ceil(length / (0.5f * step))));
    for (int k = 0; k <= looks; ++k) {
        if (!clearAt(a + (b - a) * (static_cast<float>(k) / static_cast<float>(looks)))) return false;
    }
    return true;
}

std::vector<engine::Vec2> Room::nearestClear(const engine::Vec2& at, size_t most) const {
    std::vector<engine::Vec2> offsets;
    for (int i = -kAside; i <= kAside; ++i) {
        for (int j = -kUpDown; j <= kUpDown; ++j) {
            offsets.emplace_back(static_cast<float>(i) * step, static_cast<float>(j) * step);
        }
    }
    std::stable_sort(offsets.begin(), offsets.end(),
                     [](const engine::Vec2& a, const engine::Vec2& b) { return a.lengthSquared() < b.lengthSquared(); });
    std::vector<engine::Vec2> found;
    for (const engine::Vec2& offset : offsets) {
        if (found.size() >= most) break;
        if (clearAt(at + offset)) found.push_back(at + offset);
    }
    return found;
}

std::vector<engine::Vec2> Room::way(const engine::Vec2& from, const engine::Vec2& to) const {
    if (!(step > 0.0f)) return {};
    const std::vector<engine::Vec2> starts = nearestClear(from, 24);
    const std::vector<engine::Vec2> ends = nearestClear(to, 24);
    if (starts.empty() || ends.empty()) return {};
    // A straight way between two of the nearest, the nearest pair first,
    // each within a hand's width of the nearest: the hand points beside
    // the piece, not at some place across the board.
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t i = 0; i < starts.size(); ++i) {
        for (size_t j = 0; j < ends.size(); ++j) pairs.emplace_back(i, j);
    }
    const auto cost = [&](const std::pair<size_t, size_t>& p) {
        return (starts[p.first] - from).length() + (ends[p.second] - to).length();
    };
    std::stable_sort(pairs.begin(), pairs.end(), [&](const auto& a, const auto& b) { return cost(a) < cost(b); });
    const float near = hand.size.width;
    const auto nearEnough = [&](const std::pair<size_t, size_t>& p) {
        return (starts[p.first] - starts.front()).length() <= near && (ends[p.second] - ends.front()).length() <= near;
    };
    for (const auto& pair : pairs) {
        if (nearEnough(pair) && clearWay(starts[pair.first], ends[pair.second])) {
            return {starts[pair.first], ends[pair.second]};
        }
    }
    // Otherwise round the numbers: the shortest way over the grid through
    // `from` from the nearest clear start to a point from which one of the
    // nearest ends lies in a straight clear line.
    using Cell = std::pair<int, int>;
    const auto pointOf = [&](const Cell& c) {
        return from + engine::Vec2(static_cast<float>(c.first) * step, static_cast<float>(c.second) * step);
    };
    const Cell first{static_cast<int>(std::lround((starts.front().x - from.x) / step)),
                     static_cast<int>(std::lround((starts.front().y - from.y) / step))};
    // The grid is held to the window (with a border of a few steps where no
    // window is known), so the search ends.
    const engine::Rect bounds = window.size.width > 0.0f
                                    ? window
                                    : engine::Rect(std::min(from.x, to.x) - 8.0f * hand.size.width,
                                                   std::min(from.y, to.y) - 8.0f * hand.size.height,
                                                   std::fabs(to.x - from.x) + 16.0f * hand.size.width,
                                                   std::fabs(to.y - from.y) + 16.0f * hand.size.height);
    const size_t kEnds = std::min<size_t>(ends.size(), 4);
    std::map<Cell, float> best;
    std::map<Cell, Cell> cameFrom;
    using Entry = std::pair<float, Cell>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;
    best[first] = 0.0f;
    open.push({0.0f, first});
    while (!open.empty()) {
        const auto [distance, cell] = open.top();
        open.pop();
        if (distance > best[cell]) continue;
        const engine::Vec2 at = pointOf(cell);
        for (size_t e = 0; e < kEnds; ++e) {
            if (!clearWay(at, ends[e])) continue;
            std::vector<engine::Vec2> points{ends[e]};
            for (Cell c = cell;; c = cameFrom[c]) {
                points.push_back(pointOf(c));
                if (c == first) break;
            }
            std::reverse(points.begin(), points.end());
            // Straightened: from each point, on to the farthest one it sees.
            std::vector<engine::Vec2> straight{points.front()};
            size_t i = 0;
            while (i + 1 < points.size()) {
                size_t j = points.size() - 1;
                while (j > i + 1 && !clearWay(points[i], points[j])) --j;
                straight.push_back(points[j]);
                i = j;
            }
            return straight;
        }
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                if (dx == 0 && dy == 0) continue;
                const Cell next{cell.first + dx, cell.second + dy};
                const engine::Vec2 there = pointOf(next);
                if (!bounds.containsPoint(there) || !clearWay(at, there)) continue;
                const float through = distance + (there - at).length();
                const auto known = best.find(next);
                if (known != best.end() && known->second <= through) continue;
                best[next] = through;
                cameFrom[next] = cell;
                open.push({through, next});
            }
        }
    }
    // No way round from the nearest: any two of them in a straight line.
    for (const auto& pair : pairs) {
        if (clearWay(starts[pair.first], ends[pair.second])) return {starts[pair.first], ends[pair.second]};
    }
    return {};
}

} // namespace handroom
