#pragma once
// The renderer that draws a flickering beam from the technique's position
// to every visual particle: a strip bent through a few points that jump to
// new random offsets at a fixed interval and glide toward them in between.
// All beams are chains of one billboard chain, drawn in one call.
// Depends on: PSRender, PSBillboardChain, PSSpline, the technique.

#include "engine/scripted-particles/PSBillboardChain.h"
#include "engine/scripted-particles/PSRender.h"

#include <array>
#include <string>
#include <vector>

namespace engine {

class PSParticleSystem3D;

class PSParticle3DBeamVisualData : public Ref {
public:
    // The points a beam holds between its ends.
    static constexpr size_t kMaxSegments = 100;

    PSParticle3DBeamVisualData(size_t index, PSBillboardChain* chain) : chainIndex(index), chain(chain) {}
    // Every element of the beam gets width when visible, 0 otherwise.
    void setVisible(bool visible, float width = 0.0f);

    size_t chainIndex;
    std::array<Vec3, kMaxSegments> segmentPoints{};
    std::array<Vec3, kMaxSegments> targetPoints{};
    float timeToNextTarget = 0.0f;
    PSBillboardChain* chain;
};

class PSBeamRender : public PSRender, public PSListener {
public:
    static PSBeamRender* create(const std::string& textureFile = "");
    ~PSBeamRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    void prepare() override;
    void unPrepare() override;
    void updateRender(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    PSBeamRender* clone() override;

    void particleEmitted(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;

    // Colours from the particles, then without texture coordinates.
    void setUseVertexColours(bool use);
    bool isUseVertexColours() const { return _useVertexColours; }
    void setMaxChainElements(size_t count) { _maxChainElements = count; }
    size_t getMaxChainElements() const { return _maxChainElements; }
    void setUpdateInterval(float interval) { _updateInterval = interval; }
    float getUpdateInterval() const { return _updateInterval; }
    void setDeviation(float deviation) { _deviation = deviation; }
    float getDeviation() const { return _deviation; }
    // At most the points a beam holds.
    void setNumberOfSegments(size_t count);
    size_t getNumberOfSegments() const { return _numberOfSegments; }
    void setJump(bool jump) { _jump = jump; }
    bool isJump() const { return _jump; }
    void setTexCoordDirection(PSBillboardChain::TexCoordDirection direction) { _texCoordDirection = direction; }
    PSBillboardChain::TexCoordDirection getTexCoordDirection() const { return _texCoordDirection; }

    PSBillboardChain* getChain() const { return _chain; }
    const std::vector<PSParticle3DBeamVisualData*>& getAllVisualData() const { return _allVisualData; }
    const std::vector<PSParticle3DBeamVisualData*>& getFreeVisualData() const { return _freeVisualData; }

protected:
    PSBeamRender();

private:
    PSParticleSystem3D* technique() const;

    std::string _textureFile;
    PSBillboardChain* _chain = nullptr;
    std::vector<PSParticle3DBeamVisualData*> _allVisualData;
    std::vector<PSParticle3DBeamVisualData*> _freeVisualData;
    size_t _quota = 0;
    bool _useVertexColours = false;
    size_t _maxChainElements = 10;
    float _updateInterval = 0.1f;
    float _deviation = 300.0f;
    size_t _numberOfSegments = 2;
    bool _jump = false;
    PSBillboardChain::TexCoordDirection _texCoordDirection = PSBillboardChain::TexCoordDirection::V;
    bool _reportedQuota = false;
};

} // namespace engine
