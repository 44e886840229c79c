/*
 * Takes the launch from the raw frame size to the choice of the first scene, then answers the back
 * key and the trips to and from the background. The decisions sit in functions that work from
 * their arguments alone, and wrappers feed them the view, the database or the configuration and
 * apply the outcome. First use is read from the usage count, so both the first-launch event and
 * the scene choice must come before countLaunch. Two file-local values outlast the calls: the flag
 * that the event was raised, and the number of foreground returns, which feeds the database's
 * moments.
 */
#include "game/shell/AppLaunch.h"

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/shell/GLView.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/ui/Widget.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/Listener.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/AppMigrator.h"
#include "game/base/AnalyticsConstants.h"
#include "game/base/ConfigurationKeys.h"
#include "game/base/GameLog.h"
#include "game/base/SharedConstants.h"
#include "game/base/TimeZone.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/data/LearnerDatabase.h"
#include "game/data/StudentFacade.h"

#include <cmath>
#include <cstdint>
#include <utility>

const char* const kNotificationAutoPause = "trigger_autopause";
const char* const kNotificationAutoUnpause = "trigger_autounpause";
const char* const kHomeLayerName = "Home";
const char* const kOnboardingLayerName = "convertWebPToPngLayer";
const char* const kControlsLayerName = "controlsLayer";
const char* const kPauseMenuName = "PauseMenu";

LaunchScreen computeLaunchScreen(float frameWidth, float frameHeight, float dpi) {
    LaunchScreen screen;
    if (frameWidth < frameHeight) std::swap(frameWidth, frameHeight);
    screen.frameWidth = frameWidth;
    screen.frameHeight = frameHeight;
    screen.dpi = dpi;
    // Written as negated comparisons so that a NaN density or height also lands here instead of
    // spreading through the divisions below.
    if (!(dpi > 0.0f) || !(frameHeight > 0.0f)) {
        // No density to measure by: the frame is the design.
        screen.designWidth = frameWidth;
        screen.designHeight = frameHeight;
        screen.contentScale = 1.0f;
        return screen;
    }
    screen.physicalHeight = frameHeight / dpi;
    // A 1920 x 1080 frame at 160 dpi is 6.75 inches high: 0.93 inches over the base gives 1.0559 x
    // 768, rounded to 811. The width then becomes about 1441.8 and the content scale about 1.33.
    screen.designHeight = std::round(((screen.physicalHeight - 5.82f) * 0.35f / 5.82f + 1.0f) * 768.0f);
    if (!(screen.designHeight >= 1.0f)) screen.designHeight = 1.0f;
    screen.designWidth = screen.designHeight * frameWidth / frameHeight;
    screen.contentScale = frameHeight / screen.designHeight;
    return screen;
}

std::vector<std::string> launchSearchPaths(float frameWidth, float frameHeight) {
    // This tests for an exact side, not a minimum: 1024 x 768 takes the ipad list, while 1920 x
    // 1080 matches no side and gets the shortest list.
    const auto either = [&](float side) { return frameWidth == side || frameHeight == side; };
    if (frameWidth >= 2048 || frameHeight >= 2048)
        return {"ipadhd", "ipad", "iphone5hd", "iphonehd", "iphone", "hd"};
    if (either(1024)) return {"ipad", "iphone5hd", "iphonehd", "iphone", "hd"};
    if (either(1136) || either(1704)) return {"iphone5hd", "iphonehd", "iphone", "hd"};
    return {"iphonehd", "iphone", "hd"};
}

LaunchScreen setUpLaunchScreen(engine::Director* director, float dpi) {
    engine::GLView* view = director->getOpenGLView();
    const engine::Size frame = view->getFrameSize();
    const LaunchScreen screen = computeLaunchScreen(frame.width, frame.height, dpi);
    gameLog("Frame dimentions = %f, %f", screen.frameWidth, screen.frameHeight);
    gameLog("dpi = %f", screen.dpi);
    gameLog("physicalHeight = %f", screen.physicalHeight);
    gameLog("designHeight = %f", screen.designHeight);
    view->setDesignResolutionSize(screen.designWidth, screen.designHeight,
                                  engine::ResolutionPolicy::NO_BORDER);
    director->setContentScaleFactor(screen.contentScale);
    // A child's finger needs 44 points of the device: smaller buttons take
    // touches on an area grown to that around them.
    engine::ui::Widget::setSmallestTouchPixels(44.0f * engine::DeviceProfile::current().contentScale);
    const std::vector<std::string> paths = launchSearchPaths(screen.frameWidth, screen.frameHeight);
    engine::FileUtils::getInstance()->setSearchPaths(paths);
    std::string joined;
    for (const std::string& path : paths)
        joined += (joined.empty() ? "" : " ") + path;
    gameLog("design size = %f x %f, content scale = %f, search paths = %s", screen.designWidth,
            screen.designHeight, screen.contentScale, joined.c_str());
    return screen;
}

