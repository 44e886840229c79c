/*
 * Checks which parts of the session outlast a run of the game and which end with it. The active
 * learner and the language are written to the settings file, the music lives in the session object
 * alone, and the parent's address is kept in the Users table. Most tests change something through
 * the session, call restart(), and then look at the settings or at a new session. Restarting also
 * empties the autorelease pool, so models made earlier must be retained, or their values copied,
 * to be used afterwards.
 */
#include "engine/platform/UserDefault.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/UserFacade.h"
#include "tests/game/data/DataTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <sqlite3.h>

#include <functional>

using namespace datatest;

namespace {

// The session over settings in the test's own folder and a learner database
// made from a seed. restart() stands for a new run of the game: a new
// session object and settings read again from their file.
class SessionTest : public DatabaseTest {
public:
    // The base prepares the test's surroundings first. Both singletons outlive a single test in
    // the same process, so whatever an earlier one left is dropped before the seed is laid out.
    void SetUp() override {
        DatabaseTest::SetUp();
        engine::UserDefault::destroyInstance();
        dropSession();
        bootstrapWithSeed();
    }

    // The reverse of SetUp: the singletons go while the base's surroundings still exist.
    void TearDown() override {
        dropSession();
        engine::UserDefault::destroyInstance();
        DatabaseTest::TearDown();
    }

    // getInstance makes a session when there is none, so there is always an object to release and
    // a second call in a row does no harm.
    static void dropSession() {
        // The destructor forgets the instance; the next getInstance makes a new one.
        Session::getInstance()->release();
    }

    static void restart() {
        // Frees the objects held only by the pool, so nothing from the previous run is carried
        // over by a leftover reference.
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        dropSession();
        engine::UserDefault::destroyInstance();
    }

    static Session* session() { return Session::getInstance(); }
    static engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }

    // Makes a learner in grade 1. The pointer lasts only until the next restart() unless the
    // caller retains it. The check is an EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    StudentModel* learner(const char* login) {
        StudentModel* made = StudentFacade::getInstance()->createStudent(engine::__String::create(login), 1);
        EXPECT_NE(made, nullptr);
        return made;
    }
};

TEST_F(SessionTest, TheActiveLearnerIsStoredAndReadBackLazilyAfterARestart) {
    observe("active_user_changed");
    EXPECT_FALSE(session()->hasActiveStudent());
    // Without an active learner the id is an object holding 0, not a null pointer, while the
    // learner itself is null.
    EXPECT_EQ(session()->getActiveStudentId()->getValue(), 0);
    EXPECT_EQ(session()->getActiveStudent(), nullptr);

    StudentModel* ada = learner("Ada");
    session()->setActiveStudent(ada);
    ASSERT_EQ(posted.size(), 1u);
    // The notification carries no learner, so an observer has to ask the session who is active
    // now.
    EXPECT_EQ(posted[0].object, nullptr);
    // Copied to an int because the model may not survive the restart.
    const int id = ada->getEntityId()->getValue();
    ASSERT_GT(id, 0);

    restart();
    // The stored values, as a new run finds them in the settings file.
    EXPECT_EQ(settings()->getIntegerForKey("studentId", -7), id);
    EXPECT_EQ(settings()->getStringForKey("studentLogin", ""), "Ada");
    EXPECT_EQ(settings()->getStringForKey("studentFirstName", ""), "Ada");
    EXPECT_EQ(settings()->getStringForKey("studentLastName", ""), "Ada");

    // This session object is new and was told nothing, so its answers come from what the previous
    // run stored.
    EXPECT_TRUE(session()->hasActiveStudent());
    EXPECT_EQ(session()->getActiveStudentId()->getValue(), id);
    EXPECT_STREQ(session()->getActiveStudentLogin()->getCString(), "Ada");
    EXPECT_STREQ(session()->getActiveStudentFirstName()->getCString(), "Ada");
    ASSERT_NE(session()->getActiveStudent(), nullptr);
    EXPECT_STREQ(session()->getActiveStudent()->getLogin()->getCString(), "Ada");
}

