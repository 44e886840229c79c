/*
 * Tests put learner records and a parent email on the shared pasteboard, run
 * importSharedConfiguration and read the outcome back from the working database, the session's
 * active learner and the log. The time zone in TZ decides the region the import sees, so a test
 * that depends on it sets TZ for a scope before importing. The launch counter and the fallback to
 * shared copies are checked through AppConfiguration, without a call to the import.
 */
#include "game/shell/AppConfiguration.h"
#include "game/shell/AppService.h"
#include "game/data/UserFacade.h"
#include "tests/game/shell/LaunchTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

using namespace launchtest;
using namespace zorvanta::configuration;

namespace {

class SharedConfigurationImportTest : public AppDataTest {
public:
    void SetUp() override {
        AppDataTest::SetUp();
        bootstrapWithSeed();
        // The parent user is created after the seeded database is up, so parentEmail() has a row
        // to read in the tests that follow.
        UserFacade::getInstance()->getOrCreateParentUser();
    }

    // Writes the shared learner list from records of "name/grade/grade_id/flags".
    static void share(const std::vector<StudentRecord>& list) {
        // The last two fields of a record are active and deleted, in that order. The list travels
        // as JSON text, so the import has to parse it.
        writeSharedPasteboard(kStudentsKey, json::serialize(StudentService::toJson(list)));
    }

    std::string activeLogin() {
        return Session::getInstance()->hasActiveStudent()
                   ? Session::getInstance()->getActiveStudentLogin()->getCString()
                   : "(none)";
    }

    // Reads the row straight from the database instead of asking a facade, so a model held in
    // memory can't hide a missing write.
    std::string gradeOf(const std::string& login) {
        const auto ids =
            datatest::column(workingPath(), "select gradeId from Students where login = '" + login + "'");
        return ids.empty() ? "(none)" : ids[0];
    }

