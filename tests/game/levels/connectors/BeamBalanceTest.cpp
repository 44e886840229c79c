#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/__Integer.h"
#include "engine/scene/EventDispatcher.h"
#include "game/levels/connectors/ConnectorJoint.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/VoiceOver.h"
#include "game/levels/objects/Weight.h"
#include "tests/game/levels/DrawnShapes.h"
#include "tests/game/levels/PuzzleTestSupport.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using bridgetest::NotificationCounter;
using puzzletest::gapLine;

std::vector<int> valuesOf(engine::__Array* list) {
    std::vector<int> values;
    for (ssize_t i = 0; list && i < list->count(); ++i) {
        values.push_back(dynamic_cast<engine::__Integer*>(list->getObjectAtIndex(i))->getValue());
    }
    return values;
}

class BeamBalanceTest : public puzzletest::PuzzleTest {
protected:
    // The map's beam balance over tiles 1 to 4 (or as many as `width`, from
    // tile `from`) with these properties, on the running scene, physics on
    // and its first weights hung. Held at `degrees` while the first weights
    // hang, when given.
    BeamBalanceConnector* beam(const leveltest::Attributes& properties, const leveltest::Attributes& settings = {},
                               const float* degrees = nullptr, int width = 3, int from = 1) {
        leveltest::Attributes all = properties;
        all.push_back({"ctype", "BEAM_BALANCE"});
        leveltest::Map map = leveltest::playMap(20, settings);
        leveltest::addGapsOverHoles(map, {gapLine(from, width, all)});
        writeLevelMap("lock.tmx", map);
        if (!student) seed({{1, "BALANCING", "lock.tmx"}});
        if (board) board->release();
        board = GameBoard::create(record(1));
        board->retain();
        engine::TMXTiledMap* loaded = LevelBuilder::create(board)->loadMap();
        engine::__Array* built = loaded ? ConnectorBuilder::create(board)->build(loaded) : nullptr;
        auto* made = built && built->count() ? dynamic_cast<BeamBalanceConnector*>(built->getObjectAtIndex(0)) : nullptr;
        if (!made) return nullptr;
        scene->addChild(made, 2);
        made->activatePhysics();
        for (int i = 0; i < 6; ++i) {
            if (degrees) {
                tilt(made, *degrees);
            } else {
                frame();
            }
        }
        return made;
    }
    b2World* world() { return board->getLevelConfiguration()->getWorld(); }
    // The beam turned to `degrees` (counter-clockwise on screen is negative
    // rotation), then one frame for the balance to look.
    void tilt(BeamBalanceConnector* balance, float degrees) {
        b2Body* body = balance->getBody();
        body->SetTransform(body->GetPosition(), -degrees * kDegreesToRadians);
        body->SetAngularVelocity(0.0f);
        frame();
    }
    Chain* chain(BeamBalanceConnector* balance, int index) {
        return dynamic_cast<Chain*>(balance->getChains()->getObjectAtIndex(index));
    }
    std::vector<std::string> voiceKeys() {
        VoiceOver* current = VoiceOverFactory::getInstance()->getCurrentVoiceOver();
        return current ? current->getKeys() : std::vector<std::string>();
    }
    UserInputObject* hungWith(BeamBalanceConnector* balance, int chainIndex, int position) {
        std::vector<UserInputObject*> objects = chain(balance, chainIndex)->getHangingObjects();
        return position < static_cast<int>(objects.size()) ? objects[position] : nullptr;
    }
};

