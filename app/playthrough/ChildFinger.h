#pragma once

// Where a child's finger takes a piece and where it lets it go. A child does
// not put its finger on a piece's middle, nor let a weight go with its middle
// on the chain's lowest link: it presses anywhere the piece takes the touch,
// and lets go anywhere the piece, which follows the finger with its middle,
// visibly lies over its place (the plate or link it will hang from, the
// gap's part, the block it is glued to), or, now and then, a little above a
// gap's part, for the block to fall onto it. Each point is drawn, seeded by
// the level and the move, so a level's touches are the same on every run. The
// exact finger (`--exact`) takes each piece at its middle and lets it go on
// the computed point, for diagnosis.
//
// Depends on: the play-through's geometry alone (design points, origin
// bottom left); which points hand the touch to a piece is Grip's.

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"

#include <cstdint>
#include <vector>

namespace playthrough {

// The seed of a level's random draws, from its id: the game's own draws
// (its random seam) and the finger's start from it, whichever levels ran
// before.
uint32_t levelSeed(int levelId);

class ChildFinger {
public:
    // A piece overlaps its place by at least this much each way, in design
    // points, where the child lets it go: enough to see.
    static constexpr float kLeastOverlap = 2.0f;

    // The exact finger draws nothing.
    void setExact(bool exact) { _exact = exact; }
    bool exact() const { return _exact; }

    // A play's draws start again from the seed (levelSeed, mixed with the
    // play of a level played more than once).
    void startPlay(uint32_t seed);
    // The next move: its draws come afresh from the seed and its number.
    void nextMove();
    // The next draw of the move, evenly in [0, 1).
    float draw();

    // One of the points, drawn evenly; false when there is none.
    bool pick(const std::vector<engine::Vec2>& points, engine::Vec2* at);

    // Where to let go a piece of that size, whose middle follows the finger,
    // so that it overlaps `place` by kLeastOverlap at least each way (or,
    // for a piece or place thinner than that, the most it can), with the
    // finger inside `reach`; drawn evenly over all such points, never
    // within a point of `exact`, nor within `travel` of `from`, where the
    // finger took the piece: a drag moves the finger (where there is no
    // such point, one as far from `from` as the draws found). Given as the
    // offset from the place's middle, so that a finger can follow a place
    // that moves (a swinging beam's plate). False when no point lies in
    // `reach`.
    bool dropOffset(const engine::Rect& place, const engine::Size& piece, const engine::Rect& reach,
                    const engine::Vec2& exact, const engine::Vec2& from, float travel, engine::Vec2* offset);

    // Whether the child lets this drop go a little above its place (a gap's
    // part), for the piece to fall onto it: drawn for the move, about one
    // drop in three; never for the exact finger.
    bool letsGoAbove();
    // Where to let go a piece of that size a little above `place`: its
    // middle over the place (between its ends), its lower edge from
    // kLeastOverlap to `rise` above the place's top, with the finger inside
    // `reach`; drawn as dropOffset draws (never within `travel` of `from`
    // where it can be helped), and given as the offset from the place's
    // middle. False when no such point lies in `reach`.
    bool aboveOffset(const engine::Rect& place, const engine::Size& piece, float rise, const engine::Rect& reach,
                     const engine::Vec2& from, float travel, engine::Vec2* offset);

private:
    // A point drawn evenly in the region (left, bottom)-(right, top), not
    // within a point of `exact` nor within `travel` of `from` (else the
    // farthest from `from` the draws found), as the offset from `middle`.
    void drawIn(float left, float right, float bottom, float top, const engine::Vec2& middle,
                const engine::Vec2& exact, const engine::Vec2& from, float travel, engine::Vec2* offset);

    bool _exact = false;
    uint64_t _seed = 0;
    uint64_t _move = 0;
    uint64_t _drawn = 0;
};

} // namespace playthrough
