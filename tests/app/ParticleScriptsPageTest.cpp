// The demo's particle-scripts page run headless: each of our scripts compiles
// into a running system drawn with its material's texture, its text is
// shown, and the typed key n steps the selection.

#include "app/DemoPages.h"
#include "app/pages/ParticleScriptsPage.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/text/Label.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

namespace {

using namespace engine;

class ParticleScriptsPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        Scene* scene = showPage("particle-scripts", ENGINE_DEMO_ASSET_DIR);
        ASSERT_NE(scene, nullptr);
        for (Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<demo::ParticleScriptsControl*>(child)) {
                control = found;
            }
        }
        ASSERT_NE(control, nullptr);
    }

    static PSParticleSystem3D* techniqueOf(PSParticleSystem3D* root) {
        return root->getChildrenCount() == 1 ? dynamic_cast<PSParticleSystem3D*>(root->getChildren().at(0))
                                             : nullptr;
    }

    // Lit pixels of the last frame in the square of half-size radius around point.
    int litAround(const Vec3& point, int radius) const {
        int lit = 0;
        for (int dy = -radius; dy <= radius; dy += 2) {
            for (int dx = -radius; dx <= radius; dx += 2) {
                const Color4B c = pixelAt(Vec2(point.x + dx, point.y + dy));
                lit += c.r + c.g + c.b > 90 ? 1 : 0;
            }
        }
        return lit;
    }

    demo::ParticleScriptsControl* control = nullptr;
};

TEST_F(ParticleScriptsPageTest, EveryScriptRunsWithItsTexturedBillboardsBesideItsText) {
    runFrames(60);
    ASSERT_EQ(control->systems().size(), demo::particleScriptNames().size());
    const char* names[] = {"fountain", "flame", "sparks"};
    for (size_t i = 0; i < control->systems().size(); ++i) {
        PSParticleSystem3D* root = control->systems()[i];
        SCOPED_TRACE(names[i]);
        EXPECT_EQ(root->getName(), names[i]);
        PSParticleSystem3D* technique = techniqueOf(root);
        ASSERT_NE(technique, nullptr);
        EXPECT_GT(technique->getAliveParticleCount(), 10);
        auto* render = dynamic_cast<PSParticle3DQuadRender*>(technique->getRender());
        ASSERT_NE(render, nullptr);
        EXPECT_NE(render->getTexture(), nullptr) << "the material names a texture of the textures folder";
        EXPECT_EQ(render->getTypeName(), "Billboard");
        EXPECT_GT(litAround(root->getPosition3D() + Vec3(0, 30, 0), 70), 3)
            << "particles show near the system";

        const std::string script = FileUtils::getInstance()->getStringFromFile(
            std::string(ENGINE_DEMO_ASSET_DIR) + "/particle-scripts/scripts/" +
            demo::particleScriptNames()[i]);
        EXPECT_EQ(control->texts()[i]->getString(), script);
    }
    EXPECT_GT(
        litAround(Vec3(control->texts()[0]->getPositionX() + 40, control->texts()[0]->getPositionY() - 10, 0),
                  30),
        0)
        << "the script text is drawn";
}

TEST_F(ParticleScriptsPageTest, TheKeyStepsThroughTheSystems) {
    EXPECT_EQ(control->selected(), 0u);
    EXPECT_EQ(control->texts()[0]->getTextColor(), Color4B(255, 255, 255, 255));
    EXPECT_NE(control->texts()[1]->getTextColor(), Color4B(255, 255, 255, 255));
    runFrames(30);
    PSParticleSystem3D* flame = techniqueOf(control->systems()[1]);
    ASSERT_NE(flame, nullptr);
    EXPECT_GT(flame->getAliveParticleCount(), 0);
    IMEDispatcher::getInstance()->dispatchInsertText("n", 1);
    EXPECT_EQ(control->selected(), 1u);
    EXPECT_EQ(control->texts()[1]->getTextColor(), Color4B(255, 255, 255, 255));
    EXPECT_EQ(flame->getAliveParticleCount(), 0) << "the selected system starts again";
    IMEDispatcher::getInstance()->dispatchInsertText("q", 1);
    EXPECT_EQ(control->selected(), 1u);
    IMEDispatcher::getInstance()->dispatchInsertText("n", 1);
    IMEDispatcher::getInstance()->dispatchInsertText("n", 1);
    EXPECT_EQ(control->selected(), 0u) << "after the last the first again";
}

} // namespace
