/*
 * Runs ZorvantaUtil through tables of inputs and expected results for its text helpers, then
 * drives its actions, delayed calls, particle effects and rating prompt on a live node. The text
 * tests need no node; the others build on a fixture that enters a node by hand and moves time on
 * through step. Fixtures stack: the particle one adds a GL context and effect files, the rating
 * one a running scene and a presenter that answers alerts. Reference counts are checked wherever a
 * helper holds an object for later, so a leak or an early release fails the test.
 */
#include "game/shell/ZorvantaUtil.h"

#include "engine/actions/ActionInterval.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Value.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/renderer/Texture2D.h"
#include "game/base/StoreReview.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using apptest::ShellTest;

ZorvantaUtil* util() { return ZorvantaUtil::getInstance(); }

using ZorvantaUtilText = ShellTest;

TEST_F(ZorvantaUtilText, FontSizesAreEvenHundredthsOfTheFactor) {
    struct Case {
        float factor;
        int size;
        int scaled;
    };
    // The factor is taken as hundredths and cut to a whole number, and the plain size then drops
    // to the even number below: 0.3125 gives 31.25, so 31 scaled and 30 plain. Factors that
    // already give an even number, such as 0.4, come out the same from both.
    for (const Case& c : {Case{0.25f, 24, 25}, Case{0.4f, 40, 40}, Case{0.21f, 20, 21}, Case{0.6f, 60, 60},
                          Case{0.3125f, 30, 31}, Case{0.0f, 0, 0}}) {
        EXPECT_EQ(util()->getFontSize(c.factor), c.size) << c.factor;
        EXPECT_EQ(util()->getScaledFontSize(c.factor), c.scaled) << c.factor;
    }
    EXPECT_EQ(util()->getBaseFontSize(), 100);
}

TEST_F(ZorvantaUtilText, ParseIntegerReadsEveryDigitAndALeadingMinus) {
    struct Case {
        const char* text;
        int value;
    };
    // Characters that are not digits are skipped rather than ending the number, so "1 2 3" reads
    // as 123. A minus counts when nothing but blanks stands before it: "-7" is -7, while the
    // letter in "x-7" makes it 7. Text without a digit gives 0, so a caller can't tell it from a
    // real zero.
    for (const Case& c : {Case{" 12b ", 12}, Case{"-7", -7}, Case{"x-7", 7}, Case{"123", 123}, Case{"", 0},
                          Case{"  \t ", 0}, Case{"abc", 0}, Case{"1 2 3", 123}, Case{" -0 ", 0}, Case{"-", 0}}) {
        EXPECT_EQ(ZorvantaUtil::parseInteger(c.text), c.value) << '"' << c.text << '"';
    }
}

TEST_F(ZorvantaUtilText, TruncateTextKeepsShortTextsAndCutsLongOnes) {
    engine::__String* word = engine::__String::create("Elephant");
    // This compares pointers: a word that fits, even exactly at 8 letters, comes back as the same
    // object and not as a copy.
    EXPECT_EQ(util()->truncateText(word, 8), word);
    EXPECT_EQ(util()->truncateText(word, 20), word);
    struct Case {
        int length;
        const char* text;
    };
    // The three dots count towards the length, so 6 leaves room for three letters and 3 leaves the
    // dots alone. Lengths below 3 are a case of their own, where the whole word is expected with
    // the dots after it.
    for (const Case& c : {Case{6, "Ele..."}, Case{7, "Elep..."}, Case{3, "..."}, Case{2, "Elephant..."},
                          Case{0, "Elephant..."}, Case{-1, "Elephant..."}}) {
        EXPECT_STREQ(util()->truncateText(word, c.length)->getCString(), c.text) << c.length;
    }
    EXPECT_EQ(util()->truncateText(nullptr, 3), nullptr);
}

