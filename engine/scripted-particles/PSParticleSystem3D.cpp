/*
 * Runs a technique: a scene node whose emitters take particles from prebuilt pools, whose
 * affectors, behaviours and renderer work on them, and whose observers watch them. Each step goes
 * through advanceSystem, which prepares on demand, emits, pre-updates the components, steps the
 * particles and post-updates. A particle may carry a cloned emitter or a whole cloned technique,
 * which the carrying system then drives itself. The first prepare fills the pools and charges them
 * to the root system and its scene; restarts reuse them. Stopping only ends emission, while
 * halting takes the particles back and unprepares the components.
 */
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSComponentRegistries.h"
#include "engine/scripted-particles/PSEmitter.h"
#include "engine/scripted-particles/PSObserver.h"
#include "engine/scripted-particles/PSRender.h"

#include <algorithm>
#include <new>
#include <set>
#include <unordered_map>

namespace engine {

namespace {

// The affectors of a technique are all scripted ones.
PSAffector* scripted(Particle3DAffector* affector) {
    // The cast is unchecked, so any other kind of Particle3DAffector in the list would be
    // undefined behaviour here.
    return static_cast<PSAffector*>(affector);
}

Vec3 componentProduct(const Vec3& a, const Vec3& b) {
    return Vec3(a.x * b.x, a.y * b.y, a.z * b.z);
}

// Drops the one reference each entry holds, taken by the retain in the add methods, and empties
// the list so that a second call does nothing.
template <class T> void releaseAllIn(std::vector<T*>& list) {
    for (T* item : list) {
        item->release();
    }
    list.clear();
}

// Names need not be unique: the first match in the order of adding wins, and no match yields null.
template <class T> T* findByName(const std::vector<T*>& list, const std::string& name) {
    for (T* item : list) {
        if (item->getName() == name) {
            return item;
        }
    }
    return nullptr;
}

// The technique carried by a particle of kind technique, or the emitter of
// kind emitter.
PSParticleSystem3D* carriedTechnique(Particle3D* particle) {
    // The kind must have been checked by the caller or be given by the pool: particleEntity is a
    // plain Ref pointer, and the cast does not verify what it points to.
    return static_cast<PSParticleSystem3D*>(static_cast<PSParticle3D*>(particle)->particleEntity);
}
PSEmitter* carriedEmitter(Particle3D* particle) {
    return static_cast<PSEmitter*>(static_cast<PSParticle3D*>(particle)->particleEntity);
}

// What the scripted systems counted in one running scene have built, and
// whether the scene's budget has been reported. Kept here rather than on the
// scene, whose row knows nothing of scripted particles. An entry goes when
// its count returns to 0, so none outlives the systems it counts.
struct SceneShare {
    unsigned int built = 0;
    bool reported = false;
};

std::unordered_map<const Scene*, SceneShare>& sceneShares() {
    // Never destroyed: systems may still be released after static destruction.
    static auto* shares = new std::unordered_map<const Scene*, SceneShare>();
    return *shares;
}

} // namespace

PSParticleSystem3D* PSParticleSystem3D::create() {
    return autoreleasedIfInitialised(new (std::nothrow) PSParticleSystem3D(),
                                     [](PSParticleSystem3D* system) { return system->init(); });
}

PSParticleSystem3D::PSParticleSystem3D() {
    // prepare makes this many visual particles, as far as the root's and the scene's limits allow.
    _particleQuota = 500;
}

// The order matters. unprepare reaches into the emitters and techniques still carried by active
// particles, so it has to run before deleteAllParticles releases them. The components follow, and
// the listeners are unhooked so that none keeps a pointer to a destroyed technique.
PSParticleSystem3D::~PSParticleSystem3D() {
    leaveCountedScene();
    stopParticleSystem();
    unprepare();
    deleteAllParticles();
    releaseAllIn(_emitters);
    releaseAllIn(_observers);
    releaseAllIn(_behaviourTemplates);
    forgetListeners();
    // The base releases the affectors and the renderer.
}

// Empties the technique for copyAttributesTo, which fills it anew. The affectors have to be
// removed explicitly here, because no base destructor follows to release them.
void PSParticleSystem3D::releaseComponents() {
    releaseAllIn(_emitters);
    removeAllAffector();
    releaseAllIn(_observers);
    releaseAllIn(_behaviourTemplates);
    forgetListeners();
}

void PSParticleSystem3D::deleteAllParticles() {
    _particlePool.deleteAll();
    for (ParticlePoolMap* pools : {&_emittedEmitterPools, &_emittedTechniquePools}) {
        for (auto& entry : *pools) {
            ParticlePool& pool = entry.second;
            // Active carriers have to go back to the free list first, since the loop below walks
            // that list alone. The release there balances the retain made in prepare.
            pool.releaseAll();
            for (Particle3D* particle : pool.getFreeDataList()) {
                auto* carrier = static_cast<PSParticle3D*>(particle);
                if (carrier->particleEntity) {
                    carrier->particleEntity->release();
                    carrier->particleEntity = nullptr;
                }
            }
            pool.deleteAll();
        }
        pools->clear();
    }
}

// ---------------------------------------------------------------------------
// The scene's budget

void PSParticleSystem3D::onEnter() {
    ParticleSystem3D::onEnter();
    // A technique's particles are its root's, counted where the root runs.
    if (_countedIn || dynamic_cast<PSParticleSystem3D*>(getParent())) {
        return;
    }
    if (const Scene* scene = getScene()) {
        // Remembering the scene lets leaveCountedScene subtract from the very entry that was
        // charged, without asking the node where it hangs by then.
        _countedIn = scene;
        // Pools built before the entry come along whole, even past the budget:
        // they are made already, and nothing more is built in the scene.
        if (_particlesBuilt > 0) {
            sceneShares()[scene].built += _particlesBuilt;
        }
    }
}

void PSParticleSystem3D::onExit() {
    leaveCountedScene();
    ParticleSystem3D::onExit();
}

// Takes this system's particles out of the scene's count: with 1200 built in the scene and 500 of
// them here, 700 remain. The subtraction is capped because the counter is unsigned and would wrap
// below 0. Both onExit and the destructor call this; clearing _countedIn makes the later call
// return at once.
void PSParticleSystem3D::leaveCountedScene() {
    if (!_countedIn) {
        return;
    }
    auto found = sceneShares().find(_countedIn);
    if (found != sceneShares().end()) {
        found->second.built -= std::min(found->second.built, _particlesBuilt);
        if (found->second.built == 0) {
            sceneShares().erase(found);
        }
    }
    _countedIn = nullptr;
}

unsigned int PSParticleSystem3D::getParticlesBuiltIn(const Scene* scene) {
    // A find rather than operator[], so that asking about an unknown scene creates no entry.
    auto found = sceneShares().find(scene);
    return found == sceneShares().end() ? 0 : found->second.built;
}

// ---------------------------------------------------------------------------
// Components

void PSParticleSystem3D::addEmitter(PSEmitter* emitter) {
    if (!emitter || std::find(_emitters.begin(), _emitters.end(), emitter) != _emitters.end()) {
        return;
    }
    emitter->setParticleSystem(this);
    emitter->retain();
    _emitters.push_back(emitter);
}

PSEmitter* PSParticleSystem3D::getEmitter(const std::string& name) const {
    return findByName(_emitters, name);
}

void PSParticleSystem3D::addObserver(PSObserver* observer) {
    if (!observer || std::find(_observers.begin(), _observers.end(), observer) != _observers.end()) {
        return;
    }
    observer->setParticleSystem(this);
    observer->retain();
    _observers.push_back(observer);
}

PSObserver* PSParticleSystem3D::getObserver(const std::string& name) const {
    return findByName(_observers, name);
}

PSAffector* PSParticleSystem3D::getAffector(const std::string& name) const {
    for (Particle3DAffector* affector : _affectors) {
        if (scripted(affector)->getName() == name) {
            return scripted(affector);
        }
    }
    return nullptr;
}

void PSParticleSystem3D::addBehaviourTemplate(PSBehaviour* behaviour) {
    if (!behaviour ||
        std::find(_behaviourTemplates.begin(), _behaviourTemplates.end(), behaviour) != _behaviourTemplates.end()) {
        return;
    }
    behaviour->setParticleSystem(this);
    behaviour->retain();
    _behaviourTemplates.push_back(behaviour);
}

// Both lists must change together, here and in removeListener. The listener's destructor loops
// until _heardSystems is empty, so a technique that failed to take itself off that list would keep
// it looping for ever.
void PSParticleSystem3D::addListener(PSListener* listener) {
    if (listener && std::find(_listeners.begin(), _listeners.end(), listener) == _listeners.end()) {
        _listeners.push_back(listener);
        listener->_heardSystems.push_back(this);
    }
}

void PSParticleSystem3D::removeListener(PSListener* listener) {
    auto found = std::find(_listeners.begin(), _listeners.end(), listener);
    if (found != _listeners.end()) {
        _listeners.erase(found);
        auto& heard = listener->_heardSystems;
        heard.erase(std::remove(heard.begin(), heard.end(), this), heard.end());
    }
}

// removeListener shortens _listeners on each pass, which is what ends the loop.
void PSParticleSystem3D::forgetListeners() {
    while (!_listeners.empty()) {
        removeListener(_listeners.back());
    }
}

// The separate flag tells a limit of 0, which ends the particles' own motion, apart from having no
// limit at all.
void PSParticleSystem3D::setMaxVelocity(float maxVelocity) {
    _maxVelocity = maxVelocity;
    _maxVelocitySet = true;
}

// ---------------------------------------------------------------------------
// Start, stop, pause, resume
//
//   state    start                  stop            pause    resume
//   stop     halt, start, running   -               -        -
//   running  halt, start, running   stop (drains)   pause    -
//   pause    halt, start, running   stop (drains)   -        running
//
// A stopped system keeps advancing without emission until no particle is
// alive, then halts itself. Children follow every call.

void PSParticleSystem3D::startParticleSystem() {
    // A start is always a restart: halting unschedules the update and returns live particles to
    // their pools, so the next step prepares the components again and sets the elapsed time back
    // to 0.
    stopParticleSystem();
    haltParticleSystem();
    if (_render) {
        _render->notifyStart();
    }
    for (PSObserver* observer : _observers) {
        observer->notifyStart();
    }
    for (PSEmitter* emitter : _emitters) {
        emitter->notifyStart();
    }
    for (Particle3DAffector* affector : _affectors) {
        scripted(affector)->notifyStart();
    }
    scheduleUpdate();
    _state = State::RUNNING;
    for (Node* child : _children) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
            // The link has to be set before the child runs: prepare follows it to the root that is
            // charged for the pools, and emitsItselfThrough searches the parent's children by
            // name.
            technique->_parentSystem = this;
            technique->startParticleSystem();
        }
    }
}

