/*
 * Gives a node a second list of children that takes part in drawing, life-cycle calls, colour,
 * opacity and camera masks beside the ordinary one. Adding or reordering a protected child only
 * raises a dirty flag; the sort waits for the next visit. A visit brings the model-view matrix up
 * to date, pushes it, sorts both lists and walks each in two parts around the node's own draw. The
 * life-cycle and colour overrides run the Node version first, then go through the protected list.
 */
#include "engine/scene/ProtectedNode.h"

#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scene/EventDispatcher.h"

#include <new>

namespace engine {

namespace {

const char kAddProtectedChild[] = "ProtectedNode::addProtectedChild";

// Visits the children of the list from `index` on: while their z-order is
// negative when negativeOnly is set, else to the end. Indexed with the size
// read each time, so a draw that changes the list cannot run the walk off
// its end.
void visitChildren(Vector<Node*>& children, ssize_t& index, bool negativeOnly, Renderer* renderer,
                   const Mat4& transform, uint32_t flags) {
    // The caller owns the index, so a second call resumes where the first one stopped. The list
    // must already be sorted, since the negative pass ends at the first child with z >= 0.
    for (; index < children.size(); ++index) {
        Node* child = children.at(index);
        if (!child) {
            // A null entry ends the negative pass with the index still on it; the second pass then
            // steps over it and goes on.
            if (negativeOnly) {
                break;
            }
            continue;
        }
        if (negativeOnly && child->getLocalZOrder() >= 0) {
            break;
        }
        child->visit(renderer, transform, flags);
    }
}

} // namespace

ProtectedNode::ProtectedNode() = default;

ProtectedNode* ProtectedNode::create() {
    auto* node = new (std::nothrow) ProtectedNode();
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ProtectedNode::~ProtectedNode() {
    // Runs while the protected list still exists, so the children are detached before their parent
    // is gone.
    removeAllProtectedChildrenWithCleanup(true);
}

// ---------------------------------------------------------------------------
// The protected list

void ProtectedNode::addProtectedChild(Node* child) {
    // Tested before the child's z-order and tag are read, which a null child could not survive.
    // The three-argument form tests again because it can be called directly.
    if (!canAdopt(child, kAddProtectedChild)) {
        return;
    }
    addProtectedChild(child, child->getLocalZOrder(), child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder) {
    if (!canAdopt(child, kAddProtectedChild)) {
        return;
    }
    addProtectedChild(child, localZOrder, child->getTag());
}

void ProtectedNode::addProtectedChild(Node* child, int localZOrder, int tag) {
    if (!canAdopt(child, kAddProtectedChild)) {
        return;
    }
    if (_protectedChildren.empty()) {
        _protectedChildren.reserve(4);
    }
    _reorderProtectedChildDirty = true;
    _protectedChildren.pushBack(child);
    // Set before the parent is, so the change is not routed through reorderChild; the flag raised
    // above already asks for the sort.
    child->setLocalZOrder(localZOrder);
    child->setTag(tag);
    child->setGlobalZOrder(_globalZOrder);
    child->setParent(this);
    // Order of arrival breaks ties between equal z-orders, so such children are drawn in the order
    // they were added.
    child->updateOrderOfArrival();
    welcomeChild(child);
}

Node* ProtectedNode::getProtectedChildByTag(int tag) {
    // Returns the first match in the list's present order, so with duplicate tags the result can
    // change after a sort.
    for (Node* child : _protectedChildren) {
        if (child && child->getTag() == tag) {
            return child;
        }
    }
    return nullptr;
}

void ProtectedNode::removeProtectedChild(Node* child, bool cleanup) {
    if (_protectedChildren.empty()) {
        return;
    }
    const ssize_t index = _protectedChildren.getIndex(child);
    if (index != -1) {
        detachChild(_protectedChildren, child, index, cleanup);
    }
}

void ProtectedNode::removeProtectedChildByTag(int tag, bool cleanup) {
    // Takes out one child per call; others with the same tag stay.
    if (Node* child = getProtectedChildByTag(tag)) {
        removeProtectedChild(child, cleanup);
    }
}

void ProtectedNode::removeAllProtectedChildren() {
    removeAllProtectedChildrenWithCleanup(true);
}

void ProtectedNode::removeAllProtectedChildrenWithCleanup(bool cleanup) {
    detachAll(_protectedChildren, cleanup);
}

void ProtectedNode::reorderProtectedChild(Node* child, int localZOrder) {
    if (!child) {
        return;
    }
    // The list is not moved here. The fresh arrival number places the child among siblings of
    // equal z-order at the next sort.
    _reorderProtectedChildDirty = true;
    child->updateOrderOfArrival();
    child->setLocalZOrder(localZOrder);
}

void ProtectedNode::reorderChild(Node* child, int localZOrder) {
    // A protected child whose z-order changes reaches its parent here; it
    // must be re-sorted in its own list, not in the ordinary one.
    if (child && _protectedChildren.contains(child)) {
        _reorderProtectedChildDirty = true;
        child->updateOrderOfArrival();
        // A z-order change made through the public setter comes back to this method, so the
        // underscored one is used here.
        child->_setLocalZOrder(localZOrder);
        return;
    }
    Node::reorderChild(child, localZOrder);
}

void ProtectedNode::sortAllProtectedChildren() {
    if (!_reorderProtectedChildDirty) {
        return;
    }
    sortNodes(_protectedChildren);
    _reorderProtectedChildDirty = false;
    // The dispatcher is told because the draw order beneath this node may have changed. It happens
    // only after a real sort, not on each visit.
    if (_eventDispatcher) {
        _eventDispatcher->setDirtyForNode(this);
    }
}

// ---------------------------------------------------------------------------
// Node operations that reach the protected children too

void ProtectedNode::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    // Overwrites a global z-order that a protected child was given on its own.
    for (Node* child : _protectedChildren) {
        child->setGlobalZOrder(globalZOrder);
    }
}

void ProtectedNode::onEnter() {
    Node::onEnter();
    forEachChild(_protectedChildren, [](Node* child) { child->onEnter(); });
}

void ProtectedNode::onEnterTransitionDidFinish() {
    Node::onEnterTransitionDidFinish();
    forEachChild(_protectedChildren, [](Node* child) { child->onEnterTransitionDidFinish(); });
}

void ProtectedNode::onExit() {
    // Leaving runs in the same order as entering, not in reverse: the Node part first, then the
    // protected list.
    Node::onExit();
    forEachChild(_protectedChildren, [](Node* child) { child->onExit(); });
}

void ProtectedNode::onExitTransitionDidStart() {
    Node::onExitTransitionDidStart();
    forEachChild(_protectedChildren, [](Node* child) { child->onExitTransitionDidStart(); });
}

void ProtectedNode::cleanup() {
    Node::cleanup();
    forEachChild(_protectedChildren, [](Node* child) { child->cleanup(); });
}

void ProtectedNode::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }

