// Emitter, behaviour, observer and event-handler objects of particle scripts
// translated into a technique's components: every keyword applied, and
// statements of the wrong count, case or word left without effect.

#include "engine/scripted-particles/PSBehaviours.h"
#include "engine/scripted-particles/PSEmitterKinds.h"
#include "engine/scripted-particles/PSEventHandlers.h"
#include "engine/scripted-particles/PSObserverKinds.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace engine {
namespace {

// Writes small particle scripts to files, loads them through PSParticleSystem3D::initSystem and
// checks the components that appear in the technique. The helpers wrap a body in the surrounding
// system, technique and object blocks, then return the first component made, cast to the expected
// kind. A null result therefore means that nothing was made or that it has another kind. The tests
// read settings back through getters and compare valid statements with ones that have a wrong
// count, case or word, which must leave the defaults or the earlier value in place.
class ComponentTranslatorsTest : public pstest::ScriptedParticleFixture {
protected:
    // The only technique of a system whose technique body is text.
    PSParticleSystem3D* techniqueOf(const std::string& body) {
        // Wraps the body in one system with one technique and loads it. A failed load or a wrong
        // number of children is reported with the body, and the helper still goes on, so it
        // returns null when there is no child to cast.
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        // The counter gives each script of a test its own file, c0.pss, c1.pss and so on, so a
        // later script never overwrites an earlier one.
        const std::string file = folder.write("c" + std::to_string(count++) + ".pss",
                                              "system s {\n technique t {\n" + body + "\n }\n}\n");
        EXPECT_TRUE(system->initSystem(file)) << body;
        EXPECT_EQ(system->getChildren().size(), 1u) << body;
        return system->getChildren().empty() ? nullptr : static_cast<PSParticleSystem3D*>(system->getChildren().at(0));
    }
    // The first emitter of "emitter <header> { body }", or null.
    template <class Kind> Kind* emitterOf(const std::string& header, const std::string& body) {
        PSParticleSystem3D* t = techniqueOf("emitter " + header + " {\n" + body + "\n}");
        // Looks only at the first emitter, so a body with more than one needs techniqueOf instead.
        // An emitter of another kind gives null, just like no emitter.
        return t && !t->getEmitters().empty() ? dynamic_cast<Kind*>(t->getEmitters()[0]) : nullptr;
    }
    // Works as emitterOf does, but on the technique's observers.
    template <class Kind> Kind* observerOf(const std::string& header, const std::string& body) {
        PSParticleSystem3D* t = techniqueOf("observer " + header + " {\n" + body + "\n}");
        return t && !t->getObservers().empty() ? dynamic_cast<Kind*>(t->getObservers()[0]) : nullptr;
    }
    // The first handler of "observer OnExpire { handler <header> { body } }", or null.
    template <class Kind> Kind* handlerOf(const std::string& header, const std::string& body) {
        // A handler needs an observer around it, so the body is nested twice: the handler in an
        // OnExpire observer, and that in the technique. OnExpire serves only as a carrier here; no
        // event is raised.
        auto* observer = observerOf<PSOnExpireObserver>("OnExpire", "handler " + header + " {\n" + body + "\n}");
        return observer && !observer->getEventHandlers().empty()
                   ? dynamic_cast<Kind*>(observer->getEventHandlers()[0])
                   : nullptr;
    }

