#pragma once

#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"

#include <cstdint>
#include <string>

namespace engine {

// Horizontal placement of text lines inside their box.
enum class TextHAlignment : int32_t { LEFT = 0, CENTER = 1, RIGHT = 2 };

// Vertical placement of a text block inside its box.
enum class TextVAlignment : int32_t { TOP = 0, CENTER = 1, BOTTOM = 2 };

// Drop shadow of system-font text. The device text renderer ignores it; labels
// draw the shadow themselves from a second rendering.
struct FontShadow {
    bool _shadowEnabled = false;
    Size _shadowOffset;
    float _shadowBlur = 0.0f;
    float _shadowOpacity = 0.0f;
};

// Outline drawn around every glyph, under the fill.
struct FontStroke {
    bool _strokeEnabled = false;
    Color3B _strokeColor = Color3B::BLACK;
    uint8_t _strokeAlpha = 255;
    // Width of the outline in pixels.
    float _strokeSize = 0.0f;
};

// Everything the platform needs to render a string in a system font.
struct FontDefinition {
    // A font file path or a font (family) name.
    std::string _fontName;
    // In pixels.
    int32_t _fontSize = 0;
    TextHAlignment _alignment = TextHAlignment::CENTER;
    TextVAlignment _vertAlignment = TextVAlignment::TOP;
    // A side of 0 leaves that side unconstrained.
    Size _dimensions;
    Color3B _fontFillColor = Color3B::WHITE;
    uint8_t _fontAlpha = 255;
    FontShadow _shadow;
    FontStroke _stroke;
    bool _enableWrap = true;
    // 1 measures the text with unlimited height, 2 shrinks the font until the
    // text fits the dimensions; anything else clips to the dimensions.
    int32_t _overflow = 0;
};

} // namespace engine
