/*
 * Carries out what happens when an observer fires: a registry turns a type word into a handler
 * object, and the handler's handle then acts on the given particle, a named component or the
 * parent system. Handlers that work by name look their component up through one shared search,
 * which tries the given technique first and its siblings after. Most handlers keep only their
 * settings between calls. The placement handler also remembers its target technique and listens to
 * it, so that particles emitted during its own call can be altered as they appear. Copying goes
 * through copyAttributesTo, where each override runs the base version before its own fields.
 */
#include "engine/scripted-particles/PSEventHandlers.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSEmitter.h"
#include "engine/scripted-particles/PSObserver.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <new>

namespace engine {

namespace {

template <class T> T* createHandler() {
    // The nothrow form of new yields null instead of throwing when memory runs out. The handlers
    // have no init step of their own, so the check passed along simply accepts the object.
    return autoreleasedIfInitialised(new (std::nothrow) T(), [](T*) { return true; });
}

// The component named name: in system first, then in the techniques beside
// it (system itself included), in child order. Null when none has it.
template <class Component, class Find>
Component* findComponent(PSParticleSystem3D* system, Find find) {
    if (!system) {
        return nullptr;
    }
    if (Component* found = find(system)) {
        return found;
    }
    // Without a parent there are no siblings to look through, so the search ends with the system's
    // own components.
    if (PSParticleSystem3D* root = system->getParentSystem()) {
        for (Node* child : root->getChildren()) {
            // The parent's children can be nodes of other kinds; the cast yields null for those
            // and they are passed over. The system itself comes up again here, which costs a
            // second lookup but cannot change the result, since it has already failed once.
            if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
                if (Component* found = find(technique)) {
                    return found;
                }
            }
        }
    }
    return nullptr;
}

PSEmitter* findEmitter(PSParticleSystem3D* system, const std::string& name) {
    return findComponent<PSEmitter>(system, [&name](PSParticleSystem3D* s) { return s->getEmitter(name); });
}

PSAffector* findAffector(PSParticleSystem3D* system, const std::string& name) {
    return findComponent<PSAffector>(system, [&name](PSParticleSystem3D* s) { return s->getAffector(name); });
}

PSObserver* findObserver(PSParticleSystem3D* system, const std::string& name) {
    return findComponent<PSObserver>(system, [&name](PSParticleSystem3D* s) { return s->getObserver(name); });
}

} // namespace

// Overrides call this first and then cast the target to their own kind. A null target returns here
// and also fails that cast, so overrides need no check of their own. A target of another kind
// still receives these shared fields. The observer is copied as a plain pointer, so the copy
// refers to the source's observer until setParentObserver is called on it.
void PSEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    if (!eventHandler) {
        return;
    }
    eventHandler->_name = _name;
    eventHandler->_observer = _observer;
    eventHandler->_eventHandlerScale = _eventHandlerScale;
}

// ---------------------------------------------------------------------------

PSDoAffectorEventHandler* PSDoAffectorEventHandler::create() {
    return createHandler<PSDoAffectorEventHandler>();
}

// The affector is looked up by name on every call and not kept, so no pointer can outlive it
// between calls. An unknown name makes the call do nothing.
void PSDoAffectorEventHandler::handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle,
                                      float deltaTime) {
    PSAffector* affector = findAffector(particleSystem, _affectorName);
    if (!affector) {
        return;
    }
    // With the flag set, the pre and post hooks run around this one update, and they run even when
    // there is no particle to update between them.
    if (_prePost) {
        affector->preUpdateAffector(deltaTime);
    }
    // Observers that fire once a frame have no particle to hand on.
    if (particle) {
        affector->updatePSAffector(particle, deltaTime);
    }
    if (_prePost) {
        affector->postUpdateAffector(deltaTime);
    }
}

void PSDoAffectorEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    if (auto* target = dynamic_cast<PSDoAffectorEventHandler*>(eventHandler)) {
        target->_affectorName = _affectorName;
        target->_prePost = _prePost;
    }
}

// ---------------------------------------------------------------------------

