/*
 * Shows how much of a total has been collected as an engine slider running from 0 to 100.
 * initWithCandies chooses the pictures, builds the slider and hands it to setSlider, which keeps a
 * reference to it. The other operations forward to that slider and do nothing, or return an empty
 * value, while there is none, so they may be called before a successful initWithCandies and after
 * removeFromParent. Timed changes run as actions on the slider itself, so they advance only while
 * it is running in a scene.
 */
#include "game/levels/characters/CandyCounter.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/__String.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/extension/ControlSlider.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"

#include <string>

namespace {

// Retains the new object before releasing the old one, so an object that only the old one kept
// alive survives the swap. Passing null clears the field.
template <class T> void hold(T*& field, T* value) {
    if (value == field) return;
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

// A sprite of the picture: a file when the path has a folder, else a frame.
engine::Sprite* pictureSprite(const std::string& name) {
    return name.find('/') != std::string::npos ? engine::Sprite::create(name)
                                               : engine::Sprite::createWithSpriteFrameName(name);
}

} // namespace

ProgressBarCandyCounter* ProgressBarCandyCounter::create() { return createAutoreleased<ProgressBarCandyCounter>(); }

ProgressBarCandyCounter::~ProgressBarCandyCounter() {
    // The type is spelled out because a bare nullptr gives the template nothing to deduce T from.
    hold<engine::extension::ControlSlider>(_slider, nullptr);
    hold<engine::Ref>(_accessory, nullptr);
}

void ProgressBarCandyCounter::setSlider(engine::extension::ControlSlider* slider) { hold(_slider, slider); }
void ProgressBarCandyCounter::setAccessory(engine::Ref* accessory) { hold(_accessory, accessory); }

CandyCounter* ProgressBarCandyCounter::initWithCandies(int collected, int total, engine::__String* style, float x,
                                                       float y) {
    _windowSize = engine::services().winSize;
    const std::string name = style ? style->getCString() : "";
    std::string progress;
    std::string background;
    if (name == "long") {
        progress = "Game-Assets/image/zorvanta/result/candy_counter_bar_long.png";
        background = "Game-Assets/image/zorvanta/result/counter_background_long.png";
    } else if (name.find("bar_") != std::string::npos) {
        // The search matches "bar_" anywhere in the style, not just at its start. These names have
        // no folder, so pictureSprite looks them up as sprite frames, while the long pictures
        // above are loaded as files.
        progress = name + "_fg.png";
        background = name.find("small") != std::string::npos ? "bar_small_bg.png" : "bar_bg.png";
    } else {
        gameLog("No candy counter bar of the style \"%s\"", name.c_str());
        return nullptr;
    }
    engine::Sprite* backgroundSprite = pictureSprite(background);
    engine::Sprite* progressSprite = pictureSprite(progress);
    engine::Sprite* thumb = engine::Sprite::create();
    engine::extension::ControlSlider* slider =
        backgroundSprite && progressSprite && thumb
            ? engine::extension::ControlSlider::create(backgroundSprite, progressSprite, thumb)
            : nullptr;
    // Any missing sprite ends here too. Both failure returns come before setSlider, so a failed
    // call leaves an earlier slider in place.
    if (!slider) {
        gameLog("The candy counter's pictures %s and %s cannot be loaded", progress.c_str(), background.c_str());
        return nullptr;
    }
    setSlider(slider);
    slider->getBackgroundSprite()->setOpacity(89);
    slider->getBackgroundSprite()->setTag(100);
    slider->setPosition(x, y);
    // The range is set before the value, so that the value is measured against 0 to 100 and not
    // against the slider's previous range.
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    // 3 of 12 gives 25. The casts keep the integer division from cutting that to 0, and a total
    // below 1 shows an empty bar instead of dividing by it.
    slider->setValue(total < 1 ? 0.0f : static_cast<float>(collected) / static_cast<float>(total) * 100.0f);
    slider->setTag(500);
    const float width = slider->getBackgroundSprite()->getContentSize().width;
    // With a window 1000 wide and a background 300 wide the scale is 150 / 300 = 0.5. It applies
    // to both axes, so the height shrinks along with the width. A background without width keeps
    // the slider's scale as it is.
    if (width > 0) slider->setScale(_windowSize.width * 1.5f / 10 / width);
    return this;
}

float ProgressBarCandyCounter::getWidth() {
    // The width in the parent's units: scaling of the parent or anything above it is not included.
    return _slider ? _slider->getContentSize().width * _slider->getScaleX() : 0.0f;
}

void ProgressBarCandyCounter::addToParent(engine::Node* node) {
    if (_slider && node) node->addChild(_slider, 1);
}

void ProgressBarCandyCounter::removeFromParent() {
    if (_slider) _slider->removeFromParent();
    // The accessory may be any Ref, so only one that is a node is taken out of the scene. The
    // counter's own references go last, which keeps both objects alive during the removal.
    if (auto* node = dynamic_cast<engine::Node*>(_accessory)) node->removeFromParent();
    setSlider(nullptr);
    setAccessory(nullptr);
}

void ProgressBarCandyCounter::setVisible(bool visible) {
    if (_slider) _slider->setVisible(visible);
}
void ProgressBarCandyCounter::setPosition(const engine::Vec2& point) {
    if (_slider) _slider->setPosition(point);
}
engine::Sprite* ProgressBarCandyCounter::getBackgroundSprite() {
    return _slider ? _slider->getBackgroundSprite() : nullptr;
}
engine::Vec2 ProgressBarCandyCounter::getPosition() { return _slider ? _slider->getPosition() : engine::Vec2(); }
void ProgressBarCandyCounter::pulse(float duration) {
    if (_slider) _slider->runAction(ZorvantaUtil::getInstance()->createPulseWobbleAction(duration));
}
void ProgressBarCandyCounter::fadeTo(float opacity, float duration) {
    if (_slider) _slider->runAction(fadeToOpacity(duration, opacity));
}
void ProgressBarCandyCounter::runAction(engine::Action* action) {
    if (_slider && action) _slider->runAction(action);
}
void ProgressBarCandyCounter::setScale(float scale) {
    if (_slider) _slider->setScale(scale);
}
void ProgressBarCandyCounter::setScaleY(float scale) {
    if (_slider) _slider->setScaleY(scale);
}
// Unlike removeFromParent, this keeps the counter's reference, so the same slider can be added to
// a node again.
void ProgressBarCandyCounter::detach(bool cleanup) {
    if (_slider) _slider->removeFromParentAndCleanup(cleanup);
}

// Spreads the change over one second. The tag and the visibility are passed on, but the timed
// version ignores them.
void ProgressBarCandyCounter::update(int collected, int total, int tag, bool visible) {
    updateAndTotalCandiesToCollectAndTagAndIsVisibleWithDuration(collected, total, tag, visible, 1.0f);
}

void ProgressBarCandyCounter::updateAndTotalCandiesToCollectAndTagAndIsVisibleWithDuration(int collected, int total,
                                                                                         int, bool, float duration) {
    if (!_slider || total == 0 || !_slider->getBackgroundSprite()) return;
    // The distance is measured once, from the value shown now: going from 40 to 70 gives 30, so
    // each of the ten steps adds 3. A negative distance moves the bar back.
    const float delta = static_cast<float>(collected) / static_cast<float>(total) * 100.0f - _slider->getValue();
    engine::extension::ControlSlider* slider = _slider;
    // The counter lives until the last step.
    retain();
    // The delay comes first in each step, so over one second the bar moves at 0.1 s, 0.2 s and so
    // on up to 1.0 s.
    engine::FiniteTimeAction* step = engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(duration / 10), engine::CallFunc::create([slider, delta] {
            const float value = slider->getValue();
            if (!(value + delta / 10 > 100)) slider->setValue(value + delta / 10);
        }));
    // The release follows the ten repeats and pairs with the retain above.
    _slider->runAction(engine::Sequence::createWithTwoActions(engine::Repeat::create(step, 10),
                                                              engine::CallFunc::create([this] { release(); })));
}