TEST_F(BeamBalanceTest, ChainsOfTwoLinksHangWeightsUpperFirst) {
    BeamBalanceConnector* balance = beam({{"left_weight", "3,2"}, {"right_weight", "5"}});
    ASSERT_NE(balance, nullptr);
    ASSERT_EQ(balance->getChains()->count(), 2);
    Chain* left = chain(balance, 0);
    EXPECT_EQ(left->getLinks()->count(), 3);
    auto* link = dynamic_cast<ChainLink*>(left->getLinks()->getObjectAtIndex(0));
    EXPECT_FLOAT_EQ(left->getLength(), 2.0f * link->getContentSize().height * link->getScaleY());
    EXPECT_EQ(valuesOf(left->getHangingValues()), (std::vector<int>{3, 2}));
    EXPECT_EQ(valuesOf(chain(balance, 1)->getHangingValues()), (std::vector<int>{5}));
    EXPECT_EQ(balance->getChainOffsets(), (std::vector<float>{-1.0f, 1.0f}));
    EXPECT_FLOAT_EQ(balance->getLeftTorque(), -5.0f);
    EXPECT_FLOAT_EQ(balance->getRightTorque(), 5.0f);
    EXPECT_EQ(hungWith(balance, 0, 0)->getTag(), kTagHeldUserInputObject);
    EXPECT_EQ(balance->nearestChain({-1000, 0}), left);
    EXPECT_FALSE(left->canConsume(nullptr) && left->getMaxObjects() == 2);

    // Moving the bottom link moves the stack below it.
    auto* bottom = dynamic_cast<ChainLink*>(left->getLinks()->getObjectAtIndex(2));
    UserInputObject* upper = hungWith(balance, 0, 0);
    UserInputObject* lower = hungWith(balance, 0, 1);
    const engine::Vec2 upperAt = upper->getPosition();
    const engine::Vec2 lowerAt = lower->getPosition();
    bottom->setPositionAndRotation(bottom->getPosition() + engine::Vec2(30, 0), 0.0f);
    EXPECT_EQ(upper->getPosition(), upperAt + engine::Vec2(30, 0));
    EXPECT_EQ(lower->getPosition(), lowerAt + engine::Vec2(30, 0));
    // Moving the chain moves every link.
    const engine::Vec2 topAt = link->getPosition();
    left->setPositionAndRotation(left->getPosition() + engine::Vec2(0, 10), 0.0f);
    EXPECT_EQ(link->getPosition(), topAt + engine::Vec2(0, 10));
}

TEST_F(BeamBalanceTest, ABalloonHangsFromTheTopLinkOnARopeWithAStringThatFollowsIt) {
    BeamBalanceConnector* balance = beam({{"left_weight", "-2"}, {"right_weight", "2"}});
    ASSERT_NE(balance, nullptr);
    UserInputObject* balloon = hungWith(balance, 0, 0);
    ASSERT_NE(balloon, nullptr);
    EXPECT_EQ(balloon->getValue(), -2);
    // Drawn over the player, which waits beside the beam's end.
    EXPECT_EQ(balloon->getLocalZOrder(), 21);
    b2Body* top = chain(balance, 0)->getFirstLinkBody();
    b2DistanceJoint* rope = nullptr;
    for (b2JointEdge* edge = balloon->getBody()->GetJointList(); edge; edge = edge->next) {
        if (edge->other == top) rope = dynamic_cast<b2DistanceJoint*>(edge->joint);
    }
    ASSERT_NE(rope, nullptr);
    EXPECT_FLOAT_EQ(rope->GetMaxLength(), chain(balance, 0)->getLength() * 1.2f / 32.0f);
    EXPECT_FLOAT_EQ(rope->GetStiffness(), 0.0f);
    // The string is drawn anew each frame beside the balloon.
    engine::Node* parent = balloon->getParent();
    engine::Node* string = parent->getChildByTag(UserInputObjectConnectorJoint::kStringTag);
    ASSERT_NE(string, nullptr);
    EXPECT_EQ(string->getLocalZOrder(), balloon->getLocalZOrder() - 1);
    frame();
    engine::Node* again = parent->getChildByTag(UserInputObjectConnectorJoint::kStringTag);
    ASSERT_NE(again, nullptr);
    int strings = 0;
    for (engine::Node* child : parent->getChildren()) strings += child->getTag() == UserInputObjectConnectorJoint::kStringTag;
    EXPECT_EQ(strings, 1);
    // A weight has none: one string for the two objects.
    // Lifting the balloon takes its rope, and the string goes with it.
    touch(Phase::Begin, balloon->getParent()->convertToWorldSpace(balloon->getPosition()));
    frame();
    frame();
    EXPECT_EQ(parent->getChildByTag(UserInputObjectConnectorJoint::kStringTag), nullptr);
    EXPECT_EQ(valuesOf(chain(balance, 0)->getHangingValues()), std::vector<int>{});
}

