#pragma once

#include "engine/foundation/Types.h"

#include <string>

namespace engine {
class Node;
}

// What the home and intro screens share until the screen base takes over:
// the background colour, the title's face and colour, and the title itself.
namespace screenbackdrop {

extern const engine::Color4B kBackground;
extern const engine::Color4B kTitleColour;
// The face of the product's name (a bundle font).
extern const char* const kTitleFont;

// The edition's display name; "Orrin Vale" for a bundle of no known edition.
std::string productName();

// Fills the node's parent area with the background and puts the product's
// name at the given fraction of the visible height; false when the title's
// face cannot be loaded (logged).
bool addBackdrop(engine::Node* layer, float titleHeight);

} // namespace screenbackdrop
