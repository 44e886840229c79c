#pragma once

#include "engine/foundation/PlayableProtocol.h"
#include "engine/foundation/Types.h"
#include "engine/foundation/Value.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class ParticleBatchNode;

// The state of every particle of a system, one array per property, so that
// each pass of the simulation walks contiguous memory. Element i of every
// array belongs to particle i.
class ParticleData {
public:
    float* posx = nullptr;
    float* posy = nullptr;
    float* startPosX = nullptr;
    float* startPosY = nullptr;

    float* colorR = nullptr;
    float* colorG = nullptr;
    float* colorB = nullptr;
    float* colorA = nullptr;

    float* deltaColorR = nullptr;
    float* deltaColorG = nullptr;
    float* deltaColorB = nullptr;
    float* deltaColorA = nullptr;

    float* size = nullptr;
    float* deltaSize = nullptr;
    float* rotation = nullptr;
    float* deltaRotation = nullptr;
    float* timeToLive = nullptr;
    unsigned int* atlasIndex = nullptr;

    // Gravity mode.
    struct {
        float* dirX = nullptr;
        float* dirY = nullptr;
        float* radialAccel = nullptr;
        float* tangentialAccel = nullptr;
    } modeA;

    // Radius mode.
    struct {
        float* angle = nullptr;
        float* degreesPerSecond = nullptr; // radians per second
        float* radius = nullptr;
        float* deltaRadius = nullptr;
    } modeB;

    int maxCount = 0;

    ParticleData() = default;
    ~ParticleData();
    ParticleData(const ParticleData&) = delete;
    ParticleData& operator=(const ParticleData&) = delete;

    // Allocates every array with count elements (zeroed). False when count is
    // negative or an allocation fails; arrays already allocated stay.
    bool init(int count);
    // Frees every array.
    void release();
    // Element p2 of every array copied to element p1.
    void copyParticle(int p1, int p2);
    // Exchanges every array and the count with another set.
    void swap(ParticleData& other);

private:
    static constexpr size_t kFloatArrays = 25;
    // Every array but the atlas indices.
    std::array<float**, kFloatArrays> floatArrays();
};

// A 2-D particle emitter and simulator, configured from a property-list
// dictionary or by code. While its node is in a running scene it emits
// particles at its emission rate and moves them every frame in one of two
// modes (gravity: speed, gravity, radial and tangential acceleration;
// radius: spinning around the emitter at a changing radius), blending their
// colour, size and spin from start to end over their life. It does not draw:
// ParticleSystemQuad turns the particles into quads.
//
// Varied properties are base + variance x r, r drawn from a generator seeded
// once per emission with rand(), so srand makes a run repeatable.
//
// Every system in a running scene is also held, retained, in one
// process-wide list. Main thread only.
class ParticleSystem : public Node, public TextureProtocol, public PlayableProtocol {
public:
    enum class Mode : int32_t {
        GRAVITY = 0,
        RADIUS = 1,
    };

    // How particles relate to the node's movement.
    enum class PositionType : int32_t {
        // They stay where they were born in the world.
        FREE = 0,
        // They follow the node's parent, not the node.
        RELATIVE = 1,
        // They move with the node.
        GROUPED = 2,
    };

    // Emission for ever.
    static constexpr float DURATION_INFINITY = -1.0f;
    // End size: keep the start size.
    static constexpr float START_SIZE_EQUAL_TO_END_SIZE = -1.0f;
    // End radius: keep the start radius.
    static constexpr float START_RADIUS_EQUAL_TO_END_RADIUS = -1.0f;

    // The most particles a property list may ask for ("maxParticles").
    static constexpr int MAX_PARTICLES_FROM_DICTIONARY = 100000;
    // The most bytes an embedded texture image may inflate to.
    static constexpr size_t MAX_EMBEDDED_IMAGE_BYTES = size_t(16) * 1024 * 1024;

    // The systems now in a running scene.
    static const std::vector<ParticleSystem*>& getAllParticleSystems();

    // Reads the property list at the resolved path of plistFile; its
    // texture file is looked up next to it.
    bool initWithFile(const std::string& plistFile);
    // Applies a property-list dictionary; texture names are taken relative
    // to dirname (empty: as they are). False when "maxParticles" is negative
    // or above MAX_PARTICLES_FROM_DICTIONARY, the arrays cannot be had,
    // "emitterType" is neither 0 nor 1, or an embedded texture image does not
    // decode. A texture name that leaves the resource folders is not loaded.
    bool initWithDictionary(const ValueMap& dictionary, const std::string& dirname);
    // 150 particles.
    bool init() override;
    virtual bool initWithTotalParticles(int numberOfParticles);

    // Adds count particles (at most the free room) unless emission is paused.
    void addParticles(int count);

