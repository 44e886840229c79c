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
// The level picker, the learner list and the parental gate, over a learner
// database seeded here and levels on a map from the map writer:
//
// BM_LevelPickerScrollFrame/<profile>: one director frame of a picker of 200
// levels while its pages glide after a drag (a new drag, untimed, whenever
// they stop). "engine_ms" and "allocs_per_frame" as above. Goal: under 2 ms
// of engine time and no allocation per frame after warm-up.
//
// BM_LevelPickerPushedByTap/<profile>: a tap on a button that pushes the
// picker, as the home screen's play button does, until the first frame
// showing it is finished; wall time. Goal: under 150 ms.
//
// BM_LevelOpenedFromPicker/<profile>: a tap on an open level's button until
// the first frame of the level's scene is finished. Goal: under 150 ms.
//
// BM_LearnerListShown/<profile>, BM_ParentalGateShown/<profile>: a tap that
// pushes the list of 40 learners, or shows the gate over the running scene,
// until the first frame showing it is finished. Goal: under 150 ms each.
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
// The home screen (with the game's own character skeleton) and the ways
// between it, the picker and a level, each from the touch to the first
// frame of the new screen finished on the GPU; wall time; goal under 150 ms:
//
// BM_HomeToPickerByTap/<profile>: a tap on the home screen's play button.
// BM_PickerBackToHome/<profile>: a tap on the picker's back button until the
// home screen, rebuilt one update after its entry, shows its buttons.
// BM_LevelExitToPicker/<profile>: the pause menu's Exit action in a level
// (its quit, called as the button calls it) until the picker shows its
// pages again (the exit waits 0.01 s first).
// BM_OnboardingToHome/<profile>: the onboarding's hand-over (its finish)
// until the home screen shows its buttons.
//
// Profiles (argument): 0 phone, 1 phone-hd, 2 pad, 3 pad-hd, each at the
// game's design resolution for its pixel size and density.

#include "bench/support/GameScratchTree.h"
#include "bench/support/OffscreenBench.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/GameLog.h"
#include "game/base/ServerSettings.h"
#include "game/base/SharedConstants.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/SQLite.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentModel.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/board/GameBoard.h"
#include "game/levels/level/LevelBuilders.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/IconWithText.h"
#include "game/screens/ConvertWebpToPng.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/Home.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/LevelPickerScene.h"
#include "game/screens/ParentScene.h"
#include "game/screens/SelectUserLayer.h"
#include "game/screens/TabbedPanel.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/FakeWebPageDriver.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/TestGLView.h"
#include "tools/tilemap/TileMapWriter.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* kProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};

using benchsupport::gameScratchTree;
using benchsupport::writeScratchPng;

// A sheet "<base>.plist" over "<base>.png" of 64-point frames side by side.
void writeFrameSheet(const std::string& base, const std::vector<const char*>& names) {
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
    engine::FileUtils::getInstance()->writeValueMapToFile(sheet, gameScratchTree().path("res/" + base + ".plist"));
    writeScratchPng(base + ".png", x, 64);
}

