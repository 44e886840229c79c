/*
 * Drives one skeleton node through its life inside a layer. After init, the name and the animation
 * sets have to be in place before onAfterInitShouldAddLightingEffects builds the node, starts the
 * idle set and installs the listeners. From then on the node's completion calls move the queue
 * forward, and its timeline events are matched by number with the registered callbacks. Looping
 * animations are recorded by name with their track, which is what lets them be stopped by name.
 * Once loaded, node and character hold each other, so cleanUp or releaseSkeletonListeners has to
 * run before the character can go.
 */
#include "game/levels/characters/SkeletonCharacter.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/characters/CharacterLayer.h"
#include "game/levels/characters/EventHandlerCollection.h"

#include <cmath>

namespace {

// The new value is retained before the old one is released, so setting a field to the object it
// already holds cannot free that object in between.
template <class T> void hold(T*& field, T* value) {
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

template <class T> void drop(T*& field) { hold(field, static_cast<T*>(nullptr)); }

// The skeleton's tag on the layer.
constexpr int kSkeletonTag = 100;
constexpr int kSkeletonZ = 10;

} // namespace

// Releases the handlers that SkeletonCharacter::init creates; as the base destructor it runs after
// the skeleton and the layer have been let go.
Character::~Character() { drop(_eventHandlers); }

// Only the character's own holds end here. A layer that stands in a scene lives on with its
// skeleton child, which is why the listeners, whose lambdas carry a bare pointer to this object,
// are cleared first.
SkeletonCharacter::~SkeletonCharacter() {
    if (_skeleton) {
        // The node may outlive this character: it must not call back into it.
        _skeleton->setCompleteListener(nullptr);
        _skeleton->setEventListener(nullptr);
    }
    drop(_queue);
    drop(_eventCallbacks);
    drop(_loopingAnimations);
    drop(_stopList);
    drop(_animationSets);
    drop(_name);
    drop(_skeleton);
    drop(_layer);
}

bool SkeletonCharacter::init() {
    // Read once: target heights keep following this size even if the window changes later.
    _windowSize = engine::services().winSize;
    hold(_eventHandlers, EventHandlerCollection::create());
    hold(_layer, CharacterLayer::create());
    hold(_animationSets, AnimationDataCollection::create());
    _startQueueAtOnce = false;
    // The event handlers do not count toward success; only the layer and the sets do.
    return _layer && _animationSets;
}

// Has to be called before loading, since getSkeletonFileNames builds both paths from the name.
void SkeletonCharacter::setName(const std::string& name) { hold(_name, engine::__String::create(name)); }

// Null lets go of the present skeleton. The listeners of a replaced node are not cleared here.
void SkeletonCharacter::setSkeletonAnimation(skeleton::SkeletonAnimation* skeleton) { hold(_skeleton, skeleton); }

// The skeleton is not moved along: it stays a child of the layer it was attached to, so a layer of
// one's own belongs here before attachSkeletonToLayer runs.
void SkeletonCharacter::setCharacterLayer(CharacterLayer* layer) { hold(_layer, layer); }

// The content size comes from fitLayerToSkeleton, so the answer is only as fresh as the last fit.
float SkeletonCharacter::getScaledHeight() const {
    return _layer ? _layer->getContentSize().height * _layer->getScaleY() : 0.0f;
}

float SkeletonCharacter::getScaledWidth() const {
    return _layer ? _layer->getContentSize().width * _layer->getScaleX() : 0.0f;
}

// At this level nothing is read from disk: initWithType merely reports success, and the node is
// built by onAfterInitShouldAddLightingEffects.
bool SkeletonCharacter::loadCharacter() { return initWithType(0); }

bool SkeletonCharacter::initWithType(int) { return true; }

void SkeletonCharacter::setExpression(int) {}

void SkeletonCharacter::resetExpression() {}

bool SkeletonCharacter::onAfterInitShouldAddLightingEffects(bool, bool lighting) {
    // These four exist before the idle set starts, because setAnimation records each looping name
    // in the dictionary. Loading again replaces them, so queued entries, callbacks and the stop
    // list do not survive a second load.
    hold(_queue, engine::__Array::create());
    hold(_eventCallbacks, engine::__Array::create());
    hold(_loopingAnimations, engine::__Dictionary::create());
    hold(_stopList, engine::__Array::create());

    engine::__Array* files = getSkeletonFileNames();
    // The order is fixed by getSkeletonFileNames: the json path at 0, the atlas path at 1. An
    // override has to keep it.
    const std::string json = static_cast<engine::__String*>(files->getObjectAtIndex(0))->getCString();
    const std::string atlas = static_cast<engine::__String*>(files->getObjectAtIndex(1))->getCString();
    // Null (the node logs why) when either file is missing or unreadable.
    setSkeletonAnimation(skeleton::SkeletonAnimation::createWithJsonFile(json, atlas, 0.5f));
    if (!_skeleton) return false;
    _skeleton->updateWorldTransform();
    // The idle entries take the lowest tracks, so their count is the first free one: three entries
    // play on 0, 1 and 2, and the main track becomes 3.
    _mainTrack = playAnimationSet(true);
    // From here the node holds the character, a cycle that lasts until the user object is set to
    // null.
    _skeleton->setUserObject(this);
    _skeleton->setCompleteListener([this](skTrackEntry* entry) { onAnimationCompletedOnTrack(entry->trackIndex); });
    _skeleton->setEventListener(
        [this](skTrackEntry* entry, skEvent* event) { onAnimationEvent(entry->trackIndex, event); });
    // Overrides come before the measuring, so that the bounds and the layer's size are those of
    // the figure as it is shown. The stored bounds are a snapshot and do not follow later scaling.
    applyAttachmentOverrides();
    _skeletonBounds = _skeleton->getBoundingBox();
    attachSkeletonToLayer();
    if (lighting) addLightingEffects();
    return true;
}

// Goes with hasAttachmentOverrides, which says no here: a character with overrides has to override
// both, or this dictionary is not asked for.
engine::__Dictionary* SkeletonCharacter::getAttachmentOverrides() { return engine::__Dictionary::create(); }

// The folder must bring its own trailing slash, as none is put between it and the name: "art/"
// with the name "bear" gives "art/bear/bear.json".
engine::__Array* SkeletonCharacter::getSkeletonFileNames() {
    const std::string folder = getAssetFolder();
    const char* name = _name ? _name->getCString() : "";
    engine::__Array* files = engine::__Array::create();
    files->addObject(engine::__String::createWithFormat("%s%s/%s.json", folder.c_str(), name, name));
    files->addObject(engine::__String::createWithFormat("%s%s/%s.atlas", folder.c_str(), name, name));
    return files;
}

void SkeletonCharacter::applyAttachmentOverrides() {
    if (!_skeleton || !hasAttachmentOverrides()) return;
    engine::__Dictionary* overrides = getAttachmentOverrides();
    // The key list may be null, which the loop condition takes as no overrides.
    engine::__Array* slots = overrides->allKeys();
    for (ssize_t i = 0; slots && i < slots->count(); ++i) {
        const std::string slot = static_cast<engine::__String*>(slots->getObjectAtIndex(i))->getCString();
        _skeleton->setAttachment(slot, overrides->valueForKey(slot)->getCString());
    }
}

// Order within set 0 matters, since an entry's index there becomes its track. Set 0 should be
// complete before loading: the main track is taken from its count at that moment and is not
// counted again.
void SkeletonCharacter::addAnimationData(const std::string& name, bool alwaysPlay, int set, int kind) {
    if (_animationSets) _animationSets->addAnimationData(AnimationData::create(name, alwaysPlay, set, kind));
}

void SkeletonCharacter::setSkin(const std::string& skinName) {
    if (_skeleton) _skeleton->setSkin(skinName);
}

// Works from the magnitude, so repeating a call changes nothing. applySizeType writes one positive
// scale to both axes, so a flip has to be set after it.
void SkeletonCharacter::setFlippedX(bool flipped) {
    if (!_skeleton) return;
    const float magnitude = std::fabs(_skeleton->getScaleX());
    _skeleton->setScaleX(flipped ? -magnitude : magnitude);
}

int SkeletonCharacter::getSizeIndex(int sizeType) const {
    if (sizeType == 3) return 0;
    if (sizeType == 2) return 3;
    return 2;
}

// With getSizeIndex as it stands, type 3 gives 100, type 2 gives 165 and the others 121; 60 and
// 200 are reached only through an override of getSizeIndex.
float SkeletonCharacter::getBaseHeight(int sizeType) {
    switch (getSizeIndex(sizeType)) {
    case 0: return 100;
    case 1: return 60;
    case 2: return 121;
    case 3: return 165;
    default: return 200;
    }
}

// In a window 768 high, type 2 gives 165 on a tablet and 165 x 1.35 = 222.75 on a phone; at twice
// the window height both double.
float SkeletonCharacter::getTargetHeight(int sizeType) {
    const bool enlarged = !ZorvantaUtil::getInstance()->isTablet() && (sizeType == 0 || sizeType == 2);
    return getBaseHeight(sizeType) * (_windowSize.height / 768) * (enlarged ? 1.35f : 1.0f);
}

float SkeletonCharacter::scaleForSizeType(int sizeType) {
    if (!_skeleton || _skeleton->getScaleY() == 0) return 0;
    // The bounding box holds the node's scale: divided out, the figure's own height.
    const float height = _skeleton->getBoundingBox().size.height / std::fabs(_skeleton->getScaleY());
    return height > 0 ? getTargetHeight(sizeType) / height : 0;
}

// The type is kept even when no scale can be worked out; the scale fields then stay as they were.
// A positive scale implies a skeleton, so the node needs no further test.
void SkeletonCharacter::applySizeType(int sizeType) {
    _sizeType = sizeType;
    const float scale = scaleForSizeType(sizeType);
    if (scale <= 0) return;
    _sizeScale = scale;
    _skeleton->setScale(scale);
    fitLayerToSkeleton();
}

// Unlike applySizeType, this leaves the layer's content size alone.
void SkeletonCharacter::animateToSizeType(int sizeType) {
    _sizeType = sizeType;
    const float scale = scaleForSizeType(sizeType);
    if (scale <= 0) return;
    _sizeScale = scale;
    _skeleton->runAction(engine::ScaleTo::create(1.0f, scale));
}

// The list exists only once loading has begun; names given earlier are ignored. A name listed
// twice does no harm, as stopping it the second time finds no record.
void SkeletonCharacter::addAnimationToStopList(const std::string& name) {
    if (_stopList) _stopList->addObject(engine::__String::create(name));
}

// The fit comes after the skeleton is in place and is repeated by applySizeType whenever the scale
// is set at once.
void SkeletonCharacter::attachSkeletonToLayer() {
    if (!_skeleton || !_layer) return;
    _layer->addChild(_skeleton, kSkeletonZ, kSkeletonTag);
    fitLayerToSkeleton();
}

// The node takes the slot first, the reverse of the order here.
void SkeletonCharacter::setAttachment(const std::string& attachmentName, const std::string& slotName) {
    if (_skeleton) _skeleton->setAttachment(slotName, attachmentName);
}

void SkeletonCharacter::fitLayerToSkeleton() {
    if (!_skeleton || !_layer) return;
    // The box already holds the scale once; the layer takes it once more.
    // Magnitudes: a flipped skeleton still has a positive size.
    const engine::Rect box = _skeleton->getBoundingBox();
    // A figure 200 wide at scale 0.5 has a box 100 wide, and the layer gets 50.
    _layer->setContentSize(engine::Size(box.size.width * std::fabs(_skeleton->getScaleX()),
                                        box.size.height * std::fabs(_skeleton->getScaleY())));
}

void SkeletonCharacter::setToSetupPose() {
    if (_skeleton) _skeleton->setToSetupPose();
}

// Only the bones go back: attachments changed through setAttachment stay, unlike with
// setToSetupPose. The whole idle set is then started afresh.
void SkeletonCharacter::resetToSetupPose() {
    if (!_skeleton) return;
    _skeleton->setBonesToSetupPose();
    playAnimationSet(true);
    resetExpression();
}

// --- tracks ------------------------------------------------------------------

void SkeletonCharacter::setAnimation(const std::string& name, int track, bool loop) {
    if (!_skeleton) return;
    // A name the skeleton lacks is only logged by the node, and still recorded.
    _skeleton->setAnimation(track, name, loop);
    // One track per name: starting the same loop on another track overwrites the first record, and
    // stopAnimation then clears only the later track. One-shot animations leave no record.
    if (loop && _loopingAnimations) _loopingAnimations->setObject(engine::__Integer::create(track), name);
}

// Track 0 is a real answer, so a name that is not recorded gives -1.
int SkeletonCharacter::getLoopingTrack(const std::string& name) const {
    if (!_loopingAnimations) return -1;
    auto* track = static_cast<engine::__Integer*>(_loopingAnimations->objectForKey(name));
    return track ? track->getValue() : -1;
}

void SkeletonCharacter::stopAnimation(const std::string& name) {
    const int track = getLoopingTrack(name);
    // Also covers a missing dictionary, for which the lookup gives -1, so the removal below needs
    // no test of its own.
    if (track < 0) return;
    if (_skeleton) _skeleton->clearTrack(track);
    _loopingAnimations->removeObjectForKey(name);
}

// Each entry keeps its index as its track whether or not its neighbours play. With three entries
// of which only the second is always played, an unforced call stops the first and third and
// restarts the second on track 1.
int SkeletonCharacter::playAnimationSet(bool force) {
    if (!_animationSets) return 0;
    engine::__Array* entries = _animationSets->getSet(0);
    if (!entries) return -1;
    for (ssize_t i = 0; i < entries->count(); ++i) {
        auto* entry = static_cast<AnimationData*>(entries->getObjectAtIndex(i));
        if (force || entry->isAlwaysPlay()) {
            setAnimation(entry->getName()->getCString(), static_cast<int>(i), true);
        } else {
            stopAnimation(entry->getName()->getCString());
        }
    }
    return static_cast<int>(entries->count());
}

// The idle set is thinned out first; done afterwards, it could clear or retake track 0, which the
// single animation uses.
void SkeletonCharacter::playSingleAnimation(const std::string& name, bool loop) {
    playAnimationSet(false);
    setAnimation(name, 0, loop);
}

// With the main track at 3, a new animation goes on 3 and the main track rises to 4, so queued
// animations no longer cover it. The first call returns the raised value, 4; a later call for the
// recorded loop returns its own track, 3. Without looping nothing is recorded, so each call raises
// the main track again.
int SkeletonCharacter::playExtraLoopingAnimation(const std::string& name, bool loop) {
    const int recorded = getLoopingTrack(name);
    if (recorded >= 0) return recorded;
    setAnimation(name, _mainTrack, loop);
    return ++_mainTrack;
}

// --- queue, completion and events -------------------------------------------

void SkeletonCharacter::queueAnimation(int set, int kind, engine::Ref* target, engine::SEL_CallFuncO selector,
                                       engine::Ref* argument) {
    AnimationData* entry = _animationSets ? _animationSets->findByKind(set, kind) : nullptr;
    // The target is called without any animation, so that a caller waiting for the end still goes
    // on.
    if (!entry || !_queue) {
        ZorvantaUtil::getInstance()->performSelectorWithObjectAfterDelay(selector, argument, 0,
                                                                         dynamic_cast<engine::Node*>(target), target);
        return;
    }
    _queue->addObject(AnimationCallbackData::create(entry, target, selector, argument));
    // Otherwise the entry waits until track 0 or the main track completes. What starts is the head
    // of the queue, which need not be the entry just added.
    if (_mainTrack == 0 || _startQueueAtOnce) playNextQueuedAnimation();
}

// The head stays queued while it plays and is removed by onAnimationCompletedOnTrack, so calling
// this again before then restarts it.
bool SkeletonCharacter::playNextQueuedAnimation() {
    if (!_queue || _queue->count() == 0) return false;
    playAnimationSet(false);
    auto* head = static_cast<AnimationCallbackData*>(_queue->getObjectAtIndex(0));
    setAnimation(head->getAnimationData()->getName()->getCString(), _mainTrack, false);
    return true;
}

void SkeletonCharacter::playNextQueuedOrIdle() {
    if (!playNextQueuedAnimation()) playAnimationSet(true);
}

// Completions come at the end of a one-shot animation and of each round of a loop. The main
// track's finish the queue's head; those of track 0 let a waiting entry start at the end of an
// idle round. Tracks in between, with extra loops, are ignored.
void SkeletonCharacter::onAnimationCompletedOnTrack(int track) {
    if (track == _mainTrack) {
        if (!_queue || _queue->count() == 0) return;
        // Held: the callback may run after the entry has left the queue.
        const auto head = holdReference(static_cast<AnimationCallbackData*>(_queue->getObjectAtIndex(0)));
        ZorvantaUtil::getInstance()->performSelectorWithObjectAfterDelay(
            head->getSelector(), engine::__Integer::create(0), 0, dynamic_cast<engine::Node*>(head->getTarget()),
            head->getTarget());
        _queue->removeObjectAtIndex(0);
        // After an entry of kind 2 nothing is started from here: neither the next entry nor the
        // idle set.
        if (head->getAnimationData()->getKind() != 2) playNextQueuedOrIdle();
    } else if (track == 0) {
        playNextQueuedAnimation();
    }
}

void SkeletonCharacter::addAnimationEventCallback(AnimationEventCallbackData* callback) {
    if (_eventCallbacks && callback) _eventCallbacks->addObject(callback);
}

// Goes from the back, so that a removal shifts only entries already looked at. Targets are
// compared by identity.
void SkeletonCharacter::removeAnimationEventCallbacks(engine::Ref* target) {
    if (!_eventCallbacks) return;
    for (ssize_t i = _eventCallbacks->count() - 1; i >= 0; --i) {
        if (static_cast<AnimationEventCallbackData*>(_eventCallbacks->getObjectAtIndex(i))->getTarget() == target) {
            _eventCallbacks->removeObjectAtIndex(i);
        }
    }
}

// The event's integer selects the callbacks, and all with that number are called in the order they
// were added; the track plays no part.
void SkeletonCharacter::onAnimationEvent(int, skEvent* event) {
    if (!_eventCallbacks || !event) return;
    for (ssize_t i = 0; i < _eventCallbacks->count(); ++i) {
        auto* callback = static_cast<AnimationEventCallbackData*>(_eventCallbacks->getObjectAtIndex(i));
        if (callback->getEventNumber() != event->intValue) continue;
        ZorvantaUtil::getInstance()->performSelectorWithObjectAfterDelay(callback->getSelector(), callback->getObject(),
                                                                         0, _layer, callback->getTarget());
    }
}

// --- the layer ---------------------------------------------------------------

engine::Node* SkeletonCharacter::getSkeletonNode() const { return _skeleton; }

engine::Vec2 SkeletonCharacter::getPosition() const { return _layer ? _layer->getPosition() : engine::Vec2::ZERO; }

void SkeletonCharacter::runAction(engine::Action* action) {
    if (_layer) _layer->runAction(action);
}

void SkeletonCharacter::stopAllActions() {
    if (_layer) _layer->stopAllActions();
}

void SkeletonCharacter::setVisible(bool visible) {
    if (_layer) _layer->setVisible(visible);
}

bool SkeletonCharacter::isVisible() const { return _layer && _layer->isVisible(); }

// Expects 0 to 1 and does not clamp: 0.5 gives 127, the fraction being cut off, while a value
// above 1 wraps round in the byte.
void SkeletonCharacter::setOpacity(float fraction) {
    const auto opacity = static_cast<uint8_t>(static_cast<int>(fraction * 255));
    if (_skeleton) _skeleton->setOpacity(opacity);
    if (_layer) _layer->setOpacity(opacity);
}

uint8_t SkeletonCharacter::getOpacity() const { return _layer ? _layer->getOpacity() : 0; }

engine::Node* SkeletonCharacter::getNode() const { return _layer; }

void SkeletonCharacter::addToParent(engine::Node* parent, int z) {
    if (parent && _layer) parent->addChild(_layer, z);
}

// The skeleton's own actions, tracks and listeners go on; cleanUp ends those too.
void SkeletonCharacter::stopAndHide() {
    if (!_layer) return;
    _layer->stopAllActions();
    _layer->setVisible(false);
}

void SkeletonCharacter::setPosition(const engine::Vec2& point) {
    if (_layer) _layer->setPosition(point);
}

// The names stay listed, so the same list serves again after the loops are restarted. Those not
// looping now are passed over.
void SkeletonCharacter::stopListedAnimations() {
    if (!_stopList) return;
    for (ssize_t i = 0; i < _stopList->count(); ++i) {
        stopAnimation(static_cast<engine::__String*>(_stopList->getObjectAtIndex(i))->getCString());
    }
}

void SkeletonCharacter::cleanUp() {
    if (!_layer || !_skeleton) return;
    // Dropping the skeleton's hold may free this character: held to the end.
    const auto self = holdReference(this);
    _layer->setVisible(false);
    stopAndHide();
    _skeleton->stopAllActions();
    _skeleton->clearTracks();
    _skeleton->setCompleteListener(nullptr);
    _skeleton->setEventListener(nullptr);
    _skeleton->setVisible(false);
    // Last, because this ends the node's hold on the character.
    _skeleton->setUserObject(nullptr);
}

// Leaves tracks, actions and visibility untouched, which is the difference from cleanUp.
void SkeletonCharacter::releaseSkeletonListeners() {
    if (!_layer || !_skeleton) return;
    const auto self = holdReference(this);
    _skeleton->setCompleteListener(nullptr);
    _skeleton->setEventListener(nullptr);
    _skeleton->setUserObject(nullptr);
}
