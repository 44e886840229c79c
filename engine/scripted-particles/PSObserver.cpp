/*
 * Runs the parts of an observer that do not depend on its condition: gating, timing and the event
 * handlers. In a frame preUpdateObserver settles whether the interval lets it observe, then
 * updateObserver filters by particle kind and goes through handleObserve to observe and, when that
 * holds, to handleEvent. notifyStart belongs before each run, since it rearms observe-until-event
 * and restores the enabled state. Handlers are retained when added and released on destruction.
 */
#include "engine/scripted-particles/PSObserver.h"

#include "engine/scripted-particles/PSEventHandlers.h"

namespace engine {

void PSObserver::setEnabled(bool enabled) {
    _enabled = enabled;
    // Only the first call is latched; if none came earlier, notifyStart makes it with the default
    // true.
    if (!_originalEnabledSet) {
        _originalEnabled = enabled;
        _originalEnabledSet = true;
    }
}

void PSObserver::notifyStart() {
    _eventHandlersExecuted = false;
    _observe = true;
    setEnabled(_originalEnabled);
}

void PSObserver::preUpdateObserver(float deltaTime) {
    if (!_enabled || !_observerIntervalSet) {
        return;
    }
    // The remainder begins at 0, so the first frame with a positive step observes. With an
    // interval of 0.05 and steps of 0.016 it drops to -0.016, is raised to 0.034 and observes;
    // 0.018 and 0.002 do not, and -0.014 does again.
    _observerIntervalRemainder -= deltaTime;
    if (_observerIntervalRemainder < 0.0f) {
        _observerIntervalRemainder += _observerInterval;
        _observe = true;
    } else {
        _observe = false;
    }
}

void PSObserver::updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle) {
    if (!_enabled) {
        return;
    }
    if (firstParticle) {
        firstParticleUpdate(particle, deltaTime);
    }
    // A null particle passes only while no kind has been set.
    if (!_particleTypeToObserveSet || (particle && particle->particleKind == _particleTypeToObserve)) {
        handleObserve(particle, deltaTime);
    }
}

void PSObserver::handleObserve(PSParticle3D* particle, float deltaTime) {
    if (_enabled && _observe && (!_observeUntilEvent || !_eventHandlersExecuted)) {
        if (observe(particle, deltaTime)) {
            handleEvent(particle, deltaTime);
        }
    }
}

void PSObserver::handleEvent(PSParticle3D* particle, float deltaTime) {
    // Returning here keeps _eventHandlersExecuted false, so observe-until-event does not stop an
    // observer without handlers.
    if (_eventHandlers.empty()) {
        return;
    }
    for (PSEventHandler* handler : _eventHandlers) {
        handler->handle(_particleSystem, particle, deltaTime);
    }
    _eventHandlersExecuted = true;
}

PSObserver::~PSObserver() {
    destroyAllEventHandlers();
}

void PSObserver::notifyRescaled(const Vec3& scale) {
    // Kept so that addEventHandler can pass it to handlers that join later.
    _observerScale = scale;
    for (PSEventHandler* handler : _eventHandlers) {
        handler->notifyRescaled(scale);
    }
}

void PSObserver::addEventHandler(PSEventHandler* handler) {
    if (!handler) {
        return;
    }
    // destroyAllEventHandlers gives this reference back; a handler added twice is retained and run
    // twice.
    handler->retain();
    _eventHandlers.push_back(handler);
    handler->setParentObserver(this);
    handler->notifyRescaled(_observerScale);
}

void PSObserver::destroyAllEventHandlers() {
    for (PSEventHandler* handler : _eventHandlers) {
        handler->release();
    }
    _eventHandlers.clear();
}

void PSObserver::copyAttributesTo(PSObserver* observer) {
    if (!observer) {
        return;
    }
    observer->_name = _name;
    observer->_observerType = _observerType;
    observer->_particleTypeToObserve = _particleTypeToObserve;
    observer->_particleTypeToObserveSet = _particleTypeToObserveSet;
    observer->_particleSystem = _particleSystem;
    observer->_observerScale = _observerScale;
    observer->_observerInterval = _observerInterval;
    observer->_observerIntervalRemainder = _observerIntervalRemainder;
    observer->_observerIntervalSet = _observerIntervalSet;
    observer->_observeUntilEvent = _observeUntilEvent;
    observer->_eventHandlersExecuted = _eventHandlersExecuted;
    observer->_enabled = _enabled;
    observer->_originalEnabled = _originalEnabled;
    observer->_originalEnabledSet = _originalEnabledSet;
    // Copies join the handlers the target already has. Adding comes last, so that parent and scale
    // end up being the target's.
    for (PSEventHandler* handler : _eventHandlers) {
        PSEventHandler* copy =
            PSEventHandlerRegistry::getInstance()->createEventHandler(handler->getEventHandlerType());
        if (copy) {
            copy->setEventHandlerType(handler->getEventHandlerType());
            handler->copyAttributesTo(copy);
            observer->addEventHandler(copy);
        }
    }
}

void PSObserver::setParticleTypeToObserve(ParticleKind kind) {
    _particleTypeToObserve = kind;
    _particleTypeToObserveSet = true;
}

void PSObserver::setObserverInterval(float seconds) {
    _observerInterval = seconds;
    _observerIntervalSet = true;
}

} // namespace engine
