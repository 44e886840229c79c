/*
 * init records what one atlas draw needs and execute issues it, binding the program before setting
 * its uniforms. The quads stay in the atlas, so those drawn are the ones it holds when execute
 * runs.
 */
#include "engine/renderer/BatchCommand.h"

#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"

namespace engine {

BatchCommand::BatchCommand() {
    _type = Type::BATCH_COMMAND;
}

BatchCommand::~BatchCommand() = default;

void BatchCommand::init(float globalZOrder, GLProgram* shader, const BlendFunc& blendType,
                        TextureAtlas* textureAtlas, const Mat4& modelViewTransform, uint32_t flags) {
    RenderCommand::init(globalZOrder, modelViewTransform, flags);
    Texture2D* texture = textureAtlas ? textureAtlas->getTexture() : nullptr;
    // Name 0 stands for a missing atlas or texture.
    _textureID = texture ? texture->getName() : 0;
    _shader = shader;
    _blendType = blendType;
    _textureAtlas = textureAtlas;
    _mv = modelViewTransform;
}

void BatchCommand::execute() {
    // Covers a command that was never initialised, whose pointers are still null.
    if (!_shader || !_textureAtlas) {
        return;
    }
    _shader->use();
    _shader->setUniformsForBuiltins(_mv);
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    _textureAtlas->drawQuads();
}

} // namespace engine
