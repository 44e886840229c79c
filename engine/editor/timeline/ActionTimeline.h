#pragma once

// Plays an editor timeline on a node tree: an action that owns key-frame
// tracks, turns elapsed time into frame indexes at 1/60 s a frame and moves
// every track to the current frame. When started on a node it binds each
// track to the node of the tree whose extension data carries the track's
// action tag. It never finishes by itself.
// Depends on the tracks, the extension data and the actions row.

#include "engine/actions/Action.h"
#include "engine/editor/timeline/Timeline.h"
#include "engine/foundation/PlayableProtocol.h"
#include "engine/foundation/Vector.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace editor {
namespace timeline {

struct AnimationClip {
    AnimationClip() = default;
    AnimationClip(const std::string& name, int startIndex, int endIndex)
        : name(name), startIndex(startIndex), endIndex(endIndex) {}

    std::string name;
    int startIndex = 0;
    int endIndex = 0;
    std::function<void()> clipEndCallback;
};

class ActionTimeline : public engine::Action, public engine::PlayableProtocol {
public:
    using FrameEventCallback = std::function<void(Frame*)>;

    static ActionTimeline* create();
    ~ActionTimeline() override;

    ActionTimeline* clone() const override;
    engine::Action* reverse() const override { return nullptr; }
    bool isDone() const override { return false; }
    void startWithTarget(engine::Node* target) override;
    // Pauses; the target stays set.
    void stop() override { pause(); }
    void step(float delta) override;

    virtual void play(const std::string& animationName, bool loop);
    virtual bool init() { return true; }
    virtual void playFromFrame(int startIndex) { playFromFrame(startIndex, true); }
    virtual void playFromFrame(int startIndex, bool loop) { playFrameRange(startIndex, _duration, loop); }
    virtual void playFrameRange(int startIndex, int endIndex, bool loop) {
        playFrameRange(startIndex, endIndex, startIndex, loop);
    }
    virtual void playFrameRange(int startIndex, int endIndex, int currentFrameIndex, bool loop);
    virtual void pauseAtFrame(int frameIndex);
    virtual void pause() { _playing = false; }
    virtual void resume() { _playing = true; }
    virtual bool isPlaying() const { return _playing; }

    virtual void setTimeSpeed(float speed) { _timeSpeed = speed; }
    virtual float getTimeSpeed() const { return _timeSpeed; }
    virtual void setDuration(int duration) { _duration = duration; }
    virtual int getDuration() const { return _duration; }
    virtual int getStartFrame() const { return _startFrame; }
    virtual int getEndFrame() const { return _endFrame; }
    // Moves the clock only, within the playing range; no track moves.
    virtual void setCurrentFrame(int frameIndex);
    virtual int getCurrentFrame() const { return _currentFrame; }

    virtual void addTimeline(Timeline* timeline);
    virtual void removeTimeline(Timeline* timeline);
    virtual const engine::Vector<Timeline*>& getTimelines() const { return _timelineList; }

    virtual void addAnimationClip(const AnimationClip& clip);
    virtual void removeAnimationClip(const std::string& name);
    virtual bool hasAnimationClip(const std::string& name) const;
    // Null for a name no clip has.
    virtual const AnimationClip* getAnimationClip(const std::string& name) const;
    virtual void setAnimationEndCallback(const std::string& name, const std::function<void()>& callback);

    virtual void addFrameEndCallback(int frameIndex, const std::string& key, const std::function<void()>& callback);
    virtual void removeFrameEndCallback(int frameIndex, const std::string& key);
    virtual void removeFrameEndCallbacks(int frameIndex);
    virtual void clearFrameEndCallbacks() { _frameEndCallbacks.clear(); }

    // PlayableProtocol: loops over the whole timeline from frame 0.
    void start() override { playFromFrame(0); }

    virtual void emitFrameEndCallbacks(int frameIndex);
    virtual void emitFrameEvent(Frame* frame);

    void setFrameEventCallFunc(const FrameEventCallback& callback) { _frameEventCallback = callback; }
    void clearFrameEventCallFunc() { _frameEventCallback = nullptr; }
    void setLastFrameCallFunc(const std::function<void()>& callback) { _lastFrameCallback = callback; }
    void clearLastFrameCallFunc() { _lastFrameCallback = nullptr; }

    float getFrameInterval() const { return _frameInterval; }
    double getTime() const { return _time; }
    bool isLooping() const { return _loop; }

    // Every track to the frame: a jump (only once the action has a target)
    // or a step.
    virtual void jumpToFrame(int frameIndex);
    virtual void stepToFrame(int frameIndex);

protected:
    ActionTimeline() = default;

    std::map<int, engine::Vector<Timeline*>> _timelineMap;
    engine::Vector<Timeline*> _timelineList;
    int _duration = 0;
    double _time = 0.0;
    float _timeSpeed = 1.0f;
    float _frameInterval = 1.0f / 60.0f;
    bool _playing = false;
    int _currentFrame = 0;
    int _startFrame = 0;
    int _endFrame = 0;
    bool _loop = false;
    FrameEventCallback _frameEventCallback;
    std::function<void()> _lastFrameCallback;
    std::map<int, std::map<std::string, std::function<void()>>> _frameEndCallbacks;
    std::map<std::string, AnimationClip> _animationClips;
};

} // namespace timeline
} // namespace editor
