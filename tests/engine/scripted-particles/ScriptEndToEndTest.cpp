// Scripts loaded through initWithFilePath from a resource folder laid out as
// the game ships it (scripts/, materials/, textures/), run on fixed steps
// and drawn on the off-screen context.

#include "engine/foundation/Scheduler.h"
#include "engine/foundation/Utils.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Camera.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/scripted-particles/PSRendererTranslator.h"
#include "tests/engine/renderer/RenderTestSupport.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace engine {
namespace {

// Gives each test a resource folder of its own with one red texture and two materials, on top of
// the off-screen drawing set up by the base fixture. Tests add scripts to it through load().
class ScriptEndToEndTest : public rendertest::NodeRenderFixture {
protected:
    void SetUp() override {
        NodeRenderFixture::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it has
        // to be tested here before going on without a usable context.
        if (HasFatalFailure() || IsSkipped()) {
            return;
        }
        // Shared state is put to fixed values before each test: no visiting camera, and the same
        // seeds for both random sources, so that runs repeat.
        Camera::setVisitingCamera(nullptr);
        std::srand(1);
        RandomHelper::getEngine().seed(5489u);
        // The root must point at the folder before any script is loaded, and the purge keeps file
        // lookups made under an earlier root from being reused.
        FileUtils::setResourceRootPath(folder.path);
        FileUtils::getInstance()->purgeCachedEntries();
        // Takes the part of the path after its last dash, so "x/abc-12" would give "12". Without a
        // dash, npos + 1 wraps to 0 and the whole path is used. The suffix keeps names in the
        // shared material library apart between folders.
        suffix = folder.path.substr(folder.path.find_last_of('-') + 1);
        fixtures::Bytes red;
        // Sixteen opaque red RGBA pixels fill the 4 by 4 image exactly.
        for (int i = 0; i < 16; ++i) {
            red.insert(red.end(), {255, 0, 0, 255});
        }
        const fixtures::Bytes png = fixtures::encodeRgbaPng(4, 4, red);
        folder.write("textures/dot.png", std::string(png.begin(), png.end()));
        // The first material names a texture inside the textures folder, the second one that
        // climbs out of it. They also place their opening braces differently, on a new line and at
        // the end of the line, so both layouts are parsed.
        folder.write("materials/dots.material",
                     "material dot_" + suffix +
                         "\n{\n technique\n {\n  pass\n  {\n   texture_unit\n   {\n"
                         "    texture dot.png\n   }\n  }\n }\n}\n"
                         "material escape_" +
                         suffix +
                         " {\n technique {\n  pass {\n   texture_unit {\n"
                         "    texture ../../dot.png\n   }\n  }\n }\n}\n");
    }

    void TearDown() override {
        FileUtils::setResourceRootPath("");
        NodeRenderFixture::TearDown();
    }

    // The name is relative to the scripts folder. A failed load is recorded but the system is
    // still returned, so callers check what they need from it.
    PSParticleSystem3D* load(const std::string& name, const std::string& text) {
        folder.write("scripts/" + name, text);
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        EXPECT_TRUE(system->initWithFilePath("scripts/" + name));
        return system;
    }

    // Returns null unless there is exactly one child, which is why callers assert on the result
    // before using it.
    static PSParticleSystem3D* onlyTechnique(PSParticleSystem3D* system) {
        EXPECT_EQ(system->getChildrenCount(), 1);
        return system->getChildrenCount() == 1 ? static_cast<PSParticleSystem3D*>(system->getChildren().at(0))
                                               : nullptr;
    }

    // Wraps the body in a system with a single technique, the shape onlyTechnique() expects.
    std::string technique(const std::string& body) const {
        return "system s_" + suffix + " {\n technique t {\n" + body + "\n }\n}\n";
    }