PSDoEnableComponentEventHandler* PSDoEnableComponentEventHandler::create() {
    return createHandler<PSDoEnableComponentEventHandler>();
}

void PSDoEnableComponentEventHandler::handle(PSParticleSystem3D* particleSystem, PSParticle3D* /*particle*/,
                                             float /*deltaTime*/) {
    switch (_componentType) {
    case ComponentKind::TECHNIQUE:
        // Techniques are matched only among the parent's children, so a system without a parent
        // changes nothing. The given technique can itself be the match. The loop stops at the
        // first one with the name; later ones sharing it keep their state.
        if (PSParticleSystem3D* root = particleSystem ? particleSystem->getParentSystem() : nullptr) {
            for (Node* child : root->getChildren()) {
                auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
                if (technique && technique->getName() == _componentName) {
                    technique->setEnabled(_componentEnabled);
                    break;
                }
            }
        }
        break;
    case ComponentKind::EMITTER:
        // Unlike the technique case, this and the two cases below try the given system first, so a
        // component there wins over one of the same name in a sibling.
        if (PSEmitter* emitter = findEmitter(particleSystem, _componentName)) {
            emitter->setEnabled(_componentEnabled);
        }
        break;
    case ComponentKind::AFFECTOR:
        if (PSAffector* affector = findAffector(particleSystem, _componentName)) {
            affector->setEnabled(_componentEnabled);
        }
        break;
    case ComponentKind::OBSERVER:
        if (PSObserver* observer = findObserver(particleSystem, _componentName)) {
            observer->setEnabled(_componentEnabled);
        }
        break;
    }
}

void PSDoEnableComponentEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    if (auto* target = dynamic_cast<PSDoEnableComponentEventHandler*>(eventHandler)) {
        target->_componentType = _componentType;
        target->_componentName = _componentName;
        target->_componentEnabled = _componentEnabled;
    }
}

// ---------------------------------------------------------------------------

PSDoExpireEventHandler* PSDoExpireEventHandler::create() {
    return createHandler<PSDoExpireEventHandler>();
}

void PSDoExpireEventHandler::handle(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* particle,
                                    float /*deltaTime*/) {
    if (particle) {
        // Only the remaining time is cleared; the particle is not removed here, so code further up
        // the call can still use it.
        particle->timeToLive = 0.0f;
    }
}

PSDoFreezeEventHandler* PSDoFreezeEventHandler::create() {
    return createHandler<PSDoFreezeEventHandler>();
}

void PSDoFreezeEventHandler::handle(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* particle,
                                    float /*deltaTime*/) {
    if (particle) {
        particle->frozen = true;
    }
}

// ---------------------------------------------------------------------------

PSDoScaleEventHandler* PSDoScaleEventHandler::create() {
    return createHandler<PSDoScaleEventHandler>();
}

void PSDoScaleEventHandler::handle(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* particle,
                                   float deltaTime) {
    if (!particle) {
        return;
    }
    // Both cases change the value in proportion to itself, so repeated calls compound. With a
    // fraction of 0.2 and a step of 0.5 the factor is 0.1: a life of 10 drops to 9 and then to
    // 8.1, while a direction of length 10 grows to 11. A negative fraction reverses both effects.
    switch (_scaleType) {
    case ST_TIME_TO_LIVE:
        particle->timeToLive -= _scaleFraction * deltaTime * particle->timeToLive;
        break;
    case ST_VELOCITY:
        particle->direction += particle->direction * (_scaleFraction * deltaTime);
        break;
    }
}

void PSDoScaleEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    if (auto* target = dynamic_cast<PSDoScaleEventHandler*>(eventHandler)) {
        target->_scaleFraction = _scaleFraction;
        target->_scaleType = _scaleType;
    }
}

// ---------------------------------------------------------------------------

PSDoStopSystemEventHandler* PSDoStopSystemEventHandler::create() {
    return createHandler<PSDoStopSystemEventHandler>();
}