// Changes only the state. The update stays scheduled, so live particles run to their end while
// emitFromEmitter refuses new ones. Stopping a paused system sets it draining too, because update
// then no longer returns early.
void PSParticleSystem3D::stopParticleSystem() {
    if (_state != State::STOP) {
        _state = State::STOP;
    }
    for (Node* child : _children) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
            technique->stopParticleSystem();
        }
    }
}

// Acts only on a running system, so a draining one cannot be paused and then resumed into
// emission. Particles stay where they are because update returns early, and nothing is unprepared.
// The children are asked whatever this system's own state is.
void PSParticleSystem3D::pauseParticleSystem() {
    if (_state == State::RUNNING) {
        for (PSEmitter* emitter : _emitters) {
            emitter->notifyPause();
        }
        for (Particle3DAffector* affector : _affectors) {
            scripted(affector)->notifyPause();
        }
        _state = State::PAUSE;
    }
    for (Node* child : _children) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
            technique->pauseParticleSystem();
        }
    }
}

// Only a paused system goes back to running; a stopped one has to be started again.
void PSParticleSystem3D::resumeParticleSystem() {
    if (_state == State::PAUSE) {
        for (PSEmitter* emitter : _emitters) {
            emitter->notifyResume();
        }
        for (Particle3DAffector* affector : _affectors) {
            scripted(affector)->notifyResume();
        }
        _state = State::RUNNING;
    }
    for (Node* child : _children) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
            technique->resumeParticleSystem();
        }
    }
}

