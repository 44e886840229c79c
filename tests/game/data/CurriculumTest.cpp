/*
 * Checks how levels, grades, skills, topics and domains are found through the facades, against a
 * scratch SQLite database. A test first bootstraps a seed, then may write extra rows straight into
 * the working copy, and then reads them back through the facade singletons and the models' own
 * links. The curriculum comes from the TZ variable, so a test that expects certain skills sets TZ
 * before it asks for them. The last test puts the seed made by the build in place of the hand-made
 * one and checks its content.
 */
#include "game/data/DomainModel.h"
#include "game/data/GradeFacade.h"
#include "game/data/LevelFacade.h"
#include "game/data/Session.h"
#include "game/data/SkillFacade.h"
#include "game/data/TopicFacade.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <algorithm>
#include <fstream>
#include <sstream>

using namespace datatest;

namespace {

// Adds curriculum rows to the scratch database and turns sets of skills into lists that can be
// compared.
class CurriculumTest : public DatabaseTest {
public:
    // Two curricula, three skills (the second without minAccuracy) under
    // topics and a domain, and their links: grade 1 has skill 1 under CORE
    // and skill 2 twice under CBSE; grade 2 has skill 3 under CBSE only.
    void bootstrapWithCurriculum() {
        // The bootstrap has to run first, because the rows below go into the working copy and need
        // its content tables. The empty list leaves Levels without rows.
        bootstrapWithSeed({});
        // Topic 2 names domain 9 and skill 3 names topic 7, and neither has a row here. The test
        // of missing links depends on these gaps and fills them itself.
        runSql(
            workingPath(),
            "insert into Curriculums (entityId, code) values (1, 'CORE'), (2, 'CBSE');"
            "insert into Domains (entityId, code, name) values (1, 'NUM', 'Numbers');"
            "insert into Topics (entityId, code, name, category, subCategory, sequence, domainId) values "
            "(1, 'ADD', 'Adding', 'ops', 'plus', 1, 1), (2, 'CMP', 'Comparing', null, null, null, 9);"
            "insert into Skills (entityId, code, lastNAnswerToConsider, minAccuracy, minCorrectAnswers, "
            "name, "
            "percentageCorrectAnswerPerPlay, sequence, topicId) values "
            "(1, 'S1', 5, 80, 3, 'Count to ten', 60, 1, 1), (2, 'S2', 5, null, 3, 'Add in tens', 60, 2, 1), "
            "(3, 'S3', 4, 70, 2, 'Compare', 50, 3, 7);"
            "insert into Grade_Skills (gradeId, skillId, curriculumId) values "
            "(1, 1, 1), (1, 2, 2), (1, 2, 2), (2, 3, 2);");
    }

    // The codes of a set of skills, sorted (a set keeps no row order).
    static std::vector<std::string> codes(engine::__Set* skills) {
        // Gives one entry per model, so a skill present as two models appears twice. The set must
        // not be null, and its elements are cast to SkillModel without a check.
        std::vector<std::string> found;
        for (engine::Ref* skill : *skills)
            found.push_back(static_cast<SkillModel*>(skill)->getCode()->getCString());
        std::sort(found.begin(), found.end());
        return found;
    }

    // The facades take ids as objects, which is why a null id can be tested as well.
    static engine::__Integer* id(int value) { return engine::__Integer::create(value); }
};

} // namespace

// Runs several small Levels tables through findFirstLevel, then checks that id 0 counts as a real
// id in findLevelById.
TEST_F(CurriculumTest, TheFirstLevelIsTheOneOfLowestSequenceAndAnyPresentIdIsFound) {
    bootstrapWithSeed({});
    struct Case {
        std::vector<int> sequences; // of the levels with ids 1, 2, ...
        int firstId;                // 0: no level
    };
    // In the last case the sequences 5, 5, 2, 9 belong to ids 1 to 4; the lowest, 2, is that of id
    // 3. The two equal fives show that sequences may repeat without disturbing the result.
    const Case cases[] = {{{3, 1}, 2}, {{1, 3}, 1}, {{}, 0}, {{5, 5, 2, 9}, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.sequences));
        // The ids start at 1 again in each case, so rows left from the case before would clash on
        // the primary key.
        std::string sql = "delete from Levels;";
        for (size_t i = 0; i < c.sequences.size(); ++i) {
            sql += "insert into Levels (entityId, name, code, type, jsonFile, sequence) values (" +
                   std::to_string(i + 1) + ", 'L', 'L', 'BRIDGE', 'l.tmx', " +
                   std::to_string(c.sequences[i]) + ");";
        }
        runSql(workingPath(), sql);
        LevelModel* first = LevelFacade::getInstance()->findFirstLevel();
        // A null level is turned into 0, which can't be mistaken for a level because the ids here
        // start at 1.
        EXPECT_EQ(first ? first->getEntityId()->getValue() : 0, c.firstId);
    }

    // Here 0 is the id of a row, so a look-up that took 0 for "no id" would fail. The pointer
    // itself is checked instead of a 0 marker.
    runSql(workingPath(),
           "delete from Levels; insert into Levels (entityId, name, code, type, jsonFile, sequence) "
           "values (0, 'Zero', 'Z', 'BALANCING', 'z.tmx', 9), (1, 'One', 'O', 'BRIDGE', 'o.tmx', 4);");
    LevelModel* zero = LevelFacade::getInstance()->findLevelById(0);
    ASSERT_NE(zero, nullptr);
    EXPECT_STREQ(zero->getName()->getCString(), "Zero");
    EXPECT_TRUE(zero->isBalancingLevel());
    EXPECT_EQ(LevelFacade::getInstance()->findLevelById(1)->getSequence()->getValue(), 4);
    EXPECT_EQ(LevelFacade::getInstance()->findLevelById(2), nullptr);
}

