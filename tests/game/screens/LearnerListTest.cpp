// The learner list and its add-learner popup through real touches and typed
// keys on a headless view: pages, choosing, deleting behind the parental
// gate, the shared store, names shown whole, and the popup's checks.

#include "engine/foundation/StringUtils.h"
#include "engine/scene/Scene.h"
#include "engine/shell/linux/EngInputMapper.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/ScrollView.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/IconWithText.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/GradeView.h"
#include "game/screens/PageControl.h"
#include "game/screens/SelectUserLayer.h"
#include "tests/game/screens/ScreenTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The home screen's side of the list.
class ChoiceRecorder : public SelectUserDelegate {
public:
    void onStudentSelected(StudentModel* student) override {
        chosen.push_back(student && student->getLogin() ? student->getLogin()->getCString() : "(none)");
    }
    bool canDismissStudentList() override { return true; }
    std::vector<std::string> chosen;
};

class LearnerListTest : public screentest::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
        writeLevelMap("play.tmx", leveltest::playMap(12, {}));
        seed({{1, "BRIDGE", "play.tmx"}});
    }

    // Learners made in this order (the tester of the seed comes first).
    void addLearners(const std::vector<std::string>& logins) {
        for (const std::string& login : logins) {
            ASSERT_NE(StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::create(login), 6),
                      nullptr);
        }
    }

    SelectUserLayer* pushList(bool deletable = true) {
        engine::Scene* listScene =
            SelectUserLayer::createScene(&delegate, nullptr, engine::__String::create("Change Learner"), deletable);
        EXPECT_NE(listScene, nullptr);
        if (!listScene) return nullptr;
        director->pushScene(listScene);
        frames(2);
        return dynamic_cast<SelectUserLayer*>(listScene->getChildByTag(SelectUserLayer::kLayerTag));
    }

    std::vector<CustomUIButton*> learnerButtons(SelectUserLayer* list) {
        std::vector<CustomUIButton*> out;
        if (!list->getScrollView()) return out;
        for (engine::Node* page : list->getScrollView()->getChildren()) {
            for (engine::Node* child : page->getChildren()) {
                if (auto* button = dynamic_cast<CustomUIButton*>(child)) out.push_back(button);
            }
        }
        return out;
    }

    // The captioned inner button is the first button child; the badge follows it.
    std::vector<engine::ui::Button*> buttonChildren(CustomUIButton* button) {
        std::vector<engine::ui::Button*> out;
        for (engine::Node* child : button->getChildren()) {
            if (auto* found = dynamic_cast<engine::ui::Button*>(child)) out.push_back(found);
        }
        return out;
    }

    std::string shownName(CustomUIButton* button) {
        engine::ui::Button* inner = buttonChildren(button).at(0);
        for (engine::Node* child : inner->getChildren()) {
            if (auto* label = dynamic_cast<engine::Label*>(child)) return label->getString();
        }
        return "(no label)";
    }

    // Taps the delete badge of a learner's button.
    void tapBadge(CustomUIButton* button) {
        std::vector<engine::ui::Button*> parts = buttonChildren(button);
        ASSERT_EQ(parts.size(), 2u) << "no delete badge";
        tap(worldPosition(parts[1]));
        frame();
    }

    NumericParentalGateScene* gateOnScreen() {
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (auto* gate = dynamic_cast<NumericParentalGateScene*>(child)) return gate;
        }
        return nullptr;
    }

    void keyGate(NumericParentalGateScene* gate, bool right) {
        gatetest::keyDigits(
            gate, right, [this](const engine::Vec2& at) { tap(at); }, [this]() { frame(); });
        frames(14);
    }

    // Typed as a person types: a tap on the field first.
    void typeIn(SelectUserLayer* list, const std::string& text) {
        ASSERT_NE(list->getNameEditBox(), nullptr);
        tap(worldCentre(list->getNameEditBox()));
        frame();
        // Backspace, until the field is empty.
        for (size_t i = std::string(list->getNameEditBox()->getText()).size(); i > 0; --i) {
            view->getPlatformView()->input().keyEvent(kBackspaceKey, kKeyPress);
        }
        type(text);
    }

    // Each UTF-8 character typed as its code point.
    void type(const std::string& text) {
        std::u32string points;
        ASSERT_TRUE(engine::StringUtils::UTF8ToUTF32(text, points));
        for (char32_t point : points) view->getPlatformView()->input().textTyped(static_cast<unsigned int>(point));
        frame();
    }

    static constexpr int kBackspaceKey = 259;
    static constexpr int kKeyPress = 1;

    std::vector<std::string> sharedStore() {
        std::vector<std::string> out;
        for (const auto& record : zorvanta::configuration::AppConfiguration::getInstance()->getStudents()) {
            out.push_back(record.name + " " + std::to_string(record.grade_id) + (record.deleted ? " deleted" : ""));
        }
        return out;
    }

    std::vector<std::string> logins() {
        return datatest::column(workingDatabase(), "select login from Students order by entityId");
    }

    ChoiceRecorder delegate;
};

