#include "app/playthrough/SightCheck.h"

#include "app/playthrough/SceneNodes.h"

#include "engine/director/Director.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/text/Label.h"
#include "engine/ui/Widget.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <utility>

namespace playthrough {

namespace {

// A number may reach this many pixels past the window (anti-aliasing, a
// glyph's padding) and still count as inside it.
constexpr int kWindowSlack = 2;
// Of a number's ink, the share that may lie under something drawn over it
// (a bat's wing tip passing its corner) before it counts as covered.
constexpr double kHiddenAllowed = 0.1;
// Fill pixels a contrast reading needs to be a verdict.
constexpr int kFewestFillPixels = 8;
// Two numbers on one line closer than this share of the smaller one's height
// read as one ("27" beside "0" reads "027").
constexpr float kApartShare = 0.3f;
// A number turned further than this from upright no longer reads: a 6 on
// its side reads as 9, a 40 upside down as 0b.
constexpr float kMostTurn = 30.0f;

PixelBox joined(const PixelBox& a, const PixelBox& b) {
    if (a.empty()) return b;
    if (b.empty()) return a;
    return PixelBox{std::min(a.left, b.left), std::min(a.bottom, b.bottom), std::max(a.right, b.right),
                    std::max(a.top, b.top)};
}

PixelBox meet(const PixelBox& a, const PixelBox& b) {
    return PixelBox{std::max(a.left, b.left), std::max(a.bottom, b.bottom), std::min(a.right, b.right),
                    std::min(a.top, b.top)};
}

long area(const PixelBox& box) {
    return box.empty() ? 0 : static_cast<long>(box.right - box.left) * static_cast<long>(box.top - box.bottom);
}

PixelBox unionOf(const std::vector<PixelBox>& boxes) {
    PixelBox all{0, 0, 0, 0};
    for (const PixelBox& box : boxes) all = joined(all, box);
    return all;
}

// How far the node's baseline is turned on the screen from left to right,
// in whole degrees from 0 to 180 (a number drawn mirrored counts as turned
// all the way).
int turnOnScreen(engine::Node* node) {
    const engine::Mat4 toWorld = node->getNodeToWorldTransform();
    const double x = toWorld.m[0];
    const double y = toWorld.m[1];
    if (x == 0.0 && y == 0.0) return 0;
    return static_cast<int>(std::lround(std::fabs(std::atan2(y, x)) * 180.0 / 3.14159265358979323846));
}

std::string percent(double share) { return std::to_string(static_cast<int>(std::lround(share * 100.0))) + " %"; }

std::string ratio(double value) {
    char text[32];
    // Just under the least: in hundredths, cut rather than rounded up to it.
    if (value < kLeastContrast && value >= kLeastContrast - 0.05) {
        std::snprintf(text, sizeof text, "%.2f:1", std::floor(value * 100.0) / 100.0);
    } else {
        std::snprintf(text, sizeof text, "%.1f:1", value);
    }
    return text;
}


bool inside(engine::Node* node, engine::Node* ancestor) {
    for (engine::Node* up = node; up; up = up->getParent()) {
        if (up == ancestor) return true;
    }
    return false;
}

// The nodes of the scene in the order they are drawn (a node after its
// children of negative z, before the others); a widget counts as one.
void drawingOrder(engine::Node* node, std::vector<engine::Node*>& order) {
    if (!node || !node->isVisible()) return;
    // In the order of z and arrival, as the next drawing will have them (an
    // undrawn frame leaves a child raised since the last drawing in its old
    // place).
    node->sortAllChildren();
    const std::vector<engine::Node*> children(node->getChildren().begin(), node->getChildren().end());
    const bool widget = dynamic_cast<engine::ui::Widget*>(node) != nullptr;
    size_t i = 0;
    for (; !widget && i < children.size() && children[i]->getLocalZOrder() < 0; ++i) drawingOrder(children[i], order);
    order.push_back(node);
    for (; !widget && i < children.size(); ++i) drawingOrder(children[i], order);
}

// The colour a label fills its letters with, as drawn.
InkColour fillOf(engine::Label* label) {
    const engine::Color4B& text = label->getTextColor();
    const engine::Color3B& tint = label->getDisplayedColor();
    InkColour fill;
    fill.red = static_cast<uint8_t>(text.r * tint.r / 255);
    fill.green = static_cast<uint8_t>(text.g * tint.g / 255);
    fill.blue = static_cast<uint8_t>(text.b * tint.b / 255);
    fill.opacity = static_cast<float>(text.a) / 255.0f * static_cast<float>(label->getDisplayedOpacity()) / 255.0f;
    return fill;
}

} // namespace

SightCheck::SightCheck(engine::Director* director, SightRules rules)
    : _director(director), _rules(std::move(rules)), _still(director) {}

PixelBox SightCheck::window() const { return PixelBox{0, 0, _still.width(), _still.height()}; }

std::vector<PixelBox> SightCheck::boxesOf(engine::Node* node) const {
    std::vector<PixelBox> boxes;
    if (!node) return boxes;
    auto* label = dynamic_cast<engine::Label*>(node);
    // Asking a label's size lays its text out: its glyph quads, and its size
    // in its transform (the anchor), are current only then.
    if (label) label->getContentSize();
    const engine::Mat4 toWorld = node->getNodeToWorldTransform();
    // A rectangle of the node's space as the box of window pixels it covers.
    auto cover = [&](const engine::Rect& local) {
        PixelBox box{0, 0, 0, 0};
        bool first = true;
        for (const engine::Vec2& corner : {engine::Vec2(local.getMinX(), local.getMinY()),
                                           engine::Vec2(local.getMaxX(), local.getMinY()),
                                           engine::Vec2(local.getMinX(), local.getMaxY()),
                                           engine::Vec2(local.getMaxX(), local.getMaxY())}) {
            engine::Vec3 point(corner.x, corner.y, 0.0f);
            toWorld.transformPoint(&point);
            const engine::Vec2 pixel = _still.toPixels(engine::Vec2(point.x, point.y));
            const PixelBox dot{static_cast<int>(std::floor(pixel.x)), static_cast<int>(std::floor(pixel.y)),
                               static_cast<int>(std::ceil(pixel.x)), static_cast<int>(std::ceil(pixel.y))};
            box = first ? dot : PixelBox{std::min(box.left, dot.left), std::min(box.bottom, dot.bottom),
                                         std::max(box.right, dot.right), std::max(box.top, dot.top)};
            first = false;
        }
        if (!box.empty()) boxes.push_back(box);
    };
    if (!label) {
        const engine::Size size = node->getContentSize();
        cover(engine::Rect(0.0f, 0.0f, size.width, size.height));
        return boxes;
    }
    if (engine::Sprite* text = label->getTextSprite()) {
        cover(text->getBoundingBox());
        return boxes;
    }
    // Each glyph is a quad of the label's texture atlases, in the label's
    // space; a quad faded to nothing draws nothing.
    for (engine::SpriteBatchNode* batch : label->getBatchNodes()) {
        engine::TextureAtlas* atlas = batch ? batch->getTextureAtlas() : nullptr;
        const ssize_t count = atlas ? atlas->getTotalQuads() : 0;
        for (ssize_t i = 0; i < count; ++i) {
            const engine::V3F_C4B_T2F_Quad& quad = atlas->getQuads()[i];
            if (quad.tl.colors.a == 0 && quad.br.colors.a == 0) continue;
            engine::Rect glyph(quad.bl.vertices.x, quad.bl.vertices.y, 0.0f, 0.0f);
            for (const engine::V3F_C4B_T2F& corner : {quad.tl, quad.tr, quad.br}) {
                glyph = engine::ControlUtils::RectUnion(glyph, engine::Rect(corner.vertices.x, corner.vertices.y, 0, 0));
            }
            if (glyph.size.width > 0.0f && glyph.size.height > 0.0f) cover(glyph);
        }
    }
    return boxes;
}

std::vector<PixelBox> SightCheck::drawnBoxesOf(engine::Node* node) const {
    std::vector<PixelBox> boxes;
    if (auto* skeleton = dynamic_cast<skeleton::SkeletonRenderer*>(node)) {
        // The skeleton's box lies in its parent's space.
        engine::Node* parent = skeleton->getParent();
        if (!parent) return boxes;
        const engine::Rect box = skeleton->getBoundingBox();
        const engine::Mat4 toWorld = parent->getNodeToWorldTransform();
        engine::Vec3 a(box.getMinX(), box.getMinY(), 0.0f);
        engine::Vec3 b(box.getMaxX(), box.getMaxY(), 0.0f);
        toWorld.transformPoint(&a);
        toWorld.transformPoint(&b);
        const engine::Vec2 pa = _still.toPixels(engine::Vec2(a.x, a.y));
        const engine::Vec2 pb = _still.toPixels(engine::Vec2(b.x, b.y));
        boxes.push_back(PixelBox{static_cast<int>(std::floor(std::min(pa.x, pb.x))),
                                 static_cast<int>(std::floor(std::min(pa.y, pb.y))),
                                 static_cast<int>(std::ceil(std::max(pa.x, pb.x))),
                                 static_cast<int>(std::ceil(std::max(pa.y, pb.y)))});
    } else if (dynamic_cast<engine::Sprite*>(node) || dynamic_cast<engine::Label*>(node) ||
               dynamic_cast<engine::LayerColor*>(node) || dynamic_cast<engine::ui::Widget*>(node)) {
        boxes = boxesOf(node);
    }
    return boxes;
}

std::vector<SightFault> SightCheck::placeOf(const std::vector<Number>& numbers) const {
    std::vector<SightFault> faults;
    const PixelBox view = window();
    std::vector<PixelBox> wholes;
    for (const Number& number : numbers) {
        const PixelBox box = unionOf(boxesOf(number.node));
        wholes.push_back(box);
        if (box.empty() || view.empty()) continue;
        // How far it reaches past each edge (negative: inside it).
        const std::pair<int, const char*> past[] = {{view.left - box.left, "left"},
                                                    {box.right - view.right, "right"},
                                                    {box.top - view.top, "top"},
                                                    {view.bottom - box.bottom, "bottom"}};
        const auto worst = std::max_element(std::begin(past), std::end(past),
                                            [](const auto& a, const auto& b) { return a.first < b.first; });
        const int turned = turnOnScreen(number.node);
        if (turned > kMostTurn) {
            faults.push_back({"turned " + number.name, number.name + " is turned " + std::to_string(turned) +
                                                           " degrees from upright, past " +
                                                           std::to_string(static_cast<int>(kMostTurn))});
        }
        if (worst->first <= kWindowSlack) continue;
        const bool whollyOut = meet(box, view).empty();
        faults.push_back({"outside " + number.name,
                          number.name + (whollyOut ? std::string(" lies outside the window, past its ") + worst->second + " edge"
                                                   : " reaches " + std::to_string(worst->first) + " pixels past the window's " +
                                                         worst->second + " edge")});
    }
    for (size_t i = 0; i < numbers.size(); ++i) {
        for (size_t j = i + 1; j < numbers.size(); ++j) {
            const PixelBox& a = wholes[i];
            const PixelBox& b = wholes[j];
            // A number outside the window is told as such.
            if (meet(a, view).empty() || meet(b, view).empty()) continue;
            const std::string pair = numbers[i].name < numbers[j].name ? numbers[i].name + " & " + numbers[j].name
                                                                       : numbers[j].name + " & " + numbers[i].name;
            const PixelBox common = meet(a, b);
            if (!common.empty() && common.right - common.left >= 2 && common.top - common.bottom >= 2) {
                faults.push_back({"apart " + pair, numbers[i].name + " and " + numbers[j].name + " overlap"});
                continue;
            }
            // Texts side by side on one line, too close to read apart.
            if (!dynamic_cast<engine::Label*>(numbers[i].node) || !dynamic_cast<engine::Label*>(numbers[j].node)) continue;
            const int lower = std::min(a.top - a.bottom, b.top - b.bottom);
            const int shared = std::min(a.top, b.top) - std::max(a.bottom, b.bottom);
            const int gap = std::max(a.left, b.left) - std::min(a.right, b.right);
            if (shared * 2 >= lower && gap < static_cast<int>(kApartShare * static_cast<float>(lower))) {
                const bool aFirst = a.left < b.left;
                const Number& left = aFirst ? numbers[i] : numbers[j];
                const Number& right = aFirst ? numbers[j] : numbers[i];
                faults.push_back({"apart " + pair, left.name + " stands so close before " + right.name +
                                                          " that they read as one"});
            }
        }
    }
    return faults;
}

std::vector<SightFault> SightCheck::pixelsOf(const std::vector<Number>& numbers) {
    std::vector<SightFault> faults;
    engine::Scene* scene = _director->getRunningScene();
    if (!scene || numbers.empty()) return faults;
    std::vector<engine::Node*> order;
    drawingOrder(scene, order);
    std::map<engine::Node*, size_t> place;
    for (size_t i = 0; i < order.size(); ++i) place[order[i]] = i;

    // The numbers that show and lie under no dimming layer, with the part of
    // the window their boxes take.
    struct Read {
        const Number* number;
        std::vector<PixelBox> boxes;
        PixelBox area;
        size_t place;
        Patch whole, behind, over;
    };
    std::vector<Read> reads;
    const PixelBox view = window();
    for (const Number& number : numbers) {
        const auto found = place.find(number.node);
        if (found == place.end() || !shows(number.node)) continue;
        const bool dimmed = std::any_of(order.begin() + static_cast<std::ptrdiff_t>(found->second) + 1, order.end(),
                                        [&](engine::Node* node) { return _rules.dims && _rules.dims(node); });
        if (dimmed) continue;
        Read read{&number, boxesOf(number.node), {}, found->second, {}, {}, {}};
        read.area = meet(unionOf(read.boxes), view);
        if (read.area.empty()) continue;
        reads.push_back(std::move(read));
    }
    if (reads.empty()) return faults;

    // The screen; what lies under the numbers; the numbers drawn over that,
    // in the order the scene draws them.
    std::vector<engine::Node*> nodes;
    for (const Read& read : reads) nodes.push_back(read.number->node);
    std::stable_sort(nodes.begin(), nodes.end(), [&](engine::Node* a, engine::Node* b) { return place[a] < place[b]; });
    // Drawing costs by the pixels drawn: the numbers' boxes are drawn in
    // groups of near ones (the counters at the top, a gap below), each
    // group's box alone.
    std::vector<std::vector<Read*>> groups;
    std::vector<PixelBox> groupAreas;
    for (Read& read : reads) {
        bool placed = false;
        for (size_t g = 0; g < groups.size() && !placed; ++g) {
            const PixelBox both = joined(groupAreas[g], read.area);
            if (area(both) <= 2 * (area(groupAreas[g]) + area(read.area))) {
                groups[g].push_back(&read);
                groupAreas[g] = both;
                placed = true;
            }
        }
        if (!placed) {
            groups.push_back({&read});
            groupAreas.push_back(read.area);
        }
    }
    for (size_t g = 0; g < groups.size(); ++g) {
        _still.limitTo(groupAreas[g]);
        const bool drawn = _still.drawScene();
        for (Read* read : groups[g]) read->whole = _still.read(read->area);
        _still.drawScene(nodes);
        for (Read* read : groups[g]) read->behind = _still.read(read->area);
        _still.drawOver(nodes);
        for (Read* read : groups[g]) read->over = _still.read(read->area);
        _still.limitTo(PixelBox{0, 0, 0, 0});
        if (!drawn) return faults;
    }

    for (const Read& read : reads) {
        auto* label = dynamic_cast<engine::Label*>(read.number->node);
        InkColour fill;
        fill.opacity = 0.0f;
        if (label) fill = fillOf(label);
        // Where two numbers overlap, `over` holds both: placeOf tells of it.
        std::vector<PixelBox> others;
        for (const Read& other : reads) {
            if (&other != &read) others.insert(others.end(), other.boxes.begin(), other.boxes.end());
        }
        const InkReading ink = readInk(read.boxes, others, read.whole, read.behind, read.over, fill);
        const bool covered = ink.inked > 0 && ink.hiddenShare() > kHiddenAllowed;
        if (covered) {
            // Of the nodes drawn after it (not its own parts, nor what draws
            // nothing: faded out, particles), the one whose box holds the most
            // of its hidden pixels; of equals the smallest, then the last drawn.
            engine::Node* cover = nullptr;
            long best = 0;
            long bestSize = 0;
            for (size_t i = read.place + 1; i < order.size(); ++i) {
                engine::Node* node = order[i];
                if (inside(node, read.number->node) || node->getDisplayedOpacity() == 0) continue;
                long held = 0;
                long size = 0;
                for (const PixelBox& box : drawnBoxesOf(node)) {
                    held = std::max(held, area(meet(box, ink.hiddenBox)));
                    size = std::max(size, area(box));
                }
                if (held > 0 && (held > best || (held == best && size <= bestSize))) {
                    best = held;
                    bestSize = size;
                    cover = node;
                }
            }
            // Two numbers that overlap are told as such (placeOf).
            const bool byNumber = std::any_of(numbers.begin(), numbers.end(), [&](const Number& other) {
                return cover && &other != read.number && inside(cover, other.node);
            });
            if (!byNumber) {
                const std::string what = cover && _rules.nameOf ? _rules.nameOf(cover) : "something drawn over it";
                faults.push_back({"covered " + read.number->name + " by " + what,
                                  read.number->name + " is covered by " + what + " (" + percent(ink.hiddenShare()) +
                                      " of it hidden)"});
            }
        }
        // A covered number is told as such: the little of it that shows is
        // no reading of its contrast.
        if (label && !covered && ink.fill >= kFewestFillPixels && ink.contrast < kLeastContrast) {
            // Told once for the art under it, whatever the number on it: the
            // name up to its number.
            const std::string& name = read.number->name;
            const std::string art = name.substr(0, name.find_first_of("0123456789\""));
            faults.push_back({"contrast " + art,
                              read.number->name + " reads " + ratio(ink.contrast) +
                                  " against what lies under it, under " + ratio(kLeastContrast)});
        }
    }
    return faults;
}

} // namespace playthrough