    // Restarts emission; the live particles end at the next update.
    void resetSystem();
    // Ends emission; the live particles finish their lives.
    void stopSystem();

    // Empty hooks: ParticleSystemQuad builds its quads in the first; the
    // second runs after them.
    virtual void updateParticleQuads();
    virtual void postStep();
    virtual void updateWithNoTime();

    void update(float dt) override;
    void onEnter() override;
    void onExit() override;

    virtual bool isAutoRemoveOnFinish() const { return _isAutoRemoveOnFinish; }
    virtual void setAutoRemoveOnFinish(bool value) { _isAutoRemoveOnFinish = value; }

    // Gravity mode.
    virtual const Vec2& getGravity() const { return _modeA.gravity; }
    virtual void setGravity(const Vec2& gravity) { _modeA.gravity = gravity; }
    virtual float getSpeed() const { return _modeA.speed; }
    virtual void setSpeed(float speed) { _modeA.speed = speed; }
    virtual float getSpeedVar() const { return _modeA.speedVar; }
    virtual void setSpeedVar(float speed) { _modeA.speedVar = speed; }
    virtual float getTangentialAccel() const { return _modeA.tangentialAccel; }
    virtual void setTangentialAccel(float t) { _modeA.tangentialAccel = t; }
    virtual float getTangentialAccelVar() const { return _modeA.tangentialAccelVar; }
    virtual void setTangentialAccelVar(float t) { _modeA.tangentialAccelVar = t; }
    virtual float getRadialAccel() const { return _modeA.radialAccel; }
    virtual void setRadialAccel(float t) { _modeA.radialAccel = t; }
    virtual float getRadialAccelVar() const { return _modeA.radialAccelVar; }
    virtual void setRadialAccelVar(float t) { _modeA.radialAccelVar = t; }
    virtual bool getRotationIsDir() const { return _modeA.rotationIsDir; }
    virtual void setRotationIsDir(bool t) { _modeA.rotationIsDir = t; }

    // Radius mode.
    virtual float getStartRadius() const { return _modeB.startRadius; }
    virtual void setStartRadius(float startRadius) { _modeB.startRadius = startRadius; }
    virtual float getStartRadiusVar() const { return _modeB.startRadiusVar; }
    virtual void setStartRadiusVar(float startRadiusVar) { _modeB.startRadiusVar = startRadiusVar; }
    virtual float getEndRadius() const { return _modeB.endRadius; }
    virtual void setEndRadius(float endRadius) { _modeB.endRadius = endRadius; }
    virtual float getEndRadiusVar() const { return _modeB.endRadiusVar; }
    virtual void setEndRadiusVar(float endRadiusVar) { _modeB.endRadiusVar = endRadiusVar; }
    virtual float getRotatePerSecond() const { return _modeB.rotatePerSecond; }
    virtual void setRotatePerSecond(float degrees) { _modeB.rotatePerSecond = degrees; }
    virtual float getRotatePerSecondVar() const { return _modeB.rotatePerSecondVar; }
    virtual void setRotatePerSecondVar(float degrees) { _modeB.rotatePerSecondVar = degrees; }

    virtual bool isActive() const { return _isActive; }
    // (GL_SRC_ALPHA, GL_ONE).
    virtual bool isBlendAdditive() const;
    virtual void setBlendAdditive(bool value);

    virtual ParticleBatchNode* getBatchNode() const { return _batchNode; }
    virtual void setBatchNode(ParticleBatchNode* batchNode);

    virtual int getTotalParticles() const { return _totalParticles; }
    // Only stores the number here; ParticleSystemQuad makes room for it.
    virtual void setTotalParticles(int totalParticles) { _totalParticles = totalParticles; }

    Texture2D* getTexture() const override { return _texture; }
    void setTexture(Texture2D* texture) override;
    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    // resetSystem and stopSystem.
    void start() override;
    void stop() override;

    virtual bool isPaused() const { return _paused; }
    virtual void pauseEmissions() { _paused = true; }
    virtual void resumeEmissions() { _paused = false; }

    void setOpacityModifyRGB(bool opacityModifyRGB) override { _opacityModifyRGB = opacityModifyRGB; }
    bool isOpacityModifyRGB() const override { return _opacityModifyRGB; }

