// The armature page: our character Pip (tools/make_armature) walking, typed
// keys switching it to wave or idle with their transitions and changing its
// speed, its movement and frame events shown as text; a lantern armature of
// this page's own carrying a nested Pip and a flame; and an editor file with
// an armature node, a tile map and the error node of a map whose tiles fit
// no tileset.
#include "app/DemoPages.h"
#include "app/pages/ArmaturePage.h"
#include "app/pages/TypedKeys.h"

#include "engine/editor/SceneLoader.h"
#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/editor/armature/Bone.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>

namespace demo {

namespace {

// The lantern's rider bone uses this same name for its display, so createArmaturePage registers
// the file that defines Pip before it creates the lantern.
const char* const kCharacter = "Pip";
const char* const kLantern = "lantern";

// The anchor (0, 1) makes x and y the text's top left corner, so callers can measure down from the
// top of the screen. The result is null if the label could not be made, and then nothing was added
// to the parent.
engine::Label* textLine(engine::Node* parent, const std::string& name, float x, float y) {
    engine::Label* label = engine::Label::createWithSystemFont("", "sans", 14);
    if (label) {
        label->setName(name);
        label->setAnchorPoint(engine::Vec2(0, 1));
        label->setPosition(x, y);
        label->setTextColor(engine::Color4B(255, 255, 255, 255));
        parent->addChild(label);
    }
    return label;
}

// A pole with a nested Pip riding on top and a flame beside it, built from
// records made here and registered with the data manager.
void registerLantern(const std::string& particleList) {
    editor::ArmatureDataManager* manager = editor::ArmatureDataManager::getInstance();
    // The manager is shared and outlives one showing of the page, so a later visit finds the
    // records and stops here. The particle path given on the first successful call is therefore
    // the one that stays in use.
    if (manager->getArmatureData(kLantern)) {
        return;
    }
    auto* armature = new (std::nothrow) editor::ArmatureData();
    auto* animation = new (std::nothrow) editor::AnimationData();
    auto* movement = new (std::nothrow) editor::MovementData();
    // None of the three has been handed to the autorelease pool yet, so they are deleted directly;
    // deleting the ones that are null does nothing.
    if (!armature || !animation || !movement) {
        delete armature;
        delete animation;
        delete movement;
        return;
    }
    // From here the pool holds the creating reference, so no later path may delete these records
    // by hand.
    armature->autorelease();
    animation->autorelease();
    movement->autorelease();
    armature->name = kLantern;
    armature->dataVersion = 0.3f;
    animation->name = kLantern;
    movement->name = "sway";
    // Frame indices run from 0 to the last key at 60, which makes 61 frames.
    movement->duration = 61;
    movement->loop = true;

    struct BoneSpec {
        const char* name;
        const char* parent;
        float x, y;
        int displayType;
        std::string display;
        float swing; // x of the middle key frame
    };
    // The pole has no parent and comes first; the two rows after it name it as theirs. The display
    // column is read by type: a picture for the sprite, an armature's name for the rider, a
    // particle file for the flame.
    const BoneSpec bones[] = {
        {"pole", "", 0.0f, 0.0f, editor::CS_DISPLAY_SPRITE, "torso.png", 0.0f},
        {"rider", "pole", 0.0f, 60.0f, editor::CS_DISPLAY_ARMATURE, kCharacter, 12.0f},
        {"flame", "pole", 40.0f, 30.0f, editor::CS_DISPLAY_PARTICLE, particleList, 0.0f},
    };
    for (const BoneSpec& spec : bones) {
        auto* bone = new (std::nothrow) editor::BoneData();
        auto* track = new (std::nothrow) editor::MovementBoneData();
        editor::DisplayData* display = nullptr;
        if (spec.displayType == editor::CS_DISPLAY_SPRITE) {
            display = new (std::nothrow) editor::SpriteDisplayData();
        } else if (spec.displayType == editor::CS_DISPLAY_ARMATURE) {
            display = new (std::nothrow) editor::ArmatureDisplayData();
        } else {
            display = new (std::nothrow) editor::ParticleDisplayData();
        }
        // A failed allocation drops this one bone and the loop goes on. As above, nothing is in
        // the pool yet, so plain deletes are right.
        if (!bone || !track || !display) {
            delete bone;
            delete track;
            delete display;
            continue;
        }
        bone->autorelease();
        track->autorelease();
        display->autorelease();
        bone->name = spec.name;
        bone->parentName = spec.parent;
        bone->x = spec.x;
        bone->y = spec.y;
        display->displayName = spec.display;
        bone->addDisplayData(display);
        armature->addBoneData(bone);
        track->name = spec.name;
        // The same three keys serve every bone. The rider's x goes 0, 12, 0, so the last key
        // equals the first and the looping sway closes without a jump; the pole and the flame have
        // a swing of 0 and stay put.
        const int keys[] = {0, 30, 60};
        for (int key : keys) {
            auto* frame = new (std::nothrow) editor::FrameData();
            if (!frame) {
                continue;
            }
            frame->autorelease();
            frame->frameIndex = key;
            frame->x = key == 30 ? spec.swing : 0.0f;
            // Only the rider shows an armature, so only its first key names a movement, one for
            // the nested Pip to play.
            if (spec.displayType == editor::CS_DISPLAY_ARMATURE && key == 0) {
                frame->movementName = "idle";
            }
            track->addFrameData(frame);
        }
        movement->addMovementBoneData(track);
    }
    animation->addMovement(movement);
    // Both records go in under one name, and only now that their bones, keys and movement are
    // complete. Armature::create(kLantern) later finds them by that name, so the three uses must
    // agree.
    manager->addArmatureData(kLantern, armature);
    manager->addAnimationData(kLantern, animation);
}

} // namespace

// A null armature, or one without an animation, is ignored. An unknown key returns from the
// switch, so the line printed at the end appears only for keys that are handled.
void armaturePageKey(editor::Armature* armature, char key) {
    editor::ArmatureAnimation* animation = armature ? armature->getAnimation() : nullptr;
    if (!animation) {
        return;
    }
    switch (key) {
    case 'w':
        animation->play("wave", 10, -1);
        break;
    case 'i':
        animation->play("idle", 10, -1);
        break;
    case 'a':
        animation->play("walk", 10, -1);
        break;
    case '+':
        // Each press multiplies by 1.5 up to a ceiling of 4: from 1 the speed goes 1.5, 2.25,
        // 3.375 and then 4, as 5.06 is cut off.
        animation->setSpeedScale(std::min(animation->getSpeedScale() * 1.5f, 4.0f));
        break;
    case '-':
        // The floor of 0.25 keeps Pip moving, however often the key is typed: from 1 the speed
        // goes 0.67, 0.44, 0.30 and then 0.25.
        animation->setSpeedScale(std::max(animation->getSpeedScale() / 1.5f, 0.25f));
        break;
    default:
        return;
    }
    std::printf("engine-demo: armature key '%c': %s at speed %.2f\n", key,
                animation->getCurrentMovementID().c_str(), animation->getSpeedScale());
}

engine::Scene* createArmaturePage(const PageContext& context) {
    // The search path has to be in place before pip.json is asked for by its relative name below.
    const std::string folder = addAssetSearchPath(context);
    // By its name through the search path: the sheet it lists next to it
    // is then found the same way.
    editor::ArmatureDataManager::getInstance()->addArmatureFileInfo("armature/pip.json");
    registerLantern(folder + "particles/fire.plist");

    engine::Scene* scene = engine::Scene::create();
    editor::Armature* pip = editor::Armature::create(kCharacter);
    editor::Armature* lantern = editor::Armature::create(kLantern);
    if (!scene || !pip || !lantern) {
        engine::log("armature page: armature/pip.json could not be loaded");
        return nullptr;
    }
    const engine::Size size = scene->getContentSize();

    pip->setName("pip");
    pip->setPosition(size.width * 0.2f, size.height * 0.25f);
    scene->addChild(pip);
    engine::Label* movementText = textLine(scene, "movement-event", 10.0f, size.height - 8.0f);
    engine::Label* frameText = textLine(scene, "frame-event", 10.0f, size.height - 28.0f);
    editor::ArmatureAnimation* animation = pip->getAnimation();
    // Both callbacks are set before the first play, so no event of the opening walk is missed.
    // They hold plain pointers to labels that the scene owns along with Pip, and test them because
    // textLine may return null.
    animation->setMovementEventCallFunc(
        [movementText](editor::Armature*, editor::MovementEventType type, const std::string& id) {
            // The event type is used directly as the index, so these names must stay in the order
            // of the MovementEventType values.
            static const char* const names[] = {"START", "COMPLETE", "LOOP_COMPLETE"};
            if (movementText) {
                movementText->setString(std::string("movement: ") + names[type] + " " + id);
            }
        });
    animation->setFrameEventCallFunc([frameText](editor::Bone* bone, const std::string& event, int origin, int) {
        if (frameText) {
            frameText->setString("frame: " + event + " (" + bone->getName() + ", key frame " +
                                 std::to_string(origin) + ")");
        }
    });
    animation->play("walk");
    // Typed keys: w wave, i idle, a walk, + faster, - slower. The scene
    // owns both the keys node and Pip.
    if (TypedKeys* keys = TypedKeys::create([pip](const char* text, size_t) { armaturePageKey(pip, text[0]); })) {
        scene->addChild(keys);
    }

    lantern->setName("lantern");
    lantern->setPosition(size.width * 0.45f, size.height * 0.2f);
    lantern->getAnimation()->play("sway");
    scene->addChild(lantern);

    // The editor file is optional: without it the page logs a line and is still shown, whereas a
    // missing Pip or lantern gives up the whole page.
    if (engine::Node* loaded = engine::SceneLoader::createNode("editor/armature-demo.esb")) {
        loaded->setName("editor-file");
        loaded->setPosition(size.width * 0.62f, size.height * 0.1f);
        scene->addChild(loaded);
    } else {
        engine::log("armature page: editor/armature-demo.esb could not be loaded");
    }
    return scene;
}

} // namespace demo
