#pragma once

#include <string>

namespace engine {
class Label;
}

// A TrueType label in the font file; when the file cannot be used, the same
// text in the system's default face, so that a missing font never leaves a
// screen without its text. Null only when no label can be made.
engine::Label* createGameLabel(const std::string& text, const std::string& fontFile, float fontSize);
