#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine {

class Sprite;

namespace ui {

class Scale9Sprite;

// How controls load a picture name of a resource type into their renderers.

// A nine-slice renderer through its initialisers, so it keeps its cap insets.
// Empty names and unknown types load nothing.
void initPicture(Scale9Sprite* renderer, const std::string& name, Widget::TextureResType type);

// A plain sprite's texture (a file: the whole image) or frame (by name).
void setPicture(Sprite* renderer, const std::string& name, Widget::TextureResType type);

// With ignore size off, a widget that has no size yet takes its first picture's.
void adoptPictureSize(Widget* widget, Size* customSize, const Size& pictureSize);

} // namespace ui
} // namespace engine
