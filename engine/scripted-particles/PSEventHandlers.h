#pragma once
// The actions an observer takes when its condition holds: on the observed
// particle (expire, freeze, scale, place new particles where it is), on a
// component of the technique or of a sibling (run an affector, enable or
// disable a component), or on the whole system (stop). A registry makes
// them by type name.
// Depends on: PSParticle3D (listener), PSParticleSystem3D, PSEmitter,
// PSAffector, PSObserver.

#include "engine/foundation/Ref.h"
#include "engine/math/Vec3.h"
#include "engine/scripted-particles/PSParticle3D.h"

#include <cstdint>
#include <string>

namespace engine {

class PSAffector;
class PSEmitter;
class PSObserver;
class PSParticleSystem3D;
class PSScriptTranslator;

class PSEventHandler : public Ref {
public:
    virtual void notifyRescaled(const Vec3& scale) { _eventHandlerScale = scale; }
    // particle may be null: the kinds that work on it then do nothing.
    virtual void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) = 0;
    // The name, the observer and the scale; not the type.
    virtual void copyAttributesTo(PSEventHandler* eventHandler);

    PSObserver* getParentObserver() const { return _observer; }
    void setParentObserver(PSObserver* observer) { _observer = observer; }
    const std::string& getEventHandlerType() const { return _eventHandlerType; }
    void setEventHandlerType(const std::string& type) { _eventHandlerType = type; }
    const std::string& getName() const { return _name; }
    void setName(const std::string& name) { _name = name; }
    const Vec3& getEventHandlerScale() const { return _eventHandlerScale; }

protected:
    PSEventHandler() = default;

    PSObserver* _observer = nullptr;
    std::string _eventHandlerType;
    std::string _name;
    Vec3 _eventHandlerScale{1.0f, 1.0f, 1.0f};
};

// What "DoEnableComponent" switches.
enum class ComponentKind : uint32_t {
    TECHNIQUE = 2,
    EMITTER = 3,
    AFFECTOR = 4,
    OBSERVER = 5,
};

// "DoAffector": runs a named affector on the particle.
class PSDoAffectorEventHandler : public PSEventHandler {
public:
    static PSDoAffectorEventHandler* create();
    void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;

    const std::string& getAffectorName() const { return _affectorName; }
    void setAffectorName(const std::string& name) { _affectorName = name; }
    bool getPrePost() const { return _prePost; }
    void setPrePost(bool prePost) { _prePost = prePost; }

private:
    std::string _affectorName;
    bool _prePost = false;
};

// "DoEnableComponent": enables or disables a named technique, emitter,
// affector or observer.
class PSDoEnableComponentEventHandler : public PSEventHandler {
public:
    static PSDoEnableComponentEventHandler* create();
    void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;

    const std::string& getComponentName() const { return _componentName; }
    void setComponentName(const std::string& name) { _componentName = name; }
    ComponentKind getComponentType() const { return _componentType; }
    void setComponentType(ComponentKind type) { _componentType = type; }
    bool isComponentEnabled() const { return _componentEnabled; }
    void setComponentEnabled(bool enabled) { _componentEnabled = enabled; }

private:
    std::string _componentName;
    ComponentKind _componentType = ComponentKind::EMITTER;
    bool _componentEnabled = true;
};

// "DoExpire": the particle expires in the technique's next step.
class PSDoExpireEventHandler : public PSEventHandler {
public:
    static PSDoExpireEventHandler* create();
    void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) override;

};

// "DoFreeze": the particle stops moving.
class PSDoFreezeEventHandler : public PSEventHandler {
public:
    static PSDoFreezeEventHandler* create();
    void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) override;

};

// "DoPlacementParticle": a named emitter emits particles at once where the
// observed particle is, taking over what the inherit flags ask of it.
class PSDoPlacementParticleEventHandler : public PSEventHandler, public PSListener {
public:
    static PSDoPlacementParticleEventHandler* create();
    void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;
    void particleEmitted(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;

    const std::string& getForceEmitterName() const { return _forceEmitterName; }
    void setForceEmitterName(const std::string& name) { _forceEmitterName = name; }
    unsigned int getNumberOfParticles() const { return _numberOfParticles; }
    void setNumberOfParticles(unsigned int count) { _numberOfParticles = count; }
    PSParticleSystem3D* getTargetSystem() const { return _targetSystem; }
    PSEmitter* getTargetEmitter() const { return _targetEmitter; }

    bool inheritPosition = true;
    bool inheritDirection = false;
    bool inheritOrientation = false;
    bool inheritTimeToLive = false;
    bool inheritMass = false;
    bool inheritTextureCoordinate = false;
    bool inheritColour = false;
    bool inheritWidth = false;
    bool inheritHeight = false;
    bool inheritDepth = false;

private:
    void inherit(PSParticle3D* particle) const;

    std::string _forceEmitterName;
    unsigned int _numberOfParticles = 1;
    PSParticleSystem3D* _targetSystem = nullptr;
    PSEmitter* _targetEmitter = nullptr;
    bool _emitterFound = false;
    PSParticle3D* _baseParticle = nullptr;
};

// "DoScale": shortens the particle's life or lengthens its direction.
class PSDoScaleEventHandler : public PSEventHandler {
public:
    enum ScaleType : uint32_t {
        ST_TIME_TO_LIVE = 0,
        ST_VELOCITY = 1,
    };

    static PSDoScaleEventHandler* create();
    void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSEventHandler* eventHandler) override;

    float getScaleFraction() const { return _scaleFraction; }
    void setScaleFraction(float fraction) { _scaleFraction = fraction; }
    ScaleType getScaleType() const { return _scaleType; }
    void setScaleType(ScaleType type) { _scaleType = type; }

private:
    float _scaleFraction = 0.2f;
    ScaleType _scaleType = ST_TIME_TO_LIVE;
};

// "DoStopSystem": the whole system stops emitting.
class PSDoStopSystemEventHandler : public PSEventHandler {
public:
    static PSDoStopSystemEventHandler* create();
    void handle(PSParticleSystem3D* particleSystem, PSParticle3D* particle, float deltaTime) override;

};

class PSEventHandlerRegistry {
public:
    static PSEventHandlerRegistry* getInstance();
    // The kind's script translator, or null for a name it does not know.
    // Defined with the event-handler translators.
    PSScriptTranslator* getTranslator(const std::string& type) const;
    // A new autoreleased handler of the type, or null for a name it does not know.
    PSEventHandler* createEventHandler(const std::string& type) const;
};

} // namespace engine
