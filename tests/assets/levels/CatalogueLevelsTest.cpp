// Every catalogue level built by the game from the bundle the build makes:
// it loads without a failure line, its settings, gaps, objects and
// power-ups are its row's, its gaps lie where its layout puts them, as wide
// as their numbers, its fires are within the nozzle's reach and burn as
// flames on their logs, and its first screen goes to the review sheet
// ("levels").

#include "engine/foundation/__Integer.h"
#include "engine/math/AffineTransform.h"
#include "engine/text/Label.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/GameLabel.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/StudentFacade.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/SimpleConnector.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/board/PowerUpManager.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterNozzle.h"
#include "game/levels/objects/Weight.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "tests/assets/levels/CatalogueSupport.h"
#include "tests/game/levels/DrawnShapes.h"
#include "tests/assets/levels/CatalogueLevelSupport.h"
#include "tests/game/levels/LevelTestSupport.h"
#include "tests/support/Legibility.h"
#include "tests/support/ReviewSheet.h"
#include "tools/levels/LevelCatalog.h"
#include "tools/levels/LevelSight.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <regex>
#include <set>
#include <string>
#include <typeinfo>
#include <vector>

namespace {

using levelcatalog::Gap;
using CatalogueRow = levelcatalog::Row;

using cataloguetest::allRows;
using cataloguetest::CatalogueBundleTest;

std::vector<size_t> rowIndices() {
    std::vector<size_t> indices(allRows().size());
    for (size_t i = 0; i < indices.size(); ++i) indices[i] = i;
    return indices;
}

// The class a gap's connector is built as.
const std::type_info& connectorClass(const Gap& gap) {
    if (gap.ctype == "SIMPLE") return typeid(SimpleConnector);
    if (gap.ctype == "MOVING_TRIANGLE") return typeid(MovingTriangleConnector);
    if (gap.ctype == "FIRE") return typeid(FireConnector);
    if (gap.ctype == "MULTIPLE_FIRE") return typeid(MultipleFireConnector);
    if (gap.ctype == "BEAM_BALANCE") return typeid(BeamBalanceConnector);
    return typeid(HorizontalMovingFireConnector);
}

template <class T> void collect(engine::Node* node, std::vector<T*>* found) {
    for (engine::Node* child : node->getChildren()) {
        if (auto* each = dynamic_cast<T*>(child)) found->push_back(each);
        collect(child, found);
    }
}

int valueOf(const std::string& text) {
    std::string digits;
    for (char c : text) {
        if (c != 'b' && c != '#') digits += c;
    }
    return std::stoi(digits);
}

class CatalogueLevelTest : public CatalogueBundleTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(CatalogueLevelTest, BuildsAsItsRowSays) {
    const CatalogueRow& row = allRows().at(GetParam());
    const int id = static_cast<int>(GetParam()) + 1;
    BaseLevel* level = pushLevel(id);
    ASSERT_NE(level, nullptr);
    load();

    const std::regex failure("cannot|missing|Refusing|Failed|^No (body|block|level map|number|candy)");
    for (const std::string& line : log) EXPECT_FALSE(std::regex_search(line, failure)) << line;
    EXPECT_TRUE(logged(std::string("About to begin ") +
                       (row.kind == levelcatalog::Kind::Bridge      ? "BridgeLevel"
                        : row.kind == levelcatalog::Kind::Balancing ? "BalancingLevel"
                                                                     : "FireWaterLevel") +
                       " with file Name: " + levelcatalog::mapFileName(row)));

    GameBoard* board = level->getGameBoard();
    ASSERT_NE(board, nullptr);
    LevelConfiguration* configuration = board->getLevelConfiguration();
    EXPECT_EQ(configuration->getMinimumSteps(), row.par);
    EXPECT_EQ(configuration->getSlicePowerCount(), row.slice);
    EXPECT_EQ(configuration->getJoinPowerCount(), row.join);
    EXPECT_EQ(configuration->getBalloonPowerCount(), row.balloon);
    EXPECT_EQ(configuration->getOnboardingName(), row.onboarding);
    EXPECT_EQ(configuration->shouldHideLockScreen(), !row.lockScreen);
    EXPECT_EQ(configuration->isBlockFactoryNotShown(), row.blockSizes.empty());
    std::vector<int> sizes;
    for (ssize_t i = 0; i < configuration->getBlockSizes()->count(); ++i) {
        sizes.push_back(static_cast<engine::__Integer*>(configuration->getBlockSizes()->getObjectAtIndex(i))->getValue());
    }
    EXPECT_EQ(sizes, row.blockSizes.empty() ? std::vector<int>{2} : row.blockSizes);

