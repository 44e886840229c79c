#pragma once

// Plays the movements of one armature: starts the tween of every bone a
// movement animates, runs its own clock to know when the transition and the
// movement end, plays lists of movements one after another, and reports
// movement events (start, complete, loop complete) and key-frame events.
// Events are queued while the armature updates and delivered at the end of
// the same update, frame events first.

#include "engine/editor/armature/ProcessBase.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace editor {

class AnimationData;
class Armature;
class Bone;
class MovementData;
class Tween;

enum MovementEventType {
    START = 0,
    COMPLETE = 1,
    LOOP_COMPLETE = 2,
};

struct FrameEvent {
    Bone* bone = nullptr;
    std::string frameEventName;
    int originFrameIndex = 0;
    int currentFrameIndex = 0;
};

struct MovementEvent {
    Armature* armature = nullptr;
    MovementEventType movementType = START;
    std::string movementID;
};

using SEL_MovementEventCallFunc = void (engine::Ref::*)(Armature*, MovementEventType, const std::string&);
using SEL_FrameEventCallFunc = void (engine::Ref::*)(Bone*, const std::string&, int, int);

class ArmatureAnimation : public ProcessBase {
public:
    ArmatureAnimation() = default;
    ~ArmatureAnimation() override;

    virtual bool init(Armature* armature);

    void pause() override;
    void resume() override;
    void stop() override;
    void update(float dt) override;
    void updateHandler() override;

    virtual void setAnimationScale(float speedScale) { setSpeedScale(speedScale); }
    virtual float getAnimationScale() const { return getSpeedScale(); }
    // Reaches every bone's tween and every child armature at once.
    virtual void setSpeedScale(float speedScale);
    virtual float getSpeedScale() const { return _speedScale; }
    virtual void noOperation() {}

    // durationTo -1 and a negative loop take the movement's own values.
    virtual void play(const std::string& animationName, int durationTo = -1, int loop = -1);
    virtual void playByIndex(int animationIndex, int durationTo = -1, int loop = -1) {
        playWithIndex(animationIndex, durationTo, loop);
    }
    // An index outside the movement list is refused with a log line.
    virtual void playWithIndex(int animationIndex, int durationTo = -1, int loop = -1);
    // Each movement plays once, the next when it completes; loop starts the list again.
    virtual void playWithNames(const std::vector<std::string>& movementNames, int durationTo = -1,
                               bool loop = true);
    virtual void playWithIndexes(const std::vector<int>& movementIndexes, int durationTo = -1, bool loop = true);
    // Frames outside the current movement are ignored; frames jumped over report no events.
    virtual void gotoAndPlay(int frameIndex);
    virtual void gotoAndPause(int frameIndex);

    virtual void setAnimationData(AnimationData* animationData);
    virtual AnimationData* getAnimationData() const { return _animationData; }
    virtual engine::Ref* getUserObject() { return _userObject; }
    virtual const engine::Ref* getUserObject() const { return _userObject; }
    virtual void setUserObject(engine::Ref* userObject);

    // The target is not retained: clear the callback (null target) before it dies.
    void setMovementEventCallFunc(engine::Ref* target, SEL_MovementEventCallFunc callFunc);
    void setFrameEventCallFunc(engine::Ref* target, SEL_FrameEventCallFunc callFunc);
    void setMovementEventCallFunc(
        std::function<void(Armature*, MovementEventType, const std::string&)> listener);
    void setFrameEventCallFunc(std::function<void(Bone*, const std::string&, int, int)> listener);

    // Queued only while a callback or listener of that kind is set.
    void movementEvent(Armature* armature, MovementEventType movementType, const std::string& movementID);
    void frameEvent(Bone* bone, const std::string& frameEventName, int originFrameIndex, int currentFrameIndex);

    bool isIgnoreFrameEvent() const { return _ignoreFrameEvent; }
    std::string getCurrentMovementID() const;
    MovementData* getCurrentMovementData() const { return _movementData; }
    ssize_t getMovementCount() const;
    const std::vector<Tween*>& getTweenList() const { return _tweenList; }

protected:
    using ProcessBase::play;
    void updateMovementList();

    AnimationData* _animationData = nullptr;
    float _speedScale = 1.0f;
    MovementData* _movementData = nullptr;
    Armature* _armature = nullptr;
    std::string _movementID;
    std::vector<Tween*> _tweenList;
    bool _ignoreFrameEvent = false;
    std::deque<std::unique_ptr<FrameEvent>> _frameEventQueue;
    std::deque<std::unique_ptr<MovementEvent>> _movementEventQueue;
    std::vector<std::string> _movementList;
    bool _onMovementList = false;
    bool _movementListLoop = false;
    unsigned int _movementIndex = 0;
    int _movementListDurationTo = -1;
    engine::Ref* _userObject = nullptr;
    engine::Ref* _movementEventTarget = nullptr;
    SEL_MovementEventCallFunc _movementEventCallFunc = nullptr;
    engine::Ref* _frameEventTarget = nullptr;
    SEL_FrameEventCallFunc _frameEventCallFunc = nullptr;
    std::function<void(Armature*, MovementEventType, const std::string&)> _movementEventListener;
    std::function<void(Bone*, const std::string&, int, int)> _frameEventListener;
};

} // namespace editor