    pstest::ScriptFolder folder;
    int count = 0;
};

// ---------------------------------------------------------------------------
// Emitters

TEST_F(ComponentTranslatorsTest, EmitterTypesAreExactAndNamed) {
    struct Case {
        const char* header;
        const char* type;  // null: nothing made
    };
    // The type word must match in case and be known: "box" and "Vertex" make no emitter at all,
    // not one of a default type.
    const Case cases[] = {
        {"Box sparks", "Box"},        {"Position spots", "Position"},   {"Slave follower", "Slave"},
        {"MeshSurface skin", "MeshSurface"}, {"box sparks", nullptr}, {"Vertex v", nullptr},
    };
    for (const Case& c : cases) {
        PSParticleSystem3D* t = techniqueOf(std::string("emitter ") + c.header + " {\n emission_rate 5\n}");
        if (!c.type) {
            EXPECT_TRUE(t->getEmitters().empty()) << c.header;
            continue;
        }
        ASSERT_EQ(t->getEmitters().size(), 1u) << c.header;
        EXPECT_EQ(t->getEmitters()[0]->getEmitterType(), c.type);
        const std::string header = c.header;
        // The word after the type is the emitter's name. For "Box sparks" the space is at index 3,
        // so the lookup uses "sparks" and must find the very same object.
        EXPECT_EQ(t->getEmitter(header.substr(header.find(' ') + 1)), t->getEmitters()[0]);
    }
}

TEST_F(ComponentTranslatorsTest, CommonEmitterKeywordsFromTheScript) {
    // Pairs a script body with a check of the emitter it makes, since the keywords end up in
    // different places: some behind getters, others visible only on a particle the emitter
    // initialises.
    struct Case {
        const char* body;
        std::function<void(PSEmitter*)> check;
    };
    const Case cases[] = {
        {"colour 1 0 0", [](PSEmitter* e) {
             // The emitter's colour is read through a new particle. White is the default that
             // remains when the statement is refused.
             PSParticle3D p;
             e->initParticleColor(&p);
             EXPECT_EQ(p.colour, Vec4(1, 1, 1, 1)) << "three numbers are not applied";
         }},
        {"colour 1 0 0 1", [](PSEmitter* e) {
             PSParticle3D p;
             e->initParticleColor(&p);
             EXPECT_EQ(p.colour, Vec4(1, 0, 0, 1));
         }},
        {"texture_coords 65537", [](PSEmitter* e) {
             PSParticle3D p;
             e->initParticleTextureCoords(&p);
             // The index is kept in 16 bits: 65537 is 65536 + 1, so 1 is left.
             EXPECT_EQ(p.textureCoordIndex, 1);
         }},
        {"velocity 30\nvelocity dyn_random {\n min 10\n max 40\n}", [](PSEmitter* e) {
             // Tested in both orders, a plain number and a dyn_random block each replacing the
             // other, so neither form takes precedence by its kind.
             EXPECT_EQ(e->getVelocity()->getType(), PSDynamicAttribute::DAT_RANDOM) << "the later statement wins";
         }},
        {"velocity dyn_random {\n min 10\n max 40\n}\nvelocity 30", [](PSEmitter* e) {
             EXPECT_EQ(e->getVelocity()->getType(), PSDynamicAttribute::DAT_FIXED);
         }},
        {"emits system_particle x", [](PSEmitter* e) {
             EXPECT_EQ(e->getEmitsType(), ParticleKind::SYSTEM);
             EXPECT_EQ(e->getEmitsName(), "x");
         }},
        {"emits emitter_particle", [](PSEmitter* e) {
             EXPECT_EQ(e->getEmitsType(), ParticleKind::EMITTER);
             // The name after the particle kind is optional and stays empty when it is missing.
             EXPECT_EQ(e->getEmitsName(), "");
         }},
        {"enabled false\nauto_direction true\nposition 1 2 3", [](PSEmitter* e) {
             EXPECT_FALSE(e->isEnabled());
             EXPECT_TRUE(e->isAutoDirection());
             EXPECT_EQ(e->getLocalPosition(), Vec3(1, 2, 3));
         }},
        {"Enabled false\nbox_width 5", [](PSEmitter* e) { EXPECT_TRUE(e->isEnabled()) << "keywords are case-sensitive"; }},
    };
    for (const Case& c : cases) {
        // Every body goes into a point emitter, as these keywords are common to the emitter kinds.
        auto* emitter = emitterOf<PSPointEmitter>("Point p", c.body);
        ASSERT_NE(emitter, nullptr) << c.body;
        c.check(emitter);
    }
}

TEST_F(ComponentTranslatorsTest, PositionSlaveAndMeshSurfaceKeywords) {
    // Positions are collected in script order. The last two statements must have no effect: the
    // capital letter makes the keyword unknown, so random stays false, and "1 x 2" is not three
    // numbers, so the list keeps three entries.
    auto* positions = emitterOf<PSPositionEmitter>(
        "Position p", "add_position 1 0 0\nadd_position 0 2 0\nadd_position 0 0 3\nrandom_position false\n"
                      "Random_position true\nadd_position 1 x 2");
    ASSERT_NE(positions, nullptr);
    EXPECT_EQ(positions->getPositions(), (std::vector<Vec3>{{1, 0, 0}, {0, 2, 0}, {0, 0, 3}}));
    EXPECT_FALSE(positions->isRandomized());
    EXPECT_TRUE(emitterOf<PSPositionEmitter>("Position p", "random_position maybe")->isRandomized() == false)
        << "any word but true is false";

    auto* slave = emitterOf<PSSlaveEmitter>("Slave s", "master_technique_name boss\nmaster_emitter_name b");
    ASSERT_NE(slave, nullptr);
    EXPECT_EQ(slave->getMasterTechniqueName(), "boss");
    EXPECT_EQ(slave->getMasterEmitterName(), "b");
    // A statement with two values is refused as a whole, so not even "boss" is taken.
    auto* unset = emitterOf<PSSlaveEmitter>("Slave s", "master_technique_name boss extra\nmaster_emitter_name");
    EXPECT_EQ(unset->getMasterTechniqueName(), "") << "two words are not one name";

    // The order of the statements matters: mesh_name comes first and builds the mesh info at once,
    // before the distribution on the next line is known. The emitter itself already has the new
    // distribution, and prepare() brings the info into line with it.
    auto* mesh = emitterOf<PSMeshSurfaceEmitter>(
        "MeshSurface m", "mesh_name rock\nmesh_surface_distribution edge\nmesh_surface_scale 2 3 4");
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getMeshName(), "rock");
    EXPECT_EQ(mesh->getDistribution(), PSMeshSurfaceDistribution::EDGE);
    EXPECT_EQ(mesh->getScale(), Vec3(2, 3, 4));
    ASSERT_NE(mesh->getMeshInfo(), nullptr);
    EXPECT_EQ(mesh->getMeshInfo()->distribution, PSMeshSurfaceDistribution::HOMOGENEOUS)
        << "the info built for the name keeps the earlier distribution";
    mesh->prepare();
    EXPECT_EQ(mesh->getMeshInfo()->distribution, PSMeshSurfaceDistribution::EDGE) << "until preparation";

