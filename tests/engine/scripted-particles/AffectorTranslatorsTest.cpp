// Affector blocks of particle scripts: the registry's rows, the keywords every
// affector shares and each kind's own keywords, applied when their values
// pass and left at their defaults when they do not.

#include "engine/scripted-particles/PSAffectorTranslator.h"
#include "engine/scripted-particles/PSColliders.h"
#include "engine/scripted-particles/PSColourScaleAffectors.h"
#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSFlockingAffectors.h"
#include "engine/scripted-particles/PSForceAffectors.h"
#include "engine/scripted-particles/PSForceFieldAffector.h"
#include "engine/scripted-particles/PSMotionAffectors.h"
#include "engine/scripted-particles/PSScriptLimits.h"
#include "engine/scripted-particles/PSTextureRotationAffectors.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

// Each test writes a small script to a folder, loads it and inspects the affector the translators
// made. The technique method here takes the body text and hides the fixture's helper of the same
// name, which takes a number.
class AffectorTranslatorsTest : public pstest::ScriptedParticleFixture {
protected:
    // The only technique of a script whose technique body is text.
    PSParticleSystem3D* technique(const std::string& body) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        const std::string file =
            folder.write("s" + std::to_string(count++) + ".pss", "system s {\n technique t {\n" + body + "\n }\n}\n");
        // Loading must succeed even for bodies with unknown types, unknown keywords or bad values.
        // Those are skipped without failing the script, and many rows below rely on that.
        EXPECT_TRUE(system->initSystem(file)) << body;
        // This method returns a value, so it cannot use ASSERT. It records the failure and returns
        // null, which callers have to check.
        if (system->getChildrenCount() != 1) {
            ADD_FAILURE() << "no technique in " << body;
            return nullptr;
        }
        return static_cast<PSParticleSystem3D*>(system->getChildren().at(0));
    }
    // The affector named "a" of a block "affector <type> a { body }".
    template <class T> T* affector(const std::string& type, const std::string& body) {
        PSParticleSystem3D* t = technique("affector " + type + " a {\n" + body + "\n}\n");
        if (t == nullptr) {
            return nullptr;
        }
        // The cast gives null both when no affector was made and when it is of another class. With
        // T as PSAffector it shows merely that something was made.
        auto* made = dynamic_cast<T*>(t->getAffector("a"));
        EXPECT_NE(made, nullptr) << type << " {" << body << "}";
        return made;
    }
    // Looks up three fixed names, so an affector with another name is not counted, and two with
    // the same name count once.
    static size_t affectorCount(PSParticleSystem3D* t) {
        size_t n = 0;
        for (const char* name : {"a", "b", "c"}) {
            n += t->getAffector(name) != nullptr ? 1 : 0;
        }
        return n;
    }

    pstest::ScriptFolder folder;
    // Gives each script its own file name when one test loads many.
    int count = 0;
};

// Two of the 26 names are placeholders: they have a translator but create nothing, which leaves 24
// affectors. A new type has to be added to the list and to the count.
TEST_F(AffectorTranslatorsTest, TheRegistryKnowsTwentySixTypesAndMakesTwentyFour) {
    const char* types[] = {"Align", "Dummy02", "Dummy01", "BoxCollider", "CollisionAvoidance", "Colour",
                           "FlockCentering", "ForceField", "GeometryRotator", "Gravity", "InterParticleCollider",
                           "Jet", "Line", "LinearForce", "ParticleFollower", "PathFollower", "PlaneCollider",
                           "Randomiser", "Scale", "ScaleVelocity", "SineForce", "SphereCollider", "TextureAnimator",
                           "TextureRotator", "VelocityMatching", "Vortex"};
    PSAffectorRegistry* registry = PSAffectorRegistry::getInstance();
    int made = 0;
    for (const char* type : types) {
        EXPECT_NE(registry->getTranslator(type), nullptr) << type;
        PSAffector* affector = registry->createAffector(type);
        // rfind with start position 0 can match only at the beginning, so this is a prefix test.
        const bool placeholder = std::string(type).rfind("Dummy", 0) == 0;
        EXPECT_EQ(affector == nullptr, placeholder) << type;
        made += affector != nullptr ? 1 : 0;
    }
    EXPECT_EQ(made, 24);
    // Lookup is by exact, case-sensitive name: "gravity" does not find "Gravity", and a
    // class-style name is no key either.
    for (const char* unknown : {"gravity", "Vertex", "", "ColourAffector"}) {
        EXPECT_EQ(registry->getTranslator(unknown), nullptr) << unknown;
        EXPECT_EQ(registry->createAffector(unknown), nullptr) << unknown;
    }
    // The registered name differs from the class name here, so the cast pins which class the key
    // stands for.
    EXPECT_NE(dynamic_cast<PSParticle3DInterParticleCollider*>(registry->createAffector("InterParticleCollider")),
              nullptr);
}

