/*
 * Emits, moves and retires particles, with one array for each property and the live particles in
 * slots 0 to _particleCount - 1. A property list passes through initWithFile and
 * initWithDictionary, which allocates through initWithTotalParticles before it fills in the
 * settings and loads the texture. Once onEnter has scheduled it, update lets addParticles fill
 * free slots, closes the gaps of the dead, moves the rest and ends in updateParticleQuads and
 * postStep, both empty here for subclasses to fill. Inside a batch node each slot also carries the
 * index of its quad, which must stay unique among the slots.
 */
#include "engine/particles/ParticleSystem.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/Log.h"
#include "engine/platform/ZipUtils.h"
#include "engine/particles/ParticleBatchNode.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// One of 32,768 evenly spaced values in [-1, 1): the float whose bits are
// 2.0 with the seed's low 15 bits as the top of the mantissa, minus 3.
float randomMinus1To1(uint32_t& seed) {
    // Unsigned arithmetic wraps, so overflow is harmless here. Low bits of 0 give 2.0 - 3 = -1,
    // 0x4000 gives 3.0 - 3 = 0, and 0x7FFF gives just under 1.
    seed = seed * 134775813u + 1u;
    const uint32_t bits = ((seed & 0x7FFFu) << 8) | 0x40000000u;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value - 3.0f;
}

// A particle count from a float that may be anything: truncated, never
// negative, and 0 for NaN.
int toCount(float value) {
    // Written as a negation because every comparison with NaN is false.
    if (!(value > 0.0f)) {
        return 0;
    }
    // Converting a float beyond the range of int is undefined, so large values and infinity are
    // caught first. INT_MAX as a float rounds up to 2^31, hence >=.
    return value >= static_cast<float>(INT_MAX) ? INT_MAX : static_cast<int>(value);
}

unsigned int toUnsigned(float value) {
    if (!(value > 0.0f)) {
        return 0;
    }
    // The bound is 2^32, the first value that no longer fits.
    return value >= 4294967296.0f ? UINT_MAX : static_cast<unsigned int>(value);
}

// The systems in a running scene; released when the process ends.
struct RunningSystems {
    std::vector<ParticleSystem*> systems;
    ~RunningSystems() {
        std::vector<ParticleSystem*> held;
        // The list is emptied before anything is released, so a destructor that looks at it does
        // not find systems already gone.
        held.swap(systems);
        for (ParticleSystem* system : held) {
            system->release();
        }
    }
};

RunningSystems& runningSystems() {
    static RunningSystems list;
    return list;
}

} // namespace

// ---------------------------------------------------------------------------
// ParticleData

ParticleData::~ParticleData() {
    release();
}

// The one list of float arrays that init, release, copyParticle and swap walk through. A new array
// has to be entered here and counted in kFloatArrays, or it is neither allocated, moved nor freed.
// The entries are addresses of the pointers, so callers can replace the arrays themselves.
std::array<float**, ParticleData::kFloatArrays> ParticleData::floatArrays() {
    return {&posx,
            &posy,
            &startPosX,
            &startPosY,
            &colorR,
            &colorG,
            &colorB,
            &colorA,
            &deltaColorR,
            &deltaColorG,
            &deltaColorB,
            &deltaColorA,
            &size,
            &deltaSize,
            &rotation,
            &deltaRotation,
            &timeToLive,
            &modeA.dirX,
            &modeA.dirY,
            &modeA.radialAccel,
            &modeA.tangentialAccel,
            &modeB.angle,
            &modeB.degreesPerSecond,
            &modeB.radius,
            &modeB.deltaRadius};
}

bool ParticleData::init(int count) {
    if (count < 0) {
        return false;
    }
    maxCount = count;
    // Never a zero-sized request, so that every array of an empty set exists.
    const size_t n = static_cast<size_t>(std::max(count, 1));
    bool ok = true;
    // An array that exists already is kept at its old size, so a new count needs release() first,
    // as initWithTotalParticles does. After a failure the caller releases what was allocated.
    for (float** array : floatArrays()) {
        if (!*array) {
            *array = static_cast<float*>(std::calloc(n, sizeof(float)));
        }
        ok = ok && *array;
    }
    if (!atlasIndex) {
        atlasIndex = static_cast<unsigned int*>(std::calloc(n, sizeof(unsigned int)));
    }
    return ok && atlasIndex != nullptr;
}