    struct Case {
        const char* word;
        PSMeshSurfaceDistribution expected;
    };
    // "Edge" differs from the keyword only in case and leaves HOMOGENEOUS, the same value that
    // "vertex" gives.
    for (const Case& c : {Case{"vertex", PSMeshSurfaceDistribution::HOMOGENEOUS},
                          Case{"heterogeneous_1", PSMeshSurfaceDistribution::HETEROGENEOUS_1},
                          Case{"heterogeneous_2", PSMeshSurfaceDistribution::HETEROGENEOUS_2},
                          Case{"Edge", PSMeshSurfaceDistribution::HOMOGENEOUS}}) {
        auto* e = emitterOf<PSMeshSurfaceEmitter>("MeshSurface m",
                                                   std::string("mesh_surface_distribution ") + c.word);
        EXPECT_EQ(e->getDistribution(), c.expected) << c.word;
        EXPECT_EQ(e->getMeshInfo(), nullptr) << "no name, no info";
    }
}

// ---------------------------------------------------------------------------
// Behaviours

TEST_F(ComponentTranslatorsTest, ASlaveBehaviourObjectGivesEveryParticleAFollower) {
    // Only the first of the three objects makes a behaviour: the second has the wrong case and the
    // third no type. The unknown statement inside the first is ignored and does not stop it.
    PSParticleSystem3D* t = techniqueOf("behaviour Slave {\n anything 1\n}\nbehaviour slave {\n}\nbehaviour {\n}");
    ASSERT_EQ(t->getBehaviourTemplates().size(), 1u);
    EXPECT_EQ(t->getBehaviourTemplates()[0]->getBehaviourType(), "Slave");
    EXPECT_EQ(t->getBehaviourTemplates()[0]->getParticleSystem(), t);
}

