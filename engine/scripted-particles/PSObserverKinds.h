#pragma once
// The observer kinds a technique can hold: each supplies its condition, and
// some observe once a frame instead of once per particle.
// Depends on: PSObserver, PSParticleSystem3D.

#include "engine/scripted-particles/PSObserver.h"

namespace engine {

// Comparison codes of the kinds that compare a value with a threshold.
enum PSComparisonOperator : int {
    CO_LESS_THAN = 0,
    CO_EQUALS = 1,
    CO_GREATER_THAN = 2,
};

// "OnTime": a particle's age, or the system's time since start, against a threshold.
class PSOnTimeObserver : public PSObserver {
public:
    static PSOnTimeObserver* create();
    // Also tests once with no particle while the system has none.
    void preUpdateObserver(float deltaTime) override;
    bool observe(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }
    void setCompare(int compare) { _compare = compare; }
    int getCompare() const { return _compare; }
    void setSinceStartSystem(bool sinceStart) { _sinceStartSystem = sinceStart; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }

private:
    float _threshold = 0.0f;
    int _compare = CO_GREATER_THAN;
    bool _sinceStartSystem = false;
};

// "OnCount": counts the particles observed in their emission frame.
class PSOnCountObserver : public PSObserver {
public:
    static PSOnCountObserver* create();
    void notifyStart() override;
    bool observe(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(unsigned int threshold) { _threshold = threshold; }
    unsigned int getThreshold() const { return _threshold; }
    void setCompare(int compare) { _compare = compare; }
    int getCompare() const { return _compare; }
    unsigned int getCount() const { return _count; }

private:
    unsigned int _count = 1;
    unsigned int _threshold = 0;
    int _compare = CO_LESS_THAN;
};

// "OnVelocity": a particle's speed against the threshold times the system's velocity scale.
class PSOnVelocityObserver : public PSObserver {
public:
    static PSOnVelocityObserver* create();
    bool observe(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }
    void setCompare(int compare) { _compare = compare; }
    int getCompare() const { return _compare; }

private:
    float _threshold = 0.0f;
    int _compare = CO_LESS_THAN;
};

// "OnPosition": a particle's coordinates against per-axis thresholds scaled
// by the observer's scale; any set axis that holds is enough.
class PSOnPositionObserver : public PSObserver {
public:
    static PSOnPositionObserver* create();
    bool observe(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setPositionXThreshold(float threshold);
    void setPositionYThreshold(float threshold);
    void setPositionZThreshold(float threshold);
    void setComparePositionX(int compare) { _compareX = compare; }
    void setComparePositionY(int compare) { _compareY = compare; }
    void setComparePositionZ(int compare) { _compareZ = compare; }
    const Vec3& getPositionThreshold() const { return _positionThreshold; }
    int getComparePositionX() const { return _compareX; }
    int getComparePositionY() const { return _compareY; }
    int getComparePositionZ() const { return _compareZ; }
    bool isComparePositionXSet() const { return _compareXSet; }
    bool isComparePositionYSet() const { return _compareYSet; }
    bool isComparePositionZSet() const { return _compareZSet; }

private:
    Vec3 _positionThreshold;
    bool _compareXSet = false;
    bool _compareYSet = false;
    bool _compareZSet = false;
    int _compareX = CO_LESS_THAN;
    int _compareY = CO_LESS_THAN;
    int _compareZ = CO_LESS_THAN;
};

// "OnRandom": once a frame, a C-library fraction above the threshold.
class PSOnRandomObserver : public PSObserver {
public:
    static PSOnRandomObserver* create();
    void preUpdateObserver(float deltaTime) override;
    void updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    bool observe(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setThreshold(float threshold) { _threshold = threshold; }
    float getThreshold() const { return _threshold; }

private:
    float _threshold = 0.5f;
};

// "OnEmission": a particle in its emission frame.
class PSOnEmissionObserver : public PSObserver {
public:
    static PSOnEmissionObserver* create();
    bool observe(PSParticle3D* particle, float deltaTime) override;

};

// "OnExpire": a particle in the frame its life runs out.
class PSOnExpireObserver : public PSObserver {
public:
    static PSOnExpireObserver* create();
    bool observe(PSParticle3D* particle, float deltaTime) override;

};

// "OnCollision": a particle in the frame of a collision.
class PSOnCollisionObserver : public PSObserver {
public:
    static PSOnCollisionObserver* create();
    bool observe(PSParticle3D* particle, float deltaTime) override;

};

// "OnEventFlag": a particle carrying any of the flags of the mask.
class PSOnEventFlagObserver : public PSObserver {
public:
    static PSOnEventFlagObserver* create();
    bool observe(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSObserver* observer) override;

    void setEventFlag(unsigned int flag) { _eventFlag = flag; }
    unsigned int getEventFlag() const { return _eventFlag; }

private:
    unsigned int _eventFlag = 0;
};

// "OnQuota": the live particles of the previous frame reached the quota.
class PSOnQuotaObserver : public PSObserver {
public:
    static PSOnQuotaObserver* create();
    void postUpdateObserver(float deltaTime) override;
    bool observe(PSParticle3D* particle, float deltaTime) override;

private:
    bool _result = false;
};

// "OnClear": once each time the system becomes empty after having had particles.
class PSOnClearObserver : public PSObserver {
public:
    static PSOnClearObserver* create();
    void notifyStart() override;
    void updateObserver(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    void postUpdateObserver(float deltaTime) override;
    bool observe(PSParticle3D* particle, float deltaTime) override;

private:
    bool _continue = false;
};

} // namespace engine
