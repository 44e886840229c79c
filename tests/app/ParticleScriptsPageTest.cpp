// The demo's particle-scripts page run headless: each of our scripts compiles
// into a running system drawn with its material's texture, its text is
// shown, and the typed key n steps the selection.

#include "app/DemoPages.h"
#include "app/pages/ParticleScriptsPage.h"

#include "engine/director/Director.h"
#include "engine/events/IMEDispatcher.h"
#include "engine/foundation/Utils.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSEmitter.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/text/Label.h"
#include "tests/app/HeadlessDemoTest.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <vector>

namespace {

using namespace engine;

// Renders the demo's particle-scripts page without a window and checks both what the particle
// systems hold and what reaches the frame. Set-up seeds the random sources, shows the page and
// finds its control, whose systems and texts the tests then read after running a chosen number of
// frames. Sixty frames make one second, so frame counts stand for script time. State is checked
// through live particles and emitters, drawing through sampled pixels, and selection through typed
// text sent to the input dispatcher. A second fixture derived from this one adds lookups by name
// for roots that hold several techniques.
class ParticleScriptsPageTest : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        HeadlessDemoTest::SetUp();
        // A fatal failure or a skip inside the base set-up returns only from that call, so it has
        // to be asked for here before the page is shown.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // The scripts draw from both random sources: seeded, a sparse burst
        // shows the same particles whatever ran before in the program.
        std::srand(1);
        // Both seeds are set before the page is built, so random numbers drawn while the systems
        // are created are fixed too.
        RandomHelper::getEngine().seed(1);
        Scene* scene = showPage("particle-scripts", ENGINE_DEMO_ASSET_DIR);
        ASSERT_NE(scene, nullptr);
        // The control is recognised by its type among the scene's direct children. The pointer is
        // borrowed from the scene.
        for (Node* child : scene->getChildren()) {
            if (auto* found = dynamic_cast<demo::ParticleScriptsControl*>(child)) {
                control = found;
            }
        }
        // A fatal failure in set-up keeps the test body from running, so the tests use the control
        // without checking it again.
        ASSERT_NE(control, nullptr);
    }

    // Gives the technique only when it is the root's single child. No child, several children or a
    // child of another type give null, which callers assert on; roots with several techniques are
    // searched by name instead.
    static PSParticleSystem3D* techniqueOf(PSParticleSystem3D* root) {
        return root->getChildrenCount() == 1 ? dynamic_cast<PSParticleSystem3D*>(root->getChildren().at(0))
                                             : nullptr;
    }

    // Lit pixels of the last frame in the square of half-size radius around
    // point, as far as the square lies on the frame.
    int litAround(const Vec3& point, int radius) const {
        const float width = static_cast<float>(view->getPlatformView()->getWidth());
        const float height = static_cast<float>(view->getPlatformView()->getHeight());
        int lit = 0;
        // Every second pixel is sampled in both directions, so the result counts samples: a radius
        // of 8 gives 9 x 9 = 81 at most, a radius of 30 gives 961.
        for (int dy = -radius; dy <= radius; dy += 2) {
            for (int dx = -radius; dx <= radius; dx += 2) {
                const Vec2 at(point.x + dx, point.y + dy);
                if (at.x < 0 || at.y < 0 || at.x >= width || at.y >= height) {
                    continue;
                }
                const Color4B c = pixelAt(at);
                // Lit means the three channels add up to more than 90: (40, 30, 20) is still dark,
                // (40, 30, 21) is lit.
                lit += c.r + c.g + c.b > 90 ? 1 : 0;
            }
        }
        return lit;
    }

    demo::ParticleScriptsControl* control = nullptr;
};