// ---------------------------------------------------------------------------
// Observers

TEST_F(ComponentTranslatorsTest, CommonObserverKeywords) {
    // Each keyword gets a value, and enabled false must also reach the state at the start, which
    // is stored separately from the current one.
    auto* observer = observerOf<PSOnEmissionObserver>(
        "OnEmission watcher",
        "enabled false\nobserve_particle_type emitter_particle\nobserve_interval 0.5\nobserve_until_event true");
    ASSERT_NE(observer, nullptr);
    EXPECT_EQ(observer->getName(), "watcher");
    EXPECT_EQ(observer->getObserverType(), "OnEmission");
    EXPECT_FALSE(observer->isEnabled());
    EXPECT_FALSE(observer->isEnabledAtStart());
    EXPECT_TRUE(observer->getParticleTypeToObserveSet());
    EXPECT_EQ(observer->getParticleTypeToObserve(), ParticleKind::EMITTER);
    EXPECT_FLOAT_EQ(observer->getObserverInterval(), 0.5f);
    EXPECT_TRUE(observer->isObserveUntilEvent());

    // Three statements that fail in different ways: a value in the wrong case, a word where a
    // number belongs, and a keyword in the wrong case. The "set" flags show that nothing was
    // stored, which a default value alone could not prove.
    auto* defaults = observerOf<PSOnEmissionObserver>(
        "OnEmission", "observe_particle_type Emitter_particle\nobserve_interval a\nObserve_until_event true");
    ASSERT_NE(defaults, nullptr);
    EXPECT_FALSE(defaults->getParticleTypeToObserveSet());
    EXPECT_FALSE(defaults->isObserverIntervalSet());
    EXPECT_FALSE(defaults->isObserveUntilEvent());

    // A wrong case, an unknown type and a missing type each make no observer.
    for (const char* header : {"onemission", "OnNothing", ""}) {
        PSParticleSystem3D* t = techniqueOf(std::string("observer ") + header + " {\n}");
        EXPECT_TRUE(t->getObservers().empty()) << header;
    }
}