    // The ground's top stands where the row's layout puts it.
    const engine::Size tile = configuration->getTileSize();
    const levelcatalog::Layout layout = levelcatalog::layoutOf(row);
    const float ground = static_cast<float>(layout.ground()) * tile.height;
    const float snap = Block::getSnappingUnitSize(board).height;
    std::vector<Connector*> connectors;
    for (engine::Node* child : level->getChildren()) {
        if (auto* connector = dynamic_cast<Connector*>(child)) connectors.push_back(connector);
    }
    for (size_t i = 0; i < row.gaps.size(); ++i) {
        const Gap& gap = row.gaps[i];
        SCOPED_TRACE(gap.ctype + " gap " + std::to_string(i + 1));
        const float left = static_cast<float>(layout.gapFrom[i]) * tile.width;
        auto found = std::find_if(connectors.begin(), connectors.end(), [&](Connector* c) {
            return typeid(*c) == connectorClass(gap) && std::fabs(c->getLeftPost().x - left) < 1.0f;
        });
        ASSERT_NE(found, connectors.end());
        Connector* connector = *found;
        EXPECT_NEAR(connector->getRightPost().x - connector->getLeftPost().x, gap.widthTiles * tile.width, 1.0f);
        EXPECT_NEAR(connector->getLeftPost().y, connector->getRightPost().y, 0.5f);
        // A block snapped with its origin at the post lies with its top on
        // the gap's line: the ground, a tile over it for a swaying fire,
        // half a tile over it for a beam's middle.
        EXPECT_NEAR(connector->getLeftPost().y + snap,
                    static_cast<float>(layout.gapLine[i]) / levelcatalog::kTile * tile.height, 0.5f);
        if (gap.ctype == "SIMPLE") {
            EXPECT_EQ(static_cast<SimpleConnector*>(connector)->getRequiredValue(), gap.distance);
        }
        if (gap.ctype == "BEAM_BALANCE") {
            auto* beam = static_cast<BeamBalanceConnector*>(connector);
            EXPECT_EQ(beam->getQuestion(), gap.question);
            EXPECT_EQ(beam->getAnswer(), gap.answer);
            EXPECT_EQ(beam->getPrompt(), gap.prompt);
        }
    }
    EXPECT_EQ(configuration->hasMovingTriangleConnector(),
              std::any_of(row.gaps.begin(), row.gaps.end(), [](const Gap& g) { return g.ctype == "MOVING_TRIANGLE"; }));
    EXPECT_EQ(configuration->hasBeamBalanceConnector(),
              std::any_of(row.gaps.begin(), row.gaps.end(), [](const Gap& g) { return g.ctype == "BEAM_BALANCE"; }));

    // Every loose object of the row is there (the beam's own weights besides).
    std::vector<UserInputObject*> objects;
    collect(level, &objects);
    std::vector<int> present;
    for (UserInputObject* object : objects) present.push_back(object->getValue());
    for (const auto& list : row.inputs) {
        for (const std::string& text : list) {
            auto at = std::find(present.begin(), present.end(), valueOf(text));
            EXPECT_NE(at, present.end()) << text;
            if (at != present.end()) present.erase(at);
        }
    }
    int powerUps = 0;
    for (engine::Node* child : level->getChildren()) powerUps += child->getTag() == kTagPowerUp;
    EXPECT_EQ(powerUps, static_cast<int>(row.pickups.size()));

    // Physics shapes stay within Box2D's eight corners.
    b2World* world = configuration->getWorld();
    for (b2Body* body = world->GetBodyList(); body; body = body->GetNext()) {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
            if (fixture->GetType() == b2Shape::e_polygon) {
                EXPECT_LE(static_cast<b2PolygonShape*>(fixture->GetShape())->m_count, 8);
            }
        }
    }

    // Each fire is within the nozzle's throw from where the player stops
    // before it (two tiles back, the grip a player's height up).
    const double gravity = -world->GetGravity().y * kPixelsPerMetre;
    const double v2 = static_cast<double>(FactoryNozzle::kLaunchSpeed) * FactoryNozzle::kLaunchSpeed;
    std::vector<FireConnector*> fires;
    collect(level, &fires);
    for (FireConnector* fire : fires) {
        const double dx = fire->getPositionX() - (fire->getLeftPost().x - 2.0 * tile.width);
        const double dy = fire->getPositionY() - (ground + 2.0 * tile.height);
        EXPECT_GE(v2 * v2 - gravity * (2.0 * dy * v2 + gravity * dx * dx), 0.0) << "a fire out of reach";
    }
    EXPECT_EQ(fires.empty(), row.kind != levelcatalog::Kind::FireWater);

    // The level's theme folder is in the bundle, whichever id it has.
    std::vector<LevelBackgroundLayer*> backgrounds;
    collect(level->getParent(), &backgrounds);
    ASSERT_FALSE(backgrounds.empty());
    EXPECT_TRUE(std::filesystem::exists(std::string(GAME_BUNDLE_DIR) + "/Game-Assets/image/zorvanta/background/" +
                                        backgrounds[0]->getThemeName() + "/background.png"))
        << backgrounds[0]->getThemeName();

    frames(2);
    readFrame();
    testsupport::saveReviewPicture("levels", row.code, lastFrame().data(), view->getPlatformView()->getWidth(),
                                   view->getPlatformView()->getHeight(), false);
}

INSTANTIATE_TEST_SUITE_P(Catalogue, CatalogueLevelTest, ::testing::ValuesIn(rowIndices()),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return cataloguetest::parameterName(allRows().at(info.param));
                         });

