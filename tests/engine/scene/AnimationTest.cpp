/*
 * Checks how animations, their frames and the animation cache hold, count and copy the objects
 * they are built from. The tests cut sprite frames out of a small texture, hand them to an
 * animation or a single frame, and compare timing values or reference counts read before and after
 * a step. Counts are compared as differences, because the autorelease pool may still hold
 * references of its own. The cache is one shared instance, so the fixture destroys it after each
 * test and no test sees another's entries.
 */
#include "engine/scene/Animation.h"

#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteFrame.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace {

// Sprite frames need textures, and so a GL context.
class AnimationTest : public rendertest::GLRenderFixture {
protected:
    // The cache goes before the base teardown, so the animations it holds, and the sprite frames
    // and textures behind them, are let go while the fixture is still set up.
    void TearDown() override {
        AnimationCache::destroyInstance();
        rendertest::GLRenderFixture::TearDown();
    }

    // count frames of one texture, frame i at x = 2i.
    Vector<SpriteFrame*> makeSpriteFrames(int count) {
        Texture2D* texture = makeTexture(Color4B::WHITE, 16);
        Vector<SpriteFrame*> frames;
        for (int i = 0; i < count; ++i) {
            frames.pushBack(SpriteFrame::createWithTexture(texture, Rect(2.0f * i, 0, 2, 2), false,
                                                           Vec2(0, 0), Size(2, 2)));
        }
        return frames;
    }
};

TEST_F(AnimationTest, SpriteFramesBecomeOneUnitFramesInOrder) {
    const Vector<SpriteFrame*> spriteFrames = makeSpriteFrames(4);
    // Four frames of one unit each, at 0.1 seconds a unit, make a duration of 4 * 0.1 = 0.4.
    Animation* animation = Animation::createWithSpriteFrames(spriteFrames, 0.1f, 3);
    ASSERT_NE(animation, nullptr);

    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), 0.1f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.4f);
    EXPECT_EQ(animation->getLoops(), 3u);
    EXPECT_FALSE(animation->getRestoreOriginalFrame());
    // Fatal on a wrong size, because the loop below indexes four entries.
    ASSERT_EQ(animation->getFrames().size(), 4);
    for (ssize_t i = 0; i < 4; ++i) {
        AnimationFrame* frame = animation->getFrames().at(i);
        EXPECT_EQ(frame->getSpriteFrame(), spriteFrames.at(i)) << i;
        EXPECT_FLOAT_EQ(frame->getDelayUnits(), 1.0f) << i;
        EXPECT_TRUE(frame->getUserInfo().empty()) << i;
    }
}

TEST_F(AnimationTest, AnimationFramesAreSharedAndTheirUnitsSummed) {
    const Vector<SpriteFrame*> spriteFrames = makeSpriteFrames(3);
    // The units sum to 1 + 2.5 + 0.5 = 4, and at 0.2 seconds a unit the duration is 0.8.
    const float units[] = {1.0f, 2.5f, 0.5f};
    Vector<AnimationFrame*> frames;
    for (ssize_t i = 0; i < 3; ++i) {
        frames.pushBack(AnimationFrame::create(spriteFrames.at(i), units[i], ValueMap()));
    }
    // Read once the local vector holds its reference, so the one reference added later is the
    // animation's.
    const unsigned int countBefore = frames.at(1)->getReferenceCount();

    Animation* animation = Animation::create(frames, 0.2f, 2);
    ASSERT_NE(animation, nullptr);
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 4.0f);
    EXPECT_FLOAT_EQ(animation->getDuration(), 0.8f);
    EXPECT_EQ(animation->getLoops(), 2u);
    EXPECT_EQ(animation->getFrames().at(1), frames.at(1));
    EXPECT_EQ(frames.at(1)->getReferenceCount(), countBefore + 1);

    // The sprite frame is wrapped in a new frame of one unit, which takes the total from 4 to 5.
    animation->addSpriteFrame(spriteFrames.at(0));
    EXPECT_FLOAT_EQ(animation->getTotalDelayUnits(), 5.0f);
    EXPECT_EQ(animation->getFrames().back()->getSpriteFrame(), spriteFrames.at(0));
}

TEST_F(AnimationTest, CloneSharesFramesAndKeepsTheRestoreFlag) {
    Animation* animation = Animation::createWithSpriteFrames(makeSpriteFrames(2), 0.25f, 4);
    animation->setRestoreOriginalFrame(true);
    AnimationFrame* first = animation->getFrames().at(0);
    const unsigned int countBefore = first->getReferenceCount();

    Animation* copy = animation->clone();
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, animation);
    // The clone is shallow at this level: both animations point at the same frame objects, so a
    // change made to a frame through one shows in the other.
    EXPECT_EQ(copy->getFrames().at(0), first);
    EXPECT_EQ(copy->getFrames().at(1), animation->getFrames().at(1));
    EXPECT_EQ(first->getReferenceCount(), countBefore + 1);
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getDelayPerUnit(), 0.25f);
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 2.0f);
    EXPECT_EQ(copy->getLoops(), 4u);
}

