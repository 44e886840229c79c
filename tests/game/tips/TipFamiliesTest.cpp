/*
 * Plays tips against small levels built in the test and checks what the player would notice: node
 * depths, the mask, the hand, the voice-over and the moment a chain finishes. A typical test
 * builds a level, writes a chain of JSON tips under a name, starts it by that name, and then steps
 * frames or posts notifications until the tip should have reacted. Time passes through stepped
 * frames, so the frame counts are the timing being tested. Voice-overs come from a shared factory
 * and notifications from a shared center, which is why tests that build several levels leave each
 * one before the next.
 */
#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/scene/Scene.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/Weight.h"
#include "game/tips/DragDropTips.h"
#include "game/tips/DragTriangleTip.h"
#include "game/tips/SliceBlockTip.h"
#include "game/tips/Tip.h"
#include "tests/game/tips/TipsTestSupport.h"

#include <string>
#include <vector>

namespace {

using bridgetest::blockAt;
using bridgetest::NotificationCounter;
using tipstest::TipsTest;

// The voice-overs made, by their first clip, in order.
class VoiceLog {
public:
    std::vector<std::string> firstClips;
    // Compares by address with the voice-over seen at the previous call, so one that stays current
    // over many frames is logged once. A change to null is remembered as well, and a voice-over
    // without keys is remembered but not logged.
    void sample() {
        VoiceOver* current = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
        if (current == _last) return;
        _last = current;
        if (current && !current->getKeys().empty()) firstClips.push_back(current->getKeys().front());
    }

private:
    VoiceOver* _last = nullptr;
};

class TipFamiliesTest : public TipsTest {
protected:
    void post(const char* name, engine::Ref* sender = nullptr) {
        engine::__NotificationCenter::getInstance()->postNotification(name, sender);
    }
    // Frames of 1/60 s, sampling the voice-overs made.
    void framesHearing(int count, VoiceLog& voices) {
        // Sampling after every single frame matters: of several voice-overs made between two
        // samples, only the last would be seen.
        for (int i = 0; i < count; ++i) {
            frame();
            voices.sample();
        }
    }
    // The factory goes under the level's parent, not the level, which is also where handVisible()
    // and the tap tests look for the hand and the mask. Returns null if creation fails, so callers
    // assert on the result.
    template <class T> T* addFactory(BaseLevel* level, int value, const engine::Vec2& at) {
        T* factory = T::create(level->getGameBoard(), value);
        if (!factory) return nullptr;
        factory->setPosition(at);
        level->getParent()->addChild(factory, 50);
        return factory;
    }
    // The tap hand (a child of the level's parent above the factory) shown.
    bool handVisible(BaseLevel* level) {
        // The depth limit keeps the factories out of the search: addFactory() puts its own at 50,
        // far below 2000.
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (child->getLocalZOrder() >= 2000 && child->isVisible()) return true;
        }
        return false;
    }
    // A weight hung on a balance (tag 10) at (300, 250), and a weight tip
    // that would carry it off to the resting floor started on the level.
    Weight* hungWeightAndFloorTip(BaseLevel* level, const std::string& name, const std::string& moreKeys = "") {
        // moreKeys is pasted in just before the closing brace of the tip's JSON, so it has to be
        // empty or begin with a comma. Returns null, with no tip started, if the weight can't be
        // made.
        Weight* weight = Weight::create(level->getGameBoard(), 3, true, false);
        if (!weight) return nullptr;
        weight->setPosition(300, 250);
        level->addChild(weight, 1, kTagHeldUserInputObject);
        writeTips(name, chain({R"({"type": "DragDropWeight", "stopNotification": "never", "dragNodeTag": 10,
                                   "dropNodeTag": 24)" + moreKeys + "}"}));
        startTips(level, name);
        return weight;
    }
    // Gives the press and the release a frame each, so that they don't fall into the same one.
    void tapAt(const engine::Vec2& point) {
        touch(Phase::Begin, point);
        frame();
        touch(Phase::End, point);
        frame();
    }
};

TEST_F(TipFamiliesTest, TappingTheFactoryEndsTheTapTipAndRestoresItsZ) {
    struct Case {
        const char* type;
        bool water;
    };
    // Both rounds write their chain under the name "tap", each for a fresh level, and leave() at
    // the end closes the round's level.
    for (const Case& c : {Case{"TapBlockFactory", false}, Case{"TapWaterFactory", true}}) {
        SCOPED_TRACE(c.type);
        BaseLevel* level = bridgeLevel();
        ASSERT_NE(level, nullptr);
        // The level's own block factory; a water factory added.
        BaseFactory* factory =
            c.water ? addFactory<WaterFactory>(level, 2, engine::Vec2(240, 200))
                    : dynamic_cast<BaseFactory*>(level->getParent()->getChildByTag(kTagFactory));
        ASSERT_NE(factory, nullptr);
        // Read before the tip starts, because the tip raises the factory by one and must later put
        // back exactly this value.
        const int z = factory->getLocalZOrder();
        writeTips("tap", chain({std::string(R"({"type": ")") + c.type + R"(", "repeatAfter": 1})"}));
        // Made before the tips start, so that no finish can go uncounted.
        NotificationCounter finished(Tip::kFinishedExecutingTips);
        startTips(level, "tap");
        frames(2);
        EXPECT_EQ(factory->getLocalZOrder(), z + 1);
        engine::Node* mask = level->getParent()->getChildByTag(Tip::kMaskTag);
        ASSERT_NE(mask, nullptr);
        EXPECT_FALSE(mask->isVisible());
        // The first showing after repeatAfter: the screen darkens.
        frames(61);
        // 2 + 61 = 63 frames have run, just past the 60 that a repeatAfter of 1 s takes; after the
        // first 2 the mask existed but was still hidden.
        EXPECT_TRUE(mask->isVisible());
        // The water factory is worked through its pump button's handler, the block factory through
        // a real press and release at its position.
        if (c.water) {
            dynamic_cast<WaterFactory*>(factory)->onPumpButtonClicked();
        } else {
            tapAt(factory->getPosition());
        }
        EXPECT_EQ(finished.count, 1);
        EXPECT_EQ(factory->getLocalZOrder(), z);
        EXPECT_FALSE(mask->isVisible());
        leave();
    }
}

TEST_F(TipFamiliesTest, TapHintsShowEveryCycleAndSpeakOnOddShowings) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    writeTips("tap", chain({R"({"type": "TapBlockFactory", "repeatAfter": 2})"}));
    startTips(level, "tap");
    VoiceLog voices;
    engine::Node* mask = nullptr;
    std::vector<int> spokenAt;
    std::vector<int> shownAt;
    bool wasShown = false;
    // Counting from 1 makes i the number of frames run so far. 660 frames are 11 s: past the third
    // showing at 600, well short of a fourth at 840.
    for (int i = 1; i <= 660; ++i) {
        const size_t before = voices.firstClips.size();
        frame();
        voices.sample();
        if (voices.firstClips.size() > before) spokenAt.push_back(i);
        // Looked up again each frame until the tip has made it, then kept.
        if (!mask) mask = level->getParent()->getChildByTag(Tip::kMaskTag);
        const bool shown = mask && mask->isVisible() && handVisible(level);
        // Only the change from hidden to shown counts, so a showing that lasts many frames gives
        // one entry.
        if (shown && !wasShown) shownAt.push_back(i);
        wasShown = shown;
    }
    // Showings at 2, 6 and 10 s (cycles of repeatAfter + 2 s), within a few
    // frames of the first step; the voice at the first and the third.
    ASSERT_EQ(shownAt.size(), 3u);
    for (size_t k = 0; k < shownAt.size(); ++k) {
        // Expected frames are 120, 360 and 600 for k = 0, 1 and 2, each give or take 4.
        EXPECT_NEAR(shownAt[k], 120 + 240 * static_cast<int>(k), 4) << k;
    }
    ASSERT_EQ(spokenAt.size(), 2u);
    EXPECT_EQ(spokenAt[0], shownAt[0]);
    // Index 2 is the third showing: the second one passed in silence.
    EXPECT_EQ(spokenAt[1], shownAt[2]);
    EXPECT_EQ(voices.firstClips, (std::vector<std::string>{"Tap here_1", "Tap here_1"}));
}

TEST_F(TipFamiliesTest, DraggingABlockOntoItsTwinEndsTheJoinTip) {
    BaseLevel* level = bridgeLevel({blockAt(2, 200, 250), blockAt(3, 400, 250)}, {{"joinPower", "1"}});
    ASSERT_NE(level, nullptr);
    frames(70);
    // Both tags are 1, so the tip has to find two different nodes under the same tag. The stop
    // notification isn't posted by the test; it has to come from the join itself.
    writeTips("join", chain({R"({"type": "DragDropBlock", "stopNotification": "block_joined",
                                 "dragNodeTag": 1, "dropNodeTag": 1})"}));
    NotificationCounter finished(Tip::kFinishedExecutingTips);
    startTips(level, "join");
    frames(3);
    Block* left = blockOf(level, 2);
    Block* right = blockOf(level, 3);
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    // The hand carries the right block onto the left one.
    EXPECT_EQ(right->getLocalZOrder(), DragDropTip::kDraggedZ);
    EXPECT_EQ(left->getLocalZOrder(), DragDropTip::kTargetZ);
    EXPECT_TRUE(level->getChildByTag(Tip::kMaskTag)->isVisible());
    drag(level, right, left->getPosition());
    frames(3);
    EXPECT_EQ(finished.count, 1);
    // 2 + 3: the join leaves a block of 5.
    EXPECT_NE(blockOf(level, 5), nullptr);
}

TEST_F(TipFamiliesTest, OnlyACutIntoHalvesEndsTheSliceTip) {
    struct Case {
        float fromLeft; // units from the block's left edge
        bool ends;
    };
    // A block of 5 with a smallest piece of 2: a cut near 1 unit would leave 1 and 4 and must not
    // end the tip, while one near 2 leaves 2 and 3 and must.
    for (const Case& c : {Case{1.05f, false}, Case{2.05f, true}}) {
        SCOPED_TRACE(c.fromLeft);
        BaseLevel* level = bridgeLevel({blockAt(5, 500, 250)}, {{"slicePower", "2"}});
        ASSERT_NE(level, nullptr);
        writeTips("slice", chain({R"({"type": "SliceBlock", "repeatAfter": 1})"}));
        NotificationCounter finished(Tip::kFinishedExecutingTips);
        startTips(level, "slice");
        frames(70);
        Block* block = blockOf(level, 5);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->getMinimumPieceValue(), 2);
        // The tip turns off the block's touches while it shows, and the cut below reaches the
        // block by a direct call to its ray handler.
        EXPECT_FALSE(block->isTouchEnabled());
        EXPECT_EQ(block->getLocalZOrder(), SliceBlockTip::kBlockZ);
        // The cutting line crosses the block, the hand lies on it.
        EXPECT_NE(block->getChildByTag(SliceBlockTip::kStreakTag), nullptr);
        EXPECT_TRUE(block->getChildByTag(SliceBlockTip::kGestureTag)->isVisible());
        auto* mask = dynamic_cast<LevelObject*>(level->getChildByTag(Tip::kMaskTag));
        ASSERT_NE(mask, nullptr);
        EXPECT_TRUE(mask->isVisible());
        EXPECT_FALSE(mask->isTouchEnabled());
        // A unit is 100 points wide here, so 2.05 lands 205 points right of the block's left edge.
        // The edge is found from the centre, half the width to the left.
        const float x = block->getPositionX() - block->getContentSize().width / 2 + 100.0f * c.fromLeft;
        // Keeps the block alive until the call returns, even if the cut takes it out of the level.
        block->retain();
        // A straight downward stroke: x stays the same while y runs from 400 through the block's
        // centre at 250 to 95.
        block->onRayCast({}, {}, {}, {}, {{x, 400}, {x, 250}, {x, 100}, {x, 95}}, 0.5f);
        block->release();
        frames(2);
        EXPECT_EQ(finished.count, c.ends ? 1 : 0);
        leave();
    }
}

TEST_F(TipFamiliesTest, CutHereIsSaidOnTheFirstLineOfTheRunAndEveryThird) {
    // The count is static and outlives a level, so it is set here to make the result independent
    // of tests run earlier.
    SliceBlockTip::setSliceStreakCount(2);
    const bool expected[] = {true, false, false, true, false, false, true};
    int line = 0;
    // Two levels: the count goes on across them.
    for (int round = 0; round < 2; ++round) {
        BaseLevel* level = bridgeLevel({blockAt(5, 500, 250)}, {{"slicePower", "2"}});
        ASSERT_NE(level, nullptr);
        writeTips("slice", chain({R"({"type": "SliceBlock"})"}));
        // Cleared so that a voice-over found later can only have been set after this point.
        VoiceOverFactory::getInstance()->setCurrentVoiceOver(nullptr);
        startTips(level, "slice");
        // 4 + 3 = 7 lines, one for each entry of expected. The index line runs on over both rounds
        // while i starts again.
        const int lines = round == 0 ? 4 : 3;
        for (int i = 0; i < lines; ++i, ++line) {
            // One line every 3.985 s, the first in the frames after the start.
            frames(i == 0 ? 3 : 239);
            VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
            const bool said = voice && voice->getKeys() == std::vector<std::string>{"cut here"};
            EXPECT_EQ(said, expected[line]) << "line " << line + 1;
            // Without this, a silent line would still find the voice-over of the line before it
            // and count as spoken.
            VoiceOverFactory::getInstance()->setCurrentVoiceOver(nullptr);
        }
        leave();
    }
}

TEST_F(TipFamiliesTest, TheTriangleTipWaitsForAFriendlySplitThreeSecondsAfterTheLastMove) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    // 25 units over 500 points, 20 points each, with the triangle starting at the split 7 + 18,
    // where neither side is friendly.
    MovingTriangleConnector* connector =
        MovingTriangleConnector::create(level->getGameBoard(), {100, 150}, {100 + 20 * 25, 150}, 7, 25);
    ASSERT_NE(connector, nullptr);
    level->addChild(connector, 2);
    writeTips("triangle", chain({R"({"type": "DragTriangle"})"}));
    NotificationCounter finished(Tip::kFinishedExecutingTips);
    startTips(level, "triangle");
    frames(3);
    EXPECT_EQ(connector->getLocalZOrder(), DragTriangleTip::kConnectorZ);
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getKeys(), (std::vector<std::string>{"Move_this_log_to_make_numbers_friendly_1",
                                                          "10 is a friendly number So is 20_1"}));
    // Shifts the triangle by the difference in units, so from 7 to 10 it goes three unit lengths
    // to the right. Setting the position is only half of a move: the tip's wait is driven by the
    // notification, sent with the connector as its sender.
    auto moveTo = [&](int left) {
        Triangle* triangle = connector->getTriangle();
        triangle->setPositionX(triangle->getPositionX() +
                               connector->getUnitLength() * (left - connector->getLeftValue()));
        // A failed assertion here leaves only the lambda: the notification is not posted, but the
        // test goes on.
        ASSERT_EQ(connector->getLeftValue(), left);
        post(MovingTriangleConnector::kTriangleMoved, connector);
    };
    // 10 + 15 is friendly, but after 60 frames, 1 s of the 3 needed, the move to 11 + 14 takes it
    // away. The 200 frames that follow exceed 3 s and must still not end the tip.
    moveTo(10);
    frames(60);
    moveTo(11);
    frames(200);
    EXPECT_EQ(finished.count, 0);
    // 5 + 20: the right side is friendly.
    moveTo(5);
    // 170 frames fall short of the 180 in 3 s; the 15 after them make 185 and pass it.
    frames(170);
    EXPECT_EQ(finished.count, 0);
    frames(15);
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(connector->isTouchEnabled());
    // The connector ends at depth 0, not at the 2 it was added with.
    EXPECT_EQ(connector->getLocalZOrder(), 0);
    EXPECT_EQ(level->getChildByTag(DragTriangleTip::kOutlineTag), nullptr);
}

