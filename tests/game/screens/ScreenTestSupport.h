#pragma once

// Shared by the tests of the level picker, the learner list and its popup:
// the level shell on a headless view of any device profile, every picture
// the screens ask for (each its own colour, so that a pixel read back names
// its element), a learner database seeded by the test with its own level
// rows and map, and alerts recorded as a person would see them.

#include "engine/platform/NativeAlert.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/ServerSettings.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/Session.h"
#include "tests/game/shell/GateTestSupport.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace screentest {

struct Picture {
    const char* frame;
    engine::Color4B colour;
};

// One sheet per picture, so that each has its own texture and colour.
const Picture kScreenPictures[] = {
    {"red_back.png", {250, 120, 0, 255}},         {"popup_background.png", {240, 240, 240, 255}},
    {"page.png", {120, 120, 255, 255}},           {"selected_page.png", {255, 255, 0, 255}},
    {"cleared_level.png", {0, 160, 0, 255}},      {"locked_level.png", {100, 100, 100, 255}},
    {"not_cleared_level.png", {0, 90, 200, 255}}, {"star.png", {255, 215, 0, 255}},
    {"star_blank.png", {30, 30, 30, 255}},        {"green_button.png", {20, 200, 60, 255}},
    {"orange_button.png", {255, 140, 0, 255}},    {"offwhite_button.png", {230, 225, 200, 255}},
    {"red_button.png", {210, 20, 20, 255}},       {"new_player.png", {160, 0, 160, 255}},
    {"go_button.png", {0, 200, 200, 255}},
};
const engine::Color4B kOutroColour(60, 20, 90, 255);

inline engine::Color4B colourOf(const std::string& frame) {
    for (const Picture& p : kScreenPictures) {
        if (frame == p.frame) return p.colour;
    }
    return engine::Color4B();
}

// Alerts as shown: each one kept until the test presses its button.
class RecordedAlerts : public engine::NativeAlertPresenter {
public:
    ~RecordedAlerts() override { clear(); }
    void present(engine::NativeAlertView* alert) override {
        alert->retain();
        shown.push_back(alert);
    }
    // Presses the first button of every alert still open.
    void pressAll() {
        for (engine::NativeAlertView* alert : shown) {
            if (!alert->isDismissed()) alert->dismissWithButtonIndex(0);
        }
    }
    std::vector<std::string> titles() const {
        std::vector<std::string> out;
        for (engine::NativeAlertView* alert : shown) out.push_back(alert->getTitle());
        return out;
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> out;
        for (engine::NativeAlertView* alert : shown) out.push_back(alert->getMessage());
        return out;
    }
    void clear() {
        for (engine::NativeAlertView* alert : shown) alert->release();
        shown.clear();
    }
    std::vector<engine::NativeAlertView*> shown;
};

class ScreenTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        for (const Picture& p : kScreenPictures) {
            const std::string frame = p.frame;
            const std::string sheet = "screens_" + frame.substr(0, frame.size() - 4);
            // The learner buttons' pictures are drawn large, as the game's are.
            const bool learnerButton = frame.find("_button.png") != std::string::npos && frame != "go_button.png";
            writeSheet(sheet, {frame}, learnerButton ? 256 : 64, learnerButton ? 170 : 64, p.colour);
            sheets.push_back(sheet + ".plist");
        }
        writeSheet("Game-Assets/image/zorvanta/result/outro", {"OutroBackground.png"}, 64, 64, kOutroColour);
        gatetest::writeGatePictures(
            [this](const std::string& name, int w, int h, engine::Color4B c) { writePicture(name, w, h, c); });
        writePicture("Assets/image/zorvanta/buttons/text_field.9.png", 30, 30, engine::Color4B(255, 255, 255, 255));
        writePicture("Assets/image/zorvanta/allWorlds/button/close.png", 24, 24, engine::Color4B(200, 0, 0, 255));
        writePicture("Assets/image/zorvanta/controls/button.9.png", 30, 30, engine::Color4B(0, 100, 0, 255));
        writePicture("Assets/image/zorvanta/controls/buttonHighlighted.9.png", 30, 30,
                     engine::Color4B(0, 230, 120, 255));
        writeSparkle();
        loadSheets();
        engine::NativeAlertPresenter::set(&alerts);
        EventTracker::getInstance()->clearRecords();
    }

    void TearDown() override {
        engine::NativeAlertPresenter::set(nullptr);
        alerts.clear();
        ServerSettings::setParentalGateBuilder(nullptr);
        LevelTest::TearDown();
    }

    // A new view of the profile, with the sheets loaded again.
    void reopen(const char* profile) {
        endView();
        startView(profile);
        loadSheets();
    }

    void loadSheets() {
        for (const std::string& sheet : sheets) engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    }

    // The sparkle over the current level: a small particle list and picture.
    void writeSparkle() {
        engine::ValueMap list;
        list["maxParticles"] = engine::Value(10);
        list["emitterType"] = engine::Value(0);
        list["duration"] = engine::Value(-1.0);
        list["particleLifespan"] = engine::Value(1.0);
        list["startParticleSize"] = engine::Value(8.0);
        list["finishParticleSize"] = engine::Value(8.0);
        tree->makeDir("res/Assets/image/zorvanta/background");
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueMapToFile(
            list, tree->path("res/Assets/image/zorvanta/background/particle_star.plist")));
        writePicture("Assets/image/zorvanta/background/particle_star.png", 4, 4, engine::Color4B(255, 255, 255, 255));
    }

    // `count` bridge levels on one generated map, and the tester active.
    void seedLevels(int count) {
        writeLevelMap("play.tmx", leveltest::playMap(12, {{"minimumSteps", "0"}}));
        std::vector<Row> rows;
        for (int id = 1; id <= count; ++id) rows.push_back({id, "BRIDGE", "play.tmx"});
        seed(rows);
        // Every record locked until the test says otherwise.
        runOnDatabase("update StudentLevels set status = 'NOT_STARTED', isCurrent = 0, maxNumberOfStars = null;");
        Session::getInstance()->setActiveStudent(student);
    }

    std::string workingDatabase() const {
        return engine::FileUtils::getInstance()->getWritablePath() + kWorkingDatabaseFileName;
    }

    // SQL on the working database, as another writer of it.
    void runOnDatabase(const std::string& sql) { datatest::runSql(workingDatabase(), sql); }

    // The level's record of the tester: status, current flag and best stars
    // (negative: none).
    void setRecord(int levelId, const std::string& status, bool current, int stars = -1) {
        runOnDatabase("update StudentLevels set status = '" + status + "', isCurrent = " + (current ? "1" : "0") +
                      ", maxNumberOfStars = " + (stars < 0 ? std::string("null") : std::to_string(stars)) +
                      " where levelId = " + std::to_string(levelId) + ";");
    }

    void frames(int count) { framesDrawingTheLast(count); }

    std::vector<std::string> events() const { return EventTracker::getInstance()->getRecords(); }

    // Where a node's anchor point lies in the scene.
    static engine::Vec2 worldPosition(engine::Node* node) {
        return node->getParent()->convertToWorldSpace(node->getPosition());
    }

    // The centre of a node's box in the scene.
    static engine::Vec2 worldCentre(engine::Node* node) {
        const engine::Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMidY()));
    }

    // A finger put down at a point, moved by `by` and lifted there.
    void drag(const engine::Vec2& from, const engine::Vec2& by, int steps = 6) {
        touch(Phase::Begin, from);
        frame();
        for (int i = 1; i <= steps; ++i) {
            touch(Phase::Move, from + by * (static_cast<float>(i) / steps));
            frame();
        }
        touch(Phase::End, from + by);
    }

    std::vector<std::string> sheets;
    RecordedAlerts alerts;
};

} // namespace screentest