// The components hear of the stop before unprepare takes their particles away. The pools
// themselves survive, so a later start need not build them again. Child techniques are not
// touched: each halts through its own start or update.
void PSParticleSystem3D::haltParticleSystem() {
    if (_render) {
        _render->notifyStop();
    }
    for (PSObserver* observer : _observers) {
        observer->notifyStop();
    }
    for (PSEmitter* emitter : _emitters) {
        emitter->notifyStop();
    }
    for (Particle3DAffector* affector : _affectors) {
        scripted(affector)->notifyStop();
    }
    unscheduleUpdate();
    unprepare();
}

// ---------------------------------------------------------------------------
// The frame

void PSParticleSystem3D::update(float delta) {
    // A technique marked for emission is the template its copies are cloned from. updatePool of
    // the carrying system advances those copies, so the template's own scheduled update has
    // nothing to do.
    if (!_isEnabled || _isMarkedForEmission || _state == State::PAUSE) {
        return;
    }
    if (_state == State::STOP && getAliveParticleCount() < 1) {
        haltParticleSystem();
        return;
    }
    advanceSystem(delta);
}

// One step, both for a scheduled system and for a technique carried by a particle.
// updateRotationOffset compares against _latestOrientation and so must run before that field is
// overwritten below. Emission precedes updateParticles, so a new particle is stepped in the same
// frame with its emitted flag still set. Without emitters only the preparation, the transform and
// the elapsed time are kept up.
void PSParticleSystem3D::advanceSystem(float delta) {
    if (!_emitters.empty()) {
        updateRotationOffset();
    }
    prepare();
    const Vec3 position = getDerivedPosition();
    _latestPositionDiff = position - _latestPosition;
    _latestPosition = position;
    _latestOrientation = getDerivedOrientation();
    if (!_emitters.empty()) {
        emitFromEmitters(delta);
        preUpdateComponents(delta);
        updateParticles(delta);
        postUpdateComponents(delta);
    }
    _timeElapsedSinceStart += delta;
}

// Finds the turn made since the last step as the current orientation times the inverse of the
// previous one: going from 30 to 50 degrees about one axis gives an offset of 20 degrees. A marked
// technique turns about its parent's position instead of its own.
void PSParticleSystem3D::updateRotationOffset() {
    _rotationCentre = _isMarkedForEmission && _parentSystem ? _parentSystem->getDerivedPosition()
                                                            : getDerivedPosition();
    Quaternion previous = _latestOrientation;
    previous.inverse();
    _rotationOffset = getDerivedOrientation();
    _rotationOffset.multiply(previous);
}

// Turns the point's offset from the centre, not the point itself: with the centre at (10, 0, 0)
// and a quarter turn about z, (12, 0, 0) has the offset (2, 0, 0), which becomes (0, 2, 0), and
// ends at (10, 2, 0).
void PSParticleSystem3D::rotateAroundCentre(Vec3& point) const {
    Mat4 rotation;
    Mat4::createRotation(_rotationOffset, &rotation);
    Vec3 offset = point - _rotationCentre;
    rotation.transformVector(&offset);
    point = _rotationCentre + offset;
}

