#include "game/screens/Home.h"

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "game/app/base/FrameInstance.h"
#include "game/app/base/GameLog.h"
#include "game/levels/Quill.h"
#include "game/screens/ScreenBackdrop.h"

const char* const Home::kStartButtonFrame = "play.png";

engine::Scene* Home::createScene() {
    engine::Scene* scene = engine::Scene::create();
    Home* layer = Home::create();
    if (scene == nullptr || layer == nullptr) return nullptr;
    scene->addChild(layer);
    return scene;
}

Home::~Home() {
    // The character and its skeleton node hold each other until cut apart.
    if (_character) {
        _character->releaseSkeletonListeners();
        _character->release();
    }
}

void Home::setCharacter(Quill* character) {
    if (character) character->retain();
    if (_character) _character->release();
    _character = character;
}

Home* Home::create() {
    return createAutoreleased<Home>();
}

bool Home::init() {
    if (!ZorvantaLayerBase::init()) return false;
    setName("Home");
    screenbackdrop::addBackdrop(this, kTitleHeight);
    addCharacter();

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

// Quill with the pugg face, twice its size type 0, thinking while it breathes
// and blinks, its feet on the ground line.
void Home::addCharacter() {
    Quill* quill = Quill::create();
    if (quill == nullptr) return;
    setCharacter(quill);
    if (!quill->initWithType(1)) {
        gameLog("Quill's skeleton is missing: the home screen shows no character");
        return;
    }
    quill->addToParent(this, 10);
    quill->applySizeType(0);
    engine::Node* skeleton = quill->getSkeletonNode();
    skeleton->setScale(skeleton->getScaleX() * 2);
    const engine::Size size = engine::Director::getInstance()->getVisibleSize();
    const engine::Vec2 origin = engine::Director::getInstance()->getVisibleOrigin();
    // The skeleton's origin is between its feet.
    quill->setPosition(engine::Vec2(origin.x + size.width * kCharacterX, origin.y + size.height * kCharacterGround));
    quill->playSingleAnimation("idle_waiting_thinking", true);
    // The thinking pose moves the body and arms; the blink keys only the
    // lids, so it plays on beside it.
    quill->setAnimation(Quill::getBlinkingAnimation(1), 1, true);
}
