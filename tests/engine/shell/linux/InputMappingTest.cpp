/*
 * Feeds window input into the input mapper and checks what comes out at the engine's end. Mouse
 * input goes from window points to frame pixels and on to design units, where a touch listener
 * records each phase. Typed code points and keys end either at an attached text delegate or as key
 * events at a keyboard listener. The fixtures connect the receivers before a test feeds any input
 * and undo this afterwards, since the director and the touch table outlive a single test. The fit
 * of the frame in the window and the UTF-8 encoder are also checked alone, with tables of cases.
 */
#include "ShellTestSupport.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/IMEDelegate.h"
#include "engine/events/IMEDispatcher.h"
#include "engine/shell/linux/EngInputMapper.h"
#include "engine/scene/Touch.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <string>
#include <vector>

namespace engine {
namespace testing_shell {
namespace {

// One touch callback as the listener saw it, with its position already converted to design units.
struct TouchRecord {
    std::string phase;
    int id;
    Vec2 inView;
};

class InputMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        // A 2048 x 1536 frame with a 1024 x 768 design area: two pixels a unit.
        view = PlainView::create(2048, 1536);
        director->setOpenGLView(view);
        // Both sides give the same factor, 2048 / 1024 = 1536 / 768 = 2, so this policy cuts
        // nothing off and halving is the whole conversion from frame to design.
        view->setDesignResolutionSize(1024, 768, ResolutionPolicy::NO_BORDER);
        director->getEventDispatcher()->setEnabled(true);

        auto* listener = EventListenerTouchOneByOne::create();
        // Returning true claims the touch, which is what lets its later phases reach the callbacks
        // below.
        listener->onTouchBegan = [this](Touch* touch, Event*) {
            touches.push_back({"began", touch->getID(), touch->getLocationInView()});
            return true;
        };
        listener->onTouchMoved = [this](Touch* touch, Event*) {
            touches.push_back({"moved", touch->getID(), touch->getLocationInView()});
        };
        listener->onTouchEnded = [this](Touch* touch, Event*) {
            touches.push_back({"ended", touch->getID(), touch->getLocationInView()});
        };
        listener->onTouchCancelled = [this](Touch* touch, Event*) {
            touches.push_back({"cancelled", touch->getID(), touch->getLocationInView()});
        };
        // A fixed priority ties the listener to a number and not to a scene node; these tests run
        // no scene.
        director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    }

    // The touch table is the process's: a press left down would keep the
    // mouse's touch live for the next test's view.
    void TearDown() override {
        input.cancelTouches();
        cleanUpShell();
    }

    Director* director = nullptr;
    PlainView* view = nullptr;
    EngInputMapper input;
    std::vector<TouchRecord> touches;
};

TEST_F(InputMappingTest, ALeftButtonDragIsOneTouchInDesignUnits) {
    // The frame shown in a window half its size.
    input.setFit(2048, 1536, 1024, 768);
    // The two scales cancel out: window 100 is frame pixel 200, and that is design unit 100. The
    // expected positions are therefore the window positions.
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 100.0, 50.0);
    input.cursorMoved(110.0, 60.0);
    input.cursorMoved(120.0, 75.5);
    // The release has a position of its own, which no move reported before; the ended touch must
    // carry it and not the last move's.
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 130.0, 80.0);

    ASSERT_EQ(touches.size(), 4u);
    const char* phases[] = {"began", "moved", "moved", "ended"};
    const Vec2 expected[] = {Vec2(100, 50), Vec2(110, 60), Vec2(120, 75.5f), Vec2(130, 80)};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(touches[i].phase, phases[i]) << i;
        EXPECT_EQ(touches[i].id, 0) << i;
        EXPECT_FLOAT_EQ(touches[i].inView.x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(touches[i].inView.y, expected[i].y) << i;
    }
    EXPECT_FALSE(input.isTouching());
}

TEST_F(InputMappingTest, WithoutAFitWindowPositionsAreFramePixels) {
    // With no fit set, 400 in the window is frame pixel 400 and so design unit 200.
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 400.0, 300.0);
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 400.0, 300.0);
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_FLOAT_EQ(touches[0].inView.x, 200.0f);
    EXPECT_FLOAT_EQ(touches[0].inView.y, 150.0f);
}

TEST_F(InputMappingTest, MovesWithoutAPressedButtonAndOtherButtonsAreNotTouches) {
    input.cursorMoved(10.0, 10.0);
    input.mouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_PRESS, 10.0, 10.0);
    input.cursorMoved(20.0, 20.0);
    input.mouseButton(GLFW_MOUSE_BUTTON_RIGHT, GLFW_RELEASE, 20.0, 20.0);
    // A left release without a press before it must not end a touch that never began.
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 20.0, 20.0);
    EXPECT_TRUE(touches.empty());
}