TEST_F(LearnerListTest, FiveLearnersArePagedByTheProfile) {
    addLearners({"anna", "ben", "cara", "dev"});
    const struct {
        const char* profile;
        float pages;
    } cases[] = {{"phone", 3}, {"phone-hd", 3}, {"pad", 2}, {"pad-hd", 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile);
        reopen(c.profile);
        SelectUserLayer* list = pushList();
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->getListedCount(), 5);
        EXPECT_EQ(list->getPageCount(), c.pages);
        EXPECT_EQ(list->getPageControl()->getNumberOfPages(), static_cast<int>(c.pages));
        EXPECT_EQ(learnerButtons(list).size(), 5u);
        // No popup over a list that has learners.
        EXPECT_EQ(list->getNameEditBox(), nullptr);
    }
}

TEST_F(LearnerListTest, OpeningWithNoneActiveMakesTheFirstActive) {
    addLearners({"anna"});
    Session::getInstance()->clearActiveStudent();
    std::vector<datatest::Posted> posted;
    auto* recorder = new datatest::Recorder(&posted, "active_user_changed");
    SelectUserLayer* list = pushList();
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(Session::getInstance()->hasActiveStudent());
    EXPECT_STREQ(Session::getInstance()->getActiveStudentLogin()->getCString(), "Tester");
    EXPECT_EQ(posted.size(), 1u);
    recorder->release();
}

TEST_F(LearnerListTest, ATapChoosesAndASecondTapMeanwhileDoesNothing) {
    addLearners({"anna"});
    SelectUserLayer* list = pushList();
    ASSERT_NE(list, nullptr);
    const size_t count = director->getSceneCount();
    std::vector<CustomUIButton*> buttons = learnerButtons(list);
    ASSERT_EQ(buttons.size(), 2u);
    tap(worldPosition(buttons[1]));
    frame();
    EXPECT_TRUE(list->isSelectionLocked());
    tap(worldPosition(buttons[0]));
    frames(3);
    EXPECT_TRUE(delegate.chosen.empty());
    frames(5);
    EXPECT_EQ(delegate.chosen, std::vector<std::string>{"anna"});
    EXPECT_EQ(director->getSceneCount(), count - 1);
    // The existing learner goes to the shared store with its own grade (KG, 6).
    EXPECT_EQ(sharedStore(), std::vector<std::string>{"anna 6"});
    for (const std::string& e : events()) EXPECT_EQ(e.find("CreateStudent"), std::string::npos) << e;
}

TEST_F(LearnerListTest, AChoiceWithoutALearnerAlertsAndFreesTheList) {
    addLearners({"anna"});
    SelectUserLayer* list = pushList();
    ASSERT_NE(list, nullptr);
    // The database refuses every look-up of learners from now on.
    runOnDatabase("alter table Students rename to StudentsGone;");
    std::vector<CustomUIButton*> buttons = learnerButtons(list);
    tap(worldPosition(buttons[1]));
    frames(2);
    EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Try Again"});
    EXPECT_TRUE(list->isSelectionLocked());
    alerts.pressAll();
    EXPECT_FALSE(list->isSelectionLocked());
    EXPECT_TRUE(delegate.chosen.empty());
    EXPECT_TRUE(sharedStore().empty());
    runOnDatabase("alter table StudentsGone rename to Students;");
    tap(worldPosition(buttons[1]));
    frames(8);
    EXPECT_EQ(delegate.chosen, std::vector<std::string>{"anna"});
}

