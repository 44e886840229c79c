#pragma once

// Depends on: the tips (Tip and its families) and the level's board. The
// level reaches the tips through the function the launch registers
// (BaseLevel::setTipsStarter), since the levels' row sits below this one.

#include "engine/foundation/Ref.h"
#include "game/base/Json.h"
#include "game/tips/Tip.h"

#include <stdexcept>
#include <string>

class GameBoard;

// A tips file that holds more than a level may (LevelLimits.h): its size
// before it is read, or its count of tips before any is built.
struct TipsOverLimit : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Reads a level's tips file and chains its tips.
class TipsBuilder : public engine::Ref {
public:
    static TipsBuilder* create();
    virtual bool init() { return true; }
    // The first tip of the level's chain, not started; null when the level
    // has no tips. The JSON reader's exceptions leave it (the tips built
    // so far are released first), and TipsOverLimit for a file beyond the
    // limits, before it is read or before any tip is built.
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
// registers with the level. A tips file that cannot be used, whatever the
// reason (beyond the limits, unreadable, nested too deep), ends here with a
// log line saying why and "FinishedExecutingTips": the level plays on
// without its tips, since a child should not lose a level to its tips.
void startLevelTips(GameBoard* board);