const std::vector<std::string>& launchSpriteSheets() {
    static const std::vector<std::string> sheets = {
        "Game-Assets/image/zorvanta/buttons/popup.plist",
        "Assets/image/zorvanta/buttons/pixelbuttons.plist",
        "Assets/image/zorvanta/buttons/buttons.plist",
        "Assets/image/zorvanta/controlbuttons/control-buttons.plist",
        "Game-Assets/image/zorvanta/result/outro.plist",
    };
    return sheets;
}

bool loadLaunchSpriteSheets() {
    bool all = true;
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const std::string& sheet : launchSpriteSheets()) {
        if (!files->isFileExist(sheet)) {
            gameLog("the sprite sheet %s is missing", sheet.c_str());
            all = false;
            // A missing sheet doesn't end the loop, so the others still load and every absent one
            // is logged in the same run.
            continue;
        }
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    }
    return all;
}

FirstScene chooseFirstScene(bool indiaTimeZone, int learnerCount, const std::string& parentEmail,
                            bool firstUse) {
    if (!indiaTimeZone) return FirstScene::Home;
    const bool noEmail = parentEmail.empty() || parentEmail == zorvanta::configuration::kEmailRemovedMarker;
    const bool newUser = noEmail && firstUse;
    // The condition groups as (no learners or new user). Two learners and no e-mail mean
    // onboarding on the first launch but home on later ones; no learners mean onboarding even with
    // an e-mail.
    return learnerCount < 1 || newUser ? FirstScene::Onboarding : FirstScene::Home;
}

FirstScene chooseFirstScene() {
    // Answered before the database and the configuration are asked, as neither can change the
    // result outside India.
    if (!isIndiaTimeZone()) return FirstScene::Home;
    StudentFacade* students = StudentFacade::getInstance();
    auto* configuration = zorvanta::configuration::AppConfiguration::getInstance();
    // Without a facade the count is 0, which leads to onboarding.
    return chooseFirstScene(true, students ? students->countAllStudents() : 0, configuration->getUserEmail(),
                            configuration->isFirstUse());
}

// The order matters: the import reads and writes the learner database, so that has to be prepared
// first, and the event goes last, once the tracker has been initialized. An error thrown by a step
// leaves the later ones undone.
void runLaunchDataSteps(engine::Application* application) {
    AppMigrator::getInstance()->migrate();
    bootstrapDatabase(false);
    EventTracker::getInstance()->initialize(application, engine::__Dictionary::create());
    importSharedConfiguration();
    raiseFirstLaunchOnce();
}

namespace {
// Returns to the foreground: while the game is away no frame is drawn, so
// they count as moments too.
std::uint64_t s_foregroundReturns = 0;
} // namespace

void waitForLockedSavesOncePerFrame() {
    // Returns a number that stays the same within one frame; 0 means that no moment can be told.
    // At 60 frames a second, a frame time of 2.0 gives 120, and after three foreground returns the
    // moment is 120 + 3 + 1 = 124. The added 1 keeps the very first frame from reading as 0.
    setDatabaseMomentSource([]() -> std::uint64_t {
        // Without a director there is no frame to tell moments by.
        if (!engine::hasEngineServices()) return 0;
        const engine::EngineServices& now = engine::services();
        if (!(now.animationInterval > 0.0f)) return 0;
        // The programs' time moves on by one animation interval a frame
        // (exactly for the first 2^24 frames, three days of play; after
        // that two frames may share a moment, which only holds a refusal
        // one frame longer).
        const auto frames = static_cast<std::uint64_t>(std::llround(now.frameTime / now.animationInterval));
        // Frames and returns only grow, so their sum grows with either.
        return frames + s_foregroundReturns + 1;
    });
}

namespace {
// Set once this process has raised "First Launch"; the usage count takes over
// from the next launch on.
bool firstLaunchRaised = false;
} // namespace