// The frames the controls and the panel draw with, in one sheet, and the
// power-up pictures.
void writePictures() {
    static bool written = false;
    if (written) return;
    written = true;
    writeFrameSheet("bench_panel", {"pause.png", "red_back.png", "play.png", "restart.png", "exit.png",
                                    "music_on.png", "music_off.png", "sound_on.png", "sound_off.png",
                                    "popup_background.png"});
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

// The driver draws what it was given lazily: frames run before the timing
// would otherwise be drawn inside the timed glFinish and counted as the
// tap's.
void settleDriver() {
    glFinish();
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
        settleDriver();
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
        settleDriver();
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

// --- the level picker, the learner list and the gate ------------------------------------

// The pictures of the picker, the list and the gate, a database of 200 bridge
// levels on one map, 40 learners, and the first of them active.
void seedScreens() {
    static bool seeded = false;
    if (seeded) return;
    seeded = true;
    testsupport::ScratchTree& tree = gameScratchTree();
    tree.makeDir("data");
    engine::FileUtils::getInstance()->setWritablePath(tree.path("data") + "/");
    writeFrameSheet("bench_screens", {"cleared_level.png", "locked_level.png", "not_cleared_level.png", "star.png",
                                      "star_blank.png", "page.png", "selected_page.png", "green_button.png",
                                      "orange_button.png", "offwhite_button.png", "red_button.png", "new_player.png",
                                      "go_button.png"});
    const std::string numbers = "Game-Assets/image/zorvanta/parental_gate/numbers/";
    tree.makeDir("res/" + numbers);
    for (const char* key : {"1", "2", "3", "4", "5", "6", "7", "8", "9", "11", "12", "blank"}) {
        writeScratchPng(numbers + key + ".png", 40, 40);
    }

    // The level map and its tileset.
    tilemapwriter::Map map =
        tilemapwriter::levelLikeMap(12, 4, 100, 1, 0, tilemapwriter::Encoding::Base64Zlib, "bench_level.png");
    tree.makeDir("res/" + std::string(LevelBuilder::kLevelsFolder));
    tree.writeFile("res/" + std::string(LevelBuilder::kLevelsFolder) + "bench_level.tmx", tilemapwriter::writeMap(map));
    tilemapwriter::writePng(tree.path("res/" + std::string(LevelBuilder::kLevelsFolder) + "bench_level.png"),
                            tilemapwriter::drawTileset(map.tilesets[0]));

    // The seed: made through the bootstrap, then the levels and grades.
    tree.makeDir("res/Game-Assets/db");
    const std::string seed = tree.path("res/Game-Assets/db/zorvanta-db.sqlite");
    { (sqlite::database(seed) << "create table Curriculums (entityId integer primary key, code text)").execute(); }
    bootstrapDatabase(false);
    {
        sqlite::database db = getSharedDatabase();
        sqlite::transaction transaction(db);
        for (int i = 1; i <= 200; ++i) {
            (db << "insert into Levels (entityId, name, code, type, jsonFile, sequence) values (?, ?, ?, ?, ?, ?)"
                << i << "Level" << "L" << kLevelTypeBridge << "bench_level.tmx" << i)
                .execute();
        }
        (db << "insert into Grades (entityId, code, name) values (6, 'KG', 'KG')").execute();
        transaction.commit();
    }
    for (int i = 0; i < 40; ++i) {
        StudentModel* learner =
            StudentFacade::getInstance()->fetchOrCreateStudent(engine::__String::createWithFormat("learner%d", i), 6);
        if (i == 0 && learner) Session::getInstance()->setActiveStudent(learner);
    }
    // Every level open, the 120th the current one.
    sqlite::database db = getSharedDatabase();
    (db << "update StudentLevels set status = 'IN_PROGRESS', isCurrent = 0").execute();
    (db << "update StudentLevels set isCurrent = 1 where levelId = 120").execute();
    ServerSettings::setParentalGateBuilder(&NumericParentalGateScene::create);
}

bool useScreensProfile(benchmark::State& state) {
    if (!useProfile(state, static_cast<int>(state.range(0)))) return false;
    seedScreens();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bench_screens.plist");
    return true;
}

// A scene with one button in its middle that runs `action` when clicked.
engine::Vec2 showLauncher(OffscreenStage& s, const std::function<void()>& action) {
    engine::Scene* home = engine::Scene::create();
    engine::ui::Button* launcher =
        engine::ui::Button::create("go_button.png", "", "", engine::ui::Widget::TextureResType::PLIST);
    const engine::Size visible = s.director->getVisibleSize();
    launcher->setPosition(engine::Vec2(visible.width / 2, visible.height / 2));
    launcher->addClickEventListener([action](engine::Ref*) { action(); });
    home->addChild(launcher);
    s.show(home);
    s.director->mainLoop(1.0f / 60);
    return launcher->getPosition();
}

// Times taps at the point until the first frame after each is finished;
// `shown` checks what the tap made and `undo` takes it away, both untimed.
void timeTaps(benchmark::State& state, OffscreenStage& s, const engine::Vec2& at, const std::function<bool()>& shown,
              const std::function<void()>& undo) {
    // The first one loads fonts and pictures; not timed.
    tap(s.director, at);
    s.director->mainLoop(1.0f / 60);
    undo();
    for (auto _ : state) {
        settleDriver();
        const auto start = std::chrono::steady_clock::now();
        tap(s.director, at);
        s.director->mainLoop(1.0f / 60);
        glFinish();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        if (!shown()) {
            state.SkipWithError("the tap showed nothing");
            break;
        }
        undo();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}

void popToLauncher(OffscreenStage& s) {
    while (s.director->getSceneCount() > 1) {
        s.director->popScene();
        s.director->mainLoop(1.0f / 60);
    }
}

void BM_LevelPickerPushedByTap(benchmark::State& state) {
    if (!useScreensProfile(state)) return;
    OffscreenStage& s = stage();
    const engine::Vec2 at = showLauncher(s, [] { engine::Director::getInstance()->pushScene(LevelPickerScene::createScene()); });
    timeTaps(
        state, s, at, [&s] { return s.director->getSceneCount() == 2; }, [&s] { popToLauncher(s); });
}
BENCHMARK(BM_LevelPickerPushedByTap)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The picker of the running scene.
LevelPickerScene* runningPicker(OffscreenStage& s) {
    engine::Scene* scene = s.director->getRunningScene();
    return scene ? dynamic_cast<LevelPickerScene*>(scene->getChildByTag(LevelPickerScene::kLayerTag)) : nullptr;
}

// The picker as the running scene, entered; its pages, or null (the
// benchmark then stops with an error).
engine::ui::ScrollView* showPicker(benchmark::State& state, OffscreenStage& s, LevelPickerScene*& picker) {
    s.show(LevelPickerScene::createScene());
    s.director->mainLoop(1.0f / 60);
    s.director->mainLoop(1.0f / 60);
    picker = runningPicker(s);
    auto* pages =
        picker ? dynamic_cast<engine::ui::ScrollView*>(picker->getChildByName(LevelPickerScene::kScrollViewName)) : nullptr;
    if (!pages) state.SkipWithError("no picker");
    return pages;
}

// Where the first button of the page shown (the current level's page) stands.
engine::Vec2 firstButtonOfCurrentPage(LevelPickerScene* picker, engine::ui::ScrollView* pages) {
    const int first = static_cast<int>(picker->getCurrentPage()) * picker->getLevelsPerPage();
    engine::Node* page = pages->getChildren().at(first / picker->getLevelsPerPage());
    return page->convertToWorldSpace(page->getChildren().at(0)->getPosition());
}

void BM_LevelOpenedFromPicker(benchmark::State& state) {
    if (!useScreensProfile(state)) return;
    OffscreenStage& s = stage();
    LevelPickerScene* picker = nullptr;
    engine::ui::ScrollView* pages = showPicker(state, s, picker);
    if (!pages) return;
    const engine::Vec2 at = firstButtonOfCurrentPage(picker, pages);
    timeTaps(
        state, s, at,
        [&s] {
            engine::Scene* scene = s.director->getRunningScene();
            return scene && scene->getChildByTag(ZorvantaLayerBase::kLevelTag) != nullptr;
        },
        [&s] {
            s.director->popScene();
            s.director->mainLoop(1.0f / 60);
            s.director->mainLoop(1.0f / 60);
        });
}
BENCHMARK(BM_LevelOpenedFromPicker)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelPickerScrollFrame(benchmark::State& state) {
    if (!useScreensProfile(state)) return;
    OffscreenStage& s = stage();
    LevelPickerScene* picker = nullptr;
    engine::ui::ScrollView* pages = showPicker(state, s, picker);
    if (!pages) return;
    const engine::Size visible = s.director->getVisibleSize();
    int direction = 1;
    FrameSteps steps;
    // A drag whenever the pages stand still: a quarter of the width, back
    // and forth across the pages.
    steps.untimed = [&s, pages, visible, &direction] {
        if (pages->isAutoScrolling() || pages->isScrolling()) return;
        engine::GLView* view = s.director->getOpenGLView();
        intptr_t id = 0;
        float y = (visible.height - visible.height * 0.75f) * view->getScaleY();
        float x = visible.width * 0.5f * view->getScaleX();
        view->handleTouchesBegin(1, &id, &x, &y);
        for (int i = 0; i < 4; ++i) {
            x -= direction * visible.width * 0.06f * view->getScaleX();
            view->handleTouchesMove(1, &id, &x, &y);
        }
        view->handleTouchesEnd(1, &id, &x, &y);
        if (pages->getInnerContainerPosition().x < -visible.width * 20) direction = -1;
        if (pages->getInnerContainerPosition().x > -visible.width * 2) direction = 1;
    };
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 120);
}
BENCHMARK(BM_LevelPickerScrollFrame)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMicrosecond);

class BenchListDelegate : public SelectUserDelegate {
public:
    void onStudentSelected(StudentModel*) override {}
    bool canDismissStudentList() override { return true; }
};

void BM_LearnerListShown(benchmark::State& state) {
    if (!useScreensProfile(state)) return;
    OffscreenStage& s = stage();
    static BenchListDelegate delegate;
    const engine::Vec2 at = showLauncher(s, [] {
        engine::Director::getInstance()->pushScene(
            SelectUserLayer::createScene(&delegate, nullptr, engine::__String::create("Change Learner"), true));
    });
    timeTaps(
        state, s, at, [&s] { return s.director->getSceneCount() == 2; }, [&s] { popToLauncher(s); });
}
BENCHMARK(BM_LearnerListShown)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ParentalGateShown(benchmark::State& state) {
    if (!useScreensProfile(state)) return;
    OffscreenStage& s = stage();
    const engine::Vec2 at = showLauncher(s, [] {
        NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
        gate->show(engine::__String::create("parentalGateForRateUs"), nullptr, nullptr, nullptr);
        engine::Director::getInstance()->getRunningScene()->addChild(gate, ZorvantaLayerBase::kParentalGateZ);
    });
    auto gateOf = [&s]() -> NumericParentalGateScene* {
        for (engine::Node* child : s.director->getRunningScene()->getChildren()) {
            if (auto* gate = dynamic_cast<NumericParentalGateScene*>(child)) return gate;
        }
        return nullptr;
    };
    timeTaps(
        state, s, at, [gateOf] { return gateOf() != nullptr; },
        [&s, gateOf] {
            if (NumericParentalGateScene* gate = gateOf()) gate->handleBack(nullptr);
            s.director->mainLoop(1.0f / 60);
        });
}
BENCHMARK(BM_ParentalGateShown)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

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
        settleDriver();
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
        settleDriver();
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

// --- the home screen and the ways back ---------------------------------------------

// The home screen's pictures, the character's skeleton from the game's
// bundle and the fonts it writes with.
void prepareHome() {
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    ::setenv("TZ", "Europe/London", 1);
    testsupport::ScratchTree& tree = gameScratchTree();
    writeFrameSheet("bench_home", {"change_player.png", "settings.png", "parent_section.png"});
    tree.makeDir("res/Game-Assets/image/zorvanta/login/backgrounds");
    writeScratchPng(Home::kBackgroundFile, 512, 384);
    writeScratchPng(Home::kLandFile, 512, 128);
    writeScratchPng(Home::kTitleFile, 512, 160);
    tree.makeDir("res/Assets/image/zorvanta/allWorlds/button");
    writeScratchPng("Assets/image/zorvanta/allWorlds/button/apps-printables.png", 128, 128);
    const std::string quill = "Game-Assets/image/zorvanta/yquill/";
    tree.makeDir("res/" + quill);
    auto copy = [&tree](const std::string& from, const std::string& to) {
        std::ifstream in(from, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        tree.writeFile("res/" + to, bytes.str());
    };
    for (const char* file : {"yquill.json", "yquill.atlas", "yquill.png"}) {
        copy(std::string(GAME_BUNDLE_DIR) + "/" + quill + file, quill + file);
    }
    for (const char* font : {"ShadowsIntoLightTwo-Regular.ttf", "CaveatBrush-Regular.ttf", "FontdinerSwanky.ttf",
                             "Lato-Black.ttf"}) {
        copy(std::string(GAME_BUNDLE_DIR) + "/" + font, font);
    }
}

bool useHomeProfile(benchmark::State& state) {
    if (!useScreensProfile(state)) return false;
    prepareHome();
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("bench_home.plist");
    return true;
}

// The home layer of the running scene once its buttons are built, else null.
Home* builtHome(OffscreenStage& s) {
    engine::Scene* scene = s.director->getRunningScene();
    auto* home = scene ? dynamic_cast<Home*>(scene->getChildByName("Home")) : nullptr;
    return home && home->getChildByTag(Home::kPlayTag) ? home : nullptr;
}

// Frames until the condition holds (at most thirty); false when it never did.
bool framesUntil(OffscreenStage& s, const std::function<bool()>& done) {
    for (int i = 0; i < 30; ++i) {
        s.director->mainLoop(1.0f / 60);
        if (done()) return true;
    }
    return false;
}

engine::Vec2 playButtonOf(Home* home) {
    auto* play = dynamic_cast<IconWithText*>(home->getChildByTag(Home::kPlayTag));
    engine::Sprite* icon = play->getIconSprite();
    return icon->getParent()->convertToWorldSpace(icon->getPosition());
}

// Shows a new home screen; false (the benchmark stopped) when it never built.
bool showHome(benchmark::State& state, OffscreenStage& s) {
    s.show(Home::createScene(false));
    if (framesUntil(s, [&s] { return builtHome(s) != nullptr; })) return true;
    state.SkipWithError("the home screen was not built");
    return false;
}

// Times the touch (or call) and the frames until `shown` holds, the last
// frame finished on the GPU; `undo` (untimed) sets the next one up.
void timeUntilShown(benchmark::State& state, OffscreenStage& s, const std::function<void()>& act,
                    const std::function<bool()>& shown, const std::function<void()>& undo) {
    // The first one loads fonts, pictures and the skeleton; not timed.
    act();
    framesUntil(s, shown);
    undo();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        act();
        const bool done = framesUntil(s, shown);
        glFinish();
        state.SetIterationTime(secondsSince(start));
        state.PauseTiming();
        if (!done) {
            state.SkipWithError("the screen never showed");
            break;
        }
        undo();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
}

void BM_HomeToPickerByTap(benchmark::State& state) {
    if (!useHomeProfile(state)) return;
    OffscreenStage& s = stage();
    if (!showHome(state, s)) return;
    timeUntilShown(
        state, s, [&s] { tap(s.director, playButtonOf(builtHome(s))); },
        [&s] { return runningPicker(s) != nullptr; },
        [&s] {
            s.director->popScene();
            framesUntil(s, [&s] { return builtHome(s) != nullptr; });
        });
}
BENCHMARK(BM_HomeToPickerByTap)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_PickerBackToHome(benchmark::State& state) {
    if (!useHomeProfile(state)) return;
    OffscreenStage& s = stage();
    if (!showHome(state, s)) return;
    auto pushPicker = [&s] {
        tap(s.director, playButtonOf(builtHome(s)));
        framesUntil(s, [&s] { return runningPicker(s) != nullptr; });
    };
    pushPicker();
    timeUntilShown(
        state, s,
        [&s] {
            LevelPickerScene* picker = runningPicker(s);
            engine::Node* back = picker ? picker->getBackButton() : nullptr;
            if (back) tap(s.director, back->getParent()->convertToWorldSpace(back->getPosition()));
        },
        [&s] { return builtHome(s) != nullptr; }, pushPicker);
}
BENCHMARK(BM_PickerBackToHome)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_LevelExitToPicker(benchmark::State& state) {
    if (!useHomeProfile(state)) return;
    OffscreenStage& s = stage();
    LevelPickerScene* picker = nullptr;
    engine::ui::ScrollView* pages = showPicker(state, s, picker);
    if (!pages) return;
    const engine::Vec2 levelAt = firstButtonOfCurrentPage(picker, pages);
    // Into the level, untimed; its layer, whose quit the pause menu's Exit calls.
    ZorvantaLayerBase* level = nullptr;
    auto openLevel = [&s, levelAt, &level, &state] {
        tap(s.director, levelAt);
        framesUntil(s, [&s] { return s.director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kLevelTag); });
        for (int i = 0; i < 10; ++i) s.director->mainLoop(1.0f / 60);
        level = dynamic_cast<ZorvantaLayerBase*>(
            s.director->getRunningScene()->getChildByTag(ZorvantaLayerBase::kLevelTag));
        if (!level) state.SkipWithError("no level");
    };
    openLevel();
    if (!level) return;
    timeUntilShown(
        state, s, [&level] { level->onQuitClicked(nullptr); },
        [&s] { return runningPicker(s) != nullptr; }, openLevel);
}
BENCHMARK(BM_LevelExitToPicker)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_OnboardingToHome(benchmark::State& state) {
    if (!useHomeProfile(state)) return;
    OffscreenStage& s = stage();
    // No e-mail: the onboarding waits on its e-mail page until it is finished.
    zorvanta::configuration::AppConfiguration::getInstance()->setUserEmail("");
    ConvertWebpToPng* onboarding = nullptr;
    auto showOnboarding = [&s, &onboarding] {
        engine::Scene* scene = ConvertWebpToPng::createScene();
        onboarding = dynamic_cast<ConvertWebpToPng*>(scene->getChildByName("convertWebPToPngLayer"));
        s.show(scene);
        for (int i = 0; i < 3; ++i) s.director->mainLoop(1.0f / 60);
    };
    showOnboarding();
    timeUntilShown(
        state, s, [&onboarding] { onboarding->finishIntro(); }, [&s] { return builtHome(s) != nullptr; },
        showOnboarding);
}
BENCHMARK(BM_OnboardingToHome)->DenseRange(0, 3)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
