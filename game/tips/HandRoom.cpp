#include "game/tips/HandRoom.h"

#include "engine/math/AffineTransform.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Node.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/skeleton/runtime/Attachments.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonData.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <cmath>
#include <functional>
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

// Kept word for word: the gesture skeleton's bones, slots and pictures of
// the hand and its ring, and the animations of the tap and drag tips.
constexpr const char* kHandPart = "hand";
constexpr const char* kRingPart = "ring";
constexpr const char* kTap = "tap";
constexpr const char* kPickUp = "drag_start_3";
constexpr const char* kLetGo = "drag_end_3";
// hand.svg's size and where on it the fingertip lies.
constexpr float kPictureWidth = 96.0f;
constexpr float kPictureHeight = 128.0f;
constexpr float kFingertipX = 31.0f;
constexpr float kFingertipY = 6.0f;

// The share of a number's box the hand may cover when it can cover none:
// a number's box reaches past its ink, a digit's strokes fill a little of
// it, and a corner this small of the box holds next to none of them.
constexpr float kBarelyHidden = 0.03f;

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

Hand handAround(engine::Node* skeleton, engine::Node* space) {
    auto* renderer = dynamic_cast<skeleton::SkeletonRenderer*>(skeleton);
    const skSkeleton* posed = renderer ? renderer->getSkeleton() : nullptr;
    if (!posed || !posed->data || !space) return {};
    const auto* region = dynamic_cast<const skRegionAttachment*>(
        skSkeleton_getAttachmentForSlotName(posed, kHandPart, kHandPart));
    if (!region || !(region->width * region->scaleX > 0.0f)) return {};
    // The picture's width and height in `space`, and the length there of a
    // unit of the skeleton.
    const engine::Vec2 origin = space->convertToNodeSpace(skeleton->convertToWorldSpace(engine::Vec2::ZERO));
    const float w =
        (space->convertToNodeSpace(skeleton->convertToWorldSpace(engine::Vec2(region->width * region->scaleX, 0.0f))) -
         origin).length();
    const float h =
        (space->convertToNodeSpace(skeleton->convertToWorldSpace(engine::Vec2(0.0f, region->height * region->scaleY))) -
         origin).length();
    if (!(w > 0.0f && h > 0.0f)) return {};
    const float unit = w / (region->width * region->scaleX);
    // How far the tap and drag animations move the hand from the point it
    // presses (it hovers there before and after), and how large they grow
    // the ring.
    float left = 0.0f, right = 0.0f, down = 0.0f, up = 0.0f, ringScale = 0.0f;
    const skBoneData* handBone = skSkeletonData_findBone(posed->data, kHandPart);
    const skBoneData* ringBone = skSkeletonData_findBone(posed->data, kRingPart);
    for (const char* name : {kTap, kPickUp, kLetGo}) {
        const skAnimation* animation = skSkeletonData_findAnimation(posed->data, name);
        if (!animation) continue;
        for (const skTimeline& timeline : animation->timelines) {
            if (timeline.type == SK_TIMELINE_TRANSLATE && handBone && timeline.target == handBone->index) {
                for (size_t i = 0; i + 1 < timeline.values.size(); i += 2) {
                    left = std::min(left, timeline.values[i]);
                    right = std::max(right, timeline.values[i]);
                    down = std::min(down, timeline.values[i + 1]);
                    up = std::max(up, timeline.values[i + 1]);
                }
            }
            if (timeline.type == SK_TIMELINE_SCALE && ringBone && timeline.target == ringBone->index) {
                for (const float value : timeline.values) ringScale = std::max(ringScale, value);
            }
        }
    }
    // hand.svg, 96 by 128 with y down: the fingertip at (31, 6), the finger
    // from (20, 4) to (42, 68), the palm from (12, 44) to (92, 124), each
    // with its outline of 2 about it.
    const auto box = [&](float x0, float y0, float x1, float y1) {
        constexpr float kOutline = 2.0f;
        const float minX = (x0 - kOutline - kFingertipX) / kPictureWidth * w + left * unit;
        const float maxX = (x1 + kOutline - kFingertipX) / kPictureWidth * w + right * unit;
        const float minY = (kFingertipY - y1 - kOutline) / kPictureHeight * h + down * unit;
        const float maxY = (kFingertipY - y0 + kOutline) / kPictureHeight * h + up * unit;
        return engine::Rect(minX, minY, maxX - minX, maxY - minY);
    };
    Hand hand;
    hand.parts = {box(20.0f, 4.0f, 42.0f, 68.0f), box(12.0f, 44.0f, 92.0f, 124.0f)};
    // ring.svg, 88 wide: a circle of radius 38 drawn 10 wide.
    const auto* ring = dynamic_cast<const skRegionAttachment*>(
        skSkeleton_getAttachmentForSlotName(posed, kRingPart, kRingPart));
    if (ring) {
        const float ringWidth = ring->width * ring->scaleX * unit * ringScale;
        hand.ring = 38.0f / 88.0f * ringWidth;
        hand.ringStroke = 10.0f / 88.0f * ringWidth;
    }
    return hand;
}