bool raiseFirstLaunchOnce() {
    // Behind another program's lock the launch is not counted (countLaunch),
    // so the launch that is counted first announces it.
    if (firstLaunchRaised || learnerDatabaseState().inMemory ||
        !zorvanta::configuration::AppConfiguration::getInstance()->isFirstUse()) {
        return false;
    }
    // Set before the post, so a handler that calls back into this function while the event is
    // being delivered can't raise it twice.
    firstLaunchRaised = true;
    engine::__Dictionary* event = zorvanta::analytics::Listener::getInstance()->createEvent(kAnalyticsEventFirstLaunch);
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationRaiseEvent, event);
    return true;
}

void forgetFirstLaunchRaised() { firstLaunchRaised = false; }

// Has to follow raiseFirstLaunchOnce and chooseFirstScene: once the launch is counted, neither
// would see a first use any more.
void countLaunch() {
    if (learnerDatabaseState().inMemory) {
        gameLog("This launch is not counted: the learner database plays on the seed in memory");
        return;
    }
    zorvanta::configuration::AppConfiguration::getInstance()->incrementUsage();
}

namespace {

// Looks at direct children only; a layer of that name nested deeper is not found.
bool hasChildNamed(const engine::Node* scene, const char* name) {
    for (const engine::Node* child : scene->getChildren()) {
        if (child && child->getName() == name) return true;
    }
    return false;
}

void popUnlessLast(engine::Director* director) {
    gameLog("BACK BUTTON: In the engine thread for popping the scene");
    // The scenes are counted when the queued call runs, not when the key was released, because the
    // stack may have changed in between.
    if (director->getSceneCount() >= 2) director->popScene();
}

} // namespace

BackKeyAction backKeyActionFor(const engine::Node* scene) {
    if (scene == nullptr) return BackKeyAction::Nothing;
    if (scene->getChildByName(kHomeLayerName) || scene->getChildByName(kOnboardingLayerName)) {
        return BackKeyAction::Nothing;
    }
    // Tested before the controls layer, so a scene showing both unpauses instead of pausing a
    // second time.
    if (hasChildNamed(scene, kPauseMenuName)) return BackKeyAction::AutoUnpause;
    if (!hasChildNamed(scene, kControlsLayerName)) return BackKeyAction::PopScene;
    return BackKeyAction::AutoPause;
}

void setUpBackKeyHandling(engine::Director* director) {
    auto* listener = engine::EventListenerKeyboard::create();
    // Acts on release, so holding the key down counts once. The handler keeps the bare director
    // pointer, which therefore has to outlive the listener.
    listener->onKeyReleased = [director](engine::EventKeyboard::KeyCode code, engine::Event*) {
        gameLog("BACK BUTTON: Key pressed");
        if (code != engine::EventKeyboard::KeyCode::KEY_BACK) return;
        engine::__NotificationCenter* notifications = engine::__NotificationCenter::getInstance();
        switch (backKeyActionFor(director->getRunningScene())) {
        case BackKeyAction::Nothing:
            break;
        case BackKeyAction::AutoUnpause:
            gameLog("BACK BUTTON: Auto Unpause");
            notifications->postNotification(kNotificationAutoUnpause);
            break;
        case BackKeyAction::PopScene:
            gameLog("BACK BUTTON: Popping the scene, since no other special handling");
            // Queued so that the running scene stays in place until the dispatch of this key event
            // is over.
            director->getScheduler()->performFunctionInEngineThread([director] { popUnlessLast(director); });
            break;
        case BackKeyAction::AutoPause:
            gameLog("BACK BUTTON: Auto Pause");
            notifications->postNotification(kNotificationAutoPause);
            break;
        }
    };
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 30);
}

void enterBackground(engine::Director* director, ZorvantaUtil* util) {
    gameLog("I am entering background@########");
    // Posted while the director is still animating, so the screens hear of the pause before the
    // frames stop.
    engine::__NotificationCenter::getInstance()->postNotification(kNotificationAutoPause);
    director->stopAnimation();
    EventTracker::getInstance()->applicationDidEnterBackground();
    util->pauseAllEffects();
}

void enterForeground(engine::Director* director, ZorvantaUtil* util) {
    gameLog("I am entering foreground@########");
    // Raised before the import below, so its saves fall in a new moment. Without it they would
    // share the moment of the last frame before leaving, and a lock refused then would count as
    // refused now.
    ++s_foregroundReturns;
    director->startAnimation();
    util->resumeAllEffects();
    EventTracker::getInstance()->applicationWillEnterForeground();
    // No unpause is posted on the way back, so a game paused by enterBackground is not resumed by
    // this function; only frames, effects and analytics are.
    importSharedConfiguration();
}