TEST_F(CurriculumTest, AGradeIsFoundByItsExactCode) {
    bootstrapWithSeed({});
    // The number is the grade's entityId from the seed, or 0 where no grade is expected. Case, a
    // missing letter and a trailing space each make the code a different one.
    const std::pair<const char*, int> cases[] = {{"KG", 6}, {"kg", 0},  {"1", 1},
                                                 {"K", 0},  {"KG ", 0}, {"", 0}};
    for (const auto& c : cases) {
        GradeModel* grade = GradeFacade::getInstance()->findByGradeCode(engine::__String::create(c.first));
        EXPECT_EQ(grade ? grade->getEntityId()->getValue() : 0, c.second) << '"' << c.first << '"';
    }
    // A null code is answered with null, just like an unknown one.
    EXPECT_EQ(GradeFacade::getInstance()->findByGradeCode(nullptr), nullptr);
    EXPECT_STREQ(
        GradeFacade::getInstance()->findByGradeCode(engine::__String::create("KG"))->getName()->getCString(),
        "KG");
}

// Sets TZ for each case, then checks both the curriculum that the session reports and the skills
// that the grade gets under it.
TEST_F(CurriculumTest, AGradesSkillsAreThoseOfTheCurriculumOfTheTimeZone) {
    bootstrapWithCurriculum();
    struct Case {
        const char* timeZone;
        const char* curriculum;
        int gradeId;
        std::vector<std::string> skills;
    };
    // Grade 2 is linked to S3 under CBSE only, so London, which gives CORE, yields an empty set.
    // The zone name must match exactly: with a trailing space, Asia/Kolkata falls to CORE too.
    const Case cases[] = {
        {"Asia/Kolkata", "CBSE", 2, {"S3"}},
        {"Asia/Calcutta", "CBSE", 2, {"S3"}},
        {"Europe/London", "CORE", 2, {}},
        {"Asia/Kolkata ", "CORE", 2, {}},
        {"UTC", "CORE", 1, {"S1"}},
        {"Asia/Kolkata", "CBSE", 1, {"S2", "S2"}}, // linked twice: two models
        {"Asia/Kolkata", "CBSE", 9, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.timeZone) + " grade " + std::to_string(c.gradeId));
        // The zone is set before both look-ups and lasts for one turn of the loop, so each case
        // starts with its own.
        testsupport::ScopedEnv zone("TZ", c.timeZone);
        EXPECT_EQ(Session::getInstance()->getCurriculum(), c.curriculum);
        engine::__Set* skills = SkillFacade::getInstance()->findByGradeId(id(c.gradeId));
        // A grade without skills, or without a row such as 9, gives an empty set and not null. The
        // check stops the test before codes() would go through a null set.
        ASSERT_NE(skills, nullptr);
        EXPECT_EQ(codes(skills), c.skills);
    }
    EXPECT_EQ(codes(SkillFacade::getInstance()->findByGradeId(nullptr)), std::vector<std::string>{});
}