// A touch inside the player's touch area goes to the player, which claims it
// and does nothing: at the start of every level, on every device profile,
// the loose objects a child drags (blocks, weights, balloons) lie clear of
// it, so a grab on one picks it up.
class LevelStartTest : public CatalogueBundleTest, public ::testing::WithParamInterface<const char*> {
protected:
    const char* profile() const override { return GetParam(); }
};

// A node's rectangle (in its own space) on the screen.
engine::Rect onScreenRect(engine::Node* node, const engine::Rect& rect) {
    const engine::Vec2 low = node->convertToWorldSpace(rect.origin);
    const engine::Vec2 high = node->convertToWorldSpace(rect.origin + engine::Vec2(rect.size.width, rect.size.height));
    return engine::Rect(std::min(low.x, high.x), std::min(low.y, high.y), std::fabs(high.x - low.x),
                        std::fabs(high.y - low.y));
}

TEST_P(LevelStartTest, LooseObjectsLieClearOfThePlayersTouchArea) {
    for (size_t i = 0; i < allRows().size(); ++i) {
        const CatalogueRow& row = allRows()[i];
        if (std::all_of(row.inputs.begin(), row.inputs.end(), [](const auto& gap) { return gap.empty(); })) continue;
        SCOPED_TRACE(row.code);
        BaseLevel* level = pushLevel(static_cast<int>(i) + 1);
        ASSERT_NE(level, nullptr);
        load();
        auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
        ASSERT_NE(player, nullptr);
        ASSERT_FALSE(level->isPlayerMoving());
        const engine::Rect reach = onScreenRect(player, player->getTouchRect(player));
        std::vector<UserInputObject*> objects;
        collect(level, &objects);
        int loose = 0;
        for (UserInputObject* object : objects) {
            if (object->getTag() != kTagUserInputObject) continue;
            ++loose;
            const engine::Size size = object->getContentSize();
            const engine::Rect box = onScreenRect(object, engine::Rect(0, 0, size.width, size.height));
            EXPECT_FALSE(box.intersectsRect(reach))
                << "a " << object->getValue() << " at x " << box.getMinX() << " to " << box.getMaxX()
                << "; the player's touch area reaches x " << reach.getMaxX();
        }
        EXPECT_GT(loose, 0);
        director->popScene();
        frame();
    }
}

