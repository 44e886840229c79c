// The numbers of the catalogue's fire levels through each pause, on every
// device profile at the game's own design size: from the moment the player
// stops before a fire, while the view glides on to show it and the fires
// sway, every sixth of a second: a few seconds, while the ball is pumped at
// the nozzle, then for as long as a child looks before the throw (8 s).
// Every number in sight (each lit fire's bat, a row's question, the ball's)
// lies whole in the window and clear of the controls drawn over the level:
// the launch button, the pump, the water gauge, the pause button and the
// counts. Boxes only: each number's glyphs and each control's picture
// through their transforms, in design points.

#include "engine/math/AffineTransform.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/base/ZorvantaRandom.h"
#include "game/levels/connectors/FireConnectors.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/hud/PowerUpPanel.h"
#include "game/levels/level/BaseLevel.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/PhysicsQueries.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/objects/WaterNozzle.h"
#include "tests/assets/levels/CatalogueLevelSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using cataloguetest::allRows;

// A node's box in the window, in design points.
engine::Rect worldBox(engine::Node* node) {
    return engine::RectApplyTransform(engine::Rect(engine::Vec2::ZERO, node->getContentSize()),
                                      node->getNodeToWorldTransform());
}

// Whether the node and every node above it show.
bool shows(engine::Node* node) {
    for (engine::Node* each = node; each; each = each->getParent()) {
        if (!each->isVisible() || each->getOpacity() == 0) return false;
    }
    return true;
}