// Tells whether the technique this emitter emits leads back here through the emitters of its
// siblings. prepare asks before cloning, because each copy prepares pools of its own and a loop
// would nest copies within copies. With A emitting B and B emitting A, the path grows to A, B, and
// meeting A again returns true. Names are looked up among the parent's children, so without a
// parent there is nothing to follow.
bool PSParticleSystem3D::emitsItselfThrough(PSEmitter* emitter) const {
    if (!_parentSystem) {
        return false;
    }
    auto techniqueNamed = [this](const std::string& name) -> PSParticleSystem3D* {
        for (Node* child : _parentSystem->getChildren()) {
            auto* technique = dynamic_cast<PSParticleSystem3D*>(child);
            if (technique && technique->getName() == name) {
                return technique;
            }
        }
        return nullptr;
    };
    // Depth-first over the techniques' emitted techniques, by name: a name
    // met again on the current path closes a loop.
    std::vector<std::string> path{getName()};
    std::set<std::string> cleared;
    struct Walk {
        static bool loops(const PSParticleSystem3D* technique, std::vector<std::string>& path,
                          std::set<std::string>& cleared, const decltype(techniqueNamed)& named) {
            if (std::find(path.begin(), path.end(), technique->getName()) != path.end()) {
                return true;
            }
            if (cleared.count(technique->getName())) {
                return false;
            }
            path.push_back(technique->getName());
            for (PSEmitter* e : technique->_emitters) {
                if (e->getEmitsType() != ParticleKind::TECHNIQUE) {
                    continue;
                }
                PSParticleSystem3D* next = named(e->getEmitsName());
                if (next && loops(next, path, cleared, named)) {
                    return true;
                }
            }
            path.pop_back();
            // Everything this technique emits has been followed without meeting a loop, so when
            // another route reaches it, it need not be walked again.
            cleared.insert(technique->getName());
            return false;
        }
    };
    PSParticleSystem3D* first = techniqueNamed(emitter->getEmitsName());
    return first && Walk::loops(first, path, cleared, techniqueNamed);
}

// Climbs the parent links to the topmost technique, whose counter covers the whole tree. The
// second condition ends the climb at a system that is its own parent.
PSParticleSystem3D* PSParticleSystem3D::rootSystem() const {
    const PSParticleSystem3D* system = this;
    while (system->_parentSystem && system->_parentSystem != system) {
        system = system->_parentSystem;
    }
    return const_cast<PSParticleSystem3D*>(system);
}

// Called in every step, but the component preparation runs only while _prepared is false, that is
// at first and after each unprepare. The pools have a flag of their own, which unprepare leaves
// set, so a restart prepares the components again without building more particles.
void PSParticleSystem3D::prepare() {
    if (!_prepared) {
        if (auto* render = dynamic_cast<PSRender*>(_render)) {
            render->prepare();
        }
        for (PSBehaviour* behaviour : _behaviourTemplates) {
            behaviour->prepare();
        }
        for (PSEmitter* emitter : _emitters) {
            emitter->prepare();
        }
        for (Particle3DAffector* affector : _affectors) {
            scripted(affector)->prepare();
        }
        if (!_poolsBuilt) {
            bool allocated = true;
            // Every technique below the root, emitted copies included, charges the root's counter,
            // so nested pools do not each get a full allowance of their own.
            PSParticleSystem3D* root = rootSystem();
            // The entry stays while the root is counted in its scene.
            SceneShare* scene = root->_countedIn ? &sceneShares()[root->_countedIn] : nullptr;
            // A particle that cannot be made, or one past the root's share or
            // the scene's, ends the building: the pools keep what they have.
            auto newParticle = [this, root, scene, &allocated](ParticleKind kind) -> PSParticle3D* {
                // Once allocated turns false it stays so for the rest of this call: the running
                // loop breaks on null and the later pools get nothing. The reported flags sit on
                // the root and on the scene entry, so a limit is logged once rather than for every
                // pool it cuts short.
                if (allocated && root->_particlesBuilt >= kMaxParticlesBuilt) {
                    if (!root->_reportedParticlesBuilt) {
                        log("PSParticleSystem3D: \"%s\" has built the %u particles one system may "
                            "have; the pools of \"%s\" and those built after it stop there",
                            root->getName().c_str(), kMaxParticlesBuilt, getName().c_str());
                        root->_reportedParticlesBuilt = true;
                    }
                    allocated = false;
                }
                if (allocated && scene && scene->built >= kMaxParticlesPerScene) {
                    if (!scene->reported) {
                        log("PSParticleSystem3D: the systems of the scene of \"%s\" have built the %u "
                            "particles one scene may have; the pools of \"%s\" and those built after it "
                            "stop there",
                            root->getName().c_str(), kMaxParticlesPerScene, getName().c_str());
                        scene->reported = true;
                    }
                    allocated = false;
                }
                auto* particle = allocated ? new (std::nothrow) PSParticle3D() : nullptr;
                if (!particle) {
                    // Still true here means that the allocation itself failed; a limit reached
                    // above has already cleared it and been reported.
                    if (allocated) {
                        log("PSParticleSystem3D: out of memory while building the particle pools of \"%s\"",
                            getName().c_str());
                    }
                    allocated = false;
                    return nullptr;
                }
                ++root->_particlesBuilt;
                if (scene) {
                    ++scene->built;
                }
                particle->particleKind = kind;
                // Behaviours are cloned when the particle is built; later emissions only reset
                // them through initForEmission.
                particle->copyBehaviours(_behaviourTemplates);
                return particle;
            };
            for (PSEmitter* emitter : _emitters) {
                if (emitter->getEmitsType() == ParticleKind::EMITTER) {
                    auto* target = static_cast<PSEmitter*>(emitter->getEmitsEntity());
                    if (!target) {
                        continue;
                    }
                    // Keyed by the target's name, while emitFromEmitter looks the pool up by
                    // getEmitsName, so the two have to agree. Two emitters with the same target
                    // fill one pool with a quota each: a quota of 50 gives up to 100 carriers.
                    ParticlePool& pool = _emittedEmitterPools[target->getName()];
                    for (unsigned int i = 0; i < _emittedEmitterQuota; ++i) {
                        PSParticle3D* particle = newParticle(ParticleKind::EMITTER);
                        if (!particle) {
                            break;
                        }
                        particle->particleEntity = target->clone();
                        particle->particleEntity->retain();
                        pool.add(particle);
                    }
                } else if (emitter->getEmitsType() == ParticleKind::TECHNIQUE) {
                    auto* target = static_cast<PSParticleSystem3D*>(emitter->getEmitsEntity());
                    if (!target) {
                        continue;
                    }
                    if (emitsItselfThrough(emitter)) {
                        log("PSParticleSystem3D: technique \"%s\" emits itself through \"%s\"; its emitted "
                            "techniques are left out",
                            getName().c_str(), emitter->getEmitsName().c_str());
                        continue;
                    }
                    ParticlePool& pool = _emittedTechniquePools[target->getName()];
                    for (unsigned int i = 0; i < _emittedTechniqueQuota; ++i) {
                        PSParticle3D* particle = newParticle(ParticleKind::TECHNIQUE);
                        if (!particle) {
                            break;
                        }
                        PSParticleSystem3D* copy = target->clone();
                        particle->particleEntity = copy;
                        copy->retain();
                        pool.add(particle);
                        // Builds the nested pools now rather than in the step that first emits the
                        // copy. copyAttributesTo has already given the copy its parent link,
                        // through which rootSystem finds the same root to charge.
                        copy->prepare();
                    }
                }
            }
            // The visual particles come last, so when a limit is near, the carriers and their
            // nested pools are served first and this pool gets what is left.
            for (unsigned int i = 0; i < _particleQuota; ++i) {
                PSParticle3D* particle = newParticle(ParticleKind::VISUAL);
                if (!particle) {
                    break;
                }
                _particlePool.add(particle);
            }
            _poolsBuilt = true;
        }
        _prepared = true;
        _timeElapsedSinceStart = 0.0f;
        // Starting from the current position makes the first position difference 0. Otherwise a
        // system moved while unprepared would shift its local particles by the whole distance in
        // one step.
        _latestPosition = getDerivedPosition();
        if (_parentSystem) {
            _scaleVelocity = _parentSystem->_scaleVelocity;
        }
    }
    // Outside the _prepared check on purpose: a change of the node's scale has to reach the
    // components in the next step, not only after a restart.
    if (!_emitters.empty()) {
        notifyRescaled(getDerivedScale());
    }
}