TEST_F(ParticleScriptsPageTest, EveryScriptRunsWithItsTexturedBillboardsBesideItsText) {
    runFrames(60);
    // Systems, script names and texts are matched by index below, so their order matters as well
    // as their number; the name check in the loop pins the order.
    ASSERT_EQ(control->systems().size(), demo::particleScriptNames().size());
    // The one-technique scripts; the scripts of several techniques have tests of their own below.
    const char* names[] = {"fountain", "flame", "sparks", "vortex", "smoke", "bounce",
                           "fade",     "cells", "path",   "motes",  "flock"};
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
        // Within the system's own column of the page.
        const int column = static_cast<int>(
            std::abs(control->systems()[1]->getPositionX() - control->systems()[0]->getPositionX()) / 2.0f);
        // The radius is half the distance between the first two systems, at most 50: systems 64
        // apart give 32, systems 120 apart give 50 instead of 60. This keeps a neighbour's
        // particles from counting for this system.
        EXPECT_GT(litAround(root->getPosition3D() + Vec3(0, 30, 0), std::min(50, column)), 3)
            << "particles show near the system";

        // The expected text is read from the script file itself, so editing a script needs no
        // change here.
        const std::string script = FileUtils::getInstance()->getStringFromFile(
            std::string(ENGINE_DEMO_ASSET_DIR) + "/particle-scripts/scripts/" +
            demo::particleScriptNames()[i]);
        EXPECT_EQ(control->texts()[i]->getString(), script);
        // Unselected texts stay in place with alpha 0; the first script is the one selected at the
        // start.
        EXPECT_EQ(control->texts()[i]->getTextColor().a, i == 0 ? 255 : 0) << "only the selected script's text shows";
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
    // An unknown name records a failure and gives null. ADD_FAILURE is used because the ASSERT
    // macros only work in functions returning void.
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
    // Copies the pointers of the active particles, which still belong to the pool. Take a new list
    // after running more frames, since particles expire and new ones are emitted.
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
    // The two runs straddle the first expiry: none by frame 50, at least one by frame 90.
    runFrames(50);
    EXPECT_GT(rockets->getAliveParticleCount(), 0);
    EXPECT_EQ(sparkle->getAliveParticleCount(), 0) << "no rocket has expired yet";
    runFrames(40);
    EXPECT_GE(sparkle->getAliveParticleCount(), 24) << "each expired rocket places 24 sparks";
    for (PSParticle3D* spark : live(sparkle)) {
        // The birth position is compared, so a spark that has since fallen still counts as started
        // high.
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
        // Distances are taken from birth positions, so later movement does not blur the outline;
        // the bounds enclose its inner and outer corners.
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
    // Each live head is compared with each live halo, and pairs less than 3 units apart are
    // counted. One head may lack its halo: 5 heads need 4 pairs.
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
    // At 40 drops a second the fiftieth falls after 1.25 seconds, at frame 75, between the checks
    // at frames 60 and 90.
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
    // The particles live in the technique, but the stop has to reach the root as well.
    EXPECT_EQ(root->getState(), ParticleSystem3D::State::STOP);
    EXPECT_FALSE(burst->isPrepared()) << "halted";
    // Types n until this system is selected. The bound of one press per script ends the loop even
    // if the selection never arrives.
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
    // The flame needs live particles before the key is typed, or the zero count afterwards would
    // prove nothing.
    runFrames(30);
    PSParticleSystem3D* flame = techniqueOf(control->systems()[1]);
    ASSERT_NE(flame, nullptr);
    EXPECT_GT(flame->getAliveParticleCount(), 0);
    IMEDispatcher::getInstance()->dispatchInsertText("n", 1);
    EXPECT_EQ(control->selected(), 1u);
    EXPECT_EQ(control->texts()[1]->getTextColor(), Color4B(255, 255, 255, 255));
    // No frame runs between the key and this check, so the selection itself must have cleared the
    // particles.
    EXPECT_EQ(flame->getAliveParticleCount(), 0) << "the selected system starts again";
    // Another key leaves the selection alone.
    IMEDispatcher::getInstance()->dispatchInsertText("q", 1);
    EXPECT_EQ(control->selected(), 1u);
    // Starting from index 1, one press fewer than there are systems leads back to 0: with four
    // systems, three presses go 2, 3, 0.
    for (size_t i = 1; i < control->systems().size(); ++i) {
        IMEDispatcher::getInstance()->dispatchInsertText("n", 1);
    }
    EXPECT_EQ(control->selected(), 0u) << "after the last the first again";
}

TEST_F(ParticleScriptsPageTest, TheAffectorScriptsShapeTheirParticles) {
    runFrames(90);
    // Finds a root by name and gives its single technique, or null.
    auto technique = [this](const char* name) -> PSParticleSystem3D* {
        for (PSParticleSystem3D* root : control->systems()) {
            if (root->getName() == name) {
                return techniqueOf(root);
            }
        }
        return nullptr;
    };
    auto particles = [](PSParticleSystem3D* t) {
        std::vector<PSParticle3D*> list;
        for (Particle3D* p : t->getParticlePool().getActiveDataList()) {
            list.push_back(static_cast<PSParticle3D*>(p));
        }
        return list;
    };

    PSParticleSystem3D* bounce = technique("bounce");
    ASSERT_NE(bounce, nullptr);
    // The bowl has a radius of 45 around this centre and the floor lies 30 below it; the checks
    // allow 4 units beyond either.
    const Vec3 centre = bounce->getDerivedPosition();
    for (PSParticle3D* p : particles(bounce)) {
        EXPECT_LE(p->position.distance(centre), 45.0f + 4.0f) << "held inside the bowl";
        EXPECT_GE(p->position.y, centre.y - 30.0f - 4.0f) << "kept above the floor";
    }

    PSParticleSystem3D* fade = technique("fade");
    ASSERT_NE(fade, nullptr);
    int reddened = 0;
    for (PSParticle3D* p : particles(fade)) {
        // A second colour component below 0.9 counts as reddened.
        reddened += p->colour.y < 0.9f ? 1 : 0;
        EXPECT_GT(p->width, 6.0f) << "grown since birth";
    }
    // One reddened particle is enough, as young ones may still have their first colour; it also
    // shows that the list was not empty.
    EXPECT_GT(reddened, 0);

    PSParticleSystem3D* cells = technique("cells");
    ASSERT_NE(cells, nullptr);
    int spun = 0;
    for (PSParticle3D* p : particles(cells)) {
        // Texture cells are numbered from 0, so four are allowed.
        EXPECT_LE(p->textureCoordIndex, 3);
        spun += p->zRotation != 0.0f ? 1 : 0;
    }
    EXPECT_GT(spun, 0);

    // These five are checked for movement only: at least one particle must be more than 1 unit
    // from its birthplace.
    for (const char* name : {"vortex", "smoke", "path", "motes", "flock"}) {
        PSParticleSystem3D* t = technique(name);
        ASSERT_NE(t, nullptr) << name;
        bool affected = false;
        for (PSParticle3D* p : particles(t)) {
            // Still particles would stay where they were born without their affector.
            affected = affected || p->position.distance(p->originalPosition) > 1.0f;
        }
        EXPECT_TRUE(affected) << name;
    }
}

} // namespace
