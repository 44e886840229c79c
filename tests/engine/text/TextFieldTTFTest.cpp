/*
 * Tests a text field through two entry points: bytes sent by the input method dispatcher to
 * whichever field is attached, and direct calls such as setString, appendString and controlKey.
 * Most tests compare two strings that can differ, the input kept by the field and the label string
 * actually displayed, which may be a placeholder, bullets or text with a cursor in it. A recording
 * delegate stands between dispatcher and field and can refuse a change. Attachment comes first
 * wherever the dispatcher is used, since its text reaches only an attached field.
 */
#include "engine/text/TextFieldTTF.h"

#include "engine/events/IMEDispatcher.h"
#include "tests/engine/text/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

// Records what the field asks and refuses what it is told to.
struct RecordingDelegate : TextFieldDelegate {
    std::vector<std::string> inserted;
    std::vector<std::string> deleted;
    // A callback that returns true refuses, so with these defaults the delegate lets everything
    // through and only records.
    bool refuseInsert = false;
    bool refuseDelete = false;
    bool refuseAttach = false;
    bool hide = false;

    bool onTextFieldAttachWithIME(TextFieldTTF*) override { return refuseAttach; }
    bool onTextFieldInsertText(TextFieldTTF*, const char* text, size_t length) override {
        // Recorded before the answer is given, so a refused insertion shows up here too. The
        // length bounds the copy, so no terminator is relied on.
        inserted.emplace_back(text, length);
        return refuseInsert;
    }
    bool onTextFieldDeleteBackward(TextFieldTTF*, const char* text, size_t length) override {
        deleted.emplace_back(text, length);
        return refuseDelete;
    }
    bool onVisit(TextFieldTTF*, Renderer*, const Mat4&, uint32_t) override { return hide; }
};

class TextFieldTTFTest : public texttest::TextFixture {
protected:
    TextFieldTTF* field(const std::string& placeholder = "Name") {
        TextFieldTTF* f =
            TextFieldTTF::textFieldWithPlaceHolder(placeholder, texttest::testFont("boxes.ttf"), 20.0f);
        EXPECT_NE(f, nullptr);
        return f;
    }

    // The label's own string: what is displayed.
    static const std::string& shown(TextFieldTTF* f) { return f->Label::getString(); }

    // One dispatcher serves the whole process; attachWithIME makes a field the receiver of what is
    // dispatched here.
    IMEDispatcher* ime = IMEDispatcher::getInstance();
};

TEST_F(TextFieldTTFTest, ANewlineDetachesAndDropsTheRest) {
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->attachWithIME());
    // Of the five bytes only the two before the newline are inserted; the newline detaches the
    // field and "cd" is lost.
    ime->dispatchInsertText("ab\ncd", 5);
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_FALSE(f->isAttached());
    ime->dispatchInsertText("x", 1);
    EXPECT_EQ(f->getString(), "ab") << "text goes only to the attached field";

    ASSERT_TRUE(f->attachWithIME());
    // With nothing before the newline there is no text to add, yet the field must still detach.
    f->insertText("\n", 1);
    EXPECT_EQ(f->getString(), "ab");
    EXPECT_FALSE(f->isAttached());
}

TEST_F(TextFieldTTFTest, BackspaceRemovesAWholeCharacterAndOffersItsBytes) {
    TextFieldTTF* f = field();
    RecordingDelegate delegate;
    f->setDelegate(&delegate);
    ASSERT_TRUE(f->attachWithIME());
    // Four bytes but two characters: the euro sign takes three, and one backspace must remove all
    // three.
    ime->dispatchInsertText("a\xe2\x82\xac", 4); // a, euro sign
    ime->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "a");
    ASSERT_EQ(delegate.deleted.size(), 1u);
    EXPECT_EQ(delegate.deleted[0], "\xe2\x82\xac");

    // The last character gone: the placeholder in the placeholder colour.
    ime->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "");
    EXPECT_EQ(shown(f), "Name");
    EXPECT_EQ(f->getTextColor(), f->getColorSpaceHolder());
    // The count stays at two, the euro sign and then the a: a backspace on empty input does not
    // reach the delegate.
    ime->dispatchDeleteBackward();
    EXPECT_EQ(delegate.deleted.size(), 2u) << "nothing to delete, nothing offered";
}