TEST_F(ZorvantaUtilText, NamesSplitIntoTextAndTrailingNumber) {
    struct Case {
        const char* name;
        bool splits;
        const char* text;
        int number;
    };
    // The number is the run of digits at the end, read as an integer, so "a0012" loses its zeros
    // and gives 12. A name made of digits still splits, with an empty text part. Both names with a
    // slash end in a digit and yet must not split.
    for (const Case& c : {Case{"block3", true, "block", 3}, Case{"w12", true, "w", 12}, Case{"7", true, "", 7},
                          Case{"a0012", true, "a", 12}, Case{"block", false, "", 0}, Case{"3a", false, "", 0},
                          Case{"1/2", false, "", 0}, Case{"x1/2", false, "", 0}, Case{"", false, "", 0}}) {
        engine::__String* name = engine::__String::create(c.name);
        engine::__Array* parts = ZorvantaUtil::splitNameAndNumber(name);
        // An assertion that ends the test, because the lines below read from parts and would go
        // through a null pointer if the split had failed.
        ASSERT_EQ(parts != nullptr, c.splits) << c.name;
        engine::__String* text = util()->getNamePart(name);
        engine::__Integer* number = util()->getNumberPart(name);
        // The two single-part getters must agree with the split: where it gives null, so do they,
        // instead of an empty string or a zero.
        if (!c.splits) {
            EXPECT_EQ(text, nullptr) << c.name;
            EXPECT_EQ(number, nullptr) << c.name;
            continue;
        }
        ASSERT_EQ(parts->count(), 2) << c.name;
        EXPECT_STREQ(text->getCString(), c.text) << c.name;
        EXPECT_EQ(number->getValue(), c.number) << c.name;
    }
    EXPECT_EQ(ZorvantaUtil::splitNameAndNumber(nullptr), nullptr);
}

TEST_F(ZorvantaUtilText, SplitStringKeepsEmptyPieces) {
    struct Case {
        const char* text;
        std::vector<std::string> pieces;
    };
    // There is one piece more than there are commas, so an empty text still gives one empty piece
    // and "a,b," ends with one. Callers can therefore rely on a piece's position.
    for (const Case& c : {Case{"a,b,c", {"a", "b", "c"}}, Case{"a,,c", {"a", "", "c"}}, Case{"", {""}},
                          Case{",", {"", ""}}, Case{"one", {"one"}}, Case{"a,b,", {"a", "b", ""}}}) {
        engine::__Array* pieces = ZorvantaUtil::splitString(c.text);
        std::vector<std::string> got;
        // Copied into plain strings so that one comparison covers both number and order of pieces.
        // The cast is unchecked and relies on the array holding strings.
        for (ssize_t i = 0; i < pieces->count(); ++i) {
            got.push_back(static_cast<engine::__String*>(pieces->getObjectAtIndex(i))->getCString());
        }
        EXPECT_EQ(got, c.pieces) << '"' << c.text << '"';
    }
}

TEST_F(ZorvantaUtilText, DigitsAndTimes) {
    struct Digits {
        int value;
        int digits;
    };
    // The sign isn't counted, and zero has no digits at all, which matters to anyone laying out
    // one sprite per digit. The smallest int is written as a subtraction because 2147483648
    // doesn't fit an int; it has no positive counterpart either, so a count that negates its input
    // first would overflow.
    for (const Digits& c : {Digits{0, 0}, Digits{7, 1}, Digits{10, 2}, Digits{-345, 3}, Digits{2147483647, 10},
                            Digits{-2147483647 - 1, 10}}) {
        EXPECT_EQ(ZorvantaUtil::countDigits(c.value), c.digits) << c.value;
    }
    struct Time {
        int seconds;
        const char* text;
    };
    // Seconds are padded to two places and minutes are not: 125 is 2 * 60 + 5, hence "2:05".
    // Minutes don't roll over into hours, so 3600 reads "60:00".
    for (const Time& c : {Time{125, "2:05"}, Time{0, "0:00"}, Time{59, "0:59"}, Time{60, "1:00"}, Time{3600, "60:00"}}) {
        EXPECT_STREQ(util()->formatTime(c.seconds)->getCString(), c.text) << c.seconds;
    }
    struct Only {
        const char* text;
        bool digits;
    };
    // An empty text is not a number here, and neither a sign nor bytes outside ASCII pass as
    // digits.
    for (const Only& c : {Only{"123", true}, Only{"", false}, Only{"12a", false}, Only{"-1", false},
                          Only{"\xd9\xa3", false}}) {
        EXPECT_EQ(ZorvantaUtil::isDigitsOnly(c.text), c.digits) << c.text;
    }
    EXPECT_STREQ(util()->formatTwoDecimals(3.14159f)->getCString(), "3.14");
}