void ParticleData::release() {
    // Freeing null does nothing and each pointer is cleared, so a second call is harmless; the
    // destructor of ParticleSystem relies on this, as the member's own destructor releases again.
    for (float** array : floatArrays()) {
        std::free(*array);
        *array = nullptr;
    }
    std::free(atlasIndex);
    atlasIndex = nullptr;
    maxCount = 0;
}

// Overwrites p1 with p2 and leaves p2 as it was. Both slots then name the same atlas quad until
// the caller gives p2 another. Neither index is checked.
void ParticleData::copyParticle(int p1, int p2) {
    for (float** array : floatArrays()) {
        (*array)[p1] = (*array)[p2];
    }
    atlasIndex[p1] = atlasIndex[p2];
}

void ParticleData::swap(ParticleData& other) {
    // These hold the addresses of the two objects' pointer members, so only pointers change hands
    // and no particle is copied.
    const auto mine = floatArrays();
    const auto theirs = other.floatArrays();
    for (size_t i = 0; i < mine.size(); ++i) {
        std::swap(*mine[i], *theirs[i]);
    }
    std::swap(atlasIndex, other.atlasIndex);
    std::swap(maxCount, other.maxCount);
}

// ---------------------------------------------------------------------------
// ParticleSystem

const std::vector<ParticleSystem*>& ParticleSystem::getAllParticleSystems() {
    // This is the live list itself, which onEnter and onExit change; a loop that may add or remove
    // systems needs its own copy.
    return runningSystems().systems;
}

ParticleSystem::ParticleSystem() = default;

ParticleSystem::~ParticleSystem() {
    _particleData.release();
    if (_texture) {
        _texture->release();
    }
}

bool ParticleSystem::init() {
    return initWithTotalParticles(150);
}

bool ParticleSystem::initWithFile(const std::string& plistFile) {
    FileUtils* fileUtils = FileUtils::getInstance();
    // Kept because loadTexture builds the cache key of an embedded texture from it.
    _plistFile = fileUtils->fullPathForFilename(plistFile);
    const size_t slash = plistFile.rfind('/');
    // The folder is taken from the name as given, not from the resolved path, and keeps its slash:
    // "fx/fire.plist" gives "fx/", "fire.plist" gives an empty string.
    const std::string dirname = slash != std::string::npos ? plistFile.substr(0, slash + 1) : std::string();
    const ValueMap dictionary = _plistFile.empty() ? ValueMap() : fileUtils->getValueMapFromFile(_plistFile);
    if (dictionary.empty()) {
        engine::log("ParticleSystem: %s could not be read as a particle property list", plistFile.c_str());
        return false;
    }
    return initWithDictionary(dictionary, dirname);
}