TEST_F(CurriculumTest, SkillRowsAreReadWithNullNumbersAsZero) {
    bootstrapWithCurriculum();
    // Skill 2 is the one inserted with a null minAccuracy.
    SkillModel* skill = SkillFacade::getInstance()->findByEntityId(id(2));
    ASSERT_NE(skill, nullptr);
    // The null column still gives a number object, holding 0, so a caller can't tell it from a
    // stored 0.
    ASSERT_NE(skill->getMinAccuracy(), nullptr);
    EXPECT_EQ(skill->getMinAccuracy()->getValue(), 0);
    EXPECT_EQ(skill->getLastNAnswerToConsider()->getValue(), 5);
    EXPECT_EQ(skill->getPercentageCorrectAnswerPerPlay()->getValue(), 60);
    EXPECT_STREQ(skill->getName()->getCString(), "Add in tens");

    // The links are followed by id: topicId 1 leads to the topic ADD, whose domainId 1 leads to
    // Numbers.
    TopicModel* topic = skill->getTopic();
    ASSERT_NE(topic, nullptr);
    EXPECT_STREQ(topic->getCategory()->getCString(), "ops");
    EXPECT_STREQ(topic->getSubCategory()->getCString(), "plus");
    EXPECT_EQ(skill->getTopic(), topic) << "a found topic is kept";
    ASSERT_NE(topic->getDomain(), nullptr);
    EXPECT_STREQ(topic->getDomain()->getName()->getCString(), "Numbers");
}

TEST_F(CurriculumTest, AGradesSkillsAreLookedUpOnceAndKept) {
    bootstrapWithCurriculum();
    // TZ has to be set before the first getSkills, since that call decides which curriculum the
    // grade keeps.
    testsupport::ScopedEnv zone("TZ", "Asia/Kolkata");
    GradeModel* grade = GradeFacade::getInstance()->findByEntityId(id(1));
    ASSERT_NE(grade, nullptr);
    engine::__Set* skills = grade->getSkills();
    // The outer parentheses stop the macro from taking the comma inside the braces as the end of
    // an argument.
    EXPECT_EQ(codes(skills), (std::vector<std::string>{"S2", "S2"}));

    // Neither a new link nor a change of curriculum reaches the kept set:
    // the second call runs no query.
    runSql(workingPath(), "insert into Grade_Skills (gradeId, skillId, curriculumId) values (1, 3, 2);");
    // Declared after zone, so it is destroyed before it, and the two settings are undone in
    // reverse order.
    testsupport::ScopedEnv elsewhere("TZ", "UTC");
    // A new query would give S1 under UTC, or S2, S2, S3 under Asia/Kolkata. The same pointer with
    // the old codes rules out both.
    EXPECT_EQ(grade->getSkills(), skills);
    EXPECT_EQ(codes(grade->getSkills()), (std::vector<std::string>{"S2", "S2"}));
}

TEST_F(CurriculumTest, MissingLinkedRowsGiveNullUntilFoundAndUnrecordedIdsGiveEmptySets) {
    bootstrapWithCurriculum();
    SkillModel* skill = SkillFacade::getInstance()->findByEntityId(id(3)); // topic 7: no row
    ASSERT_NE(skill, nullptr);
    // Skill 3 exists, but its topicId 7 leads to no row, which gives null and not an empty model.
    EXPECT_EQ(skill->getTopic(), nullptr);
    TopicModel* topic = TopicFacade::getInstance()->findByEntityId(id(2)); // domain 9: no row
    ASSERT_NE(topic, nullptr);
    EXPECT_EQ(topic->getDomain(), nullptr);
    // Topic 2 was inserted with null category and sequence, which read as an empty text and 0.
    EXPECT_STREQ(topic->getCategory()->getCString(), "");
    EXPECT_EQ(topic->getSequence()->getValue(), 0);

    // The rows arrive after both models were read and had answered null. The same model objects
    // must now find them, so a failed look-up may not be remembered as a final answer.
    runSql(workingPath(),
           "insert into Topics (entityId, code, name, category, subCategory, sequence, domainId) "
           "values (7, 'T7', 'Seven', '', '', 7, 1);"
           "insert into Domains (entityId, code, name) values (9, 'D9', 'Nine');");
    ASSERT_NE(skill->getTopic(), nullptr);
    EXPECT_STREQ(skill->getTopic()->getCode()->getCString(), "T7");
    ASSERT_NE(topic->getDomain(), nullptr);
    EXPECT_STREQ(topic->getDomain()->getCode()->getCString(), "D9");

    // Nothing records a skill's grades or a topic's skills.
    ASSERT_NE(skill->getGrades(), nullptr);
    // The ends are compared directly because codes() would cast the elements to SkillModel, which
    // is wrong for a set of grades.
    engine::__Set* grades = skill->getGrades();
    EXPECT_EQ(grades->begin(), grades->end());
    ASSERT_NE(topic->getSkills(), nullptr);
    EXPECT_EQ(codes(topic->getSkills()), std::vector<std::string>{});
}

