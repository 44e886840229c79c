#pragma once

// Depends on: the tips (Tip and its families) and the level's board. The
// level reaches the tips through the function the launch registers
// (BaseLevel::setTipsStarter), since the levels' row sits below this one.

#include "engine/foundation/Ref.h"
#include "game/app/base/Json.h"
#include "game/tips/Tip.h"

#include <string>

class GameBoard;

// Reads a level's tips file and chains its tips.
class TipsBuilder : public engine::Ref {
public:
    static TipsBuilder* create();
    virtual bool init() { return true; }
    // The first tip of the level's chain, not started; null when the level
    // has no tips. The JSON reader's exceptions leave it (the tips built
    // so far are released first).
    virtual Tip* buildTips(GameBoard* board);
    // One tip built and linked behind the previous one; null for a type
    // that is not a tip's.
    Tip* createTip(GameBoard* board, const json::value& tipObject, Tip* previous);

    // The tips file of an onboarding name; empty when the name cannot be a
    // file of the tips folder (a separator or "..").
    static std::string tipsFilePath(const std::string& onboardingName);

    // Kept word for word: the bundle's folder of tips files.
    static constexpr const char* kTipsFileFormat = "Game-Assets/json/gameSceneTips/%s.json";

protected:
    TipsBuilder() = default;
    template <class T> friend T* createAutoreleased();
};

// Builds the level's tips and starts the first one; what the launch
// registers with the level. A tips file that cannot be read ends here with a
// log line and "FinishedExecutingTips": the level plays on without tips.
void startLevelTips(GameBoard* board);
