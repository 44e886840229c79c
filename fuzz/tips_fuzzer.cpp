// Reads arbitrary bytes as a level's tips file, builds and starts its chain
// on a small level (a block, a gap, a moving triangle, the factories and the
// controls layer in a running scene) as the level's own hook does, and runs
// frames, posting the notifications the tips wait for, then the level's
// exit. On a headless view of the phone profile; the frames are stepped
// without drawing.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/shell/GLView.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "game/base/GameLog.h"
#include "game/levels/objects/Connectors.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/objects/Factories.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/scenes/LevelKinds.h"
#include "game/levels/connectors/MovingTriangleConnector.h"
#include "game/levels/objects/UserInputObject.h"
#include "game/tips/TipsBuilder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

// The director on a headless view, made on the first input; the tips file
// is written into a scratch folder searched first, the pictures come from
// the game's bundle.
bool ready(std::string* folder) {
    static std::string scratch;
    static const bool made = [] {
        setGameLogSink([](const std::string&) {});
        char pattern[] = "/tmp/tips-fuzz-XXXXXX";
        const char* dir = mkdtemp(pattern);
        scratch = dir ? dir : "/tmp";
        const std::string tips = scratch + "/Game-Assets/json/gameSceneTips";
        if (std::system(("mkdir -p '" + tips + "'").c_str()) != 0) return false;
        engine::DeviceProfile::setCurrent("phone");
        engine::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        engine::GLView::setGLContextAttrs(attrs);
        engine::GLViewImpl* view = engine::GLViewImpl::createHeadless("tips fuzz");
        if (!view) return false;
        engine::Director::getInstance()->setOpenGLView(view);
        engine::FileUtils::getInstance()->addSearchPath(scratch, true);
#ifdef GAME_BUNDLE_DIR
        engine::FileUtils::getInstance()->addSearchPath(GAME_BUNDLE_DIR);
#endif
        return true;
    }();
    *folder = scratch;
    return made;
}

void post(const char* name, engine::Ref* sender = nullptr) {
    engine::__NotificationCenter::getInstance()->postNotification(name, sender);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string folder;
    if (size > (1u << 14) || !ready(&folder)) return 0;
    {
        std::ofstream(folder + "/Game-Assets/json/gameSceneTips/fuzz.json",
                      std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        engine::FileUtils::getInstance()->purgeCachedEntries();
        engine::Director* director = engine::Director::getInstance();
        GameBoard* board = GameBoard::create();
        LevelConfiguration* configuration = LevelConfiguration::create();
        BridgeLevel* level = BridgeLevel::create();
        engine::Scene* scene = engine::Scene::create();
        if (board && configuration && level && scene) {
            board->setLevelConfiguration(configuration);
            configuration->setOnboardingName("fuzz");
            level->initWithGameBoard(board);
            scene->addChild(level, 0, ZorvantaLayerBase::kLevelTag);
            if (ControlsLayer* controls = ControlsLayer::create(board)) {
                controls->addPowerUpPanel();
                scene->addChild(controls, ControlsLayer::kControlsZ, ControlsLayer::kControlsTag);
            }
            if (BlockFactory* factory = BlockFactory::create(board, 3)) scene->addChild(factory, 50);
            if (WaterFactory* water = WaterFactory::create(board, 2)) scene->addChild(water, 50);
            if (Block* block = Block::create(board, 5, false)) {
                block->setPosition(200, 150);
                level->addChild(block, 1, kTagUserInputObject);
            }
            if (Block* held = Block::create(board, 4, false)) {
                held->setPosition(300, 150);
                level->addChild(held, 1, kTagHeldUserInputObject);
            }
            MovingTriangleConnector* triangle =
                MovingTriangleConnector::create(board, {100, 60}, {340, 60}, 7, 12);
            if (triangle) level->addChild(triangle, 2);
            if (director->getRunningScene()) {
                director->replaceScene(scene);
            } else {
                director->runWithScene(scene);
            }
            director->mainLoop(1.0f / 60);
            startLevelTips(board);
            const char* awaited[] = {
                "tapped_on_block_factory",  "tapped_on_launch_button",   "block_sliced", "block_joined", "go",
                "player_powerup_collision", "powerup_animation_finished"};
            // Frames without drawing: the scheduler steps the actions, the
            // queued first steps and the per-frame checks.
            for (int frame = 0; frame < 240; ++frame) {
                director->getScheduler()->update(1.0f / 60);
                if (frame % 40 == 20) post(awaited[(frame / 40) % 7]);
                if (frame == 100 && triangle) post(MovingTriangleConnector::kTriangleMoved, triangle);
            }
            post("exit_level");
            director->replaceScene(engine::Scene::create());
            director->mainLoop(1.0f / 60);
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
