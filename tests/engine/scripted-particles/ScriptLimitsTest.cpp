// Scripts that ask for more than the engine gives a script: a file over the
// size limit is refused whole, quotas and counts of components over theirs
// are clamped, and a system's pools stop at the particles one system may
// build, however its techniques multiply one another. Each case is judged by
// what was built: techniques, components and the particles in the pools.

#include "engine/scripted-particles/PSEventHandlers.h"
#include "engine/scripted-particles/PSForceFieldAffector.h"
#include "engine/scripted-particles/PSObserver.h"
#include "engine/scripted-particles/PSScriptLimits.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

using Limits = PSScriptLimits;

// n copies of text, numbered where it holds "#".
std::string repeated(size_t n, const std::string& text) {
    // Names inside one component list or system stay distinct because the copy's index replaces
    // each "#", so " technique t#" becomes " technique t0", " technique t1" and so on. Text
    // without a "#" is simply repeated, as for the handlers.
    std::string all;
    for (size_t i = 0; i < n; ++i) {
        std::string copy = text;
        // The search resumes where the replacement began. That ends because the digits put in hold
        // no "#" themselves.
        for (size_t at = copy.find('#'); at != std::string::npos; at = copy.find('#', at)) {
            copy.replace(at, 1, std::to_string(i));
        }
        all += copy;
    }
    return all;
}

// A system of one technique with the body given.
std::string oneTechnique(const std::string& body) {
    return "system s\n{\n technique t\n {\n" + body + " }\n}\n";
}

// The script text padded with a comment to exactly size bytes.
std::string ofSize(const std::string& script, size_t size) {
    std::string text = script + "//";
    // The script plus its "//" must not be longer than size: the subtraction is unsigned and would
    // wrap to a huge count. The scripts end with a line break, so the padding is a comment line of
    // its own and adds no statement.
    text.append(size - text.size(), 'x');
    return text;
}

// Only direct children count, and those that are not particle systems are passed over. The order
// is that of the children, so index 0 is the first technique found.
std::vector<PSParticleSystem3D*> techniquesOf(PSParticleSystem3D* root) {
    std::vector<PSParticleSystem3D*> list;
    for (Node* child : root->getChildren()) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
            list.push_back(technique);
        }
    }
    return list;
}

// Active and free are summed because emission only moves a particle from one list to the other;
// the total is what was built, whether or not anything was emitted.
size_t poolSize(const ParticlePool& pool) {
    return pool.getActiveParticleCount() + pool.getFreeParticleCount();
}

// Every particle in the pools of a technique and of the techniques its
// particles carry.
size_t particlesIn(PSParticleSystem3D* technique) {
    size_t count = poolSize(technique->getParticlePool());
    for (const auto& entry : technique->getEmittedEmitterPools()) {
        count += poolSize(entry.second);
    }
    // A particle of an emitted technique pool counts as one itself and then as everything in the
    // system it carries. With a carried technique of quota 2, each such particle adds 1 + 2 = 3.
    // Both lists are walked so that carriers still waiting to be emitted are counted too, and the
    // recursion follows techniques carried at any depth.
    for (const auto& entry : technique->getEmittedTechniquePools()) {
        count += poolSize(entry.second);
        for (const ParticlePool::List* list :
             {&entry.second.getActiveDataList(), &entry.second.getFreeDataList()}) {
            for (Particle3D* particle : *list) {
                count += particlesIn(
                    static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->particleEntity));
            }
        }
    }
    return count;
}

class ScriptLimitsTest : public pstest::ScriptedParticleFixture {
protected:
    // The script loaded, started and stepped once, technique by technique.
    PSParticleSystem3D* run(const std::string& text, bool* loaded) {
        PSParticleSystem3D* root = PSParticleSystem3D::create();
        root->setName("s");
        *loaded = root->initSystem(folder.write("l" + std::to_string(count++) + ".pss", text));
        // This runs after a refused load as well. The root then has no techniques, so the loop
        // below does nothing and the caller sees zero counts.
        root->startParticleSystem();
        for (PSParticleSystem3D* technique : techniquesOf(root)) {
            technique->update(0.0f);
        }
        return root;
    }

