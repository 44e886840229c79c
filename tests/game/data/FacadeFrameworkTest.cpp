/*
 * Checks what the SQL facades have in common: the query texts they build, the single instance
 * behind each interface, look-ups by id, updates, deletion, and the models they hand out. It also
 * covers the creation of the parent user and its hashed password. Tests that touch rows bootstrap
 * the scratch database first, act through a facade or a model, and compare the result with what
 * the facade or a separate SQLite connection then reads. The tests of query texts and of instances
 * need no database.
 */
#include "game/base/SharedConstants.h"
#include "game/base/ZorvantaRandom.h"
#include "game/data/GradeModel.h"
#include "game/data/LevelFacade.h"
#include "game/data/SQLLevelFacade.h"
#include "game/data/SQLStudentFacade.h"
#include "game/data/SQLStudentLevelAttemptFacade.h"
#include "game/data/SQLStudentLevelFacade.h"
#include "game/data/SQLUserFacade.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/UserFacade.h"
#include "tests/game/data/DataTestSupport.h"

#include <crypt.h>

using namespace datatest;

namespace {

// Converts between plain C++ lists and the engine's arrays. Order is kept both ways, and the
// checks of query texts and of look-ups by several ids rely on it.
class FacadeFrameworkTest : public DatabaseTest {
public:
    static engine::__Array* names(std::initializer_list<const char*> list) {
        engine::__Array* array = engine::__Array::create();
        for (const char* name : list) array->addObject(engine::__String::create(name));
        return array;
    }
    static engine::__Array* ids(std::initializer_list<int> list) {
        engine::__Array* array = engine::__Array::create();
        for (int id : list) array->addObject(engine::__Integer::create(id));
        return array;
    }
    // Each element is cast to BaseModel without a check, so the array may hold models only.
    static std::vector<int> entityIds(engine::__Array* models) {
        std::vector<int> values;
        for (ssize_t i = 0; i < models->count(); ++i) {
            values.push_back(static_cast<BaseModel*>(models->getObjectAtIndex(i))->getEntityId()->getValue());
        }
        return values;
    }
};

} // namespace

