// The screens' small widgets through real touches on a headless view: page
// dots, the custom button and edit box, the grade row and the tab row.

#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/ScrollView.h"
#include "game/data/GradeModel.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/GradeView.h"
#include "game/screens/PageControl.h"
#include "game/screens/TabbedPanel.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::ui::Widget;

// Receives the widgets' callbacks and notifications.
class Listener : public engine::Ref {
public:
    // Only the address is kept, without a retain, so a recorded sender can be compared or used
    // only while the test still has that widget alive.
    void onDelete(engine::Ref* sender) { deleted.push_back(sender); }
    void onGrade(engine::Ref* value) {
        // The notification should carry the grade id as an __Integer. Any other payload, or none,
        // is recorded as -1, so a wrong type shows up in the comparison of the list instead of
        // passing unnoticed.
        auto* id = dynamic_cast<engine::__Integer*>(value);
        grades.push_back(id ? id->getValue() : -1);
    }
    void onTab(engine::Ref* sender) {
        // Tabs are told apart by node name, which tabRow takes from the names it gives them. A
        // sender that is no node is recorded as "?", which matches no tab.
        auto* button = dynamic_cast<engine::Node*>(sender);
        tabs.push_back(button ? button->getName() : "?");
    }
    std::vector<engine::Ref*> deleted;
    std::vector<int> grades;
    std::vector<std::string> tabs;
};

// Fixture for the widget tests. Set-up writes the pictures to disk and makes the listener; each
// test then calls start() to open a view and load the two sheets, and only after that creates
// widgets, which look their frames up by name. The listener is the shared target of the callbacks,
// and its lists are what the tests compare.
class ScreenWidgetsTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Both dot frames have the same size, so the plain dots and the highlight come out equally
        // wide once scaled.
        writeSheet("dots", {"page.png", "selected_page.png"}, 20, 20, engine::Color4B(255, 255, 255, 255));
        // The cell's 100 by 50 size is what the button tests build on: a 200 by 100 frame gives a
        // scale of 2, and the local point (100, 50) is the button's top right corner.
        writeSheet("cells", {"cell.png"}, 100, 50, engine::Color4B(0, 0, 255, 255));
        writePicture("Assets/image/zorvanta/allWorlds/button/close.png", 32, 32, engine::Color4B(255, 0, 0, 255));
        writePicture("Assets/image/zorvanta/controls/button.9.png", 30, 30, engine::Color4B(0, 128, 0, 255));
        writePicture("Assets/image/zorvanta/controls/buttonHighlighted.9.png", 30, 30, engine::Color4B(0, 255, 0, 255));
        // The tab row works out the name of the selected picture from the plain one by turning
        // ".png" into "-selected.png", so both files must exist for each tab.
        for (const char* tab : {"tab1", "tab2", "tab3"}) {
            writePicture(std::string("tabs/") + tab + ".png", 120, 60, engine::Color4B(128, 0, 128, 255));
            writePicture(std::string("tabs/") + tab + "-selected.png", 120, 60, engine::Color4B(255, 0, 255, 255));
        }
        // The listener starts with one reference, which the fixture owns and gives up in TearDown.
        listener = new Listener();
    }
    void TearDown() override {
        // The notification centre is shared by all tests, so the listener is unregistered before
        // its reference is dropped. Otherwise a later post could call an object that is gone.
        engine::__NotificationCenter::getInstance()->removeAllObservers(listener);
        listener->release();
        ShellViewTest::TearDown();
    }

    void start(const char* profile) {
        // The view comes first, because the sheets are loaded into the cache for the view in use.
        startView(profile);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("dots.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("cells.plist");
    }

    static engine::Vec2 centreOf(engine::Node* node) {
        // A bounding box is given in the parent's coordinates and already includes scale and
        // anchor, so the conversion goes through the parent. The node must therefore have a
        // parent.
        const engine::Rect box = node->getBoundingBox();
        return node->getParent()->convertToWorldSpace(engine::Vec2(box.getMidX(), box.getMidY()));
    }

    // A new row of dots on the pad profile's window taken as 1024 points
    // wide at a content scale of 2, so that a dot is 25.6 points wide.
    PageControl* dotsOnAWindow1024WideAtScale2() {
        start("pad");
        // Size and scale are overridden before the control is created, so its dot width is 1024 /
        // 20 / 2 = 25.6 whatever the profile's own window is.
        director->setWinSizeInPoints(engine::Size(1024, 768));
        director->setContentScaleFactor(2.0f);
        PageControl* dots = PageControl::create();
        if (dots) scene->addChild(dots);
        return dots;
    }

    Listener* listener = nullptr;
};

