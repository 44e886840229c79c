#pragma once
// The force-field affector pushes particles along the gradient of a 3-D
// fractal noise field that fills a box around the affector; the box can
// swing back and forth along a movement vector. The field, its calculation
// and the improved Perlin noise it samples live here too.
// Depends on: PSAffector.

#include "engine/scripted-particles/PSAffector.h"

#include <cstdint>

namespace engine {

// Improved Perlin noise, its absolute value summed over octaves.
class PSNoise3D {
public:
    virtual ~PSNoise3D() = default;

    void initialise(uint16_t octaves, double frequency = 1.0, double amplitude = 1.0, double persistence = 1.0);
    // The octave sum at (x, y, z); 0 without octaves, never negative.
    double noise(double x, double y, double z) const;
    // One octave: |improved noise| at (x, y, z).
    double octave(double x, double y, double z) const;

private:
    int32_t _permutation[512] = {};
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
};

enum class ForceFieldType {
    REALTIME = 0,
    MATRIX = 1,
};

// Tells the force at a point of the field's unit cube.
class PSForceFieldCalculationFactory {
public:
    virtual ~PSForceFieldCalculationFactory() = default;

    virtual void generate(unsigned int forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                          double persistence, const Vec3& worldSize) = 0;
    // position is relative to the box's base corner.
    virtual void determineForce(const Vec3& position, Vec3& force, float delta) = 0;

    virtual uint16_t getOctaves() const { return _octaves; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return 1; }
    // Regenerates with the size when it is not 0; the size is not kept.
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    virtual const Vec3& getWorldSize() const { return _worldSize; }
    // A zero size is ignored.
    virtual void setWorldSize(const Vec3& worldSize);

protected:
    void regenerate();

    PSNoise3D _noise;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _mapScale;
    Vec3 _worldSize{500.0f, 500.0f, 500.0f};
    Vec3 _mappedPosition;
};

// Samples the noise anew for every query: six octave sums per particle.
class PSRealTimeForceFieldCalculationFactory : public PSForceFieldCalculationFactory {
public:
    void generate(unsigned int forceFieldSize, uint16_t octaves, double frequency, double amplitude,
                  double persistence, const Vec3& worldSize) override;
    void determineForce(const Vec3& position, Vec3& force, float delta) override;
};

class PSForceField {
public:
    PSForceField() = default;
    PSForceField(const PSForceField&) = delete;
    PSForceField& operator=(const PSForceField&) = delete;
    virtual ~PSForceField();

    // The second form, then the box's base corner at position - worldSize / 2.
    virtual void initialise(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                            uint16_t octaves, double frequency, double amplitude, double persistence,
                            const Vec3& worldSize);
    // A calculation of the type, generated with the values (which the field
    // itself does not keep).
    virtual void initialise(ForceFieldType type, unsigned int forceFieldSize, uint16_t octaves, double frequency,
                            double amplitude, double persistence, const Vec3& worldSize);
    virtual uint16_t getOctaves() const { return _octaves; }
    virtual void setOctaves(uint16_t octaves);
    virtual double getFrequency() const { return _frequency; }
    virtual void setFrequency(double frequency);
    virtual double getAmplitude() const { return _amplitude; }
    virtual void setAmplitude(double amplitude);
    virtual double getPersistence() const { return _persistence; }
    virtual void setPersistence(double persistence);
    virtual unsigned int getForceFieldSize() const { return _forceFieldSize; }
    virtual void setForceFieldSize(unsigned int forceFieldSize);
    virtual const Vec3& getWorldSize() const { return _worldSize; }
    virtual void setWorldSize(const Vec3& worldSize);