TEST_F(TipFamiliesTest, TheWeightTipChoosesItsObjectAndTarget) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    // The first entry has the wrong value but stands further left than both 2s, so a choice by
    // position alone would fail.
    const struct {
        int value;
        float x;
    } weights[] = {{1, 50}, {2, 300}, {2, 120}};
    std::vector<Weight*> made;
    for (const auto& w : weights) {
        Weight* weight = Weight::create(level->getGameBoard(), w.value, true, false);
        ASSERT_NE(weight, nullptr);
        weight->setPosition(w.x, 250);
        level->addChild(weight, 1, kTagUserInputObject);
        made.push_back(weight);
    }
    // A node with tag 40 as a target, and a plain node with the drag tag
    // that carries no value.
    engine::Node* target = engine::Node::create();
    target->setPosition(400, 150);
    level->addChild(target, 1, 40);
    engine::Node* plain = engine::Node::create();
    // At 10 it is the leftmost node with the drag tag, so the tip has to pass over it for having
    // no value.
    plain->setPosition(10, 150);
    level->addChild(plain, 1, kTagUserInputObject);
    writeTips("weight", chain({R"({"type": "DragDropWeight", "stopNotification": "never", "dragNodeTag": 1,
                                   "dropNodeTag": 40, "weight": 2})"}));
    startTips(level, "weight");
    frames(3);
    // Weight 2 among 1, 2, 2 at 50, 300, 120: the one at 120.
    EXPECT_EQ(made[2]->getLocalZOrder(), DragDropTip::kDraggedZ);
    EXPECT_EQ(made[1]->getLocalZOrder(), 1);
    EXPECT_EQ(plain->getLocalZOrder(), 1);
    EXPECT_EQ(target->getLocalZOrder(), DragDropTip::kTargetZ);
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    EXPECT_EQ(voice->getKeys(), std::vector<std::string>{"AddThisWeight"});
    // Nothing in the test posts the tip's stop notification, so the level's exit is announced to
    // end it.
    post("exit_level");
}

