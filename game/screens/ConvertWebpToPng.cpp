/*
 * Runs the onboarding, from its backdrop to the home screen. The outer layer draws the scenery and
 * puts an IntroLayer on top, which waits for the settings notification before it looks at the
 * learners. With an active learner it goes straight on, otherwise it shows the learner list.
 * Choosing a learner leads to the e-mail page, or past it when an address is already stored. Both
 * ways end in a slide-out, after which the intro tells its parent to finish and the scene is
 * replaced by home.
 */
#include "game/screens/ConvertWebpToPng.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/Scheduler.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/AppConfiguration.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/ConfigurationKeys.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ServerSettings.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/screens/Home.h"

#include <cassert>

// --- the onboarding layer ----------------------------------------------------------

engine::Scene* ConvertWebpToPng::createScene() {
    engine::Scene* scene = engine::Scene::create();
    ConvertWebpToPng* layer = ConvertWebpToPng::create();
    // Either part failing gives null, so a caller never receives a scene without its layer.
    if (scene == nullptr || layer == nullptr) return nullptr;
    scene->addChild(layer);
    return scene;
}

ConvertWebpToPng* ConvertWebpToPng::create() { return createAutoreleased<ConvertWebpToPng>(); }

bool ConvertWebpToPng::init() {
    if (!ZorvantaLayerBase::init()) return false;
    _finished = false;
    setName("convertWebPToPngLayer"); // kept word for word: the back key looks for it
    return true;
}

void ConvertWebpToPng::onEnter() {
    ZorvantaLayerBase::onEnter();
    gameLog("Converting onEnter");
    setBackgroundImage(engine::__String::create(Home::kBackgroundFile), 2);
    if (engine::Sprite* land = engine::Sprite::create(Home::kLandFile)) {
        const engine::Size size = getVisibleSize();
        // Stretches the strip to the screen's width: one 500 wide on a 1000 wide screen is scaled
        // by 2. The check keeps a picture of zero width from causing a division by zero.
        if (land->getContentSize().width > 0) land->setScale(size.width / land->getContentSize().width);
        land->setPosition(engine::Vec2(size.width / 2, size.height / 4));
        land->setName(Home::kLandName);
        addChild(land, 0);
    } else {
        gameLog("The onboarding's land strip %s is missing", Home::kLandFile);
    }
    playDefaultBackgroundMusic();
    if (IntroLayer* intro = IntroLayer::create()) addChild(intro, kIntroZ);
    setTouchEnabled(true);
    raiseFirstLaunchOnce();
}

void ConvertWebpToPng::finishIntro() {
    // Has to be set before going home, which returns at once while the flag is false.
    _finished = true;
    goHome();
}

void ConvertWebpToPng::goHome() {
    if (!_finished) return;
    engine::Scene* home = Home::createScene(true);
    // On failure the onboarding scene stays up. The flag remains set, so a further call may try
    // again.
    if (!home) {
        gameLog("The home screen could not be built after the onboarding");
        return;
    }
    // The new-learner mark is set before the scene is handed over. If no child called "Home" is
    // found, the scene is still shown, just without the mark.
    if (auto* layer = dynamic_cast<Home*>(home->getChildByName("Home"))) layer->setNewStudent(true);
    engine::services().replaceScene(home);
}

// --- the flow ----------------------------------------------------------------------

IntroLayer* IntroLayer::create() { return createAutoreleased<IntroLayer>(); }

IntroLayer::~IntroLayer() { gameLog("Intro Layer Destroyed!"); }

void IntroLayer::onEnter() {
    ZorvantaLayerBase::onEnter();
    // The observer is registered before the refresh call below, so a notification posted during
    // that call is not missed.
    engine::__NotificationCenter::getInstance()->addObserver(
        this, ENG_CALLFUNCO_SELECTOR(IntroLayer::onRemoteSettingsAvailable),
        ServerSettings::kNotificationSettingsAvailable, nullptr);
    ServerSettings::getInstance()->onSettingsRefreshed();
}

void IntroLayer::onExit() {
    ZorvantaLayerBase::onExit();
    // Covers a layer that leaves before the settings arrive. After a notification the handler has
    // already removed the observer.
    engine::__NotificationCenter::getInstance()->removeObserver(this, ServerSettings::kNotificationSettingsAvailable);
    gameLog("Exiting Intro Layer!");
}

