/*
 * Builds the vertex data that shows a particle system, one quad per particle, in an array of its
 * own or in a range of a batch node's atlas. Texture coordinates are written when the texture, the
 * rect or the capacity changes, while corners and colours are rewritten by updateParticleQuads
 * from the live particles. Both paths ask targetQuads where to write and do nothing when it gives
 * null. An unbatched system then submits its array in draw, so updateParticleQuads has to run
 * first for the quads to match the particles.
 */
#include "engine/particles/ParticleSystemQuad.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/StringUtils.h"
#include "engine/particles/ParticleBatchNode.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {

namespace {

constexpr float kDegreesToRadians = 0.017453292f;

// c x 255 truncated into a byte; out-of-range channels (a colour that
// overshoots its end value in the last step) are pinned, NaN gives 0.
uint8_t channelByte(float c) {
    const float scaled = c * 255.0f;
    // Negated because comparisons with NaN are false: a plain scaled <= 0 test would let NaN reach
    // the cast below, which is undefined for it. In range the fraction is dropped, so 0.5 gives
    // 127.5 and then 127.
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return scaled >= 255.0f ? 255 : static_cast<uint8_t>(scaled);
}

// Zeroed memory that must be released with std::free. At least one quad is requested, because
// calloc may return null for a zero size and callers take null to mean out of memory.
V3F_C4B_T2F_Quad* allocateQuads(int count) {
    return static_cast<V3F_C4B_T2F_Quad*>(
        std::calloc(static_cast<size_t>(std::max(count, 1)), sizeof(V3F_C4B_T2F_Quad)));
}

// The square of side size centred on position, turned clockwise by rotation degrees.
void placeQuad(V3F_C4B_T2F_Quad& quad, const Vec2& position, float size, float rotation) {
    const float h = size * 0.5f;
    // The rotation formula below turns counter-clockwise for positive angles, hence the minus
    // sign. With rotation 90, c is 0 and s is -1, so the bottom-left corner (-h, -h) lands at (-h,
    // h), the top left.
    const float angle = -(rotation * kDegreesToRadians);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    auto corner = [&](V3F_C4B_T2F& vertex, float ox, float oy) {
        vertex.vertices.x = ox * c - oy * s + position.x;
        vertex.vertices.y = ox * s + oy * c + position.y;
        vertex.vertices.z = 0.0f;
    };
    corner(quad.bl, -h, -h);
    corner(quad.br, h, -h);
    corner(quad.tr, h, h);
    corner(quad.tl, -h, h);
}

} // namespace

ParticleSystemQuad* ParticleSystemQuad::create(const std::string& plistFile) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    if (system && system->initWithFile(plistFile)) {
        system->autorelease();
        return system;
    }
    // A system that failed to initialise was never autoreleased, so it is deleted here directly;
    // delete on null does nothing.
    delete system;
    return nullptr;
}

ParticleSystemQuad* ParticleSystemQuad::createWithTotalParticles(int numberOfParticles) {
    auto* system = new (std::nothrow) ParticleSystemQuad();
    if (system && system->initWithTotalParticles(numberOfParticles)) {
        system->autorelease();
        return system;
    }
    delete system;
    return nullptr;
}

ParticleSystemQuad::ParticleSystemQuad() = default;

ParticleSystemQuad::~ParticleSystemQuad() {
    std::free(_quads);
}

bool ParticleSystemQuad::initWithTotalParticles(int numberOfParticles) {
    if (!ParticleSystem::initWithTotalParticles(numberOfParticles)) {
        return false;
    }
    // Releases the array of an earlier initialisation, so calling this twice does not leak; on the
    // first call the pointer is null and free ignores it.
    std::free(_quads);
    _quads = allocateQuads(numberOfParticles);
    if (!_quads) {
        engine::log("ParticleSystemQuad: room for %d quads could not be had", numberOfParticles);
        return false;
    }
    // The renderer applies the model-view when it batches the quads.
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP));
    return true;
}

std::string ParticleSystemQuad::getDescription() const {
    return StringUtils::format("<ParticleSystemQuad | Tag = %d, Total Particles = %d>", _tag,
                               _totalParticles);
}