    // Must come before the push: the matrix pushed and handed to the children is the one this call
    // prepares.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    MatrixStack* matrices = services().matrixStack;
    matrices->push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    visitInDrawOrder(renderer, flags);
    matrices->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void ProtectedNode::visitInDrawOrder(Renderer* renderer, uint32_t flags) {
    sortAllChildren();
    sortAllProtectedChildren();

    // Each list keeps its own position across both passes. With ordinary z-orders -1, 0, 2 the
    // first pass visits index 0 and stops at 1; the last pass visits 1 and 2.
    ssize_t ordinary = 0;
    ssize_t guarded = 0;
    visitChildren(_children, ordinary, true, renderer, _modelViewTransform, flags);
    visitChildren(_protectedChildren, guarded, true, renderer, _modelViewTransform, flags);
    // A camera that does not see this node skips only its draw; the children of both lists are
    // still visited.
    if (isVisitableByVisitingCamera()) {
        this->draw(renderer, _modelViewTransform, flags);
    }
    visitChildren(_protectedChildren, guarded, false, renderer, _modelViewTransform, flags);
    visitChildren(_children, ordinary, false, renderer, _modelViewTransform, flags);
}

void ProtectedNode::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    for (Node* child : _protectedChildren) {
        // Passes on the value the Node call has just worked out, not the parent's, so that call
        // has to come first.
        child->updateDisplayedOpacity(_displayedOpacity);
    }
}

void ProtectedNode::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    for (Node* child : _protectedChildren) {
        child->updateDisplayedColor(_displayedColor);
    }
}

void ProtectedNode::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    // Without applyChildren the protected children keep their masks, just as the flag asks for
    // ordinary ones.
    if (applyChildren) {
        for (Node* child : _protectedChildren) {
            child->setCameraMask(mask, true);
        }
    }
}

void ProtectedNode::disableCascadeOpacity() {
    Node::disableCascadeOpacity();
    for (Node* child : _protectedChildren) {
        // 255 is full opacity, so this node no longer dims the child.
        child->updateDisplayedOpacity(255);
    }
}

void ProtectedNode::disableCascadeColor() {
    Node::disableCascadeColor();
    for (Node* child : _protectedChildren) {
        // White is the neutral tint, so the child shows its own colour.
        child->updateDisplayedColor(Color3B::WHITE);
    }
}

} // namespace engine
