#pragma once

// The number check of a child who looks before each move: through the
// frames of each pause, the numbers needed now (NeededNumbers.h) are checked
// where they lie every quarter of a second, and as they show (pixels, and
// with them the contrast) at the end of the pause and whenever the tip's
// hand passes over one. Each fault is told once a play, with the profile.
// Where a number lies is told once two looks of a pause have seen it so:
// a piece still settling, a pipe bouncing after a tap, moves a number out
// for a moment that the child does not need to read.
//
// Depends on: the sight check (SightCheck.h) and the game's needed numbers.

#include "app/playthrough/SightCheck.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class BaseLevel;

namespace engine {
class Director;
class Scene;
} // namespace engine

namespace playthrough {

class PauseSight {
public:
    // `profile` names the device profile in the reports.
    PauseSight(engine::Director* director, std::string profile);

    // A new play: what the last one saw is forgotten. With a folder, the
    // screen of each look that finds a new fault is kept there as
    // "CODE-sight-N.png".
    void startPlay(const std::string& folder = "", const std::string& code = "");
    // One frame of a pause before a move: `frame` counts from 0 to
    // `frames` - 1; the game has run that frame.
    void look(BaseLevel* level, engine::Scene* scene, long frame, long frames);
    // The faults seen since the last call, each a line ("the gap's 25 lies
    // outside the window, past its right edge on the phone profile").
    std::vector<std::string> takeFaults();

    const std::string& profile() const { return _profile; }

private:
    // True when a fault was new.
    bool tell(const std::vector<SightFault>& faults);
    void keepScreen();
    // The numbers a tip's hand lies over.
    std::vector<Number> underTheHand(engine::Scene* scene, const std::vector<Number>& numbers) const;

    SightCheck _check;
    std::string _profile;
    std::set<std::string> _told;
    // How many looks of this pause saw each fault of where a number lies.
    std::map<std::string, int> _seen;
    std::vector<std::string> _faults;
    engine::Director* _director;
    std::string _folder;
    std::string _code;
    int _kept = 0;
};

} // namespace playthrough
