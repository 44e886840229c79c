// A child hangs a weight by letting it go where it sees the weight lie on
// the plate it will hang from (or where it comes to rest against it), sees
// a weight the beam will not take refused, and takes a wrong one off for
// good: on the game's own bundle and launch, on every device profile, in
// catalogue levels and a lock screen, each touch through the view. The
// weight follows the finger with its middle, so where the finger lets go is
// where its middle lies.

#include "game/levels/board/GameBoard.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/connectors/Chain.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/lockscreens/LockScreens.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/Weight.h"
#include "tests/game/levels/LevelTestSupport.h"
#include "tests/game/shell/BundleGameSupport.h"
#include "tests/support/Legibility.h"
#include "tests/support/ParamNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace hangingdrops {

const char* const kProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};
constexpr const char* kThunder = "Assets/audio/sounds/userInputObject/lightning.aac";

// The picture of a node alone, in the window.
engine::Rect pictureOf(engine::Node* node) { return legibility::drawnParts(node).front(); }

// How far the two boxes overlap across and up (negative: that far apart).
engine::Vec2 overlapOf(const engine::Rect& a, const engine::Rect& b) {
    return engine::Vec2(std::min(a.getMaxX(), b.getMaxX()) - std::max(a.getMinX(), b.getMinX()),
                        std::min(a.getMaxY(), b.getMaxY()) - std::max(a.getMinY(), b.getMinY()));
}

class HangingDropsTest : public bundlegame::ProfileGameTest {
protected:
    void SetUp() override {
        ProfileGameTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // No tips: their mask would lie over the level.
        BaseLevel::setTipsStarter(nullptr);
    }

    // The level, or the lock screen its win opens, where its weights lie.
    engine::Node* open(const std::string& code, bool lock) {
        BaseLevel* level = openLevel(code, 1.0f);
        if (!level || !lock) return level;
        level->getGameBoard()->setEndReason(kLevelEndWin);
        level->playerReachedFinishLine(nullptr);
        run(1.0f);
        for (engine::Node* child : director->getRunningScene()->getChildren()) {
            if (dynamic_cast<BaseLockScreen*>(child)) return child;
        }
        ADD_FAILURE() << code << " opened no lock screen";
        return nullptr;
    }
    void leave() {
        while (director->getSceneCount() > 1) director->popScene();
        run(0.1f);
    }

    static UserInputObject* loose(engine::Node* parent, int value) {
        for (engine::Node* child : parent->getChildren()) {
            auto* object = dynamic_cast<UserInputObject*>(child);
            if (object && child->getTag() == kTagUserInputObject && object->getValue() == value) return object;
        }
        return nullptr;
    }
    static BeamBalanceConnector* beamIn(engine::Node* parent) {
        for (engine::Node* child : parent->getChildren()) {
            if (auto* beam = dynamic_cast<BeamBalanceConnector*>(child)) return beam;
        }
        return nullptr;
    }
    static Chain* chainOf(BeamBalanceConnector* beam, UserInputObject* object) {
        for (ssize_t i = 0; i < beam->getChains()->count(); ++i) {
            auto* chain = dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(i));
            const std::vector<UserInputObject*> hanging = chain->getHangingObjects();
            if (std::find(hanging.begin(), hanging.end(), object) != hanging.end()) return chain;
        }
        return nullptr;
    }
    static UserInputObject* hungOf(BeamBalanceConnector* beam, int value) {
        for (ssize_t i = 0; i < beam->getChains()->count(); ++i) {
            for (UserInputObject* each : dynamic_cast<Chain*>(beam->getChains()->getObjectAtIndex(i))->getHangingObjects()) {
                if (each->getValue() == value) return each;
            }
        }
        return nullptr;
    }

    // The finger takes the piece at its middle and carries it, a frame a
    // move, to where `target` says its middle goes (asked again each frame:
    // what it aims at may swing), and stops there; it lifts once `letGo`
    // says so (asked each frame after it stopped; at once without one).
    void drag(engine::Node* piece, const std::function<engine::Vec2()>& target,
              const std::function<bool()>& letGo = nullptr) {
        const engine::Rect from = pictureOf(piece);
        const engine::Vec2 start(from.getMidX(), from.getMidY());
        touch(Phase::Begin, start);
        run(1.0f / 60);
        engine::Vec2 to = target();
        const int moves = std::max(2, static_cast<int>(std::ceil(start.distance(to) / 12.0f)));
        for (int i = 1; i <= moves; ++i) {
            to = target();
            touch(Phase::Move, start + (to - start) * (static_cast<float>(i) / static_cast<float>(moves)));
            run(1.0f / 60);
        }
        for (int frame = 0; letGo && frame < 60 && !letGo(); ++frame) run(1.0f / 60);
        touch(Phase::End, to);
    }
};