// The catalogue lays its maps out by a model of what each profile's window
// shows (tools/levels/LevelSight.h); the built game holds to it: the
// window's size in tiles, where the player stops before a gap (at the start
// and after walking), the boxes of the player, a floating block and a gap,
// how deep a beam's weights hang, where and how wide its sums are written.
TEST_P(LevelStartTest, TheWindowsAndPiecesAreAsTheCataloguesModelHasThem) {
    const auto indexOf = [](const std::string& code) {
        for (size_t i = 0; i < allRows().size(); ++i) {
            if (allRows()[i].code == code) return static_cast<int>(i);
        }
        return -1;
    };
    const auto inTiles = [](const engine::Rect& box, float tile) {
        return levelsight::Box{box.getMinX() / tile, box.getMinY() / tile, box.getMaxX() / tile, box.getMaxY() / tile};
    };
    const auto within = [](const levelsight::Box& box, const levelsight::Box& model) {
        const double room = 0.1;
        return ::testing::AssertionResult(box.left >= model.left - room && box.bottom >= model.bottom - room &&
                                          box.right <= model.right + room && box.top <= model.top + room)
               << "drawn " << box.left << ".." << box.right << " x " << box.bottom << ".." << box.top << ", modelled "
               << model.left << ".." << model.right << " x " << model.bottom << ".." << model.top;
    };
    const int bridge = indexOf("KG-BND-02");
    ASSERT_GE(bridge, 0);
    const CatalogueRow& row = allRows()[static_cast<size_t>(bridge)];
    const levelcatalog::Layout layout = levelcatalog::layoutOf(row);
    const std::vector<levelcatalog::Stop> stops = levelcatalog::stopsOf(row, layout);
    BaseLevel* level = pushLevel(bridge + 1);
    ASSERT_NE(level, nullptr);
    load();
    const float tile = level->getGameBoard()->getLevelConfiguration()->getTileSize().width / director->getContentScaleFactor();
    const levelsight::Screen* screen = nullptr;
    for (const levelsight::Screen& each : levelsight::screens()) {
        if (each.name == profile()) screen = &each;
    }
    ASSERT_NE(screen, nullptr);
    EXPECT_NEAR(director->getVisibleSize().width / tile, screen->width, 0.01);
    EXPECT_NEAR(director->getVisibleSize().height / tile, screen->height, 0.01);
    auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
    ASSERT_NE(player, nullptr);
    for (size_t gap = 0; gap < stops.size(); ++gap) {
        SCOPED_TRACE("gap " + std::to_string(gap + 1));
        for (int i = 0; i < 60 * 10 && !(gap == 0 ? i > 90 : player->getState() == Player::kStopped); ++i) frame();
        ASSERT_EQ(player->getState(), Player::kStopped);
        for (int i = 0; i < 60 * 2 && !level->isViewSettled(); ++i) frame();
        const float middle = player->getBody()->GetPosition().x * kPixelsPerMetre / tile;
        EXPECT_NEAR(middle, stops[gap].player, 0.1);
        // The view: at the map's start or a fifth of the window behind the
        // player, moved on as far as the gap needs.
        const double shown = levelcatalog::viewLeftAt(row, layout, gap, screen->width, layout.width);
        EXPECT_NEAR(-level->getPositionX() / tile, shown, 0.15);
        const double ground = layout.ground();
        EXPECT_TRUE(within(inTiles(legibility::drawnBox(player), tile).shifted(-level->getPositionX() / tile, 0),
                           levelsight::playerAt(middle, ground)));
        std::vector<SimpleConnector*> gaps;
        collect(level, &gaps);
        for (SimpleConnector* each : gaps) {
            if (std::fabs(each->getLeftPost().x / tile - layout.gapFrom[gap]) > 0.01) continue;
            EXPECT_TRUE(within(inTiles(legibility::drawnBox(each), tile).shifted(-level->getPositionX() / tile, 0),
                               levelsight::simpleGapAt(layout.gapFrom[gap], ground, row.gaps[gap].widthTiles)));
            std::vector<UserInputObject*> blocks;
            collect(level, &blocks);
            for (UserInputObject* block : blocks) {
                if (block->getTag() != kTagUserInputObject || block->getValue() != each->getRequiredValue()) continue;
                const double x = block->getPositionX() / tile, foot = block->getPositionY() / tile - 0.5;
                EXPECT_TRUE(within(inTiles(legibility::drawnBox(block), tile).shifted(-level->getPositionX() / tile, 0),
                                   levelsight::blockAt(x, foot, block->getValue())));
                block->snapToConnector(each);
                break;
            }
        }
        frame();
    }
    director->popScene();
    frame();

    // A beam's weights, one a chain, at rest with the heavier end down.
    const int balance = indexOf("KG-BAL-01");
    ASSERT_GE(balance, 0);
    const levelcatalog::Layout beamLayout = levelcatalog::layoutOf(allRows()[static_cast<size_t>(balance)]);
    level = pushLevel(balance + 1);
    ASSERT_NE(level, nullptr);
    load();
    std::vector<BeamBalanceConnector*> beams;
    collect(level, &beams);
    ASSERT_EQ(beams.size(), 1u);
    for (int i = 0; i < 60 * 8 && std::fabs(beams[0]->getRotation()) < 29.5f; ++i) frame();
    ASSERT_GE(std::fabs(beams[0]->getRotation()), 29.5f);
    frames(30);
    std::vector<UserInputObject*> hung;
    collect(level, &hung);
    const double pivot = beamLayout.gapLine[0] / static_cast<double>(levelcatalog::kTile) - 0.5;
    double lowest = 1e9;
    for (UserInputObject* object : hung) {
        if (object->getTag() == kTagHeldUserInputObject) {
            lowest = std::min(lowest, static_cast<double>(inTiles(legibility::drawnBox(object), tile).bottom));
        }
    }
    // The model may hang them deeper (on the hd pad they hang 0.6 tiles
    // shorter than elsewhere), never shallower.
    const double swing = allRows()[static_cast<size_t>(balance)].gaps[0].widthTiles / 2.0 * 0.5;
    EXPECT_LE(pivot - lowest, levelsight::hangingDepth(1) + swing + 0.05);
    EXPECT_GE(pivot - lowest, levelsight::hangingDepth(1) + swing - 0.7);

    // The sums on it lie within the room the model gives them.
    const levelsight::Beam model =
        levelsight::beamAt(beamLayout.gapFrom[0] + allRows()[static_cast<size_t>(balance)].gaps[0].widthTiles / 2.0, pivot,
                           allRows()[static_cast<size_t>(balance)].gaps[0].widthTiles, beams[0]->getRotation(), {}, {});
    for (int side = 0; side < 2; ++side) {
        auto* label = dynamic_cast<engine::Label*>(
            beams[0]->getChildByTag(side == 0 ? BeamBalanceConnector::kLeftLabelTag : BeamBalanceConnector::kRightLabelTag));
        ASSERT_NE(label, nullptr);
        EXPECT_TRUE(within(inTiles(legibility::drawnBox(label), tile).shifted(-level->getPositionX() / tile, 0),
                           model.sums[static_cast<size_t>(side)]))
            << label->getString();
    }
    // At their full size they are written no wider than the model has them.
    auto* sum = dynamic_cast<engine::Label*>(beams[0]->getChildByTag(BeamBalanceConnector::kRightLabelTag));
    ASSERT_NE(sum, nullptr);
    for (const char* text : {"3", "1 + 2", "6 + 5 - 2", "350 + 275"}) {
        fitLabelToWidth(sum, 0.75f * Weight::getUnitSize(level->getGameBoard()).width, 1e9f);
        sum->setString(text);
        const double drawn = sum->getContentSize().width * sum->getScaleX() * beams[0]->getScaleX() / tile;
        EXPECT_LE(drawn, levelsight::sumWidth(text)) << text;
        EXPECT_GE(drawn, levelsight::sumWidth(text) - 0.25) << text;
    }
}