// The learner step runs on the engine thread after the notification, and
// only while the layer is still on the stage.
void IntroLayer::onRemoteSettingsAvailable(engine::Ref*) {
    // One notification is enough. Staying registered would let a later settings refresh start the
    // learner step again.
    engine::__NotificationCenter::getInstance()->removeObserver(this, ServerSettings::kNotificationSettingsAvailable);
    engine::Scheduler* scheduler = engine::services().scheduler;
    assert(scheduler && "the director owns the scheduler");
    // The captured reference keeps the layer alive until the queued function has run, even if its
    // parent lets go of it in between.
    auto self = holdReference(this);
    scheduler->performFunctionInEngineThread([self]() {
        if (!self->isRunning()) return;
        StudentFacade* students = StudentFacade::getInstance();
        StudentModel* active = Session::getInstance()->getActiveStudent();
        // Both are needed: with two stored learners but none active, the list is shown.
        if (students && students->countAllStudents() > 0 && active) {
            self->onStudentSelected(active);
        } else {
            self->showAddLearner();
        }
        self->setTouchEnabled(true);
    });
}

void IntroLayer::showAddLearner() {
    setPosition(engine::Vec2(0, 0));
    SelectUserLayer* list = SelectUserLayer::createEmbedded(this, LocalizationSystem::localize("Add Learner"));
    if (!list) return;
    list->setEmbedded(true);
    // The tag is how the list is found and removed once a learner is selected.
    addChild(list, kLearnerListZ, kLearnerListTag);
}

void IntroLayer::onStudentSelected(StudentModel* student) {
    Session::getInstance()->setActiveStudent(student);
    EventTracker::getInstance()->trackEvent(engine::__String::create("Setup"),
                                            engine::__String::create("LoginStudent"), nullptr);
    // Has no effect when the learner was already active, since the list was then never added.
    removeChildByTag(kLearnerListTag, true);
    const std::string email = zorvanta::configuration::AppConfiguration::getInstance()->getUserEmail();
    // The removed marker counts as no address, so a learner setup with it still gets the e-mail
    // page, just as with an empty one.
    if (!email.empty() && email != zorvanta::configuration::kEmailRemovedMarker) {
        endAndExit();
        return;
    }
    OnboardingEmailCaptureStrategy* strategy = OnboardingEmailCaptureStrategy::create();
    EmailCaptureLayer* page = EmailCaptureLayer::create(strategy);
    if (!page) {
        gameLog("The e-mail page could not be made; the onboarding goes on without it");
        endAndExit();
        return;
    }
    page->setContentSize(getVisibleSize());
    page->setPosition(engine::Vec2(0, 0));
    page->setCompletionTarget(this);
    // Completing the page leads to the same exit as skipping it.
    page->setCompletionSelector(static_cast<SEL_CallFunc>(&IntroLayer::endAndExit));
    addChild(page, 0, kEmailPageTag);
}

void IntroLayer::detachEmailCapture() {
    auto* page = dynamic_cast<EmailCaptureLayer*>(getChildByTag(kEmailPageTag));
    if (!page) return;
    // The target is cleared before the page is told to pause, so nothing the page does from here
    // on can call back into the exit through it.
    page->setCompletionTarget(nullptr);
    page->onBeforePause();
}

void IntroLayer::endAndExit() {
    detachEmailCapture();
    const float W = getVisibleSize().width;
    auto self = holdReference(this);
    // Move and fade run together, and the callback follows when both are done. With a width of
    // 1000 the layer ends at x -3000. The reference held by the callback keeps the layer alive
    // while its parent replaces the scene.
    runAction(engine::Sequence::create(
        engine::Spawn::create(engine::MoveTo::create(kSlideOutSeconds, engine::Vec2(-3 * W, 0)),
                              engine::FadeOut::create(kSlideOutSeconds), nullptr),
        engine::CallFunc::create([self]() {
            if (auto* onboarding = dynamic_cast<ConvertWebpToPng*>(self->getParent())) onboarding->finishIntro();
        }),
        nullptr));
}

OnboardingEmailCaptureStrategy* OnboardingEmailCaptureStrategy::create() {
    return createAutoreleased<OnboardingEmailCaptureStrategy>();
}
