// Particle scripts translated into a root system with its techniques, their
// emitters and dynamic attributes, without drawing.

#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSEmitter.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "engine/scripted-particles/PSSystemTranslators.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>

namespace engine {
namespace {

// Two ways into the translators: load() and technique() run a whole script file through a root
// system, while attribute() compiles one block and translates it alone. Both write their text into
// the fixture's folder and number the files from the shared count.
class SystemTranslatorsTest : public pstest::ScriptedParticleFixture {
protected:
    // A root system loaded from the script text.
    PSParticleSystem3D* load(const std::string& text, bool expectLoaded = true) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        // The running number gives each script a file of its own, so a test may load several
        // systems without one overwriting another's text.
        const std::string file = folder.write("s" + std::to_string(count++) + ".pss", text);
        EXPECT_EQ(system->initSystem(file), expectLoaded) << text;
        return system;
    }
    static std::vector<PSParticleSystem3D*> techniques(PSParticleSystem3D* system) {
        std::vector<PSParticleSystem3D*> list;
        for (Node* child : system->getChildren()) {
            // The cast is unchecked: it holds only while the translators add nothing but technique
            // systems as children of the root.
            list.push_back(static_cast<PSParticleSystem3D*>(child));
        }
        return list;
    }
    // The only technique of a system whose technique body is text.
    PSParticleSystem3D* technique(const std::string& body) {
        // The body is wrapped in one named system and one named technique, since load() needs
        // both. A wrong count is reported with EXPECT, because ASSERT cannot return from a
        // function that has a result; the null for an empty list lets the caller stop with its own
        // ASSERT_NE.
        auto list = techniques(load("system s {\n technique t {\n" + body + "\n }\n}\n"));
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? nullptr : list[0];
    }
    // The dynamic attribute of a block "velocity <kind> { body }", owned by the caller.
    PSDynamicAttribute* attribute(const std::string& kind, const std::string& body) {
        const PSAbstractNodeList* nodes = folder.compile("a" + std::to_string(count++) + ".pss",
                                                         "velocity " + kind + " {\n" + body + "\n}\n");
        PSDynamicAttributeTranslator translator;
        translator.translate(PSScriptCompiler::getInstance(), nodes->at(0));
        // The translator leaves its result on the node's context as well as in its own member, and
        // both must be the same object. The attribute outlives the local translator.
        EXPECT_EQ(nodes->at(0)->context, translator.dynamicAttribute);
        return translator.dynamicAttribute;
    }

    pstest::ScriptFolder folder;
    int count = 0;
};

TEST_F(SystemTranslatorsTest, TheSystemIsNamedAndTakesItsProperties) {
    PSParticleSystem3D* system =
        load("system fire {\n scale 1 2 3\n scale_velocity 0.5\n keep_local true\n technique a {\n }\n"
             " technique {\n }\n}\n");
    EXPECT_EQ(system->getName(), "fire");
    EXPECT_EQ(system->getScaleX(), 1.0f);
    EXPECT_EQ(system->getScaleY(), 2.0f);
    EXPECT_EQ(system->getScaleZ(), 3.0f);
    EXPECT_EQ(system->getScaleVelocity(), 0.5f);
    EXPECT_TRUE(system->isKeepLocal());
    auto list = techniques(system);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0]->getName(), "a");
    EXPECT_EQ(list[1]->getName(), "") << "an unnamed technique is still made";

    // The root itself still loads, so load() expects success here; only the block without a name,
    // with everything inside it, is skipped.
    PSParticleSystem3D* unnamed = load("system {\n technique t {\n }\n}\n");
    EXPECT_TRUE(techniques(unnamed).empty()) << "a system without a name is passed over";

    // Both system blocks feed the same root: the later name replaces the earlier one, while the
    // techniques add up, 1 + 1 = 2.
    PSParticleSystem3D* twoRoots =
        load("system one {\n technique a {\n }\n}\nsystem two {\n technique b {\n }\n}\n");
    EXPECT_EQ(twoRoots->getName(), "two");
    EXPECT_EQ(techniques(twoRoots).size(), 2u);

    // Loading must report failure when the script yields no object at all, whether it holds only a
    // comment or only loose words.
    PSParticleSystem3D* empty = load("// only a comment\n", false);
    EXPECT_TRUE(techniques(empty).empty());
    PSParticleSystem3D* wordsOnly = load("just words\n", false);
    EXPECT_TRUE(techniques(wordsOnly).empty()) << "no object: nothing to translate";
}