TEST_F(SessionTest, ClearingForgetsTheLearnerHereAndInTheSettings) {
    struct Case {
        const char* what;
        std::function<void()> clear;
        // Whether the learner is expected to be gone, both in this run and after the next restart.
        bool cleared;
    };
    // The login is compared with its exact letter case: "bea" leaves Bea active, although the
    // look-up by login in StudentFacade ignores ASCII case. A null login leaves her active too,
    // while a null learner clears.
    const Case cases[] = {
        {"clear", [] { session()->clearActiveStudent(); }, true},
        {"clear if the login is the active one",
         [] { session()->clearActiveStudentIfLogin(engine::__String::create("Bea")); }, true},
        {"clear if the login is another",
         [] { session()->clearActiveStudentIfLogin(engine::__String::create("bea")); }, false},
        {"clear if no login is given", [] { session()->clearActiveStudentIfLogin(nullptr); }, false},
        {"a null learner", [] { session()->setActiveStudent(nullptr); }, true},
    };
    StudentModel* bea = learner("Bea");
    bea->retain(); // kept across the restarts
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set again for each case, so that none depends on what the one before it cleared.
        session()->setActiveStudent(bea);
        restart(); // the login is then only in the settings
        c.clear();
        EXPECT_EQ(session()->hasActiveStudent(), !c.cleared);
        restart();
        // The same check on a new session shows whether the change reached the settings file and
        // not just the object.
        EXPECT_EQ(session()->hasActiveStudent(), !c.cleared);
        EXPECT_STREQ(session()->getActiveStudentLogin()->getCString(), c.cleared ? "" : "Bea");
        EXPECT_STREQ(session()->getActiveStudentFirstName()->getCString(), c.cleared ? "" : "Bea");
        EXPECT_EQ(session()->getActiveStudentId()->getValue(), c.cleared ? 0 : bea->getEntityId()->getValue());
        for (const char* key : {"studentId", "studentLogin", "studentFirstName", "studentLastName"}) {
            // The default comes back only for a key without a stored value, so clearing has to
            // remove the entries; empty text or a stored 0 would fail here.
            EXPECT_EQ(settings()->getStringForKey(key, "missing") == "missing", c.cleared) << key;
        }
    }
    bea->release();
}

// While the game plays on the seed in memory (another program holds the
// file), a learner made active or the active learner cleared holds for the
// run only: the settings keep naming the file's learner, and once the file
// is open again the session reads them back.
TEST_F(SessionTest, BehindAnotherProgramsLockTheActiveLearnerChangesForTheRunOnly) {
    const struct {
        const char* what;
        std::function<void()> change;
        // Empty text stands for no active learner, which is also what the check on
        // hasActiveStudent derives from it.
        const char* activeLogin; // for the rest of the run
    } cases[] = {
        {"a learner of the seed in memory made active",
         [] { session()->setActiveStudent(StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create("learner"), 1)); },
         "learner"},
        {"the active learner cleared", [] { session()->clearActiveStudent(); }, ""},
        {"the active learner cleared by its login",
         [] { session()->clearActiveStudentIfLogin(engine::__String::create("Ada")); }, ""},
    };
    // Kept as a number, since the loop restarts several times. Each pass ends with Ada active
    // again, which is the state the next one starts from.
    const int ada = learner("Ada")->getEntityId()->getValue();
    session()->setActiveStudent(StudentFacade::getInstance()->findByEntityId(engine::__Integer::create(ada)));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The game's own connection has to be closed first, or the other one could not take its
        // exclusive lock.
        closeTheGamesConnection();
        sqlite3* other = holdWorkingCopy("PRAGMA locking_mode=EXCLUSIVE; begin exclusive;");
        // With no waiting time the bootstrap gives up on the locked file at once and goes on in
        // memory.
        setDatabaseBusyTimeout(0);
        restart();
        bootstrapDatabase(false);
        // The checks that follow mean something only if the fallback took place, so the test stops
        // here otherwise.
        ASSERT_TRUE(learnerDatabaseState().inMemory);

        c.change();
        EXPECT_STREQ(session()->getActiveStudentLogin()->getCString(), c.activeLogin);
        EXPECT_STREQ(session()->getActiveStudentFirstName()->getCString(), c.activeLogin);
        EXPECT_EQ(session()->hasActiveStudent(), *c.activeLogin != '\0');

        // The next launch, the lock gone, opens on the file's learner.
        sqlite3_close(other);
        setDatabaseBusyTimeout(3000);
        restart();
        // Read before the database is opened again, so these are the values the in-memory run left
        // in the settings.
        EXPECT_EQ(settings()->getIntegerForKey("studentId", -7), ada);
        EXPECT_EQ(settings()->getStringForKey("studentLogin", ""), "Ada");
        bootstrapDatabase(false);
        ASSERT_FALSE(learnerDatabaseState().inMemory);
        ASSERT_NE(session()->getActiveStudent(), nullptr);
        EXPECT_STREQ(session()->getActiveStudent()->getLogin()->getCString(), "Ada");
    }
}

