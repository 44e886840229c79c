/*
 * Plays animations on the tracks of a state: update moves each entry's track time on, and apply
 * poses the skeleton at that time and finds what was crossed since the previous apply. Helpers
 * don't call listeners as things happen; they queue notices in the state, with event payloads in a
 * second list, and deliver empties both lists near the end of apply, set and clear. Entries that
 * leave a track wait in a disposed list until a later call frees them.
 */
#include "engine/skeleton/runtime/AnimationState.h"

#include <cmath>

namespace {

// An eventIndex of -1 marks a notice without a payload, for which the listener gets a null event.
void notify(skAnimationState* state, skEventType type, skTrackEntry* entry, int eventIndex = -1) {
    state->notices.push_back({type, entry, eventIndex});
}

// Hands the waiting notices to the listeners, oldest first. Listeners may
// raise more; they join the end of the queue.
void deliver(skAnimationState* state) {
    // A listener that sets or clears a track ends up here again. The nested call leaves its
    // notices queued, and the outer loop below picks them up after the listener returns.
    if (state->delivering) {
        return;
    }
    state->delivering = true;
    // The size is read again on each pass, so notices added by a listener are delivered in this
    // same loop.
    for (size_t i = 0; i < state->notices.size(); ++i) {
        const skAnimationState::Notice notice = state->notices[i];
        // A copy: the list may grow while the listener runs.
        skEvent fired;
        skEvent* event = nullptr;
        if (notice.eventIndex >= 0) {
            fired = state->events[static_cast<size_t>(notice.eventIndex)];
            event = &fired;
        }
        if (notice.entry->listener) {
            notice.entry->listener(state, notice.type, notice.entry, event);
        }
        if (state->listener) {
            state->listener(state, notice.type, notice.entry, event);
        }
    }
    // Both lists are emptied together, and only once the queue has run out, because notices refer
    // to events by their position.
    state->notices.clear();
    state->events.clear();
    state->delivering = false;
}

// Frees the entries whose dispose notice went out during an earlier call, so
// that what a call returns stays valid until the next one.
void releaseDisposed(skAnimationState* state) {
    // During delivery, queued notices may still point at these entries, so freeing waits for a
    // call made outside a listener.
    if (state->delivering) {
        return;
    }
    for (skTrackEntry* entry : state->disposed) {
        delete entry;
    }
    state->disposed.clear();
}

// Takes the entry off its track: end and dispose, after interrupt when it is
// being replaced.
void removeEntry(skAnimationState* state, int trackIndex, bool interrupted) {
    skTrackEntry* entry = state->tracks[static_cast<size_t>(trackIndex)];
    if (!entry) {
        return;
    }
    // The slot is emptied before the entry joins the disposed list, so no entry is owned by both
    // and disposing the state deletes it once.
    state->tracks[static_cast<size_t>(trackIndex)] = nullptr;
    entry->replaced = true;
    if (interrupted) {
        notify(state, SK_ANIMATION_INTERRUPT, entry);
    }
    notify(state, SK_ANIMATION_END, entry);
    notify(state, SK_ANIMATION_DISPOSE, entry);
    state->disposed.push_back(entry);
}

// Queues the events of the timeline keyed in (from, to].
void queueEvents(skAnimationState* state, skTrackEntry* entry, double from, double to) {
    for (const skTimeline& timeline : entry->animation->timelines) {
        if (timeline.type != SK_TIMELINE_EVENT) {
            continue;
        }
        for (size_t key = 0; key < timeline.times.size(); ++key) {
            const double time = timeline.times[key];
            // The start is excluded and the end included, so a key on the boundary of two applies
            // fires once: a key at 0.5 fires for (0.25, 0.5] and not for (0.5, 0.75].
            if (time > from && time <= to) {
                state->events.push_back({timeline.events[key], timeline.times[key], timeline.eventInts[key]});
                notify(state, SK_ANIMATION_EVENT, entry, static_cast<int>(state->events.size()) - 1);
            }
        }
    }
}

// Splits a track time into whole loops and the time within the loop.
void splitLoops(double time, double duration, double* loops, double* local) {
    // With a duration of 2, a time of 5 gives 2 whole loops and 1 second within the third.
    double whole = std::floor(time / duration);
    double within = time - whole * duration;
    // Rounding in the division can land on the wrong side of a loop boundary; one step either way
    // brings the local time back to at least 0 and below the duration.
    if (within < 0.0) {
        whole -= 1.0;
        within += duration;
    } else if (within >= duration) {
        whole += 1.0;
        within -= duration;
    }
    *loops = whole;
    *local = within;
}

// Poses the skeleton with the entry and queues what it crossed.
void applyEntry(skAnimationState* state, skTrackEntry* entry, skSkeleton* skeleton) {
    const double duration = entry->animation->duration;
    const double now = entry->trackTime;
    const double last = entry->lastAppliedTime;
    const bool first = last < 0.0;
    entry->lastAppliedTime = entry->trackTime;

    // A looping animation without length is handled here too, which keeps splitLoops from dividing
    // by zero; it completes once.
    if (!entry->loop || duration <= 0.0) {
        const double to = now < duration ? now : duration;
        skAnimation_apply(entry->animation, skeleton, static_cast<float>(to));
        // The first apply starts at -1 so that a key at time 0 fires. Later starts are capped at
        // the duration: with a duration of 2, going from 2.5 to 3 gives the empty range (2, 2], so
        // the last events do not fire again.
        const double from = first ? -1.0 : (last < duration ? last : duration);
        queueEvents(state, entry, from, to);
        if (!entry->completed && now >= duration) {
            entry->completed = true;
            notify(state, SK_ANIMATION_COMPLETE, entry);
        }
        return;
    }

    double nowLoops = 0.0;
    double nowLocal = 0.0;
    splitLoops(now, duration, &nowLoops, &nowLocal);
    skAnimation_apply(entry->animation, skeleton, static_cast<float>(nowLocal));
    double lastLoops = 0.0;
    // Before the first apply the range starts at -1 in loop 0, which lets a key at time 0 fire.
    double lastLocal = -1.0;
    if (!first) {
        splitLoops(last, duration, &lastLoops, &lastLocal);
    }
    // With a duration of 1, going from 0.75 to 1.25 fires the keys in (0.75, 1], then complete,
    // then those up to 0.25, including one at 0. Going to 3.25 instead reports the same, as loops
    // skipped in between are not replayed.
    if (nowLoops > lastLoops) {
        queueEvents(state, entry, lastLocal, duration);
        notify(state, SK_ANIMATION_COMPLETE, entry);
        queueEvents(state, entry, -1.0, nowLocal);
    } else {
        queueEvents(state, entry, lastLocal, nowLocal);
    }
}

// Accepts track numbers 0 to 1023 and refuses a null state.
bool validTrack(const skAnimationState* state, int trackIndex) {
    return state && trackIndex >= 0 && trackIndex < kSkMaxTracks;
}

} // namespace

