/*
 * Keeps count of the water produced and draws what remains as a column on the dispenser. Each
 * "waterProduced" event adds its amount to _producedWater and giveBack takes some off; neither
 * draws. update turns the count into a fraction every frame and hands it to displayWaterLevel,
 * which redraws on a change and schedules the switch to the settled colour. The event listener
 * captures the indicator, so it has to be removed before the indicator goes, by cleanUp or at the
 * latest by the destructor.
 */
#include "game/levels/objects/WaterIndicator.h"

#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/__Integer.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/EventDispatcher.h"
#include "game/base/GameLog.h"
#include "game/levels/board/LevelConfiguration.h"

#include <algorithm>

namespace {

constexpr const char* kPicture = "Game-Assets/image/zorvanta/levelObjects/water_dispenser.png";
const engine::Color4F kChanging(1.0f, 0.01f, 0.03f, 1.0f);
const engine::Color4F kSettled(0.019f, 0.78f, 1.0f, 1.0f);

} // namespace

WaterIndicator* WaterIndicator::create(GameBoard* board, const engine::Vec2& position, int maxWater) {
    return createLevelObject<WaterIndicator>(board, position, maxWater);
}

bool WaterIndicator::init() {
    if (!initWithFile(kPicture)) {
        gameLog("The water dispenser picture %s cannot be loaded", kPicture);
        return false;
    }
    gameLog("Max water to be produced: %d", _maxWater);
    const float t = getTileSize().width / contentScale();
    // drawColumn measures the column from this size, so it must be set before the first
    // displayWaterLevel.
    setContentSize(engine::Size(3.0f * t, 9.0f * t));
    displayWaterLevel(1.0f);
    // Drops every listener for this event on the dispatcher, an earlier indicator's included, so
    // the newest one alone counts.
    _eventDispatcher->removeCustomEventListeners(kWaterProduced);
    _waterListener = _eventDispatcher->addCustomEventListener(kWaterProduced, [this](engine::EventCustom* event) {
        auto* amount = static_cast<engine::__Integer*>(event->getUserData());
        if (amount) _producedWater += amount->getValue();
        gameLog("Total Units produced So far: %d", _producedWater);
    });
    // Kept: whoever clears the dispatcher first, the indicator can still let
    // go of it safely.
    if (_waterListener) _waterListener->retain();
    setTag(kTagWaterIndicator);
    return true;
}

WaterIndicator::~WaterIndicator() { stopListening(); }

void WaterIndicator::stopListening() {
    // Clearing the pointer at the end makes a second call harmless, as when the destructor follows
    // cleanUp.
    if (!_waterListener) return;
    if (_eventDispatcher) _eventDispatcher->removeEventListener(_waterListener);
    _waterListener->release();
    _waterListener = nullptr;
}

void WaterIndicator::onEnter() {
    LevelObject::onEnter();
    scheduleUpdate();
}

float WaterIndicator::waterLeft() const {
    // No water at all (a maximum of 0) shows an empty column, not 0 / 0.
    if (_maxWater <= 0) return 0.0f;
    // Cast before dividing, as whole numbers would drop the fraction: 5 produced of 20 leaves
    // 0.75.
    return 1.0f - static_cast<float>(_producedWater) / static_cast<float>(_maxWater);
}

void WaterIndicator::giveBack(int amount) {
    if (amount <= 0) return;
    // Capped so the count cannot fall below zero through a large return: 5 given back after 3
    // produced leaves 0.
    _producedWater -= std::min(amount, _producedWater);
    gameLog("Water given back: %d, total Units produced So far: %d", amount, _producedWater);
}

WaterIndicator* WaterIndicator::besideLevel(engine::Node* level) {
    engine::Node* scene = level ? level->getParent() : nullptr;
    return scene ? dynamic_cast<WaterIndicator*>(scene->getChildByTag(kTagWaterIndicator)) : nullptr;
}

void WaterIndicator::update(float dt) {
    LevelObject::update(dt);
    displayWaterLevel(waterLeft());
}

void WaterIndicator::drawColumn(float x, bool settled) {
    removeChildByTag(kColumnTag, true);
    const float t = getTileSize().width / contentScale();
    const engine::Size size = getContentSize();
    engine::DrawNode* column = engine::DrawNode::create(2.0f);
    // The column keeps 1.5 tiles clear at each end of the 9-tile height, leaving 6 to fill: x =
    // 0.5 draws from 1.5 to 4.5 tiles.
    column->drawSolidRect(engine::Vec2(0.0f, 1.5f * t), engine::Vec2(size.width, 1.5f * t + (size.height - 3.0f * t) * x),
                          settled ? kSettled : kChanging);
    column->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    addChild(column, -1, kColumnTag);
}

void WaterIndicator::displayWaterLevel(float x) {
    // The exact comparison works because unchanged counts give the same float. The child test lets
    // the first call from init draw, although _displayedLevel already starts at 1.
    if (x == _displayedLevel && getChildByTag(kColumnTag)) return;
    // A pending switch holds the older fraction and would redraw it over the new one, so it is
    // cancelled first.
    unschedule(kColourChangeKey);
    drawColumn(x, false);
    scheduleOnce([this, x](float) { drawColumn(x, true); }, 0.1f, kColourChangeKey);
    _displayedLevel = x;
}

void WaterIndicator::cleanUp(engine::Ref*) {
    unschedule(kColourChangeKey);
    // Its own listener only: a later level's indicator may listen already.
    stopListening();
}
