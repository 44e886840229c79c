#pragma once

// One bone of an armature: its rest pose, the animated local pose its tween
// writes every frame, the pose composed in armature space, its child bones
// and the displays it can show. The child bones sit in this node's children
// list without this bone becoming their scene-graph parent: the armature
// stays their parent, and this bone's update walks the list.

#include "engine/foundation/Types.h"
#include "engine/math/Mat4.h"
#include "engine/scene/Node.h"

#include <string>

namespace editor {

class Armature;
class BaseData;
class BoneData;
class ColliderDetector;
class DisplayManager;
class FrameData;
class Tween;

class Bone : public engine::Node {
public:
    // Autoreleased; null on failure.
    static Bone* create();
    static Bone* create(const std::string& name);

    Bone();
    ~Bone() override;

    bool init() override;
    virtual bool init(const std::string& name);

    // Child bones: kept here, retained, without being reparented.
    void addChildBone(Bone* child);
    // With recursion the whole subtree below the bone is detached too; every
    // detached bone loses its display.
    void removeChildBone(Bone* bone, bool recursion);
    void removeFromParent(bool recursion);
    using engine::Node::removeFromParent;

    void update(float delta) override;
    // Asks the armature to reorder only when the value changes.
    void setLocalZOrder(int localZOrder) override;
    engine::Mat4 getNodeToWorldTransform() const override;
    void updateDisplayedColor(const engine::Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    // Tints the display by the displayed colour times the key frame's colour.
    void updateColor() override;
    // The key frame's z-order, on top of the rest pose's for newer data.
    void updateZOrder();

    virtual void setTransformDirty(bool dirty) { _boneTransformDirty = dirty; }
    virtual bool isTransformDirty() const { return _boneTransformDirty; }
    virtual engine::Mat4 getNodeToArmatureTransform() const { return _worldTransform; }
    virtual ColliderDetector* getColliderDetector() const;
    virtual void setBoneData(BoneData* boneData);
    virtual BoneData* getBoneData() const { return _boneData; }
    virtual void setArmature(Armature* armature);
    virtual Armature* getArmature() const { return _armature; }
    virtual void setChildArmature(Armature* childArmature);
    virtual Armature* getChildArmature() const { return _childArmature; }
    virtual DisplayManager* getDisplayManager() const { return _displayManager; }
    virtual void setIgnoreMovementBoneData(bool ignore) { _ignoreMovementBoneData = ignore; }
    virtual bool isIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual bool getIgnoreMovementBoneData() const { return _ignoreMovementBoneData; }
    virtual void setBlendFunc(const engine::BlendFunc& blendFunc);
    virtual engine::BlendFunc getBlendFunc() const { return _blendFunc; }
    virtual void setBlendDirty(bool dirty) { _blendDirty = dirty; }
    virtual bool isBlendDirty() const { return _blendDirty; }
    virtual FrameData* getTweenData() const { return _tweenData; }
    virtual BaseData* getWorldInfo() const { return _worldInfo; }

    void setParentBone(Bone* parent) { _parentBone = parent; }
    Bone* getParentBone() const { return _parentBone; }
    Tween* getTween() const { return _tween; }
    float getDataVersion() const { return _dataVersion; }

    // Forwarded to the display manager.
    engine::Node* getDisplayRenderNode() const;
    int getDisplayRenderNodeType() const;
    void changeDisplayWithIndex(int index, bool force);

protected:
    void applyParentTransform(Bone* parent);
    void releaseOwned();

    BoneData* _boneData = nullptr;
    Armature* _armature = nullptr;
    Armature* _childArmature = nullptr;
    DisplayManager* _displayManager = nullptr;
    bool _ignoreMovementBoneData = false;
    engine::BlendFunc _blendFunc = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    bool _blendDirty = false;
    Tween* _tween = nullptr;
    FrameData* _tweenData = nullptr;
    Bone* _parentBone = nullptr;
    bool _boneTransformDirty = true;
    engine::Mat4 _worldTransform;
    BaseData* _worldInfo = nullptr;
    Bone* _armatureParentBone = nullptr;
    float _dataVersion = 0.0f;
};

} // namespace editor
