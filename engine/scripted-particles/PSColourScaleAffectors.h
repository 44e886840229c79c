#pragma once
// Affectors that reshape particles over their lives: colour along a time line
// of key colours, own sizes growing or shrinking, speed scaled.
// Depends on: PSAffector, PSDynamicAttribute.

#include "engine/math/Vec4.h"
#include "engine/scripted-particles/PSAffector.h"

#include <map>

namespace engine {

class PSColorAffector : public PSAffector {
public:
    enum ColourOperation {
        CAO_MULTIPLY = 0,
        CAO_SET = 1,
    };

    static PSColorAffector* create();

    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // An equal key is overwritten.
    void addColor(float timeFraction, const Vec4& colour) { _colourMap[timeFraction] = colour; }
    const std::map<float, Vec4>& getTimeAndColour() const { return _colourMap; }
    void clearColorMap() { _colourMap.clear(); }
    void setColorOperation(int operation) { _colourOperation = operation; }
    int getColorOperation() const { return _colourOperation; }

private:
    std::map<float, Vec4> _colourMap;
    int _colourOperation = CAO_SET;
};

class PSScaleAffector : public PSAffector {
public:
    static PSScaleAffector* create();
    PSScaleAffector();
    ~PSScaleAffector() override;

    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Each takes ownership, releases the attribute it replaces and marks its axis set.
    void setDynScaleX(PSDynamicAttribute* scale);
    void setDynScaleY(PSDynamicAttribute* scale);
    void setDynScaleZ(PSDynamicAttribute* scale);
    void setDynScaleXYZ(PSDynamicAttribute* scale);
    PSDynamicAttribute* getDynScaleX() const { return _scaleX; }
    PSDynamicAttribute* getDynScaleY() const { return _scaleY; }
    PSDynamicAttribute* getDynScaleZ() const { return _scaleZ; }
    PSDynamicAttribute* getDynScaleXYZ() const { return _scaleXYZ; }
    bool isDynScaleXSet() const { return _scaleXSet; }
    bool isDynScaleYSet() const { return _scaleYSet; }
    bool isDynScaleZSet() const { return _scaleZSet; }
    bool isDynScaleXYZSet() const { return _scaleXYZSet; }
    void setSinceStartSystem(bool sinceStart) { _sinceStartSystem = sinceStart; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }

private:
    float evaluate(PSDynamicAttribute* attribute, const PSParticle3D* particle) const;

    PSDynamicAttribute* _scaleX = nullptr;
    PSDynamicAttribute* _scaleY = nullptr;
    PSDynamicAttribute* _scaleZ = nullptr;
    PSDynamicAttribute* _scaleXYZ = nullptr;
    bool _scaleXSet = false;
    bool _scaleYSet = false;
    bool _scaleZSet = false;
    bool _scaleXYZSet = false;
    bool _sinceStartSystem = false;
};

class PSScaleVelocityAffector : public PSAffector {
public:
    static PSScaleVelocityAffector* create();
    PSScaleVelocityAffector();
    ~PSScaleVelocityAffector() override;

    // A particle that does not move is left as it is: it has no heading to scale along.
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // Takes ownership; the attribute held before is released.
    void setDynScaleVelocity(PSDynamicAttribute* scale);
    PSDynamicAttribute* getDynScaleVelocity() const { return _scaleVelocity; }
    void setSinceStartSystem(bool sinceStart) { _sinceStartSystem = sinceStart; }
    bool isSinceStartSystem() const { return _sinceStartSystem; }
    void setStopAtFlip(bool stop) { _stopAtFlip = stop; }
    bool isStopAtFlip() const { return _stopAtFlip; }

private:
    PSDynamicAttribute* _scaleVelocity = nullptr;
    bool _sinceStartSystem = false;
    bool _stopAtFlip = false;
};

} // namespace engine
