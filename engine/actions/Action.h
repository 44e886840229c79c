#pragma once

#include "engine/foundation/Ref.h"

#include <cstdint>
#include <string>

namespace engine {

class Node;

// Something that changes a node over time. Started on a target, stepped once
// per frame by the action manager until isDone, then stopped and dropped.
class Action : public Ref, public Clonable {
public:
    static constexpr int INVALID_TAG = -1;

    ~Action() override;

    virtual std::string getDescription() const;
    // A new autoreleased copy that has not been started; null here.
    Action* clone() const override;
    // A new autoreleased action playing this one backwards; null here.
    virtual Action* reverse() const;
    virtual bool isDone() const;
    virtual void startWithTarget(Node* target);
    virtual void stop();
    // Called once per frame with the frame's delta time in seconds.
    virtual void step(float dt);
    // t is the completion fraction, 0 at the start and 1 at the end.
    virtual void update(float time);

    Node* getTarget() const { return _target; }
    void setTarget(Node* target) { _target = target; }
    Node* getOriginalTarget() const { return _originalTarget; }
    void setOriginalTarget(Node* originalTarget) { _originalTarget = originalTarget; }
    int getTag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    unsigned int getFlags() const { return _flags; }
    void setFlags(unsigned int flags) { _flags = flags; }

protected:
    Action();

    Node* _originalTarget = nullptr;
    Node* _target = nullptr;
    int _tag = INVALID_TAG;
    unsigned int _flags = 0;
    // Kind of the script engine installed at construction; 0 without one.
    int _scriptType = 0;
};

// An action with a duration in seconds. Never made by itself: its kinds are
// the interval actions, the instant actions and the empty ExtraAction.
class FiniteTimeAction : public Action {
public:
    FiniteTimeAction* clone() const override = 0;
    FiniteTimeAction* reverse() const override = 0;

    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }

protected:
    FiniteTimeAction() = default;

    float _duration = 0.0f;
};

} // namespace engine
