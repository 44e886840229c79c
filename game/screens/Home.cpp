#include "game/screens/Home.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "game/app/base/FrameInstance.h"
#include "game/app/base/GameLog.h"
#include "game/screens/ScreenBackdrop.h"

const char* const Home::kStartButtonFrame = "play.png";

engine::Scene* Home::createScene() {
    engine::Scene* scene = engine::Scene::create();
    Home* layer = Home::create();
    if (scene == nullptr || layer == nullptr) return nullptr;
    scene->addChild(layer);
    return scene;
}

Home* Home::create() {
    return createAutoreleased<Home>();
}

bool Home::init() {
    if (!ZorvantaLayerBase::init()) return false;
    setName("Home");
    screenbackdrop::addBackdrop(this, kTitleHeight);

    // What the start button does comes with the screens that follow it.
    engine::SpriteFrame* frame =
        engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(kStartButtonFrame);
    if (frame == nullptr) {
        gameLog("the start button's picture %s is missing", kStartButtonFrame);
        return true;
    }
    engine::ui::Button* start =
        engine::ui::Button::create(kStartButtonFrame, "", "", engine::ui::Widget::TextureResType::PLIST);
    if (start == nullptr) return true;
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    start->setPosition(origin.x + size.width / 2, origin.y + size.height * kStartButtonHeight);
    start->setName("start");
    addChild(start);
    return true;
}