TEST_F(LearnerListTest, DeletingAsksTheGateOncePerList) {
    gatetest::FixedDigits digits({1, 2, 3, 4, 5});
    addLearners({"anna", "ben"});
    Session::getInstance()->setActiveStudent(StudentFacade::getInstance()->fetchStudentByLogin(
        engine::__String::create("anna")));
    zorvanta::configuration::AppConfiguration::getInstance()->addStudent("anna", "KG", 6);
    SelectUserLayer* list = pushList();
    ASSERT_NE(list, nullptr);
    // A failed gate deletes nothing.
    tapBadge(learnerButtons(list)[1]);
    frames(20);
    NumericParentalGateScene* gate = gateOnScreen();
    ASSERT_NE(gate, nullptr);
    tap(worldPosition(gate->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag)));
    frames(2);
    EXPECT_EQ(gateOnScreen(), nullptr);
    EXPECT_EQ(logins(), (std::vector<std::string>{"Tester", "anna", "ben"}));
    // Passed: the active learner goes and stops being active.
    tapBadge(learnerButtons(list)[1]);
    frames(20);
    gate = gateOnScreen();
    ASSERT_NE(gate, nullptr);
    keyGate(gate, true);
    EXPECT_EQ(gateOnScreen(), nullptr);
    frames(2);
    EXPECT_EQ(logins(), (std::vector<std::string>{"Tester", "ben"}));
    // The rebuild made the first learner active again.
    EXPECT_STREQ(Session::getInstance()->getActiveStudentLogin()->getCString(), "Tester");
    // The shared store keeps the learner, flagged deleted.
    const std::vector<std::string> store = sharedStore();
    ASSERT_EQ(store.size(), 1u);
    EXPECT_EQ(store[0].rfind("anna ", 0), 0u);
    EXPECT_NE(store[0].find(" deleted"), std::string::npos) << store[0];
    EXPECT_EQ(learnerButtons(list).size(), 2u);
    // No gate the second time.
    tapBadge(learnerButtons(list)[1]);
    frames(2);
    EXPECT_EQ(gateOnScreen(), nullptr);
    EXPECT_EQ(logins(), std::vector<std::string>{"Tester"});
    // The last one opens the popup.
    tapBadge(learnerButtons(list)[0]);
    frames(3);
    EXPECT_TRUE(logins().empty());
    EXPECT_FALSE(Session::getInstance()->hasActiveStudent());
    EXPECT_NE(list->getNameEditBox(), nullptr);
    const std::vector<std::string> expected = {"event Parent/DeleteStudentFailedAgeGate/",
                                               "event Parent/DeleteStudentClearedAgeGate/"};
    std::vector<std::string> gateEvents;
    for (const std::string& e : events()) {
        if (e.find("AgeGate") != std::string::npos) gateEvents.push_back(e);
    }
    EXPECT_EQ(gateEvents, expected);
}

TEST_F(LearnerListTest, AStoredTwelveByteCyrillicNameShowsWholeCharacters) {
    // "АннаМар" less its last letter: six two-byte letters, 12 bytes.
    const std::string name = "\xd0\x90\xd0\xbd\xd0\xbd\xd0\xb0\xd0\x9c\xd0\xb0";
    runOnDatabase("insert into Students (firstname, lastname, login, gradeId) values ('" + name + "', '" + name +
                  "', '" + name + "', 6);");
    SelectUserLayer* list = pushList();
    ASSERT_NE(list, nullptr);
    std::vector<CustomUIButton*> buttons = learnerButtons(list);
    ASSERT_EQ(buttons.size(), 2u);
    EXPECT_EQ(shownName(buttons[1]), name.substr(0, 10));
    EXPECT_EQ(shownName(buttons[0]), "Tester");
}

TEST_F(LearnerListTest, WhatTheListHoldsIsReleasedOnceEnteredOrNot) {
    auto* title = engine::__String::create("Change Learner");
    title->retain();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    const unsigned before = title->getReferenceCount();
    // Never entered: the destructor gives the title back.
    SelectUserLayer* embedded = SelectUserLayer::createEmbedded(&delegate, title);
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(title->getReferenceCount(), before + 1);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(title->getReferenceCount(), before);
    // Entered and left: given back on leaving, and not again after.
    engine::Scene* listScene = SelectUserLayer::createScene(&delegate, nullptr, title, true);
    director->pushScene(listScene);
    frames(2);
    EXPECT_EQ(title->getReferenceCount(), before + 1);
    director->popScene();
    frames(2);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(title->getReferenceCount(), before);
    title->release();
}

