#pragma once

// The value objects of the skeleton characters: one animation of a character,
// its animations grouped by set, a queued animation with its callback and a
// callback bound to a timeline event.
// Depends on: the object model (engine/foundation).

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace engine {
class __Array;
class __Dictionary;
class __String;
}

// One animation of a character: its name in the skeleton, whether the idle
// set plays it even when not forced, the set that groups it and what it is
// used for (kind 2 ends a queue, kind 3 is an idle animation).
class AnimationData : public engine::Ref {
public:
    static AnimationData* create(const std::string& name, bool alwaysPlay, int set, int kind);
    ~AnimationData() override;

    bool initWithName(const std::string& name, bool alwaysPlay, int set, int kind);

    engine::__String* getName() const { return _name; }
    bool isAlwaysPlay() const { return _alwaysPlay; }
    int getSet() const { return _set; }
    int getKind() const { return _kind; }

protected:
    AnimationData() = default;

private:
    engine::__String* _name = nullptr;
    bool _alwaysPlay = false;
    int _set = 0;
    int _kind = 0;
};

// A character's animations by set number.
class AnimationDataCollection : public engine::Ref {
public:
    static AnimationDataCollection* create();
    ~AnimationDataCollection() override;

    bool init();
    // Appends to the entries of its set.
    void addAnimationData(AnimationData* data);
    // The entries of the set in the order added, or null.
    engine::__Array* getSet(int set) const;
    // The first entry of the set with that kind, or null.
    AnimationData* findByKind(int set, int kind) const;
    // The first entry of set 0 of kind 3 that is always played, or null.
    AnimationData* findAlwaysPlayedIdle() const;

protected:
    AnimationDataCollection() = default;

private:
    engine::__Dictionary* _sets = nullptr;
};

// A queued animation: when it has played, target->*selector(argument) runs.
// The target and the argument are held until the entry goes.
class AnimationCallbackData : public engine::Ref {
public:
    static AnimationCallbackData* create(AnimationData* data, engine::Ref* target, engine::SEL_CallFuncO selector,
                                         engine::Ref* argument);
    ~AnimationCallbackData() override;

    bool initWithData(AnimationData* data, engine::Ref* target, engine::SEL_CallFuncO selector, engine::Ref* argument);

    AnimationData* getAnimationData() const { return _data; }
    engine::Ref* getTarget() const { return _target; }
    engine::SEL_CallFuncO getSelector() const { return _selector; }
    engine::Ref* getArgument() const { return _argument; }

protected:
    AnimationCallbackData() = default;

private:
    AnimationData* _data = nullptr;
    engine::Ref* _target = nullptr;
    engine::SEL_CallFuncO _selector = nullptr;
    engine::Ref* _argument = nullptr;
};

// target->*selector(object) for every timeline event whose integer value is
// the number. The object is held; the target is not, since targets usually
// own the character: they remove their callbacks by target before they go.
class AnimationEventCallbackData : public engine::Ref {
public:
    static AnimationEventCallbackData* create(engine::Ref* target, engine::SEL_CallFuncO selector, int eventNumber,
                                              engine::Ref* object);
    ~AnimationEventCallbackData() override;

    bool initWithTarget(engine::Ref* target, engine::SEL_CallFuncO selector, int eventNumber, engine::Ref* object);

    engine::Ref* getTarget() const { return _target; }
    engine::SEL_CallFuncO getSelector() const { return _selector; }
    int getEventNumber() const { return _eventNumber; }
    engine::Ref* getObject() const { return _object; }

protected:
    AnimationEventCallbackData() = default;

private:
    engine::Ref* _target = nullptr;
    engine::SEL_CallFuncO _selector = nullptr;
    int _eventNumber = 0;
    engine::Ref* _object = nullptr;
};