// --- page dots ------------------------------------------------------------------

TEST_F(ScreenWidgetsTest, PageDotsAreATwentiethOfTheWindowWideAndAsFarApart) {
    PageControl* dots = dotsOnAWindow1024WideAtScale2();
    ASSERT_NE(dots, nullptr);
    // A count of 0 on a new control shows nothing at all.
    dots->setNumberOfPages(0);
    EXPECT_EQ(dots->getChildrenCount(), 0u);

    struct Case {
        int pages;
        float width;
    };
    // Gaps are as wide as dots, so n pages take 2n - 1 dot widths: 5 x 25.6 = 128 for three pages,
    // 25.6 for one and 9 x 25.6 = 230.4 for five.
    for (const Case& c : {Case{3, 128.0f}, Case{1, 25.6f}, Case{5, 230.4f}}) {
        dots->setNumberOfPages(c.pages);
        EXPECT_NEAR(dots->getContentSize().width, c.width, 1e-3f) << c.pages;
        EXPECT_NEAR(dots->sizeForNumberOfPages(c.pages).width, c.width, 1e-3f);
        // The plain dots and the highlighted one, which is above them.
        EXPECT_EQ(dots->getChildrenCount(), static_cast<size_t>(c.pages) + 1);
        EXPECT_EQ(dots->getSelectedDot()->getLocalZOrder(), 2);
        EXPECT_TRUE(dots->isVisible());
        // The children include the highlight, so its width is checked here along with the plain
        // dots.
        for (engine::Node* dot : dots->getChildren()) {
            EXPECT_NEAR(dot->getBoundingBox().size.width, 25.6f, 1e-3f);
        }
    }
    // Pages out of range leave the highlight where it was.
    dots->setCurrentPage(2);
    const engine::Vec2 atTwo = dots->getSelectedDot()->getPosition();
    // Dots are placed by their centres: half a dot, 12.8, then two steps of a dot and a gap, 51.2
    // each, which makes 115.2.
    EXPECT_NEAR(atTwo.x, 12.8f + 2 * 51.2f, 1e-3f);
    // The row has five pages here, numbered 0 to 4, so 5 is the first number past the end and -1
    // the first before the start.
    for (int page : {-1, 5, 9}) {
        dots->setCurrentPage(page);
        EXPECT_EQ(dots->getCurrentPage(), 2) << page;
        EXPECT_EQ(dots->getSelectedDot()->getPosition(), atTwo) << page;
    }
    // The same count keeps the dots; a count of 0 keeps only the highlight.
    engine::Node* first = dots->getChildren().at(0);
    dots->setNumberOfPages(5);
    // Comparing the pointer, not the look, proves that the dots were kept and not built anew.
    EXPECT_EQ(dots->getChildren().at(0), first);
    dots->setNumberOfPages(0);
    ASSERT_EQ(dots->getChildrenCount(), 1u);
    EXPECT_EQ(dots->getChildren().at(0), dots->getSelectedDot());
    EXPECT_EQ(dots->getSelectedDot()->getPosition(), atTwo);
}

