/*
 * Gives the particles of a technique ribbon trails by pairing each particle with a scene node and
 * one chain of a shared PSRibbonTrail. prepare builds the trail, a root node and a fixed set of
 * visual data records; render lends free records to active particles, moves their nodes and draws
 * the whole trail; particleExpired detaches a node from the trail; unPrepare takes everything
 * down. A particle is left its record until then, so the number of records limits how many
 * particles can have trails. The option setters only store values, which prepare hands to the
 * trail when it builds it.
 */
#include "engine/scripted-particles/PSRibbonTrailRender.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Node.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"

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

void forgetVisualData(PSParticleSystem3D* particleSystem, const std::vector<Ref*>& owned) {
    if (!particleSystem || owned.empty()) {
        return;
    }
    // Active and free particles are both searched, because an expired particle can still hold its
    // record when it is back in the free list. Only pointers found in the owned list are cleared,
    // so data that another renderer attached stays.
    auto forget = [&owned](const ParticlePool::List& particles) {
        for (Particle3D* item : particles) {
            auto* particle = static_cast<PSParticle3D*>(item);
            if (particle->visualData &&
                std::find(owned.begin(), owned.end(), particle->visualData) != owned.end()) {
                particle->visualData = nullptr;
            }
        }
    };
    auto forgetPool = [&forget](const ParticlePool& pool) {
        forget(pool.getActiveDataList());
        forget(pool.getFreeDataList());
    };
    forgetPool(particleSystem->getParticlePool());
    for (const auto& entry : particleSystem->getEmittedEmitterPools()) {
        forgetPool(entry.second);
    }
    for (const auto& entry : particleSystem->getEmittedTechniquePools()) {
        forgetPool(entry.second);
    }
}

size_t chainQuota(size_t quota, size_t elementsPerChain, const char* kind, bool* reported) {
    // Zero elements returns early, which also keeps the division below from dividing by zero. That
    // division rounds down, so the cut count times elementsPerChain never exceeds kMaxSlots: if
    // there were 100 slots, chains of 30 elements would allow 3 particles and use 90.
    if (elementsPerChain == 0 || quota * elementsPerChain <= PSBillboardChain::kMaxSlots) {
        return quota;
    }
    const size_t most = PSBillboardChain::kMaxSlots / elementsPerChain;
    if (!*reported) {
        log("%s: a quota of %zu particles with %zu elements each is more than 16-bit indices address; %zu are "
            "drawn",
            kind, quota, elementsPerChain, most);
        *reported = true;
    }
    return most;
}

void PSRibbonTrailVisualData::setVisible(bool visible) {
    // The attached flag makes addNode and removeNode take turns, so the trail gets a node once and
    // is asked to drop only a node it was given.
    if (!visible && attached) {
        trail->removeNode(node);
        attached = false;
    } else if (visible && !attached) {
        trail->addNode(node);
        attached = true;
    }
}

PSRibbonTrailRender* PSRibbonTrailRender::create(const std::string& textureFile) {
    return autoreleasedIfInitialised(new (std::nothrow) PSRibbonTrailRender(),
                                     [&textureFile](PSRibbonTrailRender* render) {
                                         render->_textureFile = textureFile;
                                         return true;
                                     });
}

PSRibbonTrailRender::~PSRibbonTrailRender() {
    if (_particleSystem && _trail) {
        unPrepare();
    }
}

PSRibbonTrailRender* PSRibbonTrailRender::clone() {
    PSRibbonTrailRender* copy = create(_textureFile);
    if (!copy) {
        return nullptr;
    }
    copyAttributesTo(copy);
    copy->_useVertexColours = _useVertexColours;
    copy->_maxChainElements = _maxChainElements;
    copy->_trailLength = _trailLength;
    copy->_trailWidth = _trailWidth;
    copy->_randomInitialColour = _randomInitialColour;
    copy->_initialColour = _initialColour;
    copy->_colourChange = _colourChange;
    copy->_lengthSet = true;
    copy->_widthSet = true;
    return copy;
}

void PSRibbonTrailRender::setTrailLength(float length) {
    _trailLength = length;
    _lengthSet = true;
}

void PSRibbonTrailRender::setTrailWidth(float width) {
    _trailWidth = width;
    _widthSet = true;
}

PSParticleSystem3D* PSRibbonTrailRender::technique() const {
    return dynamic_cast<PSParticleSystem3D*>(_particleSystem);
}