// Where the finger lets a weight go, from the plate's box as drawn (its
// frozen ice and icicles with it) and the weight's own picture.
struct Over {
    const char* name;
    const char* code;
    bool lock;
    int weight; // the loose weight dropped
    int plate;  // the hung plate it will hang from
    // The weight's middle, from the plate's picture and its drawn box.
    std::function<engine::Vec2(const engine::Rect& picture, const engine::Rect& drawn, const engine::Size& weight)> at;
    // Held still until the plate has swung this far from where the finger
    // stopped over it (0: let go at once).
    float swing;
};

TEST_P(HangingDropsTest, AWeightLetGoWhereItLiesOverThePlateItWillHangFromHangsAtTheFirstDrop) {
    const Over cases[] = {
        // Under the frozen 60, over its icicles alone: half of their depth.
        {"under the frozen 60, over its icicles", "4-UNK-02", false, 40, 60,
         [](const engine::Rect& picture, const engine::Rect& drawn, const engine::Size& weight) {
             const float icicles = picture.getMinY() - drawn.getMinY();
             return engine::Vec2(picture.getMidX(), picture.getMinY() - icicles / 2.0f - weight.height / 2.0f);
         },
         0.0f},
        // Beside it, over the ice round it alone.
        {"beside the frozen 60, over its ice", "4-UNK-02", false, 40, 60,
         [](const engine::Rect& picture, const engine::Rect& drawn, const engine::Size& weight) {
             const float ice = picture.getMinX() - drawn.getMinX();
             return engine::Vec2(picture.getMinX() - ice / 2.0f - weight.width / 2.0f, picture.getMidY());
         },
         0.0f},
        // Beside the 8 on the lock screen, two points over it where the child
        // saw it; the beam still swings the 8 aside before the finger lifts.
        {"beside the swinging 8 of the lock screen", "1-BAL-03", true, 4, 8,
         [](const engine::Rect& picture, const engine::Rect&, const engine::Size& weight) {
             return engine::Vec2(picture.getMinX() + 2.0f - weight.width / 2.0f, picture.getMidY());
         },
         4.0f},
    };
    for (const Over& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* parent = open(c.code, c.lock);
        ASSERT_NE(parent, nullptr);
        BeamBalanceConnector* beam = beamIn(parent);
        ASSERT_NE(beam, nullptr);
        UserInputObject* weight = loose(parent, c.weight);
        UserInputObject* plate = hungOf(beam, c.plate);
        ASSERT_NE(weight, nullptr);
        ASSERT_NE(plate, nullptr);
        if (c.swing > 0.0f) {
            // Drops come while the plate swings right (the chain sways a
            // while after the beam has turned): the finger comes from its left.
            float last = pictureOf(plate).getMidX();
            for (int frame = 0; frame < 600; ++frame) {
                run(1.0f / 60);
                const float now = pictureOf(plate).getMidX();
                const bool swingsRight = now - last > 0.3f;
                last = now;
                if (swingsRight) break;
            }
        }
        const engine::Rect own = pictureOf(weight);
        engine::Vec2 stopped;
        engine::Rect seen;
        engine::Rect seenDrawn;
        drag(
            weight,
            [&] {
                seen = pictureOf(plate);
                seenDrawn = legibility::drawnBox(plate);
                stopped = c.at(seen, seenDrawn, own.size);
                return stopped;
            },
            [&] { return c.swing <= 0.0f || std::fabs(pictureOf(plate).getMidX() - seen.getMidX()) >= c.swing; });
        // Where the child saw it stop: over the plate as drawn, not on it.
        const engine::Rect dropped(stopped.x - own.size.width / 2.0f, stopped.y - own.size.height / 2.0f,
                                   own.size.width, own.size.height);
        const engine::Vec2 seenOver = overlapOf(dropped, seenDrawn);
        EXPECT_GT(std::min(seenOver.x, seenOver.y), 0.0f) << "the weight does not lie over the plate where it stopped";
        run(0.5f);
        EXPECT_EQ(chainOf(beam, weight), chainOf(beam, plate)) << "the " << c.weight << " is not hanging with the "
                                                               << c.plate;
        leave();
    }
}

