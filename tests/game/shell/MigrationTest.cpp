/*
 * Runs MFMigrationManager, and in the last two tests AppMigrator, against the fixture's settings
 * store, then checks the stored version record, how often the actions ran and the reason of an
 * exception. Constructing a manager already writes a missing record, so a test that needs an older
 * starting point stores it first. A migration is expected to run when its version lies above the
 * record and not above the app version, and it then moves the record up. restart() stands for the
 * next launch, with the settings kept, which is how the tests show that a finished migration stays
 * finished.
 */
#include "game/shell/AppMigrator.h"
#include "game/shell/MFMigrationManager.h"
#include "game/data/UserFacade.h"
#include "tests/game/shell/LaunchTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace launchtest;

namespace {

class MigrationTest : public AppDataTest {
public:
    // Registers version on a manager and gives the exception's reason, or
    // "" when none was raised; counts runs of the action.
    static std::string attempt(MFMigrationManager& manager, const std::string& version, int* runs = nullptr) {
        try {
            // The pointer is captured by value, so a null runs means the run goes uncounted, and a
            // counter passed in must still exist when the action is called.
            manager.whenMigratingToVersion(version, [runs] {
                if (runs) ++*runs;
            });
        } catch (const MigrationException& error) {
            // A non-fatal check: a wrong name is reported, yet the reason is still returned for
            // the caller to compare.
            EXPECT_STREQ(error.name(), "Migration Exception");
            return error.what();
        }
        return "";
    }

