/*
 * Takes the parental gate from its slide-in to its outcome. show() stores the reason and the
 * callbacks and starts the move, and onEnter() switches off the controls around the gate and puts
 * up its background. Then onGateCleared() or handleBack() switches the controls on again, tells
 * the caller and removes the layer, and onExit() lets go of the reason.
 */
#include "game/shell/BaseParentalGateScene.h"

#include "engine/actions/ActionInterval.h"
#include "engine/scene/Sprite.h"

#include <algorithm>

BaseParentalGateScene::~BaseParentalGateScene() {
    if (_reason) _reason->release();
}

bool BaseParentalGateScene::init() { return ZorvantaLayerBase::init(); }

void BaseParentalGateScene::show(engine::__String* reason, const ClearedCallback& onCleared, const Callback& onFailed,
                                 const Callback& onShown) {
    // The new reason is retained before the old one is released, so passing the same string twice
    // cannot free it in between.
    if (reason) reason->retain();
    if (_reason) _reason->release();
    _reason = reason;
    _onCleared = onCleared;
    _onFailed = onFailed;
    _onShown = onShown;
    setPosition(engine::Vec2(0, -getVisibleSize().height));
    runAction(engine::MoveTo::create(0.3f, engine::Vec2::ZERO));
}

void BaseParentalGateScene::onEnter() {
    ZorvantaLayerBase::onEnter();
    // Modal: every control beneath stays off until the gate goes. The gate's
    // own listener claims no touch.
    disableTouchablesIn(getParent());
    setTouchEnabled(true);
    if (engine::Sprite* background = ZorvantaUtil::getInstance()->createPopupBackground()) {
        const engine::Size size = getVisibleSize();
        const engine::Size own = background->getContentSize();
        if (own.width > 0 && own.height > 0) {
            // The larger ratio makes the picture cover the screen: 400x400 on 1000x500 gives
            // max(1.25, 2.5) = 2.5, so it fills the width and overhangs above and below.
            background->setScale(std::max(size.height / own.height, size.width / own.width));
        }
        background->setPosition(engine::Vec2(size.width / 2, size.height / 2));
        background->setTag(kBackgroundTag);
        setBackground(background);
        addChild(background, 0);
    }
    if (_onShown) _onShown();
}

void BaseParentalGateScene::onExit() {
    ZorvantaLayerBase::onExit();
    // Released here and cleared, so that the destructor does not release it again.
    if (_reason) _reason->release();
    _reason = nullptr;
    if (engine::Node* background = getChildByTag(kBackgroundTag)) {
        if (background == getBackground()) setBackground(nullptr);
        background->removeFromParentAndCleanup(true);
    }
}

void BaseParentalGateScene::onGateCleared() {
    // The callback or the removal may drop the last outside reference; this one keeps the gate
    // alive until the end of the method.
    retain();
    restoreTouchables();
    // Called before the removal, because onExit() clears the reason that is passed here.
    if (_onCleared) _onCleared(_reason);
    removeFromParentAndCleanup(true);
    release();
}

bool BaseParentalGateScene::handleBack(engine::Ref*) {
    retain();
    ZorvantaUtil::getInstance()->playClickSound();
    restoreTouchables();
    if (_onFailed) _onFailed();
    removeFromParentAndCleanup(true);
    release();
    return true;
}

void BaseParentalGateScene::onQuitClickedCallback() {
    ZorvantaUtil::getInstance()->playClickSound();
    onBackButtonClicked(this);
}
