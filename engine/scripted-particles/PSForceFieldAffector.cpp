/*
 * Pushes particles along differences in a 3D noise field that fills a box around the affector. The
 * affector holds the settings, and prepare passes them to a PSForceField, which owns the
 * calculation that samples the noise. For each particle the position is made relative to the box
 * corner, scaled to the range 0 to 1 and sampled on both sides along each axis. Later setter calls
 * travel the same chain and regenerate the calculation, unless generation is suppressed. An
 * optional movement swings the whole box to and fro along a sine.
 */
#include "engine/scripted-particles/PSForceFieldAffector.h"

#include <cmath>
#include <new>

namespace engine {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The reference permutation of improved noise (2002), kept value for value:
// the field's shape depends on every entry.
constexpr uint8_t kPermutation[256] = {
    151, 160, 137, 91,  90,  15,  131, 13,  201, 95,  96,  53,  194, 233, 7,   225, 140, 36,  103, 30,  69,  142,
    8,   99,  37,  240, 21,  10,  23,  190, 6,   148, 247, 120, 234, 75,  0,   26,  197, 62,  94,  252, 219, 203,
    117, 35,  11,  32,  57,  177, 33,  88,  237, 149, 56,  87,  174, 20,  125, 136, 171, 168, 68,  175, 74,  165,
    71,  134, 139, 48,  27,  166, 77,  146, 158, 231, 83,  111, 229, 122, 60,  211, 133, 230, 220, 105, 92,  41,
    55,  46,  245, 40,  244, 102, 143, 54,  65,  25,  63,  161, 1,   216, 80,  73,  209, 76,  132, 187, 208, 89,
    18,  169, 200, 196, 135, 130, 116, 188, 159, 86,  164, 100, 109, 198, 173, 186, 3,   64,  52,  217, 226, 250,
    124, 123, 5,   202, 38,  147, 118, 126, 255, 82,  85,  212, 207, 206, 59,  227, 47,  16,  58,  17,  182, 189,
    28,  42,  223, 183, 170, 213, 119, 248, 152, 2,   44,  154, 163, 70,  221, 153, 101, 155, 167, 43,  172, 9,
    129, 22,  39,  253, 19,  98,  108, 110, 79,  113, 224, 232, 178, 185, 112, 104, 218, 246, 97,  228, 251, 34,
    242, 193, 238, 210, 144, 12,  191, 179, 162, 241, 81,  51,  145, 235, 249, 14,  239, 107, 49,  192, 214, 31,
    181, 199, 106, 157, 184, 84,  204, 176, 115, 121, 50,  45,  127, 4,   150, 254, 138, 236, 205, 93,  222, 114,
    67,  29,  24,  72,  243, 141, 128, 195, 78,  66,  215, 61,  156, 180,
};

// Eases a cell fraction so that its slope is zero at 0 and 1, which joins neighbouring cells
// without a visible crease. The ends and the middle stay put: 0.5 gives 0.125 * (0.5 * -12 + 10) =
// 0.5.
double fade(double t) {
    return t * t * t * (t * (t * 6.0 - 15.0) + 10.0);
}

double lerp(double t, double a, double b) {
    return a + t * (b - a);
}

// The low four bits of the hash choose two of the three offsets and their signs. Hash 0 gives x +
// y; hash 5 gives -x + z.
double gradient(int hash, double x, double y, double z) {
    const int h = hash & 15;
    const double u = h < 8 ? x : y;
    const double v = h < 4 ? y : (h == 12 || h == 14 ? x : z);
    return ((h & 1) == 0 ? u : -u) + ((h & 2) == 0 ? v : -v);
}

bool isZeroSize(const Vec3& size) {
    return size.x == 0.0f && size.y == 0.0f && size.z == 0.0f;
}

} // namespace

void PSNoise3D::initialise(uint16_t octaves, double frequency, double amplitude, double persistence) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    // The table is stored twice in a row so that octave can index past 255 without wrapping. The
    // largest index is a table value of 255 plus a cell of 255 plus 1, which is 511, the last
    // entry.
    for (int i = 0; i < 256; ++i) {
        _permutation[i] = kPermutation[i];
        _permutation[i + 256] = kPermutation[i];
    }
}

// Sums octaves of rising frequency and, with a persistence below 1, falling weight. Amplitude 1
// and persistence 0.5 weight three octaves by 1, 0.5 and 0.25. With no octaves the result is 0.
double PSNoise3D::noise(double x, double y, double z) const {
    double sum = 0.0;
    double frequency = _frequency;
    double amplitude = _amplitude;
    for (uint16_t i = 0; i < _octaves; ++i) {
        sum += amplitude * octave(frequency * x, frequency * y, frequency * z);
        frequency = frequency + frequency;
        amplitude = amplitude * _persistence;
    }
    return sum;
}

