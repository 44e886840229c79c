/*
 * Checks how a learner's progress through the levels is stored and read back, against a database
 * that each test first seeds with its own list of level sequences. Creating a learner also creates
 * that learner's level rows, so the seed has to come before the learner. The tests then record
 * results or move the current level through the level facade, and compare what it returns with
 * expected text. Where the facade's own answer would not be enough, they query the working
 * database directly or plant SQL triggers in it to count or refuse writes.
 */
#include "game/base/SharedConstants.h"
#include "game/data/LevelModel.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelAttemptFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentModel.h"
#include "tests/game/data/DataTestSupport.h"

using namespace datatest;

namespace {

class StudentLevelFacadeTest : public DatabaseTest {
public:
    static StudentLevelFacade* levels() { return StudentLevelFacade::getInstance(); }

    // Returns the new learner's entity id rather than the model, because the level facade calls in
    // these tests identify a learner by id.
    engine::__Integer* createLearner(const char* name) {
        return StudentFacade::getInstance()->createStudent(engine::__String::create(name), 1)->getEntityId();
    }

    // "level:status:isCurrent" of each row of the learner, in fetch order.
    static std::vector<std::string> rows(engine::__Integer* learner) {
        // Flattening each row to text lets one vector comparison check order, status and current
        // flag together, as in "L1:IN_PROGRESS:1". The fetched array is dereferenced unchecked, so
        // a learner without rows must yield an empty array, not null.
        std::vector<std::string> values;
        engine::__Array* all = levels()->fetchAllForStudent(learner);
        for (ssize_t i = 0; i < all->count(); ++i) {
            auto* row = static_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
            values.push_back(std::string(row->getLevel()->getCode()->getCString()) + ":" +
                             row->getStatus()->getCString() + ":" + std::to_string(row->getIsCurrent()->getValue()));
        }
        return values;
    }

    // Finds the learner's row by the level's id, not by its position, since fetch order follows
    // the sequence. The result is null when the learner has no row for that level, and most
    // callers dereference it directly, so pass a seeded level id.
    static StudentLevelModel* rowOf(engine::__Integer* learner, int levelId) {
        engine::__Array* all = levels()->fetchAllForStudent(learner);
        for (ssize_t i = 0; i < all->count(); ++i) {
            auto* row = static_cast<StudentLevelModel*>(all->getObjectAtIndex(i));
            if (row->getLevel()->getEntityId()->getValue() == levelId) return row;
        }
        return nullptr;
    }
};

} // namespace

TEST_F(StudentLevelFacadeTest, ANewLearnerHasOneRowPerLevelWithOnlyTheFirstUnlocked) {
    // Level ids 1..3 carry sequences 2, 3, 1: L3 comes first.
    bootstrapWithSeed({2, 3, 1});
    engine::__Integer* ada = createLearner("Ada");
    // Level 3 has sequence 1, level 1 has 2 and level 2 has 3, hence L3, L1, L2. The unlocked
    // level is the first by sequence, not the one with the lowest id.
    EXPECT_EQ(rows(ada), std::vector<std::string>({"L3:IN_PROGRESS:0", "L1:NOT_STARTED:0", "L2:NOT_STARTED:0"}));
    // Unlocking a level does not make it current: L3 is in progress, yet no level is current until
    // setCurrentLevel is called.
    EXPECT_EQ(levels()->getCurrentLevel(ada), nullptr);
}

TEST_F(StudentLevelFacadeTest, WithoutLevelsALearnerHasNoRows) {
    bootstrapWithSeed({});
    EXPECT_EQ(rows(createLearner("Ada")), std::vector<std::string>{});
}

