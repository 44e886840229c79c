#pragma once

// Depends on: the game's TrueType labels and fonts (game/shell).

#include <string>

namespace engine {
class Node;
}

// A link-like text: a node holding a white label (left edge at the node's
// position, vertically centred on it) and, under it, a line of "_" as wide
// as the text. The node's content size is the text's. Null when no label
// can be made.
engine::Node* createUnderlinedLabel(const std::string& text);