void PSDoStopSystemEventHandler::handle(PSParticleSystem3D* particleSystem, PSParticle3D* /*particle*/,
                                        float /*deltaTime*/) {
    // The stop goes to the parent, not to the technique that was passed in, so the sibling
    // techniques are covered too. Without a parent nothing happens.
    if (PSParticleSystem3D* root = particleSystem ? particleSystem->getParentSystem() : nullptr) {
        root->stopParticleSystem();
    }
}

// ---------------------------------------------------------------------------
// Placement
//
//   state      leaves when                                    to
//   searching  handle finds the emitter named                 listening to its technique
//   listening  the technique is destroyed or drops listeners  searching

PSDoPlacementParticleEventHandler* PSDoPlacementParticleEventHandler::create() {
    return createHandler<PSDoPlacementParticleEventHandler>();
}

void PSDoPlacementParticleEventHandler::handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle,
                                               float /*deltaTime*/) {
    if (!particle) {
        return;
    }
    // This has to come before any use of the stored pointers. They are plain pointers that keep
    // nothing alive, and being registered as a listener is the sign that they still hold.
    if (_emitterFound && !isListeningTo(_targetSystem)) {
        // The technique went away (or let its listeners go): find the emitter again.
        _emitterFound = false;
        _targetSystem = nullptr;
        _targetEmitter = nullptr;
    }
    if (!_emitterFound) {
        PSEmitter* emitter = findEmitter(particleSystem, _forceEmitterName);
        // An emitter that belongs to no system cannot be made to emit. The state stays searching,
        // so the next call tries again.
        if (!emitter || !emitter->getParticleSystem()) {
            return;
        }
        // The emitter may have been found in a sibling, so its own system is the one to listen to,
        // not necessarily the one passed in.
        _targetSystem = emitter->getParticleSystem();
        _targetEmitter = emitter;
        _targetSystem->addListener(this);
        _emitterFound = true;
    }
    if (_targetSystem) {
        // The base particle is set only for the length of the forced emission. particleEmitted
        // reads it during that call, and clearing it afterwards makes the technique's ordinary
        // emissions pass through unchanged.
        _baseParticle = particle;
        _targetSystem->forceEmission(_targetEmitter, _numberOfParticles);
        _baseParticle = nullptr;
    }
}

void PSDoPlacementParticleEventHandler::particleEmitted(PSParticleSystem3D* /*particleSystem*/,
                                                        PSParticle3D* particle) {
    // The technique reports particles from all its emitters, so the parent emitter is compared as
    // well: only those of the target emitter, emitted while a base particle is set, are altered.
    if (_baseParticle && particle && particle->parentEmitter == _targetEmitter) {
        inherit(particle);
    }
}

void PSDoPlacementParticleEventHandler::particleExpired(PSParticleSystem3D* /*particleSystem*/,
                                                        PSParticle3D* /*particle*/) {}

void PSDoPlacementParticleEventHandler::inherit(PSParticle3D* particle) const {
    const PSParticle3D* base = _baseParticle;
    // Orientation, texture, colour and size are copied only when both particles are visual; for
    // any other pairing those flags have no effect.
    const bool bothVisual =
        particle->particleKind == ParticleKind::VISUAL && base->particleKind == ParticleKind::VISUAL;
    // The original position also takes the base's current position, not the base's own original,
    // so the new particle counts as starting at this spot.
    if (inheritPosition) {
        particle->position = base->position;
        particle->originalPosition = base->position;
    }
    if (inheritDirection) {
        particle->direction = base->direction;
        particle->originalDirection = base->direction;
        particle->originalDirectionLength = base->originalDirectionLength;
        particle->originalVelocity = base->originalVelocity;
        particle->originalScaledDirectionLength = base->originalScaledDirectionLength;
    }
    if (inheritOrientation && bothVisual) {
        particle->orientation = base->orientation;
        particle->originalOrientation = base->originalOrientation;
    }
    // The three values move together to stay consistent. A base with 2 of 5 seconds left gives a
    // new particle that also has 2 of 5 left, rather than a fresh full life.
    if (inheritTimeToLive) {
        particle->timeToLive = base->timeToLive;
        particle->totalTimeToLive = base->totalTimeToLive;
        particle->timeFraction = base->timeFraction;
    }
    if (inheritMass) {
        particle->mass = base->mass;
    }
    if (inheritTextureCoordinate && bothVisual) {
        particle->textureAnimationStep = base->textureAnimationStep;
        particle->textureAnimationTimer = base->textureAnimationTimer;
        particle->textureCoordIndex = base->textureCoordIndex;
        particle->textureAnimationForward = base->textureAnimationForward;
    }
    if (inheritColour && bothVisual) {
        particle->colour = base->colour;
        particle->originalColour = base->originalColour;
    }
    // The setter takes all three sizes at once, so each of these steps replaces one and hands back
    // the particle's own other two. For a particle of 1 by 2 by 3 and a base width of 4, it passes
    // 4, 2, 3. This lets the three flags be combined freely.
    if (inheritWidth && bothVisual) {
        particle->setOwnDimensions(base->width, particle->height, particle->depth);
    }
    if (inheritHeight && bothVisual) {
        particle->setOwnDimensions(particle->width, base->height, particle->depth);
    }
    if (inheritDepth && bothVisual) {
        particle->setOwnDimensions(particle->width, particle->height, base->depth);
    }
}

