/*
 * Plays small bridge levels holding weights and balloons, and checks how these look, split, join,
 * take touches, land and rise. A test puts weights into a map with weightAt, has the fixture play
 * it, and finds them again among the level's children by value. It then acts on a weight directly,
 * or lets frames run so that Box2D moves it, and reads the result from the children, their bodies
 * and the board's counters. Cuts and joins replace children of the level, so a weight has to be
 * looked up again after either.
 */
#include "engine/renderer/EngineServices.h"
#include "engine/text/Label.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/objects/Weight.h"
#include "tests/game/levels/BridgeTestSupport.h"

#include <box2d/box2d.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using bridgetest::BridgeTest;

// A weight (or balloon, for a negative value) of the value at (x, y) in the
// level.
leveltest::Object weightAt(int value, int x, int y) {
    // The object's y runs against the y given here: 200 becomes 300 - 200 = 100, and 150 becomes
    // 150. The value goes in as text, sign included, and a negative one makes the level build a
    // balloon.
    return leveltest::object("weight", x, 300 - y, 100, 100, {{"value", std::to_string(value)}});
}

// The pointers these helpers return belong to the level. They are good until a cut, a join or the
// end of the level takes the weight away.
class WeightsTest : public BridgeTest {
protected:
    BaseLevel* level(const std::vector<leveltest::Object>& inputs, const leveltest::Attributes& settings) {
        BaseLevel* made = play(bridgetest::bridgeMap(20, {}, inputs, settings));
        // The level gets five frames before a test looks at it. Tests that must watch a weight
        // from its first movement call play themselves. A level that failed to open is passed on
        // as null, so callers assert on it first.
        if (made) frames(5);
        return made;
    }
    std::vector<Weight*> weights(BaseLevel* made) {
        std::vector<Weight*> found;
        for (engine::Node* child : made->getChildren()) {
            // Balloons are found too, because FlyingWeight is a kind of Weight. A weight that has
            // left the level is missing from the list even if something still holds a reference to
            // it.
            if (auto* weight = dynamic_cast<Weight*>(child)) found.push_back(weight);
        }
        return found;
    }
    Weight* weightOf(BaseLevel* made, int value) {
        for (Weight* weight : weights(made)) {
            // The first match wins, so the tests give the weights of one level different values.
            // Null tells that no such weight is in the level, which is also how a test sees that a
            // cut removed one.
            if (weight->getValue() == value) return weight;
        }
        return nullptr;
    }
    // A cut across the weight at its centre, as the level's ray cast makes it.
    float cut(BaseLevel* made, Weight* weight, const engine::Vec2& at) {
        // Box2D measures in metres, at 32 points to the metre here, so a point at x = 320 is
        // handed over as 10. The result follows Box2D's ray cast rule: 0 ends the ray, which here
        // means the weight was cut, and 1 lets it go on, the weight left whole.
        WorldQueryScope scope(world(made));
        return weight->onRayCast(at / 32, {0, 1}, {}, {}, {}, 0.5f);
    }
};

TEST_F(WeightsTest, APictureForEachValueAndASquareOneAndAHalfTilesWide) {
    BaseLevel* made = level({}, {});
    ASSERT_NE(made, nullptr);
    struct Case {
        int value;
        const char* picture;
    };
    // The values stand on both sides of a change of picture: 20 still has box10.png and 21 is the
    // first with boxmetal.png. The sign plays no part, as -5 and 5 share a picture.
    for (const Case& c : {Case{5, "box5.png"}, Case{-5, "box5.png"}, Case{10, "box10.png"}, Case{11, "box10.png"},
                          Case{20, "box10.png"}, Case{21, "boxmetal.png"}}) {
        EXPECT_EQ(Weight::pictureName(c.value), std::string("Game-Assets/image/zorvanta/levelObjects/") + c.picture)
            << c.value;
    }
    GameBoard* board = made->getGameBoard();
    // Turns 150 pixels into points: at a content scale of 2 a side would be 75.
    const float side = 150.0f / engine::services().contentScale;
    EXPECT_EQ(Weight::getUnitSize(board), engine::Size(side, side));
    for (int value : {5, 10, 11, 21}) {
        Weight* weight = Weight::create(board, value, true, false);
        ASSERT_NE(weight, nullptr) << value;
        // The content size is that of the unscaled picture, so it takes the scale as well to
        // compare drawn widths across different pictures.
        EXPECT_FLOAT_EQ(weight->getContentSize().width * weight->getScaleX(), side) << value;
        auto* label = dynamic_cast<engine::Label*>(weight->getChildByTag(Weight::kValueLabelTag));
        ASSERT_NE(label, nullptr) << value;
        EXPECT_EQ(label->getString(), std::to_string(value));
    }
    // The balloon is 1.2 sides high and shows its number without the sign.
    FlyingWeight* balloon = FlyingWeight::create(board, -4, false, false);
    ASSERT_NE(balloon, nullptr);
    EXPECT_FLOAT_EQ(balloon->getContentSize().height * balloon->getScaleY(), 1.2f * side);
    EXPECT_EQ(balloon->getChildByTag(Weight::kValueLabelTag), nullptr);
    // Box2D multiplies gravity by this scale, so -1 pulls the balloon up as strongly as an
    // ordinary weight is pulled down.
    EXPECT_FLOAT_EQ(balloon->getGravityScale(), -1.0f);
    EXPECT_EQ(balloon->getIciclesImageName(), "");
}

