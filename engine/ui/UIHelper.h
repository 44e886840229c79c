#pragma once

#include "engine/math/Geometry.h"

#include <string>

namespace engine {

class Node;

namespace ui {

class Widget;

// Small functions shared by the widget family.
class Helper {
public:
    // Depth first through widget children; the root itself first. Null for a
    // null root or when nothing carries the tag.
    static Widget* seekWidgetByActionTag(Widget* root, int tag);
    // length characters (not bytes) from the character at start; empty for
    // invalid UTF-8 or a start beyond the end.
    static std::string getSubStringOfUTF8String(const std::string& str, std::string::size_type start,
                                                std::string::size_type length);
    // refreshLayout of every child of node that carries a layout component.
    static void doLayout(Node* node);
    // Cap insets wider or taller than the picture collapse to a one-point
    // centre line.
    static Rect restrictCapInsetRect(const Rect& capInsets, const Size& textureSize);
    // The node's box in frame pixels, y measured down from the top of the view.
    static Rect convertBoundingBoxToScreen(Node* node);
};

} // namespace ui
} // namespace engine