    // A missing key and a stored empty string both come back as "", so this cannot tell them
    // apart.
    std::string stored(const char* key) { return settings()->getStringForKey(key, ""); }
};

TEST_F(MigrationTest, VersionsFollowThePatternAndCompareGroupByGroup) {
    struct Case {
        const char* version;
        bool valid;
    };
    // Two digits in a group pass ("10.10.10") and three fail ("4.100"). A suffix needs a digit
    // after its hyphen, and three are too many. The row ending in a newline matters because some
    // regex dialects let an end anchor match just before a final newline.
    const Case cases[] = {{"4.9", true},   {"4.9-1", true},    {"5.0", true},   {"10.10.10", true},
                          {"4.9.1", true}, {"4", false},       {"4.9a", false}, {"4.100", false},
                          {"4.9-", false}, {"4.9-123", false}, {".4", false},   {"", false},
                          {"4..9", false}, {" 4.9", false},    {"4.9\n", false}};
    for (const Case& c : cases)
        EXPECT_EQ(MFMigrationManager::isValidVersion(c.version), c.valid) << c.version;

    struct Order {
        const char* lower;
        const char* higher;
    };
    // "4.9" against "4.10" fails under a plain text comparison, where '9' sorts after '1'; as
    // numbers 9 is below 10. Where one version runs out of groups first, it is the lower one, so
    // "" sorts even below "0.0".
    const Order orders[] = {{"4.9", "4.10"}, {"4.9", "4.9.1"}, {"", "0.0"},        {"4.9", "4.9-1"},
                            {"4.8", "4.9"},  {"4.9", "5.0"},   {"4.9-1", "4.9-2"}, {"9.9", "10.0"}};
    for (const Order& o : orders) {
        // Just the sign of the result is checked, and in both directions, so a comparison that
        // ignored the order of its arguments would fail here.
        EXPECT_LT(MFMigrationManager::compareVersions(o.lower, o.higher), 0) << o.lower << " < " << o.higher;
        EXPECT_GT(MFMigrationManager::compareVersions(o.higher, o.lower), 0) << o.higher << " > " << o.lower;
    }
    // Groups count as numbers: 09 and 9 are the same 9, so the leading zero makes no difference.
    EXPECT_EQ(MFMigrationManager::compareVersions("4.09", "4.9"), 0);
}

TEST_F(MigrationTest, AFreshInstallationRecordsItsVersionAndNeverRunsOlderMigrations) {
    int runs = 0;
    {
        MFMigrationManager manager;
        EXPECT_EQ(manager.currentVersion(), "5.0");
        EXPECT_EQ(stored("MFMigrationManagerLastVersionKey"), "5.0");
        // The record was set to 5.0 on construction, and 4.9 lies below it, so the migration is
        // skipped without an exception.
        EXPECT_EQ(attempt(manager, "4.9", &runs), "");
    }
    restart();
    MFMigrationManager again;
    EXPECT_EQ(attempt(again, "4.9", &runs), "");
    EXPECT_EQ(runs, 0);
    // The skipped 4.9 must not pull the record down, or later launches would start from a version
    // the device is already past.
    EXPECT_EQ(stored("MFMigrationManagerLastVersionKey"), "5.0");
}

TEST_F(MigrationTest, AStoredInitialVersionIsWhereAFreshRecordStarts) {
    // Must be stored before the manager is built. The record then starts at 4.5 instead of the
    // app's 5.0, so 4.9 falls between the two and runs once.
    settings()->setStringForKey("MFMigrationManagerInitialVersionKey", "4.5");
    int runs = 0;
    MFMigrationManager manager;
    EXPECT_EQ(stored("MFMigrationManagerLastVersionKey"), "4.5");
    EXPECT_EQ(attempt(manager, "4.9", &runs), "");
    EXPECT_EQ(runs, 1);
}

TEST_F(MigrationTest, AMigrationRunsOnceWhenTheDeviceMovesPastItsVersion) {
    // Declared outside the block below, so it outlives the manager that holds a pointer to it.
    struct Recorder : MFMigrationManagerDelegate {
        std::vector<std::string> versions;
        void migrationManagerDidMigrateToVersion(MFMigrationManager*, const std::string& v) override {
            versions.push_back(v);
        }
    } delegate;
    settings()->setStringForKey("MFMigrationManagerLastVersionKey", "4.8");
    int runs = 0;
    {
        MFMigrationManager manager;
        manager.setDelegate(&delegate);
        EXPECT_EQ(attempt(manager, "4.9", &runs), "");
        EXPECT_EQ(attempt(manager, "4.10", &runs), "");
    }
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(delegate.versions, (std::vector<std::string>{"4.9", "4.10"}));
    // The record goes from 4.8 to 4.9 to 4.10. The second step happens just because 10 is compared
    // as a number.
    EXPECT_EQ(stored("MFMigrationManagerLastVersionKey"), "4.10");
    restart();
    MFMigrationManager again;
    EXPECT_EQ(attempt(again, "4.9", &runs), "");
    EXPECT_EQ(attempt(again, "4.10", &runs), "");
    EXPECT_EQ(runs, 2);
}

TEST_F(MigrationTest, MistakesInTheListOfMigrationsRaiseAMigrationException) {
    struct Case {
        const char* current;
        std::vector<const char*> versions; // registered in order; the last one fails
        const char* reason;
    };
    const Case cases[] = {
        {"5.0",
         {"4.9a"},
         "Invalid version string \"4.9a\", see regex and spec for appropriate version format"},
        {"5.0", {"4"}, "Invalid version string \"4\", see regex and spec for appropriate version format"},
        {"4.8",
         {"4.9"},
         "Cannot run migration for a version (4.9) that is bigger than the current app version (4.8)"},
        {"5.0",
         {"4.9", "4.8"},
         "Migration version 4.8 is defined after version 4.9, which is not permitted!"},
        {"5.0",
         {"4.9", "4.9"},
         "Migration version 4.9 is defined after version 4.9, which is not permitted!"},
    };
    for (const Case& c : cases) {
        restart();
        // A low record keeps the 4.8 and 4.9 rows from being skipped as already done, so the
        // mistake itself is what decides the outcome.
        settings()->setStringForKey("MFMigrationManagerLastVersionKey", "1.0");
        // The app version is passed in here, which lets a row pretend to be app 4.8 facing a 4.9
        // migration. The empty name uses the record key without a suffix.
        MFMigrationManager manager("", c.current);
        int runs = 0;
        for (size_t i = 0; i + 1 < c.versions.size(); ++i)
            EXPECT_EQ(attempt(manager, c.versions[i], &runs), "");
        // back() needs at least one version in the row. The failing one must not run its action:
        // {"4.9", "4.8"} leaves runs at 1, and a row with a single version leaves it at 0.
        EXPECT_EQ(attempt(manager, c.versions.back(), &runs), c.reason) << c.versions.back();
        EXPECT_EQ(runs, static_cast<int>(c.versions.size()) - 1) << c.versions.back();
    }
    // A suffix does not count towards the version it belongs to.
    MFMigrationManager manager("", "4.9");
    // compareVersions puts 4.9-1 above 4.9, so comparing the full string with the app version
    // would raise the "bigger than the current app version" exception.
    EXPECT_EQ(attempt(manager, "4.9-1"), "");
}

TEST_F(MigrationTest, NamedManagersKeepTheirOwnRecordAndResetForgetsIt) {
    settings()->setStringForKey("MFMigrationManagerLastVersionKey", "4.8");
    MFMigrationManager named("extra", "5.0");
    EXPECT_EQ(stored("MFMigrationManagerLastVersionKey-extra"), "5.0");
    EXPECT_EQ(stored("MFMigrationManagerLastVersionKey"), "4.8");
    named.reset();
    // With the record back at "", which sorts below 4.9, the same manager object runs the
    // migration without being built again.
    EXPECT_EQ(named.lastMigrationVersion(), "");
    int runs = 0;
    EXPECT_EQ(attempt(named, "4.9", &runs), "");
    EXPECT_EQ(runs, 1);
}

TEST_F(MigrationTest, TheMigrationTo4_9CopiesTheRealEmailAndTheLearnersToTheSharedStore) {
    bootstrapWithSeed();
    learner("Ada", 1);
    StudentModel* bo = learner("Bo", 2);
    learner("Cy", 6);
    Session::getInstance()->setActiveStudent(bo);
    UserFacade::getInstance()->updateEmail(engine::__String::create("parent@example.org"), 1);
    // Without this record the installation would count as fresh, start at the app's own version
    // and skip the 4.9 migration.
    settings()->setStringForKey("MFMigrationManagerLastVersionKey", "4.8");

    AppMigrator::getInstance()->migrate();

    EXPECT_EQ(zorvanta::configuration::getConfigurationValue(zorvanta::configuration::kUserEmailKey),
              "parent@example.org");
    EXPECT_EQ(zorvanta::configuration::readSharedPasteboard(zorvanta::configuration::kUserEmailKey),
              "parent@example.org");
    // The active learner is added again last, so it is the one left active.
    EXPECT_EQ(sharedStudents(), "Ada/1/1/- Bo/2/2/a Cy/KG/6/-");
    EXPECT_EQ(settings()->getStringForKey("MFMigrationManagerLastVersionKey", ""), "4.9");
    EXPECT_TRUE(logged("###I will Run only when the app migrates to 4.9 version###"));
    EXPECT_TRUE(logged("###DONE RUNNING app migrates to 4.9 version###"));

    // Run again at the next launch: nothing changes.
    zorvanta::configuration::writeSharedPasteboard(zorvanta::configuration::kStudentsKey, "[]");
    restart();
    AppMigrator::getInstance()->migrate();
    EXPECT_EQ(zorvanta::configuration::readSharedPasteboard(zorvanta::configuration::kStudentsKey), "[]");
}

TEST_F(MigrationTest, TheMigrationTo4_9LeavesThePlaceholderEmailUnshared) {
    bootstrapWithSeed();
    settings()->setStringForKey("MFMigrationManagerLastVersionKey", "4.8");
    AppMigrator::getInstance()->migrate();
    // No updateEmail() call was made, so the address is still the seed's own, and neither the
    // configuration nor the shared store may receive it.
    EXPECT_EQ(zorvanta::configuration::getConfigurationValue(zorvanta::configuration::kUserEmailKey), "");
    EXPECT_EQ(zorvanta::configuration::readSharedPasteboard(zorvanta::configuration::kUserEmailKey), "");
    EXPECT_EQ(sharedStudents(), "");
}

} // namespace