TEST_F(TextFieldTTFTest, BackspaceWithTheCursorOffersTheCharacterBeforeIt) {
    TextFieldTTF* f = field();
    RecordingDelegate delegate;
    f->setDelegate(&delegate);
    f->setCursorEnabled(true);
    ASSERT_TRUE(f->attachWithIME());
    f->appendString("x\xd0\xb6y"); // x, zhe, y
    // Positions count characters, not bytes. The cursor goes from 3 to 2, just behind the two-byte
    // zhe, which is byte offset 3.
    f->controlKey(TextFieldTTF::kKeyLeft);
    EXPECT_EQ(f->getCursorPosition(), 2u);
    ime->dispatchDeleteBackward();
    ASSERT_EQ(delegate.deleted.size(), 1u);
    EXPECT_EQ(delegate.deleted[0], "\xd0\xb6");
    EXPECT_EQ(f->getString(), "xy");
    EXPECT_EQ(f->getCursorPosition(), 1u);
}

TEST_F(TextFieldTTFTest, SecureEntryShowsOneBulletPerCharacter) {
    TextFieldTTF* f = field();
    f->setSecureTextEntry(true);
    // The literal is split because a hex escape takes every hex digit that follows: unsplit, the c
    // and d would become part of it.
    f->setString("ab\xc3\xa9" "cd"); // five characters, one of two bytes
    EXPECT_EQ(shown(f), "\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2\xe2\x80\xa2");
    // Five bullets of three bytes each, although the input itself is six bytes long.
    EXPECT_EQ(shown(f).size(), 15u);
    EXPECT_EQ(f->getString(), "ab\xc3\xa9" "cd");
    f->setPasswordTextStyle("");
    f->setPasswordTextStyle("*");
    // A new style shows at once while secure entry is on, again one mark for each of the five
    // characters.
    EXPECT_EQ(shown(f), "*****");
    f->setSecureTextEntry(false);
    EXPECT_EQ(shown(f), "ab\xc3\xa9" "cd");
}

TEST_F(TextFieldTTFTest, ThePlaceholderShowsInItsColourWhileEmpty) {
    TextFieldTTF* f = field();
    f->setColorSpaceHolder(Color3B(10, 20, 30));
    // Set while the placeholder is showing, the text colour is only remembered; getTextColor
    // reports the placeholder colour until there is input.
    f->setTextColor(Color4B(200, 100, 0, 255));
    EXPECT_EQ(shown(f), "Name");
    EXPECT_EQ(f->getTextColor(), Color4B(10, 20, 30, 255));
    f->setString("AV");
    EXPECT_EQ(f->getTextColor(), Color4B(200, 100, 0, 255));

    // Set while attached with empty input: not shown until detached.
    TextFieldTTF* g = field("old");
    ASSERT_TRUE(g->attachWithIME());
    g->setPlaceHolder("new");
    EXPECT_EQ(shown(g), "old");
    ASSERT_TRUE(g->detachWithIME());
    EXPECT_EQ(shown(g), "new");
}

TEST_F(TextFieldTTFTest, ABitmapFontFieldTakesThePlaceholderColourAsItsNodeColour) {
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->setBMFontFilePath(texttest::fixedFont()));
    // The expected node colour has three components, so the alpha of 40 is not compared.
    f->setColorSpaceHolder(Color4B(10, 20, 30, 40));
    EXPECT_EQ(f->getColor(), Color3B(10, 20, 30));
}

TEST_F(TextFieldTTFTest, DelegateVetoesLeaveEverythingAsItWas) {
    TextFieldTTF* f = field();
    RecordingDelegate delegate;
    f->setDelegate(&delegate);
    delegate.refuseAttach = true;
    EXPECT_FALSE(f->attachWithIME());
    delegate.refuseAttach = false;
    ASSERT_TRUE(f->attachWithIME());

    delegate.refuseInsert = true;
    ime->dispatchInsertText("ab\ncd", 5);
    EXPECT_EQ(f->getString(), "");
    EXPECT_TRUE(f->isAttached()) << "a refused insertion handles no newline";
    // The delegate is offered only "ab": the text is cut at the newline before it is asked.
    EXPECT_EQ(delegate.inserted, (std::vector<std::string>{"ab"}));

    delegate.refuseInsert = false;
    ime->dispatchInsertText("ab", 2);
    delegate.refuseDelete = true;
    ime->dispatchDeleteBackward();
    EXPECT_EQ(f->getString(), "ab");
}

