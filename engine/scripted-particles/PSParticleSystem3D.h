#pragma once
// The scripted 3-D particle system node. One class plays two parts: the root
// system, which holds one child node per technique and no emitters, and the
// technique, which owns emitters, affectors, observers, behaviour templates,
// a renderer and the particle pools, and advances them once a frame. A
// technique or an emitter can itself be emitted as a particle by another
// technique, which then advances and draws the clone the particle carries.
// Depends on: the 3-D particle base, PSParticle3D, PSEmitter, PSAffector,
// PSObserver, the component registries (cloning); the script compiler and
// translate manager (loading from a script); the scene it runs in, only as
// the key of its particle budget.

#include "engine/scripted-particles/PSParticle3D.h"
#include "engine/three-d/ParticleSystem3D.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace engine {

class PSAffector;
class PSEmitter;
class PSObserver;
class PSRender;
class Scene;

class PSParticleSystem3D : public ParticleSystem3D {
public:
    using ParticlePoolMap = std::map<std::string, ParticlePool>;

    // The most particles one system builds into its pools: the root and every
    // technique under it, with the techniques and emitters they carry as
    // particles, whose clones build pools of their own (a script can chain
    // them, multiplying quota by quota). Pools stop growing there, with a log
    // line. Three techniques at the billboard renderer's ceiling; our largest
    // script builds 440 and the busiest benchmark system 15,000. In a running
    // scene the scene's budget below binds too; this cap also holds a system
    // that builds outside one.
    static constexpr unsigned int kMaxParticlesBuilt = 32768;
    // The most particles the scripted systems of one running scene build
    // together, with one log line per scene when pools stop there. As many
    // as one system may build: a page of many systems costs no more than one
    // system at its cap, and a system that plays alone plays as before. The
    // busiest demo page builds 13,533 (of which 10,500 are the unused pools
    // of its 21 root systems). A billboard particle takes about 390 bytes of
    // heap in its pool and 1.1 KB once drawn (its vertices, its share of the
    // GL buffer and of the driver's), a particle that carries a small
    // technique about 4.5 KB with the technique's copy: the budget is some
    // 36 MiB of drawn billboards, 110 MiB when half of it carries
    // techniques (docs/performance.md).
    static constexpr unsigned int kMaxParticlesPerScene = 32768;
    static_assert(kMaxParticlesBuilt <= kMaxParticlesPerScene, "one system fits in a scene");

    // A new autoreleased, empty, stopped system.
    static PSParticleSystem3D* create();

    ~PSParticleSystem3D() override;

    // Loads the materials of the "materials" folder beside the script's
    // folder (once per folder for the process), then initSystem. False when
    // the script gives no object; the system then stays empty and usable.
    bool initWithFilePath(const std::string& path);
    // Compiles the script (cached per file) and translates it into this system.
    bool initSystem(const std::string& fullPath);

    void update(float delta) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // Start, stop, pause and resume reach every child technique too.
    void startParticleSystem() override;
    void stopParticleSystem() override;
    void pauseParticleSystem() override;
    void resumeParticleSystem() override;
    // The particles of the visual pool and of every emitted pool, with the
    // particles of every emitted technique.
    int getAliveParticleCount() const override;

    // A system that is not a technique of another counts what it has built
    // in the scene it runs in from its entry to its exit (or its end).
    void onEnter() override;
    void onExit() override;
    // What the systems now counted in scene have built (0 for a scene none
    // runs in).
    static unsigned int getParticlesBuiltIn(const Scene* scene);

    virtual PSParticleSystem3D* clone();
    virtual void copyAttributesTo(PSParticleSystem3D* system);

    // Stop notifications, no more per-frame update, unprepare; this system only.
    void haltParticleSystem();

    // Null and components already present are ignored.
    void addEmitter(PSEmitter* emitter);
    PSEmitter* getEmitter(const std::string& name) const;
    void addObserver(PSObserver* observer);
    PSObserver* getObserver(const std::string& name) const;
    PSAffector* getAffector(const std::string& name) const;
    void addBehaviourTemplate(PSBehaviour* behaviour);
    // Listeners are not retained.
    void addListener(PSListener* listener);
    void removeListener(PSListener* listener);
    // Removes every listener (each forgets this technique).
    void forgetListeners();
    const std::vector<PSEmitter*>& getEmitters() const { return _emitters; }
    const std::vector<PSObserver*>& getObservers() const { return _observers; }
    const std::vector<PSBehaviour*>& getBehaviourTemplates() const { return _behaviourTemplates; }