// One block of four gives an affector. The lower-case type and the unknown one find no translator,
// and Dummy01 has a translator but no affector to fill. Both blocks named c must give nothing,
// since the count could not tell one from two.
TEST_F(AffectorTranslatorsTest, BlocksMakeAffectorsOnlyForKnownTypes) {
    PSParticleSystem3D* t = technique(
        "affector Gravity a {\n gravity 5\n}\n"
        "affector gravity b {\n}\n"
        "affector Dummy01 c {\n force_vector 1 2 3\n}\n"
        "affector Nothing c {\n}\n");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(affectorCount(t), 1u);
    auto* gravity = dynamic_cast<PSGravityAffector*>(t->getAffector("a"));
    ASSERT_NE(gravity, nullptr);
    EXPECT_EQ(gravity->getAffectorType(), "Gravity");
    // The translator must hand the affector to the technique, which sets this back pointer; a
    // derived position depends on it.
    EXPECT_EQ(gravity->_particleSystem, t);
    EXPECT_EQ(gravity->getGravity(), 5.0f);
}

TEST_F(AffectorTranslatorsTest, TheSharedKeywords) {
    struct Case {
        std::string body;
        std::function<void(PSLinearForceAffector*)> check;
    };
    // A keyword with the wrong number of values leaves the default: "position 1 2" stays at zero
    // and "mass_affector 3 4" at 1. For enabled, "no" turns the default true to false, so a word
    // other than true is not ignored. Keywords are case-sensitive, so "Enabled false" changes
    // nothing. Where a keyword is repeated, the later valid value wins.
    const Case cases[] = {
        {"enabled false", [](PSLinearForceAffector* a) { EXPECT_FALSE(a->isEnabled()); }},
        {"enabled no", [](PSLinearForceAffector* a) { EXPECT_FALSE(a->isEnabled()); }},
        {"enabled true", [](PSLinearForceAffector* a) { EXPECT_TRUE(a->isEnabled()); }},
        {"position 1 2 3", [](PSLinearForceAffector* a) { EXPECT_EQ(a->getLocalPosition(), Vec3(1, 2, 3)); }},
        {"position 1 2", [](PSLinearForceAffector* a) { EXPECT_EQ(a->getLocalPosition(), Vec3(0, 0, 0)); }},
        {"mass_affector 3.5", [](PSLinearForceAffector* a) { EXPECT_EQ(a->getMass(), 3.5f); }},
        {"mass_affector 3 4", [](PSLinearForceAffector* a) { EXPECT_EQ(a->getMass(), 1.0f); }},
        {"exclude_emitter one two three\nexclude_emitter two",
         [](PSLinearForceAffector* a) {
             // Names build up over several lines in the order they are written, and the second
             // "two" is not stored again.
             EXPECT_EQ(a->getExcludedEmitters(), (std::vector<std::string>{"one", "two", "three"}));
         }},
        {"affect_specialisation special_ttl_decrease",
         [](PSLinearForceAffector* a) { EXPECT_EQ(a->getAffectSpecialisation(), PSAffector::AFSP_TTL_DECREASE); }},
        {"affect_specialisation special_ttl_increase",
         [](PSLinearForceAffector* a) { EXPECT_EQ(a->getAffectSpecialisation(), PSAffector::AFSP_TTL_INCREASE); }},
        {"affect_specialisation special_ttl_increase\naffect_specialisation special_default",
         [](PSLinearForceAffector* a) { EXPECT_EQ(a->getAffectSpecialisation(), PSAffector::AFSP_DEFAULT); }},
        {"affect_specialisation decrease",
         [](PSLinearForceAffector* a) { EXPECT_EQ(a->getAffectSpecialisation(), PSAffector::AFSP_DEFAULT); }},
        {"Enabled false\nwhatever 1 2\n", [](PSLinearForceAffector* a) { EXPECT_TRUE(a->isEnabled()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // A null result has already been recorded as a failure by the helper, so the row is
        // skipped and the loop goes on.
        if (auto* a = affector<PSLinearForceAffector>("LinearForce", c.body)) {
            c.check(a);
        }
    }
}

// Many settings have a short and a prefixed keyword, and the rows mix the two spellings so that
// both are covered.
TEST_F(AffectorTranslatorsTest, ForceKeywords) {
    struct Case {
        std::string type;
        std::string body;
        std::function<void(PSAffector*)> check;
    };
    // The check lambdas use static_cast, so the type string of a row must match the class its
    // lambda casts to. Nothing at run time would catch a mismatch. The Gravity row has a keyword
    // without a value and expects the default of 1.
    const Case cases[] = {
        {"LinearForce", "force_vector 0 -9.81 0\nforce_application average",
         [](PSAffector* a) {
             auto* f = static_cast<PSLinearForceAffector*>(a);
             EXPECT_EQ(f->getForceVector(), Vec3(0, -9.81f, 0));
             EXPECT_EQ(f->getForceApplication(), PSBaseForceAffector::FA_AVERAGE);
         }},
        {"LinearForce", "force_aff_vector 1 2 3\nforce_aff_application sum\nforce_vector 4 5",
         [](PSAffector* a) {
             auto* f = static_cast<PSLinearForceAffector*>(a);
             // The later "force_vector 4 5" has too few values, so the vector set by the other
             // spelling stays.
             EXPECT_EQ(f->getForceVector(), Vec3(1, 2, 3));
             // The script word is "sum" while the constant is FA_ADD; "average" gives FA_AVERAGE.
             EXPECT_EQ(f->getForceApplication(), PSBaseForceAffector::FA_ADD);
         }},
        {"SineForce", "force_aff_vector 0 1 0\nmin_frequency 2\nmax_frequency 4",
         [](PSAffector* a) {
             auto* f = static_cast<PSSineForceAffector*>(a);
             EXPECT_EQ(f->getForceVector(), Vec3(0, 1, 0));
             // In the three SineForce rows the frequency ends at the larger of the two bounds,
             // whichever comes first: 2 and 4 give 4, and a maximum of 1 followed by a minimum of
             // 3 gives 3.
             EXPECT_EQ(f->getFrequency(), 4.0f);
         }},
        {"SineForce", "sinef_aff_frequency_max 4\nsinef_aff_frequency_min 2",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSSineForceAffector*>(a)->getFrequency(), 4.0f); }},
        {"SineForce", "max_frequency 1\nmin_frequency 3",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSSineForceAffector*>(a)->getFrequency(), 3.0f); }},
        {"Gravity", "gravity", [](PSAffector* a) { EXPECT_EQ(static_cast<PSGravityAffector*>(a)->getGravity(), 1.0f); }},
        {"Vortex", "rotation_axis 0 1 0\nrotation_speed 2",
         [](PSAffector* a) {
             auto* v = static_cast<PSVortexAffector*>(a);
             EXPECT_EQ(v->getRotationVector(), Vec3(0, 1, 0));
             // A plain number after a dynamic keyword becomes a fixed attribute, while a dyn_
             // block gives the kind it names.
             EXPECT_EQ(v->getRotationSpeed()->getType(), PSDynamicAttribute::DAT_FIXED);
             EXPECT_EQ(v->getRotationSpeed()->getValue(), 2.0f);
         }},
        {"Vortex", "vortex_aff_speed 2\nvortex_aff_speed dyn_random {\n min 3\n max 4\n}\nvortex_aff_vector 1 0",
         [](PSAffector* a) {
             auto* v = static_cast<PSVortexAffector*>(a);
             // Two values are not a vector, so the rotation vector keeps its zero default.
             EXPECT_EQ(v->getRotationVector(), Vec3(0, 0, 0));
             // The block replaces the fixed 2 set on the line before it.
             EXPECT_EQ(v->getRotationSpeed()->getType(), PSDynamicAttribute::DAT_RANDOM);
         }},
        {"Jet", "jet_aff_accel 3",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSJetAffector*>(a)->getDynAcceleration()->getValue(), 3.0f); }},
        {"Jet", "acceleration dyn_curved_linear {\n control_point 0 1\n control_point 1 2\n}",
         [](PSAffector* a) {
             EXPECT_EQ(static_cast<PSJetAffector*>(a)->getDynAcceleration()->getType(), PSDynamicAttribute::DAT_CURVED);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + ": " + c.body);
        if (PSAffector* a = affector<PSAffector>(c.type, c.body)) {
            c.check(a);
        }
    }
}