TEST_F(TextFieldTTFTest, OnVisitHidesTheFieldWithoutChangingIt) {
    usePixelProjection();
    TextFieldTTF* f = field();
    f->setString("AV");
    f->setAnchorPoint(Vec2::ZERO);
    f->setPosition(2, 2);
    RecordingDelegate delegate;
    f->setDelegate(&delegate);
    auto inked = [&] {
        // Each probe starts from black, so ink left by the previous draw cannot count.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        f->visit(renderer, Mat4::IDENTITY, 0);
        renderer->render();
        // A single pixel decides, 2 to the right of and 8 above the field's corner; red above half
        // counts as ink.
        return testsupport::readPixel(4, 10)[0] > 128;
    };
    EXPECT_TRUE(inked());
    delegate.hide = true;
    EXPECT_FALSE(inked());
    EXPECT_EQ(f->getString(), "AV");
}

TEST_F(TextFieldTTFTest, CursorKeysMoveByCharacters) {
    TextFieldTTF* f = field();
    f->setCursorEnabled(true);
    ASSERT_TRUE(f->attachWithIME());
    f->appendString("AVA");
    EXPECT_EQ(f->getCursorPosition(), 3u);
    // The cursor sits before the character at its position, behind the marker.
    EXPECT_EQ(shown(f), "AVA\b|");

    // The key to press, then the cursor position and the input expected after it. The steps share
    // one field, so each starts where the one before ended and their order matters.
    struct Step {
        int key;
        std::size_t position;
        const char* text;
    };
    // From position 3, left gives 2 and home 0, where another left stays. Right gives 1, and
    // delete removes the V there without moving the cursor. End gives 2, the length of "AA", where
    // right stays. The keypad keys then go to 0 and remove the first A.
    const Step steps[] = {
        {TextFieldTTF::kKeyLeft, 2, "AVA"},  {TextFieldTTF::kKeyHome, 0, "AVA"},   {TextFieldTTF::kKeyLeft, 0, "AVA"},
        {TextFieldTTF::kKeyRight, 1, "AVA"}, {TextFieldTTF::kKeyDelete, 1, "AA"}, {TextFieldTTF::kKeyEnd, 2, "AA"},
        {TextFieldTTF::kKeyRight, 2, "AA"},  {TextFieldTTF::kKeyPadHome, 0, "AA"}, {TextFieldTTF::kKeyPadDelete, 0, "A"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.key);
        f->controlKey(step.key);
        EXPECT_EQ(f->getCursorPosition(), step.position);
        EXPECT_EQ(f->getString(), step.text);
    }
    // At position 0 the marker and the cursor come before all the input.
    EXPECT_EQ(shown(f), "\b|A");
    f->controlKey(TextFieldTTF::kKeyBack);
    EXPECT_FALSE(f->isAttached());
}

TEST_F(TextFieldTTFTest, TheCursorShowsForASecondThenBlinksEveryHalfSecond) {
    // The bitmap font has a glyph for the cursor.
    TextFieldTTF* f = field();
    ASSERT_TRUE(f->setBMFontFilePath(texttest::fixedFont()));
    // The field is in no scene, so the test enters it by hand and leaves it by hand at the end.
    f->onEnter();
    f->setCursorEnabled(true);
    ASSERT_TRUE(f->attachWithIME());
    f->appendString("a");
    // The shown text is "a", the marker and the cursor, so the cursor is letter 2.
    Sprite* cursor = f->getLetter(2);
    ASSERT_NE(cursor, nullptr);
    // Driven through the scheduler an eighth of a second at a time (exact in binary).
    std::vector<int> opacity;
    for (int i = 0; i < 24; ++i) {
        director->getScheduler()->update(0.125f);
        cursor = f->getLetter(2);
        ASSERT_NE(cursor, nullptr);
        opacity.push_back(cursor->getOpacity());
    }
    // Shown through 1 s, hidden to 1.5 s, shown to 2.125 s (back at 0.5 s left), hidden again.
    std::vector<int> expected;
    // Pairs of tick count and opacity. Eight ticks of 0.125 s make the first second, four make
    // half a second, and the counts add up to the 24 ticks of the loop.
    for (auto [count, value] : {std::pair{8, 255}, {4, 0}, {5, 255}, {4, 0}, {3, 255}}) {
        expected.insert(expected.end(), count, value);
    }
    EXPECT_EQ(opacity, expected);
    f->onExit();
}

} // namespace
} // namespace engine
