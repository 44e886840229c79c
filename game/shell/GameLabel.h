#pragma once

#include <string>

namespace engine {
class Label;
}

// A TrueType label in the font file; when the file cannot be used, the same
// text in the system's default face, so that a missing font never leaves a
// screen without its text. Null only when no label can be made.
engine::Label* createGameLabel(const std::string& text, const std::string& fontFile, float fontSize);

// Writes the label's text at `fontSize`, or, where it would be drawn wider
// than `width` (in its parent's space: the label's own scale counts), at the
// largest whole size at which it fits. The letters are laid out again at
// that size rather than scaled down, so they stay sharp and keep their
// outline. A label of a bitmap font keeps its size.
void fitLabelToWidth(engine::Label* label, float fontSize, float width);
