// The demo's particle-scripts page run headless: each of our scripts compiles
// into a running system drawn with its material's texture, its text is
// shown, and the typed key n steps the selection.

#include "app/DemoPages.h"
#include "app/pages/ParticleScriptsPage.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSEmitter.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/text/Label.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <iterator>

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
    // The one-technique scripts; the scripts of several techniques have tests of their own below.
    const char* names[] = {"fountain", "flame", "sparks"};
    for (size_t i = 0; i < std::size(names); ++i) {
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
        EXPECT_GT(litAround(root->getPosition3D() + Vec3(0, 30, 0), 50), 3)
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

// The root system of the script name on the page, and its technique named technique.
class ComponentScriptsTest : public ParticleScriptsPageTest {
protected:
    PSParticleSystem3D* system(const std::string& name) const {
        for (PSParticleSystem3D* root : control->systems()) {
            if (root->getName() == name) {
                return root;
            }
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
    static PSParticleSystem3D* technique(PSParticleSystem3D* root, const std::string& name) {
        return dynamic_cast<PSParticleSystem3D*>(root->getChildByName(name));
    }
    static std::vector<PSParticle3D*> live(PSParticleSystem3D* technique) {
        std::vector<PSParticle3D*> particles;
        for (Particle3D* particle : technique->getParticlePool().getActiveDataList()) {
            particles.push_back(static_cast<PSParticle3D*>(particle));
        }
        return particles;
    }
};

TEST_F(ComponentScriptsTest, RocketsBurstIntoSparksWhereTheyExpire) {
    PSParticleSystem3D* root = system("fireworks");
    PSParticleSystem3D* rockets = technique(root, "rockets");
    PSParticleSystem3D* sparkle = technique(root, "sparkle");
    ASSERT_NE(rockets, nullptr);
    ASSERT_NE(sparkle, nullptr);
    runFrames(50);
    EXPECT_GT(rockets->getAliveParticleCount(), 0);
    EXPECT_EQ(sparkle->getAliveParticleCount(), 0) << "no rocket has expired yet";
    runFrames(40);
    EXPECT_GE(sparkle->getAliveParticleCount(), 24) << "each expired rocket places 24 sparks";
    for (PSParticle3D* spark : live(sparkle)) {
        EXPECT_GT(spark->originalPosition.y, root->getPositionY() + 60) << "sparks start high, where rockets end";
    }
    EXPECT_GT(litAround(root->getPosition3D() + Vec3(0, 100, 0), 60), 3) << "the burst shows";
}

TEST_F(ComponentScriptsTest, TheStarOutlineIsMadeOfItsListedPoints) {
    PSParticleSystem3D* root = system("star");
    runFrames(40);
    PSParticleSystem3D* star = techniqueOf(root);
    ASSERT_NE(star, nullptr);
    EXPECT_GT(star->getAliveParticleCount(), 40);
    for (PSParticle3D* particle : live(star)) {
        const float distance = (particle->originalPosition - root->getPosition3D()).length();
        EXPECT_GT(distance, 15.0f);
        EXPECT_LT(distance, 56.0f);
    }
    EXPECT_GT(litAround(root->getPosition3D() + Vec3(0, 50, 0), 8), 0) << "the top point shows";
}

TEST_F(ComponentScriptsTest, HalosFollowTheHeadsOfTheMasterTechnique) {
    PSParticleSystem3D* root = system("trails");
    PSParticleSystem3D* heads = technique(root, "heads");
    PSParticleSystem3D* halos = technique(root, "halos");
    ASSERT_NE(heads, nullptr);
    ASSERT_NE(halos, nullptr);
    runFrames(60);
    EXPECT_GT(heads->getAliveParticleCount(), 3);
    EXPECT_GE(halos->getAliveParticleCount(), heads->getAliveParticleCount() - 1)
        << "one halo for every head, each living longer than its head";
    int riding = 0;
    for (PSParticle3D* head : live(heads)) {
        for (PSParticle3D* halo : live(halos)) {
            riding += (halo->position - head->position).length() < 3.0f ? 1 : 0;
        }
    }
    EXPECT_GE(riding, heads->getAliveParticleCount() - 1) << "halos sit on their heads";
}

TEST_F(ComponentScriptsTest, TheCascadeOpensItsSprayAfterFiftyDrops) {
    PSParticleSystem3D* cascade = techniqueOf(system("cascade"));
    ASSERT_NE(cascade, nullptr);
    PSEmitter* spray = cascade->getEmitter("spray");
    ASSERT_NE(spray, nullptr);
    runFrames(60);
    EXPECT_FALSE(spray->isEnabled()) << "40 drops after one second";
    runFrames(30);
    EXPECT_TRUE(spray->isEnabled());
}

TEST_F(ComponentScriptsTest, TheBurstStopsItselfOnceEmptyAndStartsAgainWhenSelected) {
    PSParticleSystem3D* root = system("burst");
    PSParticleSystem3D* burst = techniqueOf(root);
    ASSERT_NE(burst, nullptr);
    runFrames(30);
    EXPECT_GT(burst->getAliveParticleCount(), 10);
    runFrames(70);
    EXPECT_EQ(burst->getAliveParticleCount(), 0);
    EXPECT_EQ(root->getState(), ParticleSystem3D::State::STOP);
    EXPECT_FALSE(burst->isPrepared()) << "halted";
    for (size_t i = 0; i < demo::particleScriptNames().size() && control->systems()[control->selected()] != root;
         ++i) {
        IMEDispatcher::getInstance()->dispatchInsertText("n", 1);
    }
    runFrames(10);
    EXPECT_GT(burst->getAliveParticleCount(), 0);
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
    for (size_t i = 1; i < control->systems().size(); ++i) {
        IMEDispatcher::getInstance()->dispatchInsertText("n", 1);
    }
    EXPECT_EQ(control->selected(), 0u) << "after the last the first again";
}

} // namespace
