// The edit box on a running scene: clicks through the GL view, keys through
// the shell's input mapper, the text control drawn over the scene.

#include "UiTestSupport.h"

#include "engine/shell/linux/DeviceProfile.h"
#include "engine/text/Label.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/EditBoxImplLinux.h"
#include "engine/ui/NativeViewHost.h"
#include "engine/ui/Scale9Sprite.h"
#include "engine/ui/UIEditBoxImplLinux.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::EditBox;
using ui::EditBoxDelegate;

// The input mapper takes GLFW's key and action codes.
constexpr int kKeyEnter = 257;
constexpr int kKeyBackspace = 259;
constexpr int kPress = 1;

const char* const kDot = "\xe2\x97\x8f";
const char* const kBullet = "\xe2\x80\xa2";

struct RecordingDelegate : EditBoxDelegate {
    Log log;
    void editBoxEditingDidBegin(EditBox*) override { log.push_back("begin"); }
    void editBoxEditingDidEnd(EditBox*) override { log.push_back("end"); }
    void editBoxTextChanged(EditBox*, const std::string& text) override { log.push_back("changed " + text); }
    void editBoxReturn(EditBox*) override { log.push_back("return"); }
    void editBoxEditingDidEndWithAction(EditBox*, EditBoxEndAction action) override {
        log.push_back("action " + std::to_string(static_cast<int>(action)));
    }
};

class EditBoxTest : public UiViewFixture {
protected:
    // A 200 x 40 box whose corner is at (100, 100), told to the recorder.
    EditBox* box(EditBox::InputMode mode = EditBox::InputMode::SINGLE_LINE) {
        EditBox* b = EditBox::create(Size(200, 40), ui::Scale9Sprite::create());
        b->setAnchorPoint(Vec2::ZERO);
        b->setPosition(Vec2(100, 100));
        b->setInputMode(mode);
        b->setDelegate(&delegate);
        scene->addChild(b);
        step();
        return b;
    }

    void type(const std::u32string& text) {
        for (char32_t c : text) {
            input().textTyped(static_cast<unsigned int>(c));
        }
    }
    void key(int code) { input().keyEvent(code, kPress); }
    void step() { director->mainLoop(1.0f / 60); }
    EngInputMapper& input() { return view->getPlatformView()->input(); }

    static ui::UIEditBoxImplLinux* controller(EditBox* b) {
        return static_cast<ui::EditBoxImplLinux*>(b->getImpl())->getController();
    }
    static ui::EngUITextInput* control(EditBox* b) { return controller(b)->getTextInput(); }
    static ui::EditBoxImplCommon* common(EditBox* b) {
        return static_cast<ui::EditBoxImplCommon*>(b->getImpl());
    }

    RecordingDelegate delegate;
};

TEST_F(EditBoxTest, APasswordShowsBulletsWhileTypedAndADotPerByteIdle) {
    EditBox* b = box();
    b->setInputFlag(EditBox::InputFlag::PASSWORD);
    tap(Vec2(150, 120));
    ASSERT_TRUE(b->isEditing());
    type(U"\u00e9\u00fc");
    EXPECT_EQ(control(b)->getDisplayedText(), std::string(kBullet) + kBullet);
    key(kKeyEnter);
    EXPECT_FALSE(b->isEditing());
    EXPECT_EQ(std::string(b->getText()), "\xc3\xa9\xc3\xbc");
    EXPECT_EQ(common(b)->getLabel()->getString(), std::string(kDot) + kDot + kDot + kDot);
    EXPECT_TRUE(common(b)->getLabel()->isVisible());
    EXPECT_FALSE(common(b)->getPlaceholderLabel()->isVisible());
}