TEST_F(SystemTranslatorsTest, TechniquePropertiesFollowTheirValueForms) {
    // Each row pairs a technique body with a check on the technique made from it. The checks are
    // lambdas without captures, which is what lets them convert to a plain function pointer.
    struct Case {
        const char* body;
        void (*check)(PSParticleSystem3D*);
    };
    // Rows with a value of the wrong form expect the property untouched: two numbers leave the
    // position at zero, and a quota of -1 leaves the 500 that the last row also finds without
    // setting one. Too large a number is treated differently: 10923 is pulled down to 10922, not
    // dropped.
    const Case cases[] = {
        {"position 1 2", [](PSParticleSystem3D* t) { EXPECT_EQ(t->getPosition3D(), Vec3(0, 0, 0)); }},
        {"position 1 2 3", [](PSParticleSystem3D* t) { EXPECT_EQ(t->getPosition3D(), Vec3(1, 2, 3)); }},
        {"enabled true", [](PSParticleSystem3D* t) { EXPECT_TRUE(t->isEnabled()); }},
        {"enabled yes", [](PSParticleSystem3D* t) { EXPECT_FALSE(t->isEnabled()); }},
        {"enabled false", [](PSParticleSystem3D* t) { EXPECT_FALSE(t->isEnabled()); }},
        {"keep_local true", [](PSParticleSystem3D* t) { EXPECT_TRUE(t->isKeepLocal()); }},
        {"visual_particle_quota 0", [](PSParticleSystem3D* t) { EXPECT_EQ(t->getParticleQuota(), 0u); }},
        {"visual_particle_quota 10922",
         [](PSParticleSystem3D* t) { EXPECT_EQ(t->getParticleQuota(), 10922u); }},
        {"visual_particle_quota 10923",
         [](PSParticleSystem3D* t) { EXPECT_EQ(t->getParticleQuota(), 10922u) << "clamped to the limit"; }},
        {"visual_particle_quota -1", [](PSParticleSystem3D* t) { EXPECT_EQ(t->getParticleQuota(), 500u); }},
        {"emitted_emitter_quota 7",
         [](PSParticleSystem3D* t) { EXPECT_EQ(t->getEmittedEmitterQuota(), 7u); }},
        {"emitted_emitter_quota 4000000000",
         [](PSParticleSystem3D* t) {
             // 4000000000 is above 2147483647, the largest signed 32-bit number, yet fits in 32
             // unsigned bits, so this row also covers a value that a signed read could not hold.
             EXPECT_EQ(t->getEmittedEmitterQuota(), 500u) << "clamped to the limit";
         }},
        {"emitted_technique_quota 3",
         [](PSParticleSystem3D* t) { EXPECT_EQ(t->getEmittedTechniqueQuota(), 3u); }},
        {"emitted_technique_quota -2",
         [](PSParticleSystem3D* t) { EXPECT_EQ(t->getEmittedTechniqueQuota(), 10u); }},
        {"default_particle_width 4\ndefault_particle_height 5\ndefault_particle_depth 6",
         [](PSParticleSystem3D* t) {
             EXPECT_EQ(t->getDefaultWidth(), 4.0f);
             EXPECT_EQ(t->getDefaultHeight(), 5.0f);
             EXPECT_EQ(t->getDefaultDepth(), 6.0f);
         }},
        {"max_velocity 12", [](PSParticleSystem3D* t) { EXPECT_EQ(t->getMaxVelocity(), 12.0f); }},
        {"material no_such_material",
         [](PSParticleSystem3D* t) {
             // The name is kept even though no such material exists, and the blend stays that of a
             // freshly created system.
             EXPECT_EQ(t->getMaterialName(), "no_such_material");
             EXPECT_EQ(t->getBlendFunc(), PSParticleSystem3D::create()->getBlendFunc());
         }},
        {"lod_index 2\nuse_alias x\nemitted_system_quota 4\nVelocity 3\nlonely",
         [](PSParticleSystem3D* t) { EXPECT_EQ(t->getParticleQuota(), 500u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // Every row loads its own script into a new system, so no row sees a value set by an
        // earlier one.
        PSParticleSystem3D* t = technique(c.body);
        ASSERT_NE(t, nullptr);
        c.check(t);
    }
}

TEST_F(SystemTranslatorsTest, AKnownMaterialGivesTheTechniqueItsBlend) {
    // The material library is a single instance shared by the whole process, so the name carries
    // the folder's own suffix to keep it apart from materials of other tests. A folder ending in
    // "-ab12" gives "blend_ab12"; without a dash, npos + 1 wraps to 0 and the whole path is used.
    const std::string name = "blend_" + folder.path.substr(folder.path.find_last_of('-') + 1);
    ASSERT_TRUE(PSMaterialLibrary::getInstance()->loadMaterials(folder.write(
        "m.material", "material " + name + " {\n technique {\n  pass {\n   scene_blend add\n  }\n }\n}\n")));
    PSParticleSystem3D* t = technique("material " + name);
    ASSERT_NE(t, nullptr);
    // Additive blending: source and destination both count in full.
    EXPECT_EQ(t->getBlendFunc(), (BlendFunc{GL_ONE, GL_ONE}));
}

TEST_F(SystemTranslatorsTest, DynamicAttributesOfEveryKind) {
    // Attributes are reference counted and come back with a count of 1, so the deleter calls
    // release() instead of delete.
    std::unique_ptr<PSDynamicAttribute, void (*)(PSDynamicAttribute*)> held(
        nullptr, [](PSDynamicAttribute* a) { a->release(); });
    auto keep = [&held](PSDynamicAttribute* attribute) {
        // Resetting the holder releases the attribute before it, so a pointer from an earlier
        // keep() must not be used after the next call.
        held.reset(attribute);
        return attribute;
    };

    // Only the upper bound is given; the lower one stays at 0. The twenty draws below check that
    // values keep to that range, not how they are spread.
    auto* random = dynamic_cast<PSDynamicAttributeRandom*>(keep(attribute("dyn_random", "max 3")));
    ASSERT_NE(random, nullptr);
    EXPECT_EQ(random->getReferenceCount(), 1u);
    EXPECT_EQ(random->getMin(), 0.0f);
    EXPECT_EQ(random->getMax(), 3.0f);
    for (int i = 0; i < 20; ++i) {
        float value = random->getValue();
        EXPECT_GE(value, 0.0f);
        EXPECT_LE(value, 3.0f);
    }

    auto* linear = dynamic_cast<PSDynamicAttributeCurved*>(
        keep(attribute("dyn_curved_linear", "control_point 1 5\ncontrol_point 0 0\ncontrol_point 7")));
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->getInterpolationType(), PSDynamicAttributeCurved::IT_LINEAR);
    ASSERT_EQ(linear->getControlPoints().size(), 2u) << "a single number adds no point";
    EXPECT_EQ(linear->getControlPoints()[0], Vec2(0, 0)) << "points are sorted by x";
    // Halfway between (0, 0) and (1, 5) the line gives 0 + 0.5 * 5 = 2.5, which also depends on
    // the points having been sorted.
    EXPECT_FLOAT_EQ(linear->getValue(0.5f), 2.5f);

    auto* spline = dynamic_cast<PSDynamicAttributeCurved*>(
        keep(attribute("dyn_curved_spline", "control_point 0 0\ncontrol_point 1 1")));
    ASSERT_NE(spline, nullptr);
    EXPECT_EQ(spline->getInterpolationType(), PSDynamicAttributeCurved::IT_SPLINE);

    auto* sine = dynamic_cast<PSDynamicAttributeOscillate*>(
        keep(attribute("dyn_oscillate", "oscillate_type triangle\nmin 5\noscillate_amplitude 2\n"
                                        "oscillate_frequency 1\noscillate_base 1\noscillate_phase 0")));
    ASSERT_NE(sine, nullptr);
    // With frequency 1 and phase 0 the angle at 0.125 is a quarter of pi, so the value is 1 + 2 *
    // 0.7071, about 2.414. At time 0 the sine is 0 and only the base of 1 remains.
    EXPECT_NEAR(sine->getValue(0.125f), 1.0f + 2.0f * std::sin(0.25f * 3.14159265f), 1e-4f)
        << "an unknown shape keeps the sine; min is no oscillation word";
    EXPECT_EQ(sine->getValue(0.0f), 1.0f);

    auto* square =
        dynamic_cast<PSDynamicAttributeOscillate*>(keep(attribute("dyn_oscillate", "oscillate_type square")));
    ASSERT_NE(square, nullptr);
    // The sine is exactly 0 at time 0; the square wave must still pick one of its two levels, and
    // it picks the low one.
    EXPECT_EQ(square->getValue(0.0f), -1.0f) << "a square wave snaps its zero crossing";

    // An unknown kind does not give null but a fixed attribute of 0, and the min and max in its
    // block have no effect on it.
    PSDynamicAttribute* fixed = keep(attribute("dyn_other", "min 4\nmax 5"));
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->getType(), PSDynamicAttribute::DAT_FIXED);
    EXPECT_EQ(fixed->getValue(), 0.0f);
}

TEST_F(SystemTranslatorsTest, EmittersAreMadeByTypeAndTakeTheCommonWords) {
    // Five blocks, of which only the first and last name a known type with the right capitals. The
    // first mixes plain numbers, a nested dynamic attribute and a position that is one number
    // short; the last carries a box word that a point emitter has no use for, and must be made all
    // the same.
    PSParticleSystem3D* t = technique(
        "emitter Box sparks {\n emission_rate 50\n angle 30\n angle dyn_random {\n  min 10\n  max 40\n }\n"
        " box_width 20\n box_em_height 30\n emits system_particle x\n direction 0 0 1\n enabled false\n"
        " velocity dyn_random {\n  min 5\n  max 10\n }\n position 1 2\n}\n"
        "emitter box lower {\n}\n"
        "emitter Vertex v {\n}\n"
        "emitter {\n}\n"
        "emitter Point p {\n box_width 5\n emits visual_particle\n time_to_live 2\n}\n");
    ASSERT_NE(t, nullptr);
    ASSERT_EQ(t->getEmitters().size(), 2u) << "lower-case, unknown and missing types make nothing";

    PSEmitter* sparks = t->getEmitter("sparks");
    ASSERT_NE(sparks, nullptr);
    EXPECT_EQ(sparks->getEmitterType(), "Box");
    EXPECT_EQ(sparks->getParticleSystem(), t);
    auto* box = dynamic_cast<PSBoxEmitter*>(sparks);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getWidth(), 20.0f);
    EXPECT_EQ(box->getHeight(), 30.0f);
    // The script sets no depth, so this is the emitter's own default, unlike the width and height
    // above.
    EXPECT_EQ(box->getDepth(), 100.0f);
    EXPECT_EQ(sparks->getEmitsType(), ParticleKind::SYSTEM);
    EXPECT_EQ(sparks->getEmitsName(), "x");
    EXPECT_EQ(sparks->getOriginalParticleDirection(), Vec3(0, 0, 1));
    EXPECT_FALSE(sparks->isEnabled());
    EXPECT_EQ(sparks->getLocalPosition(), Vec3(0, 0, 0)) << "two numbers are no position";
    ASSERT_NE(sparks->getEmissionRate(), nullptr);
    // A plain number becomes an attribute returning that number, while the nested block below
    // becomes a random one, so both forms reach the emitter through the same kind of pointer.
    EXPECT_EQ(sparks->getEmissionRate()->getValue(), 50.0f);
    ASSERT_NE(sparks->getVelocity(), nullptr);
    EXPECT_EQ(sparks->getVelocity()->getType(), PSDynamicAttribute::DAT_RANDOM);

    PSEmitter* point = t->getEmitter("p");
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->getEmitterType(), "Point");
    EXPECT_EQ(point->getEmitsType(), ParticleKind::VISUAL);
    // The name after the emitted kind is optional, and stays empty when left out.
    EXPECT_EQ(point->getEmitsName(), "");
}

} // namespace
} // namespace engine