    pstest::ScriptFolder folder;
    // Numbers the files l0.pss, l1.pss and so on. The compiler caches by path, so reusing a name
    // would give a later case the tree of an earlier one.
    int count = 0;
};

TEST_F(ScriptLimitsTest, ScriptsPastTheLimitsAreRefusedOrClampedToThem) {
    const std::string small = oneTechnique("  visual_particle_quota 1\n");
    // Builds an emitter that names a technique to carry but has an emission rate of 0, so the
    // pools are filled for it while nothing is launched. The text leaves the enclosing technique
    // open; the caller adds its closing brace.
    auto emitting = [](const std::string& technique) {
        return "  emitter Point e\n  {\n   emission_rate 0\n   emits technique_particle " + technique +
               "\n  }\n";
    };
    // Particles is the total over the direct techniques, carried ones included. A row with a check
    // must build at least one technique, since the checks index the first one.
    struct Case {
        const char* what;
        std::string script;
        bool loads;
        size_t techniques;
        size_t particles;
        std::function<void(PSParticleSystem3D* root)> check;
    };
    // A quota of minus one is expected to give 500 particles, not the maximum. The emitted emitter
    // row expects one visual particle plus a full emitter pool. In the emitted technique row each
    // carrier counts 1 + 2 = 3, and the total leaves nothing for b's own pool as a direct child of
    // the root. The three-level row asks for 100 x 100 copies of a technique of 10922 particles,
    // over 109 million, so the total for the whole system has to stop it.
    const Case cases[] = {
        {"a file of the largest size", ofSize(small, Limits::kMaxFileBytes), true, 1, 1, nullptr},
        {"a file one byte larger", ofSize(small, Limits::kMaxFileBytes + 1), false, 0, 0, nullptr},
        {"a quota past the renderer's", oneTechnique("  visual_particle_quota 20000\n"), true, 1,
         Limits::kMaxVisualParticleQuota, nullptr},
        {"a quota of minus one", oneTechnique("  visual_particle_quota -1\n"), true, 1, 500,
         [](PSParticleSystem3D* root) { EXPECT_EQ(techniquesOf(root)[0]->getParticleQuota(), 500u); }},
        {"more techniques than a system may have",
         "system s\n{\n" +
             repeated(Limits::kMaxTechniques + 8, " technique t#\n {\n  visual_particle_quota 1\n }\n") +
             "}\n",
         true, Limits::kMaxTechniques, Limits::kMaxTechniques, nullptr},
        {"more components than a technique may have",
         oneTechnique("  visual_particle_quota 1\n" +
                      repeated(Limits::kMaxEmitters + 1, "  emitter Point e#\n  {\n  }\n") +
                      repeated(Limits::kMaxAffectors + 1, "  affector Gravity a#\n  {\n  }\n") +
                      repeated(Limits::kMaxObservers + 1, "  observer OnTime o#\n  {\n  }\n") +
                      "  observer OnExpire many\n  {\n" +
                      repeated(Limits::kMaxHandlers + 1, "   handler DoExpire\n   {\n   }\n") + "  }\n" +
                      repeated(Limits::kMaxBehaviours + 1, "  behaviour Slave\n  {\n  }\n")),
         true, 1, 1,
         [](PSParticleSystem3D* root) {
             PSParticleSystem3D* t = techniquesOf(root)[0];
             EXPECT_EQ(t->getEmitters().size(), Limits::kMaxEmitters);
             EXPECT_EQ(t->getAffectors().size(), Limits::kMaxAffectors);
             // Exactly the limit is expected although the script holds kMaxObservers + 1 timers
             // and then "many". The handlers of "many" therefore prove nothing here, and the next
             // row tests them with a single observer.
             ASSERT_EQ(t->getObservers().size(), Limits::kMaxObservers);
             EXPECT_EQ(t->getBehaviourTemplates().size(), Limits::kMaxBehaviours);
             // Taking the front needs a particle in the free list. The quota is 1 and run steps by
             // zero time, so the single particle is expected not to have been emitted.
             EXPECT_EQ(static_cast<PSParticle3D*>(t->getParticlePool().getFreeDataList().front())
                           ->behaviours.size(),
                       Limits::kMaxBehaviours)
                 << "every particle copies the behaviours built, no more";
         }},
        {"an observer with more handlers than it may have",
         oneTechnique("  visual_particle_quota 1\n  observer OnExpire many\n  {\n" +
                      repeated(Limits::kMaxHandlers + 5, "   handler DoExpire\n   {\n   }\n") + "  }\n"),
         true, 1, 1,
         [](PSParticleSystem3D* root) {
             EXPECT_EQ(techniquesOf(root)[0]->getObservers()[0]->getEventHandlers().size(),
                       Limits::kMaxHandlers);
         }},
        {"an emitted emitter quota past its limit",
         oneTechnique(
             "  visual_particle_quota 1\n  emitted_emitter_quota 100000\n"
             "  emitter Point launcher\n  {\n   emission_rate 0\n   emits emitter_particle spark\n  }\n"
             "  emitter Point spark\n  {\n  }\n"),
         true, 1, 1 + Limits::kMaxEmittedEmitterQuota, nullptr},
        {"an emitted technique quota past its limit",
         "system s\n{\n technique a\n {\n  visual_particle_quota 1\n  emitted_technique_quota 1000\n" +
             emitting("b") + " }\n technique b\n {\n  visual_particle_quota 2\n }\n}\n",
         true, 2, 1 + Limits::kMaxEmittedTechniqueQuota * 3, nullptr},
        {"techniques carrying techniques that carry techniques",
         "system s\n{\n technique a\n {\n  visual_particle_quota 1\n  emitted_technique_quota 100\n" +
             emitting("b") +
             " }\n technique b\n {\n  visual_particle_quota 1\n  emitted_technique_quota 100\n" +
             emitting("c") + " }\n technique c\n {\n  visual_particle_quota 10922\n }\n}\n",
         true, 3, PSParticleSystem3D::kMaxParticlesBuilt,
         [](PSParticleSystem3D* root) {
             // The root's own counter must agree with the total found by walking the pools, which
             // the loop below compares with the same constant.
             EXPECT_EQ(root->getParticlesBuilt(), PSParticleSystem3D::kMaxParticlesBuilt);
         }},
        {"more octaves than a force field may sum",
         oneTechnique("  visual_particle_quota 1\n  affector ForceField f\n  {\n   octaves 100000\n  }\n"),
         true, 1, 1,
         [](PSParticleSystem3D* root) {
             // The at call throws if the affector was not built, and the assertion after the cast
             // catches one of another type before it is used.
             auto* field = dynamic_cast<PSForceFieldAffector*>(techniquesOf(root)[0]->getAffectors().at(0));
             ASSERT_NE(field, nullptr);
             EXPECT_EQ(field->getOctaves(), Limits::kMaxOctaves);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool loaded = false;
        PSParticleSystem3D* root = run(c.script, &loaded);
        EXPECT_EQ(loaded, c.loads);
        const std::vector<PSParticleSystem3D*> techniques = techniquesOf(root);
        EXPECT_EQ(techniques.size(), c.techniques);
        size_t particles = 0;
        for (PSParticleSystem3D* technique : techniques) {
            particles += particlesIn(technique);
        }
        EXPECT_EQ(particles, c.particles);
        // Checked for every row, so that no combination of quotas gets past the limit for the
        // whole system, even where a row tests something else.
        EXPECT_LE(root->getParticlesBuilt(), PSParticleSystem3D::kMaxParticlesBuilt);
        if (c.check) {
            c.check(root);
        }
        root->stopParticleSystem();
    }
}

} // namespace
} // namespace engine