double PSNoise3D::octave(double x, double y, double z) const {
    // Coordinates beyond any lattice cell (from settings out of all
    // proportion) have no noise.
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) {
        return 0.0;
    }
    // Floor, unlike a cast, also rounds down below zero: -0.25 lies in cell -1 with a fraction of
    // 0.75, so fractions stay between 0 and 1.
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    const double fz = std::floor(z);
    // Far coordinates wrap with the lattice instead of overflowing an int.
    const int X = static_cast<int>(static_cast<long long>(std::fmod(fx, 256.0) + 256.0) & 255);
    // Adding 256 lifts a negative remainder before the mask: cell -1 becomes 255. Cell 257 leaves
    // 1, becomes 257 and is masked back to 1.
    const int Y = static_cast<int>(static_cast<long long>(std::fmod(fy, 256.0) + 256.0) & 255);
    const int Z = static_cast<int>(static_cast<long long>(std::fmod(fz, 256.0) + 256.0) & 255);
    x -= fx;
    y -= fy;
    z -= fz;
    const double u = fade(x);
    const double v = fade(y);
    const double w = fade(z);
    const int* p = _permutation;
    // Chains the table through x, y and z so that each of the eight cell corners gets its own
    // lookup. A and its successors belong to the corner at X, B and its successors to X + 1.
    const int A = p[X] + Y;
    const int AA = p[A] + Z;
    const int AB = p[A + 1] + Z;
    const int B = p[X + 1] + Y;
    const int BA = p[B] + Z;
    const int BB = p[B + 1] + Z;
    // Blends the corner gradients along x, then y, then z. Each gradient takes the offset from its
    // own corner, hence the x - 1, y - 1 and z - 1 on the far sides.
    const double value =
        lerp(w,
             lerp(v, lerp(u, gradient(p[AA], x, y, z), gradient(p[BA], x - 1, y, z)),
                  lerp(u, gradient(p[AB], x, y - 1, z), gradient(p[BB], x - 1, y - 1, z))),
             lerp(v, lerp(u, gradient(p[AA + 1], x, y, z - 1), gradient(p[BA + 1], x - 1, y, z - 1)),
                  lerp(u, gradient(p[AB + 1], x, y - 1, z - 1), gradient(p[BB + 1], x - 1, y - 1, z - 1))));
    // Folds negative noise upwards, so an octave is never below zero. The forces can still have
    // either sign, as they are differences of two samples.
    return std::fabs(value);
}

// Feeds the current members back through generate, so a setter must store its new value before
// calling this.
void PSForceFieldCalculationFactory::regenerate() {
    generate(getForceFieldSize(), _octaves, _frequency, _amplitude, _persistence, _worldSize);
}

void PSForceFieldCalculationFactory::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    regenerate();
}

void PSForceFieldCalculationFactory::setFrequency(double frequency) {
    _frequency = frequency;
    regenerate();
}

void PSForceFieldCalculationFactory::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    regenerate();
}

void PSForceFieldCalculationFactory::setPersistence(double persistence) {
    _persistence = persistence;
    regenerate();
}

void PSForceFieldCalculationFactory::setForceFieldSize(unsigned int forceFieldSize) {
    // A size of zero is ignored and the current field stays as it is.
    if (forceFieldSize != 0) {
        generate(forceFieldSize, _octaves, _frequency, _amplitude, _persistence, _worldSize);
    }
}

void PSForceFieldCalculationFactory::setWorldSize(const Vec3& worldSize) {
    // Only a size with all three components zero is turned away; the previous world size then
    // remains in force.
    if (isZeroSize(worldSize)) {
        return;
    }
    _worldSize = worldSize;
    regenerate();
}

void PSRealTimeForceFieldCalculationFactory::generate(unsigned int /*forceFieldSize*/, uint16_t octaves,
                                                      double frequency, double amplitude, double persistence,
                                                      const Vec3& worldSize) {
    _octaves = octaves;
    _frequency = frequency;
    _amplitude = amplitude;
    _persistence = persistence;
    _worldSize = worldSize;
    _noise.initialise(octaves, frequency, amplitude, persistence);
    // The reciprocal maps the box to the range 0 to 1: with a world size of 200, an offset of 50
    // becomes 0.25. An all-zero size keeps the earlier scale instead of dividing by zero.
    if (!isZeroSize(worldSize)) {
        _mapScale.set(1.0f / worldSize.x, 1.0f / worldSize.y, 1.0f / worldSize.z);
    }
}