// --- the popup -----------------------------------------------------------------------------

class AddLearnerPopupTest : public LearnerListTest {
protected:
    // The list with its popup open and the keyboard on the name field.
    SelectUserLayer* openPopup() {
        SelectUserLayer* list = pushList();
        if (!list) return nullptr;
        auto* add = dynamic_cast<IconWithText*>(list->getChildByTag(SelectUserLayer::kNewLearnerTag));
        EXPECT_NE(add, nullptr);
        if (!add) return nullptr;
        touch(Phase::Begin, gatetest::iconCentre(add));
        frame();
        EXPECT_NE(list->getNameEditBox(), nullptr);
        touch(Phase::End, gatetest::iconCentre(add));
        frames(35);
        return list;
    }

    void pressGo(SelectUserLayer* list) {
        ASSERT_NE(list->getGoButton(), nullptr);
        touch(Phase::Begin, gatetest::iconCentre(list->getGoButton()));
        frame();
    }
};

TEST_F(AddLearnerPopupTest, BlankAndExistingNamesAlertAndKeepTheText) {
    addLearners({"anna"});
    SelectUserLayer* list = openPopup();
    ASSERT_NE(list, nullptr);
    const struct {
        std::string typed;
        std::string message;
    } cases[] = {{"", "Login ID cannot be blank"},
                 {"!!!", "Login ID cannot be blank"},
                 {"\xd0\x90\xd0\xbd", "Login ID cannot be blank"},
                 {"ANNA", "Make sure that you do not enter an existing login id"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        alerts.clear();
        typeIn(list, c.typed);
        pressGo(list);
        touch(Phase::End, gatetest::iconCentre(list->getGoButton()));
        frame();
        EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Invalid Learner Name"});
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{c.message});
        EXPECT_EQ(list->getNameEditBox()->getText(), c.typed);
    }
    EXPECT_EQ(logins(), (std::vector<std::string>{"Tester", "anna"}));
}

// A name that cleans to another learner's login would give that child's
// learner and progress to this one: it is refused as existing.
TEST_F(AddLearnerPopupTest, ANameThatCleansToAnExistingLoginIsRefused) {
    addLearners({"anna"});
    SelectUserLayer* list = openPopup();
    ASSERT_NE(list, nullptr);
    type("anna!");
    pressGo(list);
    frames(8);
    EXPECT_EQ(alerts.messages(), std::vector<std::string>{"Make sure that you do not enter an existing login id"});
    EXPECT_TRUE(delegate.chosen.empty());
    EXPECT_EQ(logins(), (std::vector<std::string>{"Tester", "anna"}));
    for (const std::string& e : events()) EXPECT_EQ(e.find("CreateStudent"), std::string::npos) << e;
    // The name never reaches the log.
    for (const std::string& line : log) EXPECT_EQ(line.find("anna"), std::string::npos) << line;
}

