#pragma once

// Animations played on numbered tracks. Each update advances the tracks;
// each apply poses the skeleton from track 0 upwards, so a higher track wins
// for the properties it keys, and reports what happened to a listener.
//
// What the listener hears, in this order:
// - setting an animation on a track that plays one: interrupt, end and
//   dispose for the old entry, then start for the new one (an empty track:
//   start only);
// - clearing a track: end, then dispose;
// - while applying, for each track in order: the events whose time was
//   crossed since the last apply, in time order; at the end of the
//   animation, complete; a looping animation then goes on from its start and
//   fires the events it crosses there. A looping animation completes at the
//   end of every loop, a non-looping one once; one apply that passes several
//   loops reports one complete.
// Notices raised while the listener runs (a listener may set or clear
// animations) are delivered after it returns, in order. An entry stays valid
// until the state's next call after its dispose notice. Disposing the state
// frees its entries without notices.

#include "engine/skeleton/runtime/Skeleton.h"

#include <vector>

struct skAnimationState;
struct skTrackEntry;

enum skEventType : int {
    SK_ANIMATION_START = 0,
    SK_ANIMATION_INTERRUPT = 1,
    SK_ANIMATION_END = 2,
    SK_ANIMATION_COMPLETE = 3,
    SK_ANIMATION_DISPOSE = 4,
    SK_ANIMATION_EVENT = 5,
};

// A fired event: valid while the listener it is handed to runs.
struct skEvent {
    skEventData* data = nullptr;
    // Seconds into the animation.
    float time = 0.0f;
    int intValue = 0;
};

typedef void (*skAnimationStateListener)(skAnimationState* state, skEventType type, skTrackEntry* entry,
                                         skEvent* event);

struct skTrackEntry {
    skAnimation* animation = nullptr;
    int trackIndex = 0;
    bool loop = false;
    // Seconds played since the animation was set.
    float trackTime = 0.0f;
    // Told before the state's listener; null for none.
    skAnimationStateListener listener = nullptr;
    void* rendererObject = nullptr;
    // Track time of the last apply; negative before the first.
    float lastAppliedTime = -1.0f;
    bool completed = false;
    // Set once the entry has left its track.
    bool replaced = false;
};

struct skAnimationStateData {
    skSkeletonData* skeletonData = nullptr;
};

struct skAnimationState {
    skAnimationStateData* data = nullptr;
    // Indexed by track number; null where no animation plays.
    std::vector<skTrackEntry*> tracks;
    skAnimationStateListener listener = nullptr;
    void* rendererObject = nullptr;
    float timeScale = 1.0f;

    // Notices waiting for the listener, and the events they carry.
    struct Notice {
        skEventType type;
        skTrackEntry* entry;
        int eventIndex;
    };
    std::vector<Notice> notices;
    std::vector<skEvent> events;
    std::vector<skTrackEntry*> disposed;
    bool delivering = false;
};

// Tracks above this number are refused.
constexpr int kSkMaxTracks = 1024;

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData);
void skAnimationStateData_dispose(skAnimationStateData* data);

skAnimationState* skAnimationState_create(skAnimationStateData* data);
void skAnimationState_dispose(skAnimationState* state);
// Advances every track by delta x the state's time scale.
void skAnimationState_update(skAnimationState* state, float delta);
// Poses the skeleton and reports what was crossed since the last apply.
void skAnimationState_apply(skAnimationState* state, skSkeleton* skeleton);
// The new entry, or null (nothing changes) for a bad track or no animation.
skTrackEntry* skAnimationState_setAnimation(skAnimationState* state, int trackIndex, skAnimation* animation,
                                            bool loop);
void skAnimationState_clearTracks(skAnimationState* state);
void skAnimationState_clearTrack(skAnimationState* state, int trackIndex);
