#pragma once
// The renderers that give each visual particle a solid shape: a model
// (one pooled 3-D sprite per quota slot), a textured box, or a UV sphere.
// The box and sphere build their vertices like the billboards and draw in
// one mesh command; the model renderer visits its sprites.
// Depends on: PSRender, the 3-D sprite (model renderer).

#include "engine/scripted-particles/PSRender.h"

#include <string>
#include <vector>

namespace engine {

class Node;
class Sprite3D;

class PSParticle3DModelRender : public PSRender {
public:
    static PSParticle3DModelRender* create(const std::string& modelFile, const std::string& textureFile = "");
    ~PSParticle3DModelRender() override;

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    // Drops the sprites; the next frame makes them again.
    void reset() override;
    PSParticle3DModelRender* clone() override;

    const std::vector<Sprite3D*>& getSprites() const { return _sprites; }
    const std::string& getModelFile() const { return _modelFile; }
    const std::string& getTextureFile() const { return _textureFile; }
    // Extent of the first sprite's bounding box.
    const Vec3& getSpriteSize() const { return _spriteSize; }

protected:
    PSParticle3DModelRender();

private:
    // One sprite per quota slot that loads; false when none does.
    bool makeSprites(unsigned int quota, const BlendFunc& blend);
    void releaseSprites();

    std::vector<Sprite3D*> _sprites;
    // One parent a sprite, carrying the particle's transform: the sprite's
    // own world box (what the camera culls by) is then where it is drawn.
    std::vector<Node*> _holders;
    std::string _modelFile;
    std::string _textureFile;
    Vec3 _spriteSize;
};

class PSParticle3DBoxRender : public PSParticle3DEntityRender {
public:
    // 36 indices a box: 16-bit index positions hold this many boxes.
    static constexpr unsigned int kMaxBoxes = 1820;

    static PSParticle3DBoxRender* create(const std::string& textureFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    PSParticle3DBoxRender* clone() override;

protected:
    PSParticle3DBoxRender() = default;

private:
    bool _reportedQuota = false;
};

class PSSphereRender : public PSParticle3DEntityRender {
public:
    // 1,632 indices a default sphere: 16-bit index positions hold this many.
    static constexpr unsigned int kMaxSpheres = 40;

    static PSSphereRender* create(const std::string& textureFile = "");

    void render(Renderer* renderer, const Mat4& transform, ParticleSystem3D* particleSystem) override;
    PSSphereRender* clone() override;

    unsigned short getRingCount() const { return _ringCount; }
    unsigned short getSegmentCount() const { return _segmentCount; }
    size_t verticesPerSphere() const { return static_cast<size_t>(_ringCount + 1) * (_segmentCount + 1); }
    size_t indicesPerSphere() const { return static_cast<size_t>(_ringCount) * (_segmentCount + 1) * 6; }
    const std::vector<ParticleVertex>& getSphereTemplate() const { return _sphereTemplate; }

protected:
    PSSphereRender() = default;

private:
    // Unit-sphere vertices for every slot, and their indices into _indices.
    void buildTemplate(unsigned int quota);

    unsigned short _ringCount = 16;
    unsigned short _segmentCount = 16;
    std::vector<ParticleVertex> _sphereTemplate;
    bool _reportedQuota = false;
};

} // namespace engine