TEST_F(EditBoxTest, EveryEndReportsItsActionThenEndThenReturn) {
    enum class End { Enter, ClickOutside, CloseKeyboard };
    struct Case {
        EditBox::KeyboardReturnType returnType;
        End end;
        int action;
    };
    const Case cases[] = {
        {EditBox::KeyboardReturnType::NEXT, End::Enter, 1},
        {EditBox::KeyboardReturnType::DONE, End::Enter, 0},
        {EditBox::KeyboardReturnType::DEFAULT, End::Enter, 0},
        {EditBox::KeyboardReturnType::GO, End::Enter, 3},
        {EditBox::KeyboardReturnType::SEND, End::Enter, 3},
        {EditBox::KeyboardReturnType::SEARCH, End::Enter, 3},
        {EditBox::KeyboardReturnType::SEARCH, End::ClickOutside, 0},
        {EditBox::KeyboardReturnType::NEXT, End::CloseKeyboard, 0},
    };
    EditBox* b = box();
    for (const Case& c : cases) {
        b->setReturnType(c.returnType);
        // An editing ended by return first: the next end starts afresh.
        tap(Vec2(150, 120));
        key(kKeyEnter);
        delegate.log.clear();
        tap(Vec2(150, 120));
        type(U"a");
        switch (c.end) {
        case End::Enter:
            key(kKeyEnter);
            break;
        case End::ClickOutside:
            tap(Vec2(400, 300));
            break;
        case End::CloseKeyboard:
            b->closeKeyboard();
            break;
        }
        step();
        const Log expected = {"begin", "changed " + std::string(b->getText()),
                              "action " + std::to_string(c.action), "end", "return"};
        EXPECT_EQ(delegate.log, expected) << static_cast<int>(c.returnType) << " " << static_cast<int>(c.end);
        EXPECT_FALSE(b->isEditing());
    }
}

TEST_F(EditBoxTest, APhoneNumberBoxTakesEightDigitsAndNoLetters) {
    EditBox* b = box(EditBox::InputMode::PHONE_NUMBER);
    b->setMaxLength(8);
    tap(Vec2(150, 120));
    type(U"12ab3456789");
    EXPECT_EQ(std::string(b->getText()), "12345678");
    const Log changes = {"begin",          "changed 1",       "changed 12",
                         "changed 123",    "changed 1234",    "changed 12345",
                         "changed 123456", "changed 1234567", "changed 12345678"};
    EXPECT_EQ(delegate.log, changes);
    type(U"+*#");
    EXPECT_EQ(std::string(b->getText()), "12345678");

    b->setMaxLength(-1);
    type(U"+*#x.");
    EXPECT_EQ(std::string(b->getText()), "12345678+*#");
}

TEST_F(EditBoxTest, TheLimitCountsUTF16UnitsAndCutsOnCharacters) {
    EditBox* b = box();
    b->setMaxLength(3);
    tap(Vec2(150, 120));
    type(U"a\U0001F600b");
    EXPECT_EQ(std::string(b->getText()), "a\xf0\x9f\x98\x80") << "an emoji is two units";
    key(kKeyBackspace);
    EXPECT_EQ(std::string(b->getText()), "a");
    type(U"bc\U0001F600");
    EXPECT_EQ(std::string(b->getText()), "abc");

    // Text over the limit that arrives anyway is cut, never inside a pair.
    b->setMaxLength(2);
    control(b)->engui_setText("a\xf0\x9f\x98\x80");
    controller(b)->textInputDidChange(control(b));
    EXPECT_EQ(std::string(b->getText()), "a");
}

TEST_F(EditBoxTest, SwitchingToOneLineKeepsWhatTheControlHad) {
    EditBox* b = box(EditBox::InputMode::ANY);
    ASSERT_TRUE(control(b)->isMultiline());
    b->setText("hello");
    b->setPlaceHolder("Your e-mail");
    b->setFont("DejaVu Sans", 20);
    b->setFontColor(Color4B(10, 20, 30, 255));
    b->setPlaceholderFont("DejaVu Serif", 16);
    b->setPlaceholderFontColor(Color4B(40, 50, 60, 255));
    b->setInputFlag(EditBox::InputFlag::PASSWORD);
    b->setReturnType(EditBox::KeyboardReturnType::GO);
    const ui::EngUIFont font = control(b)->engui_font();
    const ui::EngUIFont placeholderFont = control(b)->engui_placeholderFont();

    b->setInputMode(EditBox::InputMode::EMAIL_ADDRESS);
    ui::EngUITextInput* field = control(b);
    ASSERT_FALSE(field->isMultiline());
    EXPECT_EQ(field->engui_text(), "hello");
    EXPECT_EQ(field->engui_placeholder(), "Your e-mail");
    EXPECT_EQ(field->engui_font().name, font.name);
    EXPECT_EQ(field->engui_font().size, font.size);
    EXPECT_EQ(field->engui_placeholderFont().name, placeholderFont.name);
    EXPECT_EQ(field->engui_textColor(), Color4B(10, 20, 30, 255));
    EXPECT_EQ(field->engui_placeholderTextColor(), Color4B(40, 50, 60, 255));
    EXPECT_TRUE(field->engui_secureTextEntry());
    EXPECT_EQ(field->getReturnKeyType(), 1);
    EXPECT_EQ(field->getKeyboardType(), ui::EngUIKeyboardType::EMAIL_ADDRESS);
}