TEST_F(BeamBalanceTest, AWeightUnderAFrozenOneHangsLowerOnItsJoint) {
    BeamBalanceConnector* balance = beam({{"left_weight", "#3,2"}, {"right_weight", "5"}});
    ASSERT_NE(balance, nullptr);
    UserInputObject* frozen = hungWith(balance, 0, 0);
    UserInputObject* below = hungWith(balance, 0, 1);
    ASSERT_NE(below, nullptr);
    ASSERT_TRUE(frozen->isFrozen());
    b2RevoluteJoint* joint = nullptr;
    for (b2JointEdge* edge = below->getBody()->GetJointList(); edge; edge = edge->next) {
        if (edge->other == frozen->getBody()) joint = dynamic_cast<b2RevoluteJoint*>(edge->joint);
    }
    ASSERT_NE(joint, nullptr);
    const float half = frozen->getContentSize().height * 0.5f * frozen->getScaleY();
    EXPECT_FLOAT_EQ(joint->GetLocalAnchorA().y, half * -1.15f / 32.0f);
}

TEST_F(BeamBalanceTest, CancellingTorquesOccupyTheBeamOnlyWithinTwoDegrees) {
    NotificationCounter snapped("snapped_to_beam_balance_connector");
    int built = 0;
    auto* listener = director->getEventDispatcher()->addCustomEventListener(
        Connector::kBridgeBuilt, [&built](engine::EventCustom*) { ++built; });
    BeamBalanceConnector* balance = beam({{"left_weight", "3,2"}, {"right_weight", "5"}});
    ASSERT_NE(balance, nullptr);
    director->getEventDispatcher()->removeEventListener(listener);
    EXPECT_EQ(snapped.count, 3);
    EXPECT_TRUE(balance->isOccupied());
    EXPECT_EQ(built, 1);
    EXPECT_EQ(voiceKeys(), (std::vector<std::string>{"3", "plus", "2", "Pause", "equal to", "Pause", "5"}));
    EXPECT_FALSE(balance->isTouchEnabled());
    // Level within one degree: frozen.
    EXPECT_TRUE(balance->getBody()->IsFixedRotation());
    EXPECT_FLOAT_EQ(balance->getBody()->GetAngularDamping(), 30.0f);
}

TEST_F(BeamBalanceTest, ATiltedBeamIsNotOccupiedAndThreeAgainstThreeIsSilent) {
    struct Case {
        const char* left;
        const char* right;
        float degrees;
        bool occupied;
        bool frozen;
        bool spoken;
    };
    const Case cases[] = {
        {"3,2", "5", 5.0f, false, false, false}, {"3,2", "5", -1.5f, true, false, true},
        {"3,2", "5", 0.5f, true, true, true},    {"3", "3", 0.0f, true, true, false},
        {"3", "4", 0.0f, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.left) + " against " + c.right + " at " + std::to_string(c.degrees));
        VoiceOverFactory::getInstance()->stopCurrentVoiceOver(false);
        VoiceOverFactory::getInstance()->setCurrentVoiceOver(nullptr);
        BeamBalanceConnector* balance = beam({{"left_weight", c.left}, {"right_weight", c.right}}, {}, &c.degrees);
        ASSERT_NE(balance, nullptr);
        EXPECT_TRUE(balance->isReady());
        EXPECT_EQ(balance->isOccupied(), c.occupied);
        EXPECT_EQ(balance->getBody()->IsFixedRotation(), c.frozen);
        EXPECT_EQ(!voiceKeys().empty(), c.spoken);
        balance->removeFromParent();
    }
}

TEST_F(BeamBalanceTest, TheImpulseTurnsTheBeamBackTowardLevel) {
    struct Case {
        const char* weights;
        float degrees;
        float spin;
        float m;
    };
    const Case cases[] = {
        {"5", 5.0f, 0.0f, 1.0f},  {"5", -5.0f, 0.0f, -1.0f}, {"5", 5.0f, -0.5f, 3.0f},
        {"5", 5.0f, 0.5f, 1.0f},  {"25", 5.0f, 0.0f, 4.0f},  {"25", -5.0f, 0.0f, -4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.weights) + " " + std::to_string(c.degrees) + " " + std::to_string(c.spin));
        BeamBalanceConnector* balance = beam({{"left_weight", c.weights}, {"right_weight", c.weights}}, {}, &c.degrees);
        ASSERT_NE(balance, nullptr);
        ASSERT_FALSE(balance->isOccupied());
        b2Body* body = balance->getBody();
        body->SetAngularVelocity(c.spin);
        balance->applyBalanceImpulse();
        const float expected = balance->getContentSize().width * c.m / 2.0f * body->GetInertia() == 0.0f
                                   ? 0.0f
                                   : balance->getContentSize().width * c.m / 2.0f / body->GetInertia();
        EXPECT_NEAR(body->GetAngularVelocity(), expected, 1e-4f);
        balance->removeFromParent();
    }
}