bool ParticleSystem::initWithDictionary(const ValueMap& dictionary, const std::string& dirname) {
    // A missing key yields Value::Null, so a list may leave settings out.
    auto get = [&dictionary](const char* key) -> const Value& {
        auto it = dictionary.find(key);
        return it != dictionary.end() ? it->second : Value::Null;
    };
    auto getFloat = [&get](const char* key) { return get(key).asFloat(); };

    const int maxParticles = get("maxParticles").asInt();
    // The count comes from the file, so it is bounded before memory is asked for.
    if (maxParticles < 0 || maxParticles > MAX_PARTICLES_FROM_DICTIONARY) {
        engine::log("ParticleSystem: %d particles asked for; 0 to %d are allowed", maxParticles,
                    MAX_PARTICLES_FROM_DICTIONARY);
        return false;
    }
    // Must come before the settings are read, since it resets the blend function, position type
    // and emitter mode.
    if (!this->initWithTotalParticles(maxParticles)) {
        return false;
    }

    _configName = get("configName").asString();
    // A config name decides how some numbers are read: the source blend factor as a float, the two
    // radii and the rotation speed as integers.
    const bool named = !_configName.empty();

    _angle = getFloat("angle");
    _angleVar = getFloat("angleVariance");
    _duration = getFloat("duration");

    _blendFunc.src = named ? toUnsigned(getFloat("blendFuncSource"))
                           : static_cast<uint32_t>(get("blendFuncSource").asInt());
    _blendFunc.dst = static_cast<uint32_t>(get("blendFuncDestination").asInt());

    _startColor = Color4F(getFloat("startColorRed"), getFloat("startColorGreen"), getFloat("startColorBlue"),
                          getFloat("startColorAlpha"));
    _startColorVar = Color4F(getFloat("startColorVarianceRed"), getFloat("startColorVarianceGreen"),
                             getFloat("startColorVarianceBlue"), getFloat("startColorVarianceAlpha"));
    _endColor = Color4F(getFloat("finishColorRed"), getFloat("finishColorGreen"), getFloat("finishColorBlue"),
                        getFloat("finishColorAlpha"));
    _endColorVar = Color4F(getFloat("finishColorVarianceRed"), getFloat("finishColorVarianceGreen"),
                           getFloat("finishColorVarianceBlue"), getFloat("finishColorVarianceAlpha"));

    _startSize = getFloat("startParticleSize");
    _startSizeVar = getFloat("startParticleSizeVariance");
    _endSize = getFloat("finishParticleSize");
    _endSizeVar = getFloat("finishParticleSizeVariance");

    setPosition(getFloat("sourcePositionx"), getFloat("sourcePositiony"));
    _posVar = Vec2(getFloat("sourcePositionVariancex"), getFloat("sourcePositionVariancey"));

    _startSpin = getFloat("rotationStart");
    _startSpinVar = getFloat("rotationStartVariance");
    _endSpin = getFloat("rotationEnd");
    _endSpinVar = getFloat("rotationEndVariance");

    const int emitterType = get("emitterType").asInt();
    if (emitterType == static_cast<int>(Mode::GRAVITY)) {
        _emitterMode = Mode::GRAVITY;
        _modeA.gravity = Vec2(getFloat("gravityx"), getFloat("gravityy"));
        _modeA.speed = getFloat("speed");
        _modeA.speedVar = getFloat("speedVariance");
        _modeA.radialAccel = getFloat("radialAcceleration");
        _modeA.radialAccelVar = getFloat("radialAccelVariance");
        _modeA.tangentialAccel = getFloat("tangentialAcceleration");
        _modeA.tangentialAccelVar = getFloat("tangentialAccelVariance");
        _modeA.rotationIsDir = get("rotationIsDir").asBool();
    } else if (emitterType == static_cast<int>(Mode::RADIUS)) {
        _emitterMode = Mode::RADIUS;
        // Lists that carry a config name store these as whole numbers.
        auto number = [named, &get](const char* key) {
            return named ? static_cast<float>(get(key).asInt()) : get(key).asFloat();
        };
        // Particles start at the maximum radius and travel towards the minimum.
        _modeB.startRadius = number("maxRadius");
        _modeB.startRadiusVar = getFloat("maxRadiusVariance");
        _modeB.endRadius = number("minRadius");
        _modeB.endRadiusVar = dictionary.count("minRadiusVariance") ? getFloat("minRadiusVariance") : 0.0f;
        _modeB.rotatePerSecond = number("rotatePerSecond");
        _modeB.rotatePerSecondVar = getFloat("rotatePerSecondVariance");
    } else {
        // By now the arrays and many settings have been replaced, so after this failure the system
        // has to be initialised again before use.
        engine::log("ParticleSystem: unknown emitter type %d", emitterType);
        return false;
    }

    _life = getFloat("particleLifespan");
    _lifeVar = getFloat("particleLifespanVariance");
    // Births then balance deaths: 200 particles living 4 seconds give 50 a second, which keeps the
    // pool just full.
    _emissionRate = static_cast<float>(_totalParticles) / _life;

    // Inside a batch node the texture belongs to the batch, so the list's own texture and flip
    // setting are not read.
    if (!_batchNode) {
        _opacityModifyRGB = false;
        if (!loadTexture(dictionary, dirname)) {
            return false;
        }
        auto flipped = dictionary.find("yCoordFlipped");
        _yCoordFlipped = flipped != dictionary.end() ? flipped->second.asInt() : 1;
    }
    return true;
}

