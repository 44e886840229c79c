// The in-level controls and the pause and settings panel.
//
// BM_PauseMenuByTap/<profile>: a tap on a level's pause button (touch began
// and ended through the view, in its pixels) until the first frame showing
// the pause menu is finished on the GPU; wall time per tap. Goal: under
// 150 ms on every profile (the game's goal for every screen transition).
//
// BM_SettingsScenePushed/<profile>: a tap on a button that pushes the
// settings panel in a scene of its own, as the home screen does, until the
// first frame showing it is finished; wall time. Goal: under 150 ms.
//
// BM_ControlsLayerFrame/1: one director frame of a level scene whose
// controls carry the pause button, the power-up panel and a title; /0 the
// same level without controls, for the level's own share. "engine_ms" is
// the frame's CPU time without the driver's share; "allocs_per_frame"
// counts operator new calls after warm-up. Goal: under 0.1 ms of engine
// time and no allocation per frame.
//
// BM_ParentScenePushed/<profile>: from pushing ParentScene::createScene(true)
// (the home screen's way in, gate already passed) to its first frame
// finished on the GPU, with the tab row and the default tab's view; wall
// time. Goal: under 150 ms.
//
// BM_ParentTabByTap/<profile>: a tap on the parents' area's "Support" tab
// until the first frame showing its view is finished; wall time. Goal:
// under 150 ms. Both run outside India's time zone; pages are played by
// the test kit's fake page driver, so nothing leaves the machine.
//
// Profiles (argument): 0 phone, 1 phone-hd, 2 pad, 3 pad-hd, each at the
// game's design resolution for its pixel size and density.

#include "bench/support/GameScratchTree.h"
#include "bench/support/OffscreenBench.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "game/app/AppLaunch.h"
#include "game/app/ButtonsPanelScene.h"
#include "game/app/base/GameLog.h"
#include "game/levels/ControlsLayer.h"
#include "game/levels/GameBoard.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/ParentScene.h"
#include "game/screens/TabbedPanel.h"
#include "tests/support/FakeWebPageDriver.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TestGLView.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

constexpr const char* kProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};

using benchsupport::gameScratchTree;
using benchsupport::writeScratchPng;

// The frames the controls and the panel draw with, in one sheet, and the
// power-up pictures.
void writePictures() {
    static bool written = false;
    if (written) return;
    written = true;
    const char* const names[] = {"pause.png",     "red_back.png",     "play.png",     "restart.png",
                                 "exit.png",      "music_on.png",     "music_off.png", "sound_on.png",
                                 "sound_off.png", "popup_background.png"};
    engine::ValueMap frames;
    int x = 0;
    for (const char* name : names) {
        engine::ValueMap frame;
        frame["x"] = engine::Value(x);
        frame["y"] = engine::Value(0);
        frame["width"] = frame["height"] = frame["originalWidth"] = frame["originalHeight"] = engine::Value(64);
        frames[name] = engine::Value(frame);
        x += 64;
    }
    engine::ValueMap metadata;
    metadata["format"] = engine::Value(0);
    engine::ValueMap sheet;
    sheet["frames"] = engine::Value(frames);
    sheet["metadata"] = engine::Value(metadata);
    engine::FileUtils::getInstance()->writeValueMapToFile(sheet, gameScratchTree().path("res/bench_panel.plist"));
    writeScratchPng("bench_panel.png", x, 64);
    gameScratchTree().makeDir("res/Assets/image/zorvanta/powerUpPanel");
    for (const char* icon : {"scissors", "glue", "balloon"}) {
        writeScratchPng(std::string("Assets/image/zorvanta/powerUpPanel/") + icon + ".png", 96, 96);
    }
}

OffscreenStage& stage() {
    // Large enough for the largest profile; each profile draws into its corner.
    static OffscreenStage* s = new OffscreenStage(2048, 1536);
    return *s;
}

// The profile's view at the game's design resolution; false without GL.
bool useProfile(benchmark::State& state, int index) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return false;
    }
    gameScratchTree();
    writePictures();
    engine::DeviceProfile::setCurrent(kProfiles[index]);
    const engine::DeviceProfile& profile = engine::DeviceProfile::current();
    s.director->setOpenGLView(testsupport::TestGLView::create(static_cast<float>(profile.pixelWidth),
                                                             static_cast<float>(profile.pixelHeight)));
    glViewport(0, 0, profile.pixelWidth, profile.pixelHeight);
    setUpLaunchScreen(s.director, static_cast<float>(profile.dpi));
    engine::FileUtils::getInstance()->setSearchPaths({});
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bench_panel.plist");
    state.SetLabel(kProfiles[index]);
    return true;
}