TEST_F(BeamBalanceTest, ABalancedBeamCarriedAwayFromLevelIsTurnedBackAndFrozen) {
    // Sides that weigh the same hold the beam wherever it stands: weights
    // still swinging when the impulse was given can carry it off level.
    for (const float degrees : {20.0f, -20.0f}) {
        SCOPED_TRACE(degrees);
        BeamBalanceConnector* balance = beam({{"left_weight", "3,2"}, {"right_weight", "5"}}, {}, &degrees);
        ASSERT_NE(balance, nullptr);
        ASSERT_FALSE(balance->isOccupied());
        // Turning fast away from level (a positive rotation is clockwise on
        // screen, a negative body angle).
        balance->getBody()->SetAngularVelocity(degrees > 0.0f ? -2.0f : 2.0f);
        // Nothing steps this world but the test, as a level would.
        for (int i = 0; i < 60 * 5 && !balance->getBody()->IsFixedRotation(); ++i) {
            world()->Step(0.02f, 8, 3);
            frame();
        }
        EXPECT_TRUE(balance->isOccupied()) << "the beam at " << balance->getRotation() << " degrees";
        EXPECT_TRUE(balance->getBody()->IsFixedRotation());
        EXPECT_NEAR(balance->getRotation(), 0.0f, 1.0f);
        balance->removeFromParent();
    }
}

TEST_F(BeamBalanceTest, SideLabelsShowEachSideAsASum) {
    // The balloon on the top link comes after the stack.
    BeamBalanceConnector* balance = beam({{"left_weight", "3,-2,4"}, {"right_weight", "1,1,1,1,1"}});
    ASSERT_NE(balance, nullptr);
    EXPECT_EQ(balance->getSideText(false), "3 + 4 - 2");
    EXPECT_EQ(balance->getSideText(true), "5");
    seconds(0.75f);
    auto* left = dynamic_cast<engine::Label*>(balance->getChildByTag(BeamBalanceConnector::kLeftLabelTag));
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->getString(), "3 + 4 - 2");

    // A chain halfway out counts half, and says so.
    Chain* near = Chain::create(board, balance->getPosition() + engine::Vec2(75, 0), nullptr, 2, 10, 1.0f);
    Chain* far = Chain::create(board, balance->getRightPost(), nullptr, 2, 10, 1.0f);
    engine::__Array* chains = engine::__Array::create(near, far, nullptr);
    BeamBalanceConnector* lever = BeamBalanceConnector::create(board, balance->getLeftPost() + engine::Vec2(0, 200),
                                                               balance->getRightPost() + engine::Vec2(0, 200),
                                                               engine::__Array::create(), chains);
    ASSERT_NE(lever, nullptr);
    EXPECT_EQ(lever->getChainOffsets(), (std::vector<float>{0.5f, 1.0f}));

    // With text disabled the labels read "0" until their first update.
    scene->removeChild(balance);
    BeamBalanceConnector* quiet = beam({{"left_weight", "3"}, {"right_weight", "3"}}, {{"disableText", "true"}});
    ASSERT_NE(quiet, nullptr);
    auto* label = dynamic_cast<engine::Label*>(quiet->getChildByTag(BeamBalanceConnector::kLeftLabelTag));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getString(), "0");
    seconds(0.75f);
    EXPECT_EQ(label->getString(), "");
}

