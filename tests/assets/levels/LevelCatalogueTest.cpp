// The level catalogue: every row's solution works out and earns three stars
// at its par; bad rows are refused with the reason; the seed's Levels rows,
// its skills and the levels folder are the ones the table gives.

#include "game/levels/board/LevelLimits.h"
#include "tests/assets/KitTables.h"
#include "tests/assets/levels/CatalogueSupport.h"
#include "tests/game/data/DataTestSupport.h"
#include "tools/levels/CatalogObjects.h"
#include "tools/levels/LevelCatalog.h"
#include "tools/levels/LevelSight.h"
#include "tools/tilemap/TileMapWriter.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using cataloguetest::catalogue;
using levelcatalog::Kind;
using levelcatalog::Row;

// The built seed's first column of a query.
std::vector<std::string> seedColumn(const std::string& sql) { return datatest::column(cataloguetest::kSeedPath, sql); }

std::vector<Row> parsed(const std::string& table, std::string* error) {
    std::vector<Row> rows;
    if (!levelcatalog::parseTable(table, &rows, error)) return {};
    return rows;
}

// The row of a one-line table; a failure when it does not read.
Row rowOf(const std::string& text) {
    std::string error;
    const std::vector<Row> rows = parsed(text, &error);
    EXPECT_EQ(rows.size(), 1u) << text << ": " << error;
    return rows.empty() ? Row() : rows[0];
}

TEST(LevelCatalogueTable, EveryRowWorksOutAtItsPar) {
    const std::vector<Row> rows = catalogue();
    ASSERT_FALSE(rows.empty());
    std::string error;
    EXPECT_TRUE(levelcatalog::checkTable(rows, &error)) << error;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        levelcatalog::Plan plan;
        ASSERT_TRUE(levelcatalog::planSolution(row, &plan, &error)) << error;
        EXPECT_EQ(row.par, levelcatalog::parForSteps(plan.steps));
        EXPECT_LE(plan.joins, row.join);
        EXPECT_LE(plan.cuts, row.slice);
        EXPECT_LE(plan.pumps, row.balloon);
        EXPECT_LE(plan.water, row.water);
    }
}

// The result screen gives three stars when the steps stay under 1.3 x par
// (truncated); the par is the smallest that does so.
TEST(LevelCatalogueTable, TheParIsTheSmallestThatGivesThreeStars) {
    const struct {
        int steps;
        int par;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 4}, {5, 5}, {7, 7}, {8, 7}, {9, 8}, {13, 11}, {20, 17}};
    for (const auto& c : cases) EXPECT_EQ(levelcatalog::parForSteps(c.steps), c.par) << c.steps << " steps";
}

// Steps as the level counts them: joins, cuts, factory taps, pumps, and each
// hang and lift on a beam, its first weights included; a snap is free.
TEST(LevelCatalogueTable, StepsAreCountedAsTheLevelCountsThem) {
    const struct {
        const char* row;
        int steps;
    } cases[] = {
        {"KG-A KG S BRIDGE gaps=S5 inputs=b5 solve=5 par=1", 0},
        {"KG-A KG S BRIDGE gaps=S5 inputs=b3,b2 join=1 solve=3+2 par=2", 1},
        {"KG-A KG S BRIDGE gaps=S5;S2 inputs=b7 slice=1 solve=7-2|2 par=2", 1},
        {"KG-A KG S BRIDGE gaps=T10/4 blocks=5 join=1 solve=f5/f5 par=3", 2},
        {"KG-A KG S BALANCING gaps=B left=3,2 right=4 inputs=1 solve=+r1 par=4", 4},
        {"KG-A KG S BALANCING gaps=B left=3 right=4,1 inputs=2 solve=-r1,+l1 par=5", 5},
        {"KG-A KG S FIRE_WATER gaps=F10;M5,10 blocks=5 balloon=5 water=25 solve=2|1,2 par=5", 5},
    };
    for (const auto& c : cases) {
        std::string error;
        const std::vector<Row> rows = parsed(c.row, &error);
        ASSERT_EQ(rows.size(), 1u) << c.row << ": " << error;
        levelcatalog::Plan plan;
        ASSERT_TRUE(levelcatalog::planSolution(rows[0], &plan, &error)) << c.row << ": " << error;
        EXPECT_EQ(plan.steps, c.steps) << c.row;
        EXPECT_TRUE(levelcatalog::checkTable(rows, &error)) << c.row << ": " << error;
    }
}

