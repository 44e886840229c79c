/*
 * Holds what one draw of textured triangles needs and reduces its material to a 32-bit id by which
 * commands can be compared. init stores the geometry pointers and matrix each time, but hashes
 * again only when a part of the material differs from the stored one. useMaterial then puts that
 * state into GL.
 */
#include "engine/renderer/TrianglesCommand.h"

#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

#include <cstring>

namespace engine {

TrianglesCommand::TrianglesCommand() {
    _type = Type::TRIANGLES_COMMAND;
}

TrianglesCommand::~TrianglesCommand() = default;

void TrianglesCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);

    _triangles = triangles;
    if (_triangles.vertCount < 0) {
        _triangles.vertCount = 0;
    }
    if (_triangles.indexCount < 0) {
        _triangles.indexCount = 0;
    }
    // An incomplete last triangle is cut off: 7 indices become 6, and 2 become 0.
    _triangles.indexCount -= _triangles.indexCount % 3;
    _mv = mv;

    if (_textureID != textureID || _blendType.src != blendType.src || _blendType.dst != blendType.dst ||
        _glProgramState != glProgramState) {
        _textureID = textureID;
        _blendType = blendType;
        _glProgramState = glProgramState;
        generateMaterialID();
    }
}

void TrianglesCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                            const BlendFunc& blendType, const Triangles& triangles, const Mat4& mv,
                            uint32_t flags) {
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, triangles, mv, flags);
    _alphaTextureID = texture ? texture->getAlphaTextureName() : 0;
}

void TrianglesCommand::generateMaterialID() {
    // Zero-filled first so that no padding or stale bytes enter the hash.
    unsigned char block[24];
    std::memset(block, 0, sizeof block);
    // Widened to 64 bits so that the copy below has 8 bytes to read where pointers have only 4.
    const uint64_t programState = reinterpret_cast<uintptr_t>(_glProgramState);
    const uint32_t texture = _textureID;
    const uint32_t src = _blendType.src;
    const uint32_t dst = _blendType.dst;
    std::memcpy(block, &programState, 8);
    std::memcpy(block + 8, &texture, 4);
    std::memcpy(block + 12, &src, 4);
    // The fields fill 8 + 4 + 4 + 4 = 20 bytes; the last 4 of the 24 stay zero. The alpha texture
    // is not part of the id.
    std::memcpy(block + 16, &dst, 4);
    _materialID = XXH32(block, sizeof block, 0);
}

void TrianglesCommand::useMaterial() const {
    GLStateCache::bindTexture2D(_textureID);
    // Without an alpha texture, unit 1 keeps whatever was bound there.
    if (_alphaTextureID != 0) {
        GLStateCache::bindTexture2DN(1, _alphaTextureID);
    }
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
}

} // namespace engine
