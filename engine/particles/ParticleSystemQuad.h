#pragma once

#include "engine/math/Geometry.h"
#include "engine/foundation/Types.h"
#include "engine/particles/ParticleSystem.h"
#include "engine/renderer/QuadCommand.h"

#include <string>

namespace engine {

// The 2-D particle system that draws: one textured quad per particle,
// rebuilt for the live particles after every step and handed to the
// renderer with one quad command a frame, whatever the particle count.
class ParticleSystemQuad : public ParticleSystem {
public:
    // A system from a particle property list; null when it cannot be read.
    static ParticleSystemQuad* create(const std::string& plistFile);
    // A system configured by code, with room for numberOfParticles.
    static ParticleSystemQuad* createWithTotalParticles(int numberOfParticles);

    bool initWithTotalParticles(int numberOfParticles) override;

    // The whole texture; a null texture is ignored.
    void setTexture(Texture2D* texture) override;
    // A part of the texture, in points.
    void setTextureWithRect(Texture2D* texture, const Rect& rect);
    // The texture coordinates of every quad for the whole texture.
    void updateTexCoords();

    void setBatchNode(ParticleBatchNode* batchNode) override;
    // Makes room for more particles when needed (keeping the old room and
    // total when it cannot be had), sets the emission rate to the new total
    // over the life and restarts the system.
    void setTotalParticles(int totalParticles) override;

    void updateParticleQuads() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // "<ParticleSystemQuad | Tag = %d, Total Particles = %d>"
    std::string getDescription() const override;

protected:
    ParticleSystemQuad();
    ~ParticleSystemQuad() override;

    void initTexCoordsWithRect(const Rect& rect);
    // The quads this system writes: its own, or its range of the batch atlas
    // (null when that range does not fit the atlas).
    V3F_C4B_T2F_Quad* targetQuads() const;

    V3F_C4B_T2F_Quad* _quads = nullptr;
    QuadCommand _quadCommand;
};

} // namespace engine
