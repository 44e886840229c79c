/*
 * Describes animations and the callbacks tied to them as reference-counted records. Each animation
 * entry carries a name, an always-play flag, a set number and a kind; the collection files entries
 * by set number, one array per set, and finds them by walking that array from its start. The two
 * callback records keep a target and selector together with a further object, and differ in what
 * they keep alive. Retained fields go through hold(), which the destructors call with null to let
 * go.
 */
#include "game/levels/characters/AnimationData.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Dictionary.h"
#include "engine/foundation/__String.h"

namespace {

// Retains the new object, then releases the old one.
template <class T> void hold(T*& field, T* value) {
    // This order lets the same object be set again: if the field had its last reference, releasing
    // first would destroy it before the retain.
    if (value) value->retain();
    if (field) field->release();
    field = value;
}

std::string setKey(int set) { return engine::__String::createWithFormat("%d", set)->getCString(); }

} // namespace

// --- AnimationData -----------------------------------------------------------

AnimationData* AnimationData::create(const std::string& name, bool alwaysPlay, int set, int kind) {
    return engine::autoreleasedIfInitialised(
        new AnimationData(), [&](AnimationData* d) { return d->initWithName(name, alwaysPlay, set, kind); });
}

// The cast is needed because a bare nullptr gives the template no type to work out.
AnimationData::~AnimationData() { hold(_name, static_cast<engine::__String*>(nullptr)); }

bool AnimationData::initWithName(const std::string& name, bool alwaysPlay, int set, int kind) {
    hold(_name, engine::__String::create(name));
    _alwaysPlay = alwaysPlay;
    _set = set;
    _kind = kind;
    return true;
}

// --- AnimationDataCollection -------------------------------------------------

AnimationDataCollection* AnimationDataCollection::create() {
    return engine::autoreleasedIfInitialised(new AnimationDataCollection(),
                                             [](AnimationDataCollection* c) { return c->init(); });
}

AnimationDataCollection::~AnimationDataCollection() { hold(_sets, static_cast<engine::__Dictionary*>(nullptr)); }

bool AnimationDataCollection::init() {
    hold(_sets, engine::__Dictionary::create());
    return _sets != nullptr;
}

// Makes the set's array on its first entry: data of set 2 is filed under the text key "2". Repeats
// are not filtered out, and later entries go behind earlier ones, which decides what the searches
// below return.
void AnimationDataCollection::addAnimationData(AnimationData* data) {
    if (!data || !_sets) return;
    engine::__Array* entries = getSet(data->getSet());
    if (!entries) {
        entries = engine::__Array::create();
        _sets->setObject(entries, setKey(data->getSet()));
    }
    entries->addObject(data);
}

engine::__Array* AnimationDataCollection::getSet(int set) const {
    return _sets ? static_cast<engine::__Array*>(_sets->objectForKey(setKey(set))) : nullptr;
}

// Returns the earliest match: with kinds 2, 5, 5 in the set, asking for 5 gives the first of the
// two. Null means either an unknown set or no such kind in it.
AnimationData* AnimationDataCollection::findByKind(int set, int kind) const {
    engine::__Array* entries = getSet(set);
    if (!entries) return nullptr;
    for (ssize_t i = 0; i < entries->count(); ++i) {
        auto* data = static_cast<AnimationData*>(entries->getObjectAtIndex(i));
        if (data->getKind() == kind) return data;
    }
    return nullptr;
}

// Not the same as findByKind(0, 3): a kind 3 entry without the flag is passed over and the walk
// goes on, so a later one with the flag is still found.
AnimationData* AnimationDataCollection::findAlwaysPlayedIdle() const {
    engine::__Array* entries = getSet(0);
    if (!entries) return nullptr;
    for (ssize_t i = 0; i < entries->count(); ++i) {
        auto* data = static_cast<AnimationData*>(entries->getObjectAtIndex(i));
        if (data->getKind() == 3 && data->isAlwaysPlay()) return data;
    }
    return nullptr;
}

// --- AnimationCallbackData ---------------------------------------------------

AnimationCallbackData* AnimationCallbackData::create(AnimationData* data, engine::Ref* target,
                                                     engine::SEL_CallFuncO selector, engine::Ref* argument) {
    return engine::autoreleasedIfInitialised(new AnimationCallbackData(), [&](AnimationCallbackData* c) {
        return c->initWithData(data, target, selector, argument);
    });
}

AnimationCallbackData::~AnimationCallbackData() {
    hold(_data, static_cast<AnimationData*>(nullptr));
    hold(_target, static_cast<engine::Ref*>(nullptr));
    hold(_argument, static_cast<engine::Ref*>(nullptr));
}

bool AnimationCallbackData::initWithData(AnimationData* data, engine::Ref* target, engine::SEL_CallFuncO selector,
                                         engine::Ref* argument) {
    // Data, target and argument are all retained, so they live at least as long as this record
    // holds them.
    hold(_data, data);
    hold(_target, target);
    _selector = selector;
    hold(_argument, argument);
    return true;
}

// --- AnimationEventCallbackData ----------------------------------------------

AnimationEventCallbackData* AnimationEventCallbackData::create(engine::Ref* target, engine::SEL_CallFuncO selector,
                                                               int eventNumber, engine::Ref* object) {
    return engine::autoreleasedIfInitialised(new AnimationEventCallbackData(), [&](AnimationEventCallbackData* c) {
        return c->initWithTarget(target, selector, eventNumber, object);
    });
}

AnimationEventCallbackData::~AnimationEventCallbackData() { hold(_object, static_cast<engine::Ref*>(nullptr)); }

bool AnimationEventCallbackData::initWithTarget(engine::Ref* target, engine::SEL_CallFuncO selector, int eventNumber,
                                                engine::Ref* object) {
    // Kept as a plain pointer, unlike the target of AnimationCallbackData: the caller must see
    // that it stays alive while this record is in use. Only the object is retained.
    _target = target;
    _selector = selector;
    _eventNumber = eventNumber;
    hold(_object, object);
    return true;
}