TEST_F(ScreenWidgetsTest, ARowWiderThanTheWindowIsShrunkToItsWidthDotsAndGapsAlike) {
    PageControl* dots = dotsOnAWindow1024WideAtScale2();
    ASSERT_NE(dots, nullptr);
    // Thirty dots 25.6 wide and 25.6 apart would take 1510.4 points.
    dots->setNumberOfPages(30);
    // Thirty pages take 59 dot widths, 59 x 25.6 = 1510.4, so everything shrinks by about 0.678
    // and a dot becomes about 17.36 wide.
    const float fit = 1024.0f / 1510.4f;
    EXPECT_NEAR(dots->getContentSize().width, 1024.0f, 1e-2f);
    const float w = 25.6f * fit;
    EXPECT_NEAR(dots->getSelectedDot()->getBoundingBox().size.width, w, 1e-3f);
    int i = 0;
    for (engine::Node* dot : dots->getChildren()) {
        // The highlight sits at the current page, not at a place of its own in the row, so it is
        // left out. The counter i advances on plain dots only and must end at 30.
        if (dot == dots->getSelectedDot()) continue;
        EXPECT_NEAR(dot->getBoundingBox().size.width, w, 1e-3f);
        EXPECT_NEAR(dot->getPositionX(), w / 2 + (w + 25.6f * fit) * static_cast<float>(i++), 1e-2f);
    }
    EXPECT_EQ(i, 30);
    dots->setCurrentPage(29);
    // The centre of the last dot is at w / 2 + 29 x 2w = 58.5w, so its right edge is at 59w,
    // exactly the window's width.
    EXPECT_NEAR(dots->getSelectedDot()->getBoundingBox().getMaxX(), 1024.0f, 1e-2f);
    // A row that fits is drawn at full size again.
    dots->setNumberOfPages(3);
    EXPECT_NEAR(dots->getContentSize().width, 128.0f, 1e-3f);
    EXPECT_NEAR(dots->getSelectedDot()->getBoundingBox().size.width, 25.6f, 1e-3f);
}

TEST_F(ScreenWidgetsTest, PageDotsWithoutTheirPictureAreNotMade) {
    start("phone");
    // The frames must go after start(), which has just put them into the cache. Creation then has
    // to report the missing picture with null, which callers need to check.
    engine::SpriteFrameCache::getInstance()->removeSpriteFramesFromFile("dots.plist");
    EXPECT_EQ(PageControl::create(), nullptr);
}

// --- custom button and edit box --------------------------------------------------

TEST_F(ScreenWidgetsTest, ATapOnTheCustomButtonReachesItsCallbackAndTheScrollViewBeneath) {
    start("pad");
    engine::ui::ScrollView* scroll = engine::ui::ScrollView::create();
    scroll->setContentSize(engine::Size(600, 300));
    // The inner container is wider than the view, so there is something to scroll sideways and a
    // touch on the button could be the start of a drag.
    scroll->setInnerContainerSize(engine::Size(1200, 300));
    scroll->setDirection(engine::ui::ScrollView::Direction::HORIZONTAL);
    scroll->setPosition(engine::Vec2(100, 100));
    std::vector<Widget::TouchEventType> scrollEvents;
    scroll->addTouchEventListener([&](engine::Ref*, Widget::TouchEventType type) { scrollEvents.push_back(type); });
    scene->addChild(scroll);

    CustomUIButton* button = CustomUIButton::create(engine::__String::create("cell.png"));
    ASSERT_NE(button, nullptr);
    button->setModel(engine::__String::create("sam"));
    // The frame has to be set before setupWithLabel, which works out the scale from it: 200 / 100
    // = 2. The flat button further down skips this step and ends with scale 0.
    button->setFrameRect(engine::Rect(0, 0, 200, 100));
    std::vector<Widget::TouchEventType> innerEvents;
    engine::Ref* sender = nullptr;
    button->setupWithLabel(engine::__String::create("cell.png"), "Sam", "", 20, engine::Color3B::WHITE,
                           engine::Color3B::BLACK, engine::Vec2::ZERO,
                           [&](engine::Ref* from, Widget::TouchEventType type) {
                               sender = from;
                               innerEvents.push_back(type);
                           });
    EXPECT_FLOAT_EQ(button->getScale(), 2.0f);
    button->setPosition(engine::Vec2(200, 150));
    scroll->addChild(button);
    frame();

    // The scroll view stands at (100, 100) and the button at (200, 150) inside it, so the tap
    // lands on the button at (300, 250).
    tap(engine::Vec2(300, 250));
    EXPECT_EQ(innerEvents, (std::vector<Widget::TouchEventType>{Widget::TouchEventType::BEGAN,
                                                                Widget::TouchEventType::ENDED}));
    ASSERT_NE(dynamic_cast<engine::Node*>(sender), nullptr);
    // The callback's sender is the inner widget, not the CustomUIButton, so a handler that wants
    // the button or its model has to go through the parent.
    EXPECT_EQ(dynamic_cast<engine::Node*>(sender)->getParent(), button);
    // Only the first event is fixed: the scroll view must hear of the touch from its beginning,
    // though the finger landed on the button.
    ASSERT_FALSE(scrollEvents.empty());
    EXPECT_EQ(scrollEvents.front(), Widget::TouchEventType::BEGAN);

    // A frame of width 0 scales the button to nothing.
    CustomUIButton* flat = CustomUIButton::create(engine::__String::create("cell.png"));
    flat->setupWithLabel(engine::__String::create("cell.png"), "x", "", 20, engine::Color3B::WHITE,
                         engine::Color3B::BLACK, engine::Vec2::ZERO, nullptr);
    EXPECT_EQ(flat->getScale(), 0.0f);
    // Every initialiser clears the model.
    flat->setModel(engine::__String::create("m"));
    EXPECT_TRUE(flat->initWithImageFile(engine::__String::create("Assets/image/zorvanta/controls/button.9.png")));
    EXPECT_EQ(flat->getModel(), nullptr);
}

