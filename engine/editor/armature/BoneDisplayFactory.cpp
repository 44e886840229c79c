/*
 * Builds the node a display record describes and keeps the shown node, and its collider, in step
 * with the bone. Creation branches on the record's display type; the sprite path goes on to take
 * anchor and collision contours from the texture data and the skin's pose from the display or bone
 * data. The per-frame path starts from the node the bone currently renders, whoever made it.
 * Nothing is stored here: results live in the DecorativeDisplay. The bone needs its armature
 * before a display is created, because the skin pose and the particle's parent link are both
 * skipped without one.
 */
#include "engine/editor/armature/BoneDisplayFactory.h"

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/Bone.h"
#include "engine/editor/armature/ColliderDetector.h"
#include "engine/editor/armature/DisplayManager.h"
#include "engine/editor/armature/Skin.h"
#include "engine/editor/armature/TransformUtils.h"
#include "engine/particles/ParticleSystemQuad.h"

namespace editor {

namespace {

// The name up to its last '.', whole when it has none.
std::string withoutExtension(const std::string& name) {
    // Only the last dot counts: "a.b.png" gives "a.b", and ".png" gives an empty name, for which
    // createSpriteDisplay makes a skin without a frame.
    const size_t dot = name.find_last_of('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

} // namespace

void BoneDisplayFactory::createDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    DisplayData* data = decoDisplay ? decoDisplay->getDisplayData() : nullptr;
    if (!data) {
        return;
    }
    switch (data->displayType) {
    case CS_DISPLAY_SPRITE:
        createSpriteDisplay(bone, decoDisplay);
        break;
    case CS_DISPLAY_ARMATURE:
        decoDisplay->setDisplay(Armature::create(data->displayName, bone));
        break;
    case CS_DISPLAY_PARTICLE:
        createParticleDisplay(bone, decoDisplay);
        break;
    default:
        break;
    }
}

void BoneDisplayFactory::createSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    auto* displayData = static_cast<SpriteDisplayData*>(decoDisplay->getDisplayData());
    const std::string textureName = withoutExtension(displayData->displayName);
    // Frames are always filed under the ".png" name, whatever the data says.
    Skin* skin = textureName.empty() ? Skin::create() : Skin::createWithSpriteFrameName(textureName + ".png");
    // Handed over before the null check, so the record's display is set even when no skin could be
    // made.
    decoDisplay->setDisplay(skin);
    if (!skin) {
        return;
    }
    skin->setBone(bone);
    initSpriteDisplay(bone, decoDisplay, displayData->displayName, skin);

    Armature* armature = bone->getArmature();
    if (armature) {
        const ArmatureData* armatureData = armature->getArmatureData();
        // At 0.3 the display's own skin data is used; at 0.2 the bone data is dereferenced, so the
        // bone must have some by then.
        if (armatureData && armatureData->dataVersion >= 0.3f) {
            skin->setSkinData(displayData->skinData);
        } else {
            // Older data keep the display's pose in the bone data.
            skin->setSkinData(*bone->getBoneData());
        }
    }
}

void BoneDisplayFactory::initSpriteDisplay(Bone* bone, DecorativeDisplay* decoDisplay,
                                           const std::string& displayName, Skin* skin) {
    const std::string textureName = withoutExtension(displayName);
    // Looked up without the extension, unlike the sprite frame. With no texture data the skin
    // keeps its default anchor and gets no collider.
    TextureData* textureData = ArmatureDataManager::getInstance()->getTextureData(textureName);
    if (!textureData) {
        return;
    }
    skin->setAnchorPoint(engine::Vec2(textureData->pivotX, textureData->pivotY));
    if (!textureData->contourDataList.empty()) {
        ColliderDetector* detector = ColliderDetector::create(bone);
        if (detector) {
            detector->addContourDataList(textureData->contourDataList);
            decoDisplay->setColliderDetector(detector);
        }
    }
}

void BoneDisplayFactory::createParticleDisplay(Bone* bone, DecorativeDisplay* decoDisplay) {
    engine::ParticleSystemQuad* system =
        engine::ParticleSystemQuad::create(decoDisplay->getDisplayData()->displayName);
    if (!system) {
        // Shows nothing when selected.
        return;
    }
    // Detached first, so that this cannot touch the armature link set below.
    system->removeFromParent();
    system->cleanup();
    if (Armature* armature = bone->getArmature()) {
        // A parent link only: the system's transform is taken relative to the armature.
        system->setParent(armature);
    }
    decoDisplay->setDisplay(system);
}

void BoneDisplayFactory::updateDisplay(Bone* bone, float dt, bool dirty) {
    engine::Node* display = bone->getDisplayRenderNode();
    if (!display) {
        return;
    }
    switch (bone->getDisplayRenderNodeType()) {
    case CS_DISPLAY_SPRITE:
        // A skin is re-posed only when something changed, while particles and nested armatures run
        // on every call because they advance with time.
        if (dirty) {
            static_cast<Skin*>(display)->updateArmatureTransform();
        }
        break;
    case CS_DISPLAY_PARTICLE: {
        BaseData pose;
        // The matrix is split into pose fields, of which only position and scale are passed on to
        // the system.
        TransformUtils::matrixToNode(bone->getNodeToArmatureTransform(), pose);
        display->setPosition(pose.x, pose.y);
        display->setScaleX(pose.scaleX);
        display->setScaleY(pose.scaleY);
        display->update(dt);
        break;
    }
    case CS_DISPLAY_ARMATURE:
        display->sortAllChildren();
        display->update(dt);
        break;
    default:
        display->setAdditionalTransform(bone->getNodeToArmatureTransform());
        break;
    }

    DecorativeDisplay* current = bone->getDisplayManager()->getCurrentDecorativeDisplay();
    ColliderDetector* detector = current ? current->getColliderDetector() : nullptr;
    if (dirty && detector && bone->getArmature()) {
        engine::Mat4 transform = display->getNodeToParentTransform();
        const engine::Vec2 anchor = engine::PointApplyTransform(display->getAnchorPointInPoints(), transform);
        // The translation is moved to where the anchor lands, so contour points are placed
        // relative to the anchor. With no rotation or scale, a translation of (90, 30) and an
        // anchor at (10, 20) points give (100, 50).
        transform.m[12] = anchor.x;
        transform.m[13] = anchor.y;
        detector->updateTransform(engine::TransformConcat(bone->getArmature()->getNodeToParentTransform(), transform));
    }
}

} // namespace editor
