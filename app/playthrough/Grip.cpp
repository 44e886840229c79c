#include "app/playthrough/Grip.h"

#include "engine/director/Director.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/math/AffineTransform.h"
#include "engine/scene/Node.h"
#include "engine/ui/Widget.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/LevelObject.h"

#include <algorithm>
#include <cmath>

namespace playthrough {

namespace {

// A finger keeps this far in from the window's edges.
constexpr float kInside = 4.0f;
// Points of a picture tried, at most, along each of its sides.
constexpr int kMostSamples = 48;
// The spacing of the points tried on a picture, in design points.
constexpr float kSpacing = 4.0f;

// The node's children in the order they are drawn: by local z, then by
// when they came.
std::vector<engine::Node*> drawnChildren(engine::Node* node) {
    std::vector<engine::Node*> children(node->getChildren().begin(), node->getChildren().end());
    std::stable_sort(children.begin(), children.end(), [](engine::Node* a, engine::Node* b) {
        if (a->getLocalZOrder() != b->getLocalZOrder()) return a->getLocalZOrder() < b->getLocalZOrder();
        return a->getOrderOfArrival() < b->getOrderOfArrival();
    });
    return children;
}

bool takesTouches(engine::Node* node) {
    auto* object = dynamic_cast<LevelObject*>(node);
    if (!object || !object->isRunning()) return false;
    engine::EventListener* listener = object->getTouchListener();
    return listener && listener->isEnabled() && !listener->isPaused();
}

// The level objects that take touches, in the order they are drawn (the
// children below zero, the node, the others), as the dispatcher visits them.
void visit(engine::Node* node, std::vector<engine::Node*>& drawn) {
    const std::vector<engine::Node*> children = drawnChildren(node);
    size_t i = 0;
    for (; i < children.size() && children[i]->getLocalZOrder() < 0; ++i)
        visit(children[i], drawn);
    if (takesTouches(node)) drawn.push_back(node);
    for (; i < children.size(); ++i)
        visit(children[i], drawn);
}

bool onPicture(engine::Node* node, const engine::Vec2& point) {
    const engine::Size& size = node->getContentSize();
    return engine::Rect(0.0f, 0.0f, size.width, size.height).containsPoint(node->convertToNodeSpace(point));
}

// Whether a piece picked up by touch, other than `object`, shows its
// picture at the point: among the object's siblings and their descendants.
bool anotherPickupAt(LevelObject* object, const engine::Vec2& point) {
    engine::Node* parent = object->getParent();
    if (!parent) return false;
    std::vector<engine::Node*> pending(parent->getChildren().begin(), parent->getChildren().end());
    while (!pending.empty()) {
        engine::Node* node = pending.back();
        pending.pop_back();
        if (node == object || !node->isVisible()) continue;
        auto* other = dynamic_cast<LevelObject*>(node);
        if (other && other->isPickedUpByTouch() && other->isTouchEnabled() && onPicture(other, point))
            return true;
        pending.insert(pending.end(), node->getChildren().begin(), node->getChildren().end());
    }
    return false;
}

// Whether the object claims a touch at the point when it is asked.
bool claims(LevelObject* object, const engine::Vec2& point) {
    // The moving triangle's gap answers for its triangle alone.
    if (auto* gap = dynamic_cast<MovingTriangleConnector*>(object)) {
        Triangle* triangle = gap->getTriangle();
        return triangle &&
               triangle->getTouchRect(triangle).containsPoint(triangle->convertToNodeSpace(point));
    }
    if (!object->getTouchRect(object).containsPoint(object->convertToNodeSpace(point))) return false;
    return onPicture(object, point) || !anotherPickupAt(object, point);
}

// The buttons shown over the level that take a touch before any piece:
// the visible, touch-enabled widgets under the node.
void collectButtons(engine::Node* node, std::vector<engine::Rect>& boxes) {
    for (engine::Node* child : node->getChildren()) {
        if (!child->isVisible()) continue;
        auto* widget = dynamic_cast<engine::ui::Widget*>(child);
        if (widget && widget->isTouchEnabled()) {
            // Its touch area, which a small button grows for a finger.
            boxes.push_back(engine::RectApplyTransform(widget->getTouchArea(), widget->getNodeToWorldTransform()));
        }
        collectButtons(child, boxes);
    }
}

int samplesAlong(float length) {
    return std::max(2, std::min(kMostSamples, static_cast<int>(std::ceil(length / kSpacing))));
}

} // namespace

Grip::Grip(engine::Node* root) {
    if (!root) return;
    collectButtons(root, _buttons);
    visit(root, _order);
    std::reverse(_order.begin(), _order.end());
    // A higher global z is asked before a lower one, whatever the drawing order.
    std::stable_sort(_order.begin(), _order.end(), [](engine::Node* a, engine::Node* b) {
        const float za = std::isnan(a->getGlobalZOrder()) ? 0.0f : a->getGlobalZOrder();
        const float zb = std::isnan(b->getGlobalZOrder()) ? 0.0f : b->getGlobalZOrder();
        return za > zb;
    });
}

LevelObject* Grip::takerAt(const engine::Vec2& point) const {
    for (engine::Node* node : _order) {
        auto* object = static_cast<LevelObject*>(node);
        if (claims(object, point)) return object;
    }
    return nullptr;
}

std::vector<engine::Vec2> Grip::touchPoints(LevelObject* object) const {
    std::vector<engine::Vec2> found;
    if (!object) return found;
    // The node whose touch area is asked, in its own space.
    LevelObject* area = object;
    if (auto* gap = dynamic_cast<MovingTriangleConnector*>(object)) area = gap->getTriangle();
    if (!area) return found;
    const engine::Rect touch = area->getTouchRect(area);
    const engine::Rect view = window();
    const engine::Rect reach(view.origin.x + kInside, view.origin.y + kInside, view.size.width - 2.0f * kInside,
                             view.size.height - 2.0f * kInside);
    const engine::Vec2 corner = area->convertToWorldSpace(touch.origin);
    const int columns =
        samplesAlong((area->convertToWorldSpace(touch.origin + engine::Vec2(touch.size.width, 0.0f)) - corner).length());
    const int rows =
        samplesAlong((area->convertToWorldSpace(touch.origin + engine::Vec2(0.0f, touch.size.height)) - corner).length());
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const engine::Vec2 local(
                touch.getMinX() + touch.size.width * (static_cast<float>(column) + 0.5f) / static_cast<float>(columns),
                touch.getMinY() + touch.size.height * (static_cast<float>(row) + 0.5f) / static_cast<float>(rows));
            const engine::Vec2 point = area->convertToWorldSpace(local);
            if (!reach.containsPoint(point)) continue;
            const bool underButton = std::any_of(_buttons.begin(), _buttons.end(),
                                                 [&](const engine::Rect& box) { return box.containsPoint(point); });
            if (!underButton && takerAt(point) == object) found.push_back(point);
        }
    }
    return found;
}

