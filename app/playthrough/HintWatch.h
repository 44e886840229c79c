#pragma once

// Depends on: the level's tips (which of them run, and whether each shows
// its hint) and the level's board (the tips file its map names).
//
// Checks the hints as a child who looks before each move meets them: every
// move the level's tips file teaches must have its hint shown (the tip's
// hand, or its voice) while the child looks before making that move. The
// file says which moves it teaches, a tip a move (below); the play says
// which move it makes. A taught move the play never makes asks nothing: a
// tip that waits for a move the solution has no need of (a weight taken off
// a beam the child balanced) may never show.

#include "game/base/Json.h"

#include <string>
#include <vector>

class BaseLevel;

namespace playthrough {

// The moves a tip can show, as the player makes them.
enum class Move {
    FactoryTap, // a tap on a block (or weight) factory
    Pump,       // a tap on the water pump
    Throw,      // a tap on the nozzle's launch button
    Join,       // a block (or weight) dropped on another
    Drop,       // a block laid into a gap
    Hang,       // a weight hung on a beam's pan
    Unhang,     // a weight taken off a beam
    Cut,        // a swipe across a block
    Slide,      // the moving triangle dragged along its gap
};

// The tips file the level's map names: its path in the bundle, as the tips
// name it, and "NAME.tips", as the failures name it. False (both empty)
// when the map names none.
bool tipsFileOf(BaseLevel* level, std::string* path, std::string* name);

// A tip of a tips file that shows a move: its place in the file's
// "AfterStart" list (from 0), its "type", and the move.
struct TaughtTip {
    int index = 0;
    std::string type;
    Move move = Move::FactoryTap;
};

// The tips of the file at `path` (in the bundle) that show a move, in the
// file's order; false when the file cannot be read.
bool taughtBy(const std::string& path, std::vector<TaughtTip>* taught);

class HintWatch {
public:
    // Reads the tips file the level's map names; a level without one has
    // nothing to watch. A file that cannot be read is a failure of its own.
    void begin(BaseLevel* level);
    // One frame of the child's look before a move: the hints that show.
    void look();
    // The child makes a move of that kind now. When the file's next tip
    // for such a move did not show its hint during the look before it, the
    // failure names the file and the move.
    void moveMade(Move move);
    // The touch of a move of that kind reached nothing (a tap that made no
    // block, a drag that moved no triangle). While a tip of the file runs,
    // that is the tip blocking a move: a failure naming the two.
    void touchLost(Move move);
    // Whether a tip of the file for a move of that kind is still to be
    // answered: a child who follows the hints waits for its hand before
    // making the move (the pumps a row's tips show one at a time).
    bool stillTeaches(Move move) const;

    // "the hint of NAME.tips for MOVE never showed", one a move, and the
    // moves a running tip kept from their pieces, in the order made.
    const std::vector<std::string>& failures() const { return _failures; }

    // The move a tip object of a tips file shows; false for a tip that
    // shows none (one that speaks, highlights or sets the level's state).
    static bool taughtMove(const json::value& tip, Move* move);

    // The move in words, as a failure names it ("a weight onto the beam").
    static std::string describe(Move move);

private:
    struct Taught {
        int index;    // the tip's place in the file's "AfterStart" list
        Move move;
        bool shown;   // during the look since the last move
        bool settled; // its move was made
    };
    std::string _path; // the tips file in the bundle, as the tips name it
    std::string _name; // "NAME.tips", as the failures name it
    std::vector<Taught> _taught;
    std::vector<std::string> _failures;
};

} // namespace playthrough
