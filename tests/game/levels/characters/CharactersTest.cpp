// Quill's expressions and blinks, the bat's number label and the lightning
// that takes itself away, on the tests' own skeleton.

#include "engine/text/Label.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/characters/Characters.h"
#include "game/levels/characters/Quill.h"
#include "tests/game/levels/CharacterTestSupport.h"

#include <cstring>

using charactertest::CharacterTest;

class CharactersTest : public CharacterTest {
protected:
    void SetUp() override {
        CharacterTest::SetUp();
        // gtest's skip and fatal-failure macros return only from the function they sit in, so a
        // base SetUp() that gave up still comes back here. Without this check start() would run on
        // a fixture that was never set up.
        if (IsSkipped() || HasFatalFailure()) return;
        start();
    }
};

// Types 0 to 5 each pair a face with a blink of their own. 7 and -1 lie outside that range and get
// quill_final_happy1 with an empty blink, which means that track 1 must hold nothing.
TEST_F(CharactersTest, EachExpressionShowsItsFaceAndBlinksItsOwnWay) {
    const struct {
        int expression;
        const char* face;
        const char* blink;
    } cases[] = {{0, "angry", "blinking_angry_quill"},         {1, "pugg", "blinking_pugg_quill"},
                 {2, "happy", "blinking_happy_quill"},         {3, "surprised", "blinking_surprised_quill"},
                 {4, "ecstatic", "blinking_ecstatic_quill"},   {5, "thinking", "blinking_thinking_max"},
                 {7, "quill_final_happy1", ""},                {-1, "quill_final_happy1", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        Quill* quill = owned(Quill::create());
        ASSERT_TRUE(quill->initWithType(c.expression));
        EXPECT_EQ(shown(quill->getSkeletonAnimation(), "expressions"), c.face);
        EXPECT_EQ(onTrack(quill->getSkeletonAnimation(), 1), c.blink);
        // The main track is the first one after the idle set. Breathing on 0 and a blink on 1 give
        // 2; with no blink only track 0 is taken, which gives 1.
        EXPECT_EQ(quill->getMainTrack(), *c.blink ? 2 : 1);
        EXPECT_EQ(onTrack(quill->getSkeletonAnimation(), 0), "idle_breathing");
    }
}

TEST_F(CharactersTest, ChangingTheExpressionKeepsTheBlinkingAndSurvivesTheAnimations) {
    Quill* quill = owned(Quill::create());
    ASSERT_TRUE(quill->initWithType(3));
    quill->addToParent(scene, 1);
    // setExpression() swaps the face attachment only. The blink on track 1 was chosen by
    // initWithType(3) and stays the surprised one under the pugg face.
    quill->setExpression(1);
    EXPECT_EQ(shown(quill->getSkeletonAnimation(), "expressions"), "pugg");
    EXPECT_EQ(onTrack(quill->getSkeletonAnimation(), 1), "blinking_surprised_quill");
    tick(150); // blinks come and go over the face
    EXPECT_EQ(shown(quill->getSkeletonAnimation(), "expressions"), "pugg");

    // Resetting stores expression 5 but does not touch the slot, so the pugg face stays until
    // applyAttachmentOverrides() puts the stored expression on the skeleton.
    quill->resetExpression();
    EXPECT_EQ(quill->getExpression(), 5);
    EXPECT_EQ(shown(quill->getSkeletonAnimation(), "expressions"), "pugg");
    quill->applyAttachmentOverrides();
    EXPECT_EQ(shown(quill->getSkeletonAnimation(), "expressions"), "thinking");
}

TEST_F(CharactersTest, ResettingToTheSetupPoseRestartsTheIdleSetAndStoresExpressionFive) {
    Quill* quill = owned(Quill::create());
    ASSERT_TRUE(quill->initWithType(2));
    quill->playSingleAnimation("dab6", false);
    // playSingleAnimation() has stopped the idle set, so both tracks must be filled again here.
    // The blink still comes from type 2 although the stored expression is now 5.
    quill->resetToSetupPose();
    EXPECT_EQ(onTrack(quill->getSkeletonAnimation(), 0), "idle_breathing");
    EXPECT_EQ(onTrack(quill->getSkeletonAnimation(), 1), "blinking_happy_quill");
    EXPECT_EQ(quill->getExpression(), 5);
}

TEST_F(CharactersTest, NamesAndFilesOfEachCharacter) {
    Quill* quill = owned(Quill::create());
    ASSERT_TRUE(quill->loadCharacter());
    Bat* bat = owned(Bat::create("12", 0.5f));
    ASSERT_TRUE(bat->loadCharacter());
    Gesture* gesture = owned(Gesture::create());
    ASSERT_TRUE(gesture->loadCharacter());
    Lightning* lightning = owned(Lightning::create());
    ASSERT_TRUE(lightning->loadCharacter());
    const struct {
        SkeletonCharacter* character;
        const char* className;
        const char* json;
    } cases[] = {{quill, "Quill", "Game-Assets/image/zorvanta/yquill/yquill.json"},
                 {bat, "Bat", "bat/bat.json"},
                 {gesture, "Gesture", "gesture/gesture.json"},
                 {lightning, "Lightning", "lightning/lightning.json"}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.character->getCharacterName(), c.className);
        auto* files = c.character->getSkeletonFileNames();
        EXPECT_STREQ(static_cast<engine::__String*>(files->getObjectAtIndex(0))->getCString(), c.json);
        // Dropping the last four characters removes "json" and keeps the dot: "bat/bat.json"
        // becomes "bat/bat." and then "bat/bat.atlas". Index 0 of the list is the JSON file, index
        // 1 the atlas.
        const std::string atlas = std::string(c.json, std::strlen(c.json) - 4) + "atlas";
        EXPECT_EQ(static_cast<engine::__String*>(files->getObjectAtIndex(1))->getCString(), atlas);
    }
    // Only Quill has an idle set.
    EXPECT_EQ(bat->getMainTrack(), -1);
    EXPECT_EQ(onTrack(bat->getSkeletonAnimation(), 0), "");
}

