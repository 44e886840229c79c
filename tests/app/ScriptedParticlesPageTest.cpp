// The demo's scripted-particles page run headless: every effect shows
// particles, and the typed keys stop, start, pause and resume them.

#include "app/DemoPages.h"
#include "app/pages/ScriptedParticlesPage.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSEmitter.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using namespace engine;

// Gives each test a freshly shown page and the control node that holds its effects. The tests
// advance time with runFrames, type keys through the IME dispatcher, and then judge the result
// from two sides: the particle pools of the techniques, and the pixels of the last frame. Counts
// alone would pass with nothing drawn, and pixels alone could not tell which effect lit them.
class ScriptedParticlesPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        // A fatal failure or a skip in the base SetUp returns only from that function, so it has
        // to be looked for here before a page is shown.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        Scene* scene = showPage("scripted-particles", ENGINE_DEMO_ASSET_DIR);
        ASSERT_NE(scene, nullptr);
        // Only direct children of the scene are searched, so the control must not be nested
        // deeper.
        for (Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<demo::ScriptedParticlesControl*>(child)) {
                control = found;
            }
        }
        // A fatal failure here keeps the test body from running, which is why the tests use
        // control unchecked.
        ASSERT_NE(control, nullptr);
    }

    // Takes the first child of the root as the technique; the result is null when that child is of
    // another type.
    static PSParticleSystem3D* techniqueOf(PSParticleSystem3D* root) {
        return dynamic_cast<PSParticleSystem3D*>(root->getChildren().at(0));
    }

    // The live particles of the effect's technique (its root holds none).
    int alive(size_t index) const { return techniqueOf(control->systems()[index])->getAliveParticleCount(); }

    // Whether any pixel of the last frame within radius of point is lit.
    bool litNear(const Vec3& point, int radius) const {
        for (int dy = -radius; dy <= radius; ++dy) {
            for (int dx = -radius; dx <= radius; ++dx) {
                const Color4B c = pixelAt(Vec2(point.x + dx, point.y + dy));
                if (c.r + c.g + c.b > 60) {
                    return true;
                }
            }
        }
        return false;
    }

    demo::ScriptedParticlesControl* control = nullptr;
};

TEST_F(ScriptedParticlesPageTest, EveryEffectShowsBillboardsFromTheAtlasInEveryType) {
    runFrames(60);
    ASSERT_EQ(control->systems().size(), 11u);
    std::set<int> types;
    std::set<int> origins;
    for (size_t i = 0; i < control->systems().size(); ++i) {
        SCOPED_TRACE(control->systems()[i]->getName());
        EXPECT_GT(alive(i), 0);
        PSParticleSystem3D* technique = techniqueOf(control->systems()[i]);
        ASSERT_NE(technique, nullptr);
        auto* render = dynamic_cast<PSParticle3DQuadRender*>(technique->getRender());
        ASSERT_NE(render, nullptr);
        EXPECT_NE(render->getTexture(), nullptr) << "the atlas loads";
        // Sets keep distinct values only, so the eleven effects together must cover six billboard
        // types and nine origins; repeats add nothing.
        types.insert(static_cast<int>(render->getBillboardType()));
        origins.insert(static_cast<int>(render->getOrigin()));
    }
    EXPECT_EQ(types.size(), 6u);
    EXPECT_EQ(origins.size(), 9u);
    // The fountain's particles rise from its emitter.
    PSParticleSystem3D* fountain = techniqueOf(control->systems()[0]);
    // The local position is used as a screen point without conversion, so the check relies on the
    // nodes above the emitter adding no offset. It looks 14 to 26 units above the source.
    const Vec3 source = fountain->getEmitters()[0]->getLocalPosition();
    EXPECT_TRUE(litNear(source + Vec3(0, 20, 0), 6));
    // Older particles show later cells.
    std::set<int> cells;
    for (Particle3D* particle : fountain->getParticlePool().getActiveDataList()) {
        cells.insert(static_cast<PSParticle3D*>(particle)->textureCoordIndex);
    }
    EXPECT_GE(cells.size(), 2u);
}

TEST_F(ScriptedParticlesPageTest, EachEffectDrawnAloneLightsPixels) {
    runFrames(60);
    const std::vector<PSParticleSystem3D*>& systems = control->systems();
    for (size_t shown = 0; shown < systems.size(); ++shown) {
        SCOPED_TRACE(systems[shown]->getName());
        // Nothing else on the page: no other effect draws before or after it.
        for (size_t i = 0; i < systems.size(); ++i) {
            systems[i]->setVisible(i == shown);
        }
        // The new visibility reaches the pixels only once another frame is drawn.
        runFrames(1);
        ASSERT_GT(alive(shown), 0);
        size_t lit = 0;
        // Steps one four-byte pixel at a time; the fourth byte is left out of the sum.
        for (size_t at = 0; at + 3 < frame().size(); at += 4) {
            lit += frame()[at] + frame()[at + 1] + frame()[at + 2] > 60 ? 1 : 0;
        }
        EXPECT_GT(lit, 20u) << "billboard type "
                            << static_cast<int>(static_cast<PSParticle3DQuadRender*>(
                                                    techniqueOf(systems[shown])->getRender())
                                                    ->getBillboardType());
    }
}

TEST_F(ScriptedParticlesPageTest, StopLetsParticlesFinishAndStartBringsThemBack) {
    runFrames(30);
    IMEDispatcher::getInstance()->dispatchInsertText("x", 1);
    // Few enough frames that particles born before the stop are still alive.
    runFrames(3);
    const int draining = alive(0);
    EXPECT_GT(draining, 0) << "particles live on after a stop";
    runFrames(150);
    for (size_t i = 0; i < control->systems().size(); ++i) {
        EXPECT_EQ(alive(i), 0) << control->systems()[i]->getName();
        // Running out of particles is not enough: the technique must also have left its prepared
        // state, so the start below has to bring it back from there.
        EXPECT_FALSE(techniqueOf(control->systems()[i])->isPrepared()) << "halted";
    }
    IMEDispatcher::getInstance()->dispatchInsertText("s", 1);
    runFrames(20);
    EXPECT_GT(alive(0), 0);
}

TEST_F(ScriptedParticlesPageTest, PauseFreezesEveryParticleAndResumeGoesOn) {
    runFrames(30);
    // No frame runs between the key and the snapshot, so the positions are those at the moment of
    // the pause.
    IMEDispatcher::getInstance()->dispatchInsertText("p", 1);
    PSParticleSystem3D* fountain = techniqueOf(control->systems()[0]);
    std::vector<Vec3> before;
    for (Particle3D* particle : fountain->getParticlePool().getActiveDataList()) {
        before.push_back(particle->position);
    }
    runFrames(20);
    std::vector<Vec3> after;
    for (Particle3D* particle : fountain->getParticlePool().getActiveDataList()) {
        after.push_back(particle->position);
    }
    // Comparing whole lists also catches a particle born or expired during the pause, since the
    // count would differ.
    EXPECT_EQ(after, before);
    IMEDispatcher::getInstance()->dispatchInsertText("r", 1);
    runFrames(5);
    EXPECT_NE(fountain->getParticlePool().getActiveDataList().front()->position, before.front());
}

} // namespace
