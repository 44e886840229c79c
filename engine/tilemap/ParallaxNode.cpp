/*
 * Scrolls children at their own rates by giving each one a ratio and an offset, held in an array
 * of point entries beside the normal child list. Adding a child creates its entry and places it;
 * each visit compares the node's summed position with the last one and, if it changed, places
 * every child again before the normal visit. Removal takes the entry out along with the child, so
 * the two lists stay in step.
 */
#include "engine/tilemap/ParallaxNode.h"

#include "engine/foundation/__Array.h"

#include <new>

namespace engine {

PointObject* PointObject::create(const Vec2& ratio, const Vec2& offset) {
    auto* point = new (std::nothrow) PointObject();
    if (point && point->initWithPoint(ratio, offset)) {
        point->autorelease();
        return point;
    }
    delete point;
    return nullptr;
}

bool PointObject::initWithPoint(const Vec2& ratio, const Vec2& offset) {
    _ratio = ratio;
    _offset = offset;
    _child = nullptr;
    return true;
}

ParallaxNode* ParallaxNode::create() {
    auto* node = new (std::nothrow) ParallaxNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ParallaxNode::ParallaxNode() : _parallaxArray(eng_array_new(5)) {}

ParallaxNode::~ParallaxNode() {
    eng_array_free(_parallaxArray);
}

namespace {

// The -pos term cancels the node's own movement, so the child ends up at pos * ratio + offset
// overall. With pos.x 100, ratio 0.5 and offset 10 the result is -100 + 50 + 10 = -40, which seen
// from outside the node is 100 - 40 = 60.
Vec2 placeFor(const PointObject* point, const Vec2& pos) {
    return Vec2(-pos.x + pos.x * point->getRatio().x + point->getOffset().x,
                -pos.y + pos.y * point->getRatio().y + point->getOffset().y);
}

} // namespace

void ParallaxNode::addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset) {
    // A child the node would refuse (one that has a parent, or an ancestor)
    // must not get a ratio either: its entry would outlive it and the next
    // visit would move a node this one does not hold.
    if (!_parallaxArray || !canAdopt(child, "ParallaxNode::addChild")) {
        return;
    }
    PointObject* point = PointObject::create(ratio, offset);
    if (!point) {
        return;
    }
    point->setChild(child);
    eng_array_append_object_with_resize(_parallaxArray, point);
    // Placed at once, because visit skips the children while the node's position stays the same.
    child->setPosition(placeFor(point, absolutePosition()));
    Node::addChild(child, z, child->getName());
}

// Does nothing: a child added without ratio and offset would have no entry to be placed by.
void ParallaxNode::addChild(Node* /*child*/, int /*localZOrder*/, int /*tag*/) {}

void ParallaxNode::addChild(Node* /*child*/, int /*localZOrder*/, const std::string& /*name*/) {}

void ParallaxNode::removeChild(Node* child, bool cleanup) {
    for (ssize_t i = 0; _parallaxArray && i < _parallaxArray->num; ++i) {
        auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
        if (point->getChild() == child) {
            eng_array_remove_object_at_index(_parallaxArray, i, true);
            // One match is enough, since a child that already has a parent is refused and so
            // cannot get a second entry.
            break;
        }
    }
    Node::removeChild(child, cleanup);
}

void ParallaxNode::removeAllChildrenWithCleanup(bool cleanup) {
    if (_parallaxArray) {
        eng_array_remove_all_objects(_parallaxArray);
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

// Adds up plain positions along the parent chain; scale and rotation of the ancestors do not
// count. A node at (10, 0) under a parent at (5, 3) gives (15, 3).
Vec2 ParallaxNode::absolutePosition() const {
    Vec2 position = _position;
    for (const Node* node = _parent; node; node = node->getParent()) {
        position = position + node->getPosition();
    }
    return position;
}

void ParallaxNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    const Vec2 pos = absolutePosition();
    // Moving an ancestor counts as well. A position set on a child by hand lasts only until the
    // next change, which overwrites it.
    if (!pos.equals(_lastPosition) && _parallaxArray) {
        for (ssize_t i = 0; i < _parallaxArray->num; ++i) {
            auto* point = static_cast<PointObject*>(_parallaxArray->arr[i]);
            point->getChild()->setPosition(placeFor(point, pos));
        }
        _lastPosition = pos;
    }
    Node::visit(renderer, parentTransform, parentFlags);
}

} // namespace engine