// Compares the finished statements of two facades that differ in table name, to show that the
// templates are shared.
TEST_F(FacadeFrameworkTest, TemplatesAreFilledWithTheTableName) {
    SQLStudentFacade* students = SQLStudentFacade::getSharedInstance();
    SQLStudentLevelFacade* levels = SQLStudentLevelFacade::getSharedInstance();
    // The match is exact down to the spaces, including the one at the end of the find-all query
    // and the double ones before "where" and after "set". In an update the fields take the first
    // placeholders in the order of the array, and the id takes the last.
    const std::pair<std::string, std::string> cases[] = {
        {students->getFindByEntityIdQuery(), "select * from Students where entityId = ?"},
        {students->getFindAllQuery(), "select * from Students "},
        {students->getFindWhereQuery("login = ?"), "select * from Students  where login = ?"},
        {students->getUpdateRemoteIdQuery(), "update Students set remoteId = ? where entityId = ?"},
        {students->getDeleteQuery(), "delete from Students where entityId = ?"},
        {students->getUpdateQuery(names({"gradeId"})), "update Students set  gradeId = ? where entityId = ?"},
        {levels->getUpdateQuery(names({"status", "minStepsToSolveLevel", "maxNumberOfStars"})),
         "update StudentLevels set  status = ?, minStepsToSolveLevel = ?, maxNumberOfStars = ? where entityId = ?"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.first, c.second);
}

TEST_F(FacadeFrameworkTest, EachFacadeHasOneInstanceReachedThroughItsInterface) {
    EXPECT_EQ(StudentFacade::getInstance(), StudentFacade::getInstance());
    // The cast gives the address of the interface within the concrete object, so equal pointers
    // mean that both ways lead to the same facade.
    EXPECT_EQ(StudentFacade::getInstance(), static_cast<StudentFacade*>(SQLStudentFacade::getSharedInstance()));
    EXPECT_EQ(StudentLevelFacade::getInstance(),
              static_cast<StudentLevelFacade*>(SQLStudentLevelFacade::getSharedInstance()));
    EXPECT_EQ(UserFacade::getInstance(), static_cast<UserFacade*>(SQLUserFacade::getSharedInstance()));
    EXPECT_EQ(LevelFacade::getInstance(), static_cast<LevelFacade*>(SQLLevelFacade::getSharedInstance()));

    const std::pair<SQLBaseFacade*, const char*> names[] = {
        {SQLStudentFacade::getSharedInstance(), "Students/SQLStudentFacade"},
        {SQLStudentLevelFacade::getSharedInstance(), "StudentLevels/SQLStudentLevelFacade"},
        {SQLStudentLevelAttemptFacade::getSharedInstance(), "StudentLevelAttempts/SQLStudentLevelAttemptFacade"},
        {SQLUserFacade::getSharedInstance(), "Users/SQLUserFacade"},
        {SQLLevelFacade::getSharedInstance(), "Levels/SQLLevelFacade"},
    };
    // Table and facade name are joined so that one comparison covers the pair.
    for (const auto& entry : names) {
        EXPECT_EQ(entry.first->getTableName() + "/" + entry.first->getFacadeName(), entry.second);
    }
}

TEST_F(FacadeFrameworkTest, GenericLookUpsSkipIdsWithoutARow) {
    bootstrapWithSeed({1, 2, 3});
    LevelFacade* levels = LevelFacade::getInstance();

    // A null list of ids gives an empty array, so the count can be read without a null check.
    EXPECT_EQ(levels->findByEntityIds(nullptr)->count(), 0);
    // The result follows the order asked for, 3 before 1, and id 99 is left out without a null in
    // its place.
    EXPECT_EQ(entityIds(levels->findByEntityIds(ids({3, 99, 1}))), std::vector<int>({3, 1}));
    EXPECT_EQ(levels->findByEntityId(engine::__Integer::create(99)), nullptr);
    EXPECT_EQ(levels->findByEntityId(nullptr), nullptr);

    // Leading blanks are skipped and reading ends after the digits, so "  3 levels" finds level 3.
    // A text that starts with no number finds nothing in this seed, whose ids begin at 1.
    const std::pair<const char*, int> strings[] = {{"2", 2}, {"  3 levels", 3}, {"level", 0}, {"", 0}};
    for (const auto& entry : strings) {
        BaseModel* found = levels->findByEntityIdString(engine::__String::create(entry.first));
        EXPECT_EQ(found ? found->getEntityId()->getValue() : 0, entry.second) << entry.first;
    }

    // Goes from id texts to models and back to texts; 77 has no row and drops out on the way.
    engine::__Set* texts = engine::__Set::create();
    for (const char* id : {"1", "2", "77"}) texts->addObject(engine::__String::create(id));
    engine::__Set* found = levels->findByEntityIdStrings(texts);
    std::vector<std::string> back;
    for (engine::Ref* id : *SQLLevelFacade::getSharedInstance()->getEntityIdStrings(found)) {
        back.push_back(static_cast<engine::__String*>(id)->getCString());
    }
    // A set has no fixed order, so the texts are sorted before they are compared.
    std::sort(back.begin(), back.end());
    EXPECT_EQ(back, std::vector<std::string>({"1", "2"}));
}

// Runs a chain of updates on one student and looks at the stored row and the number of log lines
// after each.
TEST_F(FacadeFrameworkTest, UpdateFieldsSetsOnlyAllowedColumnsAndStoresIntegersAsIntegers) {
    bootstrapWithSeed();
    StudentModel* ada = StudentFacade::getInstance()->createStudent(engine::__String::create("Ada"), 1);
    engine::__Integer* id = ada->getEntityId();
    // Reads the value, SQLite's storage type and the login as one text, such as "4/integer/Ada".
    // It uses its own connection, so it shows what was really written.
    auto row = [&] {
        return column(workingPath(), "select gradeId || '/' || typeof(gradeId) || '/' || login from Students");
    };

    // expectedRow is the row after the update, and refused tells whether the call is expected to
    // leave it alone and log a line.
    struct Case {
        const char* what;
        std::function<void(engine::__Dictionary*)> fill;
        const char* expectedRow;
        bool refused;
    };
    // The cases share one row, so their order matters: the first sets 4, the second 2, and the
    // refused ones must leave that 2 in place.
    const Case cases[] = {
        {"an integer", [](engine::__Dictionary* d) { d->setObject(engine::__Integer::create(4), "gradeId"); },
         "4/integer/Ada", false},
        {"a text holding a number",
         [](engine::__Dictionary* d) { d->setObject(engine::__String::create("2"), "gradeId"); }, "2/integer/Ada",
         false},
        {"a column outside the allow-list",
         [](engine::__Dictionary* d) {
             // Field names become part of the statement's text, while values are bound to
             // placeholders. A key must therefore equal an allowed name as a whole; the second one
             // here contains gradeId and is still refused. Two bad keys in one call give one log
             // line.
             d->setObject(engine::__String::create("Bob"), "login");
             d->setObject(engine::__Integer::create(5), "gradeId = 5, login");
         },
         "2/integer/Ada", true},
        {"a value of another kind",
         [](engine::__Dictionary* d) { d->setObject(engine::__Double::create(3.0), "gradeId"); }, "2/integer/Ada",
         true},
        {"no fields", [](engine::__Dictionary*) {}, "2/integer/Ada", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Lines from creating the student or from an earlier case would spoil the count below.
        log.clear();
        engine::__Dictionary* fields = engine::__Dictionary::create();
        c.fill(fields);
        StudentFacade::getInstance()->updateFields(id, fields);
        EXPECT_EQ(row(), std::vector<std::string>{c.expectedRow});
        EXPECT_EQ(log.size(), c.refused ? 1u : 0u);
    }
}

// Uses the students facade to try the operations that need nothing but an entityId.
TEST_F(FacadeFrameworkTest, RemoteIdAndDeleteWorkOnAnyTable) {
    bootstrapWithSeed();
    StudentModel* ada = StudentFacade::getInstance()->createStudent(engine::__String::create("Ada"), 1);
    StudentFacade::getInstance()->updateRemoteId(ada->getEntityId(), engine::__String::create("r-1"));
    // The student is looked up again, so the value comes from the table and not from the model
    // made earlier.
    EXPECT_STREQ(StudentFacade::getInstance()->findByEntityId(ada->getEntityId())->getRemoteId()->getCString(),
                 "r-1");
    StudentFacade::getInstance()->deleteEntity(ada->getEntityId());
    EXPECT_EQ(StudentFacade::getInstance()->findByEntityId(ada->getEntityId()), nullptr);
    // The row is gone by now, but the id text is made from the model, which still holds its id.
    EXPECT_STREQ(StudentFacade::getInstance()->getEntityIdString(ada)->getCString(),
                 std::to_string(ada->getEntityId()->getValue()).c_str());
}

// Covers two separate rules of the models: how setters count references, and when a linked model
// is looked up again.
TEST_F(FacadeFrameworkTest, ModelAccessorsRetainWhatTheyHoldAndLinksLookAgainUntilFound) {
    bootstrapWithSeed();
    // A model made without a row has null fields, yet doesn't count as new.
    StudentModel* model = StudentModel::create();
    EXPECT_EQ(model->getLogin(), nullptr);
    EXPECT_FALSE(model->isNew());

    engine::__String* login = engine::__String::create("Ada");
    model->setLogin(login);
    // Taken once the model holds the string; the two checks below are relative to this count.
    const unsigned held = login->getReferenceCount();
    // Setting the same object again must leave the count unchanged. A setter that released before
    // retaining could destroy a string held by the model alone.
    model->setLogin(login);
    EXPECT_EQ(login->getReferenceCount(), held);
    // Setting null gives up exactly the one reference that the model held.
    model->setLogin(nullptr);
    EXPECT_EQ(login->getReferenceCount(), held - 1);

    // A grade id without a row: null on every call, found once the row exists.
    model->setFromRow(1, "Ada", "Ada", "Ada", "", 0, 9, "");
    EXPECT_EQ(model->getGrade(), nullptr);
    EXPECT_EQ(model->getGrade(), nullptr);
    runSql(workingPath(), "insert into Grades (entityId, code, name) values (9, 'G9', 'Grade 9');");
    GradeModel* grade = model->getGrade();
    ASSERT_NE(grade, nullptr);
    EXPECT_STREQ(grade->getCode()->getCString(), "G9");
    // With the row deleted, a new query would give null, so getting the same pointer shows that
    // the grade comes from the model.
    runSql(workingPath(), "delete from Grades where entityId = 9;");
    EXPECT_EQ(model->getGrade(), grade) << "a found link is kept";
}

TEST_F(FacadeFrameworkTest, LevelsReadWithNullsAsEmptyTextsAndTellTheirKind) {
    bootstrapWithSeed({});
    // Row 1 has nulls in every column but id and code, row 0 uses 0 as a real id, and row 4 has
    // its type in lower case.
    runSql(workingPath(), "insert into Levels (entityId, name, code, type, jsonFile, sequence) values "
                          "(0, 'Zero', 'Z', 'BRIDGE', 'z.tmx', 1), (1, null, 'N', null, null, null), "
                          "(2, 'B', 'B', 'BALANCING', 'b.tmx', 2), (3, 'F', 'F', 'FIRE_WATER', 'f.tmx', 3), "
                          "(4, 'L', 'L', 'bridge', 'l.tmx', 4);");
    struct Case {
        int id;
        const char* kinds;
    };
    // An empty text means that the level is of no kind. That holds for a null type and for
    // 'bridge', as types are matched by case.
    const Case cases[] = {{0, "bridge"}, {1, ""}, {2, "balancing"}, {3, "fire-water"}, {4, ""}};
    for (const Case& c : cases) {
        LevelModel* level = LevelFacade::getInstance()->findByEntityId(engine::__Integer::create(c.id));
        ASSERT_NE(level, nullptr) << c.id;
        // The words are strung together, so a level that answered to two kinds would show both and
        // fail.
        std::string kinds = std::string(level->isBridgeLevel() ? "bridge" : "") +
                            (level->isBalancingLevel() ? "balancing" : "") + (level->isFireWaterLevel() ? "fire-water" : "");
        EXPECT_EQ(kinds, c.kinds) << c.id;
    }
    LevelModel* empty = LevelFacade::getInstance()->findByEntityId(engine::__Integer::create(1));
    EXPECT_STREQ(empty->getName()->getCString(), "");
    EXPECT_EQ(empty->getSequence()->getValue(), 0);
}

TEST_F(FacadeFrameworkTest, TheParentUserIsMadeOnceWithPlaceholdersAndAHashedPassword) {
    bootstrapWithSeed();
    // The recorder has to be in place before the user is created, or the post would be missed.
    observe(kNotificationUserCreated->getCString());
    // Draws 0, 1, 2, ...: the identifier takes the first 36 characters of the
    // alphabet and the password the next 8.
    uint32_t draw = 0;
    // A counting source in place of random draws makes the identifier and the password
    // predictable.
    ZorvantaRandom::setDrawSource([&draw] { return draw++; });
    UserModel* parent = UserFacade::getInstance()->getOrCreateParentUser();
    // The second call must find the user of the first and not create another; the single post and
    // single row below confirm it.
    UserModel* again = UserFacade::getInstance()->getOrCreateParentUser();
    // The source refers to the local variable draw, so it has to be taken out before the test
    // returns.
    ZorvantaRandom::setDrawSource(nullptr);
    // Draws 0 to 25 give a to z and 26 to 35 give A to J, which fills the identifier. Draws 36 to
    // 43 then give K to R.
    const std::string password = "KLMNOPQR";

    ASSERT_EQ(posted.size(), 1u);
    // The post carries the new user's id as an integer object, not the user model.
    EXPECT_EQ(static_cast<engine::__Integer*>(posted[0].object)->getValue(), parent->getEntityId()->getValue());
    EXPECT_EQ(again->getEntityId()->getValue(), parent->getEntityId()->getValue());
    EXPECT_EQ(UserFacade::getInstance()->findAll()->count(), 1);

    // One generated identifier serves as first name, last name and the part of the email before
    // the domain.
    const std::string first = parent->getFirstName()->getCString();
    EXPECT_EQ(first.size(), 36u);
    EXPECT_EQ(first.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"),
              std::string::npos);
    EXPECT_EQ(first, parent->getLastName()->getCString());
    EXPECT_EQ(std::string(parent->getEmail()->getCString()), first + kMakerEmailDomain);
    EXPECT_EQ(first, "abcdefghijklmnopqrstuvwxyzABCDEFGHIJ");

    // Only a salted slow hash is stored, and it verifies the generated password.
    const std::string stored = parent->getPassword()->getCString();
    // "$y$" is the prefix of yescrypt hashes. Searching backwards from position 0 matches only at
    // the very start.
    EXPECT_EQ(stored.rfind("$y$", 0), 0u);
    EXPECT_EQ(stored.find(password), std::string::npos);
    crypt_data work{};
    // The stored text holds the method, cost and salt along with the hash, so passing it as the
    // setting repeats the same computation. The result lies inside work and is overwritten by the
    // next call, so it is compared before that.
    const char* verified = crypt_r(password.c_str(), stored.c_str(), &work);
    ASSERT_NE(verified, nullptr);
    EXPECT_EQ(stored, verified);
    // Only the last letter differs, S for R. A null result becomes an empty text, which can't
    // equal the stored hash.
    const char* wrong = crypt_r("KLMNOPQS", stored.c_str(), &work);
    EXPECT_NE(stored, wrong ? wrong : "");
    // Looks for the plain password anywhere in the column. A failed query would return no rows
    // instead of "0" and so fail the test as well.
    EXPECT_EQ(column(workingPath(), "select count(*) from Users where password like '%' || 'KLMNOPQR' || '%'"),
              std::vector<std::string>{"0"});
    EXPECT_EQ(parent->getIsWithOffers()->getValue(), 0);
    EXPECT_EQ(parent->getIsVerified()->getValue(), 0);
    EXPECT_TRUE(logged("Checking to see if the parents exists or not"));
}
