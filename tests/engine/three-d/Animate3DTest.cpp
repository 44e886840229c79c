// The animation action on plain nodes and on a sprite that has a skeleton
// but no meshes: which curves drive what, cross-fades, reversal, sampling
// quality and the fade bookkeeping. No GL.

#include "engine/actions/ActionManager.h"
#include "engine/three-d/Animate3D.h"
#include "engine/three-d/Skeleton3D.h"
#include "engine/three-d/Sprite3D.h"
#include "tests/engine/actions/CoreActionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace engine {
namespace {

using core_actions_test::DirectorFixture;

// A clip built from key records in code.
class CodeClip : public Animation3D {
public:
    static CodeClip* create(const AnimationSourceData& data) {
        auto* clip = new CodeClip();
        clip->init(data);
        // Autoreleased, so the caller owns no reference and has to retain the clip to keep it past
        // the next clearing of the pool.
        clip->autorelease();
        return clip;
    }
};

// A sprite whose model is only a skeleton: nothing to upload, so no GL.
class SkeletonSprite : public Sprite3D {
public:
    static SkeletonSprite* create(const std::vector<NodeData*>& bones) {
        auto* sprite = new SkeletonSprite();
        sprite->init();
        // An empty list leaves the sprite without any skeleton, a case of its own in the tests
        // below.
        if (!bones.empty()) {
            sprite->_skeleton = Skeleton3D::create(bones);
            // The member is assigned directly here, so the sprite's reference is taken by hand;
            // the autorelease pool could otherwise take the skeleton away.
            sprite->_skeleton->retain();
        }
        sprite->autorelease();
        return sprite;
    }
};

// Translation x runs from 0 to 10 over the clip for every named curve.
AnimationSourceData sliding(const std::vector<std::string>& names, float seconds = 1.0f) {
    AnimationSourceData data;
    data.totalTime = seconds;
    for (const std::string& name : names) {
        Vec3KeyFrame first;
        Vec3KeyFrame last;
        // Key times are fractions of the clip, not seconds, so the last key is at 1 whatever the
        // length. The first key keeps its defaults, and the tests count on x being 10 times the
        // fraction when interpolated.
        last.time = 1.0f;
        last.value = Vec3(10, 0, 0);
        data.translationKeys[name] = {first, last};
    }
    return data;
}

// Supplies the data for two bones, A and B, neither the parent of the other. Tests either start
// and update an action themselves, passing fractions of the clip, or let the action manager step
// it in seconds.
class Animate3DTest : public DirectorFixture {
protected:
    void SetUp() override {
        DirectorFixture::SetUp();
        auto* a = new NodeData();
        a->id = "A";
        auto* b = new NodeData();
        b->id = "B";
        bones.skeleton = {a, b};
    }

    // The translation x the action wrote into the bone this frame.
    static float writtenX(const Bone3D* bone, const Animate3D* action) {
        // A bone keeps blend states of several actions side by side, told apart by the action's
        // address as tag.
        for (const Bone3D::BoneBlendState& state : bone->getBlendStates()) {
            if (state.tag == action) {
                return state.localTranslate.x;
            }
        }
        // Outside the 0 to 10 that the clips produce, so a missing entry cannot be mistaken for a
        // sampled value.
        return -1.0f;
    }

    // Runs the action on the sprite as a running scene would: unpaused.
    void run(Sprite3D* sprite, Animate3D* action) {
        sprite->runAction(action);
        // The sprite is in no running scene; left paused, it would not be advanced by the
        // manager's updates.
        manager->resumeTarget(sprite);
    }

    static Animate3D* high(Animate3D* action) {
        // Needed wherever a test expects a value between two keys: the default low quality would
        // give 0 or 10 and nothing between.
        action->setQuality(Animate3DQuality::QualityHigh);
        return action;
    }

