#pragma once

#include "engine/foundation/Ref.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

#include <string>

namespace engine {

struct _engArray;

// A child's ratio and offset under a parallax node.
class PointObject : public Ref {
public:
    static PointObject* create(const Vec2& ratio, const Vec2& offset);

    PointObject() = default;
    ~PointObject() override = default;
    bool initWithPoint(const Vec2& ratio, const Vec2& offset);

    const Vec2& getRatio() const { return _ratio; }
    void setRatio(const Vec2& ratio) { _ratio = ratio; }
    const Vec2& getOffset() const { return _offset; }
    void setOffset(const Vec2& offset) { _offset = offset; }
    Node* getChild() const { return _child; }
    void setChild(Node* child) { _child = child; }

private:
    Vec2 _ratio;
    Vec2 _offset;
    Node* _child = nullptr; // not retained: the node's child list holds it
};

// A node whose children move at their own rates when it or an ancestor
// moves: on screen a child follows the node's absolute position times its
// ratio, plus its offset.
class ParallaxNode : public Node {
public:
    static ParallaxNode* create();

    ~ParallaxNode() override;

    // The only way to add a child.
    void addChild(Node* child, int z, const Vec2& ratio, const Vec2& offset);
    // Children offered without a ratio are not added.
    using Node::addChild;
    void addChild(Node* child, int localZOrder, int tag) override;
    void addChild(Node* child, int localZOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    using Node::visit;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;

    // The node's position plus its ancestors' (positions only).
    Vec2 absolutePosition() const;

    _engArray* getParallaxArray() const { return _parallaxArray; }

protected:
    ParallaxNode();

    Vec2 _lastPosition{-100.0f, -100.0f};
    _engArray* _parallaxArray = nullptr;
};

} // namespace engine
