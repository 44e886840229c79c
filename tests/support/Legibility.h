#pragma once

// Whether a screen as drawn can be read and used by a child: every text that
// shows lies inside the window, is not covered by what is drawn after it,
// overlaps no other text and stands out from the pixels behind it; every
// touch target is large enough and not covered; every piece of a level the
// child must see or touch lies inside the window and is not covered by the
// player or a control. What the check measures of texts and targets, it
// measures on pixels read back from the running scene drawn off screen, so
// opacity, tints, outlines and whatever lies behind count as they show.
//
// Depends on: the director and its GL view (drawing and reading frames), the
// scene graph, labels (their glyph quads, colours and effects), widgets
// (which of them take touches) and the tree of views laid over the scene. Used by the engine's own test of the check
// and by the game's screen tests, with a finder of their own for the game's
// touch targets and, in levels, the pieces of the moment.
//
// How a screen is measured. The scene is drawn as it stands, the scheduler
// held so that no time passes, into six frames: the whole screen; the
// screen with the checked texts hidden (what lies behind them); only the
// checked texts, on black and on white; only the touch targets, on black and
// on white. The pair on black and white gives, per pixel and channel, the
// colour a node adds (K) and the share of what lies behind that still shows
// ((W - K) / 255): what the node shows over any background is
// K + (W - K) / 255 x behind, exact for whatever blending GL does in one
// draw or several. Only the part of the window that holds the texts and
// targets is read back. Particles (sparkles, bursts, puffs) pass over what
// they cover and are left out of every frame.
//
// - What is checked: the texts and targets under the roots (or the scope)
//   that show: their node and its ancestors visible, opacity above zero,
//   inside their clipping panels; a text that inks nothing (faded out) is
//   not shown. What lies beneath a modal layer (Settings::modal) is not
//   checked. A row of underscores laid under a text is a rule line, not text.
//   The views laid over the scene (a text field while typing, a web page's
//   panel) are drawn after it and are checked with it.
// - A text's glyphs: the quads of its glyphs (the text sprite of a system
//   font) in window pixels, each narrowed to the pixels it inks.
// - Covered: at its core glyph pixels (opacity at least three quarters of
//   the text's most opaque pixel) the whole frame must show what the text
//   alone over what lies behind gives; with under 95 % of them so, the text
//   is covered (or cut by a clipping panel).
// - Outside the window: a glyph reaching more than 2 pixels beyond it.
// - Overlap: glyphs of two texts sharing at least 2 x 2 pixels.
// - Contrast, as WCAG counts it: at each visible core pixel of the text's
//   fill, the luminance ratio between the text's colour there (as it shows
//   where a glyph covers the pixel whole: its opacity counts, the blending
//   of anti-aliased edges does not) and the same pixel with the texts
//   hidden; the 10th percentile over the pixels must reach 4.5:1, or 3:1
//   for large text. Large text is at least 18 pt, or 14 pt when bold. A
//   WCAG point is 4/3 of a CSS pixel, and a CSS pixel is taken as a
//   device-independent point of the profile (an idiom point: a phone's
//   1/163 inch, a pad's 1/132 inch), so large is a font size of 24 points,
//   or 18.67 bold (a bold, black or heavy face, or the label's bold effect).
//   Points are design units x window pixels per unit / window pixels per
//   point: on a phone, whose design is 590 units high on 320 points, a
//   point is 1.84 units; on a pad a point is a unit.
// - Outlines: an outline at least 1 point wide is part of the text, and the
//   eye reads the letters by whichever edge stands out most: the fill
//   against what lies behind, the outline against what lies behind (the
//   10th percentile of its pixels, as for the fill) or the fill against the
//   outline (their median colours). The best of the three must reach the
//   threshold; a thinner outline is not counted. Shadow pixels are part of
//   the text's ink for the covered and overlap checks, not for the contrast.
// - Size: every text checked is one a child (or a parent) reads to act on:
//   a number to choose or count with, a name, an instruction. The code does
//   not say which is which, and the screens draw no words only for
//   decoration (the rule lines above are not text), so every text counts and
//   must be at least 11 points: its font size in points, as for large text,
//   at the scale it is drawn (a label scaled with the picture it lies on
//   counts at its scaled size).
// - Touch targets: the shorter side of the part of the touch area inside
//   the window must be at least 44 points. Where the target draws opaquely
//   (its pictures and captions) at least 90 % of those pixels must show in
//   the whole frame, else something drawn after it covers it; and no target
//   drawn after it, outside its own node, may lie over more than a quarter
//   of its touch area (that one takes the touches there). An area of half
//   the window or more is a backdrop that takes stray touches, not a target.
//   A target whose touch area reaches more than 2 pixels beyond the window
//   lies outside it: part of the button cannot be seen or touched.
// - Pieces (of a game's level: a loose object, a gap with what hangs on it,
//   a pump, the finish sign), named by the caller: no pixels are read for
//   them. A piece takes up the world bounding boxes of its nodes and of
//   their shown descendants (particles left out), in window pixels. A
//   piece the child needs now must lie inside the window (2 pixels of
//   reach, as for texts); any other piece may lie outside it, but not
//   across its edge. A piece that shows is covered where a node the caller
//   names as able to cover pieces (the player, a control), drawn after it in
//   the scene's drawing order and outside the piece, shares more than 2 x 2
//   pixels with the box of one of the piece's drawn nodes (node by node: a
//   turned beam's box holds much that it does not draw).
// - Texts alone (Settings::textsOnly), measured on the scene graph without
//   drawing a frame, for a screen in each language: every character of a
//   text has a glyph of its own in the face that draws it (a character the
//   face lacks shows as its placeholder glyph, often an empty one); and the
//   text's glyph boxes (as laid out, a pixel of padding included) lie inside
//   the window and, where the text stands on a button (its middle inside
//   the button's picture), inside that button's picture, both with 2 pixels
//   of reach. A text that draws no glyph at all (its size 0, or its label
//   emptied because its font could not be opened: Settings::textMeantFor
//   tells what it was given) shows nothing.