TEST_F(StudentLevelFacadeTest, EachResultKeepsTheBestValuesAndAddsAnAttempt) {
    bootstrapWithSeed({1, 2});
    engine::__Integer* ada = createLearner("Ada");
    engine::__Integer* level = engine::__Integer::create(1);
    // Counts every update of the row, so a skipped update shows.
    runSql(workingPath(), "create table Updates (n integer); create trigger counted after update on StudentLevels "
                          "begin insert into Updates values (1); end;");

    // The updates flag says whether recording the result must write to the level row at all, which
    // the expected values alone could not show.
    struct Result {
        const std::string& status;
        int steps, stars;
        const char* expectedRow; // status steps stars
        bool updates;
    };
    // The results build on one another, so their order matters. Steps keep the minimum and stars
    // the maximum: after 12/2, a result of 15/3 leaves 12 steps but raises the stars to 3. A loss
    // after a completion changes nothing. The last two show that a stored 0 does not count as a
    // best: 0 replaces 9, and then 20 replaces 0.
    const Result results[] = {
        {kLevelStateCompleted, 12, 2, "COMPLETED 12 2", true},
        {kLevelStateFailed, 15, 0, "COMPLETED 12 2", false},
        {kLevelStateCompleted, 15, 3, "COMPLETED 12 3", true},
        {kLevelStateCompleted, 9, 1, "COMPLETED 9 3", true},
        {kLevelStateCompleted, 0, 0, "COMPLETED 0 3", true},
        {kLevelStateCompleted, 20, 0, "COMPLETED 20 3", true},
    };
    int attempts = 0;
    for (const Result& r : results) {
        SCOPED_TRACE(r.status + " " + std::to_string(r.steps) + "/" + std::to_string(r.stars));
        const std::string before = column(workingPath(), "select count(*) from Updates")[0];
        levels()->createStudentLevelEntry(ada, level, r.status, r.steps, r.stars);
        ++attempts;

        StudentLevelModel* row = rowOf(ada, 1);
        EXPECT_EQ(std::string(row->getStatus()->getCString()) + " " +
                      std::to_string(row->getMinStepsToSolveLevel()->getValue()) + " " +
                      std::to_string(row->getMaxNumberOfStars()->getValue()),
                  r.expectedRow);
        const std::string after = column(workingPath(), "select count(*) from Updates")[0];
        EXPECT_EQ(before != after, r.updates);

        // The attempt must be the last row inserted through the shared connection. The counting
        // trigger's own insert does not disturb this, because SQLite restores the last row id once
        // a trigger ends.
        auto* attempt = StudentLevelAttemptFacade::getInstance()->findByEntityId(
            engine::__Integer::create(static_cast<int>(getSharedDatabase().last_insert_rowid())));
        ASSERT_NE(attempt, nullptr);
        // Attempt ids run from 1 in step with the calls, so the loss that left the level row alone
        // must still have added its attempt.
        EXPECT_EQ(attempt->getEntityId()->getValue(), attempts);
        EXPECT_EQ(attempt->getStatus()->getCString(), r.status);
        EXPECT_EQ(attempt->getStepsToSolveLevel()->getValue(), r.steps);
        EXPECT_EQ(attempt->getNumberOfStars()->getValue(), r.stars);
        // The call passes no date, time or score, so the three are expected to stay at zero and so
        // is their sum.
        EXPECT_EQ(attempt->getCompletionDate()->getValue() + attempt->getTimeTaken()->getValue() +
                      attempt->getScore()->getValue(),
                  0);
        EXPECT_STREQ(attempt->getRemoteId()->getCString(), "");
        EXPECT_EQ(attempt->getStudentLevel()->getEntityId()->getValue(), row->getEntityId()->getValue());
    }
}

TEST_F(StudentLevelFacadeTest, ALossOnAnOpenLevelIsRecordedAsIs) {
    bootstrapWithSeed({1, 2});
    engine::__Integer* ada = createLearner("Ada");
    // Level 1 starts in progress and level 2 not started; a loss turns both into FAILED and stores
    // its 7 steps, as there is no completion to protect.
    const std::pair<int, const char*> cases[] = {{1, "FAILED 7 0"}, {2, "FAILED 7 0"}};
    for (const auto& c : cases) {
        levels()->createStudentLevelEntry(ada, engine::__Integer::create(c.first), kLevelStateFailed, 7, 0);
        StudentLevelModel* row = rowOf(ada, c.first);
        EXPECT_EQ(std::string(row->getStatus()->getCString()) + " " +
                      std::to_string(row->getMinStepsToSolveLevel()->getValue()) + " " +
                      std::to_string(row->getMaxNumberOfStars()->getValue()),
                  c.second)
            << "level " << c.first;
    }
    // A level without a row for the learner records nothing.
    levels()->createStudentLevelEntry(ada, engine::__Integer::create(99), kLevelStateCompleted, 1, 3);
    // The two attempts come from the loop; the call for level 99 must add none.
    EXPECT_EQ(column(workingPath(), "select count(*) from StudentLevelAttempts"), std::vector<std::string>{"2"});
}

TEST_F(StudentLevelFacadeTest, BestValuesNeverMoveWithoutTheirAttempt) {
    bootstrapWithSeed({1});
    engine::__Integer* ada = createLearner("Ada");
    runSql(workingPath(),
           "create trigger refuse before insert on StudentLevelAttempts begin select raise(abort, 'no'); end;");
    // The trigger makes the attempt's insert fail. The facade has to absorb that error and log it
    // instead of letting it reach the caller.
    EXPECT_NO_THROW(levels()->createStudentLevelEntry(ada, engine::__Integer::create(1), kLevelStateCompleted, 5, 3));
    EXPECT_TRUE(logged("SQLStudentLevelFacade::createStudentLevelEntry was not saved: the working database is "
                       "unchanged: a constraint failed (constraint failed)"));
    // The row still has its starting values, so its update and the attempt's insert stand or fall
    // together. The ifnull is needed because joining text to NULL in SQL gives NULL for the whole
    // string.
    EXPECT_EQ(column(workingPath(), "select status || ' ' || ifnull(minStepsToSolveLevel, 'NULL') from StudentLevels"),
              std::vector<std::string>{"IN_PROGRESS NULL"});
    // Being back in autocommit mode shows that the failed save left no transaction open on the
    // shared connection.
    EXPECT_TRUE(getSharedDatabase().in_autocommit());
}

