#include "game/shell/GameLabel.h"

#include "engine/text/Label.h"
#include "game/base/GameLog.h"

engine::Label* createGameLabel(const std::string& text, const std::string& fontFile, float fontSize) {
    if (engine::Label* label = engine::Label::createWithTTF(text, fontFile, fontSize)) return label;
    gameLog("The font %s is missing; the system face stands in", fontFile.c_str());
    return engine::Label::createWithSystemFont(text, "DejaVu Sans", fontSize);
}
