#pragma once

#include "engine/scene/Node.h"

namespace engine {

// A node with a second list of children that the ordinary child operations
// (addChild, removeAllChildren, getChildren, getChildByTag) never see: a
// widget keeps its own parts there. Protected children are transformed,
// entered, exited, cleaned up, coloured and masked with the node, and drawn
// in this order: ordinary children with negative z, protected children with
// negative z, the node itself, protected children with z >= 0, ordinary
// children with z >= 0.
class ProtectedNode : public Node {
public:
    // A new autoreleased protected node, or null when init fails.
    static ProtectedNode* create();

    ~ProtectedNode() override;

    // The child must not be null, must have no parent and must not be this
    // node or one of its ancestors; such a child is refused with a log line.
    // The tag is always set, the name never; the child takes this node's
    // global z-order.
    virtual void addProtectedChild(Node* child);
    virtual void addProtectedChild(Node* child, int localZOrder);
    virtual void addProtectedChild(Node* child, int localZOrder, int tag);
    virtual Node* getProtectedChildByTag(int tag);
    const Vector<Node*>& getProtectedChildren() const { return _protectedChildren; }
    // Nothing when the child is not a protected child of this node.
    virtual void removeProtectedChild(Node* child, bool cleanup = true);
    virtual void removeProtectedChildByTag(int tag, bool cleanup = true);
    virtual void removeAllProtectedChildren();
    virtual void removeAllProtectedChildrenWithCleanup(bool cleanup);
    virtual void reorderProtectedChild(Node* child, int localZOrder);
    // Sorts by z-order and order of arrival when a change asked for it.
    virtual void sortAllProtectedChildren();

    void setGlobalZOrder(float globalZOrder) override;
    void onEnter() override;
    void onEnterTransitionDidFinish() override;
    void onExit() override;
    void onExitTransitionDidStart() override;
    void cleanup() override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    // Protected children follow the node's displayed opacity and colour
    // whether or not cascading is on.
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    // A protected child's z-order change is sorted into the protected list.
    void reorderChild(Node* child, int localZOrder) override;

protected:
    ProtectedNode();

    // Sorts both lists and visits them and the node in draw order with the
    // model-view transform already computed; the caller brackets it with the
    // matrix stack.
    void visitInDrawOrder(Renderer* renderer, uint32_t flags);

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;

    Vector<Node*> _protectedChildren;
    bool _reorderProtectedChildDirty = false;
};

} // namespace engine