TEST(LevelCatalogueTable, RowsThatCannotBeWonAreRefusedWithTheReason) {
    std::string longRoad = "KG-A KG S BRIDGE gaps=S30";
    for (int i = 1; i < 40; ++i)
        longRoad += ";S30";
    // Eight sums of eight fires.
    std::string fireSums = "1+1+1+1+1+1+1+1";
    for (int i = 1; i < 8; ++i)
        fireSums += ",1+1+1+1+1+1+1+1";
    // A gap of 5 and loose weights of one more than the work it leaves.
    using namespace levellimits;
    std::string busyRow = "KG-A KG S BRIDGE gaps=S5 inputs=b5";
    for (int work = kWorkOfGap + workOfBlock(5); work <= kMaxWork; work += kWorkOfWeight)
        busyRow += ",1";
    const struct {
        std::string row;
        const char* reason;
    } cases[] = {
        {"KG-A KG S BRIDGE gaps=S5 inputs=b3,b3 join=1 solve=3+3 par=2", "the fill makes 6, the gap is 5"},
        {"KG-A KG S BRIDGE gaps=S5 inputs=b3 join=1 solve=3+2 par=2", "no loose block \"2\""},
        {"KG-A KG S BRIDGE gaps=S5 inputs=b3,b2 solve=3+2 par=2", "needs 1 glue"},
        {"KG-A KG S BRIDGE gaps=S5 inputs=b3,b2 join=1 solve=3+2 par=3", "it should be 2"},
        {"KG-A KG S BRIDGE gaps=S4 inputs=b6 solve=6-2 par=2", "needs 0 glue and 1 scissors"},
        {"KG-A KG S BRIDGE gaps=S6 blocks=2 join=2 solve=f3+f3 par=5", "no factory makes \"f3\""},
        {"KG-A KG S BRIDGE gaps=T10/4 inputs=b4,b5 solve=4/5 par=1", "the two sides make 4 + 5"},
        {"KG-A KG S BRIDGE gaps=S16 inputs=b16 solve=16 par=1", "off the screen"},
        {"KG-A KG S BRIDGE gaps=S15 blocks=10,5 join=1 solve=f10+f5 par=4", "only the last can be tapped"},
        // A block over a hundred stands as a stack of ten-rods, its bat on
        // top: no window holds its number under the controls.
        {"KG-A KG S BRIDGE gaps=S5 inputs=b5,b105 solve=5 par=1",
         "a block of 105 stands as a stack of ten-rods taller than every window"},
        {"KG-A KG S BRIDGE gaps=S5 inputs=b5 blocks=101 solve=5 par=1",
         "a block of 101 stands as a stack of ten-rods taller than every window"},
        {"KG-A KG S BRIDGE gaps=S32 blocks=8 join=3 solve=f8+f8+f8+f8 par=7", "too long for the screen"},
        {"KG-A KG S BRIDGE gaps=T10/6 inputs=b6,b4 lock=yes solve=6/4 par=1",
         "has no split with a multiple of ten"},
        {"1-A KG S BRIDGE gaps=S5 inputs=b5 solve=5 par=1", "does not begin with its grade"},
        {"KG-A KG S BALANCING gaps=B left=3 right=2 inputs=2 solve=+r2 par=4",
         "does not balance: 3 against 4"},
        {"KG-A KG S BALANCING gaps=B left=#3,1 right=2 inputs=1 solve=-l3 par=4",
         "no loose weight 3 hangs there"},
        {"KG-A KG S FIRE_WATER gaps=F6 blocks=3 balloon=3 water=9 solve=3 par=4", "do not put out 6 exactly"},
        {"KG-A KG S FIRE_WATER gaps=F10 blocks=5 balloon=1 water=10 solve=2 par=3", "needs 2 throws"},
        {"KG-A KG S FIRE_WATER gaps=F10 blocks=5 balloon=2 water=9 solve=2 par=3", "and 10 water"},
        {"KG-A KG S BRIDGE gaps=F6 blocks=3 balloon=2 water=6 solve=2 par=3", "a FIRE gap in a BRIDGE level"},
        {"KG-A KG S BRIDGE gaps=S5 inputs=b5 solve=5 par=1 tips=no-such-tips", "no tips file"},
        // Beyond what the game opens: the limits the game refuses a level by.
        {"KG-A KG S BRIDGE gaps=S10001 inputs=b10001 solve=10001 par=1",
         "a gap 10001 is beyond the game's 10000"},
        {"KG-A KG S BRIDGE gaps=S5 inputs=b5 slice=1001 solve=5 par=1",
         "slice 1001 is beyond the game's 1000"},
        {"KG-A KG S FIRE_WATER gaps=F6 blocks=3 balloon=2 water=10001 solve=2 par=3",
         "water 10001 is beyond the game's 10000"},
        {"KG-A KG S BALANCING gaps=B left=20000 right=19999 inputs=1 solve=+r1 par=4",
         "a weight 20000 is beyond the game's 10000"},
        {longRoad + " solve=30 par=1", "its map of 1367 x 12 tiles is beyond the game's 400 x 20"},
        {"KG-A KG S BRIDGE gaps=S33 inputs=b33 solve=33 par=1",
         "a gap 33 tiles wide is beyond the game's 32"},
        {busyRow + " solve=5 par=1", "its pieces come to 251 of work a frame, beyond the game's 250"},
        // Each fire counts: every term of a sum, every fire of a row or a
        // swaying group.
        {"KG-A KG S FIRE_WATER gaps=A" + fireSums +
             ";M1,1,1,1,1,1,1,1;H1,1,1,1,1,1,1,1;M1,1,1,1,1,1,1,1 "
             "blocks=3 balloon=99 water=9999 solve=1|1|1|1 par=99",
         "its pieces come to 264 of work a frame, beyond the game's 250"},
    };
    for (const auto& c : cases) {
        std::string error;
        std::vector<Row> rows = parsed(c.row, &error);
        ASSERT_EQ(rows.size(), 1u) << c.row << ": " << error;
        EXPECT_FALSE(levelcatalog::checkTable(rows, &error)) << c.row;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.row << ": " << error;
        EXPECT_NE(error.find("line 1 (" + rows[0].code + ")"), std::string::npos) << error;
    }
}