    NodeDatas bones;
};

TEST_F(Animate3DTest, OnASpriteBonesAreDrivenByNameAndOtherCurvesThroughChildNodes) {
    SkeletonSprite* sprite = kept(SkeletonSprite::create(bones.skeleton));
    Node* c = Node::create();
    c->setName("C");
    sprite->addChild(c);
    // Two names match bones and C matches the child node; "nobody" matches neither and must be
    // dropped without a trace.
    Animate3D* action = high(Animate3D::create(CodeClip::create(sliding({"A", "B", "C", "nobody"}))));
    action->startWithTarget(sprite);
    Skeleton3D* skeleton = sprite->getSkeleton();
    EXPECT_EQ(action->getBoneCurves().size(), 2u);
    EXPECT_EQ(action->getBoneCurves().count(skeleton->getBoneByName("A")), 1u);
    EXPECT_EQ(action->getBoneCurves().count(skeleton->getBoneByName("B")), 1u);
    ASSERT_EQ(action->getNodeCurves().size(), 1u);
    EXPECT_EQ(action->getNodeCurves().begin()->first, c);

    action->update(0.5f);
    EXPECT_FLOAT_EQ(writtenX(skeleton->getBoneByName("A"), action), 5.0f);
    // Element 12 is the x translation of a column-major matrix. A node curve changes the node's
    // transform, whereas a bone curve is read back from the bone's blend state.
    EXPECT_FLOAT_EQ(c->getNodeToParentTransform().m[12], 5.0f);
    // The action was started without the manager, so the test stops it itself; that takes its
    // entry out of the tables kept per target.
    action->stop();
}

TEST_F(Animate3DTest, WhatACurveDrivesDependsOnTheTarget) {
    struct Case {
        const char* name;
        // A function rather than a node, so that each target is created in its own round of the
        // loop and passed to kept at once.
        std::function<Node*()> target;
        size_t boneCurves;
        size_t nodeCurves;
    };
    const std::vector<Case> cases = {
        {"a sprite without skeleton maps nothing",
         [] {
             SkeletonSprite* sprite = SkeletonSprite::create({});
             Node* a = Node::create();
             // The child's name matches a curve, yet nothing is mapped: without a skeleton, a
             // sprite does not fall back to its children.
             a->setName("A");
             sprite->addChild(a);
             return sprite;
         },
         0, 0},
        {"a plain node maps itself and descendants by name",
         [] {
             Node* root = Node::create();
             root->setName("A");
             Node* child = Node::create();
             // The node between root and B has no name, so the search has to go on below nodes
             // that match nothing.
             Node* grandChild = Node::create();
             grandChild->setName("B");
             child->addChild(grandChild);
             root->addChild(child);
             return root;
         },
         0, 2},
    };
    for (const Case& c : cases) {
        Node* target = kept(c.target());
        Animate3D* action = Animate3D::create(CodeClip::create(sliding({"A", "B"})));
        action->startWithTarget(target);
        EXPECT_EQ(action->getBoneCurves().size(), c.boneCurves) << c.name;
        EXPECT_EQ(action->getNodeCurves().size(), c.nodeCurves) << c.name;
        action->stop();
    }
}

TEST_F(Animate3DTest, ASecondClipCrossFadesWithTheFirstOverATenthOfASecond) {
    SkeletonSprite* sprite = kept(SkeletonSprite::create(bones.skeleton));
    Animate3D* first = high(Animate3D::create(CodeClip::create(sliding({"A"}, 1.0f))));
    Animate3D* second = high(Animate3D::create(CodeClip::create(sliding({"A"}, 1.0f))));
    run(sprite, first);
    // The zero step uses up the first tick; the next one brings the clip to 0.3, so it is still
    // playing when the second action arrives.
    manager->update(0.0f);
    manager->update(0.3f);
    EXPECT_EQ(Animate3D::getRunningAction(sprite), first);

    run(sprite, second);
    // Starting the second action moves the first from running to fading out. Neither counts as
    // running during the fade, and the weights start from 1 and 0, so the pose does not jump.
    EXPECT_EQ(first->getState(), Animate3DState::FadeOut);
    EXPECT_FLOAT_EQ(first->getWeight(), 1.0f);
    EXPECT_EQ(second->getState(), Animate3DState::FadeIn);
    EXPECT_FLOAT_EQ(second->getWeight(), 0.0f);
    EXPECT_EQ(Animate3D::getFadeOutAction(sprite), first);
    EXPECT_EQ(Animate3D::getFadeInAction(sprite), second);
    EXPECT_EQ(Animate3D::getRunningAction(sprite), nullptr);

    // The manager may drop its reference once an action stops, so the test holds both until its
    // last checks.
    first->retain();
    second->retain();
    // The new action's first tick shows 0 and its second only stores the
    // time: the weights move from the third update on, 0.02 s at a time.
    std::vector<float> secondWeights;
    for (int frame = 0; frame < 8; ++frame) {
        manager->update(0.02f);
        secondWeights.push_back(second->getWeight());
    }
    // A step of 0.02 s is a fifth of the 0.1 s fade, hence 0.2 per update from the third on. The
    // last entry checks that the weight stays at 1.
    const std::vector<float> expected = {0.0f, 0.0f, 0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(secondWeights[i], expected[i], 1e-4f) << "frame " << i;
    }
    EXPECT_EQ(second->getState(), Animate3DState::Running);
    EXPECT_EQ(Animate3D::getRunningAction(sprite), second);
    EXPECT_EQ(Animate3D::getFadeInAction(sprite), nullptr);
    EXPECT_EQ(Animate3D::getFadeOutAction(sprite), nullptr);
    // The first faded out and stopped itself: the manager no longer runs it.
    EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 1);
    first->release();
    second->release();
}