// Actions and delayed calls on a running node, stepped through the scheduler.
class ZorvantaUtilNodeTest : public ShellTest {
protected:
    // No parent holds the node, so the fixture retains it for the length of the test. onEnter is
    // called by hand because the node is in no running scene, and its actions advance only while
    // it is running.
    void SetUp() override {
        ShellTest::SetUp();
        node = engine::Node::create();
        node->retain();
        node->onEnter();
    }
    // Undoes SetUp in reverse: the node leaves and is released while the base fixture is still in
    // place.
    void TearDown() override {
        node->onExit();
        node->release();
        ShellTest::TearDown();
    }

    // Steps whole frames until the added-up time reaches seconds, so the real span can run over by
    // up to about one dt. The tests that use it check well before or well after a deadline, never
    // right on it.
    void runFor(float seconds, float dt = 1.0f / 60) {
        for (float t = 0; t < seconds; t += dt) step(dt);
    }

    engine::Node* node = nullptr;
};

TEST_F(ZorvantaUtilNodeTest, WobbleAndPulseEndWhereTheyStarted) {
    node->runAction(util()->createWobbleAction(1.2f));
    runFor(0.3f);
    EXPECT_NE(node->getRotation(), 0.0f);
    // 0.3 + 0.6 is 0.9 seconds, past the 0.6 the action lasts, so the next line reads the rotation
    // at rest and not one that happens to cross zero.
    runFor(0.6f);
    EXPECT_NEAR(node->getRotation(), 0.0f, 1e-3f);
    EXPECT_FLOAT_EQ(util()->createWobbleAction(1.2f)->getDuration(), 0.6f);

    node->setScale(1.0f);
    node->runAction(util()->createPulseWobbleAction(1.0f));
    // A quarter of a second lands inside the pulse, where the scale is clearly up. The further
    // second below runs past the end, where both scale and rotation must be back.
    runFor(0.25f);
    EXPECT_GT(node->getScale(), 1.1f);
    runFor(1.0f);
    EXPECT_NEAR(node->getScale(), 1.0f, 1e-4f);
    EXPECT_NEAR(node->getRotation(), 0.0f, 1e-3f);
}

TEST_F(ZorvantaUtilNodeTest, BlinkFadeEndsAtEightyOf255) {
    node->setCascadeOpacityEnabled(true);
    node->runAction(util()->createBlinkFadeAction(0.25f, 0.5f));
    // A step of no length lets the action start without using up any of its time. The steps after
    // it are 0.125, which a float holds exactly: two make the first 0.25 seconds, ending at 240,
    // and four more make the next 0.5, ending at 80.
    step(0.0f);
    step(0.125f);
    step(0.125f);
    EXPECT_EQ(node->getOpacity(), 240);
    for (int i = 0; i < 4; ++i) step(0.125f);
    EXPECT_EQ(node->getOpacity(), 80);
}

// Counts its calls and how often it is retained at the call.
class Receiver : public engine::Ref {
public:
    void withObject(engine::Ref* object) {
        ++calls;
        seen = object;
        // Read during the call, to show whether the object is still held while the receiver uses
        // it.
        seenCount = object ? object->getReferenceCount() : 0;
    }
    void plain() { ++calls; }
    int calls = 0;
    // Not retained, so that remembering the object doesn't change the counts under test.
    engine::Ref* seen = nullptr;
    unsigned int seenCount = 0;
};

