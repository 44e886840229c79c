// The particle-scripts page's column of solid and strip renderers run
// headless: comets with ribbon trails, a beam, boxes, spheres and model
// particles, each compiled from its script and showing beside its system.

#include "app/DemoPages.h"
#include "app/pages/ParticleScriptsPage.h"

#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSBeamRender.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRibbonTrailRender.h"
#include "engine/scripted-particles/PSShapeRenders.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using namespace engine;

// Opens the page afresh for each test, reaches a system through the scene node named after its
// script, and judges drawing by reading pixels back from the rendered view. The helpers depend on
// SetUp having filled scene, and the pixel counts mean something only after frames have been run.
class ParticleScriptsShapesTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so without
        // this check the page would still be opened.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        scene = showPage("particle-scripts", ENGINE_DEMO_ASSET_DIR);
        ASSERT_NE(scene, nullptr);
    }

    // Gives null when the node is missing, is not a particle system or has no particle system as
    // its first child, so callers assert before using it.
    PSParticleSystem3D* techniqueOf(const std::string& script) const {
        // The technique is the root's first child (a ribbon trail's nodes follow it).
        auto* root = dynamic_cast<PSParticleSystem3D*>(scene->getChildByName("shapes:" + script));
        return root && root->getChildrenCount() >= 1
                   ? dynamic_cast<PSParticleSystem3D*>(root->getChildren().at(0))
                   : nullptr;
    }

    // Lit pixels of the last frame in the square of half-size radius around
    // point, the part of it inside the frame.
    int litAround(const Vec3& point, int radius) const {
        const float width = static_cast<float>(view->getPlatformView()->getWidth());
        const float height = static_cast<float>(view->getPlatformView()->getHeight());
        int lit = 0;
        // Samples every second pixel both ways: a radius of 40 gives at most 41 x 41 = 1681
        // samples, so the result counts samples, not all lit pixels.
        for (int dy = -radius; dy <= radius; dy += 2) {
            for (int dx = -radius; dx <= radius; dx += 2) {
                const Vec2 at(point.x + dx, point.y + dy);
                if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height) {
                    continue;
                }
                const Color4B c = pixelAt(at);
                // The channels are summed, so (30, 30, 30) at exactly 90 is still dark and (31,
                // 30, 30) counts as lit.
                lit += c.r + c.g + c.b > 90 ? 1 : 0;
            }
        }
        return lit;
    }

    Scene* scene = nullptr;
};

TEST_F(ParticleScriptsShapesTest, EveryShapeScriptRunsWithItsRendererAndShows) {
    runFrames(90);
    struct Case {
        const char* script;
        // A dynamic_cast of a null renderer yields null, so a technique without one fails the
        // expectation instead of crashing.
        std::function<bool(Particle3DRender*)> isKind;
        Vec3 lookAt;  // from the system
    };
    const Case cases[] = {
        {"comets.pss", [](Particle3DRender* r) { return dynamic_cast<PSRibbonTrailRender*>(r) != nullptr; },
         Vec3(0, 0, 0)},
        {"beam.pss", [](Particle3DRender* r) { return dynamic_cast<PSBeamRender*>(r) != nullptr; },
         Vec3(60, 0, 0)},
        {"boxes.pss", [](Particle3DRender* r) { return dynamic_cast<PSParticle3DBoxRender*>(r) != nullptr; },
         Vec3(0, 30, 0)},
        {"spheres.pss", [](Particle3DRender* r) { return dynamic_cast<PSSphereRender*>(r) != nullptr; },
         Vec3(0, 30, 0)},
        {"models.pss", [](Particle3DRender* r) { return dynamic_cast<PSParticle3DModelRender*>(r) != nullptr; },
         Vec3(0, 30, 0)},
    };
    // Ties the table to the page's list: a sixth script fails here until it gets a case of its
    // own.
    ASSERT_EQ(demo::particleShapeScriptNames().size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        PSParticleSystem3D* technique = techniqueOf(c.script);
        ASSERT_NE(technique, nullptr);
        EXPECT_TRUE(c.isKind(technique->getRender()));
        EXPECT_GT(technique->getAliveParticleCount(), 0);
        // The position is read from the root system, the technique's parent; litAround then uses
        // only its x and y, as view pixels.
        const Vec3 at = technique->getParent()->getPosition3D() + c.lookAt;
        EXPECT_GT(litAround(at, 40), 3) << "drawn near the system";
    }
    // Safe to dereference because the loop's ASSERT_NE has already ended the test if this
    // technique was missing.
    auto* models = dynamic_cast<PSParticle3DModelRender*>(techniqueOf("models.pss")->getRender());
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->getModelFile(), "models/cube.m3b");
    EXPECT_EQ(models->getSprites().size(), 8u) << "the demo cube, one sprite per quota slot";
    auto* trails = dynamic_cast<PSRibbonTrailRender*>(techniqueOf("comets.pss")->getRender());
    ASSERT_NE(trails->getTrail(), nullptr);
    EXPECT_EQ(trails->getTrail()->getElementsPerChain(), 12u);
}

} // namespace
