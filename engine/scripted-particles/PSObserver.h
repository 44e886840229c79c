#pragma once
// The base of the observers that watch a running technique: the settings
// all kinds share (enabled state, interval, observe-until-event, the particle
// kind watched), the event handlers it runs when the condition holds, and
// the per-frame flow from the technique's calls to the kind's condition.
// Depends on: PSParticle3D, PSEventHandlers.

#include "engine/foundation/Ref.h"
#include "engine/scripted-particles/PSParticle3D.h"

#include <string>
#include <vector>

namespace engine {

class PSEventHandler;
class PSParticleSystem3D;

class PSObserver : public Ref {
public:
    virtual bool isEnabled() const { return _enabled; }
    // The first call fixes the state every start restores.
    virtual void setEnabled(bool enabled);
    virtual void notifyStart();
    virtual void notifyStop() {}
    // Also passed on to every handler.
    virtual void notifyRescaled(const Vec3& scale);
    // Counts the interval down and decides whether this frame observes.
    virtual void preUpdateObserver(float deltaTime);
    virtual void updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle);
    virtual void postUpdateObserver(float /*deltaTime*/) {}
    virtual void firstParticleUpdate(PSParticle3D* /*particle*/, float /*deltaTime*/) {}
    // The kind's condition.
    virtual bool observe(PSParticle3D* particle, float deltaTime) = 0;
    // The settings, and a new copy of every handler made through the registry.
    virtual void copyAttributesTo(PSObserver* observer);
    virtual void handleObserve(PSParticle3D* particle, float deltaTime);
    // Runs the event handlers; an observer without handlers changes nothing.
    virtual void handleEvent(PSParticle3D* particle, float deltaTime);

    const std::string& getObserverType() const { return _observerType; }
    void setObserverType(const std::string& type) { _observerType = type; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    PSParticleSystem3D* getParticleSystem() const { return _particleSystem; }
    void setParticleSystem(PSParticleSystem3D* system) { _particleSystem = system; }
    void setParticleTypeToObserve(ParticleKind kind);
    void setObserverInterval(float seconds);
    void setObserveUntilEvent(bool untilEvent) { _observeUntilEvent = untilEvent; }
    bool isObserving() const { return _observe; }
    bool isObserveUntilEvent() const { return _observeUntilEvent; }
    bool getParticleTypeToObserveSet() const { return _particleTypeToObserveSet; }
    ParticleKind getParticleTypeToObserve() const { return _particleTypeToObserve; }
    float getObserverInterval() const { return _observerInterval; }
    bool isObserverIntervalSet() const { return _observerIntervalSet; }
    bool isEnabledAtStart() const { return _originalEnabled; }
    bool haveEventHandlersExecuted() const { return _eventHandlersExecuted; }
    const Vec3& getObserverScale() const { return _observerScale; }

    // Retained, appended, given this observer and its scale.
    void addEventHandler(PSEventHandler* handler);
    const std::vector<PSEventHandler*>& getEventHandlers() const { return _eventHandlers; }
    void destroyAllEventHandlers();

protected:
    PSObserver() = default;
    ~PSObserver() override;

    PSParticleSystem3D* _particleSystem = nullptr;
    std::string _observerType;
    std::string _name;
    bool _enabled = true;
    bool _originalEnabled = true;
    bool _originalEnabledSet = false;
    bool _observe = true;
    bool _observeUntilEvent = false;
    bool _eventHandlersExecuted = false;
    Vec3 _observerScale{1.0f, 1.0f, 1.0f};
    ParticleKind _particleTypeToObserve = ParticleKind::VISUAL;
    bool _particleTypeToObserveSet = false;
    std::vector<PSEventHandler*> _eventHandlers;
    float _observerInterval = 0.05f;
    float _observerIntervalRemainder = 0.0f;
    bool _observerIntervalSet = false;
};

} // namespace engine
