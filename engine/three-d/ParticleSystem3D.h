#pragma once
// The base of the engine's 3-D particle systems: a node with one emitter
// slot, a list of affectors, one renderer and a pool of particles, and the
// abstract emitter, affector and renderer it drives. The scripted system
// (engine/scripted-particles/) derives from every class here.
// Depends on: the scene row (Node), the renderer row (state blocks, blend).

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <vector>

namespace engine {

class ParticleSystem3D;
class Renderer;

// One particle: where it is, how it is turned, its colour, its cell of the
// texture and its size.
class Particle3D {
public:
    virtual ~Particle3D() = default;

    Vec3 position;
    Quaternion orientation;
    Vec4 colour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec2 lowerLeftUV{0.0f, 0.0f};
    Vec2 upperRightUV{1.0f, 1.0f};
    float width = 1.0f;
    float height = 1.0f;
    float depth = 1.0f;
    std::map<std::string, int> userDefs;
};

// Places new particles; the scripted emitters derive from it.
class Particle3DEmitter : public Ref {
public:
    ~Particle3DEmitter() override;

    virtual void updateEmitter(Particle3D* particle, float delta);
    // Never called by the systems; kept for derived emitters.
    virtual void emit(int count);

    bool isEnabled() const { return _isEnabled; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }

    // Set by the system that holds the emitter; not retained.
    ParticleSystem3D* _particleSystem = nullptr;

protected:
    bool _isEnabled = true;
};

// Changes live particles once a frame; the scripted affectors derive from it.
class Particle3DAffector : public Ref {
public:
    ~Particle3DAffector() override;

    virtual void updateAffector(Particle3D* particle, float delta);

    bool isEnabled() const { return _isEnabled; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }

    // Set by addAffector; not retained.
    ParticleSystem3D* _particleSystem = nullptr;

protected:
    bool _isEnabled = true;
};

// Draws a system's particles. Holds the GL state they are drawn with in a
// block that copies share.
class Particle3DRender : public Ref {
public:
    ~Particle3DRender() override;

    // Queues the particles of system for drawing.
    virtual void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) = 0;
    virtual void notifyStart() { _isVisible = true; }
    virtual void notifyStop() { _isVisible = false; }
    virtual void notifyRescaled(const Vec3& scale) { _rendererScale = scale; }
    virtual void reset() {}

    // Store the flag and set the same switch on the state block.
    void setDepthTest(bool enabled);
    void setDepthWrite(bool enabled);
    void setBlendFunc(const BlendFunc& blendFunc);
    bool isDepthTest() const { return _depthTest; }
    bool isDepthWrite() const { return _depthWrite; }

    void setVisible(bool visible) { _isVisible = visible; }
    bool isVisible() const { return _isVisible; }
    const Vec3& getRendererScale() const { return _rendererScale; }
    RenderState::StateBlock* getStateBlock() const { return _stateBlock; }

    // other drops its state block and shares this one, and takes the
    // visibility, scale and depth flags.
    void copyAttributesTo(Particle3DRender* other) const;

    // Set by ParticleSystem3D::setRender; not retained.
    ParticleSystem3D* _particleSystem = nullptr;

protected:
    Particle3DRender();

    RenderState::StateBlock* _stateBlock = nullptr;
    bool _isVisible = true;
    Vec3 _rendererScale{1.0f, 1.0f, 1.0f};
    // Starts true while the block starts with depth testing off; the setter
    // sets both.
    bool _depthTest = true;
    bool _depthWrite = false;
};

// A free list and an active list of particles, and a cursor into the active
// list. Every particle is in exactly one of the two lists. Moving a particle
// between the lists relinks it: nothing is allocated after the particles
// have been added. The pool does not own its particles (deleteAll frees them
// for the system that filled it).
class ParticlePool {
public:
    using List = std::list<Particle3D*>;

    ParticlePool() = default;
    ParticlePool(const ParticlePool&) = delete;
    ParticlePool& operator=(const ParticlePool&) = delete;

    void add(Particle3D* particle);
    // The first free particle, moved to the end of the active list; null
    // when none is free.
    Particle3D* takeParticle();

    // Iteration over the active list: first puts the cursor on the first
    // particle, next moves it on; both return null at the end.
    Particle3D* first();
    Particle3D* next();
    // Moves the particle under the cursor to the end of the free list; the
    // following next returns the particle that came after it.
    void releaseCurrent();
    void releaseAll();
    // releaseAll, then deletes every particle and empties the pool.
    void deleteAll();
    // Empties both lists without deleting the particles.
    void forgetAll();

    bool empty() const { return _active.empty(); }
    size_t getActiveParticleCount() const { return _active.size(); }
    size_t getFreeParticleCount() const { return _free.size(); }
    const List& getActiveDataList() const { return _active; }
    const List& getFreeDataList() const { return _free; }

private:
    List _free;
    List _active;
    List::iterator _cursor = _active.end();
    // Set by releaseCurrent: the cursor already stands on the next particle.
    bool _cursorAdvanced = false;
};

// The particle system node: started, it advances every live particle through
// its emitter and affectors once a frame; its draw hands the system to the
// renderer.
class ParticleSystem3D : public Node, public BlendProtocol {
public:
    enum class State { STOP = 0, RUNNING = 1, PAUSE = 2 };

    ParticleSystem3D();
    ~ParticleSystem3D() override;

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    void setBlendFunc(const BlendFunc& blendFunc) override { _blend = blendFunc; }
    BlendFunc getBlendFunc() const override { return _blend; }

    virtual void startParticleSystem();
    virtual void stopParticleSystem();
    virtual void pauseParticleSystem();
    virtual void resumeParticleSystem();
    // 0 in this class: its pool is not counted.
    virtual int getAliveParticleCount() const;

    // Releases the emitter it replaces and retains the new one.
    void setEmitter(Particle3DEmitter* emitter);
    Particle3DEmitter* getEmitter() const { return _emitter; }
    // The same renderer again changes nothing; null only clears.
    void setRender(Particle3DRender* render);
    Particle3DRender* getRender() const { return _render; }
    // Null and an affector already held are ignored.
    void addAffector(Particle3DAffector* affector);
    void removeAllAffector();
    const std::vector<Particle3DAffector*>& getAffectors() const { return _affectors; }

    ParticlePool& getParticlePool() { return _particlePool; }
    void setParticleQuota(unsigned int quota) { _particleQuota = quota; }
    unsigned int getParticleQuota() const { return _particleQuota; }
    void setKeepLocal(bool keepLocal) { _keepLocal = keepLocal; }
    bool isKeepLocal() const { return _keepLocal; }
    void setEnabled(bool enabled) { _isEnabled = enabled; }
    bool isEnabled() const { return _isEnabled; }
    State getState() const { return _state; }

protected:
    State _state = State::STOP;
    Particle3DEmitter* _emitter = nullptr;
    std::vector<Particle3DAffector*> _affectors;
    Particle3DRender* _render = nullptr;
    ParticlePool _particlePool;
    unsigned int _particleQuota = 0;
    BlendFunc _blend = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    bool _keepLocal = false;
    bool _isEnabled = true;
};

} // namespace engine