TEST_F(ScreenWidgetsTest, TheDeleteBadgeCallsItsTargetOrNothing) {
    start("phone");
    struct Case {
        bool withTarget;
        size_t calls;
    };
    for (const Case& c : {Case{true, 1}, Case{false, 0}}) {
        // Each case gets a fresh button at the same place, and the old one is removed at the end
        // of the loop, so a tap can reach only the badge under test.
        CustomUIButton* button = CustomUIButton::create(engine::__String::create("cell.png"));
        ASSERT_NE(button, nullptr);
        button->setPosition(engine::Vec2(200, 150));
        button->addDeleteButtonWithCallBackTargetWithCallBackSelectorSize(
            c.withTarget ? listener : nullptr, ENG_CALLFUNCO_SELECTOR(Listener::onDelete), 40);
        scene->addChild(button);
        frame();
        listener->deleted.clear();
        // The badge's centre: the button's top right corner, 10 points down.
        tap(button->convertToWorldSpace(engine::Vec2(100, 40)));
        ASSERT_EQ(listener->deleted.size(), c.calls);
        // Unlike the label's callback, the badge passes the custom button itself as sender, so a
        // handler can tell which item is to be deleted.
        if (c.calls) EXPECT_EQ(listener->deleted[0], button);
        button->removeFromParentAndCleanup(true);
    }
}

TEST_F(ScreenWidgetsTest, TheEditBoxNamesItselfAndClosesItsKeyboard) {
    start("phone");
    CustomUIEditBox* box = CustomUIEditBox::create(engine::Size(200, 40),
                                                   engine::ui::Scale9Sprite::create("Assets/image/zorvanta/controls/button.9.png"));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getClassName(), "CustomUIEditBox");
    scene->addChild(box);
    // The keyboard is opened by code and not by a touch, so the test depends on neither the box's
    // position nor its hit area.
    box->openKeyboard();
    EXPECT_TRUE(box->isEditing());
    box->closeKeyboard();
    EXPECT_FALSE(box->isEditing());
}

// --- grade row ----------------------------------------------------------------------

GradeModel* gradeWithId(int id) {
    GradeModel* grade = GradeModel::create();
    grade->setEntityId(engine::__Integer::create(id));
    return grade;
}

