/*
 * Checks the set of pointers, values and functions that the director publishes through services()
 * against what the director itself reports. Some tests change the director and read the published
 * set; others call the published functions and look at the effect on the director. The rest cover
 * the life of the set: creating a node starts a director when there is none, a reset withdraws the
 * texture cache, and a purge withdraws the whole set. Running scene and frame values need a frame
 * before they can be compared.
 */
#include "DirectorTestSupport.h"

#include "engine/foundation/Scheduler.h"
#include "engine/scene/Node.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/EngineServices.h"

namespace engine {
namespace testing_director {
namespace {

using ServicesTest = DirectorFixture;

TEST_F(ServicesTest, InitPublishesWhatTheDirectorOwns) {
    // Stops the test here if nothing is published, since services() may only be read while a
    // director has published its set.
    ASSERT_TRUE(hasEngineServices());
    const EngineServices& published = services();
    EXPECT_EQ(published.renderer, director->getRenderer());
    EXPECT_EQ(published.textureCache, director->getTextureCache());
    EXPECT_EQ(published.eventDispatcher, director->getEventDispatcher());
    EXPECT_EQ(published.scheduler, director->getScheduler());
    EXPECT_EQ(published.actionManager, director->getActionManager());
    // No view is set and no scene has run yet, so these two are null while the services the
    // director owns are already present.
    EXPECT_EQ(published.glView, nullptr);
    EXPECT_EQ(published.runningScene, nullptr);
    EXPECT_FLOAT_EQ(published.contentScale, 1.0f);
    ASSERT_NE(published.matrixStack, nullptr);
}

TEST_F(ServicesTest, ChangesReachThePublishedSet) {
    TestGLView* view = TestGLView::create(1024, 768, &log);
    director->setOpenGLView(view);
    EXPECT_EQ(services().glView, view);
    EXPECT_EQ(services().winSize, director->getWinSize());

    director->setContentScaleFactor(2.0f);
    EXPECT_FLOAT_EQ(services().contentScale, 2.0f);

    Scene* scene = RecordingScene::create("A", &log);
    director->runWithScene(scene);
    // The scene is published when it becomes the running one, which takes a frame.
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(services().runningScene, scene);
    // The published time is the frame count times the animation interval, not a sum of the deltas
    // passed in. Three frames at an interval of 1/30 would give 0.1.
    EXPECT_FLOAT_EQ(services().frameTime,
                    static_cast<float>(director->getTotalFrames()) * director->getAnimationInterval());
}

TEST_F(ServicesTest, TheProjectionItsEyeAndTheIntervalFollowTheDirector) {
    director->setOpenGLView(TestGLView::create(1024, 768, &log));
    EXPECT_FLOAT_EQ(services().zEye, director->getZEye());
    for (Director::Projection projection : {Director::Projection::_2D, Director::Projection::CUSTOM,
                                            Director::Projection::_3D}) {
        // Read by whoever listens for the change, such as a scene refitting its camera.
        ProjectionKind heard = ProjectionKind::CUSTOM;
        // The listener captures a local of this pass by reference, so it is removed before the
        // pass ends.
        EventListenerCustom* listener = director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_PROJECTION_CHANGED, [&heard](EventCustom*) { heard = services().projection; });
        director->setProjection(projection);
        EXPECT_EQ(services().projection, projection);
        // What the listener saw during the dispatch shows that the set is updated before the event
        // goes out, not after it.
        EXPECT_EQ(heard, projection);
        director->getEventDispatcher()->removeEventListener(listener);
    }
    director->setAnimationInterval(1.0f / 30);
    EXPECT_FLOAT_EQ(services().animationInterval, 1.0f / 30);
}

TEST_F(ServicesTest, ThePublishedFunctionsAnswerAsTheDirectorDoes) {
    TestGLView* view = TestGLView::create(1024, 768, &log);
    director->setOpenGLView(view);
    // The shapes differ, 480 / 320 = 1.5 against 1024 / 768 = 1.33, so a fit without borders crops
    // the design and the visible rectangle is not simply the whole of it.
    view->setDesignResolutionSize(480, 320, ResolutionPolicy::NO_BORDER);
    const EngineServices& published = services();
    // The first and last points of the 1024 x 768 view and one inside it.
    for (const Vec2& point : {Vec2(0, 0), Vec2(12, 34), Vec2(1023, 767)}) {
        EXPECT_EQ(published.convertToGL(point), director->convertToGL(point));
    }
    const Rect visible = published.visibleRect();
    EXPECT_EQ(visible.origin, director->getVisibleOrigin());
    EXPECT_EQ(visible.size, director->getVisibleSize());

    int heard = 0;
    EventListenerCustom* listener = EventListenerCustom::create("services_test", [&heard](EventCustom*) { ++heard; });
    published.addEventListenerWithFixedPriority(listener, 1);
    // The same event is sent twice, once with the listener in place and once after its removal, so
    // a count of one proves both published functions.
    EventCustom event("services_test");
    director->getEventDispatcher()->dispatchEvent(&event);
    published.removeEventListener(listener);
    director->getEventDispatcher()->dispatchEvent(&event);
    EXPECT_EQ(heard, 1);
    // These two are only checked for presence; calling them would reach for the device's sensor.
    EXPECT_NE(published.setAccelerometerEnabled, nullptr);
    EXPECT_NE(published.setAccelerometerInterval, nullptr);
}

TEST_F(ServicesTest, ThePublishedSceneStackIsTheDirectors) {
    director->setOpenGLView(TestGLView::create(1024, 768, &log));
    const EngineServices& published = services();
    Scene* first = RecordingScene::create("A", &log);
    director->runWithScene(first);
    director->mainLoop(1.0f / 60);

    Scene* second = RecordingScene::create("B", &log);
    published.pushScene(second);
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(published.sceneCount(), 2u);
    EXPECT_EQ(director->getRunningScene(), second);

    Scene* third = RecordingScene::create("C", &log);
    // The replace exchanges the top, A, B becoming A, C, so the count stays at two.
    published.replaceScene(third);
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(published.sceneCount(), 2u);
    EXPECT_EQ(director->getRunningScene(), third);

    published.pushScene(RecordingScene::create("D", &log));
    director->mainLoop(1.0f / 60);
    // The stack is A, C, D. Level 2 drops D alone, and the pop after it drops C and uncovers A.
    published.popToSceneStackLevel(2);
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(published.sceneCount(), 2u);
    published.popScene();
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(published.sceneCount(), 1u);
    EXPECT_EQ(director->getRunningScene(), first);

    published.pause();
    EXPECT_TRUE(director->isPaused());
    EXPECT_TRUE(published.isPaused());
    published.resume();
    EXPECT_FALSE(published.isPaused());
    const unsigned frames = director->getTotalFrames();
    // Called without mainLoop, the published drawScene still counts as exactly one frame.
    published.drawScene();
    EXPECT_EQ(director->getTotalFrames(), frames + 1);
}

TEST_F(ServicesTest, ANodeMadeWithoutADirectorStartsOne) {
    // Purging first and draining the pool afterwards follows the fixture's TearDown, so that no
    // services are left when the node is made.
    director->purgeDirector();
    director = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_FALSE(hasEngineServices());

    Node* node = Node::create();
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(hasEngineServices());
    // This lookup does not create a director, so a result here was started by Node::create.
    // TearDown looks the director up again and purges this one too.
    Director* started = Director::getInstanceIfExists();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(node->getScheduler(), started->getScheduler());
    EXPECT_EQ(node->getEventDispatcher(), started->getEventDispatcher());
}

TEST_F(ServicesTest, TheMatrixCallsOfTheDirectorWorkOnThePublishedStacks) {
    Mat4 moved;
    Mat4::createTranslation(3.0f, 4.0f, 5.0f, &moved);
    // Pushed through the director, read and popped through the published stacks: finding the
    // identity on the director's side again shows that both work on the same stack.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, moved);
    EXPECT_EQ(services().matrixStack->get(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), moved);
    services().matrixStack->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
}

TEST_F(ServicesTest, ResetWithdrawsTheTextureCacheAndThePurgeTheRest) {
    // A reset leaves the director standing with its renderer still published, so the set can be
    // read here. Only the purge below makes it unreadable.
    director->reset();
    ASSERT_TRUE(hasEngineServices());
    EXPECT_EQ(services().textureCache, nullptr);
    EXPECT_EQ(services().renderer, director->getRenderer());

    director->purgeDirector();
    director = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_FALSE(hasEngineServices());
}

#ifndef NDEBUG
// The check is a debug assertion, so with NDEBUG defined there would be no death to expect.
TEST(ServicesDeathTest, ReadingUnpublishedServicesAsserts) {
    // The director's threads may be about: the child runs the program afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // This holds because the test uses no fixture of its own and DirectorFixture leaves no
    // director behind.
    ASSERT_EQ(Director::getInstanceIfExists(), nullptr);
    EXPECT_DEATH(services(), "no director has published them");
}
#endif

} // namespace
} // namespace testing_director
} // namespace engine