// Takes all particles back but keeps them in their pools. Carried emitters and techniques have to
// be unprepared while their particles are still on the active list, because releaseAll empties it.
// For a carried technique this goes on down through whatever it has emitted itself.
void PSParticleSystem3D::unprepare() {
    if (!_prepared) {
        return;
    }
    if (auto* render = dynamic_cast<PSRender*>(_render)) {
        render->unPrepare();
    }
    for (PSBehaviour* behaviour : _behaviourTemplates) {
        behaviour->unPrepare();
    }
    for (PSEmitter* emitter : _emitters) {
        if (emitter->isEnabled()) {
            emitter->unPrepare();
        }
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) {
            scripted(affector)->unPrepare();
        }
    }
    _particlePool.releaseAll();
    for (auto& entry : _emittedEmitterPools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedEmitter(particle)->unPrepare();
        }
        entry.second.releaseAll();
    }
    for (auto& entry : _emittedTechniquePools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedTechnique(particle)->unprepare();
        }
        entry.second.releaseAll();
    }
    _prepared = false;
}

void PSParticleSystem3D::notifyRescaled(const Vec3& scale) {
    if (_render) {
        _render->notifyRescaled(scale);
    }
    for (PSEmitter* emitter : _emitters) {
        emitter->notifyRescaled(scale);
    }
    for (Particle3DAffector* affector : _affectors) {
        scripted(affector)->notifyRescaled(scale);
    }
    for (PSObserver* observer : _observers) {
        observer->notifyRescaled(scale);
    }
    // Idle carriers are passed over; once active, they are reached by the call that prepare makes
    // in each step.
    for (auto& entry : _emittedEmitterPools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedEmitter(particle)->notifyRescaled(scale);
        }
    }
    for (auto& entry : _emittedTechniquePools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedTechnique(particle)->notifyRescaled(scale);
        }
    }
}

void PSParticleSystem3D::emitFromEmitters(float delta) {
    for (PSEmitter* emitter : _emitters) {
        // A marked emitter only serves as the template for carried copies, which emit in
        // updatePool from where their particle is.
        if (!emitter->isMarkedForEmission()) {
            emitFromEmitter(emitter, emitter->calculateRequestedParticles(delta), delta);
        }
    }
}

// Emits outside the regular step. The elapsed time of 0 leaves the whole batch where the emitter
// placed it instead of spreading it along the step. A stopped system still emits nothing.
void PSParticleSystem3D::forceEmission(PSEmitter* emitter, unsigned int count) {
    if (_isEnabled) {
        emitFromEmitter(emitter, count, 0.0f);
    }
}