TEST_F(WeightsTest, SevenSplitsIntoThreeAndFourOneDoesNotAndNoScissorsAreSpent) {
    BaseLevel* made = level({weightAt(7, 500, 200), weightAt(1, 900, 200)}, {{"slicePower", "2"}});
    ASSERT_NE(made, nullptr);
    Weight* seven = weightOf(made, 7);
    ASSERT_NE(seven, nullptr);
    // Copied before the cut, since the cut takes the 7 out of the level and its pointer should not
    // be used after that.
    const engine::Vec2 centre = seven->getPosition();
    // The swipe crossed 20 points right of the centre: the halves stand 10
    // below and above it.
    EXPECT_EQ(cut(made, seven, centre + engine::Vec2(20, 0)), 0.0f);
    // Seven halves to 3, rounded down, and the other part is the rest, 7 - 3 = 4, so no value is
    // lost.
    Weight* three = weightOf(made, 3);
    Weight* four = weightOf(made, 4);
    ASSERT_NE(three, nullptr);
    ASSERT_NE(four, nullptr);
    EXPECT_EQ(weightOf(made, 7), nullptr);
    EXPECT_EQ(three->getClassName(), "Weight");
    EXPECT_NEAR(three->getPositionY(), centre.y - 10, 1e-3f);
    EXPECT_NEAR(four->getPositionY(), centre.y + 10, 1e-3f);
    ASSERT_NE(three->getBody(), nullptr);
    ASSERT_NE(four->getBody(), nullptr);
    EXPECT_EQ(three->getLocalZOrder(), 1);
    // The second half is kicked to the left.
    EXPECT_LT(four->getBody()->GetLinearVelocity().x, 0.0f);
    // The cut counts as one step on the board, while the slice count stays at the 2 that
    // slicePower gave.
    EXPECT_EQ(made->getGameBoard()->getStepCount(), 1);
    EXPECT_EQ(made->getGameBoard()->getPowerUpManager()->getSliceCount(), 2);

    Weight* one = weightOf(made, 1);
    ASSERT_NE(one, nullptr);
    // Half of 1 rounds down to 0, which would leave a weight of nothing. The ray goes on, the same
    // weight stays, and the step count keeps the 1 from the cut above.
    EXPECT_EQ(cut(made, one, one->getPosition()), 1.0f);
    EXPECT_EQ(weightOf(made, 1), one);
    EXPECT_EQ(made->getGameBoard()->getStepCount(), 1);
}

TEST_F(WeightsTest, NoCutWithoutScissorsOrOnAFrozenWeight) {
    BaseLevel* made = level({weightAt(6, 500, 200)}, {{"slicePower", "0"}});
    ASSERT_NE(made, nullptr);
    Weight* six = weightOf(made, 6);
    ASSERT_NE(six, nullptr);
    EXPECT_EQ(cut(made, six, six->getPosition()), 1.0f);
    // With a slice now at hand and an even value of 8, being frozen is the one reason left for the
    // next cut to be refused. Without this line the empty slice count would hide it.
    made->getGameBoard()->getPowerUpManager()->incrementSliceCount();
    Weight* frozen = Weight::create(made->getGameBoard(), 8, false, true);
    ASSERT_NE(frozen, nullptr);
    made->addChild(frozen, 1);
    EXPECT_EQ(frozen->onRayCast({}, {0, 1}, {}, {}, {}, 0.5f), 1.0f);
    EXPECT_EQ(made->getGameBoard()->getStepCount(), 0);
}

