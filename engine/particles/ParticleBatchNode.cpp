/*
 * Owns the texture atlas that particle systems share and hides single quads in it. The node holds
 * one reference to its atlas, taken in initWithTexture and given up in the destructor.
 */
#include "engine/particles/ParticleBatchNode.h"

#include "engine/renderer/TextureAtlas.h"

#include <new>

namespace engine {

ParticleBatchNode* ParticleBatchNode::createWithTexture(Texture2D* texture, int capacity) {
    auto* node = new (std::nothrow) ParticleBatchNode();
    if (node && node->initWithTexture(texture, capacity)) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

ParticleBatchNode::ParticleBatchNode() = default;

ParticleBatchNode::~ParticleBatchNode() {
    if (_textureAtlas) {
        _textureAtlas->release();
    }
}

bool ParticleBatchNode::initWithTexture(Texture2D* texture, int capacity) {
    // The new atlas is complete before the old one goes, so a failed call leaves a working node as
    // it was.
    auto* atlas = new (std::nothrow) TextureAtlas();
    if (!atlas || !atlas->initWithTexture(texture, capacity)) {
        if (atlas) {
            atlas->release();
        }
        return false;
    }
    if (_textureAtlas) {
        _textureAtlas->release();
    }
    _textureAtlas = atlas;
    return true;
}

Texture2D* ParticleBatchNode::getTexture() const {
    return _textureAtlas ? _textureAtlas->getTexture() : nullptr;
}

void ParticleBatchNode::disableParticle(int particleIndex) {
    if (!_textureAtlas || particleIndex < 0 || particleIndex >= _textureAtlas->getCapacity()) {
        return;
    }
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[particleIndex];
    // Four corners on one point enclose no area. Depth, colours and texture coordinates keep their
    // values.
    for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
        corner->vertices.x = 0.0f;
        corner->vertices.y = 0.0f;
    }
}

} // namespace engine