// The id 0 is what the session reports when nobody is active, so it cannot name a learner. The
// login is filled in to show that the id alone decides.
TEST_F(SessionTest, ALearnerWithIdZeroIsNeverActive) {
    StudentModel* zero = StudentModel::create();
    zero->setEntityId(engine::__Integer::create(0));
    zero->setLogin(engine::__String::create("Zed"));
    session()->setActiveStudent(zero);
    EXPECT_FALSE(session()->hasActiveStudent());
    restart();
    EXPECT_FALSE(session()->hasActiveStudent());
    EXPECT_EQ(session()->getActiveStudent(), nullptr);
}

TEST_F(SessionTest, TheLanguageIsEnglishUntilChosenAndEnglishIsStoredOnTheFirstRead) {
    // Has to come before the session is asked, because that first question is what stores the
    // default.
    EXPECT_EQ(settings()->getStringForKey("selectedLanguage", "none"), "none");
    EXPECT_STREQ(session()->getSelectedLanguage()->getCString(), "en-US");
    restart();
    EXPECT_EQ(settings()->getStringForKey("selectedLanguage", "none"), "en-US");

    session()->setSelectedLanguage(engine::__String::create("pt-BR"));
    restart();
    EXPECT_STREQ(session()->getSelectedLanguage()->getCString(), "pt-BR");
}

TEST_F(SessionTest, TheMusicIsRememberedForTheRunOnly) {
    EXPECT_STREQ(session()->getCurrentMusic()->getCString(), "");
    session()->setCurrentMusic(engine::__String::create("Assets/audio/music/home.mp3"));
    // A null path is ignored and the earlier one stays; it does not clear the music.
    session()->setCurrentMusic(nullptr);
    EXPECT_STREQ(session()->getCurrentMusic()->getCString(), "Assets/audio/music/home.mp3");
    restart();
    EXPECT_STREQ(session()->getCurrentMusic()->getCString(), "");
}

// The zone name must match exactly: the trailing space in the last entry is enough to fall back to
// CORE. All four zones are put to one session and the answer changes with them, so it is worked
// out on each call and not remembered.
TEST_F(SessionTest, TheCurriculumFollowsTheTimeZone) {
    for (const auto& zone : {std::make_pair("Asia/Kolkata", "CBSE"), std::make_pair("Asia/Calcutta", "CBSE"),
                             std::make_pair("Europe/London", "CORE"), std::make_pair("Asia/Kolkata ", "CORE")}) {
        testsupport::ScopedEnv tz("TZ", zone.first);
        EXPECT_EQ(session()->getCurriculum(), zone.second) << zone.first;
    }
}

TEST_F(SessionTest, TheParentEmailIsSetAndResetThroughTheParentUser) {
    observe("UserIdentifiedByEmail");
    EXPECT_EQ(session()->getParentEmail(), ""); // the placeholder is no address

    // Emptied so that the search for the address at the end of this part covers only the lines
    // logged from here on.
    log.clear();
    // The second argument is the consent to offers, stored as isWithOffers 1, while isVerified
    // stays 0.
    session()->setParentEmail(engine::__String::create("parent@example.org"), true);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].object, nullptr);
    EXPECT_TRUE(logged("Set of subscription finished!"));
    EXPECT_EQ(column(workingPath(), "select email || '/' || isWithOffers || '/' || isVerified from Users"),
              std::vector<std::string>{"parent@example.org/1/0"});
    EXPECT_EQ(session()->getParentEmail(), "parent@example.org");
    // The address must not appear in the log, so every line is searched for its domain.
    for (const std::string& line : log) EXPECT_EQ(line.find("example.org"), std::string::npos) << line;

    session()->resetParentEmail();
    // Resetting puts the placeholder back into the row and sets the offers to 0. The session then
    // reports the placeholder as empty text, as it did at the start.
    const std::string placeholder = UserFacade::getInstance()->getOrCreateParentUser()->getDummyEmail()->getCString();
    EXPECT_EQ(column(workingPath(), "select email || '/' || isWithOffers from Users"),
              std::vector<std::string>{placeholder + "/0"});
    EXPECT_EQ(session()->getParentEmail(), "");
    // Still the one notification from setting the address; the reset posts none.
    EXPECT_EQ(posted.size(), 1u);
}

} // namespace