TEST_F(ScreenWidgetsTest, TheGradeRowHighlightsTheLearnersGradeAndPostsTaps) {
    start("pad");
    struct Case {
        int id;  // 0: no grade
        int highlighted;
    };
    // Button 0 stands for grade id 6, and buttons 1 to 5 for the ids of the same number. No grade
    // and the unknown id 9 both fall back to button 0, so the selected id then reads 6.
    const Case cases[] = {{6, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {0, 0}, {9, 0}};
    for (const char* zone : {"America/New_York", "Europe/London"}) {
        // The zone must be in force before the row is built, since the button titles depend on it.
        // The setting lasts for one pass of the loop.
        testsupport::ScopedEnv tz("TZ", zone);
        const bool london = std::string(zone) == "Europe/London";
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(zone) + " id " + std::to_string(c.id));
            GradeView* row = GradeView::create();
            ASSERT_NE(row, nullptr);
            row->initWithViewWithOffsetWithGrade(engine::Vec2(40, 300), c.id ? gradeWithId(c.id) : nullptr);
            scene->addChild(row);
            EXPECT_EQ(row->getSelectedIndex(), c.highlighted);
            EXPECT_EQ(row->getSelectedGradeId(), c.highlighted == 0 ? 6 : c.highlighted);
            std::vector<engine::ui::Button*> buttons;
            for (int i = 0; i < GradeView::kButtons; ++i) {
                auto* b = dynamic_cast<engine::ui::Button*>(
                    row->getChildren().at(0)->getChildByTag(GradeView::kFirstButtonTag + i));
                ASSERT_NE(b, nullptr);
                buttons.push_back(b);
                // Checked on all the buttons, so that a second highlight left on by mistake would
                // fail as well.
                EXPECT_EQ(b->getBrightStyle() == Widget::BrightStyle::HIGHLIGHT, i == c.highlighted) << i;
            }
            EXPECT_EQ(buttons[0]->getTitleText(), london ? "Year 1" : "KG");
            EXPECT_EQ(buttons[5]->getTitleText(), london ? "Year 6" : "Grade 5");
            // Each of the six buttons takes 1.3 tenths of the window's width, so the row covers 78
            // percent of it: 780 points of a window 1000 wide.
            EXPECT_NEAR(row->getTotalWidth(), 6 * 1.3f * director->getWinSize().width / 10, 1e-2f);
            row->removeFromParentAndCleanup(true);
        }
    }

    // Taps: another button moves the highlight; the highlighted one posts again.
    engine::__NotificationCenter::getInstance()->addObserver(listener, ENG_CALLFUNCO_SELECTOR(Listener::onGrade),
                                                             GradeView::kGradeChangedNotification, nullptr);
    GradeView* row = GradeView::create();
    row->initWithViewWithOffsetWithGrade(engine::Vec2(40, 300), gradeWithId(6));
    scene->addChild(row);
    frame();
    engine::Node* container = row->getChildren().at(0);
    auto button = [&](int i) {
        return dynamic_cast<engine::ui::Button*>(container->getChildByTag(GradeView::kFirstButtonTag + i));
    };
    // The repeated 3 shows that a tap on the highlighted button still posts. The tap on button 0
    // posts its grade id, 6, and not its index, hence 3, 3, 6.
    for (int i : {3, 3, 0}) {
        tap(centreOf(button(i)));
        for (int j = 0; j < GradeView::kButtons; ++j) {
            EXPECT_EQ(button(j)->getBrightStyle() == Widget::BrightStyle::HIGHLIGHT, j == i) << i << " " << j;
        }
    }
    EXPECT_EQ(listener->grades, (std::vector<int>{3, 3, 6}));

    // Leaving and coming back: the released table is never used again.
    row->retain();
    // The row is taken out without cleanup and goes back as the same object. The extra reference
    // taken just before keeps it alive in between, and the release at the end balances it.
    row->removeFromParentAndCleanup(false);
    scene->addChild(row);
    frame();
    tap(centreOf(button(2)));
    EXPECT_EQ(listener->grades.back(), 2);
    row->release();
}

// --- tab row -------------------------------------------------------------------------

TabbedPanel* tabRow(Listener* listener, engine::Node* parent) {
    engine::__Array* tabs = engine::__Array::create();
    // The spacing is the gap in front of a tab: none for the first and 10 points for those that
    // follow.
    float spacing = 0;
    for (const char* name : {"tab1", "tab2", "tab3"}) {
        TabDetail* tab = TabDetail::create()->initWithImage(
            engine::__String::create(std::string("tabs/") + name + ".png"), engine::__String::create(name), listener,
            ENG_CALLFUNCO_SELECTOR(Listener::onTab), spacing, 0);
        tabs->addObject(tab);
        spacing = 10;
    }
    TabbedPanel* panel = TabbedPanel::create()->initWithDetail(
        TabbedPanelDetail::create()->initWithTabs(tabs, engine::Vec2(20, 60)));
    parent->addChild(panel);
    return panel;
}