// Every number a weight or balloon of the catalogue shows, drawn on its
// picture, lies on its plate: a box's dark plate, a metal box's face, a
// balloon's round; a long number is written smaller to stay there, and
// still no smaller than a child reads.
TEST_P(LevelStartTest, EveryWeightsNumberLiesOnItsPlate) {
    std::set<int> values;
    int balancing = -1;
    for (size_t i = 0; i < allRows().size(); ++i) {
        const CatalogueRow& row = allRows()[i];
        if (row.kind == levelcatalog::Kind::Balancing && balancing < 0) balancing = static_cast<int>(i);
        std::vector<std::string> texts;
        for (size_t g = 0; g < row.gaps.size(); ++g) {
            const Gap& gap = row.gaps[g];
            for (const auto* list : {&gap.left, &gap.right, &gap.test}) texts.insert(texts.end(), list->begin(), list->end());
            if (g < row.inputs.size()) texts.insert(texts.end(), row.inputs[g].begin(), row.inputs[g].end());
        }
        for (const std::string& text : texts) {
            if (text.empty() || text[0] == 'b') continue;
            values.insert(valueOf(text));
        }
    }
    ASSERT_EQ(values.count(900), 1u);
    ASSERT_EQ(values.count(-150), 1u);
    ASSERT_GE(balancing, 0);
    BaseLevel* level = pushLevel(balancing + 1);
    ASSERT_NE(level, nullptr);
    load();
    GameBoard* board = level->getGameBoard();
    const float side = Weight::getUnitSize(board).width;
    const engine::Size window = director->getVisibleSize();
    const engine::Vec2 corner = director->getVisibleOrigin();
    const int columns = std::max(1, static_cast<int>(window.width / (side * 1.3f)));
    const int perSheet = columns * std::max(1, static_cast<int>(window.height / (side * 1.6f)));
    std::vector<int> all(values.begin(), values.end());
    for (size_t start = 0; start < all.size(); start += static_cast<size_t>(perSheet)) {
        // A sheet of them over the level, a column apart.
        engine::Layer* sheet = engine::Layer::create();
        level->getParent()->addChild(sheet, 1000);
        std::vector<Weight*> weights;
        for (size_t k = start; k < all.size() && k < start + static_cast<size_t>(perSheet); ++k) {
            const int value = all[k];
            Weight* weight = value < 0 ? FlyingWeight::create(board, value, true, false)
                                       : Weight::create(board, value, true, false);
            ASSERT_NE(weight, nullptr) << value;
            const int at = static_cast<int>(k - start);
            weight->setPosition(corner + engine::Vec2(side * (0.65f + 1.3f * static_cast<float>(at % columns)),
                                                      side * (0.8f + 1.6f * static_cast<float>(at / columns))));
            sheet->addChild(weight);
            weights.push_back(weight);
        }
        frames(1);
        legibility::Settings settings;
        settings.roots = {sheet};
        settings.pixelsPerPoint = engine::DeviceProfile::current().contentScale;
        const legibility::Report report = legibility::inspect(director, settings);
        for (Weight* weight : weights) {
            auto* number = dynamic_cast<engine::Label*>(weight->getChildByTag(Weight::kValueLabelTag));
            if (!number) {
                for (engine::Node* child : weight->getChildren()) {
                    if (!number) number = dynamic_cast<engine::Label*>(child);
                }
            }
            ASSERT_NE(number, nullptr) << weight->getValue();
            const legibility::TextMeasure* measured = nullptr;
            for (const legibility::TextMeasure& text : report.texts) {
                if (text.label == number) measured = &text;
            }
            ASSERT_NE(measured, nullptr) << weight->getValue() << " shows no number";
            EXPECT_TRUE(drawnshapes::onPlate(weight, drawnshapes::pixelsToWorld(director, measured->pixels)));
            EXPECT_FALSE(report.has(legibility::Rule::SmallText, measured->subject)) << report.describe();
        }
        sheet->removeFromParent();
    }
}

// A box (design points) inside the window, a sliver of rounding allowed.
::testing::AssertionResult inWindow(const engine::Rect& box, const engine::Size& window, const std::string& what) {
    const float sliver = 0.5f;
    if (box.getMinX() >= -sliver && box.getMinY() >= -sliver && box.getMaxX() <= window.width + sliver &&
        box.getMaxY() <= window.height + sliver) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << what << " lies at " << box.getMinX() << ".." << box.getMaxX() << " x "
                                         << box.getMinY() << ".." << box.getMaxY() << ", outside the window of "
                                         << window.width << " x " << window.height;
}

// The number a bat shows: the label it carries.
engine::Node* numberOf(engine::Node* bat) {
    if (!bat) return nullptr;
    for (engine::Node* child : bat->getChildren()) {
        if (dynamic_cast<engine::Label*>(child)) return child;
    }
    return nullptr;
}

