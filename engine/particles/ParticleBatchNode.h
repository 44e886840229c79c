#pragma once

#include "engine/scene/Node.h"

namespace engine {

class Texture2D;
class TextureAtlas;

// A node owning one texture atlas whose quads particle systems of that
// texture write into (from their atlas index on), to be drawn together.
// What particle systems need of it: the atlas, its texture, and hiding one
// quad when its particle dies.
class ParticleBatchNode : public Node {
public:
    static constexpr int DEFAULT_CAPACITY = 500;

    // An autoreleased batch node with room for capacity quads; null when the
    // atlas cannot be made.
    static ParticleBatchNode* createWithTexture(Texture2D* texture, int capacity = DEFAULT_CAPACITY);
    bool initWithTexture(Texture2D* texture, int capacity);

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    Texture2D* getTexture() const;

    // Collapses the quad at that atlas index to the origin, so that nothing
    // of it is drawn; an index outside the atlas is ignored.
    void disableParticle(int particleIndex);

protected:
    ParticleBatchNode();
    ~ParticleBatchNode() override;

    TextureAtlas* _textureAtlas = nullptr;
};

} // namespace engine
