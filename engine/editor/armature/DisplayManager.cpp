/*
 * Builds the displays of a bone from its data and switches which one is shown. A request enters as
 * a list index at changeDisplayWithIndex, which filters out repeats and indexes past the end, then
 * passes the entry to setCurrentDecorativeDisplay, where colliders, the nested-armature link,
 * tint, visibility and the retained node are swapped together. The visibility, bounds and hit-test
 * methods work on the state left by that swap. init has to run first, since it supplies the bone
 * and fills the list.
 */
#include "engine/editor/armature/DisplayManager.h"

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/Bone.h"
#include "engine/editor/armature/BoneDisplayFactory.h"
#include "engine/editor/armature/ColliderDetector.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/scene/Node.h"

#include <new>

namespace editor {

DecorativeDisplay* DecorativeDisplay::create() {
    auto* display = new (std::nothrow) DecorativeDisplay();
    if (display && display->init()) {
        display->autorelease();
        return display;
    }
    delete display;
    return nullptr;
}

DecorativeDisplay::~DecorativeDisplay() {
    engine::replaceRetained(_display, static_cast<engine::Node*>(nullptr));
    engine::replaceRetained(_displayData, static_cast<DisplayData*>(nullptr));
    engine::replaceRetained(_colliderDetector, static_cast<ColliderDetector*>(nullptr));
}

void DecorativeDisplay::setDisplay(engine::Node* display) {
    engine::replaceRetained(_display, display);
}

void DecorativeDisplay::setDisplayData(DisplayData* displayData) {
    engine::replaceRetained(_displayData, displayData);
}

void DecorativeDisplay::setColliderDetector(ColliderDetector* colliderDetector) {
    engine::replaceRetained(_colliderDetector, colliderDetector);
}

DisplayManager::~DisplayManager() {
    // The shown node carries its own retain, taken in setCurrentDecorativeDisplay, so it can still
    // be detached after the list has been cleared.
    _decoDisplayList.clear();
    if (_displayRenderNode) {
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode->release();
        _displayRenderNode = nullptr;
    }
}

bool DisplayManager::init(Bone* bone) {
    // Stored before the list is built, because initDisplayList hands _bone to the factory. The
    // pointer is not retained here.
    _bone = bone;
    initDisplayList(bone ? bone->getBoneData() : nullptr);
    return true;
}

void DisplayManager::initDisplayList(BoneData* boneData) {
    _decoDisplayList.clear();
    if (!boneData) {
        return;
    }
    for (DisplayData* displayData : boneData->displayDataList) {
        DecorativeDisplay* decoDisplay = DecorativeDisplay::create();
        if (!decoDisplay) {
            continue;
        }
        // The record goes in before the factory call, so the factory receives an entry that
        // already carries its data.
        decoDisplay->setDisplayData(displayData);
        BoneDisplayFactory::createDisplay(_bone, decoDisplay);
        _decoDisplayList.pushBack(decoDisplay);
    }
}

DecorativeDisplay* DisplayManager::getDecorativeDisplayByIndex(int index) const {
    if (index < 0 || index >= int(_decoDisplayList.size())) {
        return nullptr;
    }
    return _decoDisplayList.at(index);
}

void DisplayManager::changeDisplayWithIndex(int index, bool force) {
    // Stored ahead of the early returns, so a call that repeats the current index or names a
    // missing entry still updates the flag.
    _forceChangeDisplay = force;
    if (index == _displayIndex) {
        return;
    }
    // Comparing as int lets -1 through to the branch below. With two entries, 1 shows the second
    // and 2 returns with _displayIndex unchanged.
    if (index >= int(_decoDisplayList.size())) {
        // A key frame naming a display the bone does not have changes nothing.
        return;
    }
    _displayIndex = index;
    if (index < 0) {
        if (_displayRenderNode) {
            _displayRenderNode->removeFromParentAndCleanup(true);
            setCurrentDecorativeDisplay(nullptr);
        }
        return;
    }
    setCurrentDecorativeDisplay(_decoDisplayList.at(index));
}

void DisplayManager::setCurrentDecorativeDisplay(DecorativeDisplay* decoDisplay) {
    // The outgoing collider is switched off before the incoming one is switched on, so selecting
    // the same entry again leaves its collider active.
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector()) {
        _currentDecoDisplay->getColliderDetector()->setActive(false);
    }
    _currentDecoDisplay = decoDisplay;
    if (_currentDecoDisplay && _currentDecoDisplay->getColliderDetector()) {
        _currentDecoDisplay->getColliderDetector()->setActive(true);
    }

