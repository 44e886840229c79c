#pragma once

#include "engine/text/Label.h"

#include <cstdint>
#include <string>

namespace engine {
namespace ui {

// How buttons and tab headers choose their title's font from a name.
enum class TitleFontType : int32_t { SYSTEM = 0, TTF = 1, BMFONT = 2 };

// An existing file whose lower-cased name holds ".fnt" makes label a
// bitmap-font label, another existing file a TrueType label at size, any
// other name the system font of that name at size. Returns the new type.
TitleFontType applyTitleFontName(Label* label, const std::string& name, float size, TitleFontType current);

// The label's font size changed in the way its type allows (bitmap fonts keep theirs).
void applyTitleFontSize(Label* label, float size, TitleFontType type);

} // namespace ui
} // namespace engine