TEST_F(ComponentTranslatorsTest, ObserverKindKeywords) {
    auto* count = observerOf<PSOnCountObserver>("OnCount", "count_threshold greater_than 10");
    EXPECT_EQ(count->getCompare(), CO_GREATER_THAN);
    EXPECT_EQ(count->getThreshold(), 10u);
    // One count_threshold script and the comparison and threshold it leaves. CO_LESS_THAN with 0
    // is the untouched default.
    struct Case {
        const char* line;
        int compare;
        unsigned int threshold;
    };
    // The statement needs exactly two values, so one or three of them change nothing. With two
    // values each is handled separately: "about" is no comparison and keeps CO_LESS_THAN, yet the
    // 5 is stored. Of two valid statements the later one wins.
    for (const Case& c : {Case{"count_threshold equals", CO_LESS_THAN, 0}, Case{"count_threshold 5", CO_LESS_THAN, 0},
                          Case{"count_threshold equals 5 6", CO_LESS_THAN, 0},
                          Case{"count_threshold about 5", CO_LESS_THAN, 5},
                          Case{"Count_threshold equals 5", CO_LESS_THAN, 0},
                          Case{"count_threshold equals 5\ncount_threshold greater_than 7", CO_GREATER_THAN, 7}}) {
        auto* o = observerOf<PSOnCountObserver>("OnCount", c.line);
        EXPECT_EQ(o->getCompare(), c.compare) << c.line;
        EXPECT_EQ(o->getThreshold(), c.threshold) << c.line;
    }

    auto* time = observerOf<PSOnTimeObserver>("OnTime", "on_time equals 2\nsince_start_system true");
    EXPECT_EQ(time->getCompare(), CO_EQUALS);
    EXPECT_FLOAT_EQ(time->getThreshold(), 2.0f);
    EXPECT_TRUE(time->isSinceStartSystem());

    auto* velocity = observerOf<PSOnVelocityObserver>("OnVelocity", "velocity_threshold greater_than 3.5");
    EXPECT_EQ(velocity->getCompare(), CO_GREATER_THAN);
    EXPECT_FLOAT_EQ(velocity->getThreshold(), 3.5f);

    // Each axis has its own comparison and its own flag. Setting y leaves x unset, and position_z
    // has a comparison but no number, so z stays unset too.
    auto* position = observerOf<PSOnPositionObserver>("OnPosition", "position_y greater_than 1\nposition_z less_than");
    EXPECT_TRUE(position->isComparePositionYSet());
    EXPECT_EQ(position->getComparePositionY(), CO_GREATER_THAN);
    EXPECT_FLOAT_EQ(position->getPositionThreshold().y, 1.0f);
    EXPECT_FALSE(position->isComparePositionXSet());
    EXPECT_FALSE(position->isComparePositionZSet()) << "one value is not consumed";

    EXPECT_FLOAT_EQ(observerOf<PSOnRandomObserver>("OnRandom", "random_threshold 0.25")->getThreshold(), 0.25f);
    // A second value makes the statement invalid, and the default of 0.5 shows instead of 0.25.
    EXPECT_FLOAT_EQ(observerOf<PSOnRandomObserver>("OnRandom", "random_threshold 0.25 1")->getThreshold(), 0.5f);
    EXPECT_EQ(observerOf<PSOnEventFlagObserver>("OnEventFlag", "event_flag 6")->getEventFlag(), 6u);
    // A word that is not a number leaves the flag at 0.
    EXPECT_EQ(observerOf<PSOnEventFlagObserver>("OnEventFlag", "event_flag x")->getEventFlag(), 0u);
    EXPECT_NE(observerOf<PSOnClearObserver>("OnClear", "event_flag 6"), nullptr) << "words of other kinds are ignored";
}

// ---------------------------------------------------------------------------
// Event handlers