// Tries the named file first and the embedded image second. A list that yields no texture at all
// still succeeds; false means that embedded data was there but could not be decoded.
bool ParticleSystem::loadTexture(const ValueMap& dictionary, const std::string& dirname) {
    auto textureFileName = dictionary.find("textureFileName");
    std::string textureName = textureFileName != dictionary.end() ? textureFileName->second.asString() : "";
    // The part of the name that comes from the list itself.
    std::string fromList = textureName;
    const size_t slash = textureName.rfind('/');
    if (slash != std::string::npos) {
        // The list's own folder is replaced by that of the property list: with dirname "fx/",
        // "img/a.png" becomes "fx/a.png", while "fx/a.png" stays. Without a dirname the name is
        // used whole.
        if (!dirname.empty()) {
            fromList = textureName.substr(slash + 1);
            if (textureName.compare(0, slash + 1, dirname) != 0) {
                textureName = dirname + fromList;
            }
        }
    } else if (!dirname.empty() && !textureName.empty()) {
        textureName = dirname + textureName;
    }

    Texture2D* texture = nullptr;
    if (!textureName.empty()) {
        // Only the list's part of the name is tested, since dirname comes from the caller. A
        // refused name still falls through to the embedded image.
        if (FileUtils::leavesResourceRoot(fromList) || fromList == ".") {
            engine::log("ParticleSystem: the texture %s lies outside the list's folder; not loaded",
                        textureName.c_str());
        } else {
            // A missing file is no error while embedded data may follow, so the popup is turned
            // off for this attempt and then put back as it was.
            const bool notify = FileUtils::isPopupNotify();
            FileUtils::setPopupNotify(false);
            texture = services().textureCache->addImage(textureName);
            FileUtils::setPopupNotify(notify);
        }
    }
    if (texture) {
        setTexture(texture);
        return true;
    }

    auto embedded = dictionary.find("textureImageData");
    const std::string text = embedded != dictionary.end() ? embedded->second.asString() : "";
    if (text.empty()) {
        return true;
    }

    unsigned char* compressed = nullptr;
    const int compressedLength =
        Base64Utils::decode(reinterpret_cast<const unsigned char*>(text.data()),
                            static_cast<unsigned int>(std::min<size_t>(text.size(), UINT_MAX)), &compressed);
    if (!compressed) {
        engine::log("ParticleSystem: the embedded texture is not base64");
        return false;
    }
    unsigned char* imageBytes = nullptr;
    // The size hint is four times the compressed length but at least 4096: 1000 bytes give 4096,
    // 2000 give 8000.
    const ssize_t imageLength = ZipUtils::inflateMemoryWithHint(
        compressed, compressedLength, &imageBytes, std::max<ssize_t>(ssize_t(compressedLength) * 4, 4096),
        MAX_EMBEDDED_IMAGE_BYTES);
    // Released ahead of the check because neither outcome needs it any more.
    std::free(compressed);
    if (!imageBytes) {
        engine::log("ParticleSystem: the embedded texture does not inflate");
        return false;
    }
    auto* image = new (std::nothrow) Image();
    const bool decoded = image && image->initWithImageData(imageBytes, imageLength);
    std::free(imageBytes);
    if (!decoded) {
        if (image) {
            image->release();
        }
        engine::log("ParticleSystem: the embedded texture is not an image");
        return false;
    }
    // The list's path is part of the key, so two lists that embed an image under the same name get
    // separate cache entries.
    texture = services().textureCache->addImage(image, _plistFile + textureName);
    image->release();
    if (texture) {
        setTexture(texture);
    }
    return true;
}

bool ParticleSystem::initWithTotalParticles(int numberOfParticles) {
    _totalParticles = numberOfParticles;
    // The old arrays must go first, because ParticleData::init would keep them at their old size.
    _particleData.release();
    _particleCount = 0;
    if (!_particleData.init(numberOfParticles)) {
        _particleData.release();
        // With both counts at zero, update and addParticles find no slot to fill in the arrays
        // just freed.
        _totalParticles = 0;
        _allocatedParticles = 0;
        engine::log("ParticleSystem: room for %d particles could not be had", numberOfParticles);
        return false;
    }
    _allocatedParticles = numberOfParticles;

    if (_batchNode) {
        for (int i = 0; i < _totalParticles; ++i) {
            _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
        }
    }
    // Settings made before this point are lost, so callers apply theirs afterwards.
    _isActive = true;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _positionType = PositionType::FREE;
    _emitterMode = Mode::GRAVITY;
    _isAutoRemoveOnFinish = false;
    return true;
}

