/*
 * Makes text labels that fall back to a system face, and shrinks a label's font until its text
 * fits a width. The fitting measures the laid-out text, estimates a smaller size from the ratio
 * and measures again, since the text does not shrink exactly in proportion.
 */
#include "game/shell/GameLabel.h"

#include "engine/text/Label.h"
#include "game/base/GameLog.h"

#include <algorithm>
#include <cmath>

engine::Label* createGameLabel(const std::string& text, const std::string& fontFile, float fontSize) {
    if (engine::Label* label = engine::Label::createWithTTF(text, fontFile, fontSize)) return label;
    gameLog("The font %s is missing; the system face stands in", fontFile.c_str());
    return engine::Label::createWithSystemFont(text, "DejaVu Sans", fontSize);
}

namespace {

bool setFontSize(engine::Label* label, float size) {
    // An unchanged size counts as success without laying the text out again.
    if (label->getRenderingFontSize() == size) return true;
    switch (label->getLabelType()) {
    case engine::LabelType::TRUE_TYPE: {
        // Changing a copy of the label's own configuration keeps its other settings, such as the
        // outline.
        engine::TTFConfig config = label->getTTFConfig();
        config.fontSize = size;
        return label->setTTFConfig(config);
    }
    case engine::LabelType::SYSTEM_FONT:
        label->setSystemFontSize(size);
        return true;
    default:
        return false;
    }
}

// The absolute value keeps the width of a mirrored label (negative scale) positive.
float drawnWidth(engine::Label* label) { return label->getContentSize().width * std::fabs(label->getScaleX()); }

} // namespace

void fitLabelToWidth(engine::Label* label, float fontSize, float width) {
    if (!label || !(fontSize > 0.0f) || !setFontSize(label, fontSize)) return;
    float size = fontSize;
    // The width grows about as the size; the outline and the rounding of
    // the glyphs' pixels do not, so a second look may take a size more off.
    for (int tries = 0; tries < 8; ++tries) {
        const float drawn = drawnWidth(label);
        if (drawn <= width || size <= 1.0f) return;
        // Size 40 drawn 250 wide for a width of 200 gives 32; if that still draws 203 wide, the
        // next round gives 31.
        const float smaller = std::floor(size * std::max(width, 0.0f) / drawn);
        // Each round takes off at least one whole size, so the loop cannot stall on a size that
        // rounds back to itself, and the size never falls below 1.
        size = std::max(1.0f, std::min(smaller, size - 1.0f));
        if (!setFontSize(label, size)) return;
    }
}
