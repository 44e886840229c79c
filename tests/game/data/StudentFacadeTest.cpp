/*
 * Checks how learners are created, found, regraded and deleted, both through the models the facade
 * returns and through SQL run directly on the working database. The fixture records the
 * notifications for a created learner, an updated learner and a raised event, and the tests
 * compare their number, order and contents. Failing and unknown input is covered too, with the
 * rule that a learner and its level rows are stored together or not at all.
 */
#include "game/base/SharedConstants.h"
#include "game/data/GradeModel.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/UserModel.h"
#include "tests/game/data/DataTestSupport.h"

using namespace datatest;

namespace {

class StudentFacadeTest : public DatabaseTest {
public:
    void SetUp() override {
        DatabaseTest::SetUp();
        // Under this seed a new learner gets three level rows, and the counts in the tests below
        // rely on that.
        bootstrapWithSeed({1, 2, 3});
        for (const std::string& name : {std::string(kNotificationStudentCreated->getCString()),
                                        std::string(kNotificationStudentUpdated->getCString()),
                                        kNotificationRaiseEvent}) {
            // Observing starts after the bootstrap, so posted holds only what the test itself
            // causes.
            observe(name);
        }
    }
    static StudentFacade* students() { return StudentFacade::getInstance(); }
    static engine::__String* text(const char* value) { return engine::__String::create(value); }

    // The text entries of a "RaiseEvent" dictionary, as "key=value" in key order.
    static std::vector<std::string> entries(engine::Ref* object) {
        auto* event = static_cast<engine::__Dictionary*>(object);
        std::vector<std::string> values;
        engine::__Array* keys = event->allKeys();
        // The test on keys covers a dictionary that returns no key array; the result is then
        // empty.
        for (ssize_t i = 0; keys && i < keys->count(); ++i) {
            const char* key = static_cast<engine::__String*>(keys->getObjectAtIndex(i))->getCString();
            values.push_back(std::string(key) + "=" +
                             static_cast<engine::__String*>(event->objectForKey(key))->getCString());
        }
        // The dictionary promises no order, so the entries are sorted to be comparable with a
        // fixed list.
        std::sort(values.begin(), values.end());
        return values;
    }
};

} // namespace

TEST_F(StudentFacadeTest, FetchOrCreateMakesANewLearnerWithItsLevelsAndAnnouncesIt) {
    // The number is the id of a grade row, not its code: row 6 carries the code "KG" checked
    // below.
    StudentModel* ada = students()->fetchOrCreateStudent(text("Ada"), 6);

    ASSERT_NE(ada, nullptr);
    EXPECT_TRUE(ada->isNew());
    for (engine::__String* name : {ada->getFirstname(), ada->getLastname(), ada->getLogin()}) {
        EXPECT_STREQ(name->getCString(), "Ada");
    }
    // The model gives empty text for both fields, while the row holds null. The query uses ifnull
    // because joining a null with || would make the whole result null.
    EXPECT_STREQ(ada->getGender()->getCString(), "");
    EXPECT_STREQ(ada->getRemoteId()->getCString(), "");
    EXPECT_EQ(column(workingPath(), "select ifnull(gender, 'NULL') || ifnull(remoteId, 'NULL') from Students"),
              std::vector<std::string>{"NULLNULL"});
    ASSERT_NE(ada->getGrade(), nullptr);
    EXPECT_STREQ(ada->getGrade()->getCode()->getCString(), "KG");
    ASSERT_NE(ada->getPrimaryCoach(), nullptr);
    EXPECT_EQ(StudentLevelFacade::getInstance()->fetchAllForStudent(ada->getEntityId())->count(), 3);

    // The order matters: first the notification with the new id, then the event with its text
    // entries.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].name, "kStudentCreated");
    EXPECT_EQ(static_cast<engine::__Integer*>(posted[0].object)->getValue(), ada->getEntityId()->getValue());
    EXPECT_EQ(posted[1].name, "RaiseEvent");
    EXPECT_EQ(entries(posted[1].object),
              std::vector<std::string>({"EventName=StudentCreated", "Grade=KG", "Login=Ada"}));

    posted.clear();
    // "ADA" finds the learner stored as "Ada", so nothing is created or announced and the same id
    // comes back.
    StudentModel* again = students()->fetchOrCreateStudent(text("ADA"), 1);
    EXPECT_FALSE(again->isNew());
    EXPECT_EQ(again->getEntityId()->getValue(), ada->getEntityId()->getValue());
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(students()->countAllStudents(), 1);
}

TEST_F(StudentFacadeTest, LoginLookUpIgnoresOnlyAsciiLetterCase) {
    students()->createStudent(text("Zoë Ann"), 1);
    // The letter ë is outside ASCII and is compared as it stands: "ZOë ANN" is found, "ZOË ANN" is
    // not. An empty login finds nobody.
    const std::pair<const char*, bool> lookups[] = {
        {"Zoë Ann", true}, {"zoë ann", true}, {"ZOë ANN", true}, {"ZOË ANN", false}, {"Zoe Ann", false}, {"", false},
    };
    for (const auto& lookup : lookups) {
        EXPECT_EQ(students()->fetchStudentByLogin(text(lookup.first)) != nullptr, lookup.second) << lookup.first;
    }
}