// What a bat draws: its skeleton and the number it carries. (The layer that
// holds them draws nothing: its own box, from its origin up and to the
// right, lies beside its right wing.)
engine::Rect batDrawnBox(engine::Node* bat) {
    engine::Rect box;
    for (engine::Node* child : bat->getChildren()) {
        const engine::Rect part = legibility::drawnBox(child);
        if (!(part.size.width > 0.0f)) continue;
        if (!(box.size.width > 0.0f)) {
            box = part;
            continue;
        }
        const float left = std::min(box.getMinX(), part.getMinX());
        const float bottom = std::min(box.getMinY(), part.getMinY());
        box = engine::Rect(left, bottom, std::max(box.getMaxX(), part.getMaxX()) - left,
                           std::max(box.getMaxY(), part.getMaxY()) - bottom);
    }
    return box;
}

// Where the player waits before each gap of a friendly-numbers bridge or a
// wide one, on every profile, the view has moved to show it: a gap's number
// lies whole in the window; a moving triangle lies in it, the child slides
// it to the solution's split with touches that stay in the window, and
// both parts' numbers then lie whole in it, the far part's too.
TEST_P(LevelStartTest, EachGapsNumbersAndTriangleLieInTheWindowWhereThePlayerWaits) {
    const engine::Size window = director->getVisibleSize();
    int played = 0;
    for (size_t r = 0; r < allRows().size(); ++r) {
        const CatalogueRow& row = allRows()[r];
        const bool concerned = std::any_of(row.gaps.begin(), row.gaps.end(), [](const Gap& gap) {
            return gap.ctype == "MOVING_TRIANGLE" || (gap.ctype == "SIMPLE" && gap.distance >= 12);
        });
        if (row.kind != levelcatalog::Kind::Bridge || !concerned) continue;
        SCOPED_TRACE(row.code);
        ++played;
        BaseLevel* level = pushLevel(static_cast<int>(r) + 1);
        ASSERT_NE(level, nullptr);
        load();
        GameBoard* board = level->getGameBoard();
        auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer));
        ASSERT_NE(player, nullptr);
        for (size_t g = 0; g < row.gaps.size(); ++g) {
            SCOPED_TRACE("gap " + std::to_string(g + 1));
            // Standing before it, the view come to rest.
            for (int i = 0; i < 60 * 20 && !(player->getState() == Player::kStopped && level->isViewSettled()); ++i) {
                frame();
            }
            frames(10);
            ASSERT_EQ(player->getState(), Player::kStopped);
            Connector* gap = getNextFreeConnectorAhead(board->getLevelConfiguration()->getWorld());
            ASSERT_NE(gap, nullptr);
            if (auto* simple = dynamic_cast<SimpleConnector*>(gap)) {
                engine::Node* number = numberOf(simple->getChildByTag(kTagGapBat));
                ASSERT_NE(number, nullptr);
                EXPECT_TRUE(inWindow(legibility::drawnBox(number), window, "the gap's number"));
                Block* fill = BlockFactory::createBlock(board, simple->getRequiredValue(), false);
                ASSERT_NE(fill, nullptr);
                fill->setPosition(simple->getPosition());
                level->addChild(fill, 40, kTagUserInputObject);
                fill->activatePhysics();
                fill->snapToConnector(simple);
            } else if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(gap)) {
                const engine::Rect marker = legibility::drawnBox(triangle->getTriangle());
                EXPECT_TRUE(marker.getMinX() >= 0.0f && marker.getMaxX() <= window.width && marker.getMaxY() > 0.0f &&
                            marker.getMaxY() <= window.height)
                    << "the triangle lies at " << marker.getMinX() << ".." << marker.getMaxX() << ", its tip at "
                    << marker.getMaxY();
                // The child slides it, a unit a move, from its tip.
                const int split = levelcatalog::solutionSplit(row.solution[g]);
                const float unit = triangle->getUnitLength();
                const engine::Vec2 start(marker.getMidX(), std::min(marker.getMaxY(), window.height) - unit * 0.3f);
                EXPECT_TRUE(inWindow(engine::Rect(start, engine::Size()), window, "the touch on the triangle"));
                touch(Phase::Begin, start);
                const int moves = split - triangle->getLeftValue();
                engine::Vec2 finger = start;
                for (int i = 1; i <= std::abs(moves); ++i) {
                    // A quarter of a unit past each whole one.
                    finger.x = start.x + (moves > 0 ? 1.0f : -1.0f) * (static_cast<float>(i) + 0.25f) * unit;
                    EXPECT_TRUE(
                        inWindow(engine::Rect(finger, engine::Size()), window, "the finger sliding the triangle"));
                    touch(Phase::Move, finger);
                    frame();
                }
                touch(Phase::End, finger);
                frames(60);
                EXPECT_EQ(triangle->getLeftValue(), split);
                for (int tag : {MovingTriangleConnector::kLeftBatTag, MovingTriangleConnector::kRightBatTag}) {
                    engine::Node* number = numberOf(triangle->getChildByTag(tag));
                    ASSERT_NE(number, nullptr) << tag;
                    const std::string what =
                        tag == MovingTriangleConnector::kLeftBatTag ? "the left part's number" : "the right part's number";
                    const engine::Rect drawn = legibility::drawnBox(number);
                    EXPECT_TRUE(inWindow(drawn, window, what));
                    // Nor does a loose block, laid before the child slid
                    // the split there, lie over it, nor its bat.
                    for (engine::Node* child : level->getChildren()) {
                        auto* block = dynamic_cast<Block*>(child);
                        if (!block || !block->isVisible() || block->getTag() != kTagUserInputObject) continue;
                        const engine::Rect log = engine::RectApplyTransform(
                            engine::Rect(engine::Vec2::ZERO, block->getContentSize()), block->getNodeToWorldTransform());
                        engine::Node* bat = block->getChildByTag(Block::kBatTag);
                        EXPECT_FALSE(drawn.intersectsRect(log)) << what << " lies under the block " << block->getValue();
                        EXPECT_FALSE(bat && drawn.intersectsRect(batDrawnBox(bat)))
                            << what << " lies under the bat of the block " << block->getValue();
                    }
                }
                // Both parts filled, the player walks on.
                const engine::Vec2 t = triangle->getTriangleLevelPosition();
                const std::pair<engine::Vec2, int> parts[] = {{triangle->getLeftPost(), triangle->getLeftValue()},
                                                              {triangle->getRightPost(), triangle->getRightValue()}};
                for (const auto& [post, value] : parts) {
                    Block* fill = BlockFactory::createBlock(board, value, false);
                    ASSERT_NE(fill, nullptr);
                    fill->setPosition((t + post) / 2.0f);
                    level->addChild(fill, 40, kTagUserInputObject);
                    fill->activatePhysics();
                    fill->snapToConnector(triangle);
                }
            } else {
                FAIL() << "a gap of kind " << gap->getClassName();
            }
            frames(30);
        }
        director->popScene();
        frame();
    }
    EXPECT_GE(played, 12);
}