    engine::Node* displayRenderNode = _currentDecoDisplay ? _currentDecoDisplay->getDisplay() : nullptr;
    if (_displayRenderNode) {
        // The bone drops its link before the node is released; otherwise it would go on naming a
        // child armature that is no longer shown.
        if (dynamic_cast<Armature*>(_displayRenderNode) && _bone) {
            _bone->setChildArmature(nullptr);
        }
        _displayRenderNode->removeFromParentAndCleanup(true);
        _displayRenderNode->release();
    }
    _displayRenderNode = displayRenderNode;
    if (!_displayRenderNode) {
        _displayType = CS_DISPLAY_MAX;
        return;
    }

    if (auto* armature = dynamic_cast<Armature*>(_displayRenderNode)) {
        if (_bone) {
            _bone->setChildArmature(armature);
        }
        armature->setParentBone(_bone);
    } else if (auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(_displayRenderNode)) {
        // Emission restarts every time the display is selected.
        particles->resetSystem();
    }
    if (_bone) {
        _displayRenderNode->setColor(_bone->getDisplayedColor());
        _displayRenderNode->setOpacity(_bone->getDisplayedOpacity());
    }
    // Balanced by the release at the next switch or in the destructor. It comes after the null
    // return above, so an empty selection holds no reference.
    _displayRenderNode->retain();
    // _visible belongs to the manager, so a bone hidden on one display stays hidden when another
    // is selected.
    _displayRenderNode->setVisible(_visible);
    // An entry that has a node must also have display data by now; initDisplayList sets it before
    // the factory runs.
    _displayType = _currentDecoDisplay->getDisplayData()->displayType;
}

void DisplayManager::setVisible(bool visible) {
    if (!_displayRenderNode) {
        return;
    }
    _visible = visible;
    _displayRenderNode->setVisible(visible);
}

engine::Rect DisplayManager::getBoundingBox() const {
    if (!_displayRenderNode) {
        return engine::Rect::ZERO;
    }
    return _displayRenderNode->getBoundingBox();
}

bool DisplayManager::containPoint(const engine::Vec2& point) {
    if (!_visible || _displayIndex < 0 || _displayType != CS_DISPLAY_SPRITE || !_currentDecoDisplay ||
        !_currentDecoDisplay->getDisplay()) {
        return false;
    }
    engine::Node* display = _currentDecoDisplay->getDisplay();
    engine::Node* target = display->getChildByTag(0);
    return spriteContainsPoint(target ? target : display, point);
}

bool DisplayManager::containPoint(float x, float y) {
    return containPoint(engine::Vec2(x, y));
}

bool spriteContainsPoint(engine::Node* sprite, const engine::Vec2& point, engine::Vec2* outPoint) {
    // Testing in the node's own space lets a rotated or scaled sprite be checked as a plain
    // rectangle. For a 20 by 10 node, local (20, 10) is a hit and (20.5, 10) is a miss.
    const engine::Vec2 local = sprite->convertToNodeSpace(point);
    if (outPoint) {
        *outPoint = local;
    }
    const engine::Size& size = sprite->getContentSize();
    return local.x >= 0.0f && local.y >= 0.0f && local.x <= size.width && local.y <= size.height;
}

} // namespace editor
