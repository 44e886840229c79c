#pragma once

// Shared by the particle tests: a quad system whose state can be read and
// set directly, and the off-screen context with a pixel projection.

#include "engine/foundation/Value.h"
#include "engine/particles/ParticleSystemQuad.h"
#include "tests/engine/renderer/RenderTestSupport.h"

#include <gtest/gtest.h>

#include <new>
#include <string>

namespace engine {
namespace particletest {

class ProbeSystem : public ParticleSystemQuad {
public:
    static ProbeSystem* create(int particles) {
        auto* system = new (std::nothrow) ProbeSystem();
        EXPECT_TRUE(system->initWithTotalParticles(particles));
        system->autorelease();
        return system;
    }

    // Null when the dictionary is refused.
    static ProbeSystem* fromDictionary(const ValueMap& dictionary, const std::string& dirname = "") {
        auto* system = new (std::nothrow) ProbeSystem();
        if (!system->initWithDictionary(dictionary, dirname)) {
            delete system;
            return nullptr;
        }
        system->autorelease();
        return system;
    }

    ParticleData& data() { return _particleData; }
    const V3F_C4B_T2F_Quad* quads() const { return _quads; }
    float elapsed() const { return _elapsed; }
    float emitCounter() const { return _emitCounter; }
    int allocated() const { return _allocatedParticles; }
    int yFlip() const { return _yCoordFlipped; }
    const std::string& configName() const { return _configName; }
    // Pretends that count particles are alive, for states set by hand.
    void setParticleCount(int count) { _particleCount = count; }
};

// A gravity-mode dictionary: 100 particles living 2 s, no variance, no
// motion, no texture.
inline ValueMap gravityDictionary() {
    ValueMap d;
    d["maxParticles"] = Value(100);
    d["emitterType"] = Value(0);
    d["duration"] = Value(-1.0);
    d["particleLifespan"] = Value(2.0);
    d["startParticleSize"] = Value(4.0);
    d["finishParticleSize"] = Value(4.0);
    d["startColorRed"] = d["startColorGreen"] = d["startColorBlue"] = d["startColorAlpha"] = Value(1.0);
    d["finishColorRed"] = d["finishColorGreen"] = d["finishColorBlue"] = d["finishColorAlpha"] = Value(1.0);
    return d;
}

using ParticleFixture = rendertest::NodeRenderFixture;

} // namespace particletest
} // namespace engine