void ParticleSystem::onEnter() {
    Node::onEnter();
    scheduleUpdateWithPriority(1);
    auto& systems = runningSystems().systems;
    // Each entry in the list stands for one retain, so a system already listed is not retained
    // again.
    if (std::find(systems.begin(), systems.end(), this) == systems.end()) {
        retain();
        systems.push_back(this);
    }
}

void ParticleSystem::onExit() {
    unscheduleUpdate();
    Node::onExit();
    auto& systems = runningSystems().systems;
    auto it = std::find(systems.begin(), systems.end(), this);
    if (it != systems.end()) {
        systems.erase(it);
        // This may be the last reference, so it comes at the very end and no member is used after
        // it.
        release();
    }
}

void ParticleSystem::addParticles(int count) {
    if (_paused) {
        return;
    }
    // Clipped to the free slots: with room for 100 and 90 alive, a request for 30 adds 10.
    count = std::min(count, _allocatedParticles - _particleCount);
    if (count <= 0) {
        return;
    }
    // One draw from std::rand seeds the whole group, and all later values follow from it. Changing
    // the order of the loops below therefore changes the particles a given seed produces.
    uint32_t seed = static_cast<uint32_t>(std::rand());
    auto r = [&seed]() { return randomMinus1To1(seed); };

    const int start = _particleCount;
    _particleCount += count;
    const int end = _particleCount;
    ParticleData& p = _particleData;

    for (int i = start; i < end; ++i) {
        // Held at zero because a negative lifetime would turn the sign of every rate computed from
        // it.
        p.timeToLive[i] = std::max(0.0f, _life + _lifeVar * r());
    }
    for (int i = start; i < end; ++i) {
        p.posx[i] = _sourcePosition.x + _posVar.x * r();
    }
    for (int i = start; i < end; ++i) {
        p.posy[i] = _sourcePosition.y + _posVar.y * r();
    }

    auto channel = [&](float* out, float base, float variance) {
        for (int i = start; i < end; ++i) {
            out[i] = std::clamp(base + variance * r(), 0.0f, 1.0f);
        }
    };
    channel(p.colorR, _startColor.r, _startColorVar.r);
    channel(p.colorG, _startColor.g, _startColorVar.g);
    channel(p.colorB, _startColor.b, _startColorVar.b);
    channel(p.colorA, _startColor.a, _startColorVar.a);
    // The end colour waits in the delta arrays.
    channel(p.deltaColorR, _endColor.r, _endColorVar.r);
    channel(p.deltaColorG, _endColor.g, _endColorVar.g);
    channel(p.deltaColorB, _endColor.b, _endColorVar.b);
    channel(p.deltaColorA, _endColor.a, _endColorVar.a);
    for (auto [delta, color] : {std::pair<float*, float*>{p.deltaColorR, p.colorR},
                                {p.deltaColorG, p.colorG},
                                {p.deltaColorB, p.colorB},
                                {p.deltaColorA, p.colorA}}) {
        for (int i = start; i < end; ++i) {
            // Turns the end colour into a change per second: from 0.2 to 0.8 over 3 seconds is
            // 0.2. A lifetime of 0 gives an infinite or NaN rate, but update removes such a
            // particle before it applies the rates, as long as dt is not negative.
            delta[i] = (delta[i] - color[i]) / p.timeToLive[i];
        }
    }

    for (int i = start; i < end; ++i) {
        p.size[i] = std::max(0.0f, _startSize + _startSizeVar * r());
    }
    // The constant is a marker, not a size, so it is compared exactly and must not enter the
    // calculation below.
    if (_endSize == START_SIZE_EQUAL_TO_END_SIZE) {
        std::fill(p.deltaSize + start, p.deltaSize + end, 0.0f);
    } else {
        for (int i = start; i < end; ++i) {
            const float endSize = std::max(0.0f, _endSize + _endSizeVar * r());
            // Shrinking from 15 to 5 over 5 seconds gives -2 a second.
            p.deltaSize[i] = (endSize - p.size[i]) / p.timeToLive[i];
        }
    }

    for (int i = start; i < end; ++i) {
        p.rotation[i] = _startSpin + _startSpinVar * r();
    }
    for (int i = start; i < end; ++i) {
        const float endSpin = _endSpin + _endSpinVar * r();
        p.deltaRotation[i] = (endSpin - p.rotation[i]) / p.timeToLive[i];
    }

    // Records where the node stood at birth: in world space for FREE, in the parent's space for
    // RELATIVE. The whole group shares it, and posx and posy stay relative to it.
    Vec2 birthPlace;
    if (_positionType == PositionType::FREE) {
        birthPlace = convertToWorldSpace(Vec2::ZERO);
    } else if (_positionType == PositionType::RELATIVE) {
        birthPlace = _position;
    }
    std::fill(p.startPosX + start, p.startPosX + end, birthPlace.x);
    std::fill(p.startPosY + start, p.startPosY + end, birthPlace.y);

    if (_emitterMode == Mode::GRAVITY) {
        for (int i = start; i < end; ++i) {
            p.modeA.radialAccel[i] = _modeA.radialAccel + _modeA.radialAccelVar * r();
        }
        for (int i = start; i < end; ++i) {
            p.modeA.tangentialAccel[i] = _modeA.tangentialAccel + _modeA.tangentialAccelVar * r();
        }
        for (int i = start; i < end; ++i) {
            const float a = (_angle + _angleVar * r()) * kDegreesToRadians;
            const float s = _modeA.speed + _modeA.speedVar * r();
            // Angle and speed become a velocity: 90 degrees at speed 70 gives about (0, 70).
            p.modeA.dirX[i] = std::cos(a) * s;
            p.modeA.dirY[i] = std::sin(a) * s;
            if (_modeA.rotationIsDir) {
                // Replaces the start spin with the direction of flight in degrees, sign reversed,
                // so 90 degrees is stored as -90. deltaRotation, computed earlier from the spins,
                // still applies.
                p.rotation[i] = std::atan2(p.modeA.dirY[i], p.modeA.dirX[i]) * -kRadiansToDegrees;
            }
        }
    } else {
        for (int i = start; i < end; ++i) {
            p.modeB.radius[i] = _modeB.startRadius + _modeB.startRadiusVar * r();
        }
        for (int i = start; i < end; ++i) {
            p.modeB.angle[i] = (_angle + _angleVar * r()) * kDegreesToRadians;
        }
        for (int i = start; i < end; ++i) {
            // Despite its name the array holds radians a second, the unit in which update adds it
            // to the angle.
            p.modeB.degreesPerSecond[i] =
                (_modeB.rotatePerSecond + _modeB.rotatePerSecondVar * r()) * kDegreesToRadians;
        }
        // Another marker value: the radius then stays as it was at birth.
        if (_modeB.endRadius == START_RADIUS_EQUAL_TO_END_RADIUS) {
            std::fill(p.modeB.deltaRadius + start, p.modeB.deltaRadius + end, 0.0f);
        } else {
            for (int i = start; i < end; ++i) {
                const float endRadius = _modeB.endRadius + _modeB.endRadiusVar * r();
                p.modeB.deltaRadius[i] = (endRadius - p.modeB.radius[i]) / p.timeToLive[i];
            }
        }
    }
}

