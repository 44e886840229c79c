/*
 * Plays animations on a skeleton node and reports their events. Each update advances the animation
 * state, applies it to the skeleton and recomputes the world transforms. The state calls back
 * through two plain functions that find the node in its rendererObject: one leads to the node's
 * own listeners, the other to those of a single track entry, and both end in dispatch. initialize
 * must have made the state before tracks are used.
 */
#include "engine/skeleton/SkeletonAnimation.h"

#include "engine/skeleton/AttachmentLoader.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/foundation/Log.h"

#include <new>

namespace skeleton {

namespace {

// Calls the one listener that matches the type and skips it when unset. The event argument reaches
// only eventListener.
void dispatch(const TrackEntryListeners& listeners, skTrackEntry* entry, skEventType type, skEvent* event) {
    switch (type) {
    case SK_ANIMATION_START:
        if (listeners.startListener) {
            listeners.startListener(entry);
        }
        break;
    case SK_ANIMATION_INTERRUPT:
        if (listeners.interruptListener) {
            listeners.interruptListener(entry);
        }
        break;
    case SK_ANIMATION_END:
        if (listeners.endListener) {
            listeners.endListener(entry);
        }
        break;
    case SK_ANIMATION_COMPLETE:
        if (listeners.completeListener) {
            listeners.completeListener(entry);
        }
        break;
    case SK_ANIMATION_DISPOSE:
        if (listeners.disposeListener) {
            listeners.disposeListener(entry);
        }
        break;
    case SK_ANIMATION_EVENT:
        if (listeners.eventListener) {
            listeners.eventListener(entry, event);
        }
        break;
    }
}

// The state takes a plain function, so the node comes from rendererObject, which initialize sets
// before it installs this listener.
void stateListener(skAnimationState* state, skEventType type, skTrackEntry* entry, skEvent* event) {
    static_cast<SkeletonAnimation*>(state->rendererObject)->onAnimationStateEvent(entry, type, event);
}

void trackEntryListener(skAnimationState* state, skEventType type, skTrackEntry* entry, skEvent* event) {
    static_cast<SkeletonAnimation*>(state->rendererObject)->onTrackEntryEvent(entry, type, event);
}

// Listeners run inside the state's calls and may let go of the node: it
// lives until the call returns.
class KeepAlive {
public:
    // Holds one reference for the length of a scope. The node's members can then still be used
    // after a listener has released it; the destructor may delete the node.
    explicit KeepAlive(engine::Ref* node) : _node(node) { _node->retain(); }
    ~KeepAlive() { _node->release(); }
    KeepAlive(const KeepAlive&) = delete;
    KeepAlive& operator=(const KeepAlive&) = delete;

private:
    engine::Ref* _node;
};

} // namespace

SkeletonAnimation* SkeletonAnimation::createWithJsonFile(const std::string& skeletonJsonFile,
                                                         const std::string& atlasFile, float scale) {
    // Must come before the atlas is created, because loading its pages already calls the texture
    // and file hooks.
    installEngineHooks();
    skAtlas* atlas = skAtlas_createFromFile(atlasFile.c_str(), nullptr);
    if (!atlas) {
        engine::log("Skeleton: no skeleton from %s without its atlas %s", skeletonJsonFile.c_str(),
                    atlasFile.c_str());
        return nullptr;
    }
    auto* node = new (std::nothrow) SkeletonAnimation();
    if (!node) {
        // No node exists to own the atlas yet, so it is freed here.
        skAtlas_dispose(atlas);
        return nullptr;
    }
    // The node owns the atlas from here on, also when reading fails.
    if (!node->initWithJsonFile(skeletonJsonFile, atlas, scale)) {
        // Drops the only reference, which deletes the node together with the atlas it owns.
        node->release();
        return nullptr;
    }
    // The caller gets no reference of its own and must retain the node to keep it.
    node->autorelease();
    return node;
}

SkeletonAnimation::SkeletonAnimation() = default;

SkeletonAnimation::~SkeletonAnimation() {
    // The state is null when initialize never ran.
    if (_state) {
        if (_ownsAnimationStateData) {
            // The data is freed only when this node made it, as _ownsAnimationStateData records.
            skAnimationStateData_dispose(_state->data);
        }
        skAnimationState_dispose(_state);
    }
}

void SkeletonAnimation::initialize() {
    SkeletonRenderer::initialize();
    // A second call keeps the existing state and its tracks.
    if (_state) {
        return;
    }
    _ownsAnimationStateData = true;
    // The state data is built from the skeleton's data, so the skeleton has to be loaded by now;
    // without one it gets null.
    _state = skAnimationState_create(skAnimationStateData_create(_skeleton ? _skeleton->data : nullptr));
    _state->rendererObject = this;
    _state->listener = stateListener;
}

void SkeletonAnimation::update(float deltaTime) {
    KeepAlive alive(this);
    SkeletonRenderer::update(deltaTime);
    // _timeScale affects only the animation: at 0.5 a step of 0.02 s moves the tracks by 0.01 s,
    // while the base class was given the full 0.02.
    const float scaled = deltaTime * _timeScale;
    skAnimationState_update(_state, scaled);
    // The order matters: tracks move first, then the pose is written to the bones, then world
    // transforms are computed from that pose. Swapping them would show an outdated pose.
    skAnimationState_apply(_state, _skeleton);
    skSkeleton_updateWorldTransform(_skeleton);
}

skTrackEntry* SkeletonAnimation::setAnimation(int trackIndex, const std::string& name, bool loop) {
    // A node without a skeleton is treated like an unknown name: it is logged and null is
    // returned, with the current tracks untouched.
    skAnimation* animation = _skeleton ? skSkeletonData_findAnimation(_skeleton->data, name.c_str()) : nullptr;
    if (!animation) {
        engine::log("Skeleton: Animation not found: %s", name.c_str());
        return nullptr;
    }
    KeepAlive alive(this);
    skTrackEntry* entry = skAnimationState_setAnimation(_state, trackIndex, animation, loop);
    if (entry) {
        // Routes this entry's events to onTrackEntryEvent, in addition to the state's own
        // listener.
        entry->listener = trackEntryListener;
    }
    return entry;
}

void SkeletonAnimation::clearTracks() {
    // Clearing can run listeners too, hence the extra reference.
    KeepAlive alive(this);
    skAnimationState_clearTracks(_state);
}

void SkeletonAnimation::clearTrack(int trackIndex) {
    KeepAlive alive(this);
    skAnimationState_clearTrack(_state, trackIndex);
}

void SkeletonAnimation::onAnimationStateEvent(skTrackEntry* entry, skEventType type, skEvent* event) {
    TrackEntryListeners listeners;
    // Copies: a listener may replace itself while it runs.
    switch (type) {
    case SK_ANIMATION_START:
        // Only the listener for this event type is copied; the others stay empty, and dispatch
        // looks at the same type.
        listeners.startListener = _startListener;
        break;
    case SK_ANIMATION_INTERRUPT:
        listeners.interruptListener = _interruptListener;
        break;
    case SK_ANIMATION_END:
        listeners.endListener = _endListener;
        break;
    case SK_ANIMATION_COMPLETE:
        listeners.completeListener = _completeListener;
        break;
    case SK_ANIMATION_DISPOSE:
        listeners.disposeListener = _disposeListener;
        break;
    case SK_ANIMATION_EVENT:
        listeners.eventListener = _eventListener;
        break;
    }
    dispatch(listeners, entry, type, event);
}

void SkeletonAnimation::onTrackEntryEvent(skTrackEntry* entry, skEventType type, skEvent* event) {
    // An entry's rendererObject holds its TrackEntryListeners; while it is null the entry has no
    // listeners and the event is dropped here.
    if (entry && entry->rendererObject) {
        dispatch(*static_cast<TrackEntryListeners*>(entry->rendererObject), entry, type, event);
    }
}

} // namespace skeleton