TEST_F(WeightsTest, ABalloonOfMinusFiveSplitsIntoTwoBalloonsThatBothRise) {
    BaseLevel* made = level({weightAt(-5, 500, 150)}, {{"slicePower", "1"}});
    ASSERT_NE(made, nullptr);
    Weight* balloon = weightOf(made, -5);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(cut(made, balloon, balloon->getPosition()), 0.0f);
    // The half is rounded toward zero, so -5 gives -2 and the rest is -3. Rounding down instead
    // would swap the two.
    Weight* two = weightOf(made, -2);
    Weight* three = weightOf(made, -3);
    ASSERT_NE(two, nullptr);
    ASSERT_NE(three, nullptr);
    EXPECT_NE(dynamic_cast<FlyingWeight*>(two), nullptr);
    EXPECT_NE(dynamic_cast<FlyingWeight*>(three), nullptr);
    ASSERT_NE(two->getBody(), nullptr);
    EXPECT_FLOAT_EQ(two->getBody()->GetGravityScale(), -1.0f);
    // Taken after the cut and before another frame runs, so the gap the cut itself puts between
    // the halves does not count as rising.
    const float before[2] = {two->getPositionY(), three->getPositionY()};
    frames(60);
    EXPECT_GT(two->getPositionY(), before[0] + 20);
    EXPECT_GT(three->getPositionY(), before[1] + 20);
}

TEST_F(WeightsTest, JoiningAnyTwoWeightsGivesABoxOfTheirSum) {
    BaseLevel* made = level({weightAt(4, 500, 200), weightAt(-2, 800, 200), weightAt(-3, 1100, 200),
                             weightAt(-1, 1400, 200)},
                            {{"joinPower", "2"}});
    ASSERT_NE(made, nullptr);
    struct Case {
        int first;
        int second;
        int sum;
    };
    // The first pair mixes a box and a balloon, 4 - 2 = 2. The second joins two balloons, -3 - 1 =
    // -4, and even this negative sum must come out as a plain Weight and not as a FlyingWeight.
    for (const Case& c : {Case{4, -2, 2}, Case{-3, -1, -4}}) {
        Weight* first = weightOf(made, c.first);
        Weight* second = weightOf(made, c.second);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        ASSERT_TRUE(first->canConsume(second));
        const engine::Vec2 at = second->getPosition();
        // Joining takes both weights out of the level, which may hold the last reference to them.
        // These two keep them alive so that getParent can still be asked below.
        const auto keptFirst = holdReference(first);
        const auto keptSecond = holdReference(second);
        first->onConsume(second);
        Weight* joined = weightOf(made, c.sum);
        ASSERT_NE(joined, nullptr) << c.sum;
        EXPECT_EQ(joined->getClassName(), "Weight") << c.sum;
        EXPECT_EQ(dynamic_cast<FlyingWeight*>(joined), nullptr);
        // The new weight stands where the consumed one stood, not where the consuming one was.
        EXPECT_EQ(joined->getPosition(), at);
        ASSERT_NE(joined->getBody(), nullptr);
        EXPECT_EQ(first->getParent(), nullptr);
        EXPECT_EQ(second->getParent(), nullptr);
    }
    // Without glue, or with a block, nothing joins.
    made->getGameBoard()->getPowerUpManager()->decrementJoinCount();
    // The second decrement uses up the 2 that joinPower gave, so the refusal below comes from the
    // lack of glue. One increment is then enough to allow the same pair.
    made->getGameBoard()->getPowerUpManager()->decrementJoinCount();
    Weight* two = weightOf(made, 2);
    Weight* minusFour = weightOf(made, -4);
    ASSERT_NE(two, nullptr);
    EXPECT_FALSE(two->canConsume(minusFour));
    made->getGameBoard()->getPowerUpManager()->incrementJoinCount();
    EXPECT_TRUE(two->canConsume(minusFour));
    // Glue is at hand here, so these two refusals depend on the partner alone: a block is no
    // weight, even with an equal value, and a weight cannot be both sides of one join.
    EXPECT_FALSE(two->canConsume(Block::create(made->getGameBoard(), 2, false)));
    EXPECT_FALSE(two->canConsume(two));
}