TEST_F(TipFamiliesTest, AHintAtTheRestingFloorAimsAtAMarkerAQuarterIntoTheWindow) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    ASSERT_NE(hungWeightAndFloorTip(level, "floor"), nullptr);
    frames(3);
    engine::Node* marker = level->getChildByTag(DragDropWeightTip::kFloorMarkerTag);
    ASSERT_NE(marker, nullptr);
    const engine::Size window = director->getWinSize();
    EXPECT_EQ(marker->getPosition(), engine::Vec2(window.width / 4, window.height / 4));
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    // The same tip type says "AddThisWeight" when its target is an ordinary node; the wording
    // follows where the weight is to go.
    EXPECT_EQ(voice->getKeys(), std::vector<std::string>{"RemoveThisWeight"});
    post("exit_level");
}

// A weight hint's mask dims the level while the hint has a weight to move;
// once a gap is built and no weight with the hint's tag can move (the
// weights on a balanced beam are locked), the mask and the hand go at once
// and do not come back with the next showing.
TEST_F(TipFamiliesTest, AWeightHintPutsItsMaskAwayOnceTheBuiltGapLocksItsWeights) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    Weight* weight = hungWeightAndFloorTip(level, "off", R"(, "repeatAfter": 1)");
    ASSERT_NE(weight, nullptr);
    frames(70);
    // Searches afresh at each call and counts only a visible mask, so null means that no mask is
    // shown, whether or not one exists.
    const auto mask = [level] {
        engine::Node* found = nullptr;
        for (engine::Node* child : level->getChildren()) {
            if (child->getTag() == Tip::kMaskTag && child->isVisible()) found = child;
        }
        return found;
    };
    ASSERT_NE(mask(), nullptr);
    // A gap built while the weight can still move: the hint stays.
    director->getEventDispatcher()->dispatchCustomEvent(Connector::kBridgeBuilt);
    EXPECT_NE(mask(), nullptr);
    // Turning off touches stands for the lock of a balanced beam: it leaves the hint without a
    // weight that can move.
    weight->setTouchEnabled(false);
    director->getEventDispatcher()->dispatchCustomEvent(Connector::kBridgeBuilt);
    // No frame runs between the event and this check, so the mask has to go during the dispatch
    // itself.
    EXPECT_EQ(mask(), nullptr);
    // 5 s against a repeatAfter of 1 s: a hint still repeating would have had time to show again.
    frames(60 * 5);
    EXPECT_EQ(mask(), nullptr);
    post("exit_level");
}

