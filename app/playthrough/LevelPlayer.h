#pragma once

// Plays one level as a child does: it looks at the live level (free objects
// by tag, the next free gap and what it needs, power-up counts, water left),
// picks the next move for the gap's kind and makes it with the finger alone,
// then waits for what a child waits for (the player stopping, fires going
// out, a lock screen's stages). It never calls a game operation that
// changes the level's state.

#include "app/playthrough/ChildFinger.h"

#include <cstdint>
#include <string>
#include <vector>

class BaseLevel;

namespace playthrough {

class Finger;
class Frames;
class PauseSight;

// What the play aims at: the win, or one of the losses a child can run into.
enum class Goal {
    Win,
    OutOfMaterial, // the blocks are spent on nothing until the level gives up
    WaterUsedUp,   // the water is pumped and thrown away
    LockTimedOut,  // the lock screen's clock runs out
    FewerPumps,    // each fire gets one pump fewer than it takes
};

struct PlayOutcome {
    bool ended = false;       // the result layer showed
    int endReason = -1;       // the board's end reason then
    int countedSteps = 0;     // steps by the driver's own count of its moves
    int par = 0;              // the map's minimum steps
    long frames = 0;          // frames the play took
    std::string failure;      // why the play did not end as planned (empty when it did)
    std::string note;         // what a short play saw on its way (the fire it left burning)
    // With looks before the moves: each move whose hint the level's tips
    // should have shown in the look before it, and did not.
    std::vector<std::string> hintsNotShown;
    // --mistake: the kinds of wrong move the level allowed at the start
    // (Mistakes.h), and the one this play made, in words (empty: none).
    std::vector<std::string> mistakesAllowed;
    std::string mistake;
    std::vector<std::string> sightFaults; // what the number check saw at the pauses, a line each
    // Following the hints (setFollowHints): each hint that pressed on
    // nothing, led nowhere or whose moves lost the level (HintFollower.h).
    std::vector<std::string> hintsFollowed;
    int movesAsHintsShowed = 0; // following the hints: the moves made as a hint showed them
};

class LevelPlayer {
public:
    LevelPlayer(Frames& frames, Finger& finger) : _frames(frames), _finger(finger) {}

    // Plays the level (already pushed) until its result layer shows, at
    // most `frameBudget` frames.
    // `code` names the level in what the number check keeps.
    PlayOutcome play(BaseLevel* level, Goal goal, long frameBudget, const std::string& code = "");

    // Frames the child looks at the level, or a lock screen, before each
    // move (0: moves at once). The game runs on meanwhile: clocks, checks,
    // tips and physics all see the wait; the level's hints must show in
    // the looks (HintWatch.h).
    void setThinkFrames(long frames) { _thinkFrames = frames; }
    // The number check looks through every pause (null: none looks).
    // With a folder, the screens on which it found a fault go there.
    void setSight(PauseSight* sight, std::string folder = "") {
        _sight = sight;
        _sightFolder = std::move(folder);
    }
    // The exact finger (true) takes each piece at its middle and lets it go
    // on the computed point; the child's (the default) anywhere it takes
    // the piece and anywhere the piece lies over its place (ChildFinger.h).
    void setExactFinger(bool exact) { _child.setExact(exact); }
    // The seed of the next play's draws (levelSeed of the level, mixed with
    // the play of a level played more than once).
    void setSeed(uint32_t seed) { _seed = seed; }
    // With looks before the moves, the child does what each hint of the
    // level's tips shows, when it shows, then plays on as usual
    // (HintFollower.h); after a mistake too, not in a play that aims to lose.
    void setFollowHints(bool follow) { _followHints = follow; }
    // The device profile, named when a move needs a touch outside the window.
    void setProfile(std::string profile) { _profile = std::move(profile); }

    // Makes the `index`th wrong move the level allows before playing on
    // (-1: none); a play after which the level neither is won nor ends by
    // itself within `lossFrames` fails.
    void setMistake(int index, long lossFrames) {
        _mistake = index;
        _mistakeLossFrames = lossFrames;
    }

private:
    struct Impl;
    Frames& _frames;
    Finger& _finger;
    long _thinkFrames = 0;
    bool _followHints = false;
    int _mistake = -1;
    long _mistakeLossFrames = 0;
    PauseSight* _sight = nullptr;
    std::string _sightFolder;
    std::string _profile;
    ChildFinger _child;
    uint32_t _seed = 0;
};

} // namespace playthrough
