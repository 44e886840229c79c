// The demo's skeletons page drawn off-screen and read back: two walkers
// walking in place, the shirt seen through the moving lens, and the copy
// tinted with two colours.

#include "app/DemoPages.h"
#include "app/pages/SkeletonsPage.h"

#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonTwoColorBatch.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/Scene.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace engine;
using skeleton::SkeletonAnimation;

// The torso's fill in assets/demo/skeletons/walker.svg; the shirt under the
// lens is white with sky-blue stripes, full blue either way.
const Color4B kTorso(242, 155, 56, 255);

using demotest::colourDistance;

class SkeletonsPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        scene = demo::createSkeletonsPage(demo::PageContext{ENGINE_DEMO_ASSET_DIR});
        ASSERT_NE(scene, nullptr);
        for (Node* child : scene->getChildren()) {
            if (auto* node = dynamic_cast<SkeletonAnimation*>(child)) {
                walkers.push_back(node);
            }
        }
        ASSERT_EQ(walkers.size(), 2u);
        director->runWithScene(scene);
    }

    static const skBone* bone(SkeletonAnimation* walker, const char* name) {
        const skBoneData* data = skSkeletonData_findBone(walker->getSkeleton()->data, name);
        return walker->getSkeleton()->bones[static_cast<size_t>(data->index)];
    }

    // The pixel under a point of a bone of the walker, in the last frame.
    Color4B pixelOnBone(SkeletonAnimation* walker, const char* boneName, float x, float y) const {
        const skBone* bone = SkeletonsPageTest::bone(walker, boneName);
        const Vec2 local(bone->a * x + bone->b * y + bone->worldX, bone->c * x + bone->d * y + bone->worldY);
        SCOPED_TRACE(boneName);
        return pixelAt(walker->convertToWorldSpace(local));
    }

    Scene* scene = nullptr;
    std::vector<SkeletonAnimation*> walkers;
};

TEST_F(SkeletonsPageTest, TwoWalkersWalkInPlaceAndTheCopyIsTintedWithTwoColours) {
    SkeletonAnimation* plain = walkers[0];
    SkeletonAnimation* tinted = walkers[1];
    EXPECT_NE(plain->getGLProgramState(), skeleton::SkeletonTwoColorBatch::getInstance()->getTwoColorGLProgramState());
    EXPECT_EQ(tinted->getGLProgramState(), skeleton::SkeletonTwoColorBatch::getInstance()->getTwoColorGLProgramState());
    const Vec2 standing = plain->getPosition();

    std::vector<float> thighAngles;
    for (int step = 0; step < 4; ++step) {
        runFrames(8);
        SCOPED_TRACE("frame " + std::to_string((step + 1) * 8));
        // Points on the back half of the torso (y 9 of its 12), where the arm never swings:
        // the torso near the shoulders, away from the lens...
        const Color4B plainTorso = pixelOnBone(plain, "torso", 27.0f, 9.0f);
        EXPECT_LT(colourDistance(plainTorso, kTorso), 40);
        EXPECT_GT(colourDistance(pixelOnBone(tinted, "torso", 27.0f, 9.0f), plainTorso), 30);
        // ... and the shirt through the lens (a band 8 units high across the chest).
        const Color4B lens = pixelOnBone(plain, "lens", 0.0f, 9.0f);
        EXPECT_GT(lens.b, 200);
        EXPECT_GT(colourDistance(lens, kTorso), 150);
        thighAngles.push_back(bone(plain, "thighL")->rotation);
    }
    // The legs swing while the walker stays where it stands.
    EXPECT_NE(thighAngles.front(), thighAngles.back());
    EXPECT_EQ(plain->getPosition(), standing);
}

TEST_F(SkeletonsPageTest, TheLensShowsTheShirtOnlyWhereItIs) {
    SkeletonAnimation* plain = walkers[0];
    std::vector<float> places;
    for (int step = 0; step < 3; ++step) {
        runFrames(10);
        // Along the chest, 8 units from the lens's centre (it reaches 4) is plain torso;
        // towards the middle of the chest, clear of its rounded ends.
        const skBone* lens = bone(plain, "lens");
        const float away = lens->x < 16.0f ? lens->x + 8.0f : lens->x - 8.0f;
        EXPECT_LT(colourDistance(pixelOnBone(plain, "torso", away, 9.0f), kTorso), 40) << "lens at " << lens->x;
        // The band spans the chest's width: the shirt shows at both sides, near its edges.
        for (const Vec2 point : {Vec2(3.0f, 9.0f), Vec2(-3.0f, 9.0f), Vec2(3.0f, -9.0f), Vec2(-3.0f, -9.0f)}) {
            EXPECT_GT(colourDistance(pixelOnBone(plain, "lens", point.x, point.y), kTorso), 150)
                << "lens at " << lens->x << ", point " << point.x << " " << point.y;
        }
        places.push_back(lens->x);
    }
    // It moves up and down the chest by more than its own height.
    EXPECT_GT(*std::max_element(places.begin(), places.end()) - *std::min_element(places.begin(), places.end()), 4.0f);

    // The tinted copy has no lens: its shirt is plain where the walker's shows stripes.
    SkeletonAnimation* tinted = walkers[1];
    const Color4B through = pixelOnBone(plain, "lens", 0.0f, 9.0f);
    const Color4B copy = pixelOnBone(tinted, "lens", 0.0f, 9.0f);
    EXPECT_GT(colourDistance(through, copy), 100);
    EXPECT_LT(colourDistance(copy, pixelOnBone(tinted, "torso", 27.0f, 9.0f)), 40) << "the copy's plain torso";
}

} // namespace