TEST_F(EditBoxTest, ANewBoxEditsSeveralLinesAndEnterTypesANewline) {
    EditBox* b = EditBox::create(Size(200, 80), ui::Scale9Sprite::create());
    b->setAnchorPoint(Vec2::ZERO);
    b->setPosition(Vec2(100, 100));
    scene->addChild(b);
    EXPECT_EQ(b->getInputMode(), EditBox::InputMode::ANY);
    // Ten points of the device in from the side (a unit a point on this view), five units down.
    EXPECT_EQ(common(b)->getLabel()->getPosition(), Vec2(10, 75));
    tap(Vec2(150, 120));
    type(U"a");
    key(kKeyEnter);
    type(U"b");
    EXPECT_TRUE(b->isEditing());
    EXPECT_EQ(std::string(b->getText()), "a\nb");

    b->setText("");
    b->closeKeyboard();
    EXPECT_FALSE(common(b)->getLabel()->isVisible());
    EXPECT_TRUE(common(b)->getPlaceholderLabel()->isVisible());
}

TEST_F(EditBoxTest, TheSeveralLinePlaceholderFadesAsTypingBeginsAndReturnsAtOnce) {
    EditBox* b = box(EditBox::InputMode::ANY);
    b->setPlaceHolder("Notes");
    tap(Vec2(150, 120));
    Label* placeholder = control(b)->getPlaceholderLabel();
    EXPECT_EQ(placeholder->getOpacity(), 255);
    type(U"a");
    step();
    EXPECT_GT(placeholder->getOpacity(), 0) << "fading";
    for (int i = 0; i < 20; ++i) {
        step();
    }
    EXPECT_EQ(placeholder->getOpacity(), 0);
    key(kKeyBackspace);
    EXPECT_EQ(placeholder->getOpacity(), 255);
}

TEST_F(EditBoxTest, ObjectReplacementCharactersLeaveTheText) {
    EditBox* b = box();
    tap(Vec2(150, 120));
    type(U"a\uFFFCb\uFFFC");
    EXPECT_EQ(std::string(b->getText()), "ab");
}

TEST_F(EditBoxTest, FlagsCapitaliseTypedLetters) {
    struct Case {
        EditBox::InputFlag flag;
        const char* expected;
    };
    const Case cases[] = {
        {EditBox::InputFlag::INITIAL_CAPS_WORD, "Ann Bo. Cy"},
        {EditBox::InputFlag::INITIAL_CAPS_SENTENCE, "Ann bo. Cy"},
        {EditBox::InputFlag::INITIAL_CAPS_ALL_CHARACTERS, "ANN BO. CY"},
        {EditBox::InputFlag::SENSITIVE, "ann bo. cy"},
        {EditBox::InputFlag::LOWERCASE_ALL_CHARACTERS, "ann bo. cy"},
    };
    for (const Case& c : cases) {
        EditBox* b = box();
        b->setInputFlag(c.flag);
        tap(Vec2(150, 120));
        type(U"ann bo. cy");
        EXPECT_EQ(std::string(b->getText()), c.expected) << static_cast<int>(c.flag);
        b->closeKeyboard();
        b->removeFromParent();
    }
}

TEST_F(EditBoxTest, TheControlsFrameFollowsTheBox) {
    EditBox* b = box();
    tap(Vec2(150, 120));
    step();
    // One design unit is one view point on this view.
    EXPECT_EQ(control(b)->getFrame(), Rect(100, 320 - 140, 200, 40));
    EXPECT_EQ(ui::NativeViewHost::frameToScene(control(b)->getFrame()), Rect(100, 100, 200, 40));
    b->setPosition(Vec2(50, 200));
    step();
    EXPECT_EQ(control(b)->getFrame(), Rect(50, 320 - 240, 200, 40));
}