// What stands along the window's top, drawn: the pause button, the
// power-up icons and their counts, the factories' pipes.
std::vector<std::pair<std::string, engine::Rect>> controlsOf(engine::Node* scene) {
    std::vector<std::pair<std::string, engine::Rect>> boxes;
    for (engine::Node* child : scene->getChildren()) {
        if (!child->isVisible()) continue;
        if (child->getTag() == kTagFactory) boxes.push_back({"the factory", legibility::drawnBox(child)});
        if (child->getTag() == ControlsLayer::kControlsTag) {
            // (Not the layer's own window-wide shade.)
            const engine::Size window = child->getContentSize();
            for (const engine::Rect& part : legibility::drawnParts(child)) {
                if (part.size.width * part.size.height < window.width * window.height / 4) {
                    boxes.push_back({"a control", part});
                }
            }
        }
    }
    return boxes;
}

// The sum of two joined blocks shows its number in the window, clear of the
// controls along its top, on every profile: made where the block dropped
// on lay, a long sum lay with its bat above the window (the level scrolls
// only sideways) or past its side; it is brought down and in. The blocks
// joined are a factory's, as in play.
TEST_P(LevelStartTest, AJoinedSumsNumberLiesInTheWindowClearOfTheControls) {
    const engine::Size window = director->getVisibleSize();
    int played = 0;
    for (size_t r = 0; r < allRows().size(); ++r) {
        const CatalogueRow& row = allRows()[r];
        if (row.kind != levelcatalog::Kind::Bridge || row.blockSizes.empty()) continue;
        SCOPED_TRACE(row.code);
        ++played;
        BaseLevel* level = pushLevel(static_cast<int>(r) + 1);
        ASSERT_NE(level, nullptr);
        load();
        frames(90);
        engine::Node* scene = level->getParent();
        BlockFactory* factory = nullptr;
        for (engine::Node* child : scene->getChildren()) {
            if (!factory) factory = dynamic_cast<BlockFactory*>(child);
        }
        ASSERT_NE(factory, nullptr);
        const auto clearOfControls = [&](Block* block, const std::string& what) {
            engine::Node* bat = block->getChildByTag(Block::kBatTag);
            ASSERT_NE(bat, nullptr) << what;
            const engine::Rect drawn = batDrawnBox(bat);
            EXPECT_TRUE(inWindow(drawn, window, what + "'s bat"));
            for (const auto& [name, box] : controlsOf(scene)) {
                EXPECT_FALSE(drawn.intersectsRect(box))
                    << what << "'s bat at " << drawn.getMinX() << ".." << drawn.getMaxX() << " x " << drawn.getMinY()
                    << ".." << drawn.getMaxY() << " meets " << name << " at " << box.getMinX() << ".." << box.getMaxX()
                    << " x " << box.getMinY() << ".." << box.getMaxY();
            }
        };
        std::vector<Block*> made;
        for (int tap = 0; tap < 3; ++tap) {
            const std::vector<Block*> before = [&] {
                std::vector<Block*> found;
                collect(level, &found);
                return found;
            }();
            factory->onTapped();
            frames(120);
            std::vector<Block*> now;
            collect(level, &now);
            for (Block* block : now) {
                if (std::find(before.begin(), before.end(), block) == before.end()) made.push_back(block);
            }
            ASSERT_EQ(made.size(), static_cast<size_t>(tap + 1));
        }
        // Two joined, then the third onto their sum.
        const auto joined = [&](Block* dropped, Block* onto) {
            const int sum = dropped->getValue() + onto->getValue();
            const auto held = holdReference(dropped);
            const auto heldOnto = holdReference(onto);
            // Dragged, a block lies (its turn cleared) under the finger.
            dropped->setPositionAndRotation(onto->getPosition(), 0.0f);
            dropped->onConsume(onto);
            frame();
            std::vector<Block*> now;
            collect(level, &now);
            for (Block* block : now) {
                if (block->getValue() == sum && block->getTag() == kTagUserInputObject) return block;
            }
            return static_cast<Block*>(nullptr);
        };
        Block* sum = joined(made[0], made[1]);
        ASSERT_NE(sum, nullptr);
        clearOfControls(sum, "the sum of two");
        sum = joined(made[2], sum);
        ASSERT_NE(sum, nullptr);
        frames(30);
        clearOfControls(sum, "the sum of three");
        director->popScene();
        frame();
    }
    EXPECT_GE(played, 15);
}