TEST_F(StudentLevelFacadeTest, TheNextLevelFollowsTheCurrentOneAndIsUnlocked) {
    bootstrapWithSeed({1, 2, 3});
    engine::__Integer* ada = createLearner("Ada");
    engine::__Integer* bo = createLearner("Bo");

    // 2147483647 is the largest 32-bit int, so here the highest sequence sets no limit.
    EXPECT_EQ(levels()->findNextLevelFor(ada, 2147483647), nullptr) << "no current level yet";
    EXPECT_EQ(rows(ada), std::vector<std::string>({"L1:IN_PROGRESS:0", "L2:NOT_STARTED:0", "L3:NOT_STARTED:0"}));

    levels()->setCurrentLevel(ada, rowOf(ada, 1)->getEntityId());
    struct Step {
        int highestSequence;
        const char* expectedCode;
    };
    // Asking twice gives L2 both times, because finding the next level unlocks it without making
    // it current. With a highest sequence of 1, L2 at sequence 2 is out of range and the result is
    // null.
    const Step steps[] = {{2147483647, "L2"}, {2147483647, "L2"}, {1, nullptr}};
    for (const Step& step : steps) {
        StudentLevelModel* next = levels()->findNextLevelFor(ada, step.highestSequence);
        if (!step.expectedCode) {
            EXPECT_EQ(next, nullptr);
            continue;
        }
        ASSERT_NE(next, nullptr);
        EXPECT_STREQ(next->getLevel()->getCode()->getCString(), step.expectedCode);
        EXPECT_STREQ(next->getStatus()->getCString(), "IN_PROGRESS");
    }
    EXPECT_EQ(rows(ada), std::vector<std::string>({"L1:IN_PROGRESS:1", "L2:IN_PROGRESS:0", "L3:NOT_STARTED:0"}));

    // L3 is still not started at this point, so a level can be made current without being unlocked
    // first.
    levels()->setCurrentLevel(ada, rowOf(ada, 3)->getEntityId());
    EXPECT_EQ(levels()->findNextLevelFor(ada, 2147483647), nullptr) << "the current level is the last";
    EXPECT_EQ(rows(bo), std::vector<std::string>({"L1:IN_PROGRESS:0", "L2:NOT_STARTED:0", "L3:NOT_STARTED:0"}));
}

TEST_F(StudentLevelFacadeTest, OnlyOneLevelOfALearnerIsCurrent) {
    bootstrapWithSeed({1, 2, 3});
    engine::__Integer* ada = createLearner("Ada");
    engine::__Integer* bo = createLearner("Bo");
    levels()->setCurrentLevel(bo, rowOf(bo, 1)->getEntityId());

    // The order moves the current level forward, then back to the first, so the old flag has to be
    // cleared in both directions.
    for (int level : {2, 3, 1}) {
        levels()->setCurrentLevel(ada, rowOf(ada, level)->getEntityId());
        StudentLevelModel* current = levels()->getCurrentLevel(ada);
        ASSERT_NE(current, nullptr);
        EXPECT_TRUE(current->isCurrentLevel());
        EXPECT_EQ(current->getLevel()->getEntityId()->getValue(), level);
        // Counted in the table itself, since getCurrentLevel returns a single row and would not
        // reveal a second one still flagged.
        EXPECT_EQ(column(workingPath(), "select count(*) from StudentLevels where isCurrent = 1 and studentId = " +
                                            std::to_string(ada->getValue())),
                  std::vector<std::string>{"1"});
    }
    EXPECT_EQ(levels()->getCurrentLevel(bo)->getLevel()->getEntityId()->getValue(), 1) << "other learners untouched";
}

TEST_F(StudentLevelFacadeTest, RowsComeInLevelSequenceOrderAndLeaveOutMissingLevels) {
    bootstrapWithSeed({30, 10, 20});
    engine::__Integer* ada = createLearner("Ada");
    // Sequences 30, 10 and 20 put level 2 first, then 3, then 1. The gaps between them do not
    // matter, only their order.
    EXPECT_EQ(rows(ada), std::vector<std::string>({"L2:IN_PROGRESS:0", "L3:NOT_STARTED:0", "L1:NOT_STARTED:0"}));
    runSql(workingPath(), "delete from Levels where entityId = 3;");
    EXPECT_EQ(rows(ada), std::vector<std::string>({"L2:IN_PROGRESS:0", "L1:NOT_STARTED:0"}));

    StudentLevelModel* row = levels()->findByEntityId(rowOf(ada, 1)->getEntityId());
    ASSERT_NE(row, nullptr);
    // Level 1 has the highest sequence, 30, so it is the last level and still locked despite
    // having the lowest id.
    EXPECT_TRUE(row->isNotStarted());
    EXPECT_FALSE(row->isCompleted());
    EXPECT_FALSE(row->isCurrentLevel());
    EXPECT_EQ(row->getStudent()->getEntityId()->getValue(), ada->getValue());
    // A level that was not completed reads back a completion date of zero, through a non-null
    // object that can be dereferenced.
    EXPECT_EQ(row->getCompletionDate()->getValue(), 0.0);
}
