#pragma once

#include "engine/skeleton/SkeletonRenderer.h"
#include "engine/skeleton/runtime/AnimationState.h"

#include <functional>
#include <string>

namespace skeleton {

typedef std::function<void(skTrackEntry* entry)> StartListener;
typedef std::function<void(skTrackEntry* entry)> InterruptListener;
typedef std::function<void(skTrackEntry* entry)> EndListener;
typedef std::function<void(skTrackEntry* entry)> DisposeListener;
typedef std::function<void(skTrackEntry* entry)> CompleteListener;
typedef std::function<void(skTrackEntry* entry, skEvent* event)> EventListener;

// Listeners of one track entry, kept as the entry's renderer object by
// whoever installs them (and owned by them until the entry's dispose notice).
struct TrackEntryListeners {
    StartListener startListener;
    InterruptListener interruptListener;
    EndListener endListener;
    DisposeListener disposeListener;
    CompleteListener completeListener;
    EventListener eventListener;
};

// A skeleton node with an animation state: animations play on numbered
// tracks, advance and pose the skeleton every frame, and report to the six
// listeners (see the runtime's AnimationState.h for what is reported when).
class SkeletonAnimation : public SkeletonRenderer {
public:
    // A node over its own atlas and skeleton data read from the two files
    // (textures are shared through the texture cache), autoreleased; null,
    // with a log line, when either file cannot be read.
    static SkeletonAnimation* createWithJsonFile(const std::string& skeletonJsonFile, const std::string& atlasFile,
                                                 float scale = 1.0f);

    virtual void onAnimationStateEvent(skTrackEntry* entry, skEventType type, skEvent* event);
    virtual void onTrackEntryEvent(skTrackEntry* entry, skEventType type, skEvent* event);

    ~SkeletonAnimation() override;
    // The skeleton's clock, then the state's update and apply, then the world transform.
    void update(float deltaTime) override;
    void initialize() override;

    // The new entry; null, with "Skeleton: Animation not found: <name>"
    // logged, when the skeleton has no such animation (the tracks stay as
    // they were).
    skTrackEntry* setAnimation(int trackIndex, const std::string& name, bool loop);
    void clearTracks();
    void clearTrack(int trackIndex = 0);

    // Each replaces its listener with a copy; an empty function removes it.
    void setStartListener(const StartListener& listener) { _startListener = listener; }
    void setInterruptListener(const InterruptListener& listener) { _interruptListener = listener; }
    void setEndListener(const EndListener& listener) { _endListener = listener; }
    void setDisposeListener(const DisposeListener& listener) { _disposeListener = listener; }
    void setCompleteListener(const CompleteListener& listener) { _completeListener = listener; }
    void setEventListener(const EventListener& listener) { _eventListener = listener; }

    skAnimationState* getState() const { return _state; }

protected:
    SkeletonAnimation();

    skAnimationState* _state = nullptr;
    bool _ownsAnimationStateData = false;
    StartListener _startListener;
    InterruptListener _interruptListener;
    EndListener _endListener;
    DisposeListener _disposeListener;
    CompleteListener _completeListener;
    EventListener _eventListener;
};

} // namespace skeleton