TEST_F(ComponentTranslatorsTest, HandlerObjectsJoinTheirObserverWithTheirKeywords) {
    // The scale type is accepted with or without the st_ prefix: "velocity" here and "st_velocity"
    // below both give ST_VELOCITY.
    auto* scale = handlerOf<PSDoScaleEventHandler>("DoScale shrink", "scale_fraction 0.5\nscale_type velocity");
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->getName(), "shrink");
    EXPECT_EQ(scale->getEventHandlerType(), "DoScale");
    EXPECT_FLOAT_EQ(scale->getScaleFraction(), 0.5f);
    EXPECT_EQ(scale->getScaleType(), PSDoScaleEventHandler::ST_VELOCITY);
    // The handler must know the observer it was nested in, not merely appear in that observer's
    // list.
    EXPECT_NE(scale->getParentObserver(), nullptr);
    for (const char* word : {"time_to_live", "st_time_to_live", "speed"}) {
        // The first statement sets velocity, so the effect of the second is visible: both
        // spellings of time_to_live replace it, while the unknown word "speed" leaves it.
        auto* h = handlerOf<PSDoScaleEventHandler>("DoScale", std::string("scale_type st_velocity\nscale_type ") + word);
        EXPECT_EQ(h->getScaleType(), std::string(word) == "speed" ? PSDoScaleEventHandler::ST_VELOCITY
                                                                   : PSDoScaleEventHandler::ST_TIME_TO_LIVE)
            << word;
    }

    // This statement takes three values together: the kind of component, its name and the state it
    // should get.
    auto* enable = handlerOf<PSDoEnableComponentEventHandler>(
        "DoEnableComponent", "enable_component emitter_component jets false");
    EXPECT_EQ(enable->getComponentType(), ComponentKind::EMITTER);
    EXPECT_EQ(enable->getComponentName(), "jets");
    EXPECT_FALSE(enable->isComponentEnabled());
    // With the state missing, the kind and the name are refused as well. The type stays EMITTER
    // although the script says observer_component.
    auto* two = handlerOf<PSDoEnableComponentEventHandler>("DoEnableComponent",
                                                           "enable_component observer_component jets");
    EXPECT_EQ(two->getComponentType(), ComponentKind::EMITTER) << "two values are not applied";
    EXPECT_EQ(two->getComponentName(), "");
    // With all three values present an unknown kind does not cancel the rest: the name is stored
    // and only the type keeps its default.
    auto* other = handlerOf<PSDoEnableComponentEventHandler>("DoEnableComponent",
                                                             "enable_component part jets true");
    EXPECT_EQ(other->getComponentType(), ComponentKind::EMITTER) << "an unknown word keeps the type";
    EXPECT_EQ(other->getComponentName(), "jets");

    auto* affector = handlerOf<PSDoAffectorEventHandler>("DoAffector", "force_affector push\npre_post true");
    EXPECT_EQ(affector->getAffectorName(), "push");
    EXPECT_TRUE(affector->getPrePost());

    // Sets every inherit keyword against one handler. The last statement repeats
    // number_of_particles with a value that is not a number, and the earlier 3 must survive it.
    auto* placement = handlerOf<PSDoPlacementParticleEventHandler>(
        "DoPlacementParticle",
        "force_emitter sparks\nnumber_of_particles 3\ninherit_position false\ninherit_direction true\n"
        "inherit_orientation true\ninherit_time_to_live true\ninherit_mass true\ninherit_texture_coord true\n"
        "inherit_colour true\ninherit_width true\ninherit_height true\ninherit_depth true\nnumber_of_particles -");
    EXPECT_EQ(placement->getForceEmitterName(), "sparks");
    EXPECT_EQ(placement->getNumberOfParticles(), 3u);
    EXPECT_FALSE(placement->inheritPosition);
    for (bool flag : {placement->inheritDirection, placement->inheritOrientation, placement->inheritTimeToLive,
                      placement->inheritMass, placement->inheritTextureCoordinate, placement->inheritColour,
                      placement->inheritWidth, placement->inheritHeight, placement->inheritDepth}) {
        EXPECT_TRUE(flag);
    }

    // A keyword of another handler kind is ignored and the handler is still made.
    EXPECT_NE(handlerOf<PSDoExpireEventHandler>("DoExpire", "scale_fraction 1"), nullptr);

    // A top-level object of any class holds the system: a handler inside it has no observer.
    for (const char* cls : {"alias", "observer"}) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        // Written without techniqueOf, because the object has to stand at the top level of the
        // file, outside any system or technique block.
        system->initSystem(folder.write(std::string(cls) + ".pss", std::string(cls) +
                                                                    " x {\n handler DoExpire {\n }\n"
                                                                    " observer OnClear {\n }\n}\n"));
        const bool alias = std::string(cls) == "alias";
        // The observer inside the alias is attached to the system itself. Inside a top-level
        // observer the same lines give none.
        ASSERT_EQ(system->getObservers().size(), alias ? 1u : 0u) << "observers stand in techniques or aliases";
        if (alias) {
            // The handler stands before the observer and beside it, not inside it, so it must not
            // be attached to that observer.
            EXPECT_TRUE(system->getObservers()[0]->getEventHandlers().empty());
        }
    }
    for (const char* header : {"doExpire", "DoNothing", ""}) {
        auto* observer = observerOf<PSOnExpireObserver>("OnExpire", std::string("handler ") + header + " {\n}");
        // A handler that cannot be made leaves its observer in place with an empty list, so the
        // observer can be used here without a null check.
        EXPECT_TRUE(observer->getEventHandlers().empty()) << header;
    }
}

} // namespace
} // namespace engine