// One child, one learner: a name typed wholly in another script (the game's
// own languages among them) or in punctuation cleans to nothing and is
// refused as blank, so no learner without a name is made for the next such
// child to be given; of two names that clean alike ("Zoë", "Zoé": "Zo") the
// first makes its learner and the second is refused as existing.
TEST_F(AddLearnerPopupTest, NamesThatCleanToNothingOrToAnExistingLoginMakeNoLearner) {
    const auto refused = [this](SelectUserLayer* list, const std::string& typed, const char* message) {
        alerts.clear();
        typeIn(list, typed);
        pressGo(list);
        touch(Phase::End, gatetest::iconCentre(list->getGoButton()));
        frame();
        EXPECT_EQ(alerts.titles(), std::vector<std::string>{"Invalid Learner Name"});
        EXPECT_EQ(alerts.messages(), std::vector<std::string>{message});
        EXPECT_EQ(list->getNameEditBox()->getText(), typed);
    };
    SelectUserLayer* list = openPopup();
    ASSERT_NE(list, nullptr);
    for (const char* typed : {"\xd0\x9c\xd0\xb0\xd1\x88\xd0\xb0", // Маша
                              "\xe3\x81\x95\xe3\x81\x8f\xe3\x82\x89", // さくら
                              "?!.,"}) {
        SCOPED_TRACE(typed);
        refused(list, typed, "Login ID cannot be blank");
    }
    EXPECT_EQ(logins(), std::vector<std::string>{"Tester"});

    // Zoë is made as "Zo" and chosen; the list closes.
    alerts.clear();
    typeIn(list, "Zo\xc3\xab");
    pressGo(list);
    touch(Phase::End, gatetest::iconCentre(list->getGoButton()));
    frames(8);
    EXPECT_TRUE(alerts.titles().empty());
    EXPECT_EQ(delegate.chosen, std::vector<std::string>{"Zo"});

    // Then Zoé, on the list opened again.
    list = openPopup();
    ASSERT_NE(list, nullptr);
    refused(list, "Zo\xc3\xa9", "Make sure that you do not enter an existing login id");
    frames(8);
    EXPECT_EQ(delegate.chosen, std::vector<std::string>{"Zo"});
    EXPECT_EQ(logins(), (std::vector<std::string>{"Tester", "Zo"}));
}

TEST_F(AddLearnerPopupTest, ANewNameIsMadeInTheChosenGradeWhenGoIsPressed) {
    SelectUserLayer* list = openPopup();
    ASSERT_NE(list, nullptr);
    auto* grades = dynamic_cast<GradeView*>(list->getChildByTag(SelectUserLayer::kGradeRowTag));
    ASSERT_NE(grades, nullptr);
    EXPECT_EQ(grades->getSelectedGradeId(), 6);
    type("Zoe Q_1");
    pressGo(list);
    // Acts on press: nothing more when the finger lifts.
    EXPECT_EQ(logins(), (std::vector<std::string>{"Tester", "Zoe Q_1"}));
    touch(Phase::End, gatetest::iconCentre(list->getGoButton()));
    frames(8);
    EXPECT_EQ(delegate.chosen, std::vector<std::string>{"Zoe Q_1"});
    EXPECT_EQ(sharedStore(), std::vector<std::string>{"Zoe Q_1 6"});
    EXPECT_EQ(events().back().rfind("event Setup/CreateStudent/", 0), 0u) << events().back();
}

TEST_F(AddLearnerPopupTest, TheMaskClosesItUnlessTheListIsEmpty) {
    // A list with learners: the mask closes the popup.
    SelectUserLayer* list = openPopup();
    ASSERT_NE(list, nullptr);
    const engine::Vec2 corner(5, 5);
    tap(corner);
    frame();
    EXPECT_EQ(list->getNameEditBox(), nullptr);
    EXPECT_EQ(list->getGoButton(), nullptr);
    EXPECT_EQ(list->getChildByTag(SelectUserLayer::kGradeRowTag), nullptr);
    EXPECT_EQ(list->getChildByTag(SelectUserLayer::kPopupTitleTag), nullptr);
    director->popScene();
    frame();
    // An empty list: the popup opens by itself and the mask keeps it.
    runOnDatabase("delete from Students;");
    Session::getInstance()->clearActiveStudent();
    SelectUserLayer* empty = pushList();
    ASSERT_NE(empty, nullptr);
    frames(2);
    ASSERT_NE(empty->getNameEditBox(), nullptr);
    tap(corner);
    frame();
    EXPECT_NE(empty->getNameEditBox(), nullptr);
}

TEST_F(AddLearnerPopupTest, TheBackButtonIsInertForSevenTenthsOfASecond) {
    SelectUserLayer* list = pushList();
    ASSERT_NE(list, nullptr);
    const size_t count = director->getSceneCount();
    list->showAddPopup(engine::__Integer::create(1));
    engine::Node* back = list->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag);
    ASSERT_NE(back, nullptr);
    frames(30);
    tap(worldPosition(back));
    frame();
    EXPECT_EQ(director->getSceneCount(), count);
    frames(14);
    tap(worldPosition(back));
    frame();
    EXPECT_EQ(director->getSceneCount(), count - 1);
}

} // namespace
