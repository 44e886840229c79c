#pragma once

#include "engine/particles/ParticleSystemQuad.h"

namespace engine {

class Texture2D;

// A short radial burst from the centre of the window: every particle is
// emitted within 0.1 s, flies out at 70 +/- 40 points a second and fades
// from red towards grey over 3 to 7 seconds. Drawn with a soft round
// texture made in code.
class ParticleExplosion : public ParticleSystemQuad {
public:
    // 700 particles.
    static ParticleExplosion* create();
    static ParticleExplosion* createWithTotalParticles(int numberOfParticles);

    bool init() override;
    bool initWithTotalParticles(int numberOfParticles) override;

    // The soft round 32 x 32 texture of the ready-made effects, from the
    // texture cache ("/__firePngData"), made on first use; null when it
    // cannot be made.
    static Texture2D* getDefaultTexture();

protected:
    ParticleExplosion() = default;
};

} // namespace engine
