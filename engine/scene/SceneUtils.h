#pragma once

#include <string>
#include <vector>

namespace engine {

class Node;
class Sprite;

namespace utils {

// Every node that node.enumerateChildren(name) visits, in visiting order
// (plain pointers, not retained).
std::vector<Node*> findChildren(const Node& node, const std::string& name);

// A new autoreleased sprite showing the image encoded in base64Text. The
// texture is kept in the director's texture cache under key: a later call with
// the same key reuses it without decoding its text. Null when the text does
// not decode to an image.
Sprite* createSpriteFromBase64Cached(const char* base64Text, const char* key);

// A new autoreleased sprite showing the image encoded in base64Text, drawn
// with nearest-neighbour filtering and not cached. Null when the text does
// not decode to an image.
Sprite* createSpriteFromBase64(const char* base64Text);

} // namespace utils
} // namespace engine