void ParticleSystem::resetSystem() {
    _isActive = true;
    _elapsed = 0.0f;
    // The particles are only marked as dead; the next update takes them out of the live range. A
    // full system therefore begins to emit again one update later.
    std::fill(_particleData.timeToLive, _particleData.timeToLive + _particleCount, 0.0f);
}

// Ends emission only; live particles run out their time. The counter is cleared so that a restart
// owes no births from before.
void ParticleSystem::stopSystem() {
    _isActive = false;
    _elapsed = _duration;
    _emitCounter = 0.0f;
}

void ParticleSystem::start() {
    resetSystem();
}

void ParticleSystem::stop() {
    stopSystem();
}

void ParticleSystem::updateParticleQuads() {}

void ParticleSystem::postStep() {}

void ParticleSystem::updateWithNoTime() {
    // Nothing ages or moves with a zero step, but the dead are still removed and the quads
    // rebuilt.
    update(0.0f);
}

void ParticleSystem::update(float dt) {
    ParticleData& p = _particleData;

    // Emission: never more than the free slots need, so a full system
    // owes nothing when particles die.
    if (_isActive && _emissionRate != 0.0f) {
        // Seconds per particle. At 50 a second this is 0.02: a step of 0.05 s emits 2 particles
        // and carries the remaining 0.01 s over to the next update.
        const float rate = 1.0f / _emissionRate;
        const int limit = std::min(_totalParticles, _allocatedParticles);
        if (_particleCount < limit) {
            _emitCounter += dt;
            if (_emitCounter < 0.0f) {
                _emitCounter = 0.0f;
            }
        }
        // The limit is applied while the value is still a float, so even an infinite quotient is
        // cut to the free slots. A zero divided by zero is NaN and counts as no particles.
        const int emitCount =
            toCount(std::min(_emitCounter / rate, static_cast<float>(limit - _particleCount)));
        addParticles(emitCount);
        _emitCounter -= rate * static_cast<float>(emitCount);

        _elapsed = std::max(0.0f, _elapsed + dt);
        // stopSystem also clears the counter, so it has to follow the emission above.
        if (_duration != DURATION_INFINITY && _duration < _elapsed) {
            stopSystem();
        }
    }

    // Particles born in this call age by the full step as well.
    for (int i = 0; i < _particleCount; ++i) {
        p.timeToLive[i] -= dt;
    }

    // Dead particles leave the live range: the last live one takes their slot.
    for (int i = 0; i < _particleCount; ++i) {
        if (p.timeToLive[i] > 0.0f) {
            continue;
        }
        // Trims dead particles from the end first, so that the one copied into slot i is alive and
        // needs no second look. Lifetimes of 1, 0, 3, 0 become 1, 3: slot 3 is dropped, then slot
        // 2 moves to slot 1. One slot is left standing so that the last death passes through the
        // code below.
        while (_particleCount - 1 > 0 && p.timeToLive[_particleCount - 1] <= 0.0f) {
            --_particleCount;
        }
        // With lifetimes 1, 0, 0 and i at 1, the trimming takes slots 2 and 1 together and nothing
        // is left to move.
        if (i >= _particleCount) {
            // The dead run reached i itself.
            break;
        }
        // Read before copyParticle overwrites it.
        const unsigned int deadAtlasIndex = p.atlasIndex[i];
        p.copyParticle(i, _particleCount - 1);
        if (_batchNode) {
            _batchNode->disableParticle(_atlasIndex + static_cast<int>(deadAtlasIndex));
            // The vacated slot takes over the dead particle's quad, so each quad index still
            // belongs to exactly one slot.
            p.atlasIndex[_particleCount - 1] = deadAtlasIndex;
        }
        --_particleCount;
        if (_particleCount == 0 && _isAutoRemoveOnFinish) {
            unscheduleUpdate();
            if (_parent) {
                _parent->removeChild(this, true);
            }
            // removeChild may have dropped the last reference, so nothing of this object is
            // touched from here on.
            return;
        }
    }

    // Scales movement along both axes in gravity mode, but only y in radius mode.
    const float flip = static_cast<float>(_yCoordFlipped);
    if (_emitterMode == Mode::GRAVITY) {
        for (int i = 0; i < _particleCount; ++i) {
            Vec2 radial(p.posx[i], p.posy[i]);
            // A particle at the origin has no outward direction, and normalising it would divide
            // by zero; only gravity acts on it.
            if (radial.length() < 2e-37f) {
                radial = Vec2::ZERO;
            } else {
                radial.normalize();
            }
            const float radialAccel = p.modeA.radialAccel[i];
            const float tangentialAccel = p.modeA.tangentialAccel[i];
            // The tangential direction is the radial one turned by a quarter: with radial (1, 0),
            // a tangential acceleration of 10 adds (0, 10).
            const float ax = _modeA.gravity.x + radial.x * radialAccel - radial.y * tangentialAccel;
            const float ay = _modeA.gravity.y + radial.y * radialAccel + radial.x * tangentialAccel;
            p.modeA.dirX[i] += ax * dt;
            p.modeA.dirY[i] += ay * dt;
        }
        // Runs after the velocities are updated, so each position moves with the new velocity.
        for (int i = 0; i < _particleCount; ++i) {
            p.posx[i] += p.modeA.dirX[i] * dt * flip;
            p.posy[i] += p.modeA.dirY[i] * dt * flip;
        }
    } else {
        for (int i = 0; i < _particleCount; ++i) {
            p.modeB.angle[i] += p.modeB.degreesPerSecond[i] * dt;
        }
        for (int i = 0; i < _particleCount; ++i) {
            p.modeB.radius[i] += p.modeB.deltaRadius[i] * dt;
        }
        for (int i = 0; i < _particleCount; ++i) {
            // Position follows from angle and radius alone, so the place assigned at birth is
            // overwritten. At angle 0 and radius 10, x is -10.
            p.posx[i] = -std::cos(p.modeB.angle[i]) * p.modeB.radius[i];
        }
        for (int i = 0; i < _particleCount; ++i) {
            p.posy[i] = -std::sin(p.modeB.angle[i]) * p.modeB.radius[i] * flip;
        }
    }

    for (auto [color, delta] : {std::pair<float*, float*>{p.colorR, p.deltaColorR},
                                {p.colorG, p.deltaColorG},
                                {p.colorB, p.deltaColorB},
                                {p.colorA, p.deltaColorA}}) {
        for (int i = 0; i < _particleCount; ++i) {
            // Needs no clamp: a live particle has not reached its full lifetime, so the colour is
            // still between its start and end values.
            color[i] += delta[i] * dt;
        }
    }
    for (int i = 0; i < _particleCount; ++i) {
        p.size[i] = std::max(0.0f, p.size[i] + p.deltaSize[i] * dt);
    }
    for (int i = 0; i < _particleCount; ++i) {
        p.rotation[i] += p.deltaRotation[i] * dt;
    }

    // Follows all movement and the removal of the dead, so the quads show the state at the end of
    // this step.
    updateParticleQuads();
    // Skipped inside a batch node, whose quads are in the shared atlas, and while the node is
    // hidden.
    if (_visible && !_batchNode) {
        postStep();
    }
}

