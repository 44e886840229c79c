#pragma once

// Shared by the observer and event-handler tests: a handler that records
// what it was handed, and an affector that records what it was asked.

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSEventHandlers.h"

#include <new>
#include <vector>

namespace engine {
namespace pstest {

class RecordingHandler : public PSEventHandler {
public:
    static RecordingHandler* create() {
        auto* handler = new (std::nothrow) RecordingHandler();
        handler->autorelease();
        return handler;
    }
    void handle(PSParticleSystem3D* system, PSParticle3D* particle, float) override {
        systems.push_back(system);
        particles.push_back(particle);
    }
    std::vector<PSParticleSystem3D*> systems;
    std::vector<PSParticle3D*> particles;
};

class RecordingAffector : public PSAffector {
public:
    static RecordingAffector* create(const std::string& name) {
        auto* affector = new (std::nothrow) RecordingAffector();
        affector->setName(name);
        affector->autorelease();
        return affector;
    }
    void preUpdateAffector(float) override { calls.push_back('<'); }
    void updatePSAffector(PSParticle3D*, float) override { calls.push_back('u'); }
    void postUpdateAffector(float) override { calls.push_back('>'); }
    std::string calls;
};

} // namespace pstest
} // namespace engine
