/*
 * Turns a bone's tweened pose into its place in the armature and passes the result to its display
 * and its child bones. An update starts from the tween's record, adds the rest pose for newer
 * data, then the offsets set on the node, then the parent's transform, and builds a matrix from
 * the sum. A dirty flag skips this work when nothing moved, and it travels down from parent to
 * child. The bone owns its records, tween and display manager, which init creates, so init has to
 * succeed before a bone record or an armature is set.
 */
#include "engine/editor/armature/Bone.h"

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/BoneDisplayFactory.h"
#include "engine/editor/armature/DisplayManager.h"
#include "engine/editor/armature/TransformUtils.h"
#include "engine/editor/armature/Tween.h"

#include <algorithm>
#include <limits>
#include <new>

namespace editor {

namespace {
constexpr float kDegreesToRadians = 0.017453292f;
}

Bone* Bone::create() {
    return create("");
}

// Only a bone that passed init goes to the autorelease pool; a failed one is deleted at once, and
// its destructor frees the parts that were already made.
Bone* Bone::create(const std::string& name) {
    auto* bone = new (std::nothrow) Bone();
    if (bone && bone->init(name)) {
        bone->autorelease();
        return bone;
    }
    delete bone;
    return nullptr;
}

Bone::Bone() = default;

Bone::~Bone() {
    releaseOwned();
    // The child bones' scene-graph parent is the armature, not this bone:
    // the node's own teardown must not unlink them.
    for (Node* child : _children) {
        // A child that someone else still holds would otherwise keep a pointer to a destroyed
        // parent.
        static_cast<Bone*>(child)->_parentBone = nullptr;
    }
    _children.clear();
}

// Shared by the destructor and init. Each pointer is set to null after its release, so a second
// call does nothing and init can run again on a used bone.
void Bone::releaseOwned() {
    if (_tweenData) {
        _tweenData->release();
        _tweenData = nullptr;
    }
    if (_tween) {
        _tween->release();
        _tween = nullptr;
    }
    if (_displayManager) {
        _displayManager->release();
        _displayManager = nullptr;
    }
    if (_worldInfo) {
        _worldInfo->release();
        _worldInfo = nullptr;
    }
    if (_boneData) {
        _boneData->release();
        _boneData = nullptr;
    }
    if (_childArmature) {
        _childArmature->release();
        _childArmature = nullptr;
    }
}

bool Bone::init() {
    return init("");
}

bool Bone::init(const std::string& name) {
    releaseOwned();
    setName(name);
    _tweenData = new (std::nothrow) FrameData();
    _tween = new (std::nothrow) Tween();
    _displayManager = new (std::nothrow) DisplayManager();
    _worldInfo = new (std::nothrow) BaseData();
    _boneData = new (std::nothrow) BoneData();
    // Nothing is undone here on failure; the parts that were made stay owned by the bone until
    // releaseOwned runs.
    if (!_tweenData || !_tween || !_displayManager || !_worldInfo || !_boneData) {
        return false;
    }
    return _tween->init(this) && _displayManager->init(this);
}

// Null is ignored, so the record made by init stays in place. Passing the current record again
// does not change its reference count, but name, order and display list are set up from it once
// more.
void Bone::setBoneData(BoneData* boneData) {
    if (!boneData) {
        return;
    }
    if (boneData != _boneData) {
        // Retained before the old record is released, so the new one cannot be lost if the old
        // record was what kept it alive.
        boneData->retain();
        if (_boneData) {
            _boneData->release();
        }
        _boneData = boneData;
    }
    setName(_boneData->name);
    _setLocalZOrder(_boneData->zOrder);
    _displayManager->initDisplayList(_boneData);
}

// The armature is not retained here. Its data version and parent bone are read once and kept, so a
// later change to either needs another call. Without armature data the version is 0, which selects
// the handling of older files in update and updateZOrder.
void Bone::setArmature(Armature* armature) {
    _armature = armature;
    if (_armature) {
        _tween->setAnimation(_armature->getAnimation());
        const ArmatureData* data = _armature->getArmatureData();
        _dataVersion = data ? data->dataVersion : 0.0f;
        _armatureParentBone = _armature->getParentBone();
    } else {
        _armatureParentBone = nullptr;
    }
}

void Bone::setChildArmature(Armature* childArmature) {
    if (_childArmature == childArmature) {
        return;
    }
    if (!childArmature && _childArmature) {
        // Done while the bone still holds its reference, as the release below may destroy the
        // armature.
        _childArmature->setParentBone(nullptr);
    }
    if (childArmature) {
        childArmature->retain();
    }
    if (_childArmature) {
        _childArmature->release();
    }
    _childArmature = childArmature;
}

void Bone::addChildBone(Bone* child) {
    if (!child) {
        return;
    }
    if (_children.empty()) {
        _children.reserve(4);
    }
    // A child already in the list is left alone; a second entry would make update run twice on it.
    if (_children.getIndex(child) < 0) {
        _children.pushBack(child);
        child->setParentBone(this);
    }
}

// Without recursion the removed bone keeps its own children, so the branch stays whole. With it,
// the branch is taken apart from the bottom up.
void Bone::removeChildBone(Bone* bone, bool recursion) {
    if (!bone || _children.getIndex(bone) < 0) {
        return;
    }
    if (recursion) {
        // The loop runs over a copy because each nested call erases from bone's own list.
        const engine::Vector<Node*> grandchildren = bone->_children;
        for (Node* grandchild : grandchildren) {
            bone->removeChildBone(static_cast<Bone*>(grandchild), recursion);
        }
    }
    bone->setParentBone(nullptr);
    bone->getDisplayManager()->setCurrentDecorativeDisplay(nullptr);
    // Erasing comes last, since it may drop the final reference to the bone used just above.
    _children.eraseObject(bone);
}

// The parent's list may hold the last reference, so the bone should not be used after this call
// unless the caller holds one.
void Bone::removeFromParent(bool recursion) {
    if (_parentBone) {
        _parentBone->removeChildBone(this, recursion);
    }
}

void Bone::update(float delta) {
    if (_parentBone) {
        _boneTransformDirty = _boneTransformDirty || _parentBone->isTransformDirty();
    }
    // A bone inside a child armature also has to follow the bone that carries that armature.
    if (_armatureParentBone && !_boneTransformDirty) {
        _boneTransformDirty = _armatureParentBone->isTransformDirty();
    }

    if (_boneTransformDirty) {
        // Starting again from the tween's pose keeps the offsets below from piling up from one
        // update to the next. Only the transform and colour part of the frame is wanted, hence the
        // explicit base call.
        _worldInfo->BaseData::copy(_tweenData);
        if (_dataVersion >= 0.3f) {
            // Both poses carry a scale of 1 at rest.
            TransformUtils::nodeConcat(*_worldInfo, *_boneData);
            // Joining two rest poses gives a scale of 2 where 1 is meant, so the extra 1 is taken
            // off.
            _worldInfo->scaleX -= 1.0f;
            _worldInfo->scaleY -= 1.0f;
        }
        // The application's own offsets on the bone node.
        _worldInfo->x += getPositionX();
        _worldInfo->y += getPositionY();
        _worldInfo->scaleX *= getScaleX();
        _worldInfo->scaleY *= getScaleY();
        // Node rotation is in degrees and the record's skews are in radians. The two axes take
        // opposite signs, as whole turns do in BaseData::subtract: a rotation of 90 adds about
        // 1.571 to skewX and takes it from skewY.
        _worldInfo->skewX += getSkewX() + getRotationSkewX() * kDegreesToRadians;
        _worldInfo->skewY += getSkewY() - getRotationSkewY() * kDegreesToRadians;

        // The bone's own parent comes first. Only a root bone uses the armature's parent bone
        // directly; deeper bones receive its effect through their parents.
        if (_parentBone) {
            applyParentTransform(_parentBone);
        } else if (_armatureParentBone) {
            applyParentTransform(_armatureParentBone);
        }
        TransformUtils::nodeToMatrix(*_worldInfo, _worldTransform);
        if (_armatureParentBone && _armature) {
            _worldTransform = engine::TransformConcat(_worldTransform, _armature->getNodeToParentTransform());
        }
    }

    // A moved armature means the display must be refreshed even if the bone's own pose did not
    // change.
    const bool armatureDirty = _armature && _armature->getArmatureTransformDirty();
    BoneDisplayFactory::updateDisplay(this, delta, _boneTransformDirty || armatureDirty);

    // Children come after this bone's matrix and record are final, because applyParentTransform
    // reads both.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        static_cast<Bone*>(_children.at(i))->update(delta);
    }
    // Only now: child bones and child armatures updated above still see it set.
    _boneTransformDirty = false;
}

