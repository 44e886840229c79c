/*
 * Three skeleton characters that differ mainly in the name they load. Each loadCharacter sets its
 * name and then calls onAfterInitShouldAddLightingEffects, whose failure becomes its own. Bat adds
 * a label on top, and Lightning schedules its own removal once an animation completes.
 */
#include "game/levels/characters/Characters.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/__String.h"
#include "engine/text/Label.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/ZorvantaColor.h"
#include "game/levels/characters/CharacterLayer.h"

namespace {

constexpr int kLabelZ = 10;

} // namespace

// --- Bat ---------------------------------------------------------------------

Bat* Bat::create(const std::string& text, float scale) {
    return engine::autoreleasedIfInitialised(new Bat(), [&](Bat* bat) {
        if (!bat->init()) return false;
        // The text and the scale are stored only after init, so loadCharacter, which reads both,
        // has to run after create.
        bat->_text = text;
        bat->_scale = scale;
        return true;
    });
}

bool Bat::loadCharacter() {
    setName("bat");
    if (!onAfterInitShouldAddLightingEffects(false, true)) return false;
    // The scale picks the font size; the label node itself is not scaled.
    const int fontSize = ZorvantaUtil::getInstance()->getFontSize(_scale);
    _label = createGameLabel(_text, fontCaveatBrush()->getCString(), static_cast<float>(fontSize));
    // A label that cannot be made does not fail the load: the bat then appears without its number.
    if (!_label) return true;
    _label->setTextColor(ZorvantaColor::createWhite()->toColor4B());
    _label->enableOutline(engine::Color4B(0, 0, 0, 255), 1);
    // The skeleton's origin, the bat's belly, is the layer's origin.
    _layer->addChild(_label, kLabelZ);
    return true;
}

// --- Gesture -----------------------------------------------------------------

Gesture* Gesture::create() {
    return engine::autoreleasedIfInitialised(new Gesture(), [](Gesture* g) { return g->init(); });
}

bool Gesture::loadCharacter() {
    setName("gesture");
    return onAfterInitShouldAddLightingEffects(false, true);
}

// --- Lightning ---------------------------------------------------------------

Lightning* Lightning::create() {
    return engine::autoreleasedIfInitialised(new Lightning(), [](Lightning* l) { return l->init(); });
}

bool Lightning::loadCharacter() {
    setName("lightning");
    return onAfterInitShouldAddLightingEffects(false, true);
}

void Lightning::onAnimationCompletedOnTrack(int track) {
    SkeletonCharacter::onAnimationCompletedOnTrack(track);
    // Checked after the base class has handled the completion, because the delayed action needs a
    // skeleton to run on.
    if (!_skeleton) return;
    // The clean-up waits for a later action instead of running inside this completion callback,
    // whose caller may still be using the skeleton.
    auto cleanUpLater = engine::CallFunc::create([self = holdReference(this)]() { self->cleanUp(); });
    _skeleton->runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.01f), cleanUpLater));
}
