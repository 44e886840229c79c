/*
 * Places new particles from given data: a list of positions, the triangles of a mesh info, or the
 * particles that another technique emits. Each kind overrides some steps of the base emitter and
 * leaves the rest to it. Steps share state through members: the list index links the frame's count
 * to the placing, and the mesh kind notes while placing whether it has also set the direction, so
 * its position step must run before its direction step. The slave kind is driven from outside: it
 * listens to its master, copies the start values and then forces one emission that reads them.
 */
#include "engine/scripted-particles/PSEmitterKinds.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scripted-particles/PSBehaviours.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

namespace engine {

namespace {

// The virtual copyAttributesTo copies the settings of the kind and, through its base call, the
// common ones. When create gives null, nothing is copied and the clone is null too.
template <class T> T* cloneOf(T* source) {
    T* copy = T::create();
    if (copy) {
        source->copyAttributesTo(copy);
    }
    return copy;
}

Vec3 scaled(const Vec3& v, const Vec3& scale) {
    return Vec3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
}

// An index into a list of count entries from a fraction below 1: the last
// entry only for a fraction of exactly 1.
size_t fractionIndex(float fraction, size_t count) {
    // With five entries 0.5 gives 0.5 x 4 = 2, and 0.99 gives 3.96, cut to 3. The count must not
    // be zero, because count - 1 would wrap round to the largest size_t.
    return static_cast<size_t>(fraction * static_cast<float>(count - 1));
}

} // namespace

// ---------------------------------------------------------------------------
// Position

PSPositionEmitter* PSPositionEmitter::create() {
    return autoreleasedIfInitialised(new (std::nothrow) PSPositionEmitter(), [](PSPositionEmitter*) { return true; });
}

PSPositionEmitter* PSPositionEmitter::clone() {
    return cloneOf(this);
}

// A target of another kind gets the common settings only. The index is not copied, so a fresh
// clone begins at the first position.
void PSPositionEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PSPositionEmitter*>(emitter);
    if (!target) {
        return;
    }
    target->_randomized = _randomized;
    if (target != this) {
        target->_positions = _positions;
    }
}

void PSPositionEmitter::notifyStart() {
    PSEmitter::notifyStart();
    // Without this an emitter that works in turn would stay silent after its first pass, since the
    // index only grows while it runs.
    _index = 0;
}

// Random mode has no limit but the list must hold something. In turn, the count is cut to the
// entries not yet used: with 10 positions, index 8 and 5 requested, 2 are emitted, and later
// frames give 0 until the next start.
unsigned short PSPositionEmitter::calculateRequestedParticles(float timeElapsed) {
    if (_positions.empty()) {
        return 0;
    }
    if (_randomized) {
        return PSEmitter::calculateRequestedParticles(timeElapsed);
    }
    if (_index >= _positions.size()) {
        return 0;
    }
    const unsigned short requested = PSEmitter::calculateRequestedParticles(timeElapsed);
    const auto left = static_cast<unsigned short>(_positions.size() - _index);
    return std::min(requested, left);
}

void PSPositionEmitter::initParticlePosition(PSParticle3D* particle) {
    if (_positions.empty()) {
        return;
    }
    if (_randomized) {
        const size_t i = fractionIndex(cRandomFraction(), _positions.size());
        // The listed position is an offset from the emitter, stretched by its scale on each axis.
        particle->position = getDerivedPosition() + scaled(_positions[i], _emitterScale);
    } else if (_index < _positions.size()) {
        particle->position = getDerivedPosition() + scaled(_positions[_index], _emitterScale);
        // The index moves on here, per particle placed, and not when the frame's count is worked
        // out.
        _index += 1;
    }
    particle->originalPosition = particle->position;
}

// ---------------------------------------------------------------------------
// Mesh surface