TEST_F(TipFamiliesTest, TouchTipsLeaveFrozenBlocksAndHideOnlyFreeObjects) {
    BaseLevel* level = bridgeLevel({blockAt(2, 300, 250), blockAt(3, 600, 250)});
    ASSERT_NE(level, nullptr);
    Block* frozen = Block::create(level->getGameBoard(), 4, true);
    frozen->setPosition(800, 250);
    level->addChild(frozen, 1, kTagUserInputObject);
    frozen->setTouchEnabled(false);
    Block* held = Block::create(level->getGameBoard(), 6, false);
    held->setPosition(900, 250);
    level->addChild(held, 1, kTagHeldUserInputObject);
    // Everything starts with touches off, so a block that is on later was turned on by the tip.
    // The frozen one is off already.
    for (Block* block : blocks(level)) {
        if (block != frozen) block->setTouchEnabled(false);
    }
    writeTips("state", chain({R"({"type": "EnableTouchesOnUserInputObjects", "isTouchEnabled": true,
                                  "startNotification": "go"})",
                              R"({"type": "SetVisibilityOfUserInputObjects", "isVisible": false})",
                              R"({"type": "EnableTouchesOnWaterFactory", "isTouchEnabled": true})"}));
    NotificationCounter finished(Tip::kFinishedExecutingTips);
    startTips(level, "state");
    frames(5);
    // The first tip waits for "go", which also holds back the two behind it in the chain.
    EXPECT_FALSE(blockOf(level, 2)->isTouchEnabled());
    post("go");
    frames(2);
    EXPECT_TRUE(blockOf(level, 2)->isTouchEnabled());
    EXPECT_TRUE(blockOf(level, 3)->isTouchEnabled());
    EXPECT_FALSE(frozen->isTouchEnabled());
    EXPECT_FALSE(blockOf(level, 2)->isVisible());
    // The held block carries the other tag, kTagHeldUserInputObject, and so is not hidden.
    EXPECT_TRUE(held->isVisible());
    // No water factory: only the log line, and the chain ends.
    EXPECT_TRUE(logged("Enabling the touches for the water factory: 1"));
    // One notification for the whole chain of three tips, not one for each.
    EXPECT_EQ(finished.count, 1);
}

