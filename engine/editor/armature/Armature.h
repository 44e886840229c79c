#pragma once

// The node that shows one skeleton built from the armature records the data
// manager holds under its name: one bone per bone record, each showing at
// most one display, and the controller that plays the named movements. Its
// update advances the controller and the bone tree; its visit draws the
// bones' displays itself. An armature can also be the display of a bone of
// another armature, which then updates and draws it.

#include "engine/foundation/Map.h"
#include "engine/foundation/Types.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>

namespace editor {

class ArmatureAnimation;
class ArmatureData;
class Bone;

class Armature : public engine::Node, public engine::BlendProtocol {
public:
    // Autoreleased; null on failure. The name-less form makes an empty
    // armature named "new_armature".
    static Armature* create();
    static Armature* create(const std::string& name);
    static Armature* create(const std::string& name, Bone* parentBone);

    Armature();
    ~Armature() override;

    bool init() override;
    // False, with a log line, when the data manager lacks the armature or
    // its animation, or the animation has no movement.
    virtual bool init(const std::string& name);
    virtual bool init(const std::string& name, Bone* parentBone);

    // Makes (or finds) the bone and, first, its chain of parent bones.
    Bone* createBone(const std::string& boneName);
    // Under an absent or empty parent name the bone becomes a top bone.
    virtual void addBone(Bone* bone, const std::string& parentName);
    virtual Bone* getBone(const std::string& name) const;
    // An empty parent name only detaches the bone from its parent bone.
    virtual void changeBoneParent(Bone* bone, const std::string& parentName);
    virtual void removeBone(Bone* bone, bool recursion);
    const engine::Map<std::string, Bone*>& getBoneDic() const { return _boneDic; }
    const engine::Vector<Bone*>& getTopBoneList() const { return _topBoneList; }

    void setBlendFunc(const engine::BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    engine::BlendFunc getBlendFunc() const override { return _blendFunc; }

    // Content size and anchor follow the bones' bounding box.
    virtual void updateOffsetPoint();
    virtual const engine::Vec2& getOffsetPoints() const { return _offsetPoint; }
    virtual void setAnimation(ArmatureAnimation* animation);
    virtual ArmatureAnimation* getAnimation() const { return _animation; }
    virtual bool getArmatureTransformDirty() const { return _armatureTransformDirty; }
    // Outlines every shown collider body.
    virtual void drawContour();
    // Retained: reloading a data file replaces the manager's record while
    // armatures built from the old one still read it.
    virtual void setArmatureData(ArmatureData* armatureData);
    virtual ArmatureData* getArmatureData() const { return _armatureData; }
    virtual void setParentBone(Bone* parentBone);
    virtual Bone* getParentBone() const { return _parentBone; }
    virtual void setVersion(float version) { _version = version; }
    virtual float getVersion() const { return _version; }
    virtual void setBatchNode(engine::Node* batchNode) { _batchNode = batchNode; }
    virtual engine::Node* getBatchNode() const { return _batchNode; }

    void setAnchorPoint(const engine::Vec2& point) override;
    const engine::Vec2& getAnchorPointInPoints() const override { return _realAnchorPointInPoints; }
    void onEnter() override;
    void onExit() override;
    void update(float dt) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;
    engine::Rect getBoundingBox() const override;
    const engine::Mat4& getNodeToParentTransform() const override;

    using engine::Node::draw;
    using engine::Node::visit;

protected:
    void clearBones();

    ArmatureData* _armatureData = nullptr;
    engine::Node* _batchNode = nullptr;
    Bone* _parentBone = nullptr;
    float _version = 0.0f;
    mutable bool _armatureTransformDirty = true;
    engine::Map<std::string, Bone*> _boneDic;
    engine::Vector<Bone*> _topBoneList;
    engine::BlendFunc _blendFunc = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    engine::Vec2 _offsetPoint;
    engine::Vec2 _realAnchorPointInPoints;
    ArmatureAnimation* _animation = nullptr;
};

} // namespace editor