TEST_F(ZorvantaUtilNodeTest, DelayedCallsRunOnceAndLetGoOfWhatTheyHeld) {
    // Both start with a count of 1, owned by the test, which gives it up with release at the end.
    // Any count above 1 in between belongs to the pending call.
    auto* receiver = new Receiver();
    auto* object = new Receiver();
    util()->performSelectorWithObjectAfterDelay(static_cast<engine::SEL_CallFuncO>(&Receiver::withObject), object,
                                                0.5f, node, receiver);
    // The waiting call holds one reference to each, 1 + 1 = 2, so either may be dropped by its
    // owner before the delay is over.
    EXPECT_EQ(receiver->getReferenceCount(), 2u);
    EXPECT_EQ(object->getReferenceCount(), 2u);
    // 0.4 seconds is short of the 0.5 delay and the 0.3 that follow pass it, which leaves room for
    // runFor's rounding on both sides.
    runFor(0.4f);
    EXPECT_EQ(receiver->calls, 0);
    runFor(0.3f);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->seen, object);
    // Still 2 inside the call: the object is let go after the selector has run, not before.
    EXPECT_EQ(receiver->seenCount, 2u);
    runFor(1.0f);
    EXPECT_EQ(receiver->calls, 1);
    EXPECT_EQ(receiver->getReferenceCount(), 1u);
    EXPECT_EQ(object->getReferenceCount(), 1u);

    // The form without an object goes through the same steps, so only the receiver's count is of
    // interest.
    util()->performSelectorWithObjectAfterDelay(static_cast<SEL_CallFunc>(&Receiver::plain), 0.1f, node, receiver);
    runFor(0.3f);
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_EQ(receiver->getReferenceCount(), 1u);

    // Without an acting node or a target nothing is held or run.
    util()->performSelectorWithObjectAfterDelay(static_cast<SEL_CallFunc>(&Receiver::plain), 0.1f, nullptr, receiver);
    util()->performSelectorWithObjectAfterDelay(static_cast<engine::SEL_CallFuncO>(&Receiver::withObject), object,
                                                0.1f, node, nullptr);
    runFor(0.3f);
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_EQ(receiver->getReferenceCount(), 1u);
    EXPECT_EQ(object->getReferenceCount(), 1u);

    // A call whose node stops its actions before the delay never runs and still lets go.
    util()->performSelectorWithObjectAfterDelay(static_cast<engine::SEL_CallFuncO>(&Receiver::withObject), object,
                                                0.5f, node, receiver);
    // Stopping the actions drops the pending call. References waiting in the autorelease pool
    // would still show in the counts, so the pool is emptied before they are read.
    node->stopAllActions();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    runFor(1.0f);
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_EQ(receiver->getReferenceCount(), 1u);
    EXPECT_EQ(object->getReferenceCount(), 1u);
    receiver->release();
    object->release();
}

TEST_F(ZorvantaUtilNodeTest, MoveChildToParentKeepsTheChildAlive) {
    // The test doesn't retain this node, so no frame is stepped and no pool cleared before its
    // last use.
    auto* to = engine::Node::create();
    auto* child = engine::Node::create();
    node->addChild(child, 3, 77);
    util()->moveChildToParent(node, to, 77);
    EXPECT_EQ(node->getChildByTag(77), nullptr);
    ASSERT_EQ(to->getChildByTag(77), child);
    // The child was added at order 3; the move puts it at 100 and leaves its tag as it was.
    EXPECT_EQ(child->getLocalZOrder(), 100);
    // The child has already left, so this finds nothing to move, and the next call has no parent
    // to look in. Both must leave the new parent's single child alone.
    util()->moveChildToParent(node, to, 77);
    util()->moveChildToParent(nullptr, to, 77);
    EXPECT_EQ(to->getChildrenCount(), 1);
}

class ParticleHelperTest : public ZorvantaUtilNodeTest {
protected:
    void SetUp() override {
        ENGINE_REQUIRE_GL_CONTEXT(gl);
        // The context must be current before its limits are gathered below.
        ASSERT_TRUE(gl.makeCurrent());
        ZorvantaUtilNodeTest::SetUp();
        // Textures need the context's limits, which a view would gather.
        engine::Configuration::getInstance()->gatherGPUInfo();
    }

    // A fixture member outlives TearDown, so the node and its particle systems are released while
    // the context still exists.
    testsupport::GLContext gl;

