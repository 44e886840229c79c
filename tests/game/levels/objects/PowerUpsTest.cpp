/*
 * Drives power-ups in a playable level and follows a collection through three places: the board's
 * count, the on-screen panel and the flying object itself. The tests call the contact handler
 * directly instead of steering the player into the object, then advance a set number of frames and
 * check what has happened by then. Order matters: the contact leaves a collection pending that
 * later frames carry out, and observers must exist before the call whose notification they record.
 * Panel tests read icon places, texts, opacity and running actions, using level settings to choose
 * which kinds appear.
 */
#include "engine/actions/ActionManager.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/Label.h"
#include "game/shell/IconWithText.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/objects/PowerUps.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "tests/game/levels/LevelTestSupport.h"

#include <box2d/box2d.h>

#include <string>
#include <vector>

namespace {

using leveltest::LevelTest;

// Counts the posts of one notification and keeps their senders.
class Seen : public engine::Ref {
public:
    // Registration happens on construction, so an instance records only what is posted after its
    // declaration; declare it before the call under test.
    explicit Seen(const char* name) {
        engine::__NotificationCenter::getInstance()->addObserver(this, ENG_CALLFUNCO_SELECTOR(Seen::seen), name,
                                                                  nullptr);
    }
    // Unregistering here matters because instances live on a test's stack: the center must not
    // keep calling an observer whose scope has ended.
    ~Seen() override { engine::__NotificationCenter::getInstance()->removeAllObservers(this); }
    // The pointers are kept without a retain, so use them for counting and comparing addresses,
    // not for reaching into a sender that may be gone.
    void seen(engine::Ref* sender) { senders.push_back(sender); }
    std::vector<engine::Ref*> senders;
};

class PowerUpsTest : public LevelTest {
protected:
    // Frames run hidden; pixels are read after frames(), whose last is drawn.
    PowerUpsTest() { drawEveryFrame = false; }

    void SetUp() override {
        LevelTest::SetUp();
        // A skip or fatal failure inside the base set-up returns only from that function, so it
        // has to be checked here before pictures are written for a level that cannot run.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const char* icon : {"scissors", "glue", "balloon"}) {
            writePicture(std::string("Assets/image/zorvanta/powerUpPanel/") + icon + ".png", 16, 16,
                         engine::Color4B(250, 250, 250, 255));
        }
        writePicture("Game-Assets/image/zorvanta/powerUpPanel/powerUpShowcase.png", 16, 16,
                     engine::Color4B(250, 200, 0, 255));
    }

    BaseLevel* level(const leveltest::Attributes& settings) {
        return playLevel(leveltest::playMap(20, settings));
    }
    static Player* player(BaseLevel* level) { return dynamic_cast<Player*>(level->getChildByTag(kTagPlayer)); }
    // The controls are a sibling of the level, not a child, hence the step up to the parent. Null
    // means that no controls layer was found there.
    static PowerUpPanel* panel(BaseLevel* level) {
        auto* controls = dynamic_cast<ControlsLayer*>(level->getParent()->getChildByTag(ControlsLayer::kControlsTag));
        return controls ? controls->getPowerUpPanel() : nullptr;
    }
    // "none" keeps a missing icon or label distinct from an icon that shows "0".
    static std::string count(PowerUpPanel* panel, int tag) {
        auto* icon = dynamic_cast<IconWithText*>(panel->getChildByTag(tag));
        return icon && icon->getLabel() ? icon->getLabel()->getString() : "none";
    }
    // Depth 30 is the starting point for the first-collection test, which expects the object
    // raised to 32 during its show.
    template <class T> T* placed(BaseLevel* level, const engine::Vec2& at) {
        T* power = T::create(level->getGameBoard(), at);
        if (power) level->addChild(power, 30);
        return power;
    }
    // Converts the tile width to the units of node positions and sizes: a width of 200 at a
    // content scale of 2 would give 100.
    float tile(BaseLevel* level) {
        return level->getGameBoard()->getLevelConfiguration()->getTileSize().width / engine::services().contentScale;
    }
};