void PSParticleSystem3D::emitFromEmitter(PSEmitter* emitter, unsigned int count, float elapsed) {
    if (_state == State::STOP || !emitter) {
        return;
    }
    switch (emitter->getEmitsType()) {
    case ParticleKind::VISUAL:
        emitIntoPool(_particlePool, emitter, count, elapsed);
        break;
    case ParticleKind::EMITTER:
        emitIntoPool(_emittedEmitterPools[emitter->getEmitsName()], emitter, count, elapsed);
        break;
    case ParticleKind::TECHNIQUE:
        // operator[] makes an empty pool for a name prepare built nothing for, such as a technique
        // left out because it emits itself.
        emitIntoPool(_emittedTechniquePools[emitter->getEmitsName()], emitter, count, elapsed);
        break;
    case ParticleKind::AFFECTOR:
    case ParticleKind::SYSTEM:
        break;
    }
}

void PSParticleSystem3D::emitIntoPool(ParticlePool& pool, PSEmitter* emitter, unsigned int count, float elapsed) {
    // Also keeps the division for timeStep from dividing by 0.
    if (count == 0) {
        return;
    }
    const Vec3 scale = getDerivedScale();
    Mat4 rotation;
    Mat4::createRotation(getDerivedOrientation(), &rotation);
    // Spreads the batch over the step so that it does not leave in one clump: 4 particles in 0.1 s
    // give a timeStep of 0.025 s, and they are moved ahead by 0, 0.025, 0.05 and 0.075 s of
    // flight.
    const float timeStep = elapsed / static_cast<float>(count);
    float timePoint = 0.0f;
    for (unsigned int i = 0; i < count; ++i) {
        auto* particle = static_cast<PSParticle3D*>(pool.takeParticle());
        // No free particle is left, so the rest of the batch is dropped by this call.
        if (!particle) {
            return;
        }
        particle->initForEmission();
        emitter->initParticleForEmission(particle);
        // The system's orientation is applied after the emitter has set the vectors and before
        // affectors and listeners see the particle. originalDirection is turned along with
        // direction so that the two stay comparable.
        rotation.transformVector(&particle->direction);
        rotation.transformVector(&particle->originalDirection);
        for (Particle3DAffector* affector : _affectors) {
            if (affector->isEnabled()) {
                scripted(affector)->initParticleForEmission(particle);
            }
        }
        // By index: a listener may register another one while it hears.
        for (size_t l = 0; l < _listeners.size(); ++l) {
            _listeners[l]->particleEmitted(this, particle);
        }
        // Coming after the affectors and listeners, this uses a direction they may have changed,
        // while they themselves saw the position before it was moved ahead.
        particle->position += componentProduct(particle->direction, scale) * _scaleVelocity * timePoint;
        timePoint += timeStep;
    }
}

void PSParticleSystem3D::preUpdateComponents(float delta) {
    for (PSEmitter* emitter : _emitters) {
        if (!emitter->isEmitterDone()) {
            emitter->preUpdateEmitter(delta);
        }
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) {
            scripted(affector)->preUpdateAffector(delta);
        }
    }
    for (PSObserver* observer : _observers) {
        if (observer->isEnabled()) {
            observer->preUpdateObserver(delta);
        }
    }
    for (auto& entry : _emittedEmitterPools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedEmitter(particle)->preUpdateEmitter(delta);
        }
    }
    for (auto& entry : _emittedTechniquePools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedTechnique(particle)->preUpdateComponents(delta);
        }
    }
}

void PSParticleSystem3D::updateParticles(float delta) {
    // Both flags run on through all the pools, so each is true for the first such particle of the
    // step and not of each pool. If the very first particle expires, firstParticle turns false
    // after it while firstActiveParticle stays true for the next living one.
    bool firstActiveParticle = true;
    bool firstParticle = true;
    updatePool(_particlePool, firstActiveParticle, firstParticle, delta);
    for (auto& entry : _emittedEmitterPools) {
        updatePool(entry.second, firstActiveParticle, firstParticle, delta);
    }
    for (auto& entry : _emittedTechniquePools) {
        updatePool(entry.second, firstActiveParticle, firstParticle, delta);
    }
}

