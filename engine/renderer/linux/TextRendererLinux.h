#pragma once

#include "engine/foundation/Data.h"
#include "engine/foundation/FontDefinition.h"
#include "engine/math/Vec2.h"

#include <string>

namespace engine {

// Renders system-font text into RGBA bitmaps with FreeType, finding fonts
// through fontconfig. DejaVu Sans is the default face and also supplies glyphs
// that the chosen face lacks; a character neither has (Japanese, Chinese) is
// drawn from the installed face fontconfig finds for it. Calls are
// serialised; any thread may call.
class TextRendererLinux {
public:
    // See Device::getTextureDataForText; `alignCode` is a Device::TextAlign value.
    static Data render(const char* text, const FontDefinition& definition, int alignCode, int& width,
                       int& height, bool& hasPremultipliedAlpha);

    // Top-left corner (y grows downward) of a textWidth x textHeight block in a
    // bitmapWidth x bitmapHeight bitmap under an alignment code.
    static Vec2 textOrigin(float bitmapWidth, float bitmapHeight, float textWidth, float textHeight,
                           int alignCode);

    // The font file used for a font name: an existing .ttf or .otf file named
    // directly, else the font whose family (or PostScript or full name) is the
    // name's last path component without extension, else the default face.
    // Empty when not even the default face is installed.
    static std::string fontFileForName(const std::string& fontName);

    // The characters of the UTF-8 text, in order and each once, that no face
    // a text in the named font is drawn with has a glyph for: they show as
    // a placeholder. White space and control characters do not count. Empty
    // as well for text that is not UTF-8.
    static std::u32string charactersWithoutGlyph(const std::string& fontName, const std::string& text);
};

} // namespace engine