// A rest of 1 to 4 goes out by itself a second after the water that left
// it, and a row's shield lets through only water that leaves no more: a
// fire whose pumps but one leave 4 or less is refused, naming the fire;
// one that leaves 5 is not. Each fire of a gap counts on its own, a row as
// one fire.
TEST(LevelCatalogueTable, AFireThatFewerPumpsThanItsSolutionPutOutIsRefusedNamingTheFire) {
    const struct {
        const char* gaps;
        const char* pump;
        const char* solve;
        const char* refusal; // empty: accepted
    } cases[] = {
        {"F4", "2", "2", "the fire 4 goes out with 1 pump of 2"},
        {"F9", "5", "2", "the fire 9 goes out with 1 pump of 5"},
        {"F10", "5", "2", ""},
        {"F3", "5", "1", ""},
        {"F20", "8", "3", "the fire 20 goes out with 2 pumps of 8"},
        {"F15;F24", "5", "3|5", "the fire 24 goes out with 4 pumps of 5 (a rest of 1 to 4 goes out by itself), "
                                "fewer than the solution's 5"},
        {"M5,7", "4", "2,2", "the row of fires 5,7 goes out with 2 pumps of 4"},
        {"M5,10", "5", "1,2", ""},
        {"H10,9", "5", "2,2", "the swaying fire 9 goes out with 1 pump of 5"},
        {"H10,15", "5", "2,3", ""},
        {"A8+6", "4", "2,2", "the swaying row of fires 8+6 goes out with 3 pumps of 4"},
        {"A10+15,5", "5", "2,3,1", ""},
    };
    for (const auto& c : cases) {
        // Enough water and throws for the solution (single-digit counts), and its par.
        int steps = 0;
        for (char ch : std::string(c.solve)) {
            if (std::isdigit(static_cast<unsigned char>(ch))) steps += ch - '0';
        }
        const std::string text = std::string("KG-A KG S FIRE_WATER gaps=") + c.gaps + " blocks=" + c.pump +
                                 " balloon=" + std::to_string(steps) +
                                 " water=" + std::to_string(steps * std::stoi(c.pump)) + " solve=" + c.solve +
                                 " par=" + std::to_string(levelcatalog::parForSteps(steps));
        SCOPED_TRACE(text);
        std::vector<Row> rows = {rowOf(text)};
        std::string error;
        const bool accepted = levelcatalog::checkTable(rows, &error);
        EXPECT_EQ(accepted, std::string(c.refusal).empty()) << error;
        if (!accepted) EXPECT_NE(error.find(std::string("line 1 (KG-A): ") + c.refusal), std::string::npos) << error;
    }
}

TEST(LevelCatalogueTable, BadLinesAreRefusedWithTheirLineNumber) {
    for (const char* table : {"# rows\nKG-A KG S\n", "\nKG-A KG S CASTLE gaps=S3 solve=3\n", "\nKG-a KG S BRIDGE\n",
                              "\nKG-A KG S BRIDGE gaps=Q3 solve=3\n", "\nKG-A KG S BRIDGE gaps=S3 slice=two\n",
                              "\nKG-A KG S BRIDGE gaps=S3 inputs=b3|b4 solve=3\n",
                              "\nKG-A KG S BALANCING gaps=B left=x3 solve=+r1\n",
                              "\nKG-A KG S BRIDGE gaps=S3 question=\"open\n"}) {
        std::string error;
        EXPECT_TRUE(parsed(table, &error).empty()) << table;
        EXPECT_EQ(error.rfind("line 2", 0), 0u) << table << ": " << error;
    }
}