// A weight the beam will not take, here a balanced beam's, is seen refused:
// lightning over the beam, and the weight back where the child took it,
// clear of the numbers hanging from the beam. Let go beside them (or on
// them), it would fall through them and lie over one.
TEST_P(HangingDropsTest, AWeightTheBeamRefusesIsSeenRefusedAndEndsClearOfTheHungNumbers) {
    struct Refused {
        const char* name;
        float below; // how far under the hung 7's picture the 5's top is let go (negative: over the 7)
    };
    const Refused cases[] = {{"on the hung 7", -20.0f}, {"just under the hung 7", 10.0f}};
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* level = open("3-MIS-01", false);
        ASSERT_NE(level, nullptr);
        BeamBalanceConnector* beam = beamIn(level);
        UserInputObject* seven = loose(level, 7);
        UserInputObject* five = loose(level, 5);
        UserInputObject* thirty = hungOf(beam, 30);
        ASSERT_TRUE(beam && seven && five && thirty);
        // The 7 under the 30 balances the beam.
        drag(seven, [&] {
            const engine::Rect plate = pictureOf(thirty);
            return engine::Vec2(plate.getMidX(), plate.getMinY());
        });
        run(3.0f);
        ASSERT_EQ(chainOf(beam, seven), chainOf(beam, thirty));
        ASSERT_TRUE(beam->isOccupied());
        const engine::Vec2 lay = five->getPosition();
        const ssize_t beamParts = beam->getChildrenCount();
        leveltest::PlayedEffects played;
        drag(five, [&] {
            const engine::Rect plate = pictureOf(seven);
            return engine::Vec2(plate.getMidX(), plate.getMinY() - c.below - pictureOf(five).size.height / 2.0f);
        });
        run(1.0f / 60);
        // Refused in sight and sound: the strike over the beam, its thunder.
        EXPECT_EQ(beam->getChildrenCount(), beamParts + 1) << "no lightning over the beam";
        EXPECT_EQ(played.count(kThunder), 1);
        run(3.0f);
        // Back where it lay, loose, clear of every number on the beam.
        EXPECT_EQ(chainOf(beam, five), nullptr);
        EXPECT_EQ(five->getTag(), kTagUserInputObject);
        EXPECT_LT(five->getPosition().distance(lay), 2.0f);
        for (UserInputObject* hung : {seven, thirty, hungOf(beam, 24), hungOf(beam, 13)}) {
            ASSERT_NE(hung, nullptr);
            engine::Node* number = hung->getChildByTag(Weight::kValueLabelTag);
            ASSERT_NE(number, nullptr);
            const engine::Vec2 over = overlapOf(pictureOf(five), pictureOf(number));
            EXPECT_FALSE(over.x > 0.0f && over.y > 0.0f)
                << "the 5 lies over the hung " << hung->getValue() << "'s number, " << over.x << " x " << over.y;
        }
        leave();
    }
}

// What the child takes off stays off: a wrong weight or balloon hung, then
// lifted off and let go away from every chain and plate (in the sky over
// the beam, or on the bank where the loose pieces lie), goes to the bank
// and is never hung again by itself, however long it floats or lies there.
TEST_P(HangingDropsTest, AWrongPieceTakenOffTheBeamAndLetGoAwayFromItStaysOffOnTheBank) {
    struct Off {
        const char* name;
        const char* code;
        int piece;   // the loose weight or balloon hung by mistake
        int beside;  // a number hanging on the chain it is hung on
        bool inSky;  // let go in the sky over the beam's middle, else back where it lay
    };
    const Off cases[] = {
        // The 1 of "18 - 1", as a child saw it float back onto the 18.
        {"the balloon 1 on the 18, let go in the sky", "2-BAL-03", -1, 18, true},
        {"the weight 3 on the 9 and 6, let go in the sky", "2-BAL-02", 3, 9, true},
        {"the weight 3 on the 9 and 6, let go on the bank", "2-BAL-02", 3, 9, false},
    };
    for (const Off& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Node* level = open(c.code, false);
        ASSERT_NE(level, nullptr);
        // Balloons risen to the ceiling, weights on the floor.
        run(2.0f);
        BeamBalanceConnector* beam = beamIn(level);
        UserInputObject* piece = loose(level, c.piece);
        UserInputObject* plate = beam ? hungOf(beam, c.beside) : nullptr;
        ASSERT_TRUE(beam && piece && plate);
        Chain* chain = chainOf(beam, plate);
        ASSERT_NE(chain, nullptr);
        const engine::Vec2 lay = level->convertToWorldSpace(piece->getPosition());
        // Hung where the child sees it on that chain: a balloon on the top
        // link, a weight under the lowest plate.
        auto* top = dynamic_cast<engine::Node*>(chain->getLinks()->getObjectAtIndex(0));
        drag(piece, [&] {
            if (c.piece < 0) {
                const engine::Rect link = pictureOf(top);
                return engine::Vec2(link.getMidX(), link.getMidY());
            }
            const engine::Rect lowest = pictureOf(chain->getHangingObjects().back());
            return engine::Vec2(lowest.getMidX(), lowest.getMinY());
        });
        run(1.0f);
        ASSERT_EQ(chainOf(beam, piece), chain) << "the " << c.piece << " did not hang";
        // Lifted off and let go high over the beam's middle, under the
        // window's controls, or back where it lay.
        const engine::Rect over = pictureOf(beam);
        const engine::Rect window(engine::Vec2::ZERO, director->getWinSize());
        const engine::Vec2 sky(over.getMidX(), window.getMaxY() - 2.0f * pictureOf(piece).size.height);
        drag(piece, [&] { return c.inSky ? sky : lay; });
        // Several seconds of frames: it floats or lies there, the beam and
        // its chains swing; it is never hung again.
        for (int frame = 0; frame < 300; ++frame) {
            run(1.0f / 60);
            ASSERT_EQ(chainOf(beam, piece), nullptr) << "hung again " << frame << " frames after it was let go";
            ASSERT_EQ(piece->getTag(), kTagUserInputObject);
        }
        // On the bank: in the window, clear of the beam and what hangs there.
        const engine::Rect seen = pictureOf(piece);
        EXPECT_TRUE(window.containsPoint(engine::Vec2(seen.getMidX(), seen.getMidY())))
            << "out of the window, at " << seen.getMidX() << "," << seen.getMidY();
        EXPECT_FALSE(beam->spansOver(piece)) << "it lies over or under the beam, at " << seen.getMidX() << ","
                                             << seen.getMidY();
        leave();
    }
}