    const Vec3& getDerivedPosition();
    const Quaternion& getDerivedOrientation();
    const Vec3& getDerivedScale();
    float getTimeElapsedSinceStart() const { return _timeElapsedSinceStart; }
    float getScaleVelocity() const { return _scaleVelocity; }
    void setScaleVelocity(float scale) { _scaleVelocity = scale; }
    float getDefaultWidth() const { return _defaultWidth; }
    void setDefaultWidth(float width) { _defaultWidth = width; }
    float getDefaultHeight() const { return _defaultHeight; }
    void setDefaultHeight(float height) { _defaultHeight = height; }
    float getDefaultDepth() const { return _defaultDepth; }
    void setDefaultDepth(float depth) { _defaultDepth = depth; }
    float getMaxVelocity() const { return _maxVelocity; }
    void setMaxVelocity(float maxVelocity);
    void setEmittedEmitterQuota(unsigned int quota) { _emittedEmitterQuota = quota; }
    unsigned int getEmittedEmitterQuota() const { return _emittedEmitterQuota; }
    void setEmittedTechniqueQuota(unsigned int quota) { _emittedTechniqueQuota = quota; }
    unsigned int getEmittedTechniqueQuota() const { return _emittedTechniqueQuota; }
    void setMaterialName(const std::string& name) { _materialName = name; }
    const std::string& getMaterialName() const { return _materialName; }
    void setMarkedForEmission(bool marked) { _isMarkedForEmission = marked; }
    bool isMarkedForEmission() const { return _isMarkedForEmission; }
    PSParticleSystem3D* getParentSystem() const { return _parentSystem; }
    bool isPrepared() const { return _prepared; }
    // How many particles the pools under this system's root have built (a
    // system without a parent system is its own root). Pools are built once
    // and kept, so the count only grows.
    unsigned int getParticlesBuilt() const { return rootSystem()->_particlesBuilt; }

    // point turned about the rotation centre by the rotation since the previous step.
    void rotateAroundCentre(Vec3& point) const;
    // Emits count particles from emitter at once, when the system is enabled.
    void forceEmission(PSEmitter* emitter, unsigned int count);
    void notifyRescaled(const Vec3& scale);

    // One step: prepare, emit, advance every particle. Also advances the
    // techniques carried as particles.
    void advanceSystem(float delta);
    void prepare();
    void unprepare();
    void preUpdateComponents(float delta);
    void updateParticles(float delta);
    void postUpdateComponents(float delta);
    void emitFromEmitters(float delta);
    void emitFromEmitter(PSEmitter* emitter, unsigned int count, float elapsed);
    void emitIntoPool(ParticlePool& pool, PSEmitter* emitter, unsigned int count, float elapsed);

    const ParticlePoolMap& getEmittedEmitterPools() const { return _emittedEmitterPools; }
    const ParticlePoolMap& getEmittedTechniquePools() const { return _emittedTechniquePools; }

protected:
    PSParticleSystem3D();

    void updateRotationOffset();
    void updatePool(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle, float delta);
    void moveParticle(PSParticle3D* particle, const Vec3& scale, float delta);
    void expireParticle(PSParticle3D* particle, float delta);
    // Whether a technique reachable from this one through the techniques
    // their emitters emit emits itself: cloning it would not end.
    bool emitsItselfThrough(PSEmitter* emitter) const;
    // Every particle of every pool deleted; emitted particles' entities released.
    void deleteAllParticles();
    // The top of the parent-system chain, which keeps the count of particles built.
    PSParticleSystem3D* rootSystem() const;
    // Gives what this root has built back to the scene it is counted in.
    void leaveCountedScene();
    void releaseComponents();

    std::vector<PSEmitter*> _emitters;
    std::vector<PSObserver*> _observers;
    ParticlePoolMap _emittedEmitterPools;
    ParticlePoolMap _emittedTechniquePools;
    unsigned int _emittedEmitterQuota = 50;
    unsigned int _emittedTechniqueQuota = 10;
    std::vector<PSBehaviour*> _behaviourTemplates;
    std::vector<PSListener*> _listeners;
    bool _prepared = false;
    bool _poolsBuilt = false;
    float _scaleVelocity = 1.0f;
    float _timeElapsedSinceStart = 0.0f;
    Quaternion _rotationOffset;
    Vec3 _rotationCentre;
    float _defaultWidth = 50.0f;
    float _defaultHeight = 50.0f;
    float _defaultDepth = 50.0f;
    float _maxVelocity = 9999.0f;
    bool _maxVelocitySet = false;
    std::string _materialName;
    bool _isMarkedForEmission = false;
    Vec3 _latestPositionDiff;
    Vec3 _latestPosition;
    Quaternion _latestOrientation;
    PSParticleSystem3D* _parentSystem = nullptr;
    // Kept on the root system: see kMaxParticlesBuilt.
    unsigned int _particlesBuilt = 0;
    bool _reportedParticlesBuilt = false;
    // The running scene this root's particles are counted in (not retained;
    // null outside one): see kMaxParticlesPerScene.
    const Scene* _countedIn = nullptr;

    // Caches of the derived transform, refreshed by each getter.
    Vec3 _derivedPosition;
    Quaternion _derivedOrientation;
    Vec3 _derivedScale{1.0f, 1.0f, 1.0f};
    // The renderer as a scripted one, looked up once per pool for its particles' motion.
    PSRender* _stepRender = nullptr;
};

} // namespace engine