Vec3 PSMeshTriangle::getRandomTrianglePosition() const {
    float a = cRandomFraction();
    float b = cRandomFraction();
    // Two free fractions cover a parallelogram. Folding the far half back keeps the third weight
    // from going negative and the spread even: 0.8 and 0.6 become 0.2 and 0.4, which leaves 0.4
    // for vertex3.
    if (a + b > 1.0f) {
        a = 1.0f - a;
        b = 1.0f - b;
    }
    return vertex1 * a + vertex2 * b + vertex3 * (1.0f - a - b);
}

// Each edge has the same chance, whatever its length, and t then slides along it: on the first
// edge 0 gives vertex2 and 1 gives vertex1. The normal belongs to the chosen edge.
void PSMeshTriangle::getRandomEdgePositionAndNormal(Vec3& position, Vec3& normal) const {
    const float t = cRandomFraction();
    const float e = 3.0f * cRandomFraction();
    if (e < 1.0f) {
        position = vertex2 + (vertex1 - vertex2) * t;
        normal = edgeNormal1;
    } else if (e < 2.0f) {
        position = vertex3 + (vertex2 - vertex3) * t;
        normal = edgeNormal2;
    } else {
        position = vertex1 + (vertex3 - vertex1) * t;
        normal = edgeNormal3;
    }
}

void PSMeshTriangle::getRandomVertexAndNormal(Vec3& position, Vec3& normal) const {
    const float e = 3.0f * cRandomFraction();
    if (e < 1.0f) {
        position = vertex1;
        normal = vertexNormal1;
    } else if (e < 2.0f) {
        position = vertex2;
        normal = vertexNormal2;
    } else {
        position = vertex3;
        normal = vertexNormal3;
    }
}

// Two distributions use a half-normal draw that favours low indices; the others give the triangles
// about equal chances. The area of a triangle plays no part.
size_t PSMeshInfo::getRandomTriangleIndex() const {
    const size_t count = triangles.size();
    if (distribution != PSMeshSurfaceDistribution::HOMOGENEOUS &&
        distribution != PSMeshSurfaceDistribution::HETEROGENEOUS_1) {
        return fractionIndex(cRandomFraction(), count);
    }
    // Polar form of the normal draw. A draw of exactly (0, 0) is drawn again:
    // its logarithm has no value.
    float x = 0.0f;
    float s = 0.0f;
    // Points outside the unit circle are drawn again as well: from s = 1 on, the logarithm is no
    // longer negative and the square root would fail or give a flat 0.
    do {
        x = cRandomFraction();
        const float y = cRandomFraction();
        s = x * x + y * y;
    } while (s >= 1.0f || s <= 0.0f);
    // The sign is dropped and the value capped at 4, so that a quarter of it is a fraction from 0
    // to 1 and the index stays in the list. With 101 triangles, x = 0.6 and y = 0, s is 0.36, g
    // about 1.43 and the index 35.
    const float g = std::min(std::fabs(x * std::sqrt(-2.0f * std::log(s) / s)), 4.0f);
    return static_cast<size_t>(static_cast<float>(count - 1) * 0.25f * g);
}

// The index is not checked and must come from the same, unchanged list.
void PSMeshInfo::getRandomPositionAndNormal(size_t index, Vec3& position, Vec3& normal) const {
    const PSMeshTriangle triangle = triangles[index];
    switch (distribution) {
    case PSMeshSurfaceDistribution::HOMOGENEOUS:
    case PSMeshSurfaceDistribution::HETEROGENEOUS_1:
    case PSMeshSurfaceDistribution::HETEROGENEOUS_2:
        position = triangle.getRandomTrianglePosition();
        normal = triangle.surfaceNormal;
        return;
    case PSMeshSurfaceDistribution::VERTEX:
        triangle.getRandomVertexAndNormal(position, normal);
        return;
    case PSMeshSurfaceDistribution::EDGE:
        triangle.getRandomEdgePositionAndNormal(position, normal);
        return;
    }
    // Reached only with a value outside the enumeration. The zero normal tells the emitter that
    // there is no direction to take.
    position = Vec3::ZERO;
    normal = Vec3::ZERO;
}