TEST_F(PowerUpsTest, OnlyThePlayerCollectsAndTheCountRisesAsTheFlightStarts) {
    BaseLevel* made = level({{"slicePower", "0"}, {"joinPower", "1"}, {"balloonPower", "-1"}});
    ASSERT_NE(made, nullptr);
    JoinPower* glue = placed<JoinPower>(made, engine::Vec2(900, 150));
    ASSERT_NE(glue, nullptr);
    EXPECT_EQ(glue->getKindCode(), 0);
    EXPECT_EQ(glue->getTag(), kTagPowerUp);
    EXPECT_FLOAT_EQ(glue->getContentSize().width * glue->getScale(), 2 * tile(made));
    ASSERT_NE(glue->getBody(), nullptr);
    EXPECT_TRUE(glue->getBody()->GetFixtureList()->IsSensor());
    EXPECT_EQ(glue->getBody()->GetFixtureList()->GetFilterData().categoryBits, 0x0020);
    // Box2D pairs two fixtures only if each mask admits the other's category (barring a shared
    // group), so this sensor reports contacts with category 0x0100 alone, and being a sensor it
    // pushes nothing.
    EXPECT_EQ(glue->getBody()->GetFixtureList()->GetFilterData().maskBits, 0x0100);

    Seen collisions(BasePowerUp::kPlayerCollision);
    PowerUpManager* manager = made->getGameBoard()->getPowerUpManager();
    // A block is no collector.
    Block* block = BlockFactory::createBlock(made->getGameBoard(), 3, false);
    EXPECT_FALSE(glue->beginContact(block));
    EXPECT_FALSE(glue->beginContact(nullptr));
    // Gives a wrongly accepted contact time to take effect; without these frames the unchanged
    // count would prove little.
    frames(5);
    EXPECT_TRUE(collisions.senders.empty());
    EXPECT_EQ(manager->getJoinCount(), 1);

    EXPECT_TRUE(glue->beginContact(player(made)));
    // The repeat contact is accepted and posts again, giving two senders, yet the count goes from
    // 1 to 2 and not to 3.
    EXPECT_TRUE(glue->beginContact(player(made))); // still one collection
    ASSERT_EQ(collisions.senders.size(), 2u);
    EXPECT_EQ(collisions.senders[0], glue);
    frames(2);
    // Flying: counted and shown on the panel, still in sight.
    EXPECT_EQ(manager->getJoinCount(), 2);
    EXPECT_EQ(count(panel(made), PowerUpPanel::kJoinTag), "2");
    EXPECT_TRUE(glue->isVisible());
    frames(40);
    EXPECT_FALSE(glue->isVisible());
    EXPECT_EQ(manager->getJoinCount(), 2);
    // It ends half a tile wide over the glue icon's place.
    const engine::Size window = engine::services().winSize;
    // The object is a child of the level, so the level's own offset is added to get its place in
    // the window.
    EXPECT_NEAR(glue->getPositionX() + made->getPositionX(), window.width / 2 + 2 * tile(made), 0.01f);
    EXPECT_NEAR(glue->getContentSize().width * glue->getScale(), tile(made) / 2, 0.01f);
    frames(3);
    // No body, no fixture or an empty mask are all accepted, since each leaves nothing that can be
    // collected a second time.
    EXPECT_FALSE(glue->getBody() && glue->getBody()->GetFixtureList() &&
                 glue->getBody()->GetFixtureList()->GetFilterData().maskBits != 0);
}

