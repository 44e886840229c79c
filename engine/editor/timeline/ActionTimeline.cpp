/*
 * Plays frame-based animation over a node tree by turning elapsed time into a frame number and
 * passing that number to a set of timelines. The timelines sit both in a flat list, used to drive
 * them, and in groups by action tag, used to bind them to nodes when a target is set. Named clips
 * are frame ranges whose end callbacks live in the same per-frame table as other frame-end
 * callbacks. Time counts from frame 0, not from the start of the range, so code that moves the
 * current frame must move the time with it.
 */
#include "engine/editor/timeline/ActionTimeline.h"

#include "engine/editor/ComExtensionData.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scene/Node.h"

#include <cmath>
#include <new>

namespace editor {
namespace timeline {

ActionTimeline* ActionTimeline::create() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) ActionTimeline(),
                                             [](ActionTimeline* action) { return action->init(); });
}

ActionTimeline::~ActionTimeline() {
    for (Timeline* timeline : _timelineList) {
        // A timeline may outlive this object, so its back pointer is cleared, but only if it still
        // points here and not to another owner.
        if (timeline->getActionTimeline() == this) {
            timeline->setActionTimeline(nullptr);
        }
    }
}

void ActionTimeline::play(const std::string& name, bool loop) {
    auto found = _animationClips.find(name);
    if (found != _animationClips.end()) {
        playFrameRange(found->second.startIndex, found->second.endIndex, loop);
    }
}

void ActionTimeline::playFrameRange(int startIndex, int endIndex, int currentFrameIndex, bool loop) {
    _currentFrame = currentFrameIndex;
    _startFrame = startIndex;
    _endFrame = endIndex;
    _loop = loop;
    _time = double(_frameInterval * float(_currentFrame));
    resume();
    jumpToFrame(_currentFrame);
}

// Moves the start of the range to this frame too, while the end frame stays as it was.
void ActionTimeline::pauseAtFrame(int frameIndex) {
    _currentFrame = frameIndex;
    _startFrame = frameIndex;
    _time = double(_frameInterval * float(frameIndex));
    pause();
    jumpToFrame(_currentFrame);
}

// A frame outside the current range is ignored. The timelines are not moved here; they follow when
// a later step lands on a frame.
void ActionTimeline::setCurrentFrame(int frameIndex) {
    if (frameIndex >= _startFrame && frameIndex <= _endFrame) {
        _currentFrame = frameIndex;
        _time = double(_frameInterval * float(frameIndex));
    }
}

ActionTimeline* ActionTimeline::clone() const {
    ActionTimeline* action = create();
    if (!action) {
        return nullptr;
    }
    action->setDuration(_duration);
    action->setTimeSpeed(_timeSpeed);
    for (const auto& entry : _timelineMap) {
        for (Timeline* timeline : entry.second) {
            if (Timeline* copy = timeline->clone()) {
                // Going through addTimeline makes the new action the owner of the copy and
                // rebuilds both containers.
                action->addTimeline(copy);
            }
        }
    }
    for (const auto& entry : _animationClips) {
        // This also registers the clip's end callback; callbacks added directly for a frame are
        // not carried over.
        action->addAnimationClip(entry.second);
    }
    return action;
}

void ActionTimeline::startWithTarget(engine::Node* target) {
    engine::Action::startWithTarget(target);
    if (!target) {
        return;
    }
    setTag(target->getTag());
    // Depth first, a node before its children: when several nodes carry one
    // tag, the last one visited keeps the tracks.
    std::vector<engine::Node*> pending{target};
    while (!pending.empty()) {
        engine::Node* node = pending.back();
        pending.pop_back();
        // The cast gives null for a node without this component, and such a node is passed over
        // while its children are still visited.
        if (auto* data = dynamic_cast<ComExtensionData*>(node->getComponent(ComExtensionData::kComponentName))) {
            auto found = _timelineMap.find(data->getActionTag());
            if (found != _timelineMap.end()) {
                for (Timeline* timeline : found->second) {
                    timeline->setNode(node);
                }
            }
        }
        const auto& children = node->getChildren();
        // Pushed in reverse so that the first child is popped first: children A, B go on as B, A
        // and come off as A, B.
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            pending.push_back(*it);
        }
    }
}

void ActionTimeline::step(float delta) {
    if (!_playing || _timelineMap.empty() || _duration == 0) {
        return;
    }
    _time += double(delta * _timeSpeed);
    const double interval = double(_frameInterval);
    // Wait until time is a full interval away from the current frame. With an interval of 0.25 and
    // frame 4 (time 1.0), time 1.2 does nothing and time 1.3 moves to frame 5.
    if (float(std::fabs(_time - double(_frameInterval * float(_currentFrame)))) < _frameInterval) {
        return;
    }
    const float endOffset = float(_time - double(_frameInterval * float(_endFrame)));
    // The end frame lasts a full interval. With an interval of 0.25 and end frame 10 (time 2.5),
    // time 2.6 still lands on frame 10 and runs the last-frame callback, while time 2.75 counts as
    // past the end.
    if (endOffset < _frameInterval) {
        _currentFrame = int(_time / interval);
        stepToFrame(_currentFrame);
        emitFrameEndCallbacks(_currentFrame);
        if (endOffset >= 0.0f && _lastFrameCallback) {
            _lastFrameCallback();
        }
        return;
    }
    _playing = _loop;
    if (_loop) {
        playFrameRange(_startFrame, _endFrame, true);
        return;
    }
    _time = double(_frameInterval * float(_endFrame));
    // If an earlier step already landed on the end frame, its callbacks have run; returning here
    // keeps them from running twice.
    if (_currentFrame == _endFrame) {
        return;
    }
    // A large delta can pass the end frame without landing on it, so the final pose and its
    // callbacks are delivered here.
    _currentFrame = _endFrame;
    stepToFrame(_endFrame);
    emitFrameEndCallbacks(_endFrame);
    if (_lastFrameCallback) {
        _lastFrameCallback();
    }
}