TEST_F(Animate3DTest, AFadingOutActionThatStopsItselfOutlivesItsOwnUpdate) {
    // Only the action manager holds the fading action: its self-stop must not
    // free it while its update is still running (ASan would report it),
    // whether the manager steps it or its update is called from outside.
    struct Case {
        const char* name;
        bool byManager;
    };
    for (const Case& c : std::vector<Case>{{"stepped by the manager", true}, {"updated directly", false}}) {
        SkeletonSprite* sprite = kept(SkeletonSprite::create(bones.skeleton));
        run(sprite, high(Animate3D::create(CodeClip::create(sliding({"A"})))));
        manager->update(0.0f);
        manager->update(0.1f);
        run(sprite, high(Animate3D::create(CodeClip::create(sliding({"A"})))));
        if (c.byManager) {
            for (int frame = 0; frame < 10; ++frame) {
                // Ten steps make 0.5 s: well past the fade, but short of the one-second clip, so
                // the new action is still there to be counted.
                manager->update(0.05f);
                endFrame();
            }
        } else {
            Animate3D* fading = Animate3D::getFadeOutAction(sprite);
            ASSERT_NE(fading, nullptr) << c.name;
            // Between the two calls the fraction moves by 0.3, which is 0.3 s of a one-second
            // clip. That exceeds the tenth of a second a fade takes, so the action has stopped
            // itself by the end of the second call.
            fading->update(0.2f);
            fading->update(0.5f);
        }
        // The one left is the newer action; the faded one has gone from both the manager and the
        // fade-out table.
        EXPECT_EQ(manager->getNumberOfRunningActionsInTarget(sprite), 1) << c.name;
        EXPECT_EQ(Animate3D::getFadeOutAction(sprite), nullptr) << c.name;
    }
}

TEST_F(Animate3DTest, StartingTheRunningActionAgainKeepsItsStateAndWeight) {
    Node* node = kept(Node::create());
    // The node has no name to match the curve "x", so only state and weight are at stake here.
    Animate3D* action = Animate3D::create(CodeClip::create(sliding({"x"})));
    action->startWithTarget(node);
    // Neither 0 nor 1, the weights a start assigns, so a reset by the second start would show. The
    // action must not cross-fade with itself either.
    action->setWeight(0.5f);
    action->startWithTarget(node);
    EXPECT_EQ(action->getState(), Animate3DState::Running);
    EXPECT_FLOAT_EQ(action->getWeight(), 0.5f);
    action->stop();
}