engine::Rect Grip::window() {
    engine::Director* director = engine::Director::getInstance();
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size size = director->getVisibleSize();
    return engine::Rect(origin.x, origin.y, size.width, size.height);
}

bool Grip::gripOn(LevelObject* object, engine::Vec2* at) const {
    if (!object) return false;
    const engine::Rect view = window();
    const engine::Rect reach(view.origin.x + kInside, view.origin.y + kInside,
                             view.size.width - 2.0f * kInside, view.size.height - 2.0f * kInside);
    auto good = [&](const engine::Vec2& point) {
        return reach.containsPoint(point) && takerAt(point) == object;
    };
    const engine::Size size = object->getContentSize();
    const engine::Vec2 middle =
        object->convertToWorldSpace(engine::Vec2(size.width / 2.0f, size.height / 2.0f));
    if (good(middle)) {
        *at = middle;
        return true;
    }
    // Points over the whole picture, a few design points apart.
    const engine::Vec2 across = object->convertToWorldSpace(engine::Vec2(size.width, 0.0f)) -
                                object->convertToWorldSpace(engine::Vec2::ZERO);
    const engine::Vec2 up = object->convertToWorldSpace(engine::Vec2(0.0f, size.height)) -
                            object->convertToWorldSpace(engine::Vec2::ZERO);
    const int columns = samplesAlong(across.length());
    const int rows = samplesAlong(up.length());
    std::vector<engine::Vec2> found;
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const engine::Vec2 local(
                size.width * (static_cast<float>(column) + 0.5f) / static_cast<float>(columns),
                size.height * (static_cast<float>(row) + 0.5f) / static_cast<float>(rows));
            const engine::Vec2 point = object->convertToWorldSpace(local);
            if (good(point)) found.push_back(point);
        }
    }
    if (found.empty()) return false;
    // The middle of what the child can take: the point nearest it.
    engine::Vec2 centre;
    for (const engine::Vec2& point : found)
        centre += point;
    centre = centre / static_cast<float>(found.size());
    *at = *std::min_element(found.begin(), found.end(), [&](const engine::Vec2& a, const engine::Vec2& b) {
        return a.distanceSquared(centre) < b.distanceSquared(centre);
    });
    return true;
}

engine::Rect Grip::boxOf(engine::Node* node) {
    const engine::Size& size = node->getContentSize();
    float left = 0.0f;
    float right = 0.0f;
    float bottom = 0.0f;
    float top = 0.0f;
    bool first = true;
    for (const engine::Vec2& corner :
         {engine::Vec2(0.0f, 0.0f), engine::Vec2(size.width, 0.0f), engine::Vec2(0.0f, size.height),
          engine::Vec2(size.width, size.height)}) {
        const engine::Vec2 p = node->convertToWorldSpace(corner);
        left = first ? p.x : std::min(left, p.x);
        right = first ? p.x : std::max(right, p.x);
        bottom = first ? p.y : std::min(bottom, p.y);
        top = first ? p.y : std::max(top, p.y);
        first = false;
    }
    return engine::Rect(left, bottom, right - left, top - bottom);
}

float Grip::shareInWindow(engine::Node* node) {
    if (!node || !node->getParent()) return 0.0f;
    const engine::Rect box = boxOf(node);
    const float area = box.size.width * box.size.height;
    if (!(area > 0.0f)) return 0.0f;
    const engine::Rect view = window();
    const float w = std::min(box.getMaxX(), view.getMaxX()) - std::max(box.getMinX(), view.getMinX());
    const float h = std::min(box.getMaxY(), view.getMaxY()) - std::max(box.getMinY(), view.getMinY());
    return w > 0.0f && h > 0.0f ? w * h / area : 0.0f;
}

} // namespace playthrough