// While a script is translated the setters only store values; the field is built by prepare. The
// first block checks the stored values, the second what happens after prepare.
TEST_F(AffectorTranslatorsTest, ForceFieldKeywordsAreStoredWithoutBuildingTheField) {
    auto* field = affector<PSForceFieldAffector>(
        "ForceField",
        "forcefield_type matrix\ndelta 0.5\nforce 100\noctaves 65538\nfrequency 2\namplitude 3\npersistence 4\n"
        "forcefield_size 16\nworldsize 10 20 30\nignore_negative_x true\nignore_negative_y true\n"
        "ignore_negative_z yes\nmovement_frequency 2\nmovement 0 0 0");
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getForceFieldType(), ForceFieldType::MATRIX);
    EXPECT_EQ(field->getDelta(), 0.5f);
    EXPECT_EQ(field->getScaleForce(), 100.0f);
    // 65538 is 65536 + 2, so a value cut to 16 bits before the clamp would come out as 2 instead
    // of the limit.
    EXPECT_EQ(field->getOctaves(), PSScriptLimits::kMaxOctaves) << "65538 octaves are clamped to the limit";
    EXPECT_EQ(field->getFrequency(), 2.0);
    EXPECT_EQ(field->getAmplitude(), 3.0);
    EXPECT_EQ(field->getPersistence(), 4.0);
    EXPECT_EQ(field->getForceFieldSize(), 16u);
    EXPECT_EQ(field->getWorldSize(), Vec3(10, 20, 30));
    EXPECT_TRUE(field->getIgnoreNegativeX());
    EXPECT_TRUE(field->getIgnoreNegativeY());
    // "yes" does not count as true here, unlike the two lines with "true" before it.
    EXPECT_FALSE(field->getIgnoreNegativeZ());
    // The order of the two movement keywords decides this flag. movement_frequency turns it on and
    // a zero movement turns it off, so it is off here and on in the second block, where the
    // frequency comes last.
    EXPECT_FALSE(field->isMovementSet()) << "movement 0 0 0 came last";
    // The suppression used during translation must be lifted at its end, or later setter calls
    // would not reach the field.
    EXPECT_FALSE(field->isSuppressGeneration());
    EXPECT_EQ(field->getForceField().getForceFieldCalculationFactory(), nullptr) << "built at prepare only";

    auto* moving = affector<PSForceFieldAffector>("ForceField", "movement 0 0 0\nmovement_frequency 2\n"
                                                                "forcefield_type Matrix\noctaves two");
    ASSERT_NE(moving, nullptr);
    EXPECT_TRUE(moving->isMovementSet());
    EXPECT_EQ(moving->getMovement(), Vec3(0, 0, 0));
    // "Matrix" with a capital is no known type, so the default stays.
    EXPECT_EQ(moving->getForceFieldType(), ForceFieldType::REALTIME);
    // "two" is not a number, so the octaves stay at their default, which is 2 as well.
    EXPECT_EQ(moving->getOctaves(), 2);
    // Has to run before the factory is read below, because until then the field has none, as the
    // first block shows.
    moving->prepare();
    moving->setOctaves(4);
    EXPECT_EQ(moving->getForceField().getForceFieldCalculationFactory()->getOctaves(), 4)
        << "outside translation the setters reach the field";
}