TEST_F(Animate3DTest, ReversedActionsPlayTheClipBackwards) {
    SkeletonSprite* sprite = kept(SkeletonSprite::create(bones.skeleton));
    Animate3D* forward = high(Animate3D::create(CodeClip::create(sliding({"A"}))));
    // The quality is set on the reversed action itself, as that is the one sampled.
    Animate3D* reversed = high(forward->reverse());
    Animate3D* again = reversed->reverse();
    EXPECT_TRUE(reversed->getPlayBack());
    EXPECT_FALSE(again->getPlayBack());
    Bone3D* a = sprite->getSkeleton()->getBoneByName("A");
    reversed->startWithTarget(sprite);
    // A quarter of the way through, backwards, is fraction 0.75 of the clip, so x is 7.5.
    reversed->update(0.25f);
    EXPECT_FLOAT_EQ(writtenX(a, reversed), 7.5f);
    reversed->stop();
}

TEST_F(Animate3DTest, QualityChoosesHowCurvesAreSampled) {
    struct Case {
        Animate3DQuality quality;
        float at;
        float x; // -1: nothing written
    };
    // High quality interpolates, giving 3 at 0.3. Low takes a key as it stands: at 0.3 the one at
    // 0, at 0.7 the one at 1. None leaves no blend state for the action, so writtenX returns its
    // -1.
    const std::vector<Case> cases = {
        {Animate3DQuality::QualityHigh, 0.3f, 3.0f},
        {Animate3DQuality::QualityLow, 0.3f, 0.0f},
        {Animate3DQuality::QualityLow, 0.7f, 10.0f},
        {Animate3DQuality::QualityNone, 0.7f, -1.0f},
    };
    for (const Case& c : cases) {
        // A new sprite each time gives each case new bones, with no blend state from the previous
        // quality.
        SkeletonSprite* sprite = kept(SkeletonSprite::create(bones.skeleton));
        Animate3D* action = Animate3D::create(CodeClip::create(sliding({"A"})));
        action->setQuality(c.quality);
        action->startWithTarget(sprite);
        action->update(c.at);
        EXPECT_FLOAT_EQ(writtenX(sprite->getSkeleton()->getBoneByName("A"), action), c.x)
            << static_cast<int>(c.quality) << " at " << c.at;
        action->stop();
    }
}

TEST_F(Animate3DTest, NewActionsTakeTheConfiguredLowQuality) {
    Animate3D* action = Animate3D::create(CodeClip::create(sliding({"A"})));
    EXPECT_EQ(action->getQuality(), Animate3DQuality::QualityLow);
}

TEST_F(Animate3DTest, StoppingRemovesOnlyTheActionsOwnEntries) {
    Node* node = kept(Node::create());
    Animate3D* first = Animate3D::create(CodeClip::create(sliding({"x"})));
    Animate3D* second = Animate3D::create(CodeClip::create(sliding({"x"})));
    first->startWithTarget(node);
    // With the first action already running on the node, this start puts the first into the
    // fade-out table and the second into the fade-in table.
    second->startWithTarget(node);
    first->retain();
    // Both tables are looked up by target, so stopping must clear an entry only if it holds the
    // stopping action; the first one's entry for the same node has to survive.
    second->stop();
    EXPECT_EQ(Animate3D::getFadeInAction(node), nullptr);
    EXPECT_EQ(Animate3D::getFadeOutAction(node), first);
    first->stop();
    EXPECT_EQ(Animate3D::getFadeOutAction(node), nullptr);
    // Still empty: the first left the running table when its fade began, and the second was
    // stopped before its fade could finish.
    EXPECT_EQ(Animate3D::getRunningAction(node), nullptr);
    first->release();
}

} // namespace
} // namespace engine
