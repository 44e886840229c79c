// "renderer" objects of particle scripts translated into the technique's
// renderer: each type word, its keywords, and what the material gives.

#include "engine/scripted-particles/PSBeamRender.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSRendererTranslator.h"
#include "engine/scripted-particles/PSRibbonTrailRender.h"
#include "engine/scripted-particles/PSShapeRenders.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <functional>

namespace engine {
namespace {

// Scripts go through the whole path from text on disk to a finished system, so a test sees the
// renderer the technique ends up with and not only what the translator returns.
class RendererTranslatorTest : public pstest::ScriptedParticleFixture {
protected:
    // The renderer of the only technique of a script whose technique body is text.
    Particle3DRender* rendererOf(const std::string& body) {
        // The counter gives each script a file name not used before in this test, so a second call
        // cannot meet a result kept under the first one's name.
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        const std::string file = folder.write("scripts/s" + std::to_string(count++) + ".pss",
                                              "system s {\n technique t {\n" + body + "\n }\n}\n");
        // The script has to load even when its renderer is refused: a bad renderer object does not
        // make the whole system fail.
        EXPECT_TRUE(system->initSystem(file)) << body;
        // ADD_FAILURE is used because the ASSERT macros cannot return a value. Null also comes
        // back when the technique simply has no renderer, so only the recorded failure tells the
        // two apart.
        if (system->getChildren().size() != 1) {
            ADD_FAILURE() << "one technique expected";
            return nullptr;
        }
        return static_cast<PSParticleSystem3D*>(system->getChildren().at(0))->getRender();
    }
    // A material of a name unique to this test, with the pass body.
    std::string material(const std::string& pass) {
        // The material library is shared by the whole process, so a name has to be unique between
        // tests too. The counter separates materials within a test, and the part of the folder
        // path after its last dash separates the tests.
        const std::string name = "render" + std::to_string(count++) + "_" +
                                 folder.path.substr(folder.path.find_last_of('-') + 1);
        EXPECT_TRUE(PSMaterialLibrary::getInstance()->loadMaterials(folder.write(
            name + ".material", "material " + name + " {\n technique {\n  pass {\n" + pass + "\n  }\n }\n}\n")));
        return name;
    }