skAnimationStateData* skAnimationStateData_create(skSkeletonData* skeletonData) {
    auto* data = new skAnimationStateData();
    data->skeletonData = skeletonData;
    return data;
}

void skAnimationStateData_dispose(skAnimationStateData* data) {
    // The skeleton data it points to is not freed.
    delete data;
}

skAnimationState* skAnimationState_create(skAnimationStateData* data) {
    auto* state = new skAnimationState();
    state->data = data;
    return state;
}

void skAnimationState_dispose(skAnimationState* state) {
    if (!state) {
        return;
    }
    for (skTrackEntry* entry : state->tracks) {
        delete entry;
    }
    for (skTrackEntry* entry : state->disposed) {
        delete entry;
    }
    delete state;
}

void skAnimationState_update(skAnimationState* state, float delta) {
    if (!state) {
        return;
    }
    releaseDisposed(state);
    const float scaled = delta * state->timeScale;
    for (skTrackEntry* entry : state->tracks) {
        if (entry) {
            entry->trackTime += scaled;
        }
    }
}

void skAnimationState_apply(skAnimationState* state, skSkeleton* skeleton) {
    if (!state || !skeleton) {
        return;
    }
    releaseDisposed(state);
    // By index: a listener delivered later may change the tracks, but not while this loop runs.
    for (size_t track = 0; track < state->tracks.size(); ++track) {
        if (skTrackEntry* entry = state->tracks[track]) {
            applyEntry(state, entry, skeleton);
        }
    }
    deliver(state);
}

skTrackEntry* skAnimationState_setAnimation(skAnimationState* state, int trackIndex, skAnimation* animation,
                                            bool loop) {
    if (!validTrack(state, trackIndex) || !animation) {
        return nullptr;
    }
    releaseDisposed(state);
    if (static_cast<size_t>(trackIndex) >= state->tracks.size()) {
        // Setting track 3 on a state without tracks makes four slots, with 0 to 2 left null; the
        // loops over tracks skip those.
        state->tracks.resize(static_cast<size_t>(trackIndex) + 1, nullptr);
    }
    removeEntry(state, trackIndex, true);
    auto* entry = new skTrackEntry();
    entry->animation = animation;
    entry->trackIndex = trackIndex;
    entry->loop = loop;
    state->tracks[static_cast<size_t>(trackIndex)] = entry;
    // Start is normally delivered before the caller receives the entry, so a listener the caller
    // then puts on the entry misses it. The state's listener hears it.
    notify(state, SK_ANIMATION_START, entry);
    deliver(state);
    return entry;
}

void skAnimationState_clearTracks(skAnimationState* state) {
    if (!state) {
        return;
    }
    releaseDisposed(state);
    for (size_t track = 0; track < state->tracks.size(); ++track) {
        removeEntry(state, static_cast<int>(track), false);
    }
    deliver(state);
}

void skAnimationState_clearTrack(skAnimationState* state, int trackIndex) {
    // A valid number past the end of the list has never held an entry, and removeEntry indexes the
    // list unchecked.
    if (!validTrack(state, trackIndex) || static_cast<size_t>(trackIndex) >= state->tracks.size()) {
        return;
    }
    releaseDisposed(state);
    removeEntry(state, trackIndex, false);
    deliver(state);
}