// A fire burns as flames on its logs: drawn alone, they stay within a few
// fires' sizes of the fire; over the sky they read warm, yellow to red.
// (Stretched with the small empty picture that holds them, they once rose as
// a column five fires wide over the whole sky, added up to a grey-white
// cloud.)
TEST_P(LevelStartTest, AFireBurnsAsWarmFlamesOnItsLogs) {
    BaseLevel* level = open("KG-FIR-01");
    ASSERT_NE(level, nullptr);
    std::vector<FireConnector*> fires;
    collect(level, &fires);
    ASSERT_EQ(fires.size(), 1u);
    FireConnector* fire = fires[0];
    // The flames build up over their particles' life.
    frames(90);
    engine::Node* holder = fire->getChildByTag(FireConnector::kFireTag);
    ASSERT_NE(holder, nullptr) << "the fire is not lit";
    const engine::Rect box =
        onScreenRect(holder, engine::Rect(0, 0, holder->getContentSize().width, holder->getContentSize().height));
    const float size = box.size.width;
    ASSERT_GT(size, 0.0f);
    // Only the flames drawn: every other node along the way hidden (the
    // scene's camera left to draw), and what still shows without the flames
    // (a piece that shows itself again each frame) taken out.
    for (engine::Node* kept = holder; kept->getParent(); kept = kept->getParent()) {
        for (engine::Node* sibling : kept->getParent()->getChildren()) {
            if (!dynamic_cast<engine::Camera*>(sibling)) sibling->setVisible(sibling == kept);
        }
    }
    auto litPixels = [this]() {
        readFrame();
        std::vector<bool> lit(lastFrame().size() / 4);
        for (size_t i = 0; i < lit.size(); ++i) {
            const uint8_t* p = lastFrame().data() + i * 4;
            lit[i] = p[0] + p[1] + p[2] >= 60;
        }
        return lit;
    };
    frames(1);
    std::vector<bool> flame = litPixels();
    holder->setVisible(false);
    frames(1);
    const std::vector<bool> without = litPixels();
    holder->setVisible(true);
    const int width = view->getPlatformView()->getWidth();
    const int height = view->getPlatformView()->getHeight();
    const engine::Rect& port = view->getViewPortRect();
    float left = 1e9f, right = -1e9f, bottom = 1e9f, top = -1e9f;
    size_t lit = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const size_t i = static_cast<size_t>(y) * width + x;
            flame[i] = flame[i] && !without[i];
            if (!flame[i]) continue;
            ++lit;
            const float px = (static_cast<float>(x) - port.origin.x) / view->getScaleX();
            const float py = (static_cast<float>(height - 1 - y) - port.origin.y) / view->getScaleY();
            left = std::min(left, px);
            right = std::max(right, px);
            bottom = std::min(bottom, py);
            top = std::max(top, py);
        }
    }
    const float pixelsPerPoint = view->getScaleX() * view->getScaleY();
    ASSERT_GT(static_cast<float>(lit), 0.2f * size * size * pixelsPerPoint) << "no flames show";
    EXPECT_GE(left, box.getMidX() - 2.0f * size);
    EXPECT_LE(right, box.getMidX() + 2.0f * size);
    EXPECT_GE(bottom, box.getMidY() - size);
    EXPECT_LE(top, box.getMidY() + 6.0f * size) << "the flames rise " << (top - box.getMidY()) / size
                                                 << " fires' sizes over the fire";
    // Over a light sky the flames still read as fire: red well above blue.
    auto* sky = engine::LayerColor::create(engine::Color4B(150, 205, 235, 255));
    ASSERT_NE(sky, nullptr);
    director->getRunningScene()->addChild(sky, -1000);
    frames(1);
    readFrame();
    std::vector<int> warmth;
    for (size_t i = 0; i < flame.size(); ++i) {
        if (flame[i]) warmth.push_back(lastFrame()[i * 4] - lastFrame()[i * 4 + 2]);
    }
    std::nth_element(warmth.begin(), warmth.begin() + static_cast<long>(warmth.size() / 2), warmth.end());
    EXPECT_GT(warmth[warmth.size() / 2], 60) << "the flames read grey or white over the sky";
}

INSTANTIATE_TEST_SUITE_P(Devices, LevelStartTest, ::testing::Values("phone", "phone-hd", "pad", "pad-hd"));

} // namespace