void ActionTimeline::jumpToFrame(int frameIndex) {
    if (!_target) {
        return;
    }
    for (Timeline* timeline : _timelineList) {
        timeline->jumpToFrame(frameIndex);
    }
}

void ActionTimeline::stepToFrame(int frameIndex) {
    for (Timeline* timeline : _timelineList) {
        timeline->stepToFrame(frameIndex);
    }
}

void ActionTimeline::addTimeline(Timeline* timeline) {
    if (!timeline) {
        return;
    }
    engine::Vector<Timeline*>& group = _timelineMap[timeline->getActionTag()];
    if (group.contains(timeline)) {
        return;
    }
    _timelineList.pushBack(timeline);
    group.pushBack(timeline);
    timeline->setActionTimeline(this);
}

void ActionTimeline::removeTimeline(Timeline* timeline) {
    if (!timeline) {
        return;
    }
    // The lookup uses the timeline's present action tag, so the tag must be the one it was added
    // under.
    auto found = _timelineMap.find(timeline->getActionTag());
    if (found == _timelineMap.end() || !found->second.contains(timeline)) {
        return;
    }
    // Erasing from both containers may drop the last references, and the timeline is still used
    // afterwards.
    timeline->retain();
    found->second.eraseObject(timeline);
    _timelineList.eraseObject(timeline);
    timeline->setActionTimeline(nullptr);
    timeline->release();
}

void ActionTimeline::addAnimationClip(const AnimationClip& clip) {
    // The first clip with a given name stays; a later one is ignored along with its callback.
    if (_animationClips.count(clip.name) != 0) {
        return;
    }
    _animationClips.emplace(clip.name, clip);
    addFrameEndCallback(clip.endIndex, clip.name, clip.clipEndCallback);
}

void ActionTimeline::removeAnimationClip(const std::string& name) {
    auto found = _animationClips.find(name);
    if (found == _animationClips.end()) {
        return;
    }
    // Must come before the erase, which invalidates the iterator that supplies the end frame.
    removeFrameEndCallback(found->second.endIndex, name);
    _animationClips.erase(found);
}

bool ActionTimeline::hasAnimationClip(const std::string& name) const {
    return _animationClips.count(name) != 0;
}

// The pointer refers to the stored clip, so it must not be used after that clip is removed.
const AnimationClip* ActionTimeline::getAnimationClip(const std::string& name) const {
    auto found = _animationClips.find(name);
    return found == _animationClips.end() ? nullptr : &found->second;
}

void ActionTimeline::setAnimationEndCallback(const std::string& name, const std::function<void()>& callback) {
    auto found = _animationClips.find(name);
    if (found == _animationClips.end()) {
        return;
    }
    found->second.clipEndCallback = callback;
    addFrameEndCallback(found->second.endIndex, name, callback);
}

void ActionTimeline::addFrameEndCallback(int frameIndex, const std::string& key,
                                         const std::function<void()>& callback) {
    if (!callback) {
        return;
    }
    // Keys keep callbacks on one frame apart, so clips ending together each have their own; the
    // same key on the same frame replaces the earlier callback.
    _frameEndCallbacks[frameIndex][key] = callback;
}

void ActionTimeline::removeFrameEndCallback(int frameIndex, const std::string& key) {
    auto found = _frameEndCallbacks.find(frameIndex);
    if (found == _frameEndCallbacks.end()) {
        return;
    }
    found->second.erase(key);
    if (found->second.empty()) {
        _frameEndCallbacks.erase(found);
    }
}

void ActionTimeline::removeFrameEndCallbacks(int frameIndex) {
    _frameEndCallbacks.erase(frameIndex);
}

void ActionTimeline::emitFrameEndCallbacks(int frameIndex) {
    auto found = _frameEndCallbacks.find(frameIndex);
    if (found == _frameEndCallbacks.end()) {
        return;
    }
    // A copy: the callbacks may add or remove entries while they run.
    const std::map<std::string, std::function<void()>> callbacks = found->second;
    // Runs in key order; an entry removed by an earlier callback still runs this time.
    for (const auto& entry : callbacks) {
        entry.second();
    }
}

void ActionTimeline::emitFrameEvent(Frame* frame) {
    // Calling an empty std::function would throw, so without a callback the event is dropped.
    if (_frameEventCallback) {
        _frameEventCallback(frame);
    }
}

} // namespace timeline
} // namespace editor