// The built seed's Levels rows are the table's, grade by grade, and the maps
// the levels folder holds are the table's maps as the generator writes them:
// the sandboxes are gone.
TEST(LevelCatalogueSeed, TheLevelsRowsAndMapsAreTheTables) {
    const std::vector<Row> rows = catalogue();
    ASSERT_FALSE(rows.empty());
    const std::vector<std::string> seeded = seedColumn(
        "select entityId || '|' || name || '|' || code || '|' || type || '|' || jsonFile || '|' || sequence "
        "from Levels order by sequence");
    ASSERT_EQ(seeded.size(), rows.size());
    std::set<std::string> files;
    for (size_t i = 0; i < rows.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        EXPECT_EQ(seeded[i], n + "|Level " + n + "|" + rows[i].code + "|" + levelcatalog::kindName(rows[i].kind) +
                                 "|" + levelcatalog::mapFileName(rows[i]) + "|" + n);
        files.insert(levelcatalog::mapFileName(rows[i]));
        const std::string map = cataloguetest::readFileText(cataloguetest::kLevelsFolder + levelcatalog::mapFileName(rows[i]));
        EXPECT_EQ(map, tilemapwriter::writeMap(levelcatalog::buildMap(rows[i]))) << rows[i].code;
    }
    EXPECT_EQ(files.size(), rows.size());
    std::set<std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(cataloguetest::kLevelsFolder)) {
        if (entry.path().extension() == ".tmx") shipped.insert(entry.path().filename().string());
    }
    EXPECT_EQ(shipped, files);
    EXPECT_TRUE(std::filesystem::exists(cataloguetest::kLevelsFolder + levelcatalog::kTilesetImage));
    // Grade by grade: a grade's levels come after every level of the grades before it.
    std::vector<std::string> grades;
    for (const Row& row : rows) grades.push_back(row.grade);
    std::vector<std::string> order = levelcatalog::gradeOrder();
    EXPECT_TRUE(std::is_sorted(grades.begin(), grades.end(), [&](const std::string& a, const std::string& b) {
        return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
    }));
}

// A level is added by its catalogue row alone: the seed's SQL, run in the
// build's order (schema, content, the rows written from the table), takes a
// new row at its grade's place in the sequence and moves the later levels on.
TEST(LevelCatalogueSeed, AnAddedRowReachesTheSeedAtItsGradesPlace) {
    const std::string table = cataloguetest::readFileText(cataloguetest::kTablePath);
    std::vector<Row> rows;
    std::string error;
    ASSERT_TRUE(levelcatalog::parseTable(table + "\nKG-NEW-01 KG BONDS_TO_10 BRIDGE teaches=5 gaps=S5 inputs=b5 "
                                                 "solve=5 par=1\n",
                                         &rows, &error))
        << error;
    ASSERT_TRUE(levelcatalog::checkTable(rows, &error)) << error;

    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &db), SQLITE_OK);
    for (const std::string& sql :
         {cataloguetest::readFileText(std::string(PROJECT_SOURCE_DIR) + "/assets/db/schema.sql"),
          cataloguetest::readFileText(std::string(PROJECT_SOURCE_DIR) + "/assets/db/content.sql"),
          levelcatalog::levelsSql(rows)}) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
    }
    std::vector<std::string> codes;
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "select code from Levels order by sequence", -1, &stmt, nullptr), SQLITE_OK);
    while (sqlite3_step(stmt) == SQLITE_ROW) codes.push_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    const std::vector<Row> shipped = catalogue();
    ASSERT_EQ(codes.size(), shipped.size() + 1);
    size_t kindergarten = 0;
    while (kindergarten < shipped.size() && shipped[kindergarten].grade == "KG") ++kindergarten;
    EXPECT_EQ(codes[kindergarten], "KG-NEW-01");
    EXPECT_EQ(codes[kindergarten + 1], shipped[kindergarten].code);
}

TEST(LevelCatalogueSeed, EveryGradeHasTwelveLevelsOfAllThreeKinds) {
    std::map<std::string, std::set<Kind>> kinds;
    std::map<std::string, int> counts;
    for (const Row& row : catalogue()) {
        kinds[row.grade].insert(row.kind);
        ++counts[row.grade];
    }
    const std::vector<std::string> grades = seedColumn("select code from Grades order by entityId");
    ASSERT_EQ(grades.size(), levelcatalog::gradeOrder().size());
    for (const std::string& grade : grades) {
        EXPECT_GE(counts[grade], 12) << "grade " << grade;
        EXPECT_EQ(kinds[grade].size(), 3u) << "grade " << grade;
    }
}