TEST_F(ScreenWidgetsTest, TheTabRowCallsAHandlerOnlyForANewSelection) {
    start("pad");
    TabbedPanel* panel = tabRow(listener, scene);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getTag(), TabbedPanel::kPanelTag);
    frame();
    auto tab = [&](const char* name) { return dynamic_cast<engine::ui::Button*>(panel->getChildByName(name)); };
    ASSERT_NE(tab("tab1"), nullptr);
    EXPECT_NEAR(tab("tab1")->getBoundingBox().size.height, panel->getVisibleSize().height / 8, 1e-3f);
    // The two tabs are equally wide, so their positions differ by one tab width plus the 10 points
    // tabRow put before the second.
    EXPECT_NEAR(tab("tab2")->getPositionX() - tab("tab1")->getPositionX(),
                tab("tab1")->getBoundingBox().size.width + 10, 1e-3f);

    struct Case {
        const char* name;
        bool touch;
        std::vector<std::string> calls;
        int selected;
    };
    const Case cases[] = {
        {"tab1", true, {"tab1"}, 0},         // the first choice always calls
        {"tab1", true, {}, 0},               // the same tab again only clicks
        {"tab3", true, {"tab3"}, 2},
        {"tab2", false, {}, 2},              // touch off ignores taps
        {"tab2", true, {"tab2"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        listener->tabs.clear();
        panel->setTouchEnabled(c.touch);
        tap(centreOf(tab(c.name)));
        // Choosing a tab only schedules its handler, so the list is still empty here. Without the
        // frame() that follows, no case would see its call.
        EXPECT_TRUE(listener->tabs.empty());  // called at the next frame
        frame();
        EXPECT_EQ(listener->tabs, c.calls);
        EXPECT_EQ(panel->getSelectedIndex(), c.selected);
        // The label keeps one opacity whether its tab is selected or not, so all three are checked
        // after each tap.
        for (const char* name : {"tab1", "tab2", "tab3"}) {
            EXPECT_EQ(tab(name)->getChildByTag(TabbedPanel::kLabelTag)->getOpacity(), TabbedPanel::kLabelOpacity);
        }
    }
    // By name: a name no tab has only turns the touch on.
    panel->setTouchEnabled(false);
    listener->tabs.clear();
    panel->selectTabByName("nothing", false);
    EXPECT_TRUE(panel->isTouchEnabled());
    panel->selectTabByName("tab3", false);
    frame();
    // Tab2 was selected until now, so tab3 is a new selection and calls its handler. Its being the
    // only entry also shows that the unknown name called nothing.
    EXPECT_EQ(listener->tabs, (std::vector<std::string>{"tab3"}));
}

TEST_F(ScreenWidgetsTest, TheTabRowEntersLeavesAndGoesCleanly) {
    start("phone");
    // Entered, left, entered again, destroyed: the sanitizers watch the releases.
    TabbedPanel* panel = tabRow(listener, scene);
    frame();
    panel->retain();
    panel->removeFromParentAndCleanup(true);
    // Leaving the scene drops the panel's detail, so entering again and choosing a tab by name has
    // to work from the buttons already built.
    EXPECT_EQ(panel->getDetail(), nullptr);
    scene->addChild(panel);
    frame();
    panel->selectTabByName("tab2", true);
    frame();
    panel->removeFromParentAndCleanup(true);
    // Gives back the test's own reference, so the panel can be destroyed after its second time in
    // the scene.
    panel->release();
    // An empty model builds an empty panel.
    TabbedPanel* empty = TabbedPanel::create()->initWithDetail(
        TabbedPanelDetail::create()->initWithTabs(engine::__Array::create(), engine::Vec2::ZERO));
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    // Every ".png" in the name is replaced, not just the last, so "a.png.png" gains the suffix
    // twice. The name, target and handler may be null when only the picture names are wanted.
    EXPECT_STREQ(TabDetail::create()->initWithImage(engine::__String::create("a.png.png"), nullptr, nullptr, nullptr,
                                                    0, 0)->getSelectedImage()->getCString(),
                 "a-selected.png-selected.png");
}

} // namespace