// The seed the build makes: in either curriculum every grade of the grade
// view has skills, each under a topic of a domain; the levels run in one
// sequence from a bridge, each with its own code and map, and every kind of
// level is there.
TEST_F(CurriculumTest, TheBuiltSeedGivesEveryGradeSkillsInBothCurriculaAndEveryKindOfLevel) {
    // Binary mode keeps the database bytes as they are.
    std::ifstream built(std::string(GAME_BUNDLE_DIR) + "/Game-Assets/db/zorvanta-db.sqlite", std::ios::binary);
    ASSERT_TRUE(built);
    std::ostringstream bytes;
    bytes << built.rdbuf();
    // This is the path that seedPath() names, and it must be filled before the bootstrap.
    // bootstrapWithSeed is not used, as it would run its own schema on the file.
    tree->writeFile("res/Game-Assets/db/zorvanta-db.sqlite", bytes.str());
    bootstrapDatabase(false);

    for (const char* timeZone : {"UTC", "Asia/Kolkata"}) {
        testsupport::ScopedEnv zone("TZ", timeZone);
        for (const char* code : {"KG", "1", "2", "3", "4", "5"}) {
            SCOPED_TRACE(std::string(timeZone) + " grade " + code);
            GradeModel* grade = GradeFacade::getInstance()->findByGradeCode(engine::__String::create(code));
            ASSERT_NE(grade, nullptr);
            engine::__Set* skills = SkillFacade::getInstance()->findByGradeId(grade->getEntityId());
            const std::vector<std::string> found = codes(skills);
            EXPECT_GE(found.size(), 3u);
            // codes() returns a sorted list, so a skill linked twice under one curriculum shows up
            // as two equal neighbours.
            EXPECT_EQ(std::adjacent_find(found.begin(), found.end()), found.end()) << "a skill linked twice";
            for (engine::Ref* ref : *skills) {
                auto* skill = static_cast<SkillModel*>(ref);
                TopicModel* topic = skill->getTopic();
                ASSERT_NE(topic, nullptr) << skill->getCode()->getCString();
                EXPECT_NE(topic->getDomain(), nullptr) << topic->getCode()->getCString();
                // Together the two checks keep minCorrectAnswers between 1 and
                // lastNAnswerToConsider: 3 with 5 passes, 0 or 6 with 5 does not.
                EXPECT_GT(skill->getMinCorrectAnswers()->getValue(), 0);
                EXPECT_LE(skill->getMinCorrectAnswers()->getValue(), skill->getLastNAnswerToConsider()->getValue());
            }
        }
    }
    // The built seed has to give KG the same id, 6, as the hand-made one.
    EXPECT_EQ(GradeFacade::getInstance()->findByGradeCode(engine::__String::create("KG"))->getEntityId()->getValue(), 6);

    // Joins six figures into one text: rows, distinct sequences, lowest and highest sequence,
    // distinct codes and distinct maps.
    const std::vector<std::string> shape =
        column(workingPath(), "select count(*) || ' ' || count(distinct sequence) || ' ' || min(sequence) || ' ' || "
                              "max(sequence) || ' ' || count(distinct code) || ' ' || count(distinct jsonFile) "
                              "from Levels");
    ASSERT_EQ(shape.size(), 1u);
    // stoi stops at the first space, so this is the row count alone.
    const int count = std::stoi(shape[0]);
    EXPECT_GE(count, 20);
    // With 20 levels the text must be "20 20 1 20 20 20". Twenty different whole numbers from 1 to
    // 20 leave no gap and no repeat. A null code or map also fails, as count(distinct) skips
    // nulls.
    EXPECT_EQ(shape[0], std::to_string(count) + " " + std::to_string(count) + " 1 " + std::to_string(count) + " " +
                            std::to_string(count) + " " + std::to_string(count));
    int bridges = 0, balances = 0, fires = 0;
    for (const std::string& idText : column(workingPath(), "select entityId from Levels")) {
        LevelModel* level = LevelFacade::getInstance()->findLevelById(std::stoi(idText));
        ASSERT_NE(level, nullptr) << idText;
        // Each answer adds 0 or 1, so a level of no kind leaves the sum below short of the row
        // count.
        bridges += level->isBridgeLevel();
        balances += level->isBalancingLevel();
        fires += level->isFireWaterLevel();
        // The length test comes first because size() - 4 would wrap around for a shorter name. It
        // also turns down a bare ".tmx".
        const std::string map = level->getJsonFile()->getCString();
        EXPECT_TRUE(map.size() > 4 && map.compare(map.size() - 4, 4, ".tmx") == 0) << map;
    }
    EXPECT_EQ(bridges + balances + fires, count);
    EXPECT_GT(bridges, 0);
    EXPECT_GT(balances, 0);
    EXPECT_GT(fires, 0);
    LevelModel* first = LevelFacade::getInstance()->findFirstLevel();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isBridgeLevel());
}