// Only settings are copied. The target system, target emitter and found flag stay behind because
// they go with the source's listener registration; a new copy starts out searching and registers
// itself on its first use. A new inherit flag must be added to this list to survive copying.
void PSDoPlacementParticleEventHandler::copyAttributesTo(PSEventHandler* eventHandler) {
    PSEventHandler::copyAttributesTo(eventHandler);
    auto* target = dynamic_cast<PSDoPlacementParticleEventHandler*>(eventHandler);
    if (!target) {
        return;
    }
    target->_forceEmitterName = _forceEmitterName;
    target->_numberOfParticles = _numberOfParticles;
    target->inheritPosition = inheritPosition;
    target->inheritDirection = inheritDirection;
    target->inheritOrientation = inheritOrientation;
    target->inheritTimeToLive = inheritTimeToLive;
    target->inheritMass = inheritMass;
    target->inheritTextureCoordinate = inheritTextureCoordinate;
    target->inheritColour = inheritColour;
    target->inheritWidth = inheritWidth;
    target->inheritHeight = inheritHeight;
    target->inheritDepth = inheritDepth;
}

// ---------------------------------------------------------------------------

PSEventHandlerRegistry* PSEventHandlerRegistry::getInstance() {
    // The one instance is built on the first call and lives until the program ends.
    static PSEventHandlerRegistry registry;
    return &registry;
}

// Names are compared exactly, including case, so "doscale" gives null. The new handler's type
// string is left empty here; a caller that needs it must set it with setEventHandlerType.
PSEventHandler* PSEventHandlerRegistry::createEventHandler(const std::string& type) const {
    // Type names are kept word for word: scripts name the kinds by them.
    const struct {
        const char* type;
        // The lambdas capture nothing, so they convert to this plain function pointer. That
        // conversion needs the exact return type, which is why each one casts its result to the
        // base class.
        PSEventHandler* (*create)();
    } kinds[] = {
        {"DoAffector", [] { return static_cast<PSEventHandler*>(PSDoAffectorEventHandler::create()); }},
        {"DoEnableComponent",
         [] { return static_cast<PSEventHandler*>(PSDoEnableComponentEventHandler::create()); }},
        {"DoExpire", [] { return static_cast<PSEventHandler*>(PSDoExpireEventHandler::create()); }},
        {"DoFreeze", [] { return static_cast<PSEventHandler*>(PSDoFreezeEventHandler::create()); }},
        {"DoPlacementParticle",
         [] { return static_cast<PSEventHandler*>(PSDoPlacementParticleEventHandler::create()); }},
        {"DoScale", [] { return static_cast<PSEventHandler*>(PSDoScaleEventHandler::create()); }},
        {"DoStopSystem", [] { return static_cast<PSEventHandler*>(PSDoStopSystemEventHandler::create()); }},
    };
    for (const auto& kind : kinds) {
        if (type == kind.type) {
            return kind.create();
        }
    }
    return nullptr;
}

} // namespace engine