TEST(LevelCatalogueSeed, EachLevelsSkillIsLinkedToItsGradeInBothCurricula) {
    std::set<std::string> firsts;
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.code);
        const std::vector<std::string> curricula =
            seedColumn("select c.code from Grade_Skills gs join Skills s on s.entityId = gs.skillId "
                       "join Grades g on g.entityId = gs.gradeId join Curriculums c on c.entityId = gs.curriculumId "
                       "where s.code = '" + row.skill + "' and g.code = '" + row.grade + "' order by c.code");
        EXPECT_EQ(curricula, (std::vector<std::string>{"CBSE", "CORE"}));
        // The first level of each skill opens with one of the kit's tips.
        if (firsts.insert(row.skill).second) {
            EXPECT_FALSE(row.onboarding.empty());
        }
        if (!row.onboarding.empty()) {
            EXPECT_TRUE(std::filesystem::exists(std::string(PROJECT_SOURCE_DIR) + "/assets/tips/" + row.onboarding +
                                                ".tips"))
                << row.onboarding;
        }
    }
}

TEST(LevelCatalogueSeed, EveryPromptKeyIsSpokenByTheKit) {
    const std::vector<std::string> keys = kit::voiceKeys();
    const std::string durations = kit::readFile(kit::kBundle + "/Assets/audio/sounds/duration.json");
    int prompts = 0;
    for (const Row& row : catalogue()) {
        for (const levelcatalog::Gap& gap : row.gaps) {
            if (gap.prompt.empty()) continue;
            std::string key;
            for (std::istringstream in(gap.prompt); std::getline(in, key, ',');) {
                SCOPED_TRACE(row.code + " " + key);
                ++prompts;
                EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end());
                const auto [clip, member] = kit::clipOf(key);
                EXPECT_TRUE(std::filesystem::exists(kit::kBundle + "/" + clip));
                EXPECT_NE(durations.find("\"" + member + "\""), std::string::npos);
            }
        }
    }
    EXPECT_GT(prompts, 0);
}

// A map holds the groups and properties the level builder reads, no more.
TEST(LevelCatalogueMaps, MapsHoldWhatTheBuilderReads) {
    const std::set<std::string> groups = {"mapProperties", "levelObjects",     "collision",
                                          "connectors",    "userInputObjects", "powerUps"};
    const std::set<std::string> settings = {"blockSize",     "maxBlockSize", "slicePower", "joinPower",
                                            "balloonPower",  "minimumSteps", "onboarding", "blockFactoryNotShown",
                                            "hideLockScreen", "maximumFactoryCapacity", "powerUpPanelNotShown"};
    const std::map<std::string, std::set<std::string>> connectorKeys = {
        {"SIMPLE", {"ctype", "distance"}},
        {"MOVING_TRIANGLE", {"ctype", "distance", "left_distance"}},
        {"FIRE", {"ctype", "intensity"}},
        {"MULTIPLE_FIRE", {"ctype", "intensity"}},
        {"HORIZONTAL_MOVING_FIRE", {"ctype", "intensity"}},
        {"HORIZONTAL_ADDITION_MOVING_FIRE", {"ctype", "intensity"}},
        {"BEAM_BALANCE", {"ctype", "left_weight", "right_weight", "test_weight", "question", "answer", "prompt"}}};
    for (const Row& row : catalogue()) {
        SCOPED_TRACE(row.code);
        const tilemapwriter::Map map = levelcatalog::buildMap(row);
        EXPECT_EQ(map.height, levelcatalog::kMapRows);
        for (const tilemapwriter::ObjectGroup& group : map.groups) {
            EXPECT_EQ(groups.count(group.name), 1u) << group.name;
            for (const auto& [key, value] : group.properties) EXPECT_EQ(settings.count(key), 1u) << key;
            for (const tilemapwriter::Object& object : group.objects) {
                if (group.name != "connectors") continue;
                const std::string ctype = object.properties.at(0).second;
                ASSERT_EQ(connectorKeys.count(ctype), 1u) << ctype;
                for (const auto& [key, value] : object.properties) EXPECT_EQ(connectorKeys.at(ctype).count(key), 1u) << key;
            }
        }
        EXPECT_EQ(map.groups.size(), groups.size());
    }
}


