#include "DirectorTestSupport.h"

#include "engine/foundation/Scheduler.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/shell/EngineServices.h"

namespace engine {
namespace testing_director {
namespace {

using ServicesTest = DirectorFixture;

TEST_F(ServicesTest, InitPublishesWhatTheDirectorOwns) {
    ASSERT_TRUE(hasEngineServices());
    const EngineServices& published = services();
    EXPECT_EQ(published.renderer, director->getRenderer());
    EXPECT_EQ(published.textureCache, director->getTextureCache());
    EXPECT_EQ(published.eventDispatcher, director->getEventDispatcher());
    EXPECT_EQ(published.scheduler, director->getScheduler());
    EXPECT_EQ(published.actionManager, director->getActionManager());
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
    director->mainLoop(1.0f / 60);
    EXPECT_EQ(services().runningScene, scene);
    EXPECT_FLOAT_EQ(services().frameTime,
                    static_cast<float>(director->getTotalFrames()) * director->getAnimationInterval());
}

TEST_F(ServicesTest, TheMatrixCallsOfTheDirectorWorkOnThePublishedStacks) {
    Mat4 moved;
    Mat4::createTranslation(3.0f, 4.0f, 5.0f, &moved);
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, moved);
    EXPECT_EQ(services().matrixStack->get(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), moved);
    services().matrixStack->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    EXPECT_EQ(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
}

TEST_F(ServicesTest, ResetWithdrawsTheTextureCacheAndThePurgeTheRest) {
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
TEST(ServicesDeathTest, ReadingUnpublishedServicesAsserts) {
    // The director's threads may be about: the child runs the program afresh.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ASSERT_EQ(Director::getInstanceIfExists(), nullptr);
    EXPECT_DEATH(services(), "no director has published them");
}
#endif

} // namespace
} // namespace testing_director
} // namespace engine