TEST_F(PowerUpsTest, ThePanelShowsTheKindsTheLevelUsesAndPulsesThemAll) {
    // A setting of -1 leaves the kind off the panel, while 0 keeps its icon and shows a zero.
    BaseLevel* made = level({{"slicePower", "2"}, {"joinPower", "-1"}, {"balloonPower", "0"}});
    ASSERT_NE(made, nullptr);
    PowerUpPanel* shown = panel(made);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getChildByTag(PowerUpPanel::kJoinTag), nullptr);
    auto* scissors = dynamic_cast<IconWithText*>(shown->getChildByTag(PowerUpPanel::kSliceTag));
    auto* balloon = dynamic_cast<IconWithText*>(shown->getChildByTag(PowerUpPanel::kBalloonTag));
    ASSERT_NE(scissors, nullptr);
    ASSERT_NE(balloon, nullptr);
    const float w = engine::services().winSize.width;
    const float th =
        made->getGameBoard()->getLevelConfiguration()->getTileSize().height / engine::services().contentScale;
    // Slots count from 1 and are centred as a group, three tile heights apart: two icons sit 1.5
    // either side of the middle. The balloon takes slot 2 because the absent glue leaves no hole.
    EXPECT_FLOAT_EQ(shown->getIconPosition(1, 2).x, w / 2 - 1.5f * th);
    EXPECT_FLOAT_EQ(shown->getIconPosition(2, 2).x, w / 2 + 1.5f * th);
    EXPECT_FLOAT_EQ(scissors->getIconSprite()->getPositionX(), w / 2 - 1.5f * th);
    EXPECT_FLOAT_EQ(balloon->getIconSprite()->getPositionX(), w / 2 + 1.5f * th);
    // On the screen where they stand in the panel.
    const engine::Vec2 onScreen =
        scissors->getIconSprite()->getParent()->convertToWorldSpace(scissors->getIconSprite()->getPosition());
    EXPECT_NEAR(onScreen.x, w / 2 - 1.5f * th, 0.01f);
    EXPECT_NEAR(onScreen.y, scissors->getIconSprite()->getPositionY(), 0.01f);
    EXPECT_EQ(count(shown, PowerUpPanel::kSliceTag), "2");
    EXPECT_EQ(count(shown, PowerUpPanel::kBalloonTag), "0");
    frames(120);
    // One balloon collected: every icon pulses, not only the balloon's.
    made->getGameBoard()->getPowerUpManager()->incrementBalloonCount();
    // No frame runs between the increment and this check, so the text must change within the call
    // itself.
    EXPECT_EQ(count(shown, PowerUpPanel::kBalloonTag), "1");
    for (IconWithText* icon : {scissors, balloon}) {
        for (engine::Node* part : {static_cast<engine::Node*>(icon->getIconSprite()),
                                   static_cast<engine::Node*>(icon->getLabel())}) {
            EXPECT_GT(part->getActionManager()->getNumberOfRunningActionsInTarget(part), 0);
        }
    }
    frames(120);
    EXPECT_EQ(scissors->getIconSprite()->getOpacity(), 120);
    // The count stays whole.
    EXPECT_EQ(scissors->getLabel()->getOpacity(), 255);
}

TEST_F(PowerUpsTest, AHiddenPanelHidesAtTheFirstUpdateAndKeepsItsIcons) {
    BaseLevel* made = level({{"slicePower", "1"}, {"powerUpPanelNotShown", "true"}});
    ASSERT_NE(made, nullptr);
    PowerUpPanel* shown = panel(made);
    ASSERT_NE(shown, nullptr);
    // The increment is what makes the panel update; only its visibility changes, so looking up an
    // icon by tag still works.
    made->getGameBoard()->getPowerUpManager()->incrementSliceCount();
    EXPECT_FALSE(shown->isVisible());
    EXPECT_NE(shown->getChildByTag(PowerUpPanel::kSliceTag), nullptr);
}

TEST_F(PowerUpsTest, TheFirstCollectionIsShownMidScreenBeforeTheFlight) {
    BaseLevel* made = level({{"slicePower", "0"}});
    ASSERT_NE(made, nullptr);
    SlicePower* scissors = placed<SlicePower>(made, engine::Vec2(900, 150));
    ASSERT_NE(scissors, nullptr);
    Seen collected(BasePowerUp::kCollected);
    Seen finished(BasePowerUp::kAnimationFinished);
    // No frame may run between this contact and the first-time call below, or the ordinary
    // collection could start first.
    ASSERT_TRUE(scissors->beginContact(player(made)));
    // The middle of the screen as the level stands when the show starts.
    const float levelX = made->getPositionX();
    scissors->collectPowerForFirstTime();
    ASSERT_EQ(collected.senders.size(), 1u);
    EXPECT_NE(scissors->getChildByTag(BasePowerUp::kShowcaseTag), nullptr);
    EXPECT_EQ(scissors->getLocalZOrder(), 32);
    frames(60); // the pending collection was cancelled
    // An ordinary collection is counted within two frames, so a zero after sixty shows that the
    // pending one did not run.
    EXPECT_EQ(made->getGameBoard()->getPowerUpManager()->getSliceCount(), 0);
    const engine::Size window = engine::services().winSize;
    EXPECT_NEAR(scissors->getPositionX() + levelX, window.width / 2, 0.01f);
    frames(120); // 3.0 s
    EXPECT_TRUE(finished.senders.empty());
    // With 60 frames per second, 60 + 120 = 180 frames reach 3.0 s and 8 more reach 3.13 s, which
    // brackets the end of the show between the two checks.
    frames(8); // 3.13 s
    ASSERT_EQ(finished.senders.size(), 1u);
    EXPECT_EQ(scissors->getChildByTag(BasePowerUp::kShowcaseTag), nullptr);
    EXPECT_EQ(made->getGameBoard()->getPowerUpManager()->getSliceCount(), 1);
    // The flight to the panel starts only after the show, so it needs its own 0.75 s before the
    // object is hidden.
    frames(45);
    EXPECT_FALSE(scissors->isVisible());
}

} // namespace