// Pixels of the last frame brighter than grey inside [x0, x1) x [y0, y1) (scene units).
int brightPixels(const std::vector<uint8_t>& frame, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            const size_t at = (static_cast<size_t>(319 - y) * 480 + x) * 4;
            n += frame[at] > 128 && frame[at + 1] > 128 && frame[at + 2] > 128;
        }
    }
    return n;
}

TEST_F(EditBoxTest, TextCaretAndBulletsAreDrawnInsideTheBox) {
    EditBox* b = box();
    tap(Vec2(150, 120));
    type(U"HH");
    runFrames(1);
    const int inside = brightPixels(frame(), 100, 100, 300, 140);
    EXPECT_GT(inside, 40);
    EXPECT_EQ(brightPixels(frame(), 0, 0, 480, 95) + brightPixels(frame(), 0, 145, 480, 320), 0);
    // The caret: a bright column just after the text, two units wide.
    const Rect caret = control(b)->getTextLabel()->getBoundingBox();
    const int caretX = 100 + static_cast<int>(caret.getMaxX()) + 1;
    EXPECT_GE(brightPixels(frame(), caretX, 110, caretX + 1, 130), 15);
    // Half a second later the caret blinks off.
    for (int i = 0; i < 35; ++i) {
        director->mainLoop(1.0f / 60);
    }
    runFrames(1);
    EXPECT_EQ(brightPixels(frame(), caretX, 110, caretX + 1, 130), 0);

    // Bullets, one per character typed.
    b->closeKeyboard();
    b->setText("");
    b->setInputFlag(EditBox::InputFlag::PASSWORD);
    tap(Vec2(150, 120));
    type(U"ab");
    runFrames(1);
    const int two = brightPixels(frame(), 100, 100, 300, 140);
    type(U"cd");
    runFrames(1);
    const int four = brightPixels(frame(), 100, 100, 300, 140);
    EXPECT_GT(two, 10);
    EXPECT_GT(four, two + two / 2) << "two more bullets light about as much again";

    // Idle, the box's own label shows the dots inside the box.
    key(kKeyEnter);
    runFrames(1);
    EXPECT_GT(brightPixels(frame(), 100, 100, 300, 140), 10);
    EXPECT_EQ(brightPixels(frame(), 0, 0, 480, 95) + brightPixels(frame(), 0, 145, 480, 320), 0);
}

// A field's background draws its border along the edge: the text keeps
// ten points of the device from it, whatever the design units come to,
// between edits as while the field is edited, so nothing moves when the
// keyboard opens.
TEST_F(EditBoxTest, TypedTextAndPlaceholderKeepTenPointsFromTheEdge) {
    struct Case {
        const char* profile;
        int margin; // design units: this view shows a unit on a pixel
    };
    const Case cases[] = {{"pad", 10}, {"phone-hd", 20}};
    const std::string before = DeviceProfile::current().name;
    for (const Case& c : cases) {
        ASSERT_TRUE(DeviceProfile::setCurrent(c.profile));
        EditBox* b = box();
        b->setPlaceHolder("Name");
        runFrames(1);
        Label* idle = common(b)->getPlaceholderLabel();
        ASSERT_TRUE(idle->isVisible()) << c.profile;
        EXPECT_NEAR(idle->getBoundingBox().getMinX(), c.margin, 0.01f) << c.profile << ": between edits";
        EXPECT_GT(brightPixels(frame(), 100, 100, 300, 140), 0) << c.profile << ": the idle placeholder shows";
        EXPECT_EQ(brightPixels(frame(), 100, 100, 100 + c.margin, 140), 0) << c.profile << ": between edits";
        tap(Vec2(150, 120));
        runFrames(1);
        Label* placeholder = control(b)->getPlaceholderLabel();
        EXPECT_NEAR(placeholder->getBoundingBox().getMinX(), c.margin, 0.01f) << c.profile;
        EXPECT_GT(brightPixels(frame(), 100, 100, 300, 140), 0) << c.profile << ": the placeholder shows";
        EXPECT_EQ(brightPixels(frame(), 100, 100, 100 + c.margin, 140), 0) << c.profile;
        // A line longer than the field shows its end, clear of both edges
        // (the caret after it stands in the margin).
        type(U"The quick brown fox jumps over the lazy dog");
        runFrames(1);
        EXPECT_EQ(brightPixels(frame(), 100, 100, 100 + c.margin, 140), 0) << c.profile;
        EXPECT_LE(control(b)->getTextLabel()->getBoundingBox().getMaxX(), 200.0f - c.margin + 0.01f) << c.profile;
        b->closeKeyboard();
        b->removeFromParent();
    }
    DeviceProfile::setCurrent(before);
}