    std::string parentEmail() {
        // Takes the first row without a filter, which works as long as the parent is the sole
        // user.
        const auto emails = datatest::column(workingPath(), "select email from Users");
        return emails.empty() ? "(none)" : emails[0];
    }
};

TEST_F(SharedConfigurationImportTest, TheUsageCounterCountsLaunchesFromTheStoredText) {
    struct Case {
        const char* stored; // null: nothing stored
        bool firstUse;
        const char* after;
    };
    // The leading number in the text counts: "7x" is read as 7 and becomes 8, while "abc" has no
    // digits, counts as 0 and becomes 1. Even so, "abc" is not a first use. The last value doesn't
    // fit a 32-bit int and ends at 2147483647 instead of wrapping.
    const Case cases[] = {{nullptr, true, "1"},
                          {"", true, "1"},
                          {"41", false, "42"},
                          {"abc", false, "1"},
                          {"7x", false, "8"},
                          {"-3", false, "-2"},
                          {"99999999999", false, "2147483647"}};
    for (const Case& c : cases) {
        restart();
        // Clears the count the previous case left behind, so the null case really has nothing
        // stored.
        settings()->deleteValueForKey(kAppUsageKey.c_str());
        if (c.stored) setConfigurationValue(kAppUsageKey, c.stored);
        EXPECT_EQ(AppConfiguration::getInstance()->isFirstUse(), c.firstUse)
            << (c.stored ? c.stored : "(none)");
        AppConfiguration::getInstance()->incrementUsage();
        EXPECT_EQ(getConfigurationValue(kAppUsageKey), c.after) << (c.stored ? c.stored : "(none)");
        // The service has to agree once the launch is counted, also in the cases that began as a
        // first use.
        EXPECT_FALSE(AppService::getInstance()->isFirstUse());
    }
}

TEST_F(SharedConfigurationImportTest, SharedLearnersBecomeLocalLearnersInTheirGrades) {
    learner("Old", 1);
    share({{"Ana", "", 0, false, false},    // no grade: KG
           {"Ben", "2", 2, true, false},    // active: the first one wins
           {"Cat", "9", 9, false, false},   // a grade this database lacks: skipped
           {"Dan", "1", 1, true, false},    // active too, but too late
           {"Old", "2", 2, false, false}}); // exists: its grade stays
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    importSharedConfiguration();
    EXPECT_EQ(logins(), (std::vector<std::string>{"Old", "Ana", "Ben", "Dan"}));
    // Ana's record carries grade id 0, yet her row gets 6, the id of KG in the seeded grades.
    EXPECT_EQ(gradeOf("Ana"), "6");
    EXPECT_EQ(gradeOf("Ben"), "2");
    EXPECT_EQ(gradeOf("Old"), "1");
    EXPECT_EQ(activeLogin(), "Ben");

    // Again, as on a return to the foreground: nothing changes.
    const auto before = datatest::column(workingPath(), "select entityId || login || gradeId from Students");
    // Comparing entityId along with login and grade also catches a learner who was deleted and
    // created again under a new id.
    importSharedConfiguration();
    EXPECT_EQ(datatest::column(workingPath(), "select entityId || login || gradeId from Students"), before);
    EXPECT_EQ(activeLogin(), "Ben");
}

TEST_F(SharedConfigurationImportTest, ADeletedRecordRemovesTheLearnerAndClearsTheActiveOne) {
    StudentModel* ana = learner("Ana", 1);
    learner("Ben", 1);
    Session::getInstance()->setActiveStudent(ana);
    share({{"Ana", "1", 1, false, true}, {"Ben", "1", 1, false, false}});
    importSharedConfiguration();
    EXPECT_EQ(logins(), (std::vector<std::string>{"Ben"}));
    EXPECT_EQ(activeLogin(), "(none)");
    // The level rows refer to the learner by id, so a removal that touched Students alone would
    // leave them orphaned.
    EXPECT_TRUE(datatest::column(workingPath(), "select count(*) from StudentLevels where studentId = " +
                                                    std::to_string(ana->getEntityId()->getValue()))[0] ==
                "0");

    // A deleted record of another learner leaves the active one alone.
    Session::getInstance()->setActiveStudent(
        StudentFacade::getInstance()->fetchStudentByLogin(engine::__String::create("Ben")));
    // Zed has no local row, so there is nothing to remove, and the session must not be cleared
    // just because a deleted record was seen.
    share({{"Zed", "1", 1, false, true}});
    importSharedConfiguration();
    EXPECT_EQ(activeLogin(), "Ben");
}

TEST_F(SharedConfigurationImportTest, TheParentEmailFollowsTheRegionAndTheRemovedMarker) {
    UserFacade::getInstance()->updateEmail(engine::__String::create("parent@example.org"), 1);
    const std::string placeholder =
        UserFacade::getInstance()->getOrCreateParentUser()->getDummyEmail()->getCString();
    {
        testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
        importSharedConfiguration();
        EXPECT_EQ(parentEmail(), "parent@example.org");
        // The marker tells a removal from a missing value: with no shared email the import above
        // kept the address, with the marker it puts the placeholder in.
        writeSharedPasteboard(kUserEmailKey, "email_removed");
        importSharedConfiguration();
        EXPECT_EQ(parentEmail(), placeholder);
    }
    UserFacade::getInstance()->updateEmail(engine::__String::create("parent@example.org"), 1);
    writeSharedPasteboard(kUserEmailKey, "other@example.org");
    testsupport::ScopedEnv london("TZ", "Europe/London");
    // Under the London zone the stored address gives way to the placeholder, and the shared one is
    // not copied into Users. AppConfiguration still reports the shared address, so the two sources
    // differ after this import.
    importSharedConfiguration();
    EXPECT_EQ(parentEmail(), placeholder);
    EXPECT_EQ(AppConfiguration::getInstance()->getUserEmail(), "other@example.org");
}

TEST_F(SharedConfigurationImportTest, TheSkipSettingLeavesLearnersAndEmailAlone) {
    UserFacade::getInstance()->updateEmail(engine::__String::create("parent@example.org"), 1);
    share({{"Ana", "1", 1, true, false}});
    writeSharedPasteboard(kUserEmailKey, "email_removed");
    // Both triggers for dropping the email are present, the marker and the London zone, so the
    // address survives only if this setting stops the import before it acts on them.
    settings()->setBoolForKey(kSkipConfigurationKey.c_str(), true);
    testsupport::ScopedEnv london("TZ", "Europe/London");
    importSharedConfiguration();
    EXPECT_TRUE(logins().empty());
    EXPECT_EQ(parentEmail(), "parent@example.org");
    EXPECT_EQ(getConfigurationValue(kStudentsKey), "");
}

TEST_F(SharedConfigurationImportTest, TheFacadeFallsBackToTheSharedCopies) {
    writeSharedPasteboard(kUserEmailKey, "shared@example.org");
    share({{"Ana", "1", 1, true, false}});
    AppConfiguration* configuration = AppConfiguration::getInstance();
    EXPECT_EQ(configuration->getUserEmail(), "shared@example.org");
    ASSERT_EQ(configuration->getStudents().size(), 1u);
    EXPECT_EQ(configuration->getStudents()[0].name, "Ana");

    configuration->addStudent("Ben", "2", 2);
    configuration->removeStudent("Ana", "1", 1);
    // Ana's record stays in the list with a deleted flag. An import needs that record to remove
    // the learner locally; a name that is simply absent removes nobody.
    EXPECT_EQ(sharedStudents(), "Ana/1/1/d Ben/2/2/a");
    configuration->setUserEmail("");
    EXPECT_EQ(readSharedPasteboard(kUserEmailKey), "email_removed");
    // The marker comes back unchanged, so a caller of getUserEmail has to tell it from a real
    // address.
    EXPECT_EQ(configuration->getUserEmail(), "email_removed");
}

TEST_F(SharedConfigurationImportTest, ADatabaseErrorDuringTheImportIsLoggedAndRaisesNothing) {
    share({{"Ana", "1", 1, false, false}});
    // The record is shared first and the table dropped afterwards, so the import has a learner to
    // look up and create, and both statements fail.
    datatest::runSql(workingPath(), "drop table Students;");
    testsupport::ScopedEnv india("TZ", "Asia/Kolkata");
    EXPECT_NO_THROW(importSharedConfiguration());
    // Matches the start of a log line only, because the database's own error text follows the
    // prefix.
    const auto seen = [this](const std::string& start) {
        return std::any_of(log.begin(), log.end(), [&start](const std::string& line) { return line.rfind(start, 0) == 0; });
    };
    EXPECT_TRUE(seen("SQLStudentFacade::fetchStudentByLogin could not be read: "));
    EXPECT_TRUE(seen("SQLStudentFacade::createStudent was not saved: "));
    // The facades log their failures themselves, so the import's own error message must not
    // appear.
    EXPECT_FALSE(seen("the shared configuration could not be imported")) << "the learner database raised nothing";
}

} // namespace