PSMeshSurfaceEmitter* PSMeshSurfaceEmitter::create() {
    return autoreleasedIfInitialised(new (std::nothrow) PSMeshSurfaceEmitter(),
                                     [](PSMeshSurfaceEmitter*) { return true; });
}

PSMeshSurfaceEmitter::~PSMeshSurfaceEmitter() {
    delete _meshInfo;
}

PSMeshSurfaceEmitter* PSMeshSurfaceEmitter::clone() {
    return cloneOf(this);
}

// The mesh info stays behind, because each emitter deletes its own and a shared pointer would be
// deleted twice. A clone builds one from the copied name in prepare.
void PSMeshSurfaceEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PSMeshSurfaceEmitter*>(emitter);
    if (!target) {
        return;
    }
    target->_meshName = _meshName;
    target->_distribution = _distribution;
    target->_orientation = _orientation;
    target->_scale = _scale;
}

void PSMeshSurfaceEmitter::setMeshName(const std::string& name, bool build) {
    _meshName = name;
    if (build) {
        buildMeshInfo();
    }
}

// The old info goes together with its triangles, so a pointer from getMeshInfo is dead after this
// call. The distribution is taken over now; a later setDistribution reaches the info only through
// another build.
void PSMeshSurfaceEmitter::buildMeshInfo() {
    delete _meshInfo;
    _meshInfo = new (std::nothrow) PSMeshInfo();
    if (_meshInfo) {
        _meshInfo->distribution = _distribution;
    }
}

void PSMeshSurfaceEmitter::prepare() {
    PSEmitter::prepare();
    if (!_meshName.empty()) {
        buildMeshInfo();
    }
}

unsigned short PSMeshSurfaceEmitter::calculateRequestedParticles(float timeElapsed) {
    if (!_meshInfo) {
        return 0;
    }
    return PSEmitter::calculateRequestedParticles(timeElapsed);
}

void PSMeshSurfaceEmitter::initParticlePosition(PSParticle3D* particle) {
    // Cleared first, so that a particle without a usable normal does not inherit the answer of the
    // one before.
    _directionSet = false;
    if (!_meshInfo || _meshInfo->triangles.empty()) {
        return;
    }
    _triangleIndex = _meshInfo->getRandomTriangleIndex();
    Vec3 point;
    Vec3 normal;
    _meshInfo->getRandomPositionAndNormal(_triangleIndex, point, normal);
    // The point is scaled along the mesh's own axes, then turned with the technique. The other way
    // round, an uneven scale would stretch it along the wrong axes.
    Vec3 offset = scaled(point, _emitterScale);
    techniqueRotation().transformVector(&offset);
    particle->position = getDerivedPosition() + offset;
    particle->originalPosition = particle->position;
    if (_autoDirection && normal != Vec3::ZERO) {
        const float angle = generateAngle();
        const Vec3 direction = angle != 0.0f ? randomDeviantDirection(normal, angle, _upVector) : normal;
        particle->direction = direction;
        particle->originalDirection = direction;
        _directionSet = true;
    }
}

// Keeps the base from overwriting a direction that was taken from the surface normal.
void PSMeshSurfaceEmitter::initParticleDirection(PSParticle3D* particle) {
    if (!_directionSet) {
        PSEmitter::initParticleDirection(particle);
    }
}

// ---------------------------------------------------------------------------
// Slave
//
//   state       leaves when                    to
//   created     the technique is prepared      registered with the master, disabled
//   registered  the master emits a particle    enabled for one forced particle, disabled again
//   registered  the technique is unprepared    unregistered

PSSlaveEmitter* PSSlaveEmitter::create() {
    return autoreleasedIfInitialised(new (std::nothrow) PSSlaveEmitter(), [](PSSlaveEmitter*) { return true; });
}

PSSlaveEmitter* PSSlaveEmitter::clone() {
    return cloneOf(this);
}

