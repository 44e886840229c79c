#pragma once

// The catalogue's levels as the game builds them from the bundle the build
// makes: its seed, maps and pictures, played by a learner of that seed.

#include "engine/foundation/__String.h"
#include "engine/platform/FileUtils.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/StudentFacade.h"
#include "game/shell/AppLaunch.h"
#include "tests/assets/levels/CatalogueSupport.h"
#include "tests/game/levels/LevelTestSupport.h"
#include "tools/levels/LevelCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cataloguetest {

// The rows in play order (a row's level id is its index + 1), read without
// assertions: test parameters are made before any test runs.
inline const std::vector<levelcatalog::Row>& allRows() {
    static const std::vector<levelcatalog::Row> rows = [] {
        std::vector<levelcatalog::Row> read;
        std::string error;
        levelcatalog::parseTable(readFileText(kTablePath), &read, &error);
        return levelcatalog::inPlayOrder(read);
    }();
    return rows;
}

// A row's name as a test parameter's: "KG-BAL-01" gives "LKG_BAL_01".
inline std::string parameterName(const levelcatalog::Row& row) {
    std::string name = row.code;
    for (char& c : name) {
        if (c == '-') c = '_';
    }
    return "L" + name;
}

class CatalogueBundleTest : public leveltest::LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    CatalogueBundleTest() { drawEveryFrame = false; }

    void SetUp() override {
        LevelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The bundle the build makes comes first: its seed, maps and pictures.
        engine::FileUtils::getInstance()->addSearchPath(std::string(GAME_BUNDLE_DIR) + "/", true);
        // The sheets the program loads when it starts (the pause button's among them).
        ASSERT_TRUE(loadLaunchSpriteSheets());
        bootstrapDatabase(true);
        student = StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("Tester"), 6);
        ASSERT_NE(student, nullptr);
        student->retain();
        retained.push_back(student);
    }

    // The catalogue level of that code, pushed and loaded: its learner was
    // never made the active one, as under --level.
    BaseLevel* open(const std::string& code) {
        for (size_t i = 0; i < allRows().size(); ++i) {
            if (allRows()[i].code != code) continue;
            BaseLevel* level = pushLevel(static_cast<int>(i) + 1);
            if (level) load();
            return level;
        }
        ADD_FAILURE() << "no catalogue row " << code;
        return nullptr;
    }
};

} // namespace cataloguetest
