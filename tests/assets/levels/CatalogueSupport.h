#pragma once

// What the catalogue's tests share: the table as the build reads it, and the
// seed and levels folder the build makes from it.

#include "tests/support/FileText.h"
#include "tools/levels/LevelCatalog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cataloguetest {

using testsupport::readFileText;

inline const std::string kTablePath = std::string(PROJECT_SOURCE_DIR) + "/assets/levels/catalogue.txt";
inline const std::string kLevelsFolder = std::string(GAME_BUNDLE_DIR) + "/Game-Assets/image/zorvanta/levels/";
inline const std::string kSeedPath = std::string(GAME_BUNDLE_DIR) + "/Game-Assets/db/zorvanta-db.sqlite";

// The table's rows in play order (the seed's sequence); a test failure when
// the table does not read.
inline std::vector<levelcatalog::Row> catalogue() {
    std::vector<levelcatalog::Row> rows;
    std::string error;
    EXPECT_TRUE(levelcatalog::parseTable(readFileText(kTablePath), &rows, &error)) << error;
    return levelcatalog::inPlayOrder(rows);
}

} // namespace cataloguetest