// Stopped at a gap, the player has the gap's blocks in sight: in a row over
// the gap, clear of the player and of each other, the first (the one a drag
// tip carries) three tiles and more past the gap's middle where the window
// reaches that far; what the row cannot hold in a row over it; weights and
// balloons lie on the resting floor beside the beam.
TEST(LevelCatalogueMaps, EachGapsMaterialFloatsInSightOfThePlayerStoppedThere) {
    using levelcatalog::kTile;
    const char* rows[] = {
        "KG-A KG S BRIDGE gaps=S3 inputs=b3 solve=3 par=1",
        "KG-A KG S BRIDGE gaps=S10 inputs=b2,b5,b3 join=2 solve=5+3+2 par=3",
        "KG-A KG S BRIDGE gaps=S4;S6 inputs=b4|b6 solve=4|6 par=1",
        "KG-A KG S BALANCING gaps=B left=4,2 right=3 inputs=3,1,2 solve=+r3 par=4",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        std::string error;
        std::vector<Row> parsedRows = parsed(text, &error);
        ASSERT_EQ(parsedRows.size(), 1u) << error;
        const Row& row = parsedRows[0];
        const levelcatalog::Layout layout = levelcatalog::layoutOf(row);
        const std::vector<levelcatalog::Stop> stops = levelcatalog::stopsOf(row, layout);
        ASSERT_EQ(stops.size(), row.gaps.size());
        for (size_t i = 0; i < row.gaps.size(); ++i) {
            const levelsight::Box player = levelsight::playerAt(stops[i].player, layout.ground());
            const double middle = layout.gapFrom[i] + row.gaps[i].widthTiles / 2.0;
            std::vector<levelsight::Box> boxes;
            for (size_t k = 0; k < row.inputs[i].size(); ++k) {
                const std::string& object = row.inputs[i][k];
                const double x = layout.inputAt[i][k] / static_cast<double>(kTile);
                const double y = layout.inputHeight[i][k] / static_cast<double>(kTile);
                if (object[0] != 'b') {
                    // On the floor, a tenth of the map up, beside the beam.
                    EXPECT_NEAR(y - levelsight::kWeightSide / 2, 1.2, 0.02) << object;
                    EXPECT_FALSE(x + 0.75 > layout.gapFrom[i] - 0.75 && x - 0.75 < layout.gapFrom[i] + 3.75) << object;
                    continue;
                }
                const levelsight::Box box = levelsight::blockAt(x, y - 0.5, std::stoi(object.substr(1)));
                const double row = std::round((box.bottom - layout.ground() - 2.4) / 2.6);
                EXPECT_NEAR(box.bottom, layout.ground() + 2.4 + 2.6 * row, 0.02) << object;
                EXPECT_GT(box.left, player.right) << object;
                for (const levelsight::Box& other : boxes) {
                    if (std::fabs(other.bottom - box.bottom) < 0.1) EXPECT_FALSE(box.meets(other)) << object;
                }
                boxes.push_back(box);
                // Or as far right as every window reaches there.
                double reach = 1e9;
                for (const levelsight::Screen& screen : levelsight::screens()) {
                    const double left = levelcatalog::viewLeftAt(parsedRows[0], layout, i, screen.width, layout.width);
                    reach = std::min(reach, left + screen.width - 0.25);
                }
                if (k == 0) EXPECT_TRUE(x >= middle + 3.38 || box.right >= reach - 0.02) << object;
            }
        }
        EXPECT_TRUE(levelcatalog::piecesInSight(row, layout, &error)) << error;
        EXPECT_TRUE(levelcatalog::checkTable(parsedRows, &error)) << error;
    }
}

// The model of the view where the player stands before a gap: unmoved while
// the gap and half a tile beyond its posts show; moved on just far enough
// when they fit the window; centred on them when they do not; never past
// the map's ends. It is the game's rule (BaseLevel::shownViewX, tested on
// the built levels by the catalogue's bundle tests).
TEST(LevelCatalogueMaps, TheViewMovesOnToShowTheGapThePlayerStandsBefore) {
    levelsight::Screen phone;
    phone.width = 14.4;
    const struct {
        double shown, leftPost, rightPost, map;
        double left;
    } cases[] = {
        {0.0, 5, 10, 60, 0.0},            // in view
        {0.0, 5, 15, 60, 15.5 - 14.4},    // fits: its right end at the window's edge
        {0.0, 5, 20, 60, 12.5 - 7.2},     // wider than the window: centred
        {20.0, 5, 10, 60, 4.5},           // behind the view: back to its left end
        {0.0, 50, 59.8, 60, 60 - 14.4},   // not past the map's end
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rightPost);
        EXPECT_NEAR(levelsight::viewLeftAtGap(phone, c.shown, c.leftPost, c.rightPost, c.map), c.left, 1e-9);
    }
    // Walked, it follows the player; it never scrolls back from a gap it
    // moved on to.
    const Row row = rowOf("KG-A KG S BRIDGE gaps=T15/8;S3 blocks=10 inputs=b5|b3 solve=f10/5|3 par=2");
    const levelcatalog::Layout layout = levelcatalog::layoutOf(row);
    const std::vector<levelcatalog::Stop> stops = levelcatalog::stopsOf(row, layout);
    ASSERT_EQ(stops.size(), 2u);
    const double first = levelcatalog::viewLeftAt(row, layout, 0, phone.width, layout.width);
    EXPECT_NEAR(first, layout.gapFrom[0] + 7.5 - 7.2, 1e-9);
    EXPECT_NEAR(levelcatalog::viewLeftAt(row, layout, 1, phone.width, layout.width),
                std::max(first, stops[1].player - phone.width / 5), 1e-9);
}

