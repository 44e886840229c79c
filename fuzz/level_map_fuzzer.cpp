// Reads arbitrary bytes as a level's tile-map XML, counts its text and
// checks it as a level does, has a level's board read its settings, builds
// every object group of it into the level's physics world as the level
// builder does (background, boundaries, static bodies, player, finish line,
// gaps of every kind with their puzzles' own work (weights hung, sides
// summed, splits searched), movable objects and the short object texts,
// power-ups, every kind of factory, the water indicator) and runs 30 frames
// of the level's update.
// Drawn off-screen on a headless view of the phone profile.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/GLView.h"
#include "engine/tilemap/TMXObjectGroup.h"
#include "engine/tilemap/TMXTiledMap.h"
#include "game/base/GameLog.h"
#include "game/levels/objects/Boundaries.h"
#include "game/levels/connectors/BeamBalanceConnector.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/objects/LevelObject.h"
#include "game/levels/objects/Player.h"
#include "game/levels/objects/PowerUps.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/levels/objects/WaterIndicator.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/board/LevelMapCheck.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The director on a headless view, made on the first input; the maps'
// pictures are looked for in an empty scratch folder, the level pieces' in
// the game's bundle.
bool ready(std::string* folder) {
    static std::string scratch;
    static const bool made = [] {
        setGameLogSink([](const std::string&) {});
        char pattern[] = "/tmp/level-map-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        scratch = dir ? dir : "/tmp";
        engine::DeviceProfile::setCurrent("phone");
        engine::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        engine::GLView::setGLContextAttrs(attrs);
        engine::GLViewImpl* view = engine::GLViewImpl::createHeadless("level map fuzz");
        if (!view) return false;
        engine::Director::getInstance()->setOpenGLView(view);
#ifdef GAME_BUNDLE_DIR
        engine::FileUtils::getInstance()->addSearchPath(GAME_BUNDLE_DIR);
#endif
        return true;
    }();
    *folder = scratch;
    return made;
}

template <class T, class Visit> void each(engine::__Array* list, Visit visit) {
    for (ssize_t i = 0; list && i < list->count(); ++i) {
        if (T* entry = dynamic_cast<T*>(list->getObjectAtIndex(i))) visit(entry);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder;
    if (size > (1u << 16) || !ready(&folder)) return 0;
    {
        const std::string text(reinterpret_cast<const char*>(data), size);
        // Counted as a level counts its map's text; the rest below runs on
        // whatever it says, so that it too meets every map.
        levelMapTextFault(text);
        engine::TMXTiledMap* map = engine::TMXTiledMap::createWithXML(text, folder);
        GameBoard* board = GameBoard::create();
        BridgeLevel* level = BridgeLevel::create();
        engine::Node* scene = engine::Node::create();
        // The check a level makes of its map; the builders below then run
        // whatever it says, so that they too meet every map.
        if (map) levelMapFault(map);
        if (map && board && level && board->loadConfigurationFromMap(map)) {
            level->initWithGameBoard(board);
            scene->addChild(level, 0, ZorvantaLayerBase::kLevelTag);
            map->setScale(board->getLevelConfiguration()->getScale());
            level->addChild(map, 0, kTagTileMap);
            if (LevelBackgroundLayer* background = BackgroundBuilder::create(board)->build()) {
                level->addChild(background, -11);
            }
            if (Boundaries* boundaries = Boundaries::create(board)) {
                boundaries->activatePhysics();
                level->addChild(boundaries, -1, kTagBoundaries);
            }
            StaticBodyBuilder::create(board)->build(map);
            if (Player* player = PlayerBuilder::create(board)->build(map)) level->addChild(player, 20);
            if (FinishLine* finish = FinishLineBuilder::create(board)->build(map)) level->addChild(finish);
            each<Connector>(ConnectorBuilder::create(board)->build(map), [level](Connector* connector) {
                connector->addToLevel(level);
                connector->activatePhysics();
                // The puzzles' own work: weights hung and set out, sides
                // summed and spoken; splits searched.
                if (auto* balance = dynamic_cast<BeamBalanceConnector*>(connector)) {
                    balance->hangInitialWeights();
                    balance->addTestWeights();
                    balance->getSideText(false);
                    balance->getSideText(true);
                    balance->speakBalance();
                    balance->applyBalanceImpulse();
                }
                if (auto* triangle = dynamic_cast<MovingTriangleConnector*>(connector)) {
                    triangle->hasAcceptableObject({});
                    triangle->requiresJoining();
                    triangle->requiresSlicing();
                    triangle->renderPath(triangle->pointAlongGap(0.5f), true, true, triangle->getRightValue());
                }
            });
            each<UserInputObject>(UserInputObjectBuilder::create(board)->build(map), [level](UserInputObject* input) {
                input->activatePhysics();
                level->addChild(input, 1);
                input->stopBody();
            });
            // The short object texts of balances and lock screens, as the
            // movable objects' "text" properties give them.
            if (engine::TMXObjectGroup* group = map->getObjectGroup("userInputObjects")) {
                UserInputObjectBuilder* texts = UserInputObjectBuilder::create(board);
                for (const engine::Value& entry : group->getObjects()) {
                    if (entry.getType() != engine::Value::Type::MAP) continue;
                    auto found = entry.asValueMap().find("text");
                    if (found == entry.asValueMap().end()) continue;
                    LevelObject* made = texts->createUserInputObject(
                        engine::Vec2(200, 100), engine::__String::create(found->second.asString()));
                    if (made) level->addChild(made, 1);
                }
            }
            each<BasePowerUp>(PowerUpBuilder::create(board)->build(map),
                              [level](BasePowerUp* powerUp) { level->addChild(powerUp, 30); });
            for (int kind = 0; kind < 3; ++kind) {
                each<BaseFactory>(UserInputObjectFactoryBuilder::create(board)->build(map, kind),
                                  [scene](BaseFactory* factory) { scene->addChild(factory, 50); });
            }
            if (WaterIndicator* indicator = WaterIndicatorBuilder::create(board)->build(map)) {
                scene->addChild(indicator);
            }
            // The frame loop: one fixed step a frame, the view following the
            // player once it walks.
            if (auto* player = dynamic_cast<Player*>(level->getChildByTag(kTagPlayer))) {
                player->setState(Player::kMoving);
            }
            for (int frame = 0; frame < 30; ++frame) level->update(1.0f / 60);
        }
        scene->removeAllChildrenWithCleanup(true);
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