#include "engine/director/Director.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
class Label;
}

namespace legibility {

constexpr double kTextContrast = 4.5;
constexpr double kLargeTextContrast = 3.0;
constexpr float kLargeTextPoints = 24.0f;
constexpr float kLargeBoldTextPoints = 18.67f;
constexpr float kMinimumTargetPoints = 44.0f;
constexpr float kSmallestTextPoints = 11.0f;

// A place a child touches: its touch area in the scene (design units) and
// the node that draws it (its whole subtree), or null when the area is
// drawn by a node that also draws other things.
struct Target {
    std::string name;
    engine::Node* node = nullptr;
    engine::Rect box;
};

// A piece of a scene that a child must see or touch: the nodes that draw it,
// each with its subtree, and whether the child needs it at this moment.
struct Piece {
    std::string name;
    std::vector<engine::Node*> nodes;
    bool needed = true;
};

enum class Rule {
    OutsideWindow,
    Covered,
    Overlap,
    Contrast,
    SmallTarget,
    TargetOutsideWindow,
    CoveredTarget,
    TargetUnderTarget,
    SmallText,
    PieceOutsideWindow,
    PieceCut,
    PieceCovered,
    MissingGlyph,
    PastButton,
    NothingDrawn
};

// "outside the window", "covered", ...
const char* ruleName(Rule rule);

// The rules measured for texts alone (Settings::textsOnly).
bool measuredWithoutFrames(Rule rule);

struct Problem {
    Rule rule;
    // The text, quoted, or the target's name.
    std::string subject;
    // The figures behind the verdict.
    std::string detail;
};

// What was measured of one text that shows.
struct TextMeasure {
    engine::Label* label = nullptr;
    std::string subject;
    float points = 0;        // font size in points
    bool large = false;
    double contrast = 0;     // the best of the readings the rules allow
    double fillContrast = 0; // the fill's own reading over what lies behind, outline aside
    double visibleShare = 0; // of the core glyph pixels
    engine::Rect pixels;     // the glyphs' ink, window pixels from the bottom left
};

struct TargetMeasure {
    Target target;
    engine::Rect pixels;      // its touch area in the window, pixels from the bottom left
    float points = 0;        // the shorter side inside the window
    double visibleShare = -1; // of its opaque pixels; negative when it draws none
};

struct PieceMeasure {
    Piece piece;
    engine::Rect pixels;  // its box in the window, pixels from the bottom left
    bool shows = false;   // some of it lies in the window
};

struct Report {
    std::vector<Problem> problems;
    std::vector<TextMeasure> texts;
    std::vector<TargetMeasure> targets;
    std::vector<PieceMeasure> pieces;