// A finger down and up at a design point, through the view in its pixels.
void tap(engine::Director* director, const engine::Vec2& point) {
    engine::GLView* view = director->getOpenGLView();
    intptr_t id = 0;
    float x = point.x * view->getScaleX();
    float y = (director->getWinSize().height - point.y) * view->getScaleY();
    view->handleTouchesBegin(1, &id, &x, &y);
    view->handleTouchesEnd(1, &id, &x, &y);
}

// A level scene: a coloured level layer and, unless bare, its controls with
// the panel and a title.
ControlsLayer* showLevel(OffscreenStage& s, bool bare = false) {
    engine::Scene* level = engine::Scene::create();
    level->addChild(engine::LayerColor::create(engine::Color4B(40, 80, 40, 255)), 0, ZorvantaLayerBase::kLevelTag);
    if (bare) {
        s.show(level);
        s.director->mainLoop(1.0f / 60);
        return nullptr;
    }
    ControlsLayer* controls = ControlsLayer::create(GameBoard::create());
    controls->setContentSize(s.director->getVisibleSize());
    controls->addPowerUpPanel();
    controls->setTitle("Level 12");
    level->addChild(controls, ControlsLayer::kControlsZ, ControlsLayer::kControlsTag);
    s.show(level);
    s.director->mainLoop(1.0f / 60);
    return controls;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_PauseMenuByTap(benchmark::State& state) {
    if (!useProfile(state, static_cast<int>(state.range(0)))) return;
    OffscreenStage& s = stage();
    ControlsLayer* controls = showLevel(s);
    const engine::Vec2 pause = controls->getPauseButton()->getPosition();
    // The first opening loads the panel's fonts and pictures; not timed.
    tap(s.director, pause);
    s.director->mainLoop(1.0f / 60);
    controls->resumeFromPause(nullptr);
    s.director->mainLoop(1.0f / 60);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tap(s.director, pause);
        s.director->mainLoop(1.0f / 60);
        glFinish();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        if (!s.director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kPauseMenuTag)) {
            state.SkipWithError("the tap opened no pause menu");
            break;
        }
        controls->resumeFromPause(nullptr);
        s.director->mainLoop(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PauseMenuByTap)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_SettingsScenePushed(benchmark::State& state) {
    if (!useProfile(state, static_cast<int>(state.range(0)))) return;
    OffscreenStage& s = stage();
    // The home screen's settings button: a tap pushes the panel in its own scene.
    engine::Scene* home = engine::Scene::create();
    engine::ui::Button* settings =
        engine::ui::Button::create("music_on.png", "", "", engine::ui::Widget::TextureResType::PLIST);
    settings->setPosition(
        engine::Vec2(s.director->getVisibleSize().width / 2, s.director->getVisibleSize().height / 2));
    settings->addClickEventListener([](engine::Ref*) {
        engine::Scene* scene = engine::Scene::create();
        ButtonsPanelScene* panel = ButtonsPanelScene::create();
        panel->initWithSettingsSelectors(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
        scene->addChild(panel, 1000, ZorvantaLayerBase::kPauseMenuTag);
        engine::Director::getInstance()->pushScene(scene);
    });
    home->addChild(settings);
    s.show(home);
    s.director->mainLoop(1.0f / 60);
    const engine::Vec2 at = settings->getPosition();
    // The first push loads the panel's fonts and pictures; not timed.
    tap(s.director, at);
    s.director->mainLoop(1.0f / 60);
    s.director->popScene();
    s.director->mainLoop(1.0f / 60);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tap(s.director, at);
        s.director->mainLoop(1.0f / 60);
        glFinish();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        if (s.director->getSceneCount() < 2) {
            state.SkipWithError("the tap pushed no settings scene");
            break;
        }
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SettingsScenePushed)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ControlsLayerFrame(benchmark::State& state) {
    if (!useProfile(state, 2)) return;
    OffscreenStage& s = stage();
    showLevel(s, state.range(0) == 0);
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    FrameSteps steps;
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 30);
}
BENCHMARK(BM_ControlsLayerFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The parents' area's pictures, its time zone and a page driver that loads nothing.
void prepareParentsArea() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    ::setenv("TZ", "Europe/London", 1);
    static testsupport::FakeWebPageDriver* latest = nullptr;
    static testsupport::FakeWebPageDriver::Install install(&latest);
    // The fonts the area's labels use, as the game's bundle has them.
    for (const char* font : {"Lato-Black.ttf", "CaveatBrush-Regular.ttf", "FontdinerSwanky.ttf"}) {
        std::ifstream in(std::string(GAME_BUNDLE_DIR) + "/" + font, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        gameScratchTree().writeFile(std::string("res/") + font, bytes.str());
    }
    gameScratchTree().makeDir("res/Assets/image/zorvanta/report");
    for (const char* name : {"report_background", "connect", "connect-selected", "tab", "tab-selected", "back"}) {
        writeScratchPng(std::string("Assets/image/zorvanta/report/") + name + ".png", 256, 128);
    }
}

// Pushes the area and draws frames until its default tab's view is shown.
void enterParentsArea(OffscreenStage& s) {
    s.director->pushScene(ParentScene::createScene(true));
    for (int i = 0; i < 3; ++i) s.director->mainLoop(1.0f / 60);
}

ParentScene* runningParentsArea(OffscreenStage& s) {
    for (engine::Node* child : s.director->getRunningScene()->getChildren()) {
        if (auto* area = dynamic_cast<ParentScene*>(child)) return area;
    }
    return nullptr;
}

void BM_ParentScenePushed(benchmark::State& state) {
    if (!useProfile(state, static_cast<int>(state.range(0)))) return;
    prepareParentsArea();
    OffscreenStage& s = stage();
    s.show(engine::Scene::create());
    s.director->mainLoop(1.0f / 60);
    // The first entries load the fonts and pictures; not timed.
    for (int i = 0; i < 2; ++i) {
        enterParentsArea(s);
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        s.director->pushScene(ParentScene::createScene(true));
        s.director->mainLoop(1.0f / 60);
        glFinish();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        if (!runningParentsArea(s)) {
            state.SkipWithError("no parents' area after the push");
            break;
        }
        s.director->mainLoop(1.0f / 60);
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ParentScenePushed)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParentTabByTap(benchmark::State& state) {
    if (!useProfile(state, static_cast<int>(state.range(0)))) return;
    prepareParentsArea();
    OffscreenStage& s = stage();
    s.show(engine::Scene::create());
    s.director->mainLoop(1.0f / 60);
    enterParentsArea(s);
    ParentScene* area = runningParentsArea(s);
    TabbedPanel* panel = area ? area->getTabbedPanel() : nullptr;
    engine::Node* support = panel ? panel->getChildByName("Support") : nullptr;
    engine::Node* printables = panel ? panel->getChildByName("Printables") : nullptr;
    if (!support || !printables) {
        state.SkipWithError("the parents' area has no tab row");
        return;
    }
    const engine::Vec2 supportAt = panel->convertToWorldSpace(support->getPosition());
    const engine::Vec2 printablesAt = panel->convertToWorldSpace(printables->getPosition());
    const auto showing = [area] {
        return dynamic_cast<FeedbackParentView*>(area->getChildByTag(ParentScene::kContentTag)) != nullptr;
    };
    // The first showing loads the view's fonts and pictures; not timed.
    for (int i = 0; i < 2; ++i) {
        tap(s.director, supportAt);
        for (int f = 0; f < 3; ++f) s.director->mainLoop(1.0f / 60);
        tap(s.director, printablesAt);
        for (int f = 0; f < 3; ++f) s.director->mainLoop(1.0f / 60);
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        tap(s.director, supportAt);
        // The tab's handler runs at the frame after the touch.
        for (int i = 0; i < 3 && !showing(); ++i) s.director->mainLoop(1.0f / 60);
        glFinish();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        if (!showing()) {
            state.SkipWithError("the tap showed no support view");
            break;
        }
        tap(s.director, printablesAt);
        for (int i = 0; i < 3; ++i) s.director->mainLoop(1.0f / 60);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    s.director->popScene();
    s.director->mainLoop(1.0f / 60);
}
BENCHMARK(BM_ParentTabByTap)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