void PSRealTimeForceFieldCalculationFactory::determineForce(const Vec3& position, Vec3& force, float delta) {
    _mappedPosition.set(position.x * _mapScale.x, position.y * _mapScale.y, position.z * _mapScale.z);
    const Vec3& m = _mappedPosition;
    // Written so that a position that is no number counts as outside too.
    if (!(m.x >= 0.0f && m.x <= 1.0f && m.y >= 0.0f && m.y <= 1.0f && m.z >= 0.0f && m.z <= 1.0f)) {
        return;
    }
    // Each component is the noise a step ahead minus the noise a step behind: 0.7 and 0.4 give
    // 0.3. The difference is not divided by the step, so delta affects the strength as well as the
    // detail, and a delta of 0 gives no force. This costs six noise sums per particle inside the
    // box.
    force.x = static_cast<float>(_noise.noise(m.x + delta, m.y, m.z) - _noise.noise(m.x - delta, m.y, m.z));
    force.y = static_cast<float>(_noise.noise(m.x, m.y + delta, m.z) - _noise.noise(m.x, m.y - delta, m.z));
    force.z = static_cast<float>(_noise.noise(m.x, m.y, m.z + delta) - _noise.noise(m.x, m.y, m.z - delta));
}

PSForceField::~PSForceField() {
    delete _calculation;
}

void PSForceField::initialise(ForceFieldType type, const Vec3& position, unsigned int forceFieldSize,
                              uint16_t octaves, double frequency, double amplitude, double persistence,
                              const Vec3& worldSize) {
    initialise(type, forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
    // Stores the lowest corner of the box, not its centre. With the centre at 0 and a size of 200
    // the corner is -100, so a particle at -50 has offset 50.
    _forceFieldPositionBase = position - worldSize * 0.5f;
}

void PSForceField::initialise(ForceFieldType type, unsigned int forceFieldSize, uint16_t octaves,
                              double frequency, double amplitude, double persistence, const Vec3& worldSize) {
    if (PSForceFieldCalculationFactory* calculation = createForceFieldCalculationFactory(type)) {
        calculation->generate(forceFieldSize, octaves, frequency, amplitude, persistence, worldSize);
    }
}

PSForceFieldCalculationFactory* PSForceField::createForceFieldCalculationFactory(ForceFieldType type) {
    _forceFieldType = type;
    if (type == ForceFieldType::MATRIX) {
        return _calculation;
    }
    auto* calculation = new (std::nothrow) PSRealTimeForceFieldCalculationFactory();
    if (!calculation) {
        return _calculation;
    }
    // The old calculation is deleted only once the new one exists, so a failed allocation leaves
    // the field with the one it had.
    delete _calculation;
    _calculation = calculation;
    return _calculation;
}

void PSForceField::setForceFieldType(ForceFieldType type) {
    _forceFieldType = type;
    if (_calculation) {
        initialise(type, _forceFieldSize, _octaves, _frequency, _amplitude, _persistence, _worldSize);
    }
}

// Like the setters below, keeps the value here and passes it on only when a calculation exists.
// The calculation regenerates on receiving it, so changing several values in a row repeats that
// work.
void PSForceField::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    if (_calculation) {
        _calculation->setOctaves(octaves);
    }
}

void PSForceField::setFrequency(double frequency) {
    _frequency = frequency;
    if (_calculation) {
        _calculation->setFrequency(frequency);
    }
}

void PSForceField::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    if (_calculation) {
        _calculation->setAmplitude(amplitude);
    }
}

void PSForceField::setPersistence(double persistence) {
    _persistence = persistence;
    if (_calculation) {
        _calculation->setPersistence(persistence);
    }
}

void PSForceField::setForceFieldSize(unsigned int forceFieldSize) {
    _forceFieldSize = forceFieldSize;
    if (_calculation) {
        _calculation->setForceFieldSize(forceFieldSize);
    }
}

void PSForceField::setWorldSize(const Vec3& worldSize) {
    _worldSize = worldSize;
    if (_calculation) {
        _calculation->setWorldSize(worldSize);
    }
}

void PSForceField::determineForce(const Vec3& position, Vec3& force, float delta) {
    // The caller may reuse the same vector for many particles. Without this reset, a particle
    // outside the box would receive the force of the one before it.
    force.set(0.0f, 0.0f, 0.0f);
    if (_calculation) {
        _calculation->determineForce(position - _forceFieldPositionBase, force, delta);
    }
}

PSForceFieldAffector* PSForceFieldAffector::create() {
    return createPSAffector<PSForceFieldAffector>();
}

void PSForceFieldAffector::notifyStart() {
    // Restarts the swing at phase 0, where the displacement is zero.
    _movementFrequencyCount = 0.0f;
}

void PSForceFieldAffector::prepare() {
    // Builds the field from the values the affector has stored, including those set while
    // generation was suppressed, so they must be in place before this runs.
    _forceField.initialise(_forceFieldType, getDerivedPosition(), _forceFieldSize, _octaves, _frequency,
                           _amplitude, _persistence, _worldSize);
    // Remembers the corner at rest, from which preUpdateAffector measures each displacement.
    _basePosition = _forceField.getForceFieldPositionBase();
}