void PSSlaveEmitter::copyAttributesTo(PSEmitter* emitter) {
    PSEmitter::copyAttributesTo(emitter);
    auto* target = dynamic_cast<PSSlaveEmitter*>(emitter);
    if (!target) {
        return;
    }
    target->_masterTechniqueName = _masterTechniqueName;
    target->_masterEmitterName = _masterEmitterName;
    target->_masterEmitterNameSet = _masterEmitterNameSet;
}

void PSSlaveEmitter::setMasterEmitterName(const std::string& name) {
    _masterEmitterName = name;
    _masterEmitterNameSet = true;
}

// Looked up by name on each call, with no pointer kept. The first child with that name decides: if
// it is no particle system the result is null, even when a later child has the same name.
PSParticleSystem3D* PSSlaveEmitter::findMasterTechnique() const {
    PSParticleSystem3D* own = getParticleSystem();
    PSParticleSystem3D* root = own ? own->getParentSystem() : nullptr;
    if (!root) {
        return nullptr;
    }
    for (Node* child : root->getChildren()) {
        if (child->getName() == _masterTechniqueName) {
            return dynamic_cast<PSParticleSystem3D*>(child);
        }
    }
    return nullptr;
}

void PSSlaveEmitter::notifyStart() {
    PSEmitter::notifyStart();
    // Must follow the base call, which restores the enabled state of the script. A slave left on
    // would emit by itself.
    PSEmitter::setEnabled(false);
}

void PSSlaveEmitter::prepare() {
    PSEmitter::prepare();
    PSParticleSystem3D* own = getParticleSystem();
    if (!own || !own->getParentSystem()) {
        return;
    }
    if (PSParticleSystem3D* master = findMasterTechnique()) {
        master->addListener(this);
    }
    // Directly: the state every start restores stays as the script set it.
    _isEnabled = false;
}

void PSSlaveEmitter::unPrepare() {
    PSEmitter::unPrepare();
    // The master is found by name again, so neither the stored name nor the sibling's may change
    // after prepare; otherwise the first master would keep this listener.
    if (PSParticleSystem3D* master = findMasterTechnique()) {
        master->removeListener(this);
    }
}

void PSSlaveEmitter::particleEmitted(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* particle) {
    // A technique named as its own master would answer its own particles
    // without end: those are not followed.
    if (!particle || particle->parentEmitter == this) {
        return;
    }
    // With a name set, a particle that has no parent emitter is passed over too.
    if (_masterEmitterNameSet &&
        (!particle->parentEmitter || particle->parentEmitter->getName() != _masterEmitterName)) {
        return;
    }
    // Stored before the forced emission, because the two init methods below read these values
    // while it runs.
    _masterPosition = particle->position;
    _masterDirection = particle->direction;
    _masterParticle = particle;
    PSParticleSystem3D* own = getParticleSystem();
    if (!own) {
        return;
    }
    _isEnabled = true;
    own->forceEmission(this, 1);
    _isEnabled = false;
}

void PSSlaveEmitter::particleExpired(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* /*particle*/) {}

// The master's position is taken as it is; this emitter's own local position and scale are not
// applied.
void PSSlaveEmitter::initParticlePosition(PSParticle3D* particle) {
    particle->position = _masterPosition;
    particle->originalPosition = _masterPosition;
}

void PSSlaveEmitter::initParticleDirection(PSParticle3D* particle) {
    particle->direction = _masterDirection;
    particle->originalDirection = _masterDirection;
    particle->originalDirectionLength = _masterDirection.length();
    // Only behaviours already attached to the new particle are told which master to follow.
    for (PSBehaviour* behaviour : particle->behaviours) {
        if (behaviour->getBehaviourType() == "Slave") {
            if (auto* slave = dynamic_cast<PSSlaveBehaviour*>(behaviour)) {
                slave->setMasterParticle(_masterParticle);
            }
        }
    }
}

} // namespace engine
