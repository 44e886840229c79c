// A technique run end to end by the scheduler on fixed 1/60 s frames, its
// live count against a model of the remainder rule and the strict expiry.

#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include "engine/foundation/Scheduler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace engine {
namespace {

// The live count after each frame, from the rule alone: each frame adds
// rate x delta to the remainder and emits its whole part; a particle lives
// through a frame unless what is left of its life is below the frame.
std::vector<int> modelLiveCounts(float rate, float life, float delta, int frames) {
    std::vector<float> lives;
    std::vector<int> counts;
    float remainder = 0.0f;
    for (int frame = 0; frame < frames; ++frame) {
        remainder += rate * delta;
        const float whole = std::trunc(remainder);
        remainder -= whole;
        for (int i = 0; i < static_cast<int>(whole); ++i) {
            lives.push_back(life);
        }
        std::vector<float> kept;
        for (float left : lives) {
            if (!(left < delta)) {
                kept.push_back(left - delta);
            }
        }
        lives.swap(kept);
        counts.push_back(static_cast<int>(lives.size()));
    }
    return counts;
}

using FixedStepTest = pstest::ScriptedParticleFixture;

TEST_F(FixedStepTest, APointEmitterAtRateTenReachesThePredictedLiveCount) {
    pstest::RecordingRender* render = nullptr;
    PSParticleSystem3D* system = technique(100, pointEmitter(10, 1, 50), &render);
    system->onEnter();
    system->startParticleSystem();
    const float delta = 1.0f / 60.0f;
    const std::vector<int> expected = modelLiveCounts(10, 1, delta, 90);
    std::vector<int> counts;
    for (int frame = 0; frame < 90; ++frame) {
        director->getScheduler()->update(delta);
        counts.push_back(system->getAliveParticleCount());
        system->draw(nullptr, Mat4::IDENTITY, 0);
    }
    EXPECT_EQ(counts, expected);
    EXPECT_GE(counts[59], 9);
    EXPECT_LE(counts[59], 10);
    EXPECT_EQ(render->frames.back(), static_cast<size_t>(counts.back()));
    for (PSParticle3D* particle : live(system)) {
        EXPECT_GE(particle->position.y, 0.0f) << "particles rise at 50 units a second from their second frame";
        EXPECT_LT(particle->position.y, 50.0f);
    }
    system->stopParticleSystem();
    system->onExit();
}

} // namespace
} // namespace engine