// Covers the keywords shared by the colliders and those of each kind, again in both spellings.
TEST_F(AffectorTranslatorsTest, ColliderKeywords) {
    struct Case {
        std::string type;
        std::string body;
        std::function<void(PSAffector*)> check;
    };
    const Case cases[] = {
        {"PlaneCollider", "normal 0 1 0\nbouncyness 0.5",
         [](PSAffector* a) {
             auto* p = static_cast<PSPlaneCollider*>(a);
             EXPECT_EQ(p->getNormal(), Vec3(0, 1, 0));
             EXPECT_EQ(p->getBouncyness(), 0.5f);
         }},
        {"PlaneCollider", "plane_collider_normal 1 0 0\ncollision_type none\nintersection box\nfriction 0.2",
         [](PSAffector* a) {
             auto* p = static_cast<PSPlaneCollider*>(a);
             EXPECT_EQ(p->getNormal(), Vec3(1, 0, 0));
             // "none" is not taken as a collision type here, and the collider stays at bounce.
             EXPECT_EQ(p->getCollisionType(), PSBaseCollider::CT_BOUNCE);
             EXPECT_EQ(p->getIntersectionType(), PSBaseCollider::IT_BOX);
             EXPECT_EQ(p->getFriction(), 0.2f);
         }},
        {"BoxCollider",
         "box_collider_width 5\nbox_height 6\nbox_depth 7\ninner_collision true\ncollision_type flow\n"
         "collision_intersection box\ncollision_friction 0.3\ncollision_bouncyness 0.4",
         [](PSAffector* a) {
             auto* b = static_cast<PSBoxCollider*>(a);
             EXPECT_EQ(b->getWidth(), 5.0f);
             EXPECT_EQ(b->getHeight(), 6.0f);
             EXPECT_EQ(b->getDepth(), 7.0f);
             // The box keywords and the shared collider keywords sit in one block, so both sets
             // must be tried for a line.
             EXPECT_TRUE(b->isInnerCollision());
             EXPECT_EQ(b->getCollisionType(), PSBaseCollider::CT_FLOW);
             EXPECT_EQ(b->getIntersectionType(), PSBaseCollider::IT_BOX);
             EXPECT_EQ(b->getFriction(), 0.3f);
             EXPECT_EQ(b->getBouncyness(), 0.4f);
         }},
        {"BoxCollider", "box_width 8\nbox_collider_height 9\nbox_collider_depth 1 2",
         [](PSAffector* a) {
             auto* b = static_cast<PSBoxCollider*>(a);
             EXPECT_EQ(b->getWidth(), 8.0f);
             EXPECT_EQ(b->getHeight(), 9.0f);
             // Two values for a single number are refused, which leaves the default depth of 100.
             EXPECT_EQ(b->getDepth(), 100.0f);
         }},
        {"SphereCollider", "radius 12\ninner_collision true\nintersection point",
         [](PSAffector* a) {
             auto* s = static_cast<PSSphereCollider*>(a);
             EXPECT_EQ(s->getRadius(), 12.0f);
             EXPECT_TRUE(s->isInnerCollision());
             EXPECT_EQ(s->getIntersectionType(), PSBaseCollider::IT_POINT);
         }},
        {"SphereCollider", "sphere_collider_radius 13\nintersection Box",
         [](PSAffector* a) {
             auto* s = static_cast<PSSphereCollider*>(a);
             EXPECT_EQ(s->getRadius(), 13.0f);
             // Intersection names are case-sensitive: "Box" is ignored and the default of point
             // remains, while "box" worked for the plane.
             EXPECT_EQ(s->getIntersectionType(), PSBaseCollider::IT_POINT);
         }},
        {"InterParticleCollider", "friction 0.5\nadjustment 2\ncollision_response angle_based_velocity",
         [](PSAffector* a) {
             auto* i = static_cast<PSParticle3DInterParticleCollider*>(a);
             // This kind does not take the shared friction keyword, so the value stays 0 although
             // the script gives 0.5.
             EXPECT_EQ(i->getFriction(), 0.0f);
             EXPECT_EQ(i->getAdjustment(), 2.0f);
             EXPECT_EQ(i->getInterParticleCollisionResponse(),
                       PSParticle3DInterParticleCollider::IPCR_ANGLE_BASED_VELOCITY);
         }},
        {"InterParticleCollider", "ip_adjustment 3\nip_collision_response average_velocity",
         [](PSAffector* a) {
             auto* i = static_cast<PSParticle3DInterParticleCollider*>(a);
             EXPECT_EQ(i->getAdjustment(), 3.0f);
             EXPECT_EQ(i->getInterParticleCollisionResponse(),
                       PSParticle3DInterParticleCollider::IPCR_AVERAGE_VELOCITY);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + ": " + c.body);
        if (PSAffector* a = affector<PSAffector>(c.type, c.body)) {
            c.check(a);
        }
    }
}

// Several of these settings come with a flag telling whether the script gave them. The flags are
// checked next to the values, because a value alone can equal the default.
TEST_F(AffectorTranslatorsTest, ColourScaleTextureAndRotationKeywords) {
    struct Case {
        std::string type;
        std::string body;
        std::function<void(PSAffector*)> check;
    };
    const Case cases[] = {
        {"Colour", "time_colour 0.5 1 0 0\ncolour_aff_time_colour 1 0 1 0 0.5\ntime_colour 0 1 1 1 1 1",
         [](PSAffector* a) {
             const auto& keys = static_cast<PSColorAffector*>(a)->getTimeAndColour();
             // time_colour takes a time and three or four colour values, so the line with six
             // numbers is dropped and two keys remain. The ASSERT leaves the lambda early, before
             // at could throw on a missing key.
             ASSERT_EQ(keys.size(), 2u);
             EXPECT_EQ(keys.at(0.5f), Vec4(1, 0, 0, 0)) << "four values: alpha 0";
             EXPECT_EQ(keys.at(1.0f), Vec4(0, 1, 0, 0.5f));
         }},
        {"Colour", "time_colour 0.2 1 1 1\ntime_colour 0.2 0 x 1 1\ncolour_operation add",
         [](PSAffector* a) {
             auto* c = static_cast<PSColorAffector*>(a);
             // Both lines use time 0.2, so the second replaces the first and one key is left. A
             // word in place of a colour value does not reject the line, unlike a wrong count of
             // values.
             ASSERT_EQ(c->getTimeAndColour().size(), 1u);
             EXPECT_EQ(c->getTimeAndColour().at(0.2f), Vec4(0, 0, 1, 1)) << "the later key, x read as 0";
             EXPECT_EQ(c->getColorOperation(), PSColorAffector::CAO_SET);
         }},
        {"Colour", "colour_operation multiply",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSColorAffector*>(a)->getColorOperation(), 0); }},
        {"Scale", "x_scale 2\nsince_start_system true",
         [](PSAffector* a) {
             auto* s = static_cast<PSScaleAffector*>(a);
             EXPECT_TRUE(s->isDynScaleXSet());
             EXPECT_EQ(s->getDynScaleX()->getValue(), 2.0f);
             EXPECT_FALSE(s->isDynScaleYSet());
             EXPECT_FALSE(s->isDynScaleZSet());
             // Setting x marks x alone. The other axes and the joint scale stay unset, though an
             // unset axis still has an attribute to read, with the value 1.
             EXPECT_FALSE(s->isDynScaleXYZSet());
             EXPECT_EQ(s->getDynScaleY()->getValue(), 1.0f);
             EXPECT_TRUE(s->isSinceStartSystem());
         }},
        {"Scale", "xyz_scale 3\ny_scale 4\nz_scale dyn_random {\n min 1\n max 2\n}",
         [](PSAffector* a) {
             auto* s = static_cast<PSScaleAffector*>(a);
             // The joint scale and the separate axes are stored side by side, and a later axis
             // keyword does not clear the joint one.
             EXPECT_EQ(s->getDynScaleXYZ()->getValue(), 3.0f);
             EXPECT_EQ(s->getDynScaleY()->getValue(), 4.0f);
             EXPECT_EQ(s->getDynScaleZ()->getType(), PSDynamicAttribute::DAT_RANDOM);
             EXPECT_TRUE(s->isDynScaleZSet());
         }},
        {"ScaleVelocity", "velocity_scale -2\nstop_at_flip true\nsince_start_system true",
         [](PSAffector* a) {
             auto* s = static_cast<PSScaleVelocityAffector*>(a);
             // A negative scale is accepted as it stands.
             EXPECT_EQ(s->getDynScaleVelocity()->getValue(), -2.0f);
             EXPECT_TRUE(s->isStopAtFlip());
             EXPECT_TRUE(s->isSinceStartSystem());
         }},
        {"ScaleVelocity", "velocity_scale 1\nvelocity_scale dyn_oscillate {\n oscillate_amplitude 2\n}",
         [](PSAffector* a) {
             // The oscillating block takes the place of the fixed 1 given first.
             EXPECT_EQ(static_cast<PSScaleVelocityAffector*>(a)->getDynScaleVelocity()->getType(),
                       PSDynamicAttribute::DAT_OSCILLATE);
         }},
        {"TextureAnimator",
         "time_step 0.25\ntexture_coords_start 2\ntexture_coords_end 70000\ntexture_animation_type up_down\n"
         "texture_start_random false",
         [](PSAffector* a) {
             auto* t = static_cast<PSTextureAnimator*>(a);
             EXPECT_TRUE(t->isAnimationTimeStepSet());
             EXPECT_EQ(t->getAnimationTimeStep(), 0.25f);
             EXPECT_EQ(t->getTextureCoordsStart(), 2);
             // The end index is kept in 16 bits and wraps instead of being clamped like the
             // octaves: 70000 - 65536 = 4464.
             EXPECT_EQ(t->getTextureCoordsEnd(), 4464);
             EXPECT_EQ(t->getTextureAnimationType(), PSTextureAnimator::TAT_UP_DOWN);
             EXPECT_FALSE(t->isTextureStartRandom());
         }},
        {"TextureAnimator",
         "time_step_animation x\nstart_texture_coords_range 3\nend_texture_coords_range 5\n"
         "texture_animation_type Loop\ntexture_animation_type random",
         [](PSAffector* a) {
             auto* t = static_cast<PSTextureAnimator*>(a);
             // "x" is no number, so the time step counts as not given.
             EXPECT_FALSE(t->isAnimationTimeStepSet());
             EXPECT_EQ(t->getTextureCoordsStart(), 3);
             EXPECT_EQ(t->getTextureCoordsEnd(), 5);
             // "Loop" with a capital is ignored, and the valid line after it takes effect.
             EXPECT_EQ(t->getTextureAnimationType(), PSTextureAnimator::TAT_RANDOM);
             // Nothing in this script sets the random start, so this is the default. A script that
             // needs a known first cell has to turn it off.
             EXPECT_TRUE(t->isTextureStartRandom());
         }},
        {"TextureRotator", "use_own_rotation true\ntex_rot_speed 3\nrotation 0.5",
         [](PSAffector* a) {
             auto* t = static_cast<PSTextureRotator*>(a);
             EXPECT_TRUE(t->isUseOwnRotationSpeed());
             EXPECT_EQ(t->getRotationSpeed()->getValue(), 3.0f);
             EXPECT_EQ(t->getRotation()->getValue(), 0.5f);
         }},
        {"TextureRotator", "rotation_speed dyn_random {\n min 1\n max 2\n}\ntex_rot_rotation 1 2",
         [](PSAffector* a) {
             auto* t = static_cast<PSTextureRotator*>(a);
             EXPECT_EQ(t->getRotationSpeed()->getType(), PSDynamicAttribute::DAT_RANDOM);
             // The malformed rotation leaves the default 0 and does not disturb the speed block
             // before it.
             EXPECT_EQ(t->getRotation()->getValue(), 0.0f);
         }},
        {"GeometryRotator", "geom_rot_use_own_rotation true\nrotation_speed 4\ngeom_rot_axis 0 1 0",
         [](PSAffector* a) {
             auto* g = static_cast<PSGeometryRotator*>(a);
             EXPECT_TRUE(g->isUseOwnRotationSpeed());
             EXPECT_EQ(g->getRotationSpeed()->getValue(), 4.0f);
             // The axis flag is raised by a complete vector only; the next row, with two values,
             // leaves it down.
             EXPECT_TRUE(g->isRotationAxisSet());
             EXPECT_EQ(g->getRotationAxis(), Vec3(0, 1, 0));
         }},
        {"GeometryRotator", "rotation_axis 0 1\ngeom_rot_rotation_speed dyn_random {\n min 1\n max 2\n}",
         [](PSAffector* a) {
             auto* g = static_cast<PSGeometryRotator*>(a);
             EXPECT_FALSE(g->isRotationAxisSet());
             EXPECT_EQ(g->getRotationSpeed()->getType(), PSDynamicAttribute::DAT_RANDOM);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + ": " + c.body);
        if (PSAffector* a = affector<PSAffector>(c.type, c.body)) {
            c.check(a);
        }
    }
}

