#pragma once
// The renderer that draws a ribbon trail behind every visual particle: each
// particle gets a scene node under a root beside the system and a chain of
// one trail that follows the node; all trails draw in one call.
// Depends on: PSRender, PSBillboardChain (PSRibbonTrail), the technique.

#include "engine/scripted-particles/PSBillboardChain.h"
#include "engine/scripted-particles/PSRender.h"

#include <string>
#include <vector>

namespace engine {

class Node;
class PSParticleSystem3D;

// Which node and chain a particle drives; kept in the particle's visual data.
class PSRibbonTrailVisualData : public Ref {
public:
    PSRibbonTrailVisualData(Node* node, PSRibbonTrail* trail, size_t index)
        : node(node), trail(trail), index(index) {}
    // Follows the node while visible; a repeated call changes nothing.
    virtual void setVisible(bool visible);

    Node* node;
    bool attached = false;
    PSRibbonTrail* trail;
    size_t index;
};

class PSRibbonTrailRender : public PSRender, public PSListener {
public:
    static PSRibbonTrailRender* create(const std::string& textureFile = "");
    ~PSRibbonTrailRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    void notifyRescaled(const Vec3& scale) override;
    void prepare() override;
    void unPrepare() override;
    // Runs the trail's frame: the technique calls it for every particle; the
    // nodes drive their chains at the first particle of a pool.
    void updateRender(PSParticle3D* particle, float deltaTime, bool firstParticle) override;
    PSRibbonTrailRender* clone() override;

    void particleEmitted(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;
    void particleExpired(PSParticleSystem3D* particleSystem, PSParticle3D* particle) override;

    void setUseVertexColours(bool use) { _useVertexColours = use; }
    bool isUseVertexColours() const { return _useVertexColours; }
    void setMaxChainElements(size_t count) { _maxChainElements = count; }
    size_t getMaxChainElements() const { return _maxChainElements; }
    void setTrailLength(float length);
    float getTrailLength() const { return _trailLength; }
    void setTrailWidth(float width);
    float getTrailWidth() const { return _trailWidth; }
    void setRandomInitialColour(bool random) { _randomInitialColour = random; }
    bool isRandomInitialColour() const { return _randomInitialColour; }
    void setInitialColour(const Vec4& colour) { _initialColour = colour; }
    const Vec4& getInitialColour() const { return _initialColour; }
    void setColourChange(const Vec4& change) { _colourChange = change; }
    const Vec4& getColourChange() const { return _colourChange; }

    PSRibbonTrail* getTrail() const { return _trail; }
    Node* getTrailRoot() const { return _trailRoot; }
    size_t getQuota() const { return _quota; }
    const std::vector<PSRibbonTrailVisualData*>& getAllVisualData() const { return _allVisualData; }
    const std::vector<PSRibbonTrailVisualData*>& getFreeVisualData() const { return _freeVisualData; }

protected:
    PSRibbonTrailRender() = default;

private:
    PSParticleSystem3D* technique() const;
    void attach(const ParticlePool::List& particles, bool visualPool);

    std::vector<PSRibbonTrailVisualData*> _allVisualData;
    std::vector<PSRibbonTrailVisualData*> _freeVisualData;
    size_t _quota = 0;
    PSRibbonTrail* _trail = nullptr;
    bool _useVertexColours = true;
    size_t _maxChainElements = 10;
    float _trailLength = 400.0f;
    float _trailWidth = 5.0f;
    bool _randomInitialColour = true;
    bool _lengthSet = false;
    bool _widthSet = false;
    Vec4 _initialColour{1.0f, 1.0f, 1.0f, 1.0f};
    Vec4 _colourChange{0.5f, 0.5f, 0.5f, 0.5f};
    Node* _trailRoot = nullptr;
    std::string _textureFile;
    bool _reportedQuota = false;
};

// Forgets visual data of ours that particles of the system still hold, so
// that none points at an object being deleted.
void forgetVisualData(PSParticleSystem3D* particleSystem, const std::vector<Ref*>& owned);
// The most particles chains of elementsPerChain can serve, with one log
// line the first time a quota is cut.
size_t chainQuota(size_t quota, size_t elementsPerChain, const char* kind, bool* reported);

} // namespace engine