TEST_F(WeightsTest, OnAPhoneTheTouchReachesAQuarterOfTheWindowBeyondEachSide) {
    BaseLevel* made = level({weightAt(3, 500, 200)}, {});
    ASSERT_NE(made, nullptr);
    // The sizes expected below hold for a phone, so the test stops here if the profile is a
    // tablet.
    ASSERT_FALSE(ZorvantaUtil::getInstance()->isTablet());
    Weight* weight = weightOf(made, 3);
    ASSERT_NE(weight, nullptr);
    const engine::Size window = engine::services().winSize;
    const float c = engine::services().contentScale;
    const engine::Rect rect = weight->getTouchRect(weight);
    // The rectangle is in the weight's own space, with its picture starting at 0, 0. For a window
    // 480 by 320 at scale 1 it starts at -120, -80, and its width is the picture's plus 240, a
    // quarter of the window on either side.
    EXPECT_FLOAT_EQ(rect.origin.x, -window.width / 4 * c);
    EXPECT_FLOAT_EQ(rect.origin.y, -window.height / 4 * c);
    EXPECT_FLOAT_EQ(rect.size.width, weight->getContentSize().width + window.width / 2 * c);
}

// A tip raises the weight it shows over the others, so the raised weight
// is asked first; its border reaches over its neighbours' pictures, yet a
// press on a picture picks up the weight or block drawn there.
TEST_F(WeightsTest, ItsBorderLeavesAPressOnAnotherWeightOrBlockToThatOne) {
    // Names the objects in the hand, told by their bodies: no gravity, and a first fixture that is
    // a sensor. Each value follows a space, so a held 3 gives " 3", nothing held gives an empty
    // text, and two objects picked up at once would show as a longer text and fail the comparison.
    const auto pickedUp = [](BaseLevel* made) {
        std::string values;
        for (engine::Node* child : made->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            b2Body* body = object ? object->getBody() : nullptr;
            if (body && body->GetGravityScale() == 0.0f && body->GetFixtureList()->IsSensor()) {
                values += " " + std::to_string(object->getValue());
            }
        }
        return values;
    };
    struct Case {
        leveltest::Object beside;  // right of the 3, under its border
        int value;
    };
    for (const Case& c : {Case{weightAt(4, 400, 200), 4}, Case{bridgetest::blockAt(1, 390, 150), 1}}) {
        SCOPED_TRACE(c.value);
        BaseLevel* made = level({weightAt(3, 250, 200), c.beside}, {});
        ASSERT_NE(made, nullptr);
        Weight* three = weightOf(made, 3);
        ASSERT_NE(three, nullptr);
        UserInputObject* beside = nullptr;
        for (engine::Node* child : made->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && object->getValue() == c.value) beside = object;
        }
        ASSERT_NE(beside, nullptr);
        three->setLocalZOrder(4);
        // In this small window the player stands over the 3: it would take the presses.
        player(made)->setTouchEnabled(false);
        const auto middle = [](UserInputObject* object) {
            const engine::Size size = object->getContentSize();
            return object->convertToWorldSpace(engine::Vec2(size.width / 2, size.height / 2));
        };
        // Twenty points over the 3's picture.
        const engine::Size threeSize = three->getContentSize();
        const engine::Vec2 aboveThree =
            three->convertToWorldSpace(engine::Vec2(threeSize.width / 2, threeSize.height)) + engine::Vec2(0, 20);
        const engine::Rect border = three->getTouchRect(three);
        // Both points must lie inside the 3's border. Otherwise a press there would not reach the
        // raised 3 at all, and the results below would say nothing about who gives way.
        ASSERT_TRUE(border.containsPoint(three->convertToNodeSpace(middle(beside))));
        ASSERT_TRUE(border.containsPoint(three->convertToNodeSpace(aboveThree)));
        // The presses run in this order on one level. The last repeats the place of the first with
        // the neighbour's touches switched off, so the different result comes from that switch
        // alone.
        const struct {
            engine::Vec2 at;
            bool besideTakesTouches;
            std::string taken;
        } presses[] = {
            {middle(beside), true, " " + std::to_string(c.value)},
            {middle(three), true, " 3"},
            {aboveThree, true, " 3"},  // the border, clear of every picture
            // A picture that takes no touches (a snapped block) lies under the border like empty ground.
            {middle(beside), false, " 3"},
        };
        for (const auto& press : presses) {
            beside->setTouchEnabled(press.besideTakesTouches);
            touch(Phase::Begin, press.at);
            EXPECT_EQ(pickedUp(made), press.taken) << press.at.x << ", " << press.at.y;
            // The hand is read between Begin and End, while the object is still held. Letting go
            // and running a frame gives the next press an empty hand to start from.
            touch(Phase::End, press.at);
            frame();
        }
        leave();
    }
}