// What hangs on the beam is what its sums count. A loose balloon floating
// against the ceiling right over a hung one (laid back there after a wrong
// try) would hold it down as its end rises, its string slack: that side
// would weigh more than its numbers say and the beam, its sides reading
// equal, stay tilted. Neither holds the other, and the loose one does not
// stay over the hung one.
TEST_F(BeamBalanceTest, ALooseBalloonOverAHungOneNeitherHoldsItDownNorStaysOverIt) {
    // Where the loose balloon floats, as a share of its width from over the
    // hung one's middle.
    const float aside[] = {0.0f, 0.3f, -0.3f};
    const float tilted = 20.0f;
    for (const float share : aside) {
        SCOPED_TRACE(share);
        // 11 + 5 against 18 - 2, held tilted with the balloon's end down.
        BeamBalanceConnector* balance = beam({{"left_weight", "11,5"}, {"right_weight", "18,-2"}}, {}, &tilted, 6);
        ASSERT_NE(balance, nullptr);
        ContactListener listener;
        listener.install(world());
        UserInputObject* balloon = nullptr;
        for (UserInputObject* hung : chain(balance, 1)->getHangingObjects()) {
            if (hung->getValue() < 0) balloon = hung;
        }
        ASSERT_NE(balloon, nullptr);
        for (int i = 0; i < 60; ++i) {
            tilt(balance, tilted);
            world()->Step(1.0f / 60.0f, 8, 3);
        }
        ASSERT_FALSE(balance->isOccupied());
        Weight* loose = FlyingWeight::create(board, -1, true, false);
        ASSERT_NE(loose, nullptr);
        scene->addChild(loose, 1);
        loose->activatePhysics();
        const b2AABB hung = balloon->getBody()->GetFixtureList()->GetAABB(0);
        const b2AABB own = loose->getBody()->GetFixtureList()->GetAABB(0);
        const float width = own.upperBound.x - own.lowerBound.x;
        const float height = own.upperBound.y - own.lowerBound.y;
        // Its bottom just above the hung balloon's top.
        const b2Vec2 at(balloon->getBody()->GetPosition().x + share * width,
                        hung.upperBound.y + height / 2.0f + 0.02f);
        loose->getBody()->SetTransform(at, 0.0f);
        loose->setPosition(at.x * kPixelsPerMetre, at.y * kPixelsPerMetre);
        // The ceiling lowered onto its top.
        Boundaries* bounds = Boundaries::create(board);
        ASSERT_NE(bounds, nullptr);
        scene->addChild(bounds, -1, kTagBoundaries);
        bounds->activatePhysics();
        const float top = (at.y + height / 2.0f) * kPixelsPerMetre;
        const float lower = (top - bounds->getCeilingHeightAt(at.x * kPixelsPerMetre)) / kPixelsPerMetre;
        bounds->getCeiling()->SetTransform(b2Vec2(0.0f, lower), 0.0f);
        for (int i = 0; i < 60 * 5 && !balance->getBody()->IsFixedRotation(); ++i) {
            world()->Step(1.0f / 60.0f, 8, 3);
            frame();
        }
        EXPECT_TRUE(balance->isOccupied()) << "the beam at " << balance->getRotation() << " degrees";
        EXPECT_TRUE(balance->getBody()->IsFixedRotation());
        EXPECT_NEAR(balance->getRotation(), 0.0f, 1.0f);
        // The hung balloon's string swings a while as its end comes level.
        for (int i = 0; i < 60 * 4; ++i) {
            world()->Step(1.0f / 60.0f, 8, 3);
            frame();
        }
        b2AABB a;
        b2AABB b;
        balloon->getBody()->GetFixtureList()->GetShape()->ComputeAABB(&a, balloon->getBody()->GetTransform(), 0);
        loose->getBody()->GetFixtureList()->GetShape()->ComputeAABB(&b, loose->getBody()->GetTransform(), 0);
        EXPECT_TRUE(a.upperBound.x <= b.lowerBound.x || b.upperBound.x <= a.lowerBound.x)
            << "the loose balloon over " << b.lowerBound.x << " to " << b.upperBound.x << ", the hung one over "
            << a.lowerBound.x << " to " << a.upperBound.x;
        listener.uninstall(world());
        loose->deletePhysics();
        loose->removeFromParent();
        bounds->removeFromParent();
        balance->removeFromParent();
    }
}