    // A list of an endless emitter and its picture under the base name.
    void writeEffect(const std::string& base) {
        engine::ValueMap list;
        list["maxParticles"] = engine::Value(20);
        list["emitterType"] = engine::Value(0);
        list["duration"] = engine::Value(-1.0);
        list["particleLifespan"] = engine::Value(1.0);
        list["startParticleSize"] = engine::Value(8.0);
        list["finishParticleSize"] = engine::Value(8.0);
        tree->makeDir("res/Assets/image/zorvanta/background");
        // A failed assertion in a helper ends the helper but not the test that called it, which
        // then fails later for want of the effect.
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueMapToFile(list, tree->path("res/" + base + ".plist")));
        // 4 by 4 pixels of 4 bytes each, 64 in all, every byte 255: an opaque white square. Its
        // width of 4 is how the effect test recognises the loaded picture.
        const fixtures::Bytes pixels(4 * 4 * 4, 255);
        const fixtures::Bytes png = fixtures::encodeRgbaPng(4, 4, pixels);
        writeResource(base + ".png", std::string(png.begin(), png.end()));
    }
};

TEST_F(ParticleHelperTest, EffectsLoadTheirListAndPictureAndAreReusedWhileActive) {
    const std::string folder = "Assets/image/zorvanta/background/";
    writeEffect(folder + "particle_star");
    writeEffect(folder + "drag");
    engine::ParticleSystemQuad* stars = util()->addStarParticles(node, engine::Vec2(40, 20), engine::Vec2(5, 6), false);
    ASSERT_NE(stars, nullptr);
    EXPECT_EQ(stars->getTag(), ZorvantaUtil::kParticleTag);
    EXPECT_EQ(stars->getParent(), node);
    EXPECT_EQ(stars->getLocalZOrder(), 1);
    EXPECT_EQ(stars->getPosition(), engine::Vec2(5, 6));
    // The size asked for is the full area, while the variance reaches to both sides of the
    // position, so it is half: 40 by 20 becomes 20 by 10.
    EXPECT_EQ(stars->getPosVar(), engine::Vec2(20, 10));
    // The list names no picture, so a texture here must come from the PNG lying beside it under
    // the same base name.
    ASSERT_NE(stars->getTexture(), nullptr);
    EXPECT_EQ(stars->getTexture()->getPixelsWide(), 4);
    EXPECT_TRUE(stars->isAutoRemoveOnFinish());
    EXPECT_EQ(util()->getParticleChild(node), stars);

    // An active system is handed back, whatever kind was asked for.
    EXPECT_EQ(util()->addDragParticles(node, engine::Vec2(1, 1), engine::Vec2(), true), stars);
    EXPECT_EQ(node->getChildrenCount(), 1);

    // Once it stops, a new one is made.
    stars->stopSystem();
    engine::ParticleSystemQuad* drag = util()->addDragParticles(node, engine::Vec2(1, 1), engine::Vec2(), true);
    ASSERT_NE(drag, nullptr);
    EXPECT_NE(drag, stars);
    // The list on disk says 8, so 111 shows that the drag helper puts its own start size over the
    // loaded one.
    EXPECT_FLOAT_EQ(drag->getStartSize(), 111.0f);
}

TEST_F(ParticleHelperTest, MissingNodesAndListsGiveNull) {
    EXPECT_EQ(util()->addFireParticles(nullptr, engine::Vec2(), engine::Vec2()), nullptr);
    EXPECT_EQ(util()->getParticleChild(nullptr), nullptr);
    // The node is real here but no list was written for this test, so the load fails and no
    // half-made child may be left on the node.
    EXPECT_EQ(util()->addStickParticles(node, engine::Vec2(), engine::Vec2()), nullptr);
    EXPECT_EQ(node->getChildrenCount(), 0);
    // A child tagged 15 that is no particle system is not one.
    node->addChild(engine::Node::create(), 0, ZorvantaUtil::kParticleTag);
    EXPECT_EQ(util()->getParticleChild(node), nullptr);
}