void PSParticleSystem3D::updatePool(ParticlePool& pool, bool& firstActiveParticle, bool& firstParticle,
                                    float delta) {
    const Vec3 scale = getDerivedScale();
    auto* render = dynamic_cast<PSRender*>(_render);
    // Kept for moveParticle, which asks for the renderer's rotation setting without a cast for
    // each particle.
    _stepRender = render;
    for (Particle3D* item = pool.first(); item; item = pool.next()) {
        auto* particle = static_cast<PSParticle3D*>(item);
        // A particle with less life left than the step ends now. A life of 0.05 s in steps of 0.02
        // s falls to 0.03 and 0.01 and expires in the third step; a remainder equal to the step
        // still lives through it.
        if (particle->timeToLive < delta) {
            particle->eventFlags |= PEF_EXPIRED;
            // The expiry work is done before the particle goes back to its pool. The pool keeps
            // the object, so the observers below still see it with its expired flag set.
            expireParticle(particle, delta);
            pool.releaseCurrent();
        } else {
            particle->process(delta);
            for (PSEmitter* emitter : _emitters) {
                if (emitter->isEnabled() && !emitter->isMarkedForEmission()) {
                    emitter->updateEmitter(particle, delta);
                }
            }
            for (Particle3DAffector* affector : _affectors) {
                if (affector->isEnabled()) {
                    scripted(affector)->processParticle(particle, delta, firstActiveParticle);
                }
            }
            if (render) {
                render->updateRender(particle, delta, firstActiveParticle);
            }
            if (_isEnabled) {
                if (particle->particleKind == ParticleKind::EMITTER) {
                    PSEmitter* emitter = carriedEmitter(particle);
                    // The position is handed over before emitting, so that the new particles start
                    // from where the carrier is now.
                    emitter->setLocalPosition(particle->position);
                    emitFromEmitter(emitter, emitter->calculateRequestedParticles(delta), delta);
                } else if (particle->particleKind == ParticleKind::TECHNIQUE) {
                    PSParticleSystem3D* technique = carriedTechnique(particle);
                    // This call is the carried technique's whole step, since prepare neither
                    // starts nor schedules the copy. Position and rotation are set first because
                    // getDerivedPosition and getDerivedOrientation read them directly for a marked
                    // technique.
                    technique->setPosition3D(particle->position);
                    technique->setRotationQuat(particle->orientation);
                    technique->advanceSystem(delta);
                }
            }
            firstActiveParticle = false;
            // Stored before the move, so that after it the difference between position and
            // latestPosition is what this step's move added.
            particle->latestPosition = particle->position;
            moveParticle(particle, scale, delta);
        }
        for (PSObserver* observer : _observers) {
            if (observer->isEnabled()) {
                observer->updateObserver(particle, delta, firstParticle);
            }
        }
        // The emitted and collided bits are cleared only after the observers have had their look
        // at them. Expired stays until the next emission overwrites the flags.
        particle->eventFlags &= PEF_EXPIRED;
        particle->timeToLive -= delta;
        firstParticle = false;
    }
}

void PSParticleSystem3D::moveParticle(PSParticle3D* particle, const Vec3& scale, float delta) {
    if (particle->frozen) {
        return;
    }
    const bool justEmitted = (particle->eventFlags & PEF_EMITTED) != 0;
    // The shift carries particles along with a moving system: if it moved 3 along x in this step,
    // each particle gains 3. The system's own _keepLocal takes precedence over its parent's. A
    // particle just emitted was placed in this step and needs no shift, and an emitter whose
    // makeParticleLocal returns true suppresses it as well.
    if (!justEmitted && !(particle->parentEmitter && particle->parentEmitter->makeParticleLocal(particle))) {
        if (_keepLocal) {
            particle->position += _latestPositionDiff;
        } else if (_parentSystem && _parentSystem->_keepLocal) {
            particle->position += _parentSystem->_latestPositionDiff;
        }
    }
    // Reached by just emitted particles too. The parent's turn is applied where the parent alone
    // keeps its particles local, and is left out when the renderer follows the system's rotation
    // or there is no scripted renderer.
    if (_parentSystem && _parentSystem->_keepLocal && !_keepLocal && _stepRender &&
        !_stepRender->isFollowsSystemRotation()) {
        _parentSystem->rotateAroundCentre(particle->position);
    }
    // emitIntoPool has already moved this particle ahead for its part of the step.
    if (justEmitted) {
        return;
    }
    if (_maxVelocitySet && particle->calculateVelocity() > _maxVelocity) {
        // Keeps the heading and sets the length to _maxVelocity: a direction of length 50 under a
        // limit of 20 is multiplied by 0.4.
        particle->direction *= _maxVelocity / particle->direction.length();
    }
    particle->position += componentProduct(particle->direction, scale) * _scaleVelocity * delta;
}

// Whatever the particle carries is unprepared first, then its behaviours and the listeners hear of
// the end; updatePool releases the particle afterwards. Particles taken back by unprepare do not
// come through here, so a halt sends no particleExpired.
void PSParticleSystem3D::expireParticle(PSParticle3D* particle, float delta) {
    if (particle->particleKind == ParticleKind::TECHNIQUE) {
        carriedTechnique(particle)->unprepare();
    } else if (particle->particleKind == ParticleKind::EMITTER) {
        carriedEmitter(particle)->unPrepare();
    }
    particle->initForExpiration(delta);
    for (size_t l = 0; l < _listeners.size(); ++l) {
        _listeners[l]->particleExpired(this, particle);
    }
}

// Runs after the pools have been stepped. A carrier that expired in this step has already left the
// active list, so what it carried is not reached any more.
void PSParticleSystem3D::postUpdateComponents(float delta) {
    for (PSEmitter* emitter : _emitters) {
        if (emitter->isEnabled()) {
            emitter->postUpdateEmitter(delta);
        }
    }
    for (Particle3DAffector* affector : _affectors) {
        if (affector->isEnabled()) {
            scripted(affector)->postUpdateAffector(delta);
        }
    }
    for (PSObserver* observer : _observers) {
        if (observer->isEnabled()) {
            observer->postUpdateObserver(delta);
        }
    }
    for (auto& entry : _emittedEmitterPools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedEmitter(particle)->postUpdateEmitter(delta);
        }
    }
    for (auto& entry : _emittedTechniquePools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedTechnique(particle)->postUpdateComponents(delta);
        }
    }
}

// ---------------------------------------------------------------------------
// Derived transform, live count, drawing

const Vec3& PSParticleSystem3D::getDerivedPosition() {
    if (_isMarkedForEmission) {
        _derivedPosition = getPosition3D();
    } else {
        const Mat4 world = getNodeToWorldTransform();
        _derivedPosition = Vec3(world.m[12], world.m[13], world.m[14]);
    }
    return _derivedPosition;
}