    pstest::ScriptFolder folder;
    std::string suffix;
};

TEST_F(ScriptEndToEndTest, APointEmitterWithATexturedBillboardReachesItsCountAndShows) {
    // Velocity 0 keeps the particles at the emitter, a life of 100 seconds outlasts the one second
    // run, and the quota of 100 exceeds what is emitted. The alive count therefore equals the
    // number emitted.
    PSParticleSystem3D* system =
        load("fountain.pss", technique("  material dot_" + suffix +
                                       "\n  position 32 32 0\n  visual_particle_quota 100\n"
                                       "  renderer Billboard {\n  }\n"
                                       "  emitter Point p {\n   emission_rate 10\n   time_to_live 100\n"
                                       "   velocity 0\n   angle 0\n   all_particle_dimensions 16\n  }"));
    PSParticleSystem3D* t = onlyTechnique(system);
    ASSERT_NE(t, nullptr);
    auto* quad = dynamic_cast<PSParticle3DQuadRender*>(t->getRender());
    ASSERT_NE(quad, nullptr);
    EXPECT_NE(quad->getTexture(), nullptr) << "the material's texture from the textures folder";
    EXPECT_EQ(quad->getTypeName(), "Billboard");

    // The system enters and starts before the loop, and its updates then arrive through the
    // director's scheduler, as in a running game, not by direct calls.
    system->onEnter();
    system->startParticleSystem();
    const float delta = 1.0f / 60.0f;
    // Each frame adds rate x delta to the remainder and emits its whole part.
    float remainder = 0.0f;
    int expected = 0;
    for (int frame = 0; frame < 60; ++frame) {
        director->getScheduler()->update(delta);
        // At 10 per second a frame adds about 0.167, so a particle falls due roughly every sixth
        // frame. Float rounding can push it to the seventh, so the test repeats the float sum and
        // does not assume 10.
        remainder += 10.0f * delta;
        const float whole = std::trunc(remainder);
        remainder -= whole;
        expected += static_cast<int>(whole);
    }
    EXPECT_EQ(t->getAliveParticleCount(), expected);
    // Keeps the comparison above from passing on a trivial count: one second ideally gives 10, and
    // rounding may hold back the last.
    EXPECT_GE(expected, 9);

    render(system);
    // A 16 wide square centred on (32, 32) reaches 8 pixels each way, from 24 to 40. The point
    // (26, 38) lies 6 away on both axes, near a corner, and (10, 10) is well outside.
    EXPECT_TRUE(rendertest::pixelIs(32, 32, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(26, 38, Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(rendertest::pixelIs(10, 10, Color4B(0, 0, 0, 255)));
    system->stopParticleSystem();
    system->onExit();
}

TEST_F(ScriptEndToEndTest, RendererTypesAndWords) {
    struct Case {
        const char* name;
        std::string body;
        // A plain function pointer suffices because the lambdas capture nothing; all they inspect
        // comes from the technique passed in.
        void (*check)(PSParticleSystem3D*);
    };
    const Case cases[] = {
        {"a billboard without material",
         "renderer Billboard {\n billboard_type perpendicular_common\n texture_coords_rows 65538\n"
         " billboard_origin bottom_left\n billboard_rotation_type vertex\n common_direction 1 0 0\n"
         " texture_coords_columns 3\n billboard_type sideways\n}",
         [](PSParticleSystem3D* t) {
             auto* quad = dynamic_cast<PSParticle3DQuadRender*>(t->getRender());
             ASSERT_NE(quad, nullptr);
             EXPECT_EQ(quad->getTexture(), nullptr);
             // With no material the type name stays empty, although the renderer itself is a
             // billboard.
             EXPECT_EQ(quad->getTypeName(), "");
             // The script sets the type twice. The later word, sideways, is unknown and leaves the
             // earlier value in place.
             EXPECT_EQ(quad->getBillboardType(), PSParticle3DQuadRender::BillboardType::PERPENDICULAR_COMMON);
             EXPECT_FALSE(quad->getDrawStateBlock()->isCullFace());
             // The script's 65538 wraps to 16 bits: 65538 - 65536 = 2. The 3 columns fit and stay
             // as written.
             EXPECT_EQ(quad->getTextureCoordsRows(), 2);
             EXPECT_EQ(quad->getTextureCoordsColumns(), 3);
             EXPECT_EQ(quad->getOrigin(), PSParticle3DQuadRender::BillboardOrigin::BOTTOM_LEFT);
             EXPECT_EQ(quad->getRotationType(), PSParticle3DQuadRender::BillboardRotationType::VERTEX);
             EXPECT_EQ(quad->getCommonDirection(), Vec3(1, 0, 0));
         }},
        {"an unknown type", "renderer Laser {\n}",
         [](PSParticleSystem3D* t) { EXPECT_EQ(t->getRender(), nullptr); }},
        {"a later unknown type keeps the billboard", "renderer Billboard {\n}\nrenderer Laser {\n}",
         [](PSParticleSystem3D* t) {
             EXPECT_NE(dynamic_cast<PSParticle3DQuadRender*>(t->getRender()), nullptr);
         }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own file name, because the compiler caches by path and would answer
        // a reused one with the previous case's script.
        PSParticleSystem3D* t =
            onlyTechnique(load("r" + std::to_string(index++) + ".pss", technique(c.body)));
        ASSERT_NE(t, nullptr);
        c.check(t);
    }
}

TEST_F(ScriptEndToEndTest, ATextureNameLeavingTheTexturesFolderDrawsUntextured) {
    // The material is found, since the type name is set; only its texture is left out, and the
    // renderer is still created.
    PSParticleSystem3D* t = onlyTechnique(
        load("escape.pss", technique("material escape_" + suffix + "\nrenderer Billboard {\n}")));
    ASSERT_NE(t, nullptr);
    auto* quad = dynamic_cast<PSParticle3DQuadRender*>(t->getRender());
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getTexture(), nullptr);
    EXPECT_EQ(quad->getTypeName(), "Billboard");
}

TEST_F(ScriptEndToEndTest, AScriptThatIsMissingOrEmptyLeavesTheSystemEmpty) {
    PSParticleSystem3D* missing = PSParticleSystem3D::create();
    EXPECT_FALSE(missing->initWithFilePath("scripts/none.pss"));
    EXPECT_EQ(missing->getChildrenCount(), 0);
    // The materials are loaded even though the script itself cannot be found.
    EXPECT_NE(PSMaterialLibrary::getInstance()->getMaterial("dot_" + suffix), nullptr)
        << "a path too short for a sibling folder reads the resource folder's materials";
    // The file exists but compiles to no nodes, so it must end like the missing one: false and no
    // children.
    folder.write("scripts/blank.pss", "\n\n// nothing\n");
    PSParticleSystem3D* blank = PSParticleSystem3D::create();
    EXPECT_FALSE(blank->initWithFilePath("scripts/blank.pss"));
    EXPECT_EQ(blank->getChildrenCount(), 0);
}

// The script's file name and its folder are dropped and textures/ is added: "a/b/scripts/x.pss"
// leaves "a/b/". With nothing left in front, the result is relative to the resource root. No
// fixture is needed, as this is a static function working on strings.
TEST(ScriptTextureFolderTest, TheTexturesFolderSitsBesideTheScriptsFolder) {
    EXPECT_EQ(PSRendererTranslator::textureFileFor("a/b/scripts/x.pss", "fire.png"), "a/b/textures/fire.png");
    EXPECT_EQ(PSRendererTranslator::textureFileFor("/r/scripts/x.pss", "fire.png"), "/r/textures/fire.png");
    EXPECT_EQ(PSRendererTranslator::textureFileFor("x.pss", "fire.png"), "textures/fire.png");
    EXPECT_EQ(PSRendererTranslator::textureFileFor("scripts/x.pss", "fire.png"), "textures/fire.png");
}

} // namespace
} // namespace engine