// Answers every alert with the button at a chosen index, and keeps them.
class AnsweringPresenter : public engine::NativeAlertPresenter {
public:
    void present(engine::NativeAlertView* alert) override {
        alerts.push_back(alert->getTitle() + "|" + alert->getMessage() + "|" + std::to_string(alert->getTag()));
        titles = alert->getButtonTitles();
        // The button is pressed before present returns, so what the prompt does on an answer is
        // already done when the test's call comes back.
        alert->dismissWithButtonIndex(answer);
    }
    int answer = 0;
    std::vector<std::string> alerts;
    std::vector<std::string> titles;
};

class RatingPromptTest : public ZorvantaUtilNodeTest {
protected:
    void SetUp() override {
        ZorvantaUtilNodeTest::SetUp();
        engine::NativeAlertPresenter::set(&presenter);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        // Makes the scene the running one at once instead of at the next frame, so it is in place
        // before a prompt is shown.
        director->setNextScene();
    }
    void TearDown() override {
        // The presenter is a member of this fixture and dies with it, so the pointer registered in
        // SetUp must be cleared first.
        engine::NativeAlertPresenter::set(nullptr);
        ZorvantaUtilNodeTest::TearDown();
    }
    AnsweringPresenter presenter;
    engine::Scene* scene = nullptr;
};

TEST_F(RatingPromptTest, TheAlertShowsOncePerRunAndTheSelectorAlwaysRuns) {
    auto* receiver = new Receiver();
    presenter.answer = 1; // "Maybe later!"
    util()->showRatingPromptWithSelector(receiver, static_cast<SEL_CallFunc>(&Receiver::plain));
    ASSERT_EQ(presenter.alerts.size(), 1u);
    EXPECT_EQ(presenter.alerts[0], "Thank You!|Would you mind also leaving a review for us?|30239");
    EXPECT_EQ(presenter.titles, (std::vector<std::string>{"Review", "Maybe later!"}));
    EXPECT_TRUE(ZorvantaUtil::wasRatingPromptShown());
    // The selector is not called from within the prompt, even though the alert is already
    // answered; it takes the frames below.
    EXPECT_EQ(receiver->calls, 0);
    for (int i = 0; i < 3; ++i) step(0.01f);
    EXPECT_EQ(receiver->calls, 1);

    // The second request shows no alert, yet its selector must still run, since a caller may
    // depend on it to carry on.
    util()->showRatingPromptWithSelector(receiver, static_cast<SEL_CallFunc>(&Receiver::plain));
    EXPECT_EQ(presenter.alerts.size(), 1u);
    for (int i = 0; i < 3; ++i) step(0.01f);
    EXPECT_EQ(receiver->calls, 2);
    EXPECT_EQ(receiver->getReferenceCount(), 1u);

    const std::vector<std::string> expected = {"event Setup/RatingPromptShownOnUpgrade/", "screen showRatingPrompt",
                                               "event Setup/RatingPromptNoThanksClickedOnUpgrade/",
                                               "screen RatingPromptNoThanksClickedOnUpgrade"};
    // Compared as a whole after two requests, so it also proves that the second one recorded
    // nothing.
    EXPECT_EQ(EventTracker::getInstance()->getRecords(), expected);
    receiver->release();
}

TEST_F(RatingPromptTest, TheReviewButtonOpensTheStorePage) {
    presenter.answer = 0; // "Review", the cancel button
    // Drops pages noted earlier, so the comparison below sees just this prompt's. The alert must
    // appear here too, so the shown mark may not carry over from another test.
    StoreReview::clear();
    // Neither a receiver nor a selector is given: the prompt has to do its work without anyone to
    // call back.
    util()->showRatingPromptWithSelector(nullptr, nullptr);
    EXPECT_TRUE(logged("#######Taking them to the appstore: 1000000006"));
    EXPECT_EQ(StoreReview::openedReviewPages(), std::vector<std::string>({"1000000006"}));
    const std::vector<std::string>& records = EventTracker::getInstance()->getRecords();
    EXPECT_NE(std::find(records.begin(), records.end(), "event Setup/RatingPromptRateUsClickedOnUpgrade/"),
              records.end());
    EXPECT_NE(std::find(records.begin(), records.end(), "event Setup/AppStoreAppOpenedForRating/"), records.end());
}

} // namespace