bool holdsADigit(const std::string& text) {
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

struct Box {
    std::string name;
    engine::Rect box;
};

// What a label's glyphs take up, in the window: its glyph quads (the text
// sprite of a system font) through its transform.
engine::Rect inkBox(engine::Label* label) {
    // Laid out anew first, should its text have changed since it was drawn.
    label->getContentSize();
    engine::Rect box;
    bool first = true;
    const auto add = [&](const engine::Rect& part) {
        box = first ? part : engine::ControlUtils::RectUnion(box, part);
        first = false;
    };
    if (engine::Sprite* text = label->getTextSprite()) add(text->getBoundingBox());
    for (engine::SpriteBatchNode* batch : label->getBatchNodes()) {
        engine::TextureAtlas* atlas = batch ? batch->getTextureAtlas() : nullptr;
        for (ssize_t i = 0; atlas && i < atlas->getTotalQuads(); ++i) {
            const engine::V3F_C4B_T2F_Quad& quad = atlas->getQuads()[i];
            if (quad.tl.colors.a == 0 && quad.br.colors.a == 0) continue;
            add(engine::Rect(std::min(quad.bl.vertices.x, quad.tr.vertices.x),
                             std::min(quad.bl.vertices.y, quad.tr.vertices.y),
                             std::fabs(quad.tr.vertices.x - quad.bl.vertices.x),
                             std::fabs(quad.tr.vertices.y - quad.bl.vertices.y)));
        }
    }
    if (first) return worldBox(label);
    return engine::RectApplyTransform(box, label->getNodeToWorldTransform());
}

// The level's numbers that show: every label with a digit in it on a fire
// or on the ball.
void numbersUnder(engine::Node* node, std::vector<Box>& found) {
    for (engine::Node* child : node->getChildren()) numbersUnder(child, found);
    auto* label = dynamic_cast<engine::Label*>(node);
    if (!label || !holdsADigit(label->getString()) || !shows(label)) return;
    std::string owner;
    for (engine::Node* each = label->getParent(); each; each = each->getParent()) {
        if (dynamic_cast<MultipleFireConnector*>(each) && label->getTag() == MultipleFireConnector::kSumQuestionTag) {
            owner = "the row's question";
            break;
        }
        if (dynamic_cast<FireConnector*>(each)) {
            owner = "a fire's bat";
            break;
        }
        if (dynamic_cast<UserInputObject*>(each)) {
            owner = "the ball";
            break;
        }
    }
    // (The level's banner of its number is no number to play with.)
    if (!owner.empty()) found.push_back({owner + " \"" + label->getString() + "\"", inkBox(label)});
}

// What is drawn over the level: each control's box.
std::vector<Box> controlsOver(BaseLevel* level) {
    std::vector<Box> controls;
    engine::Node* scene = level->getParent();
    const auto add = [&controls](const std::string& name, engine::Node* node) {
        if (node && shows(node)) controls.push_back({name, worldBox(node)});
    };
    add("the launch button", scene->getChildByTag(FactoryNozzle::kLaunchButtonTag));
    for (engine::Node* child : scene->getChildren()) {
        if (auto* pump = dynamic_cast<WaterFactory*>(child)) add("the pump", pump->getChildByTag(WaterFactory::kPumpButtonTag));
        if (dynamic_cast<WaterIndicator*>(child)) add("the water gauge", child);
    }
    if (auto* controlsLayer = dynamic_cast<ControlsLayer*>(scene->getChildByTag(ControlsLayer::kControlsTag))) {
        add("the pause button", controlsLayer->getChildByTag(ZorvantaLayerBase::kPauseButtonTag));
        if (PowerUpPanel* panel = controlsLayer->getPowerUpPanel()) {
            for (int tag : {PowerUpPanel::kSliceTag, PowerUpPanel::kJoinTag, PowerUpPanel::kBalloonTag}) {
                engine::Node* icon = panel->getChildByTag(tag);
                if (!icon || !shows(icon)) continue;
                for (engine::Node* part : icon->getChildren()) add("the counts", part);
            }
        }
    }
    return controls;
}

class CatalogueFireSightTest : public cataloguetest::CatalogueBundleTest,
                               public ::testing::WithParamInterface<const char*> {
protected:
    const char* profile() const override { return GetParam(); }

    void SetUp() override {
        CatalogueBundleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // The game's design size for the profile, as its launch sets it (a
        // phone's window is 590 points high, not 320): the fires' numbers
        // and the controls lie where they do on the device. The launch's
        // device folders of the bundle come first, as the game searches
        // them.
        engine::FileUtils* files = engine::FileUtils::getInstance();
        const std::vector<std::string> before = files->getSearchPaths();
        const LaunchScreen screen =
            setUpLaunchScreen(director, static_cast<float>(engine::DeviceProfile::current().dpi));
        std::vector<std::string> paths;
        for (const std::string& tag : launchSearchPaths(screen.frameWidth, screen.frameHeight)) {
            paths.push_back(std::string(GAME_BUNDLE_DIR) + "/" + tag + "/");
        }
        paths.insert(paths.end(), before.begin(), before.end());
        files->setSearchPaths(paths);
    }

    // A look: each number in sight that lies partly outside the window or
    // under a control, once per number and what hides it, with the share of
    // the looks that saw it so.
    void look(BaseLevel* level, const std::string& moment) {
        ++_looks[moment];
        const engine::Size window = director->getVisibleSize();
        const engine::Rect reach(-2.0f, -2.0f, window.width + 4.0f, window.height + 4.0f);
        std::vector<Box> numbers;
        numbersUnder(level, numbers);
        const std::vector<Box> controls = controlsOver(level);
        for (const Box& number : numbers) {
            const engine::Rect& box = number.box;
            if (!box.intersectsRect(engine::Rect(0.0f, 0.0f, window.width, window.height))) continue;
            if (!(reach.containsPoint(box.origin) &&
                  reach.containsPoint(box.origin + engine::Vec2(box.size.width, box.size.height)))) {
                ++_faults[moment + ": " + number.name + " reaches out of the window"];
            }
            for (const Box& control : controls) {
                const engine::Rect shared(std::max(box.getMinX(), control.box.getMinX()),
                                          std::max(box.getMinY(), control.box.getMinY()),
                                          std::min(box.getMaxX(), control.box.getMaxX()) -
                                              std::max(box.getMinX(), control.box.getMinX()),
                                          std::min(box.getMaxY(), control.box.getMaxY()) -
                                              std::max(box.getMinY(), control.box.getMinY()));
                if (shared.size.width > 1.0f && shared.size.height > 1.0f) {
                    ++_faults[moment + ": " + number.name + " lies under " + control.name];
                }
            }
        }
    }

    // Looks every sixth of a second for that long.
    void lookFor(BaseLevel* level, float seconds, const std::string& moment) {
        for (int i = 0; i < static_cast<int>(seconds * 6.0f); ++i) {
            for (int k = 0; k < 10; ++k) frame();
            look(level, moment);
        }
    }

    static uint32_t seed() {
        const char* given = std::getenv("SIGHT_SEED");
        return given ? static_cast<uint32_t>(std::strtoul(given, nullptr, 10)) : 7u;
    }

    std::map<std::string, int> _looks;
    std::map<std::string, int> _faults;
};

TEST_P(CatalogueFireSightTest, EveryFiresNumbersStayInTheWindowAndClearOfTheControlsThroughEachPause) {
    for (const levelcatalog::Row& row : allRows()) {
        if (row.kind != levelcatalog::Kind::FireWater) continue;
        // The groups' speeds drawn the same on every run, from a seed of
        // the test's own (SIGHT_SEED tries others).
        uint32_t draw = seed() + static_cast<uint32_t>(std::hash<std::string>()(row.code) % 1000u);
        ZorvantaRandom::setDrawSource([draw]() mutable { return draw += 2654435761u; });
        BaseLevel* level = open(row.code);
        ASSERT_NE(level, nullptr) << row.code;
        // Held: the level ends, and leaves, once its last fire is out.
        level->retain();
        retained.push_back(level);
        WaterFactory* pump = nullptr;
        for (engine::Node* child : level->getParent()->getChildren()) {
            if (auto* each = dynamic_cast<WaterFactory*>(child)) pump = each;
        }
        ASSERT_NE(pump, nullptr) << row.code;
        b2World* world = level->getGameBoard()->getLevelConfiguration()->getWorld();
        for (int at = 1; at <= 8 && !level->hasFinished(); ++at) {
            FireConnector* fire = nullptr;
            for (int i = 0; i < 60 * 40 && !fire && !level->hasFinished(); ++i) {
                frame();
                auto* ahead = dynamic_cast<FireConnector*>(getNextFreeConnectorAhead(world));
                if (ahead && !level->isPlayerMoving() && ahead->getIgniteCount() > 0) fire = ahead;
            }
            if (!fire) break;
            fire->retain();
            retained.push_back(fire);
            const std::string moment = row.code + " fire " + std::to_string(at);
            // The view glides on to show the fire; the child looks once it rests.
            for (int i = 0; i < 60 * 5 && !level->isViewSettled(); ++i) {
                frame();
                if (i % 10 == 0) look(level, moment + " (the view gliding)");
            }
            lookFor(level, 3.0f, moment + " (before the pumps)");
            // The ball the fire takes, pumped at the nozzle, then looked at
            // before it is thrown: the nozzle turns with the swaying fire.
            const int unit = std::max(1, pump->getUnitValue());
            for (int k = 0; k < (fire->getIntensity() + unit - 1) / unit; ++k) {
                pump->onTapped();
                lookFor(level, 0.5f, moment + " (pumping)");
            }
            lookFor(level, 8.0f, moment + " (before the throw)");
            // Thrown; a ball that does not put it out (a row's shield may
            // turn it back) leaves it to be put out at once: how water
            // reaches a fire is not looked at here.
            if (auto* nozzle = dynamic_cast<FactoryNozzle*>(level->getChildByTag(kTagWaterNozzle))) {
                nozzle->onLaunchButtonClicked();
            }
            for (int i = 0; i < 60 * 4 && !fire->isOccupied(); ++i) frame();
            if (!fire->isOccupied()) fire->reduceIntensity(fire->getIntensity());
            frames(30);
        }
        if (director->getRunningScene() == level->getParent()) director->popScene();
        frame();
        ZorvantaRandom::setDrawSource(nullptr);
    }
    for (const auto& [fault, count] : _faults) {
        const std::string moment = fault.substr(0, fault.find(':'));
        ADD_FAILURE() << fault << " in " << count << " of " << _looks[moment] << " looks on the " << profile()
                      << " profile";
    }
}

INSTANTIATE_TEST_SUITE_P(Devices, CatalogueFireSightTest, ::testing::Values("phone", "phone-hd", "pad", "pad-hd"));

} // namespace