    // A matrix type keeps the calculation held (there is no precomputed
    // grid); any other type replaces it with a real-time one.
    PSForceFieldCalculationFactory* createForceFieldCalculationFactory(ForceFieldType type);
    void setForceFieldType(ForceFieldType type);
    ForceFieldType getForceFieldType() const { return _forceFieldType; }
    PSForceFieldCalculationFactory* getForceFieldCalculationFactory() const { return _calculation; }
    const Vec3& getForceFieldPositionBase() const { return _forceFieldPositionBase; }
    void setForceFieldPositionBase(const Vec3& position) { _forceFieldPositionBase = position; }
    // (0, 0, 0) without a calculation or outside the box.
    void determineForce(const Vec3& position, Vec3& force, float delta);

private:
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 1.0;
    Vec3 _worldSize{500.0f, 500.0f, 500.0f};
    unsigned int _forceFieldSize = 64;
    PSForceFieldCalculationFactory* _calculation = nullptr;
    Vec3 _forceFieldPositionBase;
    ForceFieldType _forceFieldType = ForceFieldType::REALTIME;
};

class PSForceFieldAffector : public PSAffector {
public:
    static PSForceFieldAffector* create();

    void notifyStart() override;
    void prepare() override;
    void preUpdateAffector(float deltaTime) override;
    void updatePSAffector(PSParticle3D* particle, float deltaTime) override;
    void copyAttributesTo(PSAffector* affector) override;

    // The parameter setters pass their value on to the field unless
    // generation is suppressed (as the script translator does).
    void setForceFieldType(ForceFieldType type);
    ForceFieldType getForceFieldType() const { return _forceFieldType; }
    void setDelta(float delta) { _delta = delta; }
    float getDelta() const { return _delta; }
    void setScaleForce(float scaleForce) { _scaleForce = scaleForce; }
    float getScaleForce() const { return _scaleForce; }
    void setOctaves(uint16_t octaves);
    uint16_t getOctaves() const { return _octaves; }
    void setFrequency(double frequency);
    double getFrequency() const { return _frequency; }
    void setAmplitude(double amplitude);
    double getAmplitude() const { return _amplitude; }
    void setPersistence(double persistence);
    double getPersistence() const { return _persistence; }
    void setForceFieldSize(unsigned int forceFieldSize);
    unsigned int getForceFieldSize() const { return _forceFieldSize; }
    void setWorldSize(const Vec3& worldSize);
    const Vec3& getWorldSize() const { return _worldSize; }
    void setIgnoreNegativeX(bool ignore) { _ignoreNegativeX = ignore; }
    void setIgnoreNegativeY(bool ignore) { _ignoreNegativeY = ignore; }
    void setIgnoreNegativeZ(bool ignore) { _ignoreNegativeZ = ignore; }
    bool getIgnoreNegativeX() const { return _ignoreNegativeX; }
    bool getIgnoreNegativeY() const { return _ignoreNegativeY; }
    bool getIgnoreNegativeZ() const { return _ignoreNegativeZ; }
    // A period above 0 switches the box's motion on, otherwise off.
    void setMovementFrequency(float frequency);
    float getMovementFrequency() const { return _movementFrequency; }
    // A vector other than (0, 0, 0) switches the box's motion on, otherwise off.
    void setMovement(const Vec3& movement);
    const Vec3& getMovement() const { return _movement; }
    bool isMovementSet() const { return _movementSet; }
    void setSuppressGeneration(bool suppress) { _suppressGeneration = suppress; }
    bool isSuppressGeneration() const { return _suppressGeneration; }
    PSForceField& getForceField() { return _forceField; }

private:
    PSForceField _forceField;
    ForceFieldType _forceFieldType = ForceFieldType::REALTIME;
    float _delta = 1.0f;
    Vec3 _force;
    float _scaleForce = 400.0f;
    uint16_t _octaves = 2;
    double _frequency = 1.0;
    double _amplitude = 1.0;
    double _persistence = 3.0;
    unsigned int _forceFieldSize = 64;
    Vec3 _worldSize{500.0f, 500.0f, 500.0f};
    bool _ignoreNegativeX = false;
    bool _ignoreNegativeY = false;
    bool _ignoreNegativeZ = false;
    Vec3 _movement{500.0f, 0.0f, 0.0f};
    bool _movementSet = false;
    float _movementFrequency = 5.0f;
    float _movementFrequencyCount = 0.0f;
    Vec3 _displacement;
    Vec3 _basePosition;
    bool _suppressGeneration = false;
};

} // namespace engine