// What comes to rest in its place is taken: a weight the child lets go
// beside the chain, clear of its links and of the plates, falls past them
// and comes to rest against the lowest plate, the one it would hang from
// (in 2-BAL-02 the 9 and 6 hang down into the strip the loose weights lie
// on): it hangs there, as if the child had let it go there.
TEST_P(HangingDropsTest, AWeightLetGoThatComesToRestAgainstItsPlateHangs) {
    engine::Node* level = open("2-BAL-02", false);
    ASSERT_NE(level, nullptr);
    BeamBalanceConnector* beam = beamIn(level);
    UserInputObject* three = loose(level, 3);
    UserInputObject* six = beam ? hungOf(beam, 6) : nullptr;
    ASSERT_TRUE(beam && three && six);
    Chain* chain = chainOf(beam, six);
    ASSERT_EQ(chain->getHangingObjects().back(), six) << "the 6 is not the lowest plate";
    const float reach = UserInputObject::kHangingReach * Weight::getUnitSize(beam->getGameBoard()).width;
    // The chain sways a while after the beam has tipped: the child waits
    // until the 6 hangs all but still (it sways less than a quarter of the
    // reach in a second).
    float leftmost = 0.0f;
    for (int second = 0; second < 60; ++second) {
        float lo = pictureOf(six).getMinX();
        float hi = lo;
        for (int frame = 0; frame < 60; ++frame) {
            run(1.0f / 60);
            lo = std::min(lo, pictureOf(six).getMinX());
            hi = std::max(hi, pictureOf(six).getMinX());
        }
        leftmost = lo;
        if (hi - lo < reach / 4.0f) break;
    }
    const engine::Rect plate = pictureOf(six);
    const engine::Size size = pictureOf(three).size;
    // Its right side half a reach left of the 6, two and a half of its
    // heights over it: by no link, plate or span.
    const engine::Vec2 letGo(leftmost - reach / 2.0f - size.width / 2.0f, plate.getMaxY() + 2.5f * size.height);
    drag(three, [&] { return letGo; });
    run(1.0f / 60);
    ASSERT_EQ(chainOf(beam, three), nullptr) << "hung at once where it was let go";
    ASSERT_EQ(three->getTag(), kTagUserInputObject);
    ASSERT_LT(std::fabs(pictureOf(three).getMidX() - letGo.x), 1.0f) << "not let go where the finger lifted";
    run(3.0f);
    const engine::Rect rests = pictureOf(three);
    EXPECT_EQ(chainOf(beam, three), chain) << "the 3 lies by the 6 untaken, at " << rests.getMinX() << ".."
                                           << rests.getMaxX() << " x " << rests.getMinY() << ".." << rests.getMaxY()
                                           << "; the 6 at " << plate.getMinX() << ".." << plate.getMaxX() << " x "
                                           << plate.getMinY() << ".." << plate.getMaxY();
    leave();
}

INSTANTIATE_TEST_SUITE_P(Profiles, HangingDropsTest, ::testing::ValuesIn(kProfiles),
                         testsupport::underscoredParamName);

} // namespace hangingdrops
