/*
 * Slides a gate layer up from below the screen and reports its outcome through callbacks. show
 * stores the callbacks and the reason; entering the scene blocks the parent's touchables, and
 * clearing or leaving the gate restores them before the outcome is reported.
 */
#include "game/app/BaseParentalGateScene.h"

#include "engine/actions/ActionInterval.h"

BaseParentalGateScene::~BaseParentalGateScene() {
    if (_reason) _reason->release();
}

bool BaseParentalGateScene::init() { return ZorvantaLayerBase::init(); }

void BaseParentalGateScene::show(engine::__String* reason, const ClearedCallback& onCleared, const Callback& onFailed,
                                 const Callback& onShown) {
    // Retained before the old one is released, so passing the string already held can't destroy
    // it.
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
    disableTouchablesIn(getParent());
    setTouchEnabled(true);
    if (_onShown) _onShown();
}

void BaseParentalGateScene::onExit() {
    ZorvantaLayerBase::onExit();
    if (_reason) _reason->release();
    _reason = nullptr;
}

void BaseParentalGateScene::onGateCleared() {
    // Keeps the layer alive through the callback and its own removal, either of which may drop the
    // last other reference.
    retain();
    restoreTouchables();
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