// Where a moving triangle's gap is wider than a window, a number at the
// split it starts at, or at its solution's, must still lie in the window
// centred on the gap: a split too near a post puts it out, and the row is
// refused by name.
TEST(LevelCatalogueMaps, ATriangleWhoseNumbersTheWindowCannotShowIsRefused) {
    std::string error;
    const Row near = rowOf("KG-A KG S BRIDGE gaps=T20/14 blocks=10 inputs=b7,b3 join=1 solve=f10/7+3 par=3");
    EXPECT_FALSE(levelcatalog::piecesInSight(near, levelcatalog::layoutOf(near), &error));
    EXPECT_NE(error.find("the right part's number at 14 lies outside the window"), std::string::npos) << error;
    EXPECT_NE(error.find("on a phone where the player stops at gap 1"), std::string::npos) << error;
    for (const char* text : {"KG-A KG S BRIDGE gaps=T20/12 blocks=10 inputs=b7,b3 join=1 solve=f10/7+3 par=3",
                             "KG-A KG S BRIDGE gaps=T15/8 blocks=10 inputs=b5 solve=f10/5 par=2",
                             "KG-A KG S BRIDGE gaps=S30 blocks=10 join=2 solve=f10+f10+f10 par=5"}) {
        SCOPED_TRACE(text);
        const Row row = rowOf(text);
        error.clear();
        EXPECT_TRUE(levelcatalog::piecesInSight(row, levelcatalog::layoutOf(row), &error)) << error;
    }
}

// A loose balloon rises from its place to the window's ceiling: left of the
// beam it would rise behind the player, who takes every touch that falls on
// him, so balloons are laid right of the beam, before any weight is; those
// the places there do not hold start by the first balloon there, each a
// place over the one before, clear of it.
TEST(LevelCatalogueMaps, LooseBalloonsLieRightOfTheBeamBeforeAnyWeight) {
    using levelcatalog::kTile;
    std::vector<Row> rows = catalogue();
    // More balloons than the narrowest window has places for right of a beam.
    rows.push_back(rowOf("KG-A KG S BALANCING gaps=B left=4 right=9 inputs=-2,-3,3,-4 solve=+r-3,+r-2 par=4"));
    for (const Row& row : rows) {
        if (row.kind != Kind::Balancing) continue;
        SCOPED_TRACE(row.code);
        const levelcatalog::Layout layout = levelcatalog::layoutOf(row);
        for (size_t i = 0; i < row.inputs.size(); ++i) {
            const double beamRight = layout.gapFrom[i] + row.gaps[i].widthTiles;
            bool weightRight = false;
            bool stacked = false;
            std::vector<std::pair<double, double>> balloons;
            for (size_t k = 0; k < row.inputs[i].size(); ++k) {
                int value = 0;
                ASSERT_TRUE(levelcatalog::objectValue(row.inputs[i][k], &value)) << row.inputs[i][k];
                const double x = layout.inputAt[i][k] / static_cast<double>(kTile);
                const double y = layout.inputHeight[i][k] / static_cast<double>(kTile);
                weightRight = weightRight || (value > 0 && x > beamRight);
                if (value >= 0) continue;
                EXPECT_GT(x, beamRight) << row.inputs[i][k];
                stacked = stacked || y - levelsight::kWeightSide / 2 > 1.2 + 0.02;
                for (const auto& other : balloons) {
                    // A balloon is a weight's side wide and a fifth more high.
                    EXPECT_TRUE(std::fabs(other.first - x) >= levelsight::kWeightSide ||
                                std::fabs(other.second - y) > 1.2 * levelsight::kWeightSide)
                        << row.inputs[i][k];
                }
                balloons.emplace_back(x, y);
            }
            EXPECT_FALSE(weightRight && stacked) << "a weight took a place right of the beam a balloon could have had";
        }
    }
}

// A piece out of a window where the player stands is refused by name: a
// block under the player, one beyond the window, the finish sign across its
// edge, each on a profile of the game's.
TEST(LevelCatalogueMaps, APieceOutOfSightIsRefusedWithItsName) {
    using levelcatalog::kTile;
    const Row row = rowOf("KG-A KG S BRIDGE gaps=S3 inputs=b3 solve=3 par=1");
    const levelcatalog::Layout laidOut = levelcatalog::layoutOf(row);
    std::string error;
    ASSERT_TRUE(levelcatalog::piecesInSight(row, laidOut, &error)) << error;
    const struct {
        std::function<void(levelcatalog::Layout*)> move;
        const char* reason;
    } cases[] = {
        {[](levelcatalog::Layout* l) { l->inputAt[0][0] = 3 * kTile; }, "the block b3 lies under the player"},
        {[](levelcatalog::Layout* l) { l->inputAt[0][0] = 14 * kTile; },
         "the block b3 lies outside the window (12.00..16.60 x 4.41..7.76) on a phone where the player stops at gap 1"},
        {[](levelcatalog::Layout* l) { l->inputHeight[0][0] = 11 * kTile; },
         "the block b3 lies outside the window (7.91..12.51 x 10.50..13.85) on a pad"},
        {[](levelcatalog::Layout* l) { l->finish = 15; }, "the finish sign lies across the window's edge on a phone"},
    };
    for (const auto& c : cases) {
        levelcatalog::Layout layout = laidOut;
        c.move(&layout);
        error.clear();
        EXPECT_FALSE(levelcatalog::piecesInSight(row, layout, &error)) << c.reason;
        EXPECT_NE(error.find("line 1 (KG-A): " + std::string(c.reason)), std::string::npos) << error;
    }
}