const Quaternion& PSParticleSystem3D::getDerivedOrientation() {
    if (_isMarkedForEmission) {
        _derivedOrientation = getRotationQuat();
    } else {
        getNodeToWorldTransform().decompose(nullptr, &_derivedOrientation, nullptr);
    }
    return _derivedOrientation;
}

const Vec3& PSParticleSystem3D::getDerivedScale() {
    if (_isMarkedForEmission) {
        _derivedScale = Vec3(getScaleX(), getScaleY(), getScaleZ());
    } else {
        getNodeToWorldTransform().decompose(&_derivedScale, nullptr, nullptr);
    }
    return _derivedScale;
}

// update relies on this to see when a stopped system has drained, so carriers count as well as
// what their techniques have alive: 10 visual particles and 2 technique carriers with 5 each give
// 10 + 2 + 10 = 22. Child techniques are left out, as they drain on their own.
int PSParticleSystem3D::getAliveParticleCount() const {
    size_t count = _particlePool.getActiveParticleCount();
    for (const auto& entry : _emittedEmitterPools) {
        count += entry.second.getActiveParticleCount();
    }
    for (const auto& entry : _emittedTechniquePools) {
        count += entry.second.getActiveParticleCount();
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            count += static_cast<size_t>(carriedTechnique(particle)->getAliveParticleCount());
        }
    }
    return static_cast<int>(count);
}

void PSParticleSystem3D::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_isEnabled || getAliveParticleCount() < 1) {
        return;
    }
    if (_render) {
        _render->render(renderer, transform, this);
    }
    // Carried techniques are held by their particles and not added as children, so the scene graph
    // does not visit them and they have to be drawn from here.
    for (auto& entry : _emittedTechniquePools) {
        for (Particle3D* particle : entry.second.getActiveDataList()) {
            carriedTechnique(particle)->draw(renderer, transform, flags);
        }
    }
}

// ---------------------------------------------------------------------------
// Clone and copy

PSParticleSystem3D* PSParticleSystem3D::clone() {
    PSParticleSystem3D* copy = create();
    if (!copy) {
        return nullptr;
    }
    copyAttributesTo(copy);
    for (Node* child : _children) {
        if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
            if (PSParticleSystem3D* childCopy = technique->clone()) {
                copy->addChild(childCopy);
            }
        }
    }
    return copy;
}

// Replaces everything the target had. Affectors, emitters and observers are made anew by their
// registries from the type name and then configured; one the registry cannot make is skipped. Live
// particles and listeners are not copied.
void PSParticleSystem3D::copyAttributesTo(PSParticleSystem3D* system) {
    if (!system || system == this) {
        return;
    }
    system->releaseComponents();
    system->deleteAllParticles();
    system->setName(getName());
    // The state has to come along, because the copies prepare makes are not started there and
    // emitFromEmitter refuses to emit in a stopped system.
    system->_state = _state;
    if (auto* render = dynamic_cast<PSRender*>(_render)) {
        system->setRender(render->clone());
    } else {
        system->setRender(nullptr);
    }
    system->_particleQuota = _particleQuota;
    system->_blend = _blend;
    system->_keepLocal = _keepLocal;
    system->_isEnabled = _isEnabled;
    for (Particle3DAffector* affector : _affectors) {
        PSAffector* copy = PSAffectorRegistry::getInstance()->createAffector(scripted(affector)->getAffectorType());
        if (copy) {
            scripted(affector)->copyAttributesTo(copy);
            system->addAffector(copy);
        }
    }
    for (PSEmitter* emitter : _emitters) {
        PSEmitter* copy = PSEmitterRegistry::getInstance()->createEmitter(emitter->getEmitterType());
        if (copy) {
            emitter->copyAttributesTo(copy);
            system->addEmitter(copy);
        }
    }
    for (PSObserver* observer : _observers) {
        PSObserver* copy = PSObserverRegistry::getInstance()->createObserver(observer->getObserverType());
        if (copy) {
            observer->copyAttributesTo(copy);
            system->addObserver(copy);
        }
    }
    for (PSBehaviour* behaviour : _behaviourTemplates) {
        // The base copyAttributesTo of a behaviour copies the system pointer as well;
        // addBehaviourTemplate points the clone to its new technique and ignores a null one.
        system->addBehaviourTemplate(behaviour->clone());
    }
    system->_emittedEmitterQuota = _emittedEmitterQuota;
    system->_emittedTechniqueQuota = _emittedTechniqueQuota;
    system->_scaleVelocity = _scaleVelocity;
    system->_defaultWidth = _defaultWidth;
    system->_defaultHeight = _defaultHeight;
    system->_defaultDepth = _defaultDepth;
    system->_maxVelocity = _maxVelocity;
    system->_maxVelocitySet = _maxVelocitySet;
    system->_materialName = _materialName;
    system->_isMarkedForEmission = _isMarkedForEmission;
    // An emitted copy needs the template's parent to find its root and its sibling techniques. A
    // copy added as a child gets its new parent when startParticleSystem runs on that parent.
    system->_parentSystem = _parentSystem;
    // The components are new objects, so the next step has to prepare them whatever the target had
    // been through before.
    system->_prepared = false;
}

} // namespace engine