void ParticleSystemQuad::setTexture(Texture2D* texture) {
    if (!texture) {
        return;
    }
    setTextureWithRect(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

void ParticleSystemQuad::setTextureWithRect(Texture2D* texture, const Rect& rect) {
    if (!texture) {
        return;
    }
    // The base call is skipped when the GL texture name is unchanged, but the coordinates are
    // still rewritten since the rect may differ. The call is qualified because this class's own
    // setTexture comes back here and would recurse without end.
    if (!_texture || texture->getName() != _texture->getName()) {
        ParticleSystem::setTexture(texture);
    }
    initTexCoordsWithRect(rect);
}

void ParticleSystemQuad::updateTexCoords() {
    if (_texture) {
        initTexCoordsWithRect(Rect(Vec2::ZERO, _texture->getContentSize()));
    }
}

V3F_C4B_T2F_Quad* ParticleSystemQuad::targetQuads() const {
    if (!_batchNode) {
        return _quads;
    }
    TextureAtlas* atlas = _batchNode->getTextureAtlas();
    // The whole range for _totalParticles must fit, not just the live particles: index 10 with 50
    // particles needs a capacity of at least 60.
    if (!atlas || _atlasIndex < 0 ||
        _atlasIndex + static_cast<ssize_t>(_totalParticles) > atlas->getCapacity()) {
        return nullptr;
    }
    return atlas->getQuads() + _atlasIndex;
}

// Scales the rect from points to pixels and divides by the texture's pixel size. At scale 2 on a
// texture 128 pixels wide, a rect at x 16 and 32 wide gives left 32/128 = 0.25 and right 0.25 +
// 64/128 = 0.75.
void ParticleSystemQuad::initTexCoordsWithRect(const Rect& pointRect) {
    const float scale = services().contentScale;
    const Rect rect(pointRect.origin.x * scale, pointRect.origin.y * scale, pointRect.size.width * scale,
                    pointRect.size.height * scale);

    float wide = pointRect.size.width;
    float high = pointRect.size.height;
    if (_texture) {
        wide = static_cast<float>(_texture->getPixelsWide());
        high = static_cast<float>(_texture->getPixelsHigh());
    }

    const float left = rect.origin.x / wide;
    const float right = left + rect.size.width / wide;
    // Texture v grows downwards.
    const float top = rect.origin.y / high;
    const float bottom = top + rect.size.height / high;

    V3F_C4B_T2F_Quad* quads = targetQuads();
    if (!quads) {
        return;
    }
    const int count = std::min(_totalParticles, _allocatedParticles);
    for (int i = 0; i < count; ++i) {
        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.tl.texCoords = Tex2F(left, top);
        quad.bl.texCoords = Tex2F(left, bottom);
        quad.tr.texCoords = Tex2F(right, top);
        quad.br.texCoords = Tex2F(right, bottom);
    }
}

// Fills the first _particleCount quads in two passes, corners and then colours, and leaves the
// texture coordinates as they are.
void ParticleSystemQuad::updateParticleQuads() {
    if (_particleCount <= 0) {
        return;
    }
    V3F_C4B_T2F_Quad* quads = targetQuads();
    if (!quads) {
        return;
    }
    const ParticleData& p = _particleData;
    // The system's own quads stay in node space because draw passes the node's transform along.
    // Batched quads do not go through that draw, so the node's position is added to them here.
    const Vec2 offset = _batchNode ? _position : Vec2::ZERO;

    if (_positionType == PositionType::FREE) {
        // Where the particle was born in the world stays put while the node moves.
        const Mat4 worldToNode = getWorldToNodeTransform();
        Vec3 current(0.0f, 0.0f, 0.0f);
        const Vec2 world = convertToWorldSpace(Vec2::ZERO);
        worldToNode.transformPoint(Vec3(world.x, world.y, 0.0f), &current);
        for (int i = 0; i < _particleCount; ++i) {
            Vec3 start;
            worldToNode.transformPoint(Vec3(p.startPosX[i], p.startPosY[i], 0.0f), &start);
            // Example, unbatched, with a node that only moved from world x 100 to 130: a particle
            // born at 100 with posx 5 has start.x -30 and current.x 0, so it is placed at -25,
            // which is still 105 in the world.
            const Vec2 position(p.posx[i] - ((current.x - start.x) - offset.x),
                                p.posy[i] - ((current.y - start.y) - offset.y));
            placeQuad(quads[i], position, p.size[i], p.rotation[i]);
        }
    } else if (_positionType == PositionType::RELATIVE) {
        // The particle follows the node's parent, not the node.
        const Vec2 current = _position;
        for (int i = 0; i < _particleCount; ++i) {
            // Takes back the node's movement since birth: born with the node at x 10, now at 15,
            // posx 2 gives 2 - 5 = -3, which is 12 in the parent, as before the move.
            const Vec2 position(p.posx[i] - (current.x - p.startPosX[i]) + offset.x,
                                p.posy[i] - (current.y - p.startPosY[i]) + offset.y);
            placeQuad(quads[i], position, p.size[i], p.rotation[i]);
        }
    } else {
        for (int i = 0; i < _particleCount; ++i) {
            placeQuad(quads[i], Vec2(p.posx[i] + offset.x, p.posy[i] + offset.y), p.size[i], p.rotation[i]);
        }
    }

    for (int i = 0; i < _particleCount; ++i) {
        const float a = p.colorA[i];
        // With _opacityModifyRGB the colour is multiplied by alpha before it becomes bytes: red 1
        // at alpha 0.5 is stored as 127, and alpha itself is stored unchanged.
        const float r = _opacityModifyRGB ? p.colorR[i] * a : p.colorR[i];
        const float g = _opacityModifyRGB ? p.colorG[i] * a : p.colorG[i];
        const float b = _opacityModifyRGB ? p.colorB[i] * a : p.colorB[i];
        const Color4B color(channelByte(r), channelByte(g), channelByte(b), channelByte(a));
        V3F_C4B_T2F_Quad& quad = quads[i];
        quad.bl.colors = color;
        quad.br.colors = color;
        quad.tl.colors = color;
        quad.tr.colors = color;
    }
}

void ParticleSystemQuad::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    // A batched system's quads are drawn by its batch node.
    if (_particleCount <= 0 || _batchNode || !_quads) {
        return;
    }
    // The command is a member rather than a local because the renderer receives its address.
    _quadCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _quads, _particleCount,
                      transform, flags);
    renderer->addCommand(&_quadCommand);
}