TEST_F(CharactersTest, TheBatsLabelIsWhiteOnItsBellyAndSizedByItsScale) {
    Bat* big = owned(Bat::create("11", 0.5f));
    ASSERT_TRUE(big->loadCharacter());
    // Both bats carry the same text, so a difference in label height can come only from the scale.
    Bat* small = owned(Bat::create("11", 0.3f));
    ASSERT_TRUE(small->loadCharacter());
    ASSERT_NE(big->getLabel(), nullptr);
    ASSERT_NE(small->getLabel(), nullptr);
    EXPECT_EQ(big->getLabel()->getString(), "11");
    EXPECT_EQ(big->getLabel()->getParent(), big->getNode());
    EXPECT_EQ(big->getLabel()->getPosition(), engine::Vec2::ZERO);
    EXPECT_EQ(big->getLabel()->getLocalZOrder(), 10);
    EXPECT_EQ(big->getLabel()->getTextColor(), engine::Color4B(255, 255, 255, 255));
    EXPECT_FLOAT_EQ(big->getLabel()->getRenderingFontSize(), ZorvantaUtil::getInstance()->getFontSize(0.5f));
    EXPECT_LT(small->getLabel()->getRenderingFontSize(), big->getLabel()->getRenderingFontSize());
    EXPECT_LT(small->getLabel()->getContentSize().height, big->getLabel()->getContentSize().height);
}

TEST_F(CharactersTest, TheLightningGoesAwayJustAfterItsStrike) {
    Lightning* lightning = owned(Lightning::create());
    ASSERT_TRUE(lightning->loadCharacter());
    lightning->addToParent(scene, 1);
    // This hold keeps the character readable after the strike has made it clean itself up; the
    // release() at the end balances it.
    lightning->retain();
    lightning->playSingleAnimation("strike", false);
    skeleton::SkeletonAnimation* node = lightning->getSkeletonAnimation();
    // At 60 frames a second the strike ends on frame 30. After 29 frames it must still be visible,
    // and the four that follow carry it past the end to frame 33.
    tick(29); // the strike lasts 0.5 s
    EXPECT_TRUE(lightning->isVisible());
    tick(4);
    EXPECT_FALSE(lightning->isVisible());
    EXPECT_FALSE(node->isVisible());
    EXPECT_EQ(node->getUserObject(), nullptr);
    EXPECT_EQ(onTrack(node, 0), "");
    // Inert: a strike set on the node now reaches nobody.
    node->setAnimation(0, "strike", false);
    // 40 frames outlast the second strike's 30, so its completion does occur. With the node's user
    // object cleared, it has no character to report to.
    tick(40);
    EXPECT_FALSE(lightning->isVisible());
    EXPECT_EQ(node->getUserObject(), nullptr);
    lightning->release();
}