// A beam is as wide as its sums need to stand apart, written at a fifth and
// four fifths of it, from the start until it balances; no wider than a
// phone's window holds at full swing, and as wide as a lock screen needs.
TEST(LevelCatalogueMaps, ABeamIsAsWideAsItsSumsNeedAsFarAsAPhonesWindowHolds) {
    const struct {
        const char* row;
        int width;
    } cases[] = {
        {"KG-A KG S BALANCING gaps=B left=3 right=1 inputs=2 solve=+r2 par=4", 4},
        {"KG-A KG S BALANCING gaps=B left=2 right=1 inputs=2 solve=-r1,+r2 par=4", 3},
        // Lifting shortens a sum: the start's are the longest.
        {"KG-A KG S BALANCING gaps=B left=2 right=1,1,2 solve=-r2 par=4", 6},
        {"KG-A KG S BALANCING gaps=B left=4,2 right=3 inputs=3 solve=+r3 par=4", 6},
        {"KG-A KG S BALANCING gaps=B left=350,275 right=500 inputs=125 solve=+r125 par=4", 6},
        {"KG-A KG S BALANCING gaps=B left=3 right=1 question=\"What is 1 + 2 = ?\" answer=3 inputs=2 lock=yes "
         "solve=+r2 par=4",
         6},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        const Row row = rowOf(c.row);
        ASSERT_EQ(row.gaps.size(), 1u);
        EXPECT_EQ(row.gaps[0].widthTiles, c.width);
        std::string error;
        EXPECT_TRUE(levelcatalog::piecesInSight(row, levelcatalog::layoutOf(row), &error)) << error;
    }
    // Longer sums would need a wider beam than the window holds.
    EXPECT_GT(levelsight::beamWidthFor("350 + 275", "500 + 125"), 6);
}

// A loose object within the player's touch area at the start is refused:
// a grab on it would go to the player. The layout puts none there.
TEST(LevelCatalogueMaps, LooseObjectsStandClearOfThePlayersTouchAreaAtTheStart) {
    using levelcatalog::kTile;
    const char* rows[] = {
        "KG-A KG S BRIDGE gaps=S3 inputs=b3 solve=3 par=1",
        "KG-A KG S BRIDGE gaps=S10 inputs=b2,b5,b3 join=2 solve=5+3+2 par=3",
        "KG-A KG S BALANCING gaps=B left=4,2 right=3 inputs=3,1,2 solve=+r3 par=4",
    };
    for (const char* text : rows) {
        SCOPED_TRACE(text);
        const Row row = rowOf(text);
        ASSERT_FALSE(row.inputs.empty());
        levelcatalog::Layout layout = levelcatalog::layoutOf(row);
        std::string error;
        EXPECT_TRUE(levelcatalog::objectsClearOfStart(row, layout, &error)) << error;
        // Where the first object's left edge is moved to, in pixels from the
        // map's left: the player's touch area reaches from its start, two
        // tiles and a thirtieth of the widest window (17 tiles) beyond it.
        const int reach = layout.start + levelcatalog::kPlayerWidth + levelcatalog::kTouchMargin;
        const int width = row.inputs[0][0][0] == 'b' ? std::stoi(row.inputs[0][0].substr(1)) * kTile : kTile;
        // At the player's height; a weight on the floor lies under the area.
        const bool high = row.kind == Kind::Bridge;
        const struct {
            int leftEdge;
            bool clear;
        } moves[] = {{reach - 5, !high}, {reach + 5, true}, {layout.start, !high}};
        for (const auto& move : moves) {
            SCOPED_TRACE(move.leftEdge);
            layout.inputAt[0][0] = move.leftEdge + width / 2;
            error.clear();
            EXPECT_EQ(levelcatalog::objectsClearOfStart(row, layout, &error), move.clear);
            if (move.clear) continue;
            EXPECT_NE(error.find("line 1 (KG-A): the loose object \"" + row.inputs[0][0] +
                                 "\" stands within the player's touch area at the start"),
                      std::string::npos)
                << error;
        }
        if (high) continue;
        // Raised to the player's height, the weight is within it.
        layout.inputAt[0][0] = layout.start + width / 2;
        layout.inputHeight[0][0] = (layout.ground() + 1) * kTile;
        EXPECT_FALSE(levelcatalog::objectsClearOfStart(row, layout, &error));
    }
}

} // namespace