void ParticleSystemQuad::setTotalParticles(int totalParticles) {
    if (totalParticles > _allocatedParticles) {
        ParticleData grown;
        // Both allocations must succeed before any member changes, so a failure leaves the old
        // arrays and counts in place.
        V3F_C4B_T2F_Quad* quads = grown.init(totalParticles) ? allocateQuads(totalParticles) : nullptr;
        if (!quads) {
            engine::log("ParticleSystemQuad: room for %d particles could not be had; %d kept", totalParticles,
                        _totalParticles);
            return;
        }
        _particleData.swap(grown);
        std::free(_quads);
        _quads = quads;
        _allocatedParticles = totalParticles;
        _totalParticles = totalParticles;
        if (_batchNode) {
            for (int i = 0; i < _totalParticles; ++i) {
                _particleData.atlasIndex[i] = static_cast<unsigned int>(i);
            }
        }
        // The new quads are zeroed, so their texture coordinates must be written again; this
        // covers the whole texture.
        updateTexCoords();
    } else {
        // The arrays are kept when the total fits: after room for 200, asking for 50 lowers only
        // _totalParticles and _allocatedParticles stays 200.
        _totalParticles = totalParticles;
    }
    // Rate times life equals the total: 200 particles with a life of 4 give a rate of 50.
    _emissionRate = static_cast<float>(_totalParticles) / _life;
    resetSystem();
}

void ParticleSystemQuad::setBatchNode(ParticleBatchNode* batchNode) {
    if (_batchNode == batchNode) {
        return;
    }
    // Remembered before the base call replaces it, since the code below needs both the old and the
    // new batch. The base call comes first because targetQuads chooses its array by _batchNode.
    ParticleBatchNode* oldBatch = _batchNode;
    ParticleSystem::setBatchNode(batchNode);

    if (!batchNode) {
        // Leaving the batch: quads of its own again, with the batch's texture.
        std::free(_quads);
        // Sized by the allocated count rather than the current total, so the total can later rise
        // to that count without a new array. It must exist before setTexture, which writes
        // coordinates into it.
        _quads = allocateQuads(_allocatedParticles);
        if (oldBatch) {
            setTexture(oldBatch->getTexture());
        }
    } else if (!oldBatch) {
        // Joining it: the quads move into the batch's atlas.
        if (V3F_C4B_T2F_Quad* target = targetQuads()) {
            if (_quads) {
                // Copies whole quads, so the texture coordinates already set carry over into the
                // atlas. The range holds _totalParticles quads, which bounds the copy.
                std::memcpy(target, _quads,
                            sizeof(V3F_C4B_T2F_Quad) *
                                static_cast<size_t>(std::min(_totalParticles, _allocatedParticles)));
            }
        }
        std::free(_quads);
        _quads = nullptr;
    }
}

} // namespace engine