void PSRibbonTrailRender::prepare() {
    PSParticleSystem3D* system = technique();
    if (!system) {
        return;
    }
    system->addListener(this);
    _quota = chainQuota(system->getParticleQuota(), _maxChainElements, "PSRibbonTrailRender", &_reportedQuota);
    if (!_trailRoot) {
        // The root is made a sibling of the system, so the system's own transform does not act on
        // nodes that are placed at particle positions.
        Node* parent = system->getParent();
        if (!parent) {
            return;
        }
        _trailRoot = Node::create();
        // Held while the trails live: the root outlasts its parent's tear-down.
        _trailRoot->retain();
        parent->addChild(_trailRoot);
    }
    if (_trail) {
        return;
    }
    _trail = new (std::nothrow) PSRibbonTrail(_textureFile, 20, 1, true, true);
    if (!_trail) {
        return;
    }
    _trail->setChainCount(_quota);
    _trail->setElementsPerChain(_maxChainElements);
    // The vertical scale applies to the length and the horizontal one to the width: a set length
    // of 400 with a scale.y of 2 gives 800. A size that was never set comes from the technique's
    // default height or width.
    _trail->setTrailLength(_rendererScale.y * (_lengthSet ? _trailLength : system->getDefaultHeight()));
    _trail->setUseVertexColours(_useVertexColours);
    for (size_t i = 0; i < _quota; ++i) {
        Node* node = Node::create();
        _trailRoot->addChild(node);
        // The new record's first reference belongs to _allVisualData and is released in unPrepare;
        // _freeVisualData only borrows the pointer. If the allocation fails, chain i stays without
        // a record and no particle can take it.
        auto* visualData = new (std::nothrow) PSRibbonTrailVisualData(node, _trail, i);
        if (!visualData) {
            continue;
        }
        _allVisualData.push_back(visualData);
        _freeVisualData.push_back(visualData);
        if (_randomInitialColour) {
            const float r = randomUnit();
            const float g = randomUnit();
            const float b = randomUnit();
            _trail->setInitialColour(i, r, g, b, 1.0f);
        } else {
            _trail->setInitialColour(i, _initialColour);
        }
        _trail->setColourChange(i, _colourChange);
        _trail->setInitialWidth(i, _rendererScale.x * (_widthSet ? _trailWidth : system->getDefaultWidth()));
    }
    // The nodes carry the particles' own positions, which the particle
    // programs draw as they are: converting them into the root's space
    // would move the trails away from their particles whenever the system
    // is not at the origin. So no reference node is set.
    _trail->setDepthTest(_depthTest);
    _trail->setDepthWrite(_depthWrite);
}

void PSRibbonTrailRender::unPrepare() {
    PSParticleSystem3D* system = technique();
    if (!system || !_trail || !_trailRoot) {
        return;
    }
    system->removeListener(this);
    _trail->setReferenceNode(nullptr);
    // The trail goes first while the records still point at it, so setVisible must not be called
    // on them from here on.
    delete _trail;
    _trail = nullptr;
    // Particles kept in the pools must not hold visual data deleted here.
    forgetVisualData(system, std::vector<Ref*>(_allVisualData.begin(), _allVisualData.end()));
    for (PSRibbonTrailVisualData* visualData : _allVisualData) {
        visualData->release();
    }
    _allVisualData.clear();
    _freeVisualData.clear();
    // Dropping the children lets go of the per-particle nodes, and the release at the end gives
    // back the reference taken in prepare. Clearing the pointer makes a later prepare build a new
    // root.
    _trailRoot->removeAllChildren();
    if (_trailRoot->getParent()) {
        _trailRoot->getParent()->removeChild(_trailRoot, true);
    }
    _trailRoot->release();
    _trailRoot = nullptr;
}

void PSRibbonTrailRender::attach(const ParticlePool::List& particles, bool visualPool) {
    for (Particle3D* item : particles) {
        auto* particle = static_cast<PSParticle3D*>(item);
        // Records are taken from the back: with a quota of 3 the first particles get chains 2, 1
        // and 0, and a fourth finds none and goes without a trail. A particle that already has a
        // record keeps it.
        if (!particle->visualData && !_freeVisualData.empty()) {
            particle->visualData = _freeVisualData.back();
            _freeVisualData.pop_back();
        }
        auto* visualData = static_cast<PSRibbonTrailVisualData*>(particle->visualData);
        if (!visualData) {
            continue;
        }
        // The node is moved before it is shown, so it is already at the particle's position when
        // addNode runs.
        visualData->node->setPosition3D(particle->position);
        if (visualPool && particle->ownDimensions) {
            _trail->setInitialWidth(visualData->index, particle->width);
        }
        visualData->setVisible(true);
    }
}

void PSRibbonTrailRender::render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) {
    auto* system = dynamic_cast<PSParticleSystem3D*>(particleSystem);
    if (!_isVisible || !_trail || !system) {
        return;
    }
    bool any = false;
    const ParticlePool& visual = system->getParticlePool();
    if (!visual.empty()) {
        attach(visual.getActiveDataList(), true);
        any = true;
    }
    for (const auto& entry : system->getEmittedEmitterPools()) {
        attach(entry.second.getActiveDataList(), false);
        any = true;
    }
    for (const auto& entry : system->getEmittedTechniquePools()) {
        attach(entry.second.getActiveDataList(), false);
        any = true;
    }
    if (any) {
        _trail->render(renderer, transform, system);
    }
}

void PSRibbonTrailRender::updateRender(PSParticle3D* /*particle*/, float deltaTime, bool firstParticle) {
    // The technique calls this for every particle. The fading accumulator
    // advances every call; the nodes, which only the draw moves, drive their
    // chains at the first particle of a pool: later calls in the same frame
    // would find them where they were.
    if (_trail) {
        _trail->update(deltaTime, firstParticle);
    }
}

void PSRibbonTrailRender::particleEmitted(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* /*particle*/) {}

void PSRibbonTrailRender::particleExpired(PSParticleSystem3D* /*particleSystem*/, PSParticle3D* particle) {
    // Only the node is detached. The record stays in visualData, so if the particle becomes active
    // again with it, attach shows the same chain at the new position.
    if (particle->visualData) {
        static_cast<PSRibbonTrailVisualData*>(particle->visualData)->setVisible(false);
    }
}

void PSRibbonTrailRender::notifyRescaled(const Vec3& scale) {
    // Kept even when no trail exists yet, since prepare multiplies the length and width by it.
    _rendererScale = scale;
    if (_trail) {
        _trail->setTrailLength(scale.y * _trailLength);
        for (size_t i = 0; i < _trail->getChainCount(); ++i) {
            _trail->setInitialWidth(i, scale.x * _trailWidth);
        }
    }
}

} // namespace engine