    int getParticleCount() const { return _particleCount; }
    float getDuration() const { return _duration; }
    void setDuration(float duration) { _duration = duration; }
    const Vec2& getSourcePosition() const { return _sourcePosition; }
    void setSourcePosition(const Vec2& position) { _sourcePosition = position; }
    const Vec2& getPosVar() const { return _posVar; }
    void setPosVar(const Vec2& posVar) { _posVar = posVar; }
    float getLife() const { return _life; }
    void setLife(float life) { _life = life; }
    float getLifeVar() const { return _lifeVar; }
    void setLifeVar(float lifeVar) { _lifeVar = lifeVar; }
    float getAngle() const { return _angle; }
    void setAngle(float angle) { _angle = angle; }
    float getAngleVar() const { return _angleVar; }
    void setAngleVar(float angleVar) { _angleVar = angleVar; }
    Mode getEmitterMode() const { return _emitterMode; }
    void setEmitterMode(Mode mode) { _emitterMode = mode; }
    float getStartSize() const { return _startSize; }
    void setStartSize(float startSize) { _startSize = startSize; }
    float getStartSizeVar() const { return _startSizeVar; }
    void setStartSizeVar(float sizeVar) { _startSizeVar = sizeVar; }
    float getEndSize() const { return _endSize; }
    void setEndSize(float endSize) { _endSize = endSize; }
    float getEndSizeVar() const { return _endSizeVar; }
    void setEndSizeVar(float sizeVar) { _endSizeVar = sizeVar; }
    const Color4F& getStartColor() const { return _startColor; }
    void setStartColor(const Color4F& color) { _startColor = color; }
    const Color4F& getStartColorVar() const { return _startColorVar; }
    void setStartColorVar(const Color4F& color) { _startColorVar = color; }
    const Color4F& getEndColor() const { return _endColor; }
    void setEndColor(const Color4F& color) { _endColor = color; }
    const Color4F& getEndColorVar() const { return _endColorVar; }
    void setEndColorVar(const Color4F& color) { _endColorVar = color; }
    float getStartSpin() const { return _startSpin; }
    void setStartSpin(float spin) { _startSpin = spin; }
    float getStartSpinVar() const { return _startSpinVar; }
    void setStartSpinVar(float pinVar) { _startSpinVar = pinVar; }
    float getEndSpin() const { return _endSpin; }
    void setEndSpin(float endSpin) { _endSpin = endSpin; }
    float getEndSpinVar() const { return _endSpinVar; }
    void setEndSpinVar(float endSpinVar) { _endSpinVar = endSpinVar; }
    float getEmissionRate() const { return _emissionRate; }
    void setEmissionRate(float rate) { _emissionRate = rate; }
    PositionType getPositionType() const { return _positionType; }
    void setPositionType(PositionType type) { _positionType = type; }
    int getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(int index) { _atlasIndex = index; }

protected:
    ParticleSystem();
    ~ParticleSystem() override;

    virtual void updateBlendFunc();

    // Resolves "textureFileName" and loads it, else decodes
    // "textureImageData". False only when embedded data is broken.
    bool loadTexture(const ValueMap& dictionary, const std::string& dirname);

    bool _isAutoRemoveOnFinish = false;
    std::string _plistFile;
    float _elapsed = 0.0f;

    struct {
        Vec2 gravity;
        float speed = 0.0f;
        float speedVar = 0.0f;
        float tangentialAccel = 0.0f;
        float tangentialAccelVar = 0.0f;
        float radialAccel = 0.0f;
        float radialAccelVar = 0.0f;
        bool rotationIsDir = false;
    } _modeA;

    struct {
        float startRadius = 0.0f;
        float startRadiusVar = 0.0f;
        float endRadius = 0.0f;
        float endRadiusVar = 0.0f;
        float rotatePerSecond = 0.0f;
        float rotatePerSecondVar = 0.0f;
    } _modeB;

    ParticleData _particleData;
    std::string _configName;
    // Seconds of emission owed.
    float _emitCounter = 0.0f;
    ParticleBatchNode* _batchNode = nullptr;
    int _atlasIndex = 0;
    int _allocatedParticles = 0;
    bool _isActive = true;
    int _particleCount = 0;
    float _duration = 0.0f;
    Vec2 _sourcePosition;
    Vec2 _posVar;
    float _life = 0.0f;
    float _lifeVar = 0.0f;
    float _angle = 0.0f;
    float _angleVar = 0.0f;
    Mode _emitterMode = Mode::GRAVITY;
    float _startSize = 0.0f;
    float _startSizeVar = 0.0f;
    float _endSize = 0.0f;
    float _endSizeVar = 0.0f;
    Color4F _startColor;
    Color4F _startColorVar;
    Color4F _endColor;
    Color4F _endColorVar;
    float _startSpin = 0.0f;
    float _startSpinVar = 0.0f;
    float _endSpin = 0.0f;
    float _endSpinVar = 0.0f;
    float _emissionRate = 0.0f;
    int _totalParticles = 0;
    Texture2D* _texture = nullptr;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _opacityModifyRGB = false;
    int _yCoordFlipped = 1;
    PositionType _positionType = PositionType::FREE;
    bool _paused = false;
};

} // namespace engine