engine::Rect Hand::box() const {
    engine::Rect all;
    for (const engine::Rect& part : parts) {
        all = all.size.width > 0.0f ? engine::ControlUtils::RectUnion(all, part) : part;
    }
    return all;
}

engine::Rect windowIn(engine::Node* space) {
    if (!space || !engine::hasEngineServices()) return engine::Rect();
    const engine::Size size = engine::services().winSize;
    const engine::Vec2 a = space->convertToNodeSpace(engine::Vec2(0.0f, 0.0f));
    const engine::Vec2 b = space->convertToNodeSpace(engine::Vec2(size.width, size.height));
    return engine::Rect(std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y));
}

std::vector<engine::Vec2> pointsOn(engine::Node* node, engine::Node* space, float step) {
    std::vector<engine::Vec2> points;
    if (!node || !space || !(step > 0.0f)) return points;
    const engine::Size size = node->getContentSize();
    if (!(size.width > 0.0f && size.height > 0.0f)) return points;
    const engine::Mat4 toSpace = space->getWorldToNodeTransform() * node->getNodeToWorldTransform();
    const auto place = [&toSpace](const engine::Vec2& local) {
        engine::Vec3 point(local.x, local.y, 0.0f);
        toSpace.transformPoint(&point);
        return engine::Vec2(point.x, point.y);
    };
    const engine::Vec2 origin = place(engine::Vec2(0.0f, 0.0f));
    const float across = (place(engine::Vec2(size.width, 0.0f)) - origin).length();
    const float up = (place(engine::Vec2(0.0f, size.height)) - origin).length();
    // A tenth of the picture in from each edge: its drawn outline and
    // rounded corners lie there.
    constexpr float kInset = 0.1f;
    constexpr int kMost = 24;
    const auto count = [&](float length) {
        return std::max(1, std::min(kMost, static_cast<int>(std::ceil(length * (1.0f - 2.0f * kInset) / step)) + 1));
    };
    const int columns = count(across);
    const int rows = count(up);
    for (int i = 0; i < columns; ++i) {
        const float x = columns == 1 ? 0.5f : kInset + (1.0f - 2.0f * kInset) * static_cast<float>(i) / (columns - 1);
        for (int j = 0; j < rows; ++j) {
            const float y = rows == 1 ? 0.5f : kInset + (1.0f - 2.0f * kInset) * static_cast<float>(j) / (rows - 1);
            points.push_back(place(engine::Vec2(x * size.width, y * size.height)));
        }
    }
    return points;
}

engine::Vec2 Room::placeOn(const std::vector<engine::Vec2>& onPiece, const engine::Vec2& aim) const {
    if (onPiece.empty()) return aim;
    const auto nearest = [&](const std::function<bool(const engine::Vec2&)>& good, engine::Vec2* found) {
        bool any = false;
        for (const engine::Vec2& point : onPiece) {
            if (!good(point)) continue;
            if (!any || point.distanceSquared(aim) < found->distanceSquared(aim)) *found = point;
            any = true;
        }
        return any;
    };
    engine::Vec2 found;
    Room closer = *this;
    for (const float share : {1.0f, 0.25f, 0.0f}) {
        closer.margin = margin * share;
        const auto clear = [&](const engine::Vec2& point) { return closer.clearAt(point) && !closer.ringTouches(point); };
        if (nearest(clear, &found)) return found;
    }
    // No point of the piece leaves every number whole: the fingertip stays
    // on the piece, where the hand hides least of any number (a sliver of a
    // number's box as good as none), in the window if it can.
    const bool windowKnown = window.size.width > 0.0f;
    const auto inWindow = [&](const engine::Vec2& point) { return !windowKnown || window.containsPoint(point); };
    float least = 2.0f;
    for (const engine::Vec2& point : onPiece) {
        if (inWindow(point)) least = std::min(least, std::max(kBarelyHidden, hiddenAt(point)));
    }
    if (nearest([&](const engine::Vec2& point) {
            return inWindow(point) && std::max(kBarelyHidden, hiddenAt(point)) <= least;
        }, &found)) {
        return found;
    }
    nearest([](const engine::Vec2&) { return true; }, &found);
    return found;
}