// Some kinds do not know the bare keyword others share. CollisionAvoidance ignores "radius 7" and
// keeps 100, taking avoidance_radius instead, while VelocityMatching accepts both. FlockCentering
// has no use for radius but still applies the shared position that follows it.
TEST_F(AffectorTranslatorsTest, MotionAndFlockingKeywords) {
    struct Case {
        std::string type;
        std::string body;
        std::function<void(PSAffector*)> check;
    };
    const Case cases[] = {
        {"Align", "resize true", [](PSAffector* a) { EXPECT_TRUE(static_cast<PSAlignAffector*>(a)->isResize()); }},
        {"Align", "align_aff_resize yes",
         [](PSAffector* a) { EXPECT_FALSE(static_cast<PSAlignAffector*>(a)->isResize()); }},
        {"PathFollower",
         "path_follower_point 0 0 0\npath_follower_point 1 0 0\npath_follower_point 2 1 0\n"
         "path_follower_point 3 3",
         [](PSAffector* a) {
             const PSSpline& path = static_cast<PSPathFollower*>(a)->getPath();
             // Points are appended in script order, and "3 3" is dropped for having two values.
             // The ASSERT keeps getPoint from being called with an index that does not exist.
             ASSERT_EQ(path.getNumPoints(), 3);
             EXPECT_EQ(path.getPoint(0), Vec3(0, 0, 0));
             EXPECT_EQ(path.getPoint(1), Vec3(1, 0, 0));
             EXPECT_EQ(path.getPoint(2), Vec3(2, 1, 0));
         }},
        {"ParticleFollower", "min_distance 4\nfollower_max_distance 40",
         [](PSAffector* a) {
             auto* f = static_cast<PSParticleFollower*>(a);
             EXPECT_EQ(f->getMinDistance(), 4.0f);
             EXPECT_EQ(f->getMaxDistance(), 40.0f);
         }},
        {"ParticleFollower", "follower_min_distance 5\nmax_distance 50",
         [](PSAffector* a) {
             auto* f = static_cast<PSParticleFollower*>(a);
             EXPECT_EQ(f->getMinDistance(), 5.0f);
             EXPECT_EQ(f->getMaxDistance(), 50.0f);
         }},
        {"Line", "max_deviation 2\ntime_step 0.2\nend 0 0 5\ndrift 0.3",
         [](PSAffector* a) {
             auto* l = static_cast<PSLineAffector*>(a);
             // The scaled deviation is the length of (2, 2, 2), that is 2 times the square root of
             // 3, about 3.4641. The next row reads the plain value back instead.
             EXPECT_FLOAT_EQ(l->getScaledMaxDeviation(), 3.4641016f);
             EXPECT_EQ(l->getTimeStep(), 0.2f);
             EXPECT_EQ(l->getEnd(), Vec3(0, 0, 5));
             EXPECT_EQ(l->getDrift(), 0.3f);
         }},
        {"Line", "line_aff_max_deviation 3\nline_aff_time_step 0.3\nline_aff_end 1 0 0\nline_aff_drift 0.4",
         [](PSAffector* a) {
             auto* l = static_cast<PSLineAffector*>(a);
             EXPECT_EQ(l->getMaxDeviation(), 3.0f);
             EXPECT_EQ(l->getTimeStep(), 0.3f);
             EXPECT_EQ(l->getEnd(), Vec3(1, 0, 0));
             EXPECT_EQ(l->getDrift(), 0.4f);
         }},
        {"Randomiser",
         "max_deviation_x 1\nrand_aff_max_deviation_y 2\nmax_deviation_z 3\ntime_step 0.5\nuse_direction false\n"
         "max_deviation 9",
         [](PSAffector* a) {
             auto* r = static_cast<PSRandomiser*>(a);
             EXPECT_EQ(r->getMaxDeviationX(), 1.0f);
             EXPECT_EQ(r->getMaxDeviationY(), 2.0f);
             // The last line, "max_deviation 9", belongs to the Line affector. The Randomiser
             // ignores it, so the three separate deviations stay as set.
             EXPECT_EQ(r->getMaxDeviationZ(), 3.0f);
             EXPECT_EQ(r->getTimeStep(), 0.5f);
             EXPECT_FALSE(r->isRandomDirection());
         }},
        {"Randomiser",
         "rand_aff_max_deviation_x 4\nmax_deviation_y 5\nrand_aff_max_deviation_z 6\nrand_aff_time_step 0.1\n"
         "rand_aff_direction maybe",
         [](PSAffector* a) {
             auto* r = static_cast<PSRandomiser*>(a);
             EXPECT_EQ(r->getMaxDeviationX(), 4.0f);
             EXPECT_EQ(r->getMaxDeviationY(), 5.0f);
             EXPECT_EQ(r->getMaxDeviationZ(), 6.0f);
             EXPECT_EQ(r->getTimeStep(), 0.1f);
             // "maybe" ends as false, in line with "no" for enabled and "yes" for resize.
             EXPECT_FALSE(r->isRandomDirection());
         }},
        {"VelocityMatching", "radius 7",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSVelocityMatchingAffector*>(a)->getRadius(), 7.0f); }},
        {"VelocityMatching", "velocity_matching_radius 8",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSVelocityMatchingAffector*>(a)->getRadius(), 8.0f); }},
        {"CollisionAvoidance", "radius 7",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSCollisionAvoidanceAffector*>(a)->getRadius(), 100.0f); }},
        {"CollisionAvoidance", "avoidance_radius 9",
         [](PSAffector* a) { EXPECT_EQ(static_cast<PSCollisionAvoidanceAffector*>(a)->getRadius(), 9.0f); }},
        {"FlockCentering", "radius 3\nposition 1 0 0",
         [](PSAffector* a) { EXPECT_EQ(a->getLocalPosition(), Vec3(1, 0, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type + ": " + c.body);
        // As in the other tables, the helper checks just for a PSAffector, so a new row needs a
        // type that fits its lambda's cast.
        if (PSAffector* a = affector<PSAffector>(c.type, c.body)) {
            c.check(a);
        }
    }
}

} // namespace
} // namespace engine
