/*
 * Draws a bent strip from the particle system's position to each visual particle that holds a
 * chain. The prepare step builds one billboard chain object with a chain per quota slot, plus a
 * pool of visual data tied to those chains by index; unPrepare takes both down. Emission moves
 * visual data from the free list onto a particle and expiry puts it back. In between, updateRender
 * moves the bend points, then render lays a spline through them, rewrites the chain elements and
 * draws all chains with one call.
 */
#include "engine/scripted-particles/PSBeamRender.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/scripted-particles/PSDynamicAttribute.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRibbonTrailRender.h"

#include <algorithm>
#include <cstdlib>
#include <new>

namespace engine {

namespace {

// The C library's rand() scaled to [0, 1).
float randomUnit() {
    return static_cast<float>(std::rand()) * 4.656612873077393e-10f;
}

} // namespace

// Hiding leaves the elements in the chain and only collapses them to zero width, so the chain
// stays full and its indices need no rebuild.
void PSParticle3DBeamVisualData::setVisible(bool visible, float width) {
    for (size_t i = 0; i < chain->getElementsPerChain(); ++i) {
        ChainElement element = chain->getChainElement(chainIndex, i);
        element.width = visible ? width : 0.0f;
        chain->updateChainElement(chainIndex, i, element);
    }
}

PSBeamRender::PSBeamRender() {
    _followsSystemRotation = true;
}

PSBeamRender* PSBeamRender::create(const std::string& textureFile) {
    return autoreleasedIfInitialised(new (std::nothrow) PSBeamRender(), [&textureFile](PSBeamRender* render) {
        render->_textureFile = textureFile;
        return true;
    });
}

PSBeamRender::~PSBeamRender() {
    if (_particleSystem && _chain) {
        unPrepare();
    }
}

// Copies settings only. The chain, the visual data and the quota stay behind, so the copy has to
// be prepared for its own system before it can draw.
PSBeamRender* PSBeamRender::clone() {
    PSBeamRender* copy = create(_textureFile);
    if (!copy) {
        return nullptr;
    }
    copyAttributesTo(copy);
    copy->setUseVertexColours(_useVertexColours);
    copy->_maxChainElements = _maxChainElements;
    copy->_updateInterval = _updateInterval;
    copy->_deviation = _deviation;
    copy->_numberOfSegments = _numberOfSegments;
    copy->_jump = _jump;
    copy->_texCoordDirection = _texCoordDirection;
    return copy;
}

void PSBeamRender::setUseVertexColours(bool use) {
    _useVertexColours = use;
    if (_chain) {
        _chain->setUseVertexColours(use);
        _chain->setUseTextureCoords(!use);
    }
}

// The clamp protects the fixed arrays in the visual data, which updateRender and render index up
// to this count: a request for 250 is stored as 100.
void PSBeamRender::setNumberOfSegments(size_t count) {
    _numberOfSegments = std::min(count, PSParticle3DBeamVisualData::kMaxSegments);
}

PSParticleSystem3D* PSBeamRender::technique() const {
    return dynamic_cast<PSParticleSystem3D*>(_particleSystem);
}

// Does nothing when a chain already exists, so a repeated call neither registers the listener
// twice nor builds a second pool.
void PSBeamRender::prepare() {
    PSParticleSystem3D* system = technique();
    if (!system || _chain) {
        return;
    }
    system->addListener(this);
    _quota = chainQuota(system->getParticleQuota(), _maxChainElements, "PSBeamRender", &_reportedQuota);
    // The sizes 20 and 1 are placeholders. The setters below give the real ones, and they must run
    // before any element is added because resizing empties every chain.
    _chain = new (std::nothrow) PSBillboardChain(_textureFile, 20, 1, true, true, true);
    if (!_chain) {
        return;
    }
    _chain->setDynamic(true);
    _chain->setChainCount(_quota);
    _chain->setElementsPerChain(_maxChainElements);
    _chain->setTexCoordDirection(_texCoordDirection);
    setUseVertexColours(_useVertexColours);
    _chain->setOtherTexCoordRange(0.0f, 1.0f);
    _chain->setDepthTest(_depthTest);
    _chain->setDepthWrite(_depthWrite);
    const float width = _rendererScale.x * system->getDefaultWidth();
    // Fills each chain completely. Elements are added from the last slot downward, so with 10 per
    // chain the head ends on slot 0 and element j sits in slot j; from then on elements are only
    // overwritten, not added.
    for (size_t i = 0; i < _quota; ++i) {
        for (size_t j = 0; j < _maxChainElements; ++j) {
            _chain->addChainElement(i, ChainElement(Vec3(0.0f, 0.0f, 0.0f), width, 0.0f,
                                                    Vec4(1.0f, 1.0f, 1.0f, 1.0f), Quaternion::identity()));
        }
        auto* visualData = new (std::nothrow) PSParticle3DBeamVisualData(i, _chain);
        if (visualData) {
            // Both lists hold the same pointer, but there is one reference to give up: unPrepare
            // releases through _allVisualData and merely clears the free list.
            _allVisualData.push_back(visualData);
            _freeVisualData.push_back(visualData);
        }
    }
}

void PSBeamRender::unPrepare() {
    PSParticleSystem3D* system = technique();
    if (!system || !_chain) {
        return;
    }
    system->removeListener(this);
    delete _chain;
    _chain = nullptr;
    // Particles kept in the pools must not hold visual data deleted here.
    forgetVisualData(system, std::vector<Ref*>(_allVisualData.begin(), _allVisualData.end()));
    for (PSParticle3DBeamVisualData* visualData : _allVisualData) {
        visualData->release();
    }
    _allVisualData.clear();
    _freeVisualData.clear();
}

// Once the free list is empty, further particles get no visual data; updateRender and render then
// skip them.
void PSBeamRender::particleEmitted(PSParticleSystem3D* particleSystem, PSParticle3D* particle) {
    if (particle->visualData || _freeVisualData.empty() || particle->particleKind != ParticleKind::VISUAL) {
        return;
    }
    PSParticle3DBeamVisualData* visualData = _freeVisualData.back();
    _freeVisualData.pop_back();
    particle->visualData = visualData;
    // Restores the width that particleExpired set to 0 when this chain was last given back.
    visualData->setVisible(true, _rendererScale.x * particleSystem->getDefaultWidth());
}

void PSBeamRender::particleExpired(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* particle) {
    if (!particle->visualData) {
        return;
    }
    auto* visualData = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
    visualData->setVisible(false);
    _freeVisualData.push_back(visualData);
    particle->visualData = nullptr;
}

void PSBeamRender::updateRender(PSParticle3D* particle, float deltaTime, bool /*firstParticle*/) {
    PSParticleSystem3D* system = technique();
    if (!particle->visualData || !system) {
        return;
    }
    auto* visualData = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
    visualData->timeToNextTarget -= deltaTime;
    // The countdown starts at 0, so the first update with a positive time step picks targets at
    // once. Adding the interval instead of assigning it keeps the overshoot: with 0.1 and a
    // countdown of -0.02, the next wait is 0.08.
    if (visualData->timeToNextTarget < 0.0f) {
        const Vec3 end = particle->position - system->getDerivedPosition();
        for (size_t k = 0; k < _numberOfSegments; ++k) {
            const float a = randomUnit();
            const float b = randomUnit();
            const float c = randomUnit();
            const Vec3 random(2.0f * a - 1.0f, 2.0f * b - 1.0f, 2.0f * c - 1.0f);
            Vec3 perpendicular;
            // The cross product with the beam's own direction turns the random vector into a
            // sideways one. Once normalised, its length no longer depends on the random draw, and
            // _deviation alone sets the offset before scaling.
            Vec3::cross(end, random, &perpendicular);
            perpendicular.normalize();
            // Spaces the points evenly and leaves out both ends: two segments give 1/3 and 2/3 of
            // the way.
            const float along = static_cast<float>(k + 1) / static_cast<float>(_numberOfSegments + 1);
            visualData->targetPoints[k] =
                end * along + Vec3(_rendererScale.x * _deviation * perpendicular.x,
                                   _rendererScale.y * _deviation * perpendicular.y,
                                   _rendererScale.z * _deviation * perpendicular.z);
        }
        visualData->timeToNextTarget += _updateInterval;
    }
    for (size_t k = 0; k < _numberOfSegments; ++k) {
        Vec3& point = visualData->segmentPoints[k];
        const Vec3& target = visualData->targetPoints[k];
        // Without jumping, a point covers the fraction deltaTime of its remaining distance, so a
        // step of 0.02 moves it 2 percent of the way and it slows down as it gets closer.
        point = _jump ? target : point + (target - point) * deltaTime;
    }
}

void PSBeamRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    auto* system = dynamic_cast<PSParticleSystem3D*>(particleSystem);
    if (!_isVisible || !_chain || !system || system->getParticlePool().empty()) {
        return;
    }
    const Vec3 base = system->getDerivedPosition();
    for (Particle3D* item : system->getParticlePool().getActiveDataList()) {
        auto* particle = static_cast<PSParticle3D*>(item);
        if (!particle->visualData) {
            continue;
        }
        auto* visualData = static_cast<PSParticle3DBeamVisualData*>(particle->visualData);
        const Vec3 end = particle->position - base;
        // The spline is built relative to the system's position, starting at the origin, because
        // the bend points are stored that way; the base is added back to each sample below.
        PSSpline spline;
        spline.addPoint(Vec3(0.0f, 0.0f, 0.0f));
        for (size_t k = 0; k < _numberOfSegments; ++k) {
            spline.addPoint(visualData->segmentPoints[k]);
        }
        spline.addPoint(end);
        for (size_t j = 0; j < _maxChainElements; ++j) {
            ChainElement element = _chain->getChainElement(visualData->chainIndex, j);
            // Particles without their own dimensions keep the width written when they were
            // emitted.
            if (particle->ownDimensions) {
                element.width = _rendererScale.x * particle->width;
            }
            // The particle programs take positions as they are, without the
            // transform: the beam is placed at the technique here.
            element.position =
                base + spline.interpolate(static_cast<float>(j) / static_cast<float>(_maxChainElements));
            element.colour = particle->colour;
            _chain->updateChainElement(visualData->chainIndex, j, element);
        }
    }
    _chain->render(renderer, transform, system);
}

} // namespace engine
