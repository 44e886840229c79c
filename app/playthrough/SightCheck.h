#pragma once

// Whether the numbers a child must read now can be read: each lies whole
// inside the window, apart from every other, turned no more than 30 degrees
// from upright, covered by nothing drawn over it, its fill standing out from
// what lies under it by at least 3:1.
//
// Where a number lies comes from the scene graph alone: a label's glyph
// quads (a picture's box) through the node's transform to window pixels. How
// it shows comes from pixels: three pictures of the moment (StillFrame.h:
// the screen; the screen without the numbers; that with the numbers drawn
// over it last), of which only the numbers' boxes are read back (Contrast.h).
// What covers a number is found in the scene's drawing order: of the nodes
// drawn after it, the one whose box holds most of its hidden pixels.
//
// Which numbers are needed, and what the game's nodes are called, is the
// caller's (NeededNumbers.h): this file knows the engine only.
//
// Depends on: the director and its view (through StillFrame), the scene
// graph, labels, skeletons (the boxes of what they draw), widgets.

#include "app/playthrough/Contrast.h"
#include "app/playthrough/StillFrame.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Director;
class Node;
} // namespace engine

namespace playthrough {

// A number the child must read now: a label, or a picture that shows one
// (a key of the number pad), with what the reports call it ("the gap's 12").
struct Number {
    engine::Node* node = nullptr;
    std::string name;
};

// One thing wrong with a number. The same fault seen at a later look has
// the same key, so that a play names it once.
struct SightFault {
    std::string key;
    std::string text;
};

struct SightRules {
    // What a node drawn over a number is ("the tip's hand"); the numbers
    // themselves are called by their own names.
    std::function<std::string(engine::Node*)> nameOf;
    // A layer that dims what is drawn before it (a tip's mask): the numbers
    // beneath it are not read while it shows.
    std::function<bool(engine::Node*)> dims;
};

class SightCheck {
public:
    SightCheck(engine::Director* director, SightRules rules);

    // Where the numbers lie: outside the window (or across its edge), so
    // close to another that the two read as one, or turned more than 30
    // degrees from upright (a 6 on its side reads as 9). The scene graph
    // alone.
    std::vector<SightFault> placeOf(const std::vector<Number>& numbers) const;
    // What the pixels show of them: covered by something drawn over them,
    // or too little contrast with what lies under them. Draws three
    // pictures of the moment; the numbers beneath a dimming layer are left
    // out.
    std::vector<SightFault> pixelsOf(const std::vector<Number>& numbers);

    // The boxes of window pixels (from the bottom left) that the number's
    // glyphs, or its picture, take up.
    std::vector<PixelBox> boxesOf(engine::Node* node) const;
    // The boxes of window pixels of what the node itself draws (a sprite's
    // picture, a label's glyphs, a skeleton's attachments, a widget); none
    // for a node that only holds others, or draws particles.
    std::vector<PixelBox> drawnBoxesOf(engine::Node* node) const;
    // The window in pixels.
    PixelBox window() const;

private:
    engine::Director* _director;
    SightRules _rules;
    StillFrame _still;
};

} // namespace playthrough
