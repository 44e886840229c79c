#pragma once

// Depends on: the level's tips (which run, where each hand points and
// whether it presses), the level's board (the tips file its map names), the
// finger's grip (what takes a touch where) and the hint watch (the move a
// tip teaches).
//
// Plays a level as a child who does what each hint shows, when it shows:
// where the hand's fingertip comes down and lifts again in one place, a tap
// there, one for each press before the hand moves on; where it comes down,
// carries and lets go, a drag from the one place to the other; where the
// scissors' line is drawn down across a block, a swipe along it. Once no
// hint of the level's tips file is left to show, the play goes on as usual.
//
//   hand seen       pressed (3 frames or more)  lifted
//   up              down: what is under the     -
//                   fingertip noted
//   down            carried: the place kept     tap (lifted where it came
//                                               down) or drag: one gesture
//   down, hidden    (a carry with no way round  -
//                   the numbers) stays down
//
// A hint fails its level when its fingertip comes down on nothing that takes
// the touch (no piece, factory, pump or launch button: what lay there is
// named), when its moves lose the level, when it shows the same move again
// after the child made it twice, or when it shows a throw whose ball the
// shield over the fires gives back. After a mistake (Mistakes.h), a tip the
// mistake ended with a move that did not stand must show that move again:
// the child left to make it on its own fails the level.

#include "app/playthrough/HintWatch.h"

#include "engine/math/Vec2.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace engine {
class Node;
}
class BaseLevel;
class Tip;

namespace playthrough {

class Frames;

// What the player lends the follower for one move.
struct FollowHands {
    Frames& frames;
    BaseLevel* level;
    engine::Node* scene;
    // Touches in design points: a tap, and a drag (or swipe) from one point
    // to another.
    std::function<void(const engine::Vec2&)> tap;
    std::function<void(const engine::Vec2&, const engine::Vec2&)> drag;
    // A move of that kind begins (the hint watch hears of it).
    std::function<void(Move)> made;
    // The level has ended or a lock screen shows: nothing more to follow.
    std::function<bool()> over;
    // A frame the child spends waiting for a hint: it looks, as before a
    // move (the hint watch sees the hint it waits for).
    std::function<void()> look;
    // The steps the player counts for the learner's record.
    int& countedSteps;
};

class HintFollower {
public:
    // Reads the tips file the level's map names (none: nothing to follow);
    // `profile` is named in the failures.
    void begin(BaseLevel* level, const std::string& profile);
    // One frame of the child looking: what the hands of the file's tips do.
    void watch();
    // Does what the hints show next: the gesture the child saw while it
    // looked, or, while a tip of the file runs and may still show its hand,
    // the next one within the time a hint takes to come round again. True
    // when a move was made; false when no hint leads (the play goes on as
    // usual).
    bool follow(FollowHands& hands);
    // The child makes a mistake now (before its moves).
    void mistakeBegins();
    // The child made a move of its own (a mistake): the gesture seen before
    // it is past, and a press already down when the child looks again began
    // out of sight. `undone`: the kinds of move it made that did not stand
    // (refused, or taken back); a tip of the file that teaches one of them
    // and ended with the mistake must show its hint again, and the child
    // must not be left to make that move on its own.
    void childMoved(const std::vector<Move>& undone);
    // A move of that kind begins, the child's own or one a hint showed.
    void moveMade(Move move);
    // The play is over: a loss after a move the hints showed is theirs.
    void ended(bool lost, const std::string& endReason);

    // One line a fault, in the order found.
    const std::vector<std::string>& failures() const { return _failures; }
    // The moves made as the hints showed them.
    int followed() const { return _followedCount; }

    // What lies at a design point of the running scene, for a failure:
    // what the game hands a touch there to ("the block 2", "the pump",
    // "the launch button"), empty when nothing takes it; and in words, what
    // is drawn there (the topmost picture, by what it belongs to: "the
    // ground", "the gap of 6") and, unless told not to, how far the point
    // lies from the nearest piece a child takes.
    static std::string takerAt(engine::Node* scene, const engine::Vec2& point);
    static std::string drawnAt(engine::Node* scene, const engine::Vec2& point, bool withNearest = true);
    // What a drop at the point lands on: the topmost piece, gap or chain
    // drawn there, else what is drawn there.
    static std::string dropAt(engine::Node* scene, const engine::Vec2& point);

private:
    enum class Kind { Tap, Drag, Swipe };
    struct Gesture {
        // The tip's serial: it may be gone, and a tip made in its place may
        // have its address.
        unsigned long tip = 0;
        int index = -1;           // the tip's place in the file, from 0
        std::string type;
        Move move = Move::FactoryTap;
        Kind kind = Kind::Tap;
        engine::Vec2 from;
        engine::Vec2 to;
        // At the press: what took the touch there, and what lay there.
        std::string taker;
        std::string under;
        // At the letting go: what is drawn there.
        std::string onto;
    };
    // The tip of the file whose hint the child follows now (null: none).
    const Tip* leading() const;
    void watchHand(const Tip* tip);
    void watchLine(const Tip* tip);
    std::string describe(const Gesture& gesture) const;
    std::string stepOf(const Gesture& gesture) const;
    // The place in the file of the file's tip that runs (past every tip
    // once the chain is over).
    int runningIndex() const;
    // After a followed throw, the ball on its way: a failure when the
    // shield over the fires gives it back.
    void watchTheBall(FollowHands& hands, const Gesture& gesture);

    std::string _path; // the tips file in the bundle, as the tips name it
    std::string _name; // "NAME.tips"
    std::string _profile;
    engine::Node* _scene = nullptr;
    // The stroke being watched.
    bool _down = false;
    // While the child made a move the hint went on unwatched: a press
    // already held when watching resumes began out of sight, so the
    // child waits for the hand to lift before taking its next stroke.
    bool _waitForLift = false;
    Gesture _stroke;
    int _pressedFrames = 0;
    // The scissors' line being drawn: its top and where it has come to.
    unsigned long _lineTip = 0; // the serial of the tip drawing it
    engine::Vec2 _lineTop;
    engine::Vec2 _lineEnd;
    int _lineSteps = 0;
    // The last whole gesture seen and not yet followed.
    bool _seen = false;
    Gesture _shown;
    // How often each tip was followed, and the tips given up on.
    std::map<unsigned long, int> _followed;
    std::vector<unsigned long> _givenUp;
    int _followedCount = 0;
    Gesture _last;
    // A gesture of a hint is being made: the move it begins is the hint's.
    bool _following = false;
    // The file's tip that ran before the mistake, and the tips the mistake
    // ended with moves that did not stand, each owing the child its move.
    int _beforeMistake = -1;
    std::vector<TaughtTip> _owed;
    std::vector<std::string> _failures;
};

} // namespace playthrough
