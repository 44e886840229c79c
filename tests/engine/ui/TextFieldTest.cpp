// The text field widget typed through the input-method dispatcher on a
// running scene, its events read once per frame.

#include "UiTestSupport.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/scene/Camera.h"
#include "engine/text/Label.h"
#include "engine/ui/UITextField.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::TextField;

// Typing goes through the shared dispatcher, not to a named field, so a test first attaches its
// field, mostly by a tap. Events are checked after frame(), because they are not raised at the
// moment of typing.
class TextFieldTest : public UiViewFixture {
protected:
    // A 200 x 40 field whose box starts at (100, 100), logging its events.
    TextField* field() {
        TextField* f = TextField::create();
        // The field must not follow its text's size here, so that the 200 x 40 box set below holds
        // and taps at (150, 120) land inside it.
        f->setIgnoreSize(false);
        f->setAnchorPoint(Vec2::ZERO);
        f->setPosition(Vec2(100, 100));
        f->setContentSize(Size(200, 40));
        f->addEventListener(
            [this](Ref*, TextField::EventType type) { events.push_back(static_cast<int>(type)); });
        scene->addChild(f);
        return f;
    }

    void type(const std::string& text) {
        // The length passed is in bytes, not characters.
        IMEDispatcher::getInstance()->dispatchInsertText(text.data(), text.size());
    }
    void backspace() { IMEDispatcher::getInstance()->dispatchDeleteBackward(); }
    void frame() { director->mainLoop(1.0f / 60); }

    // Event types as numbers. As the tests show, 0 comes from attaching, 1 from detaching, 2 from
    // inserting text and 3 from deleting.
    std::vector<int> events;
};

TEST_F(TextFieldTest, TheMaximumLengthKeepsWhatFitsAndAFullFieldSaysNothing) {
    TextField* f = field();
    f->setMaxLengthEnabled(true);
    f->setMaxLength(3);
    tap(Vec2(150, 120));
    type("ab");
    frame();
    // Drops the events of the tap and of the first two letters, so that what follows stands alone.
    events.clear();

    // One place is left, so "c" goes in and "d" is dropped. The part that fits still counts as an
    // insert.
    type("cd");
    frame();
    EXPECT_EQ(f->getString(), "abc");
    EXPECT_EQ(events, std::vector<int>({2}));

    events.clear();
    // Nothing fits any more, so neither the text nor the events change.
    type("e");
    frame();
    EXPECT_EQ(f->getString(), "abc");
    EXPECT_TRUE(events.empty());

    // Characters, not bytes: three two-byte letters fit.
    f->setString("");
    // Eight bytes are typed and six are kept. A limit counted in bytes would have cut the second
    // letter in half.
    type("\xc3\xa9\xc3\xa9\xc3\xa9\xc3\xa9");
    EXPECT_EQ(f->getString(), "\xc3\xa9\xc3\xa9\xc3\xa9");
}

TEST_F(TextFieldTest, EnterDetachesWithoutAnInsertEvent) {
    TextField* f = field();
    tap(Vec2(150, 120));
    type("hi");
    frame();
    events.clear();
    // The newline ends the input and is not added to the text.
    type("\n");
    frame();
    EXPECT_EQ(events, std::vector<int>({1}));
    EXPECT_EQ(f->getString(), "hi");
    EXPECT_FALSE(f->getRenderer()->isAttached());
}

TEST_F(TextFieldTest, ActivitiesBetweenTwoFramesGiveOneEventOfEachKindInOrder) {
    TextField* f = field();
    tap(Vec2(150, 120)); // attach
    // No frame may run between these steps, because each frame hands out what has gathered and
    // would split the result.
    type("x");
    backspace();
    type("yz");
    backspace();
    type("\n"); // detach
    frame();
    // The order is fixed, not the order of the activities: detach, attach, delete, insert. Two
    // inserts and two deletions give one event each. The text goes from "x" to empty, then "yz",
    // then "y".
    EXPECT_EQ(events, std::vector<int>({1, 0, 3, 2}));
    EXPECT_EQ(f->getString(), "y");
}

TEST_F(TextFieldTest, ATapOutsideClosesTheKeyboard) {
    TextField* f = field();
    tap(Vec2(150, 120));
    // Lets the attach event out so that the clear below removes it and only the detach is left to
    // see.
    frame();
    ASSERT_TRUE(f->getRenderer()->isAttached());
    events.clear();
    tap(Vec2(400, 300));
    frame();
    EXPECT_FALSE(f->getRenderer()->isAttached());
    EXPECT_EQ(events, std::vector<int>({1}));
}

TEST_F(TextFieldTest, APressOnTheFieldTakesTheFocusAlsoWhenTheFingerLeaves) {
    TextField* f = field();
    ui::Widget* other = ui::Widget::create();
    scene->addChild(other);
    // Another widget holds the focus first, so the press has to take it away and not merely fill
    // an empty place.
    other->requestFocus();
    ASSERT_TRUE(other->isFocused());

    // Focus and keyboard are both checked before the release, so the press alone must bring them.
    touch(Phase::Begin, Vec2(150, 120));
    EXPECT_TRUE(f->isFocused());
    EXPECT_FALSE(other->isFocused());
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), f);
    EXPECT_TRUE(f->getRenderer()->isAttached());

    touch(Phase::Move, Vec2(400, 300));
    touch(Phase::End, Vec2(400, 300));
    EXPECT_EQ(ui::Widget::getCurrentFocusedWidget(), f);
}

