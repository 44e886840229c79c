#include "game/data/UserFacade.h"
#include "tests/game/data/DataTestSupport.h"

#include <functional>

using namespace datatest;

namespace {

class ParentUserTest : public DatabaseTest {
public:
    UserModel* parent() { return UserFacade::getInstance()->getOrCreateParentUser(); }
};

} // namespace

TEST_F(ParentUserTest, TheEmailTellsARealAddressFromThePlaceholderAndNoAddressIsLogged) {
    bootstrapWithSeed();
    UserModel* created = parent();
    const std::string placeholder = created->getDummyEmail()->getCString();
    const std::string typed = "parent.name@example.org";
    EXPECT_EQ(placeholder, std::string(created->getFirstName()->getCString()) + "@zorvanta.invalid");
    EXPECT_EQ(placeholder, created->getEmail()->getCString());

    struct Case {
        const char* what;
        std::function<void()> change;
        const char* column; // the e-mail column as stored; "(null)" for NULL
        int offers;
        bool real;
        const char* logged;
    };
    const Case cases[] = {
        {"fresh parent", [] {}, "placeholder", 0, false, "Email: set, placeholder: yes"},
        {"typed address with offers",
         [&] { UserFacade::getInstance()->updateEmail(engine::__String::create(typed), 1); }, "typed", 1,
         true, "Email: set, placeholder: no"},
        {"placeholder again",
         [&] { UserFacade::getInstance()->updateEmail(engine::__String::create(placeholder), 0); },
         "placeholder", 0, false, "Email: set, placeholder: yes"},
        {"typed address without offers",
         [&] { UserFacade::getInstance()->updateEmail(engine::__String::create(typed), 0); }, "typed", 0,
         true, "Email: set, placeholder: no"},
        // A cleared e-mail is no address: the newsletter must not go ahead.
        {"cleared", [] { UserFacade::getInstance()->clearEmail(); }, "(null)", 0, false,
         "Email: not set, placeholder: no"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        const std::string expected = std::string(c.column) == "typed"         ? typed
                                     : std::string(c.column) == "placeholder" ? placeholder
                                                                              : c.column;
        EXPECT_EQ(column(workingPath(),
                         "select ifnull(email, '(null)') || '/' || isWithOffers || '/' || isVerified "
                         "from Users"),
                  std::vector<std::string>{expected + "/" + std::to_string(c.offers) + "/0"});
        UserModel* read = parent();
        log.clear();
        EXPECT_EQ(read->hasRealEmail(), c.real);
        EXPECT_EQ(log, std::vector<std::string>{std::string(c.logged) + "\n"});
    }

    // A model whose e-mail was never set has none.
    log.clear();
    EXPECT_FALSE(UserModel::create()->hasRealEmail());
    EXPECT_EQ(log, std::vector<std::string>{"Email: not set, placeholder: no\n"});
    EXPECT_STREQ(UserModel::create()->getDummyEmail()->getCString(), "@zorvanta.invalid");
}

TEST_F(ParentUserTest, NoLogLineHoldsAnAddress) {
    bootstrapWithSeed();
    const std::string placeholder = parent()->getDummyEmail()->getCString();
    UserFacade::getInstance()->updateEmail(engine::__String::create("someone@example.org"), 1);
    parent()->hasRealEmail();
    UserFacade::getInstance()->updateEmail(engine::__String::create(placeholder), 0);
    parent()->hasRealEmail();
    ASSERT_FALSE(log.empty());
    for (const std::string& line : log) {
        for (const std::string& part : {std::string("someone"), std::string("example.org"),
                                        placeholder.substr(0, 36), std::string("zorvanta.invalid")}) {
            EXPECT_EQ(line.find(part), std::string::npos) << line;
        }
    }
}

TEST_F(ParentUserTest, TheParentEntityIdIsThatOfTheFirstRow) {
    bootstrapWithSeed();
    EXPECT_EQ(UserFacade::getInstance()->getParentEntityId(), -1);
    runSql(workingPath(), "insert into Users (entityId, email) values (7, 'a'), (9, 'b');");
    EXPECT_EQ(UserFacade::getInstance()->getParentEntityId(), 7);
    EXPECT_EQ(parent()->getEntityId()->getValue(), 7);

    // The e-mail changes every row: there is one parent user.
    UserFacade::getInstance()->updateEmail(engine::__String::create("x@example.org"), 1);
    EXPECT_EQ(column(workingPath(), "select email || isWithOffers from Users"),
              (std::vector<std::string>{"x@example.org1", "x@example.org1"}));
}