TEST_F(AnimationTest, FrameCloneCopiesTheSpriteFrameAndUserInfo) {
    // The temporary vector is gone after this statement, and the sprite frame lives on through the
    // pool. Frame 2 starts at x = 4, so the rectangle compared below is not one that starts at
    // zero.
    SpriteFrame* spriteFrame = makeSpriteFrames(3).at(2);
    ValueMap info;
    info["sound"] = Value("step.wav");
    AnimationFrame* frame = AnimationFrame::create(spriteFrame, 1.5f, info);

    AnimationFrame* copy = frame->clone();
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->getSpriteFrame(), nullptr);
    // Unlike an animation's clone, a frame's clone gets a sprite frame of its own, while the
    // texture behind it stays shared.
    EXPECT_NE(copy->getSpriteFrame(), spriteFrame);
    EXPECT_EQ(copy->getSpriteFrame()->getRectInPixels(), spriteFrame->getRectInPixels());
    EXPECT_EQ(copy->getSpriteFrame()->getTexture(), spriteFrame->getTexture());
    EXPECT_FLOAT_EQ(copy->getDelayUnits(), 1.5f);
    EXPECT_EQ(copy->getUserInfo().at("sound").asString(), "step.wav");

    // The copy's info is its own.
    copy->getUserInfo()["sound"] = Value("other.wav");
    EXPECT_EQ(frame->getUserInfo().at("sound").asString(), "step.wav");
}

TEST_F(AnimationTest, FrameHoldsOneReferenceToItsSpriteFrame) {
    const Vector<SpriteFrame*> spriteFrames = makeSpriteFrames(2);
    SpriteFrame* a = spriteFrames.at(0);
    SpriteFrame* b = spriteFrames.at(1);
    AnimationFrame* frame = AnimationFrame::create(a, 1.0f, ValueMap());
    // Must come before the pool is cleared, or the pool's release would be the last one and
    // destroy the frame.
    frame->retain();
    // Only the test's own references are left.
    PoolManager::getInstance()->getCurrentPool()->clear();
    ASSERT_EQ(frame->getReferenceCount(), 1u);
    // The frame already holds a, so its reference is taken off to get the count without it; b is
    // not held by the frame yet and needs no correction.
    const unsigned int countA = a->getReferenceCount() - 1;
    const unsigned int countB = b->getReferenceCount();

    EXPECT_EQ(a->getReferenceCount(), countA + 1);
    frame->setSpriteFrame(b);
    EXPECT_EQ(a->getReferenceCount(), countA);
    EXPECT_EQ(b->getReferenceCount(), countB + 1);
    // Setting the sprite frame already held must neither add a reference nor drop one.
    frame->setSpriteFrame(b);
    EXPECT_EQ(b->getReferenceCount(), countB + 1);
    // This is the last reference, so the frame is destroyed and lets go of b.
    frame->release();
    EXPECT_EQ(b->getReferenceCount(), countB);
}

TEST_F(AnimationTest, CacheFindsAnimationsByNameAndHoldsThem) {
    AnimationCache* cache = AnimationCache::getInstance();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);

    Animation* walk = Animation::createWithSpriteFrames(makeSpriteFrames(2), 0.1f, 1);
    Animation* run = Animation::createWithSpriteFrames(makeSpriteFrames(2), 0.05f, 1);
    const unsigned int walkCount = walk->getReferenceCount();
    cache->addAnimation(walk, "walk");
    EXPECT_EQ(cache->getAnimation("walk"), walk);
    EXPECT_EQ(walk->getReferenceCount(), walkCount + 1);
    EXPECT_EQ(cache->getAnimation("run"), nullptr);

    // Another animation under the same name replaces (and lets go of) the first.
    cache->addAnimation(run, "walk");
    EXPECT_EQ(cache->getAnimation("walk"), run);
    EXPECT_EQ(walk->getReferenceCount(), walkCount);
    // A null animation is ignored: it neither replaces the stored entry nor removes it.
    cache->addAnimation(nullptr, "walk");
    EXPECT_EQ(cache->getAnimation("walk"), run);

    cache->removeAnimation("walk");
    // Removing a name that was never added does nothing.
    cache->removeAnimation("never there");
    EXPECT_EQ(cache->getAnimation("walk"), nullptr);
}

TEST_F(AnimationTest, DestroyingTheCacheReleasesItsAnimations) {
    Animation* walk = Animation::createWithSpriteFrames(makeSpriteFrames(1), 0.1f, 1);
    walk->retain();
    const unsigned int count = walk->getReferenceCount();
    AnimationCache::getInstance()->addAnimation(walk, "walk");

    AnimationCache::destroyInstance();
    EXPECT_EQ(walk->getReferenceCount(), count);
    // Asking for the instance after destruction builds a new, empty cache.
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);

    // The director's reset drops the cache too.
    AnimationCache::getInstance()->addAnimation(walk, "walk");
    Director::getInstance()->purgeDirector();
    EXPECT_EQ(walk->getReferenceCount(), count);
    EXPECT_EQ(AnimationCache::getInstance()->getAnimation("walk"), nullptr);
    walk->release();
}

} // namespace
} // namespace engine