TEST_F(TipFamiliesTest, ASecondStartNotificationReplacesTheWaitingChange) {
    BaseLevel* level = bridgeLevel({blockAt(2, 300, 250)});
    ASSERT_NE(level, nullptr);
    writeTips("state", chain({R"({"type": "SetVisibilityOfUserInputObjects", "isVisible": false,
                                  "startNotification": "go", "repeatAfter": 1})"}));
    NotificationCounter finished(Tip::kFinishedExecutingTips);
    startTips(level, "state");
    // The first "go" alone would act after 60 frames. The second comes at frame 30 and starts the
    // second over, moving the change to about frame 90: not yet at 70, done by 95.
    post("go");
    frames(30);
    post("go");
    frames(40);
    // The first sequence was stopped: nothing yet at 70 frames.
    EXPECT_EQ(finished.count, 0);
    EXPECT_TRUE(blockOf(level, 2)->isVisible());
    frames(25);
    EXPECT_EQ(finished.count, 1);
    EXPECT_FALSE(blockOf(level, 2)->isVisible());
}

TEST_F(TipFamiliesTest, AVoiceTipReleasesItsVoiceWhenTheLevelExitsFirst) {
    BaseLevel* level = bridgeLevel();
    ASSERT_NE(level, nullptr);
    writeTips("voice", chain({R"({"type": "PlayVoice", "voice": "Pause,,Awesome", "repeatAfter": 5})"}));
    NotificationCounter finished(Tip::kFinishedExecutingTips);
    startTips(level, "voice");
    VoiceOver* voice = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
    ASSERT_NE(voice, nullptr);
    // The empty piece between the commas names no clip: the voice-over leaves it out.
    EXPECT_EQ(voice->getKeys(), (std::vector<std::string>{"Pause", "Awesome"}));
    // The test's own reference keeps the voice-over alive after the tip lets go, so that its count
    // can still be read.
    const auto hold = holdReference(voice);
    const unsigned int before = voice->getReferenceCount();
    post("exit_level");
    // Asks only for a lower count, since the test doesn't fix how many references the exit drops.
    EXPECT_LT(voice->getReferenceCount(), before);
    EXPECT_FALSE(voice->wasPlayed());
    // 400 frames go past the 300 of repeatAfter 5, so a sequence that had survived the exit would
    // have finished by now.
    frames(400);
    EXPECT_EQ(finished.count, 0);
}

} // namespace
