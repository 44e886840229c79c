// A script whose rockets burst into sparks where they expire and whose
// system stops itself once the rockets are gone, run by the scheduler on
// fixed frames: the live counts against a model of the rules.

#include "engine/foundation/Scheduler.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/engine/scripted-particles/ScriptedParticleTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

namespace engine {
namespace {

constexpr float kObserverFrame = 1.0f / 60.0f;

const char* const kFireworks = R"(system fireworks {
  technique rockets {
    emitter Point launcher {
      emission_rate 10
      time_to_live 0.5
      velocity 40
      angle 0
      duration 1
    }
    observer OnExpire burst {
      handler DoPlacementParticle {
        force_emitter sparks
        number_of_particles 3
      }
    }
    observer OnClear {
      handler DoStopSystem {
      }
    }
  }
  technique sparkle {
    emitter Point sparks {
      emission_rate 0
      time_to_live 0.25
      velocity 30
    }
  }
}
)";

// The live rockets and sparks after each frame, from the rules alone: the
// launcher's remainder rule over its one-second duration, strict expiry
// (a particle whose life left is below the frame goes), three sparks placed
// for every expiring rocket while the system runs, and the stop once a frame
// that saw rockets ends with none.
std::vector<std::pair<int, int>> modelCounts(int frames) {
    float remainder = 0.0f;
    float durationLeft = 1.0f;
    bool launching = true;
    bool stopped = false;
    std::vector<float> rockets;
    std::vector<float> sparks;
    std::vector<std::pair<int, int>> counts;
    auto age = [](std::vector<float>& lives, int* expired) {
        std::vector<float> kept;
        for (float left : lives) {
            if (left < kObserverFrame) {
                *expired += 1;
            } else {
                kept.push_back(left - kObserverFrame);
            }
        }
        lives.swap(kept);
    };
    for (int frame = 0; frame < frames; ++frame) {
        if (!stopped && launching) {
            remainder += 10.0f * kObserverFrame;
            const float whole = std::trunc(remainder);
            remainder -= whole;
            durationLeft -= kObserverFrame;
            launching = durationLeft > 0.0f;
            rockets.insert(rockets.end(), static_cast<size_t>(whole), 0.5f);
        }
        const bool sawRockets = !rockets.empty();
        int expired = 0;
        age(rockets, &expired);
        if (!stopped) {
            sparks.insert(sparks.end(), static_cast<size_t>(3 * expired), 0.25f);
        }
        stopped = stopped || (sawRockets && rockets.empty());
        int gone = 0;
        age(sparks, &gone);
        counts.emplace_back(static_cast<int>(rockets.size()), static_cast<int>(sparks.size()));
    }
    return counts;
}

class ObserverScriptEndToEndTest : public pstest::ScriptedParticleFixture {
protected:
    PSParticleSystem3D* load() {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        EXPECT_TRUE(system->initSystem(folder.write("fireworks.pss", kFireworks)));
        EXPECT_EQ(system->getChildren().size(), 2u);
        return system;
    }
    static PSParticleSystem3D* child(PSParticleSystem3D* system, int index) {
        return static_cast<PSParticleSystem3D*>(system->getChildren().at(index));
    }

    pstest::ScriptFolder folder;
};

TEST_F(ObserverScriptEndToEndTest, RocketsBurstIntoSparksAndTheSystemStopsItselfWhenEmpty) {
    PSParticleSystem3D* system = load();
    PSParticleSystem3D* rockets = child(system, 0);
    PSParticleSystem3D* sparkle = child(system, 1);
    system->onEnter();
    system->startParticleSystem();
    std::vector<std::pair<int, int>> counts;
    int sparksSeen = 0;
    for (int frame = 0; frame < 300; ++frame) {
        director->getScheduler()->update(kObserverFrame);
        counts.emplace_back(rockets->getAliveParticleCount(), sparkle->getAliveParticleCount());
        sparksSeen = std::max(sparksSeen, counts.back().second);
    }
    const std::vector<std::pair<int, int>> expected = modelCounts(300);
    EXPECT_EQ(counts, expected);
    EXPECT_GE(sparksSeen, 3);
    EXPECT_EQ(counts.back(), std::make_pair(0, 0));
    EXPECT_EQ(system->getState(), ParticleSystem3D::State::STOP);
    EXPECT_FALSE(rockets->isPrepared()) << "halted";
    EXPECT_FALSE(sparkle->isPrepared()) << "halted";
    system->onExit();
}

TEST_F(ObserverScriptEndToEndTest, ASystemDestroyedMidBurstLeavesNothingBehind) {
    PSParticleSystem3D* system = load();
    system->retain();
    system->onEnter();
    system->startParticleSystem();
    for (int frame = 0; frame < 45; ++frame) {
        director->getScheduler()->update(kObserverFrame);
    }
    ASSERT_GT(child(system, 1)->getAliveParticleCount(), 0) << "sparks are flying";
    system->onExit();
    system->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    for (int frame = 0; frame < 10; ++frame) {
        director->getScheduler()->update(kObserverFrame);
    }
}

} // namespace
} // namespace engine