float Room::hiddenAt(const engine::Vec2& tip) const {
    float most = 0.0f;
    for (const engine::Rect& number : numbers) {
        const float area = number.size.width * number.size.height;
        if (!(area > 0.0f)) continue;
        // The hand's parts do not overlap one another much: their shares add.
        float hidden = 0.0f;
        for (const engine::Rect& part : hand.parts) {
            const engine::Rect there(part.origin + tip, part.size);
            const float w = std::min(there.getMaxX(), number.getMaxX()) - std::max(there.getMinX(), number.getMinX());
            const float h = std::min(there.getMaxY(), number.getMaxY()) - std::max(there.getMinY(), number.getMinY());
            if (w > 0.0f && h > 0.0f) hidden += w * h / area;
        }
        most = std::max(most, std::min(1.0f, std::max(hidden, ringShare(tip, number))));
    }
    return most;
}

float Room::ringShare(const engine::Vec2& tip, const engine::Rect& number) const {
    if (!(hand.ring > 0.0f && hand.ringStroke > 0.0f)) return 0.0f;
    // The number's box on a grid, each point's distance from the fingertip;
    // the ring's stroke covers those within half of it of its radius, which
    // grows from nothing to its largest.
    constexpr int kGrid = 12;
    std::vector<float> distances;
    for (int i = 0; i < kGrid; ++i) {
        for (int j = 0; j < kGrid; ++j) {
            const engine::Vec2 point(number.getMinX() + number.size.width * (static_cast<float>(i) + 0.5f) / kGrid,
                                     number.getMinY() + number.size.height * (static_cast<float>(j) + 0.5f) / kGrid);
            distances.push_back(point.distance(tip));
        }
    }
    const float half = hand.ringStroke / 2.0f;
    size_t most = 0;
    for (const float r : distances) {
        if (r > hand.ring + half) continue;
        // The stroke centred as near this point as it comes.
        const float centre = std::min(r, hand.ring);
        const size_t under = static_cast<size_t>(std::count_if(
            distances.begin(), distances.end(), [&](float d) { return std::fabs(d - centre) <= half; }));
        most = std::max(most, under);
    }
    return static_cast<float>(most) / static_cast<float>(distances.size());
}

bool Room::ringTouches(const engine::Vec2& tip) const {
    if (!(hand.ring > 0.0f)) return false;
    const float reach = hand.ring + hand.ringStroke / 2.0f + margin;
    return std::any_of(numbers.begin(), numbers.end(), [&](const engine::Rect& number) {
        const engine::Vec2 nearest(std::clamp(tip.x, number.getMinX(), number.getMaxX()),
                                   std::clamp(tip.y, number.getMinY(), number.getMaxY()));
        return nearest.distance(tip) < reach;
    });
}

bool Room::clearAt(const engine::Vec2& tip) const {
    if (window.size.width > 0.0f && !window.containsPoint(tip)) return false;
    for (const engine::Rect& part : hand.parts) {
        const engine::Rect there(part.origin + tip - engine::Vec2(margin, margin),
                                 engine::Size(part.size.width + 2.0f * margin, part.size.height + 2.0f * margin));
        if (std::any_of(numbers.begin(), numbers.end(),
                        [&there](const engine::Rect& number) { return there.intersectsRect(number); })) {
            return false;
        }
    }
    return true;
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
    const engine::Rect whole = hand.box();
    const float near = whole.size.width;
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
                                    : engine::Rect(std::min(from.x, to.x) - 8.0f * whole.size.width,
                                                   std::min(from.y, to.y) - 8.0f * whole.size.height,
                                                   std::fabs(to.x - from.x) + 16.0f * whole.size.width,
                                                   std::fabs(to.y - from.y) + 16.0f * whole.size.height);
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