    bool has(Rule rule, const std::string& subject) const;
    // One problem a line: "covered: \"Play\" (62 % shown)".
    std::string describe() const;
};

// Adds the touch targets of a node the default finder does not know; true
// when the node is taken care of (the default finder then skips it).
using TargetFinder = std::function<bool(engine::Node*, std::vector<Target>*)>;

// The picture (its box in the scene, design units) of the button a text is
// part of, when the finder knows the text's button; false when it does not
// (the default finder is then asked).
using ButtonFinder = std::function<bool(engine::Label*, engine::Rect*)>;

struct Settings {
    // The subtrees whose texts and targets are checked (the top layer: a
    // popup, a gate, an alert); empty for the whole running scene. What
    // lies outside them still counts as what covers or lies behind.
    std::vector<engine::Node*> roots;
    // Or, where the top layer's parts are siblings of what they cover: a
    // node for which this is true is checked with its subtree.
    std::function<bool(engine::Node*)> inScope;
    // A node for which this is true is a modal layer (a tip's dimming mask):
    // the texts and targets drawn before it lie beneath it and are not
    // checked; what is drawn after it is.
    std::function<bool(engine::Node*)> modal;
    // Window pixels per point of the device profile (1 or 2).
    float pixelsPerPoint = 1.0f;
    // Asked first for every shown node under the roots. The default finder
    // takes widgets that take touches (not panels and scroll views).
    TargetFinder findTargets;
    // The pieces to check (found by the caller for the moment it checks),
    // and what may cover them: a node for which this is true covers the
    // pieces drawn before it (its subtree counts as one).
    std::vector<Piece> pieces;
    std::function<bool(engine::Node*)> coversPieces;
    // Only the pieces are measured: no frames are drawn for texts and targets.
    bool piecesOnly = false;
    // Only the texts' glyphs and edges are measured: no frames are drawn and
    // no targets or pieces measured.
    bool textsOnly = false;
    // Asked first for the button of each text. The default finder takes the
    // nearest ui::Button holding the text.
    ButtonFinder findButton;
    // The text a label was given by what made it, where the label may have
    // lost it (one whose font could not be opened is reset empty); empty
    // when unknown. Such a label counts as a text of that text.
    std::function<std::string(engine::Label*)> textMeantFor;
    // When not empty, the parts of the six frames the check read go to
    // this review sheet ("whole.png", "behind.png", "texts-on-black.png"...).
    std::string framesFolder;
};

// Draws the running scene as it stands (no time passes: the scheduler does
// not run) and measures it. Everything hidden for the frames is shown again.
Report inspect(engine::Director* director, const Settings& settings);

// The screen as it stands, drawn again, with a frame around each text and
// target that has a problem, to the review sheet under the name.
void keepPicture(engine::Director* director, const Report& report, const std::string& sheet, const std::string& name);

// The default finder's verdict for one node: a ui::Widget other than a
// layout that is enabled and takes touches; its area is its touch area.
bool findWidgetTarget(engine::Node* node, std::vector<Target>* targets);

// The default button finder: the box of the nearest ui::Button holding the label.
bool findWidgetButton(engine::Label* label, engine::Rect* box);

// The font a label is drawn with, for reports: the file or system font it
// names, and the face that draws it where that is another.
std::string fontName(engine::Label* label);

// A name for a node in reports: its name, or its class and tag.
std::string nodeName(engine::Node* node);

// The world bounding boxes (design units) of what the node and its shown
// descendants draw, one a node, particles left out; and the box holding
// them all, empty when they draw nothing.
std::vector<engine::Rect> drawnParts(engine::Node* node);
engine::Rect drawnBox(engine::Node* node);

} // namespace legibility
