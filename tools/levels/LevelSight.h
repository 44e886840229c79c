#pragma once

// What each device profile's window shows of a catalogue level, in tiles of
// its 12-row map, and how much room the pieces a child must see take on it:
// the model by which the catalogue lays out its maps (LevelCatalog.h) and
// checks that every piece lies in sight where the player stands.
//
// From the level play's rules: the map fills the window's height, 1.25
// times over on phones (whose window so shows its lower 9.6 rows); the view
// stays put until the player walks, keeps the walking player a fifth of
// the window from its left edge, never scrolling back, and where he stops
// before a gap moves on to show the gap (viewLeftAtGap); the controls
// stand where the screens put them (the pause button in the top left
// corner, the power-up icons three tiles apart in the middle of the top,
// the pipe of a block factory at five sixths of the width near the top; in
// fire levels the pump in the lower left corner, the launch button in the
// lower right and the water tank centred on the left edge). What the game
// draws around a piece (a bat's wings, the player's arms, a fence on a
// beam) and where the player stops before a gap were measured on the built
// game: the catalogue's tests hold the built levels to these numbers
// (tests/assets/levels/).
//
// Plain C++; it knows nothing of the engine.

#include <string>
#include <vector>

namespace levelsight {

// A box in tiles: x from the map's (or the window's) left, y from its foot.
struct Box {
    double left = 0, bottom = 0, right = 0, top = 0;

    double width() const { return right - left; }
    double height() const { return top - bottom; }
    Box shifted(double dx, double dy) const { return {left + dx, bottom + dy, right + dx, top + dy}; }
    Box joined(const Box& other) const;
    // Sharing more than a sliver (a few hundredths of a tile) each way.
    bool meets(const Box& other) const;
    // Inside the other box, edges within a sliver allowed.
    bool within(const Box& other) const;
};

// A device profile's window, in tiles.
struct Screen {
    std::string name;
    double width = 0, height = 0;
    bool phone = false;
};
// The game's four profiles (engine/shell/linux/DeviceProfile.cpp): the
// launch's design size from each one's pixels and density, the level scale
// by idiom.
const std::vector<Screen>& screens();
// The narrowest and the widest in tiles.
double narrowestWidth();
double widestWidth();

// What a level shows of the controls: the pause button always, the power-up
// icons unless the map hides the panel, a block factory's pipe when the
// level has one, the fire levels' pump, launch button and water tank.
struct Controls {
    bool powerUpPanel = true;
    bool blockFactory = false;
    bool fireAndWater = false;
};
// The controls' boxes on a screen, window tiles, with their names. The
// water tank, which stands across the window's left edge, is not among them.
std::vector<std::pair<std::string, Box>> controlBoxes(const Screen& screen, const Controls& controls);

// The view where the player stands before a gap, as its left edge in tiles
// from the map's left. Walking, the view keeps the player a fifth of the
// window from its left edge and never scrolls back; standing before a gap,
// it moves on from `shownLeft` (where the walk left it) just far enough to
// show the gap and half a tile beyond each post when that fits the window
// (a number over a part of it stands half a tile or more from the posts),
// and centres the gap in it when it does not; never past the map's ends.
constexpr double kGapViewRoom = 0.5;
double viewLeftAtGap(const Screen& screen, double shownLeft, double leftPost, double rightPost, double mapWidth);
// Where the walk leaves the view with the player's middle at `player`.
double walkViewLeft(const Screen& screen, double player, double mapWidth);

// The player: its middle where it stands, the ground under it.
constexpr double kPlayerLeft = 1.25;   // its arms and feather reach this far left of its middle
constexpr double kPlayerRight = 2.0;   // and this far right
constexpr double kPlayerHeight = 3.1;
Box playerAt(double middle, double ground);
// How far before a bridge gap's or a fire's left post the walking player
// stops: its sensors meet the gap's body there. Closer than this at the
// start, it stops where it stands.
constexpr double kStopDistance = 2.86;

// A floating block of that value, its middle and the lower edge of its
// log given: the log, and the bat that carries it above.
Box blockAt(double middle, double foot, int value);
constexpr double kBlockHeight = 3.35;  // the log and its bat, flapping
// How far a block's bat reaches left and right of its middle, beyond a
// short log.
constexpr double kBatLeft = 2.0;
constexpr double kBatRight = 2.6;
// A plain gap of that width: its bar a tile deep below the ground and the
// bat that shows its number above it.
Box simpleGapAt(double leftPost, double ground, int width);
// The number a bat over a gap (or over a part of a triangle's gap) shows,
// the bat over that part's middle: what the child must read of it.
Box gapNumberAt(double middle, double ground);
// The moving triangle's tip at a split, where the child takes it.
Box triangleAt(double split, double ground);
// A gap split by a moving triangle: a bar and a bat over each part.
Box triangleGapAt(double leftPost, double ground, int width, int leftPart);
// A fire over a gap of that width whose logs lie with their top at `logsTop`:
// the logs, the bat hanging below them (a row of fires closer together than
// a bat's width hangs every other bat lower, clear of the other's wings), the dome of a
// row of fires, the sway of a swaying fire.
Box fireAt(double leftPost, double logsTop, int width, int parts, bool sways);
// A weight or balloon, a tile and a half square, its middle given.
Box weightAt(double middle, double bottom);
constexpr double kWeightSide = 1.5;
// The finish sign over the finish object's x, standing on the ground.
Box finishSignAt(double finishX, double ground);

// What hangs under one end of a beam: how many weights (balloons float
// above), and the sum written for that side ("4 + 2").
struct Pan {
    int weights = 0;
    std::string sum;
};
// A beam balance of that width, its pivot given, turned by `degrees`
// (positive: the right end down), the weights hanging in a column under
// each end: the beam, its fence, the sums, and each pan (its chain and
// weights).
struct Beam {
    Box beam, fence;                    // the beam and the fence on it
    std::vector<Box> sums;              // the room of the sums written on it
    std::vector<Box> leftPan, rightPan; // a chain and the weights under it
};
Beam beamAt(double pivotX, double pivotY, int width, double degrees, const Pan& left, const Pan& right);
// How wide a pan's sum is written at its full size, in tiles: its letters
// at three quarters of a weight's side, and their outline.
double sumWidth(const std::string& sum);
// A beam is made as wide as its sums need to stand this far apart at
// their full size, at a fifth and four fifths of it (up to the widest the
// catalogue makes): the least such width.
constexpr double kSumsApart = 0.5;
int beamWidthFor(const std::string& leftSum, const std::string& rightSum);
// The game writes each sum on its own half of the beam, as large as that
// room and the beam's height allow, up to the full size: clear of the end
// by this much (the chain is pinned there) and of the middle by half of
// this.
constexpr double kSumFromEnd = 0.75;
constexpr double kSumsOnBeamApart = 0.5;
// The beam's pivot stands this far above the ground whose gap it spans,
// its top half a tile up, for the player to step onto: so high, the player's
// sensors meet the beam, whichever way it has turned, where the player
// stands clear of the beam's raised end.
constexpr double kBeamAboveGround = 0.0;
// The furthest the beam turns either way (its pivot joint's limit).
constexpr double kBeamSwing = 30.0;
// How far below the pivot the lowest of n weights hangs from a level beam.
double hangingDepth(int weights);

} // namespace levelsight