// A balloon hung at either end floats beside the beam's end, never over the
// beam, where that side's sum is written: with the beam level and turned
// full either way, and on the shortest string, as under a phone's ceiling.
TEST_F(BeamBalanceTest, AHungBalloonFloatsBesideItsEndClearOfThatSidesSum) {
    struct Case {
        int chainIndex;
        // The beam's turn, positive with the balloon's end down.
        float endDown;
    };
    const Case cases[] = {{0, 0.0f}, {0, 30.0f}, {0, -30.0f}, {1, 0.0f}, {1, 30.0f}, {1, -30.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.chainIndex == 0 ? "left" : "right") + " end, turned " + std::to_string(c.endDown));
        const float degrees = c.chainIndex == 0 ? -c.endDown : c.endDown;
        // Room for a balloon beside either end.
        BeamBalanceConnector* balance = beam({{"left_weight", "4"}, {"right_weight", "3"}}, {}, &degrees, 6, 3);
        ASSERT_NE(balance, nullptr);
        // The ceiling lowered to a tile over the beam's middle.
        Boundaries* bounds = Boundaries::create(board);
        ASSERT_NE(bounds, nullptr);
        scene->addChild(bounds, -1, kTagBoundaries);
        bounds->activatePhysics();
        const float tile = balance->getContentSize().height;
        const float lower = (balance->getPositionY() + tile - bounds->getCeilingHeightAt(balance->getPositionX())) /
                            kPixelsPerMetre;
        bounds->getCeiling()->SetTransform(b2Vec2(0.0f, lower), 0.0f);
        Chain* end = chain(balance, c.chainIndex);
        LevelObject* hung = balance->hangWeight(end->getPosition(), engine::__String::create("-1"));
        ASSERT_NE(hung, nullptr);
        for (int i = 0; i < 60 * 3; ++i) {
            tilt(balance, degrees);
            world()->Step(1.0f / 60.0f, 8, 3);
        }
        balance->updatePanLabels();
        ASSERT_EQ(balance->getSideText(c.chainIndex == 1), c.chainIndex == 0 ? "4 - 1" : "3 - 1");
        // Upright, and its edge toward the middle no further in than the
        // beam's end, where its chain is pinned.
        EXPECT_NEAR(hung->getRotation(), 0.0f, 1.0f);
        const engine::Size size = balance->getContentSize();
        const engine::Vec2 pin =
            balance->convertToWorldSpace(engine::Vec2(c.chainIndex == 0 ? 0.0f : size.width, size.height / 2.0f));
        const drawnshapes::Quad balloon = drawnshapes::worldQuad(hung);
        const float slack = 0.05f * tile;
        for (const engine::Vec2& corner : balloon) {
            if (c.chainIndex == 0) {
                EXPECT_LE(corner.x, pin.x + slack);
            } else {
                EXPECT_GE(corner.x, pin.x - slack);
            }
        }
        auto* sum = dynamic_cast<engine::Label*>(
            balance->getChildByTag(c.chainIndex == 0 ? BeamBalanceConnector::kLeftLabelTag : BeamBalanceConnector::kRightLabelTag));
        ASSERT_NE(sum, nullptr);
        EXPECT_FALSE(drawnshapes::quadsMeet(balloon, drawnshapes::worldQuad(sum)));
        bounds->removeFromParent();
        balance->removeFromParent();
    }
}