TEST_F(EditBoxTest, ALongLineShowsItsEndInsideTheBox) {
    EditBox* b = box();
    tap(Vec2(150, 120));
    type(U"The quick brown fox jumps over the lazy dog, twice over");
    runFrames(1);
    EXPECT_GT(brightPixels(frame(), 100, 100, 300, 140), 40);
    EXPECT_EQ(brightPixels(frame(), 0, 0, 100, 320) + brightPixels(frame(), 300, 0, 480, 320), 0);
    // The shown part is the end of the text, and all of the text is kept.
    const std::string shown = control(b)->getTextLabel()->getString();
    EXPECT_LT(shown.size(), control(b)->getDisplayedText().size());
    EXPECT_EQ(std::string(b->getText()).substr(std::string(b->getText()).size() - shown.size()), shown);
}

TEST_F(EditBoxTest, TheControlDrawsWithTheFontFileOfItsFontsName) {
    EditBox* b = box();
    auto fileOf = [](Label* label) {
        const std::string path = label->getTTFConfig().fontFilePath;
        return path.substr(path.find_last_of('/') + 1);
    };
    EXPECT_EQ(fileOf(control(b)->getTextLabel()), "DejaVuSans.ttf");
    EXPECT_GT(control(b)->getTextLabel()->getLineHeight(), 0.0f)
        << "glyphs of the font, not a picture of the text";
    b->setFont("DejaVu Serif", 20);
    b->setPlaceholderFont("DejaVu Sans Mono", 16);
    EXPECT_EQ(fileOf(control(b)->getTextLabel()), "DejaVuSerif.ttf");
    EXPECT_EQ(fileOf(control(b)->getPlaceholderLabel()), "DejaVuSansMono.ttf");
}

TEST_F(EditBoxTest, SeveralLinesTallerThanTheBoxShowTheirEndInsideIt) {
    // 200 x 40: the text's font is two thirds of the height, so a line
    // nearly fills the box and four lines are far taller than it.
    EditBox* b = box(EditBox::InputMode::ANY);
    tap(Vec2(150, 120));
    type(U"HH");
    for (int line = 0; line < 3; ++line) {
        key(kKeyEnter);
        type(U"HH");
    }
    ASSERT_EQ(std::string(b->getText()), "HH\nHH\nHH\nHH");
    // Lit pixels above or below the box.
    auto outside = [this] {
        return brightPixels(frame(), 0, 0, 480, 100) + brightPixels(frame(), 0, 140, 480, 320);
    };
    runFrames(1);
    const int shown = brightPixels(frame(), 100, 100, 300, 140);
    EXPECT_GT(shown, 40);
    EXPECT_EQ(outside(), 0) << "nothing drawn above or below the box";

    // The last line is the one in view: what is typed on it shows.
    type(U"HHHH");
    runFrames(1);
    const int longer = brightPixels(frame(), 100, 100, 300, 140);
    EXPECT_GT(longer, shown + shown / 2);
    EXPECT_EQ(outside(), 0);
    // The caret stands after it, inside the box.
    // The text stands ten units in: ten points of the device on this view.
    const float caretX = 100 + 10 + control(b)->getTextLabel()->getLineWidths().back();
    EXPECT_GE(brightPixels(frame(), static_cast<int>(caretX) + 1, 100, static_cast<int>(caretX) + 2, 140),
              15);

    // A newline at the end puts the caret at the start of a new line in view.
    key(kKeyEnter);
    runFrames(1);
    EXPECT_GE(brightPixels(frame(), 110, 100, 112, 140), 15);
    EXPECT_EQ(outside(), 0);

    // Back to one line, it shows inside the box as before.
    b->setText("HH");
    runFrames(1);
    EXPECT_GT(brightPixels(frame(), 100, 100, 300, 140), 40);
    EXPECT_EQ(outside(), 0);
}

} // namespace
} // namespace uitest
} // namespace engine