// No grade row has the id 42. The learner is created and announced all the same, and the event
// leaves the Grade entry out instead of sending it empty.
TEST_F(StudentFacadeTest, ALearnerWithoutAGradeRowRaisesItsEventWithTheLoginOnly) {
    students()->fetchOrCreateStudent(text("Bo"), 42);
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(entries(posted[1].object), std::vector<std::string>({"EventName=StudentCreated", "Login=Bo"}));
}

TEST_F(StudentFacadeTest, ListsAndCounts) {
    EXPECT_EQ(students()->countAllStudents(), 0);
    // With no learners the list is an empty array, not a null pointer.
    EXPECT_EQ(students()->fetchAllStudents()->count(), 0);
    for (const char* name : {"Ada", "Bo", "Cy"}) students()->createStudent(text(name), 1);
    EXPECT_EQ(students()->countAllStudents(), 3);
    engine::__Array* all = students()->fetchAllStudents();
    ASSERT_EQ(all->count(), 3);
    // Index 2 is the third learner created, so the list follows the order of creation.
    EXPECT_STREQ(static_cast<StudentModel*>(all->getObjectAtIndex(2))->getLogin()->getCString(), "Cy");
}

TEST_F(StudentFacadeTest, DeletingALearnerTakesItsLevelsAndAttemptsAndNothingElse) {
    StudentModel* ada = students()->createStudent(text("Ada"), 1);
    StudentModel* bo = students()->createStudent(text("Bo"), 1);
    for (StudentModel* learner : {ada, bo}) {
        // Completing level 1 changes the level row the learner already has and adds one attempt.
        // Both learners together then have 6 level rows and 2 attempts.
        StudentLevelFacade::getInstance()->createStudentLevelEntry(learner->getEntityId(), engine::__Integer::create(1),
                                                                   kLevelStateCompleted, 10, 2);
    }

    // The login is matched without regard to case here as well, and an unknown login changes
    // nothing. What remains is 1 learner, 3 level rows and 1 attempt, read as "1/3/1".
    students()->deleteStudent(text("ada"));
    students()->deleteStudent(text("nobody"));

    const std::string counts = "select (select count(*) from Students) || '/' || (select count(*) from StudentLevels) "
                               "|| '/' || (select count(*) from StudentLevelAttempts)";
    EXPECT_EQ(column(workingPath(), counts), std::vector<std::string>{"1/3/1"});
    // The counts alone would also fit if the wrong rows had gone, so the owner of the remaining
    // ones is checked.
    EXPECT_EQ(column(workingPath(), "select distinct studentId from StudentLevels"),
              std::vector<std::string>{std::to_string(bo->getEntityId()->getValue())});
}

TEST_F(StudentFacadeTest, RegradingUpdatesTheRowAndAnnouncesItEvenWithoutARow) {
    StudentModel* ada = students()->createStudent(text("Ada"), 1);
    posted.clear();

    struct Case {
        const char* what;
        engine::__Integer* student;
        // The base type, because a grade id may arrive as an integer or as text.
        engine::Ref* grade;
        // Null marks the case where no learner is found and none is returned.
        const char* expectedCode;
    };
    const Case cases[] = {
        {"an integer grade id", ada->getEntityId(), engine::__Integer::create(2), "2"},
        {"a text grade id", ada->getEntityId(), engine::__String::create("6"), "KG"},
        {"a learner without a row", engine::__Integer::create(999), engine::__Integer::create(1), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        posted.clear();
        StudentModel* updated = students()->updateStudentGrade(c.student, c.grade);
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].name, "kStudentUpdated");
        // Compares pointers: the notification passes on the very id object the caller gave, even
        // when no row has that id.
        EXPECT_EQ(posted[0].object, c.student);
        if (!c.expectedCode) {
            EXPECT_EQ(updated, nullptr);
            continue;
        }
        ASSERT_NE(updated, nullptr);
        EXPECT_STREQ(updated->getGrade()->getCode()->getCString(), c.expectedCode);
    }
    // None of the updates, including the one that matched no row, may leave a transaction open on
    // the shared connection.
    EXPECT_TRUE(getSharedDatabase().in_autocommit());
}

// A trigger refuses every insert into StudentLevels, so creating Bo fails partway. The learner's
// own row must be taken back too, which is why the count stays at 1.
TEST_F(StudentFacadeTest, AFailedCreationLeavesNoHalfWrittenLearner) {
    students()->createStudent(text("Ada"), 1);
    // The level rows of the next learner cannot be written.
    runSql(workingPath(), "create trigger refuse before insert on StudentLevels begin select raise(abort, 'no'); end;");
    EXPECT_EQ(students()->createStudent(text("Bo"), 1), nullptr);
    // The log gives SQLite's general text for the code; the trigger's own message "no" does not
    // appear in it.
    EXPECT_TRUE(logged("SQLStudentFacade::createStudent was not saved: the working database is unchanged: a "
                       "constraint failed (constraint failed)"));
    EXPECT_EQ(posted.size(), 1u) << "no learner to announce but Ada";
    EXPECT_EQ(students()->countAllStudents(), 1);
    EXPECT_TRUE(getSharedDatabase().in_autocommit());

    // With the trigger gone the same call succeeds, so the failure has left nothing behind that
    // blocks later writes.
    runSql(workingPath(), "drop trigger refuse;");
    students()->createStudent(text("Bo"), 1);
    EXPECT_EQ(students()->countAllStudents(), 2);
}
