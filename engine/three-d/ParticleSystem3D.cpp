/*
 * Advances a particle node once a frame: while the system runs, its update walks the active
 * particles and passes each one to the emitter and then to the affectors in the order they were
 * added. The particles sit in a pool of two linked lists, whose cursor allows a particle to be
 * released in the middle of that walk. The system retains its emitter, affectors and renderer,
 * while they point back to it without a reference. The pool only borrows its particles, so the
 * class that filled it has to free them.
 */
#include "engine/three-d/ParticleSystem3D.h"

#include <GLES2/gl2.h>

#include <algorithm>

namespace engine {

// ---------------------------------------------------------------------------
// Emitter, affector and renderer bases

Particle3DEmitter::~Particle3DEmitter() {
    _particleSystem = nullptr;
}

void Particle3DEmitter::updateEmitter(Particle3D* /*particle*/, float /*delta*/) {}

void Particle3DEmitter::emit(int /*count*/) {}

Particle3DAffector::~Particle3DAffector() {
    _particleSystem = nullptr;
}

void Particle3DAffector::updateAffector(Particle3D* /*particle*/, float /*delta*/) {}

Particle3DRender::Particle3DRender() {
    _stateBlock = RenderState::StateBlock::create();
    if (_stateBlock) {
        // This reference is the one the destructor gives back, or that copyAttributesTo swaps when
        // another renderer's block takes its place.
        _stateBlock->retain();
        _stateBlock->setCullFace(false);
        _stateBlock->setCullFaceSide(GL_BACK);
        _stateBlock->setDepthTest(false);
        _stateBlock->setDepthWrite(false);
        _stateBlock->setBlend(true);
    }
}

Particle3DRender::~Particle3DRender() {
    if (_stateBlock) {
        _stateBlock->release();
    }
}

void Particle3DRender::setDepthTest(bool enabled) {
    _depthTest = enabled;
    if (_stateBlock) {
        _stateBlock->setDepthTest(enabled);
    }
}

void Particle3DRender::setDepthWrite(bool enabled) {
    _depthWrite = enabled;
    if (_stateBlock) {
        _stateBlock->setDepthWrite(enabled);
    }
}

void Particle3DRender::setBlendFunc(const BlendFunc& blendFunc) {
    if (_stateBlock) {
        _stateBlock->setBlendFunc(blendFunc);
    }
}

// After the copy both renderers hold the same block, so a later setDepthTest on either one changes
// the drawing state of both but only its own stored flag.
void Particle3DRender::copyAttributesTo(Particle3DRender* other) const {
    if (!other || other == this) {
        return;
    }
    replaceRetained(other->_stateBlock, _stateBlock);
    other->_isVisible = _isVisible;
    other->_rendererScale = _rendererScale;
    other->_depthTest = _depthTest;
    other->_depthWrite = _depthWrite;
}

// ---------------------------------------------------------------------------
// Pool

void ParticlePool::add(Particle3D* particle) {
    _free.push_back(particle);
}

// Only relinks the particle, so it still carries the values of its last life and the caller must
// set them again. Releases go to the back of the free list, so the particle that has been free
// longest is reused first.
Particle3D* ParticlePool::takeParticle() {
    if (_free.empty()) {
        return nullptr;
    }
    _active.splice(_active.end(), _free, _free.begin());
    return _active.back();
}

Particle3D* ParticlePool::first() {
    _cursor = _active.begin();
    _cursorAdvanced = false;
    return _cursor == _active.end() ? nullptr : *_cursor;
}

Particle3D* ParticlePool::next() {
    if (_cursor == _active.end()) {
        return nullptr;
    }
    // After a release the cursor already stands on the following particle, so stepping again would
    // skip it. With A, B and C active and A released, the cursor is on B and this returns B.
    if (_cursorAdvanced) {
        _cursorAdvanced = false;
    } else {
        ++_cursor;
    }
    return _cursor == _active.end() ? nullptr : *_cursor;
}

// Call it at most once for each particle visited: the cursor moves on at once, so a second call
// would release the following particle unvisited.
void ParticlePool::releaseCurrent() {
    if (_cursor == _active.end()) {
        return;
    }
    auto released = _cursor;
    // The cursor must move before the splice, because the released element's iterator goes with it
    // into the free list.
    ++_cursor;
    _free.splice(_free.end(), _active, released);
    _cursorAdvanced = true;
}

void ParticlePool::releaseAll() {
    _free.splice(_free.end(), _active);
    _cursor = _active.end();
    _cursorAdvanced = false;
}

// Gathering the particles into the free list first means that one loop reaches those in use as
// well.
void ParticlePool::deleteAll() {
    releaseAll();
    for (Particle3D* particle : _free) {
        delete particle;
    }
    _free.clear();
}

void ParticlePool::forgetAll() {
    _free.clear();
    _active.clear();
    _cursor = _active.end();
    _cursorAdvanced = false;
}

// ---------------------------------------------------------------------------
// System

ParticleSystem3D::ParticleSystem3D() = default;

// Runs after the destructor of a derived class, which is therefore the place to delete the
// particles.
ParticleSystem3D::~ParticleSystem3D() {
    removeAllAffector();
    if (_emitter) {
        _emitter->release();
        _emitter = nullptr;
    }
    if (_render) {
        _render->release();
        _render = nullptr;
    }
    // The particles belong to the class that filled the pool.
    _particlePool.forgetAll();
}

void ParticleSystem3D::setEmitter(Particle3DEmitter* emitter) {
    if (emitter == _emitter) {
        return;
    }
    replaceRetained(_emitter, emitter);
    if (_emitter) {
        _emitter->_particleSystem = this;
    }
}

void ParticleSystem3D::setRender(Particle3DRender* render) {
    if (render == _render) {
        return;
    }
    replaceRetained(_render, render);
    if (_render) {
        _render->_particleSystem = this;
    }
}

void ParticleSystem3D::addAffector(Particle3DAffector* affector) {
    // Refusing duplicates keeps one retain for the one release in removeAllAffector, and stops an
    // affector from running twice on a particle.
    if (!affector || std::find(_affectors.begin(), _affectors.end(), affector) != _affectors.end()) {
        return;
    }
    affector->_particleSystem = this;
    affector->retain();
    _affectors.push_back(affector);
}

void ParticleSystem3D::removeAllAffector() {
    for (Particle3DAffector* affector : _affectors) {
        affector->release();
    }
    _affectors.clear();
}

void ParticleSystem3D::startParticleSystem() {
    // A paused system passes this check too: starting it notifies the renderer and schedules the
    // update again.
    if (_state == State::RUNNING) {
        return;
    }
    if (_render) {
        _render->notifyStart();
    }
    scheduleUpdate();
    _state = State::RUNNING;
}

void ParticleSystem3D::stopParticleSystem() {
    if (_state == State::STOP) {
        return;
    }
    if (_render) {
        _render->notifyStop();
    }
    unscheduleUpdate();
    _state = State::STOP;
}

// The update stays scheduled during a pause and returns early, so resuming only has to change the
// state.
void ParticleSystem3D::pauseParticleSystem() {
    if (_state == State::RUNNING) {
        _state = State::PAUSE;
    }
}

void ParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSE) {
        _state = State::RUNNING;
    }
}

int ParticleSystem3D::getAliveParticleCount() const {
    return 0;
}

void ParticleSystem3D::update(float delta) {
    if (_state != State::RUNNING) {
        return;
    }
    // The pool's own cursor drives the loop, so an emitter or affector may release the particle it
    // is given; the remaining affectors still receive that particle.
    for (Particle3D* particle = _particlePool.first(); particle; particle = _particlePool.next()) {
        if (_emitter) {
            _emitter->updateEmitter(particle, delta);
        }
        for (Particle3DAffector* affector : _affectors) {
            affector->updateAffector(particle, delta);
        }
    }
}

void ParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t /*flags*/) {
    // The count is a virtual call that gives 0 in this class, so the renderer is reached only when
    // a derived class overrides it.
    if (getAliveParticleCount() != 0 && _render) {
        _render->render(renderer, transform, this);
    }
}

} // namespace engine