void PSForceFieldAffector::preUpdateAffector(float deltaTime) {
    // Despite its name, _movementFrequency acts as the length of one swing in time. A frame longer
    // than a whole swing leaves the field where it is.
    if (!_movementSet || _movementFrequency < deltaTime) {
        return;
    }
    _movementFrequencyCount += deltaTime;
    if (_movementFrequencyCount > _movementFrequency) {
        // One subtraction is enough for a count that started within the swing, because the check
        // above limits deltaTime to one swing.
        _movementFrequencyCount -= _movementFrequency;
    }
    // With a swing of 4, a count of 1 is a quarter turn and gives the full movement, 2 gives none
    // and 3 gives the full movement the other way.
    const double phase = static_cast<double>(_movementFrequencyCount) * kTwoPi / _movementFrequency;
    _displacement = _movement * static_cast<float>(std::sin(phase));
    // The offset is added to the resting corner, not to the last position, so rounding errors do
    // not build up into a drift.
    _forceField.setForceFieldPositionBase(_basePosition + _displacement);
}

void PSForceFieldAffector::updatePSAffector(PSParticle3D* particle, float deltaTime) {
    _forceField.determineForce(particle->position, _force, _delta);
    if (_ignoreNegativeX) {
        _force.x = 0.0f;
    }
    if (_ignoreNegativeY) {
        _force.y = 0.0f;
    }
    if (_ignoreNegativeZ) {
        _force.z = 0.0f;
    }
    // A force of 0.3 with scale 10 and deltaTime 0.1 adds 0.3 to the direction.
    particle->direction += _force * (_scaleForce * deltaTime);
}

void PSForceFieldAffector::copyAttributesTo(PSAffector* affector) {
    PSAffector::copyAttributesTo(affector);
    auto* field = dynamic_cast<PSForceFieldAffector*>(affector);
    if (!field) {
        return;
    }
    // Only settings are copied. The generated field, its resting corner and the progress of the
    // swing stay behind, so the copy needs its own prepare before it exerts a force.
    field->_forceFieldType = _forceFieldType;
    field->_delta = _delta;
    field->_scaleForce = _scaleForce;
    field->_octaves = _octaves;
    field->_frequency = _frequency;
    field->_amplitude = _amplitude;
    field->_persistence = _persistence;
    field->_forceFieldSize = _forceFieldSize;
    field->_worldSize = _worldSize;
    field->_ignoreNegativeX = _ignoreNegativeX;
    field->_ignoreNegativeY = _ignoreNegativeY;
    field->_ignoreNegativeZ = _ignoreNegativeZ;
    field->_movementSet = _movementSet;
    field->_movementFrequency = _movementFrequency;
    field->_movement = _movement;
}

// Stores the value in either case, because prepare reads the affector's members. The setters below
// follow the same pattern: the field hears of the change at once only when generation is not
// suppressed.
void PSForceFieldAffector::setForceFieldType(ForceFieldType type) {
    _forceFieldType = type;
    if (!_suppressGeneration) {
        _forceField.setForceFieldType(type);
    }
}

void PSForceFieldAffector::setOctaves(uint16_t octaves) {
    _octaves = octaves;
    if (!_suppressGeneration) {
        _forceField.setOctaves(octaves);
    }
}

void PSForceFieldAffector::setFrequency(double frequency) {
    _frequency = frequency;
    if (!_suppressGeneration) {
        _forceField.setFrequency(frequency);
    }
}

void PSForceFieldAffector::setAmplitude(double amplitude) {
    _amplitude = amplitude;
    if (!_suppressGeneration) {
        _forceField.setAmplitude(amplitude);
    }
}

void PSForceFieldAffector::setPersistence(double persistence) {
    _persistence = persistence;
    if (!_suppressGeneration) {
        _forceField.setPersistence(persistence);
    }
}

void PSForceFieldAffector::setForceFieldSize(unsigned int forceFieldSize) {
    _forceFieldSize = forceFieldSize;
    if (!_suppressGeneration) {
        _forceField.setForceFieldSize(forceFieldSize);
    }
}

void PSForceFieldAffector::setWorldSize(const Vec3& worldSize) {
    _worldSize = worldSize;
    if (!_suppressGeneration) {
        _forceField.setWorldSize(worldSize);
    }
}

void PSForceFieldAffector::setMovementFrequency(float frequency) {
    _movementFrequency = frequency;
    // Zero and negative values switch the movement off. setMovement writes the same flag, so the
    // later call decides.
    _movementSet = frequency > 0.0f;
}

void PSForceFieldAffector::setMovement(const Vec3& movement) {
    _movement = movement;
    _movementSet = !movement.isZero();
}

} // namespace engine
