/*
 * Builds a skeleton of bones from named armature and animation data and draws it as one scene
 * node. init looks up the data, makes the bones with parents before children, puts them into the
 * opening pose of the first movement and then measures the result for the node's size and anchor.
 * A bone added here is kept in the dictionary by name, among the node's children for drawing and,
 * if it has no parent bone, in the top list that update walks. update moves the animation on
 * before the bones, so that they work with the values of the current frame.
 */
#include "engine/editor/armature/Armature.h"

#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/Bone.h"
#include "engine/editor/armature/ColliderDetector.h"
#include "engine/editor/armature/DisplayManager.h"
#include "engine/editor/armature/Skin.h"
#include "engine/foundation/Log.h"
#include "engine/math/AffineTransform.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/scene/DrawPrimitives.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <new>
#include <vector>

namespace editor {

namespace {

const char* const kNewArmatureName = "new_armature";

bool sameBlend(const engine::BlendFunc& a, const engine::BlendFunc& b) {
    return a.src == b.src && a.dst == b.dst;
}

} // namespace

// The result is autoreleased, so a caller who keeps it has to retain it. When init fails the
// object is deleted at once, as nobody else holds it, and null is returned.
Armature* Armature::create() {
    auto* armature = new (std::nothrow) Armature();
    if (armature && armature->init()) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

Armature* Armature::create(const std::string& name) {
    auto* armature = new (std::nothrow) Armature();
    if (armature && armature->init(name)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

Armature* Armature::create(const std::string& name, Bone* parentBone) {
    auto* armature = new (std::nothrow) Armature();
    if (armature && armature->init(name, parentBone)) {
        armature->autorelease();
        return armature;
    }
    delete armature;
    return nullptr;
}

Armature::Armature() = default;

Armature::~Armature() {
    // Bones go first: one that is still referenced elsewhere outlives the armature, and clearBones
    // takes away its pointer to this object.
    clearBones();
    setArmatureData(nullptr);
    if (_animation) {
        _animation->release();
        _animation = nullptr;
    }
}

void Armature::clearBones() {
    for (const auto& entry : _boneDic) {
        entry.second->setArmature(nullptr);
    }
    _boneDic.clear();
    _topBoneList.clear();
}

bool Armature::init() {
    return init("");
}

bool Armature::init(const std::string& name, Bone* parentBone) {
    // Stored before init(name) makes the bones, so it is already in place when addBone hands them
    // this armature.
    _parentBone = parentBone;
    return init(name);
}

bool Armature::init(const std::string& name) {
    ArmatureDataManager* manager = ArmatureDataManager::getInstance();
    AnimationData* animationData = nullptr;
    ArmatureData* armatureData = nullptr;
    if (!name.empty()) {
        // Refused before anything changes, so a failed init leaves the armature as it was.
        animationData = manager->getAnimationData(name);
        armatureData = manager->getArmatureData(name);
        if (!armatureData || !animationData) {
            engine::log("Armature: no armature or animation data named '%s'", name.c_str());
            return false;
        }
        if (animationData->movementNames.empty()) {
            engine::log("Armature: the animation '%s' has no movement", name.c_str());
            return false;
        }
    }

    // init can run again on an armature in use, so the old children, animation and bones are
    // removed before new ones are made. This starts only after the data was found.
    removeAllChildren();
    if (_animation) {
        _animation->release();
    }
    _animation = new (std::nothrow) ArmatureAnimation();
    if (!_animation) {
        return false;
    }
    _animation->init(this);

    clearBones();
    _blendFunc = engine::BlendFunc::ALPHA_PREMULTIPLIED;
    setName(name);

    if (!name.empty()) {
        _animation->setAnimationData(animationData);
        setArmatureData(armatureData);
        MovementData* movement = animationData->getMovement(animationData->movementNames.front());
        // A std::map copy keeps the walk independent of bones added under it.
        std::vector<std::string> boneNames;
        for (const auto& entry : _armatureData->boneDataMap) {
            boneNames.push_back(entry.first);
        }
        for (const std::string& boneName : boneNames) {
            // The bone may already exist, made as the parent of a bone handled earlier. createBone
            // then returns it, and it still gets its own pose below.
            Bone* bone = createBone(boneName);
            if (!bone || !movement) {
                continue;
            }
            // The starting pose is frame 0 of the first movement.
            MovementBoneData* movementBoneData = movement->getMovementBoneData(bone->getName());
            // A bone that the movement does not mention, or that has no frames in it, keeps the
            // state createBone gave it.
            if (movementBoneData && !movementBoneData->frameList.empty()) {
                FrameData* frame = movementBoneData->getFrameData(0);
                if (frame) {
                    bone->getTweenData()->copy(frame);
                    bone->changeDisplayWithIndex(frame->displayIndex, false);
                }
            }
        }
        // A step of zero time brings the bones into the pose just copied. It has to come before
        // updateOffsetPoint, which measures their displays.
        update(0.0f);
        updateOffsetPoint();
    } else {
        // Without a name the armature starts with no bones and with blank data objects registered
        // under one fixed name.
        setName(kNewArmatureName);
        auto* newArmatureData = new (std::nothrow) ArmatureData();
        auto* newAnimationData = new (std::nothrow) AnimationData();
        if (!newArmatureData || !newAnimationData) {
            // Either allocation may have failed alone; deleting the null one does nothing.
            delete newArmatureData;
            delete newAnimationData;
            return false;
        }
        newArmatureData->init();
        newArmatureData->name = kNewArmatureName;
        newAnimationData->name = kNewArmatureName;
        // Gives up the reference from new at a later point, so the data stays alive through the
        // calls below that take references to it.
        newArmatureData->autorelease();
        newAnimationData->autorelease();
        manager->addArmatureData(kNewArmatureName, newArmatureData);
        manager->addAnimationData(kNewArmatureName, newAnimationData);
        setArmatureData(newArmatureData);
        _animation->setAnimationData(newAnimationData);
    }

    setGLProgramState(
        engine::GLProgramState::getOrCreateWithGLProgramName(engine::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    setCascadeOpacityEnabled(true);
    setCascadeColorEnabled(true);
    return true;
}

void Armature::setArmatureData(ArmatureData* armatureData) {
    // Retains the new data and releases the old; null just lets go of what is held.
    engine::replaceRetained(_armatureData, armatureData);
}

Bone* Armature::createBone(const std::string& boneName) {
    if (Bone* existing = getBone(boneName)) {
        return existing;
    }
    // Walk up the parent names first and make the missing bones from the top
    // down. Files are outside input: a parent chain that comes back on itself
    // is cut where it closes (that bone becomes a top bone), and a long chain
    // costs no stack.
    std::vector<std::string> missing;
    std::string attachTo;
    for (std::string name = boneName;;) {
        // The list runs from the wanted bone upward. If "hand" hangs on "arm" and "arm" on "body",
        // and none exists yet, it holds hand, arm, body. The loop below goes through it backwards,
        // makes body, arm and hand, and returns hand.
        missing.push_back(name);
        BoneData* data = _armatureData ? _armatureData->getBoneData(name) : nullptr;
        const std::string parent = data ? data->parentName : std::string();
        if (parent.empty() ||
            std::find(missing.begin(), missing.end(), parent) != missing.end()) {
            break;
        }
        if (getBone(parent)) {
            // The topmost missing bone is attached to this existing one. Otherwise attachTo stays
            // empty and that bone becomes a top bone.
            attachTo = parent;
            break;
        }
        name = parent;
    }

    Bone* made = nullptr;
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        Bone* bone = Bone::create(*it);
        // Bones made earlier in this loop stay in the armature when a later one fails.
        if (!bone) {
            return nullptr;
        }
        addBone(bone, attachTo);
        // A bone the data lacks keeps the default record it was made with.
        if (BoneData* data = _armatureData ? _armatureData->getBoneData(*it) : nullptr) {
            bone->setBoneData(data);
        }
        // A new bone starts with display index -1; init then sets the index from frame 0 where the
        // movement has one.
        bone->getDisplayManager()->changeDisplayWithIndex(-1, false);
        attachTo = *it;
        made = bone;
    }
    return made;
}

void Armature::addBone(Bone* bone, const std::string& parentName) {
    if (!bone) {
        return;
    }
    // A parent name that is not in the dictionary is treated like an empty one, and the bone
    // becomes a top bone. A parent therefore has to be added before its children.
    Bone* parent = parentName.empty() ? nullptr : _boneDic.at(parentName);
    if (parent) {
        parent->addChildBone(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
    bone->setArmature(this);
    _boneDic.insert(bone->getName(), bone);
    // Bones with a parent bone are also direct children of the armature. draw can then go through
    // one flat list, and the drawing order is not tied to the bone tree.
    addChild(bone);
}

Bone* Armature::getBone(const std::string& name) const {
    return _boneDic.at(name);
}

void Armature::removeBone(Bone* bone, bool recursion) {
    if (!bone) {
        return;
    }
    // The lists below may hold the last references, so one is kept until the bone is no longer
    // needed here.
    bone->retain();
    bone->setArmature(nullptr);
    bone->removeFromParent(recursion);
    _topBoneList.eraseObject(bone);
    // The entry is erased only if it is this very bone, so a different bone registered under the
    // same name stays.
    if (_boneDic.at(bone->getName()) == bone) {
        _boneDic.erase(bone->getName());
    }
    removeChild(bone, true);
    bone->release();
}

void Armature::changeBoneParent(Bone* bone, const std::string& parentName) {
    if (!bone) {
        return;
    }
    if (Bone* oldParent = bone->getParentBone()) {
        // The bone leaves its old parent before it joins a new one, so it is not in two child
        // lists at once.
        oldParent->removeChildBone(bone, false);
        bone->setParentBone(nullptr);
    }
    if (parentName.empty()) {
        return;
    }
    Bone* parent = _boneDic.at(parentName);
    if (parent) {
        parent->addChildBone(bone);
        _topBoneList.eraseObject(bone);
    } else {
        _topBoneList.pushBack(bone);
    }
}

void Armature::setParentBone(Bone* parentBone) {
    // Set before the loop, so the new parent bone is in place when each bone is given this
    // armature again.
    _parentBone = parentBone;
    for (const auto& entry : _boneDic) {
        entry.second->setArmature(this);
    }
}

void Armature::setAnimation(ArmatureAnimation* animation) {
    if (animation == _animation) {
        return;
    }
    if (animation) {
        // Retained before the old animation is released; null is accepted and leaves the armature
        // without one, which update allows for.
        animation->retain();
    }
    if (_animation) {
        _animation->release();
    }
    _animation = animation;
}

void Armature::update(float dt) {
    if (_animation) {
        _animation->update(dt);
    }
    // Only top bones are called from here; a bone with a parent bone is not updated by this loop.
    for (ssize_t i = 0; i < _topBoneList.size(); ++i) {
        _topBoneList.at(i)->update(dt);
    }
    // Cleared last, so the flag can still be seen during the bones' update.
    _armatureTransformDirty = false;
}

const engine::Mat4& Armature::getNodeToParentTransform() const {
    // Noted before the base call, which works out the matrix and may reset _transformDirty. The
    // note then lasts until the end of the next update.
    if (_transformDirty) {
        _armatureTransformDirty = true;
    }
    return engine::Node::getNodeToParentTransform();
}

void Armature::onEnter() {
    engine::Node::onEnter();
    scheduleUpdate();
}

void Armature::onExit() {
    engine::Node::onExit();
    unscheduleUpdate();
}

void Armature::visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible) {
        return;
    }
    // Comes before the matrix is loaded below, as it brings _modelViewTransform up to date with
    // the parent.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!isVisitableByVisitingCamera()) {
        return;
    }
    engine::MatrixStack* matrices = engine::services().matrixStack;
    // Both early returns lie above this line, so each push is matched by the pop at the end.
    matrices->push(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    matrices->load(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    // draw follows the order of the child list, so the list has to be sorted first.
    sortAllChildren();
    draw(renderer, _modelViewTransform, flags);
    matrices->pop(engine::MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Armature::draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) {
    // A bone is not visited itself; only its display node is drawn. A child that is not a bone is
    // visited as an ordinary node, in its place in the order.
    for (ssize_t i = 0; i < _children.size(); ++i) {
        engine::Node* child = _children.at(i);
        auto* bone = dynamic_cast<Bone*>(child);
        if (!bone) {
            child->visit(renderer, transform, flags);
            continue;
        }
        engine::Node* node = bone->getDisplayRenderNode();
        if (!node) {
            continue;
        }
        switch (bone->getDisplayRenderNodeType()) {
        case CS_DISPLAY_SPRITE: {
            auto* skin = static_cast<Skin*>(node);
            // Brings the skin up to date with its bone before it is drawn.
            skin->updateTransform();
            const engine::BlendFunc boneBlend = bone->getBlendFunc();
            // The bone's own blend mode wins if it differs from the premultiplied default. If bone
            // and armature both have the default but the texture's alpha is not premultiplied, the
            // non-premultiplied mode is used. In the remaining cases the armature's mode applies,
            // so a mode set on the armature reaches the bones that have none of their own.
            if (!sameBlend(boneBlend, engine::BlendFunc::ALPHA_PREMULTIPLIED)) {
                skin->setBlendFunc(boneBlend);
            } else if (sameBlend(_blendFunc, engine::BlendFunc::ALPHA_PREMULTIPLIED) && skin->getTexture() &&
                       !skin->getTexture()->hasPremultipliedAlpha()) {
                skin->setBlendFunc(engine::BlendFunc::ALPHA_NON_PREMULTIPLIED);
            } else {
                skin->setBlendFunc(_blendFunc);
            }
            skin->draw(renderer, transform, flags);
            break;
        }
        // A nested armature is drawn directly with this armature's transform, without its own
        // visit and the matrix work done there.
        case CS_DISPLAY_ARMATURE:
            node->draw(renderer, transform, flags);
            break;
        default:
            node->visit(renderer, transform, flags);
            break;
        }
    }
}

engine::Rect Armature::getBoundingBox() const {
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    bool first = true;
    engine::Rect box;
    for (ssize_t i = 0; i < _children.size(); ++i) {
        auto* bone = dynamic_cast<Bone*>(_children.at(i));
        if (!bone) {
            continue;
        }
        const engine::Rect r = bone->getDisplayManager()->getBoundingBox();
        // A bone with nothing to show gives a zero rectangle. Counting it would stretch the box to
        // the origin.
        if (r.equals(engine::Rect::ZERO)) {
            continue;
        }
        // The first real rectangle sets the limits, since starting from 0 would also pull the
        // origin in. Boxes at (10, 10) sized 20 by 20 and at (40, 0) sized 10 by 10 give one at
        // (10, 0) sized 40 by 30.
        if (first) {
            minX = r.getMinX();
            minY = r.getMinY();
            maxX = r.getMaxX();
            maxY = r.getMaxY();
            first = false;
        } else {
            minX = std::min(r.getMinX(), minX);
            minY = std::min(r.getMinY(), minY);
            maxX = std::max(r.getMaxX(), maxX);
            maxY = std::max(r.getMaxY(), maxY);
        }
        box.setRect(minX, minY, maxX - minX, maxY - minY);
    }
    // The union is in the armature's own space; the result is in its parent's.
    return engine::RectApplyTransform(box, getNodeToParentTransform());
}

void Armature::updateOffsetPoint() {
    const engine::Rect rect = getBoundingBox();
    // The size and the offset are set before setAnchorPoint, which calculates with both. For a box
    // at (-50, 0) sized 100 by 200 the offset is (50, 0) and the anchor (0.5, 0), which is the
    // armature's own origin.
    setContentSize(rect.size);
    _offsetPoint = engine::Vec2(-rect.origin.x, -rect.origin.y);
    // An empty box has no size to divide by, so the anchor is left alone.
    if (rect.size.width != 0.0f && rect.size.height != 0.0f) {
        setAnchorPoint(engine::Vec2(_offsetPoint.x / rect.size.width, _offsetPoint.y / rect.size.height));
    }
}

void Armature::setAnchorPoint(const engine::Vec2& point) {
    if (std::fabs(point.x - _anchorPoint.x) < FLT_EPSILON && std::fabs(point.y - _anchorPoint.y) < FLT_EPSILON) {
        return;
    }
    _anchorPoint = point;
    // Measured from the armature's own origin, so the offset is taken off. With a width of 100, an
    // offset of 50 and an anchor of 0.5 this gives 0 for x, while _realAnchorPointInPoints,
    // measured from the corner of the box, gives 50.
    _anchorPointInPoints = engine::Vec2(_contentSize.width * point.x - _offsetPoint.x,
                                        _contentSize.height * point.y - _offsetPoint.y);
    _realAnchorPointInPoints = engine::Vec2(_contentSize.width * point.x, _contentSize.height * point.y);
    markTransformDirty();
}

void Armature::drawContour() {
    for (const auto& entry : _boneDic) {
        ColliderDetector* detector = entry.second->getColliderDetector();
        if (!detector) {
            continue;
        }
        for (ColliderBody* body : detector->getColliderBodyList()) {
            // Uses the calculated vertices of each collider body and draws them as a closed
            // outline. A body without vertices is left out.
            const std::vector<engine::Vec2> points = body->getCalculatedVertexList();
            if (!points.empty()) {
                engine::DrawPrimitives::drawPoly(points.data(), unsigned(points.size()), true);
            }
        }
    }
}

} // namespace editor