TEST_F(WeightsTest, AWeightLandingOnTheRestingFloorIsHandledThere) {
    BaseLevel* made = level({weightAt(3, 500, 200)}, {});
    ASSERT_NE(made, nullptr);
    Weight* weight = weightOf(made, 3);
    ASSERT_NE(weight, nullptr);
    auto* floor = dynamic_cast<UserInputObjectRestingFloor*>(made->getChildByTag(kTagRestingFloor));
    ASSERT_NE(floor, nullptr);
    // The result tells whether the weight dealt with the contact itself. The player is left to
    // others, and null has to be accepted as a partner.
    EXPECT_TRUE(weight->beginContact(floor));
    EXPECT_FALSE(weight->beginContact(player(made)));
    EXPECT_FALSE(weight->beginContact(nullptr));
}

TEST_F(WeightsTest, AWeightFallingOnTheRestingFloorPlaysItsLandingSoundOnce) {
    // Free weights pass through the map's ground and come to rest on the
    // resting floor (the bottom tenth of the map, 40 here); balloons rise.
    const std::string landing = "Assets/audio/sounds/userInputObject/metal_tin_impacts_soft_01.aac";
    struct Case {
        int value;
        bool falls;     // to the floor, or up (a balloon)
        int landings;   // landing sounds heard
    };
    for (const Case& c : {Case{3, true, 1}, Case{-3, false, 0}}) {
        SCOPED_TRACE(c.value);
        // Made before the level opens, so that no early sound is missed, and anew for each case,
        // so that the box's landing is not counted for the balloon.
        leveltest::PlayedEffects played;
        BaseLevel* made = play(bridgetest::bridgeMap(20, {}, {weightAt(c.value, 500, 200)}, {}));
        ASSERT_NE(made, nullptr);
        Weight* weight = weightOf(made, c.value);
        ASSERT_NE(weight, nullptr);
        frames(120);
        if (c.falls) {
            // Its lower edge lies on the floor.
            EXPECT_NEAR(weight->getPositionY() - weight->getContentSize().height * weight->getScaleY() / 2, 40.0f, 1.0f);
        } else {
            // Above where the map put its centre, against the ceiling.
            EXPECT_GT(weight->getPositionY(), 200.0f);
        }
        // The count must match exactly, so a weight that touches the floor again while settling
        // must not play the sound a second time.
        EXPECT_EQ(played.count(landing), c.landings);
        leave();
    }
}

TEST_F(WeightsTest, TheCeilingHoldsALooseBalloonInTheWindowButNotOneAConnectorHolds) {
    // The ceiling stands at nineteen twentieths of the window's height; this
    // map, as a level's on a phone, reaches above the window. A balloon hung
    // on a beam that met the ceiling there would no longer pull on the beam.
    const float ceiling = director->getWinSize().height * 19.0f / 20.0f;
    BaseLevel* made = play(bridgetest::bridgeMap(20, {}, {weightAt(-2, 500, 200), weightAt(-3, 900, 200)}, {}));
    ASSERT_NE(made, nullptr);
    Weight* loose = weightOf(made, -2);
    Weight* held = weightOf(made, -3);
    ASSERT_TRUE(loose && held);
    // As a connector marks what it holds.
    held->setTag(kTagHeldUserInputObject);
    frames(120);
    const auto topOf = [](Weight* w) { return w->getPositionY() + w->getContentSize().height * w->getScaleY() / 2; };
    // One point is left for the small overlap Box2D allows between touching bodies. The held
    // balloon must be more than 20 points past the ceiling, too far to be taken for such an
    // overlap.
    EXPECT_LE(topOf(loose), ceiling + 1.0f);
    EXPECT_GT(topOf(held), ceiling + 20.0f);
}

TEST_F(WeightsTest, ABalloonHeldByAGapStillMeetsEverything) {
    leveltest::Map map = bridgetest::bridgeMap(20, {{8, 1, "0"}}, {weightAt(-2, 500, 200)}, {});
    BaseLevel* made = play(map);
    ASSERT_NE(made, nullptr);
    frames(5);
    auto* balloon = dynamic_cast<FlyingWeight*>(weightOf(made, -2));
    ASSERT_NE(balloon, nullptr);
    SimpleConnector* connector = gap(made);
    ASSERT_NE(connector, nullptr);
    balloon->snapToConnector(connector);
    EXPECT_TRUE(connector->isOccupied());
    const b2Filter filter = balloon->getBody()->GetFixtureList()->GetFilterData();
    // These are Box2D's default filter bits: category 1, and a mask that accepts all sixteen
    // categories. Being held by a connector must not narrow them, or bodies would pass through the
    // balloon.
    EXPECT_EQ(filter.categoryBits, 1);
    EXPECT_EQ(filter.maskBits, 0xFFFF);
}

} // namespace
