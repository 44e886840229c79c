#pragma once

// A character described in a few lines, and what the skeleton generator
// makes of it: the runtime's skeleton JSON and atlas text.
//
// Description (one statement a line; "#" starts a comment line):
//   skeleton NAME                         files NAME.json, NAME.atlas, NAME.png
//   part NAME DRAWING.svg                 a picture, drawn in SVG beside the description
//   bone NAME [PARENT X Y [ROTATION [LENGTH]]]
//   slot NAME BONE [ATTACHMENT|-]         back to front; the attachment shown in the setup pose
//   attachment SLOT NAME PART [X Y [ROTATION [SCALEX SCALEY]]]
//   animation NAME [for n FIRST LAST]     then indented timeline lines, up to the next statement
//     rotate BONE T:DEGREES...
//     translate BONE T:X,Y...
//     scale BONE T:X,Y...
//     color SLOT T:R,G,B,A...
//     show SLOT T:ATTACHMENT|-...
// "for n" makes one animation per whole number n from FIRST to LAST, "{n}"
// in its name standing for n; any time or value may then be written
// "A+Bn" (or "A-Bn", "Bn"), A plus B times n.

#include "tools/art/ArtKit.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace artkit {

struct PartDescription {
    std::string name;
    std::string drawing;
};

struct BoneDescription {
    std::string name;
    std::string parent;
    double x = 0.0, y = 0.0, rotation = 0.0, length = 0.0;
};

struct SlotDescription {
    std::string name;
    std::string bone;
    std::string attachment; // empty: none
};

struct AttachmentDescription {
    std::string slot;
    std::string name;
    std::string part;
    double x = 0.0, y = 0.0, rotation = 0.0, scaleX = 1.0, scaleY = 1.0;
};

struct KeyDescription {
    double time = 0.0;
    std::vector<double> values;
    std::string attachment; // for "show"; empty: none
};

struct TimelineDescription {
    std::string kind; // rotate, translate, scale, color, show
    std::string target;
    std::vector<KeyDescription> keys;
};

struct AnimationDescription {
    std::string name;
    std::vector<TimelineDescription> timelines;
};

struct SkeletonDescription {
    std::string name;
    std::vector<PartDescription> parts;
    std::vector<BoneDescription> bones;
    std::vector<SlotDescription> slots;
    std::vector<AttachmentDescription> attachments;
    std::vector<AnimationDescription> animations;
};

// False, with "line N: reason", when a statement is malformed or names
// something not described before it.
bool parseSkeletonDescription(const std::string& text, SkeletonDescription* description, std::string* error);

// Where each part lies on the page: top-left corner, pixels.
struct PageLayout {
    int width = 0;
    int height = 0;
    std::map<std::string, std::pair<int, int>> at;
};

// Shelves, tallest first, with a gap between parts; the page's sides are
// powers of two. False when the parts do not fit on a 4096 page.
bool layoutPage(const std::map<std::string, Image>& parts, PageLayout* layout);
// The page itself.
Image drawPage(const std::map<std::string, Image>& parts, const PageLayout& layout);

// The runtime's files. Regions are one part each, sized as drawn.
std::string skeletonJson(const SkeletonDescription& description, const std::map<std::string, Image>& parts);
std::string skeletonAtlas(const SkeletonDescription& description, const std::map<std::string, Image>& parts,
                          const PageLayout& layout);

} // namespace artkit
