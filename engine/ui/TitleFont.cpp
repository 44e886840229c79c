/*
 * Turns a font name into the matching setting on a label and reports which kind it became. Callers
 * keep the returned type and pass it back on the next change of name or size, since the label is
 * handled differently for each kind.
 */
#include "engine/ui/TitleFont.h"

#include "engine/platform/FileUtils.h"

#include <algorithm>
#include <cctype>

namespace engine {
namespace ui {

TitleFontType applyTitleFontName(Label* label, const std::string& name, float size, TitleFontType current) {
    FileUtils* files = FileUtils::getInstance();
    if (!name.empty() && files && files->isFileExist(name)) {
        std::string lower = name;
        // Lower-casing is for the test only; the label gets the name as given. "Title.FNT"
        // therefore counts as a bitmap font. The unsigned char parameter keeps bytes above 127
        // valid for tolower.
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower.find(".fnt") != std::string::npos) {
            label->setBMFontFilePath(name, Vec2::ZERO, 0.0f);
            return TitleFontType::BMFONT;
        }
        // The atlas is found by the label's font file path; the configuration
        // keeps the name too, for whoever asks for the font.
        label->setFontFilePath(name);
        TTFConfig config = label->getTTFConfig();
        config.fontFilePath = name;
        config.fontSize = size;
        label->setTTFConfig(config);
        return TitleFontType::TTF;
    }
    label->setSystemFontName(name);
    // Needed only when leaving a TrueType font, which is why the caller's previous type is passed
    // in.
    if (current == TitleFontType::TTF) {
        label->requestSystemFontRefresh();
    }
    label->setSystemFontSize(size);
    return TitleFontType::SYSTEM;
}

void applyTitleFontSize(Label* label, float size, TitleFontType type) {
    switch (type) {
    case TitleFontType::SYSTEM: label->setSystemFontSize(size); break;
    case TitleFontType::TTF: {
        TTFConfig config = label->getTTFConfig();
        config.fontSize = size;
        label->setTTFConfig(config);
        break;
    }
    // A bitmap font's size comes from its file, so the request is ignored.
    case TitleFontType::BMFONT: break;
    }
}

} // namespace ui
} // namespace engine
