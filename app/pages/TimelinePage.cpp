// The timeline page: an editor scene of ours (editor/timeline-demo.esb,
// written by tools/make_timeline_files) playing its own timeline. A sprite
// moves, scales, turns, fades, tints and changes its picture; another
// blinks; an event key frame flashes a label; an embedded file's own
// timeline plays under an inner-action key frame; and a skeleton of bones
// with sprite skins swings its arm. Typed keys choose clips, pause, change
// the speed and show the skeleton's racks.

#include "app/pages/TimelinePage.h"

#include "app/DemoPages.h"
#include "app/pages/TypedKeys.h"
#include "engine/actions/ActionInterval.h"
#include "engine/editor/SceneLoader.h"
#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/editor/timeline/SkeletonNode.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace demo {

namespace {

constexpr const char* kSceneFile = "editor/timeline-demo.esb";
constexpr float kDesignWidth = 480.0f;
constexpr float kDesignHeight = 320.0f;

engine::Label* textLine(engine::Node* parent, const std::string& name, const std::string& text, float x, float y,
                        float size) {
    engine::Label* label = engine::Label::createWithSystemFont(text, "sans", size);
    if (label) {
        label->setName(name);
        label->setAnchorPoint(engine::Vec2(0, 1));
        label->setPosition(x, y);
        label->setTextColor(engine::Color4B(255, 255, 255, 255));
        parent->addChild(label);
    }
    return label;
}

} // namespace

void timelinePageKey(editor::timeline::ActionTimeline* action, editor::timeline::SkeletonNode* skeleton, char key) {
    if (!action) {
        return;
    }
    switch (key) {
    case '0':
        action->playFromFrame(0, true);
        break;
    case '1':
        action->play("first-half", true);
        break;
    case '2':
        action->play("second-half", true);
        break;
    case 'p':
        if (action->isPlaying()) {
            action->pause();
        } else {
            action->resume();
        }
        break;
    case '+':
        action->setTimeSpeed(std::min(action->getTimeSpeed() * 2.0f, 4.0f));
        break;
    case '-':
        action->setTimeSpeed(std::max(action->getTimeSpeed() / 2.0f, 0.25f));
        break;
    case 'r':
        if (skeleton) {
            skeleton->setRackShown(!skeleton->isRackShown());
        }
        break;
    default:
        return;
    }
    std::printf("engine-demo: timeline key '%c': frames %d-%d, %s at speed %.2f\n", key, action->getStartFrame(),
                action->getEndFrame(), action->isPlaying() ? "playing" : "paused", action->getTimeSpeed());
}

engine::Scene* createTimelinePage(const PageContext& context) {
    engine::FileUtils* files = engine::FileUtils::getInstance();
    addAssetSearchPath(context);
    engine::Node* loaded = engine::SceneLoader::createNode(kSceneFile);
    const engine::Data data = files->getDataFromFile(files->fullPathForFilename(kSceneFile));
    editor::timeline::ActionTimeline* action =
        data.isNull() ? nullptr : engine::SceneLoader::createTimeline(data, kSceneFile);
    engine::Scene* scene = engine::Scene::create();
    if (!loaded || !action || !scene) {
        engine::log("timeline page: %s could not be loaded with its timeline", kSceneFile);
        return nullptr;
    }
    const engine::Size size = scene->getContentSize();
    const float scale = std::min(size.width / kDesignWidth, size.height / kDesignHeight);
    loaded->setScale(scale);
    loaded->setPosition((size.width - kDesignWidth * scale) / 2, (size.height - kDesignHeight * scale) / 2);
    scene->addChild(loaded);

    auto* skeleton = dynamic_cast<editor::timeline::SkeletonNode*>(loaded->getChildByName("skeleton"));
    if (skeleton) {
        skeleton->setRackShown(true);
        skeleton->setRackColor(engine::Color4F(1.0f, 0.85f, 0.2f, 1.0f));
        for (editor::timeline::BoneNode* bone : skeleton->getChildBones()) {
            bone->setRackColor(engine::Color4F(0.3f, 0.8f, 1.0f, 0.8f));
            for (editor::timeline::BoneNode* below : editor::timeline::BoneNode::collectSubBones(bone)) {
                below->setRackColor(engine::Color4F(1.0f, 0.4f, 0.8f, 0.8f));
            }
        }
    }

    // The event key frame flashes a label that then fades away.
    engine::Label* flash = textLine(scene, "flash", "flash!", size.width * 0.45f, size.height * 0.55f, 28);
    if (flash) {
        flash->setOpacity(0);
        action->setFrameEventCallFunc([flash](editor::timeline::Frame* frame) {
            auto* event = dynamic_cast<editor::timeline::EventFrame*>(frame);
            if (event && event->getEvent() == "flash") {
                flash->stopAllActions();
                flash->setOpacity(255);
                flash->runAction(engine::FadeTo::create(0.5f, 0));
            }
        });
    }
    textLine(scene, "hint", "0 all, 1 and 2 clips, p pause, + - speed, r racks", 10.0f, size.height - 8.0f, 14);

    loaded->runAction(action);
    action->playFromFrame(0, true);
    // The scene owns the keys node; the keys reach the action through the
    // loaded tree, which keeps running it.
    if (TypedKeys* keys = TypedKeys::create(
            [action, skeleton](const char* text, size_t) { timelinePageKey(action, skeleton, text[0]); })) {
        scene->addChild(keys);
    }
    return scene;
}

} // namespace demo