    pstest::ScriptFolder folder;
    // Scripts and materials draw from the same counter, so in a test that makes a material first
    // the script is s1, not s0.
    int count = 0;
};

TEST_F(RendererTranslatorTest, EachTypeWordMakesItsRenderer) {
    struct Case {
        const char* body;
        std::function<bool(Particle3DRender*)> isKind;
    };
    // Only Entity needs a property: without a mesh name it makes no renderer at all, as the next
    // test shows.
    const Case cases[] = {
        {"renderer Billboard {\n}", [](Particle3DRender* r) { return dynamic_cast<PSParticle3DQuadRender*>(r); }},
        {"renderer Entity {\n mesh_name ship.mesh\n}",
         [](Particle3DRender* r) { return dynamic_cast<PSParticle3DModelRender*>(r); }},
        {"renderer Box {\n}", [](Particle3DRender* r) { return dynamic_cast<PSParticle3DBoxRender*>(r); }},
        {"renderer Sphere {\n}", [](Particle3DRender* r) { return dynamic_cast<PSSphereRender*>(r); }},
        {"renderer Beam {\n}", [](Particle3DRender* r) { return dynamic_cast<PSBeamRender*>(r); }},
        {"renderer RibbonTrail {\n}", [](Particle3DRender* r) { return dynamic_cast<PSRibbonTrailRender*>(r); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        Particle3DRender* render = rendererOf(c.body);
        // Null means that no renderer was made, while a false answer below means one of the wrong
        // kind; keeping the checks apart says which happened.
        ASSERT_NE(render, nullptr);
        EXPECT_TRUE(c.isKind(render));
    }
}

TEST_F(RendererTranslatorTest, AnUnknownTypeOrAnEntityWithoutMeshMakesNothingAndKeepsTheRendererBefore) {
    // The refused object comes second in both scripts, so the renderer found must be the one set
    // before it: a refusal neither clears nor replaces it.
    EXPECT_NE(dynamic_cast<PSParticle3DBoxRender*>(rendererOf("renderer Box {\n}\n renderer Laser {\n}")), nullptr);
    EXPECT_NE(dynamic_cast<PSSphereRender*>(rendererOf("renderer Sphere {\n}\n renderer Entity {\n}")), nullptr);
    EXPECT_EQ(rendererOf("renderer billboard {\n}"), nullptr) << "type words are case-sensitive";

    // The object's context stays empty when nothing was made.
    const PSAbstractNodeList* nodes =
        folder.compile("laser.pss", "system s {\n technique t {\n renderer Laser {\n }\n }\n}\n");
    PSParticleSystem3D* system = PSParticleSystem3D::create();
    ASSERT_TRUE(system->initSystem(folder.path + "/laser.pss"));
    // Each level has a single child, so taking the first one leads from system to technique to the
    // renderer object.
    auto* systemNode = static_cast<PSObjectAbstractNode*>(nodes->at(0));
    auto* techniqueNode = static_cast<PSObjectAbstractNode*>(systemNode->children.at(0));
    EXPECT_EQ(techniqueNode->children.at(0)->context, nullptr);
}

TEST_F(RendererTranslatorTest, ABillboardWithoutMaterialIsUntexturedAndUntouched) {
    auto* quad = dynamic_cast<PSParticle3DQuadRender*>(rendererOf("renderer Billboard {\n}"));
    ASSERT_NE(quad, nullptr);
    // A newly made renderer supplies the expected depth settings, so the test keeps its meaning if
    // the defaults change.
    PSParticle3DQuadRender* fresh = PSParticle3DQuadRender::create();
    EXPECT_EQ(quad->getTexture(), nullptr);
    // The type name arrives with the material, so a renderer without one keeps the empty name.
    EXPECT_EQ(quad->getTypeName(), "");
    EXPECT_EQ(quad->isDepthTest(), fresh->isDepthTest());
    EXPECT_EQ(quad->isDepthWrite(), fresh->isDepthWrite());
}

TEST_F(RendererTranslatorTest, BillboardKeywords) {
    using Quad = PSParticle3DQuadRender;
    struct Case {
        const char* properties;
        std::function<void(Quad*)> check;
    };
    const Case cases[] = {
        {"billboard_type perpendicular_common",
         [](Quad* q) {
             // Culling depends on the billboard type: it is off for this type and on for
             // oriented_shape in the next case, so both directions are covered.
             EXPECT_EQ(q->getBillboardType(), Quad::BillboardType::PERPENDICULAR_COMMON);
             EXPECT_FALSE(q->getDrawStateBlock()->isCullFace());
         }},
        {"billboard_type oriented_shape", [](Quad* q) { EXPECT_TRUE(q->getDrawStateBlock()->isCullFace()); }},
        {"billboard_type sideways", [](Quad* q) { EXPECT_EQ(q->getBillboardType(), Quad::BillboardType::POINT); }},
        {"billboard_origin bottom_right",
         [](Quad* q) { EXPECT_EQ(q->getOrigin(), Quad::BillboardOrigin::BOTTOM_RIGHT); }},
        {"billboard_rotation_type vertex",
         [](Quad* q) { EXPECT_EQ(q->getRotationType(), Quad::BillboardRotationType::VERTEX); }},
        {"common_direction 1 0 0\ncommon_up_vector 0 0 1",
         [](Quad* q) {
             // Both vectors are given values along different axes, so mixing up the two keywords
             // would be noticed.
             EXPECT_EQ(q->getCommonDirection(), Vec3(1, 0, 0));
             EXPECT_EQ(q->getCommonUpVector(), Vec3(0, 0, 1));
         }},
        {"texture_coords_rows 65538\ntexture_coords_columns 3",
         [](Quad* q) {
             // The count is kept in 16 bits: 65538 is 65536 + 2, so 2 remains.
             EXPECT_EQ(q->getTextureCoordsRows(), 2);
             EXPECT_EQ(q->getTextureCoordsColumns(), 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.properties);
        // Every case builds its own billboard from a fresh script, so no setting leaks from one
        // case to the next. An unknown word such as sideways therefore shows the default type,
        // POINT.
        auto* quad = dynamic_cast<Quad*>(rendererOf(std::string("renderer Billboard {\n") + c.properties + "\n}"));
        ASSERT_NE(quad, nullptr);
        c.check(quad);
    }
}

TEST_F(RendererTranslatorTest, EntityMeshNamesBecomeBinaryModelFiles) {
    // Everything after the last dot is replaced, so a.b.mesh keeps its a.b. A name without a dot
    // has no part to keep, and only the new extension is left.
    EXPECT_EQ(PSRendererTranslator::modelFileFor("ship.mesh"), "ship.m3b");
    EXPECT_EQ(PSRendererTranslator::modelFileFor("a.b.mesh"), "a.b.m3b");
    EXPECT_EQ(PSRendererTranslator::modelFileFor("ship"), "m3b");
    auto* model = dynamic_cast<PSParticle3DModelRender*>(
        rendererOf("renderer Entity {\n mesh_name first.mesh\n mesh_name ship.mesh\n}"));
    ASSERT_NE(model, nullptr);
    // Each mesh_name makes a renderer as it is read, so the last one in the script wins.
    EXPECT_EQ(model->getModelFile(), "ship.m3b") << "each mesh name replaces the renderer before";
}

TEST_F(RendererTranslatorTest, BeamKeywords) {
    // The settings can be written in more than one way. This script and the next use different
    // spellings for the interval, the number of segments, the vertex colours and the maximum of
    // elements, and both must reach the same fields.
    auto* beam = dynamic_cast<PSBeamRender*>(
        rendererOf("renderer Beam {\n update_interval 0.25\n beam_deviation 12\n beam_number_segments 4\n"
                   " beam_jump_segments true\n beam_texcoord_direction tcd_u\n use_vertex_colours true\n"
                   " beam_max_elements 7\n}"));
    ASSERT_NE(beam, nullptr);
    EXPECT_EQ(beam->getUpdateInterval(), 0.25f);
    EXPECT_EQ(beam->getDeviation(), 12.0f);
    EXPECT_EQ(beam->getNumberOfSegments(), 4u);
    EXPECT_TRUE(beam->isJump());
    EXPECT_EQ(beam->getTexCoordDirection(), PSBillboardChain::TexCoordDirection::U);
    EXPECT_TRUE(beam->isUseVertexColours());
    EXPECT_EQ(beam->getMaxChainElements(), 7u);

    auto* other = dynamic_cast<PSBeamRender*>(
        rendererOf("renderer Beam {\n beam_update_interval 0.5\n number_of_segments 500\n beam_jump_segments yes\n"
                   " beam_vertex_colours false\n max_elements 3\n beam_texcoord_direction tcd_w\n}"));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->getUpdateInterval(), 0.5f);
    // The 500 asked for is brought down to the maximum and not refused, so a large value still
    // gives a working beam.
    EXPECT_EQ(other->getNumberOfSegments(), PSParticle3DBeamVisualData::kMaxSegments) << "capped";
    EXPECT_FALSE(other->isJump()) << "every word but true is false";
    EXPECT_EQ(other->getMaxChainElements(), 3u);
    // An unknown direction word is passed over and leaves V in place, whereas the tcd_u of the
    // first script changes it.
    EXPECT_EQ(other->getTexCoordDirection(), PSBillboardChain::TexCoordDirection::V);
}

TEST_F(RendererTranslatorTest, RibbonTrailKeywordsAndAThreeValueColourLeftAlone) {
    // Colours need exactly the values they are defined with: the three numbers of initial_colour
    // are dropped as a whole and white stays, while the four of ribbontrail_colour_change are
    // taken.
    auto* trail = dynamic_cast<PSRibbonTrailRender*>(
        rendererOf("renderer RibbonTrail {\n use_vertex_colours false\n ribbontrail_max_elements 6\n"
                   " ribbontrail_length 120\n ribbontrail_width 3\n random_initial_colour false\n"
                   " initial_colour 1 0 0\n ribbontrail_colour_change 0.1 0.2 0.3 0.4\n}"));
    ASSERT_NE(trail, nullptr);
    EXPECT_FALSE(trail->isUseVertexColours());
    EXPECT_EQ(trail->getMaxChainElements(), 6u);
    EXPECT_EQ(trail->getTrailLength(), 120.0f);
    EXPECT_EQ(trail->getTrailWidth(), 3.0f);
    EXPECT_FALSE(trail->isRandomInitialColour());
    EXPECT_EQ(trail->getInitialColour(), Vec4(1, 1, 1, 1)) << "three values are not read";
    EXPECT_EQ(trail->getColourChange(), Vec4(0.1f, 0.2f, 0.3f, 0.4f));

    // The longer spellings of the same settings, this time with a complete colour of four values.
    auto* second = dynamic_cast<PSRibbonTrailRender*>(
        rendererOf("renderer RibbonTrail {\n ribbontrail_initial_colour 0 1 0 1\n max_elements 4\n"
                   " ribbontrail_random_initial_colour true\n ribbontrail_vertex_colours true\n}"));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getInitialColour(), Vec4(0, 1, 0, 1));
    EXPECT_EQ(second->getMaxChainElements(), 4u);
}

TEST_F(RendererTranslatorTest, TheMaterialGivesTextureDepthBlendAndTheTypeName) {
    // Both depth settings go into the script explicitly, check off and write on, so a mix-up
    // between the two would turn both checks below around.
    const std::string name = material("depth_check off\ndepth_write on\nscene_blend add\n"
                                      "texture_unit {\ntexture fire.png\n}");
    auto* box = dynamic_cast<PSParticle3DBoxRender*>(rendererOf("material " + name + "\nrenderer Box {\n}"));
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->isDepthTest());
    EXPECT_TRUE(box->isDepthWrite());
    EXPECT_EQ(box->getTypeName(), "Box");
    // The material's depth settings reach the drawing state only at reset.
    EXPECT_TRUE(box->getDrawStateBlock()->isDepthTest());
    // Until this call the renderer's own flag and its state block disagree. Code that changes the
    // depth settings therefore has to reset the renderer before the change takes effect in
    // drawing.
    box->reset();
    EXPECT_FALSE(box->getDrawStateBlock()->isDepthTest());

    // Textures are looked for in a folder beside the script's own: the file name and its folder
    // are taken off and textures is put in their place. For a/b/scripts/x.pss that leaves a/b, and
    // for a bare x.pss nothing.
    EXPECT_EQ(PSRendererTranslator::textureFileFor("x.pss", "fire.png"), "textures/fire.png");
    EXPECT_EQ(PSRendererTranslator::textureFileFor("a/b/scripts/x.pss", "fire.png"), "a/b/textures/fire.png");
    EXPECT_EQ(PSRendererTranslator::textureFileFor("scripts/x.pss", "fire.png"), "textures/fire.png");
}

TEST_F(RendererTranslatorTest, AMaterialTextureLeadingOutsideIsNotUsed) {
    // The two parent steps lead above the textures folder.
    const std::string name = material("texture_unit {\ntexture ../../secret.png\n}");
    auto* sphere = dynamic_cast<PSSphereRender*>(rendererOf("material " + name + "\nrenderer Sphere {\n}"));
    // Only the texture is refused. The sphere is still made and still takes its type name through
    // the material, so an unusable texture costs the effect its image and not its renderer.
    ASSERT_NE(sphere, nullptr);
    EXPECT_EQ(sphere->getTexture(), nullptr);
    EXPECT_EQ(sphere->getTypeName(), "Sphere");
}

} // namespace
} // namespace engine