// The sums are written on the beam, each on its own half: as large as the
// beam's height lets them where they are short, below three quarters of a
// weight unit, the size they are made at; a sum longer than its half holds
// smaller still, within that half, clear of the other and of the chains,
// however the beam turns.
TEST_F(BeamBalanceTest, SideLabelsAreWrittenOnTheBeamAsLargeAsItsHalvesHold) {
    const float tilted = 30.0f;
    BeamBalanceConnector* balance = beam({{"left_weight", "3"}, {"right_weight", "1"}}, {}, &tilted, 6);
    ASSERT_NE(balance, nullptr);
    seconds(0.75f);
    // A weight unit is a tile and a half.
    const float unit = Weight::getUnitSize(board).width;
    const float tile = board->getLevelConfiguration()->getTileSize().width / director->getContentScaleFactor();
    EXPECT_FLOAT_EQ(unit, 1.5f * tile);
    const float beamHeight = balance->getContentSize().height;
    for (int tag : {BeamBalanceConnector::kLeftLabelTag, BeamBalanceConnector::kRightLabelTag}) {
        auto* label = dynamic_cast<engine::Label*>(balance->getChildByTag(tag));
        ASSERT_NE(label, nullptr) << tag;
        EXPECT_LT(label->getTTFConfig().fontSize, 0.75f * unit) << tag;
        // Its line nearly as high as the beam.
        EXPECT_LE(label->getContentSize().height, beamHeight) << tag;
        EXPECT_GE(label->getContentSize().height, 0.85f * beamHeight) << tag;
        EXPECT_NEAR(label->getPositionY(), beamHeight / 2.0f, 0.5f) << tag;
    }

    // The longest sums of the catalogue, on as wide a beam, turned full one
    // way and the other while its chains settle.
    scene->removeChild(balance);
    balance = beam({{"left_weight", "900,-150"}, {"right_weight", "600,150"}}, {}, &tilted, 6);
    ASSERT_NE(balance, nullptr);
    seconds(0.75f);
    const float width = balance->getContentSize().width;
    auto* left = dynamic_cast<engine::Label*>(balance->getChildByTag(BeamBalanceConnector::kLeftLabelTag));
    auto* right = dynamic_cast<engine::Label*>(balance->getChildByTag(BeamBalanceConnector::kRightLabelTag));
    ASSERT_TRUE(left && right);
    EXPECT_EQ(left->getString(), "900 - 150");
    EXPECT_EQ(right->getString(), "600 + 150");
    for (engine::Label* label : {left, right}) {
        EXPECT_LT(label->getTTFConfig().fontSize, 0.75f * unit);
        // Within its half of the beam.
        const engine::Rect box = label->getBoundingBox();
        EXPECT_LE(label == right ? width - box.getMinX() : box.getMaxX(), width / 2.0f) << label->getString();
    }
    for (const float degrees : {tilted, -tilted}) {
        for (int i = 0; i < 60; ++i) tilt(balance, degrees);
        EXPECT_FALSE(drawnshapes::quadsMeet(drawnshapes::worldQuad(left), drawnshapes::worldQuad(right))) << degrees;
        for (int c = 0; c < 2; ++c) {
            engine::__Array* links = chain(balance, c)->getLinks();
            for (ssize_t k = 0; k < links->count(); ++k) {
                auto* link = dynamic_cast<engine::Node*>(links->getObjectAtIndex(k));
                for (engine::Label* label : {left, right}) {
                    EXPECT_FALSE(drawnshapes::quadsMeet(drawnshapes::worldQuad(label), drawnshapes::worldQuad(link)))
                        << "\"" << label->getString() << "\" on link " << k << " of chain " << c << " at " << degrees;
                }
            }
        }
    }
}

// A sum leans with the beam, but never past 30 degrees, past which a number
// no longer reads: at its stop the beam gives by the solver's slop (it
// rested at 31 and 32 degrees in the catalogue's balances).
TEST_F(BeamBalanceTest, TheSumsLeanWithTheBeamButNoFurtherThanThirtyDegrees) {
    BeamBalanceConnector* balance = beam({{"left_weight", "3"}, {"right_weight", "1"}});
    ASSERT_NE(balance, nullptr);
    // The angle of a node's line of writing on the screen, in degrees.
    const auto lean = [](engine::Node* node) {
        const engine::Mat4 toWorld = node->getNodeToWorldTransform();
        return std::atan2(toWorld.m[1], toWorld.m[0]) * 180.0f / 3.14159265f;
    };
    for (const float degrees : {20.0f, 32.0f, -32.0f}) {
        tilt(balance, degrees);
        const float turned = std::fabs(balance->getRotation());
        for (int tag : {BeamBalanceConnector::kLeftLabelTag, BeamBalanceConnector::kRightLabelTag}) {
            engine::Node* sum = balance->getChildByTag(tag);
            ASSERT_NE(sum, nullptr);
            EXPECT_NEAR(std::fabs(lean(sum)), std::min(turned, 30.0f), 0.1f)
                << "the beam at " << balance->getRotation() << " degrees, sum " << tag;
        }
    }
}

} // namespace

