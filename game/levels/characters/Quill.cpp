/*
 * A character whose face is an attachment chosen by a stored expression number and whose movements
 * are named animations. Loading runs from loadCharacter through initWithType and
 * initWithExpression to onAfterInitShouldAddLightingEffects, which applies the face once the base
 * class has succeeded.
 */
#include "game/levels/characters/Quill.h"

#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__String.h"
#include "game/base/ProductVariant.h"

namespace {

// Faces and blinks by expression; the last face is for any other expression.
const char* const kFaces[] = {"angry", "pugg", "happy", "surprised", "ecstatic", "thinking", "quill_final_happy1"};
const char* const kBlinks[] = {"blinking_angry_quill",     "blinking_pugg_quill",     "blinking_happy_quill",
                               "blinking_surprised_quill", "blinking_ecstatic_quill", "blinking_thinking_max"};

// The bound 5 is the last index of kBlinks, while kFaces has one more entry, its fallback at index
// 6. A new expression needs an entry at the same index in both tables, a higher bound here and a
// new fallback index in getExpressionName.
bool isKnownExpression(int expression) { return expression >= 0 && expression <= 5; }

} // namespace

Quill* Quill::create() {
    return engine::autoreleasedIfInitialised(new Quill(), [](Quill* q) { return q->init(); });
}

const char* Quill::getExpressionName(int expression) {
    return isKnownExpression(expression) ? kFaces[expression] : kFaces[6];
}

const char* Quill::getBlinkingAnimation(int expression) {
    return isKnownExpression(expression) ? kBlinks[expression] : nullptr;
}

const char* Quill::getRunAnimation() { return isMainEdition() || isMainFreeEdition() ? "run_cycle4" : "running2"; }

bool Quill::loadCharacter() { return initWithType(5); }

bool Quill::initWithType(int expression) { return initWithExpression(expression, "yquill"); }

bool Quill::initWithExpression(int expression, const std::string& name) {
    // The expression, name and idle animations are set before the final call, which relies on
    // them. Expression 2 idles with "idle_breathing" and "blinking_happy_quill"; expression 9 only
    // breathes and wears the fallback face.
    _expression = expression;
    setName(name);
    addAnimationData("idle_breathing", false, 0, 3);
    if (const char* blink = getBlinkingAnimation(expression)) addAnimationData(blink, false, 0, 3);
    return onAfterInitShouldAddLightingEffects(false, true);
}

bool Quill::onAfterInitShouldAddLightingEffects(bool unused, bool lighting) {
    if (!SkeletonCharacter::onAfterInitShouldAddLightingEffects(unused, lighting)) return false;
    applyAttachmentOverrides();
    addAnimationToStopList(getRunAnimation());
    return true;
}

void Quill::setExpression(int value) {
    _expression = value;
    applyAttachmentOverrides();
}

void Quill::resetExpression() { _expression = 5; }

engine::__Dictionary* Quill::getAttachmentOverrides() {
    engine::__Dictionary* overrides = engine::__Dictionary::create();
    overrides->setObject(engine::__String::create(getExpressionName(_expression)), "expressions");
    return overrides;
}

void Quill::resetToSetupPose() {
    if (!_skeleton) return;
    // The pose is reset before the idle set starts, so that the reset does not undo what the
    // animations have applied. Without a skeleton the method returns early and the stored
    // expression stays unchanged.
    _skeleton->setToSetupPose();
    playAnimationSet(true);
    resetExpression();
}

void Quill::stopRunning() { stopAnimation(getRunAnimation()); }

void Quill::eatCandy() { playExtraLoopingAnimation("eating_candy", false); }

void Quill::jump() { playExtraLoopingAnimation("jump", false); }

// stopRunning stops the animation by the same lookup, so both must keep using getRunAnimation; a
// fixed name here would not match in every edition.
void Quill::run() { playExtraLoopingAnimation(getRunAnimation(), true); }