TEST_F(InputMappingTest, LosingTheWindowCancelsATouchInProgress) {
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 40.0, 60.0);
    // The call takes no position, so the mapper has to remember the last one: 40, 60 in the window
    // gives the 20, 30 checked below. The second call and the late release must add nothing.
    input.cancelTouches();
    input.cancelTouches();
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, 40.0, 60.0);
    ASSERT_EQ(touches.size(), 2u);
    EXPECT_EQ(touches[1].phase, "cancelled");
    EXPECT_FLOAT_EQ(touches[1].inView.x, 20.0f);
    EXPECT_FLOAT_EQ(touches[1].inView.y, 30.0f);

    // The next press is a new touch.
    input.mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, 40.0, 60.0);
    ASSERT_EQ(touches.size(), 3u);
    EXPECT_EQ(touches[2].phase, "began");
}

TEST(InputFitTest, WindowPositionsMapThroughTheCentredFit) {
    struct Case {
        int frameW, frameH, windowW, windowH;
        double x, y;
        float frameX, frameY;
    };
    // A window of 1024 x 868 shows the frame at scale 1 with (868 - 768) / 2 = 50 points above it,
    // so window y 50 is frame y 0. At half size a position is doubled: 12 becomes 24.
    const Case cases[] = {
        {1024, 768, 1024, 768, 12, 34, 12, 34},     // same size
        {2048, 1536, 1024, 768, 12, 34, 24, 68},    // half size
        {1024, 768, 1024, 868, 512, 50, 512, 0},    // 50-point bars above and below
        {1024, 768, 1124, 768, 50, 384, 0, 384},    // 50-point bars left and right
        {1024, 768, 512, 384, 512, 384, 1024, 768}, // the far corner
    };
    for (const Case& c : cases) {
        // A new mapper for each row, so no fit carries over from the row before.
        EngInputMapper input;
        input.setFit(c.frameW, c.frameH, c.windowW, c.windowH);
        // Starts at a value that no row expects, so an output left unwritten fails the check.
        float fx = -1.0f;
        float fy = -1.0f;
        input.windowToFrame(c.x, c.y, &fx, &fy);
        EXPECT_FLOAT_EQ(fx, c.frameX) << c.windowW << "x" << c.windowH;
        EXPECT_FLOAT_EQ(fy, c.frameY) << c.windowW << "x" << c.windowH;
    }
}

// A text receiver that writes down what reaches it.
class RecordingDelegate : public IMEDelegate {
public:
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // The string is built from the given length and does not rely on a terminating zero.
    void insertText(const char* text, size_t len) override { received.push_back(std::string(text, len)); }
    void deleteBackward() override { received.push_back("<delete>"); }
    void keyboardWillShow(IMEKeyboardNotificationInfo& info) override { notes.push_back({"willShow", info}); }
    void keyboardDidShow(IMEKeyboardNotificationInfo& info) override { notes.push_back({"didShow", info}); }
    void keyboardWillHide(IMEKeyboardNotificationInfo& info) override { notes.push_back({"willHide", info}); }
    void keyboardDidHide(IMEKeyboardNotificationInfo& info) override { notes.push_back({"didHide", info}); }

    std::vector<std::string> received;
    std::vector<std::pair<std::string, IMEKeyboardNotificationInfo>> notes;
};

class KeyboardMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        director->getEventDispatcher()->setEnabled(true);
        // Text is delivered only to the attached delegate, so the tests that expect some depend on
        // this succeeding.
        ASSERT_TRUE(delegate.attachWithIME());
    }

    void TearDown() override {
        // Detached while the delegate still exists and before the shell is cleaned up. One test
        // has detached it already, so the result is not checked here.
        delegate.detachWithIME();
        cleanUpShell();
    }

    Director* director = nullptr;
    RecordingDelegate delegate;
    EngInputMapper input;
};