bool ParticleSystem::isBlendAdditive() const {
    return _blendFunc == BlendFunc::ADDITIVE;
}

void ParticleSystem::setBlendAdditive(bool additive) {
    if (additive) {
        _blendFunc = BlendFunc::ADDITIVE;
    } else if (_texture && !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    }
}

void ParticleSystem::setBlendFunc(const BlendFunc& blendFunc) {
    if (_blendFunc != blendFunc) {
        _blendFunc = blendFunc;
        // May replace the function just stored to suit the texture, so a later read can differ
        // from what was passed in.
        updateBlendFunc();
    }
}

void ParticleSystem::updateBlendFunc() {
    // Without a texture the choice waits until setTexture calls this again.
    if (!_texture) {
        return;
    }
    _opacityModifyRGB = false;
    // Premultiplied blending fits only a premultiplied texture. With one, opacity has to scale the
    // colour channels too; with any other, the non-premultiplied function takes over.
    if (_blendFunc == BlendFunc::ALPHA_PREMULTIPLIED) {
        if (_texture->hasPremultipliedAlpha()) {
            _opacityModifyRGB = true;
        } else {
            _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        }
    }
}

void ParticleSystem::setTexture(Texture2D* texture) {
    if (_texture == texture) {
        return;
    }
    replaceRetained(_texture, texture);
    // Has to follow the exchange, since it looks at the new texture.
    updateBlendFunc();
}

void ParticleSystem::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    // Not retained, so the batch node must outlive this pointer or be replaced by null here first.
    _batchNode = batchNode;
    if (batchNode) {
        const int count = std::min(_totalParticles, _allocatedParticles);
        for (int i = 0; i < count; ++i) {
            // Slot i starts with quad i, counted from this system's own start; update adds
            // _atlasIndex to reach the place in the shared atlas.
            _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
        }
    }
}

} // namespace engine