void Bone::applyParentTransform(Bone* parent) {
    // Both values are saved first, since x is overwritten before y is computed. For a parent at
    // (10, 0) turned a quarter counter-clockwise, m[0] and m[5] are 0, m[1] is 1 and m[4] is -1,
    // so a child at (5, 0) lands at (10, 5).
    const float x = _worldInfo->x;
    const float y = _worldInfo->y;
    const engine::Mat4& m = parent->_worldTransform;
    const BaseData* parentInfo = parent->_worldInfo;
    _worldInfo->x = x * m.m[0] + y * m.m[4] + parentInfo->x;
    _worldInfo->y = x * m.m[1] + y * m.m[5] + parentInfo->y;
    _worldInfo->scaleX *= parentInfo->scaleX;
    _worldInfo->scaleY *= parentInfo->scaleY;
    _worldInfo->skewX += parentInfo->skewX;
    _worldInfo->skewY += parentInfo->skewY;
}

// In newer data the frame's order is relative to the bone's: 2 in the frame and 5 in the bone give
// 7. Older data uses the frame's 2 as it is.
void Bone::updateZOrder() {
    if (_dataVersion >= 0.3f) {
        // Both come from the file: a damaged one may hold any int, and their
        // sum must not overflow. Past int's range the order is the range's end.
        const long long sum = static_cast<long long>(_tweenData->zOrder) + _boneData->zOrder;
        setLocalZOrder(static_cast<int>(std::clamp<long long>(
            sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    } else {
        setLocalZOrder(_tweenData->zOrder);
    }
}

void Bone::setLocalZOrder(int localZOrder) {
    if (getLocalZOrder() != localZOrder) {
        engine::Node::setLocalZOrder(localZOrder);
    }
}

engine::Mat4 Bone::getNodeToWorldTransform() const {
    if (!_armature) {
        return _worldTransform;
    }
    return engine::TransformConcat(_worldTransform, _armature->getNodeToWorldTransform());
}

void Bone::updateDisplayedColor(const engine::Color3B& parentColor) {
    engine::Node::updateDisplayedColor(parentColor);
}

void Bone::updateDisplayedOpacity(uint8_t parentOpacity) {
    engine::Node::updateDisplayedOpacity(parentOpacity);
}

// The tween's colour scales the node's displayed colour, with 255 meaning unchanged: 200 shown and
// 128 in the tween give 25600 / 255, cut to 100. The products are ints, so they do not overflow a
// byte before the division.
void Bone::updateColor() {
    engine::Node* display = getDisplayRenderNode();
    if (!display) {
        return;
    }
    const engine::Color3B& shown = getDisplayedColor();
    display->setColor(engine::Color3B(uint8_t(shown.r * _tweenData->r / 255),
                                      uint8_t(shown.g * _tweenData->g / 255),
                                      uint8_t(shown.b * _tweenData->b / 255)));
    display->setOpacity(uint8_t(getDisplayedOpacity() * _tweenData->a / 255));
}

// The dirty mark is set only by a real change, so setting the same function again costs nothing
// later.
void Bone::setBlendFunc(const engine::BlendFunc& blendFunc) {
    if (_blendFunc.src != blendFunc.src || _blendFunc.dst != blendFunc.dst) {
        _blendFunc = blendFunc;
        _blendDirty = true;
    }
}

ColliderDetector* Bone::getColliderDetector() const {
    DecorativeDisplay* current = _displayManager ? _displayManager->getCurrentDecorativeDisplay() : nullptr;
    return current ? current->getColliderDetector() : nullptr;
}

engine::Node* Bone::getDisplayRenderNode() const {
    return _displayManager ? _displayManager->getDisplayRenderNode() : nullptr;
}

// CS_DISPLAY_MAX stands for no display while there is no display manager.
int Bone::getDisplayRenderNodeType() const {
    return _displayManager ? _displayManager->getDisplayRenderNodeType() : CS_DISPLAY_MAX;
}

void Bone::changeDisplayWithIndex(int index, bool force) {
    if (_displayManager) {
        _displayManager->changeDisplayWithIndex(index, force);
    }
}

} // namespace editor
