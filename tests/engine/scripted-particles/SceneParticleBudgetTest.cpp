// The particle budget of a scene: what the scripted systems in one running
// scene build together stops at the budget, with one log line; a system
// that leaves gives its share back; each scene has its own budget. Judged by
// the particles each system's pools hold.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/foundation/Log.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

constexpr unsigned int kBudget = PSParticleSystem3D::kMaxParticlesPerScene;
// Five such systems stay under the budget; a sixth does not fit whole.
constexpr unsigned int kSixthOfBudget = kBudget / 6 + 1;

class SceneParticleBudgetTest : public pstest::ScriptedParticleFixture {
protected:
    void SetUp() override {
        ScriptedParticleFixture::SetUp();
        setLogSink(&lines, [](void* target, const char* line) {
            static_cast<std::vector<std::string>*>(target)->push_back(line);
        });
    }
    void TearDown() override {
        for (Scene* scene : scenes) {
            scene->onExit();
            scene->release();
        }
        clearLogSink(&lines);
        ScriptedParticleFixture::TearDown();
    }

    // A running scene, as the director's would be.
    Scene* runningScene() {
        Scene* scene = Scene::create();
        scene->retain();
        scene->onEnter();
        scenes.push_back(scene);
        return scene;
    }

    // A started system of one technique of the quota, its pools not built yet.
    static PSParticleSystem3D* system(const std::string& name, unsigned int quota) {
        PSParticleSystem3D* root = PSParticleSystem3D::create();
        root->setName(name);
        root->addChild(technique(quota));
        root->startParticleSystem();
        return root;
    }

    // One step of each technique: the first builds its pools.
    static void step(PSParticleSystem3D* root) {
        for (Node* child : root->getChildren()) {
            static_cast<PSParticleSystem3D*>(child)->update(0.0f);
        }
    }

    // The log lines that name the scene's budget.
    std::vector<std::string> budgetLines() const {
        std::vector<std::string> found;
        for (const std::string& line : lines) {
            if (line.find(std::to_string(kBudget)) != std::string::npos && line.find("scene") != std::string::npos) {
                found.push_back(line);
            }
        }
        return found;
    }

    std::vector<std::string> lines;
    std::vector<Scene*> scenes;
};

TEST_F(SceneParticleBudgetTest, TheSystemsOfOneSceneStopTogetherAtItsBudget) {
    struct Case {
        const char* what;
        unsigned int systems;
        unsigned int quota;
        unsigned int scenes; // the systems dealt to them in turn
        std::vector<unsigned int> built;
        bool reported;
    };
    const unsigned int q = kSixthOfBudget;
    const Case cases[] = {
        {"one system under the budget", 1, q, 1, {q}, false},
        {"one system as large as the budget", 1, kBudget, 1, {kBudget}, false},
        {"eight systems on one scene", 8, q, 1, {q, q, q, q, q, kBudget - 5 * q, 0, 0}, true},
        {"eight systems on two scenes", 8, q, 2, {q, q, q, q, q, q, q, q}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        lines.clear();
        std::vector<Scene*> on;
        for (unsigned int i = 0; i < c.scenes; ++i) {
            on.push_back(runningScene());
        }
        std::vector<PSParticleSystem3D*> systems;
        for (unsigned int i = 0; i < c.systems; ++i) {
            PSParticleSystem3D* root = system("system " + std::to_string(i), c.quota);
            on[i % c.scenes]->addChild(root);
            step(root);
            systems.push_back(root);
        }
        for (unsigned int i = 0; i < c.systems; ++i) {
            EXPECT_EQ(systems[i]->getParticlesBuilt(), c.built[i]) << "system " << i;
        }
        // Later steps build nothing more, and say nothing more.
        for (PSParticleSystem3D* root : systems) {
            step(root);
        }
        const std::vector<std::string> reported = budgetLines();
        if (c.reported) {
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_NE(reported[0].find("\"system 5\""), std::string::npos) << reported[0];
        } else {
            EXPECT_TRUE(reported.empty()) << reported.front();
        }
        for (Scene* scene : on) {
            EXPECT_LE(PSParticleSystem3D::getParticlesBuiltIn(scene), kBudget);
        }
    }
}

TEST_F(SceneParticleBudgetTest, ASystemThatLeavesGivesItsShareBackAndBringsItWhenItReturns) {
    Scene* scene = runningScene();
    std::vector<PSParticleSystem3D*> systems;
    for (int i = 0; i < 6; ++i) {
        PSParticleSystem3D* root = system("system " + std::to_string(i), kSixthOfBudget);
        scene->addChild(root);
        step(root);
        systems.push_back(root);
    }
    ASSERT_EQ(PSParticleSystem3D::getParticlesBuiltIn(scene), kBudget);

    // Kept alive off the scene: its pools stay, its share does not.
    PSParticleSystem3D* leaving = systems[0];
    leaving->retain();
    leaving->removeFromParent();
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(scene), kBudget - kSixthOfBudget);
    EXPECT_EQ(leaving->getParticlesBuilt(), kSixthOfBudget);

    PSParticleSystem3D* newcomer = system("newcomer", kSixthOfBudget);
    scene->addChild(newcomer);
    step(newcomer);
    EXPECT_EQ(newcomer->getParticlesBuilt(), kSixthOfBudget) << "the share given back is built again";

    // Removed and destroyed: its share goes back once, not again as it dies.
    systems[1]->removeFromParent();
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(scene), kBudget - kSixthOfBudget);

    // Back on the scene, the leaver counts again with the pools it kept.
    scene->addChild(leaving);
    leaving->release();
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(scene), kBudget);
    EXPECT_EQ(leaving->getParticlesBuilt(), kSixthOfBudget);
}

TEST_F(SceneParticleBudgetTest, ASystemCountsFromTheMomentItIsInARunningScene) {
    Scene* scene = runningScene();
    // Built before it was added: it brings its particles with it.
    PSParticleSystem3D* early = system("early", kSixthOfBudget);
    step(early);
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(scene), 0u);
    scene->addChild(early);
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(scene), kSixthOfBudget);

    // A scene that is not running holds no share until it runs.
    Scene* waiting = Scene::create();
    PSParticleSystem3D* later = system("later", kSixthOfBudget);
    waiting->addChild(later);
    step(later);
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(waiting), 0u);
    waiting->onEnter();
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(waiting), kSixthOfBudget);
    waiting->onExit();
    EXPECT_EQ(PSParticleSystem3D::getParticlesBuiltIn(waiting), 0u);
}

} // namespace
} // namespace engine