TEST_F(TextFieldTest, TheTouchAreaIsCentredOnTheAnchor) {
    TextField* f = field();
    f->setAnchorPoint(Vec2(0.5f, 0.5f));
    f->setPosition(Vec2(240, 160)); // node origin at (190, 140)
    f->setContentSize(Size(100, 40));
    // The area is centred on the anchor, which lies at (50, 20) in the node. A size of 200 x 80
    // therefore spans x -50..150 and y -20..60, and the cases below lie one point to either side
    // of these edges.
    f->setTouchSize(Size(200, 80));
    f->setTouchAreaEnabled(true);
    frame();
    struct Case {
        Vec2 node;
        bool hit;
    };
    const Case cases[] = {
        {Vec2(-49, -19), true}, {Vec2(149, 59), true}, {Vec2(-51, 0), false},
        {Vec2(151, 0), false},  {Vec2(0, -21), false}, {Vec2(0, 61), false},
    };
    const Camera* camera = Camera::getDefaultCamera();
    for (const Case& c : cases) {
        // The cases are in the node's own space, while hitTest takes world points, so the node's
        // origin is added.
        const Vec2 world = c.node + Vec2(190, 140);
        EXPECT_EQ(f->hitTest(world, camera, nullptr), c.hit) << c.node.x << ", " << c.node.y;
    }
    f->setTouchAreaEnabled(false);
    // With the area off, only the box 0..100 by 0..40 counts, so a point that hit before now
    // misses.
    EXPECT_FALSE(f->hitTest(Vec2(-49, -19) + Vec2(190, 140), camera, nullptr));
}

TEST_F(TextFieldTest, PasswordTextSetBeforeEnteringShowsMasksAndRaisesNoEvent) {
    // Built by hand because field() adds to the scene at once, and here the text has to be set
    // before that.
    TextField* f = TextField::create();
    f->addEventListener(
        [this](Ref*, TextField::EventType type) { events.push_back(static_cast<int>(type)); });
    f->setPasswordEnabled(true);
    f->setMaxLengthEnabled(true);
    f->setMaxLength(4);
    // The limit is already in force, so setting the text cuts it to four characters just as typing
    // does.
    f->setString("secret");
    scene->addChild(f);
    frame();
    // A second frame would bring out an event that was raised one frame late.
    frame();
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(f->getString(), "secr");
    // Naming Label's own getString reads the drawn text, one mask for each of the four characters,
    // while the field still returns the real ones.
    EXPECT_EQ(f->getRenderer()->Label::getString(), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");

    // The new mask applies to text already shown, without setting the text again.
    f->setPasswordStyleText("*");
    EXPECT_EQ(f->getRenderer()->Label::getString(), "****");
}

TEST_F(TextFieldTest, FontFilesAreDrawnInTheirOwnGlyphs) {
    TextField* f = field();
    f->setString("Sums");
    struct Case {
        const char* name;
        TextField::FontType type;
        const char* file; // what the label draws with, for TrueType
    };
    // The order makes the one field change from file to file, from file to system font and back
    // again.
    const Case cases[] = {
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", TextField::FontType::TTF, "DejaVuSans.ttf"},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", TextField::FontType::TTF, "DejaVuSerif.ttf"},
        {"DejaVu Sans Mono", TextField::FontType::SYSTEM, ""},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", TextField::FontType::TTF,
         "DejaVuSansMono.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f->setFontName(c.name);
        // Fetched anew after each font change, so no pointer from an earlier pass is used.
        auto* label = static_cast<Label*>(f->getVirtualRenderer());
        EXPECT_EQ(f->getFontType(), c.type);
        if (c.type == TextField::FontType::TTF) {
            EXPECT_EQ(label->getLabelType(), LabelType::TRUE_TYPE);
            const std::string path = label->getFontFilePath();
            // Only the name after the last slash is compared. Without a slash, npos + 1 wraps to 0
            // and the whole path is taken.
            EXPECT_EQ(path.substr(path.find_last_of('/') + 1), c.file);
            EXPECT_GT(label->getContentSize().width, 0.0f);
        } else {
            EXPECT_EQ(label->getLabelType(), LabelType::SYSTEM_FONT);
        }
        // The text was set once before the loop and has to survive every font change.
        EXPECT_EQ(label->getString(), "Sums");
    }
}

TEST_F(TextFieldTest, AClonedFieldKeepsTheModelsSettingsAndListener) {
    TextField* f = field();
    f->setPlaceHolder("Name");
    f->setMaxLengthEnabled(true);
    // The limit equals the length of the text set below, so the copy has to hold the text whole
    // under the same limit.
    f->setMaxLength(5);
    f->setFontSize(18);
    f->setFontName("DejaVu Sans");
    f->setString("Orrin");
    auto* copy = dynamic_cast<TextField*>(f->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getString(), "Orrin");
    EXPECT_EQ(copy->getPlaceHolder(), "Name");
    EXPECT_EQ(copy->getMaxLength(), 5);
    EXPECT_TRUE(copy->isMaxLengthEnabled());
    EXPECT_EQ(copy->getFontSize(), 18);
    EXPECT_EQ(copy->getFontName(), "DejaVu Sans");
    EXPECT_EQ(copy->getFontType(), TextField::FontType::SYSTEM);
    // The copy's listener is the model's.
    scene->addChild(copy);
    // Only the copy is attached. Its event lands in the fixture's events because the copied
    // listener still refers to this fixture, and the lone 0 shows that setting up the model raised
    // nothing.
    copy->attachWithIME();
    frame();
    EXPECT_EQ(events, std::vector<int>({0}));
}

} // namespace
} // namespace uitest
} // namespace engine