TEST_F(KeyboardMappingTest, TypedCharactersReachTheAttachedDelegateAsUtf8) {
    input.textTyped('h');
    // From 0x80 on a character takes several bytes. 0xE9 is split into its top bits 00011 and its
    // low six bits 101001, which gives C3 A9.
    input.textTyped(0xE9);    // é
    input.textTyped(0x20AC);  // €
    input.textTyped(0x1F600); // an emoji beyond the basic plane
    input.textTyped('\t');    // control characters are keys, not text
    input.textTyped(0x7F);
    input.textTyped(0xD800); // a lone surrogate is no character
    input.textTyped(0x110000);
    // One entry for each accepted character. The four code points refused above must leave no
    // entry at all, not even an empty one.
    const std::vector<std::string> expected = {"h", "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    EXPECT_EQ(delegate.received, expected);
}

TEST_F(KeyboardMappingTest, BackspaceDeletesBackwardOnPressAndRepeatAndReturnTypesALineBreak) {
    input.keyEvent(GLFW_KEY_BACKSPACE, GLFW_PRESS);
    input.keyEvent(GLFW_KEY_BACKSPACE, GLFW_REPEAT);
    input.keyEvent(GLFW_KEY_BACKSPACE, GLFW_RELEASE);
    input.keyEvent(GLFW_KEY_ENTER, GLFW_PRESS);
    input.keyEvent(GLFW_KEY_ENTER, GLFW_RELEASE);
    input.keyEvent(GLFW_KEY_A, GLFW_PRESS); // letters arrive as typed text, not as keys
    // Two deletions, for the press and the repeat but not the release, then one line break for the
    // press of Enter. The letter key adds nothing, or each letter would arrive twice.
    const std::vector<std::string> expected = {"<delete>", "<delete>", "\n"};
    EXPECT_EQ(delegate.received, expected);
}

TEST_F(KeyboardMappingTest, EscapeIsTheBackKeyPressedAndReleased) {
    std::vector<std::pair<int, bool>> keys;
    auto* listener = EventListenerKeyboard::create();
    listener->onKeyPressed = [&](EventKeyboard::KeyCode code, Event*) {
        keys.push_back({static_cast<int>(code), true});
    };
    listener->onKeyReleased = [&](EventKeyboard::KeyCode code, Event*) {
        keys.push_back({static_cast<int>(code), false});
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);

    input.keyEvent(GLFW_KEY_ESCAPE, GLFW_PRESS);
    // A repeat must not count as another press; the list below holds one press and one release.
    input.keyEvent(GLFW_KEY_ESCAPE, GLFW_REPEAT);
    input.keyEvent(GLFW_KEY_ESCAPE, GLFW_RELEASE);
    // Backspace goes to the text delegate and not to the key listener, so it appears only in the
    // last check.
    input.keyEvent(GLFW_KEY_BACKSPACE, GLFW_PRESS);

    const std::vector<std::pair<int, bool>> expected = {{6, true}, {6, false}};
    EXPECT_EQ(keys, expected);
    // The back key is no text.
    EXPECT_EQ(delegate.received, std::vector<std::string>{"<delete>"});
}

TEST_F(KeyboardMappingTest, TextWithoutAnAttachedDelegateGoesNowhere) {
    // The delegate still exists but is no longer attached, so neither the character nor the
    // deletion may reach it.
    delegate.detachWithIME();
    input.textTyped('x');
    input.keyEvent(GLFW_KEY_BACKSPACE, GLFW_PRESS);
    EXPECT_TRUE(delegate.received.empty());
}

TEST(Utf8EncodingTest, CodePointsAtEachLengthBoundary) {
    struct Case {
        unsigned int codepoint;
        const char* bytes;
        int length;
    };
    // The last code point of each length stands next to the first of the next one. 0x7FF still
    // fits two bytes, DF BF, and 0x800 needs three. A surrogate and a value above 0x10FFFF give
    // length 0.
    const Case cases[] = {
        {0x41, "A", 1},
        {0x7F, "\x7F", 1},
        {0x80, "\xC2\x80", 2},
        {0x7FF, "\xDF\xBF", 2},
        {0x800, "\xE0\xA0\x80", 3},
        {0xFFFF, "\xEF\xBF\xBF", 3},
        {0x10000, "\xF0\x90\x80\x80", 4},
        {0x10FFFF, "\xF4\x8F\xBF\xBF", 4},
        {0xDFFF, "", 0},
        {0x110000, "", 0},
    };
    for (const Case& c : cases) {
        // Four bytes hold the longest encoding and leave no room for a terminating zero, so the
        // text is cut by the returned length.
        char out[4] = {0, 0, 0, 0};
        const int length = EngInputMapper::encodeUTF8(c.codepoint, out);
        EXPECT_EQ(length, c.length) << std::hex << c.codepoint;
        // A negative length is taken as 0 here, as it would turn into a huge size in the cast.
        EXPECT_EQ(std::string(out, static_cast<size_t>(length > 0 ? length : 0)), std::string(c.bytes))
            << std::hex << c.codepoint;
    }
}

} // namespace
} // namespace testing_shell
} // namespace engine
