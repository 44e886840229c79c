#pragma once

// Shared by the scripted-particle tests: a fresh director for every test,
// both random sources seeded, a renderer that records instead of drawing,
// and techniques built in code.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Utils.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/scripted-particles/PSShapeEmitters.h"
#include "tests/engine/scene/NodeTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <vector>

namespace engine {
namespace pstest {

// Remembers what it was asked to draw: the live visual particles of each frame.
class RecordingRender : public PSRender {
public:
    static RecordingRender* create() {
        auto* render = new (std::nothrow) RecordingRender();
        render->autorelease();
        return render;
    }
    void render(Renderer*, const Mat4&, ParticleSystem3D* system) override {
        frames.push_back(system->getParticlePool().getActiveParticleCount());
    }
    void updateRender(PSParticle3D*, float, bool firstParticle) override {
        updates += 1;
        firstUpdates += firstParticle ? 1 : 0;
    }
    void prepare() override { prepares += 1; }
    void unPrepare() override { unprepares += 1; }
    RecordingRender* clone() override {
        RecordingRender* copy = create();
        copyAttributesTo(copy);
        return copy;
    }

    std::vector<size_t> frames;
    int updates = 0;
    int firstUpdates = 0;
    int prepares = 0;
    int unprepares = 0;
};

class ScriptedParticleFixture : public testing_nodes::NodeFixture {
protected:
    void SetUp() override {
        NodeFixture::SetUp();
        std::srand(1);
        RandomHelper::getEngine().seed(5489u);
    }

    // A technique of the quota with a recording renderer and the emitter
    // (when given), named "technique".
    static PSParticleSystem3D* technique(unsigned int quota, PSEmitter* emitter = nullptr,
                                         RecordingRender** render = nullptr) {
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        system->setName("technique");
        system->setParticleQuota(quota);
        RecordingRender* recording = RecordingRender::create();
        system->setRender(recording);
        if (emitter) {
            system->addEmitter(emitter);
        }
        if (render) {
            *render = recording;
        }
        return system;
    }

    // A point emitter straight up: fixed rate, life and speed, no spread.
    static PSPointEmitter* pointEmitter(float rate, float life, float speed = 0.0f) {
        PSPointEmitter* emitter = PSPointEmitter::create();
        emitter->setEmitterType("Point");
        emitter->setName("point");
        emitter->setEmissionRate(new PSDynamicAttributeFixed(rate));
        emitter->setTotalTimeToLive(new PSDynamicAttributeFixed(life));
        emitter->setVelocity(new PSDynamicAttributeFixed(speed));
        emitter->setAngle(new PSDynamicAttributeFixed(0.0f));
        return emitter;
    }

    static std::vector<PSParticle3D*> live(PSParticleSystem3D* system) {
        std::vector<PSParticle3D*> particles;
        for (Particle3D* particle : system->getParticlePool().getActiveDataList()) {
            particles.push_back(static_cast<PSParticle3D*>(particle));
        }
        return particles;
    }
};

} // namespace pstest
} // namespace engine
