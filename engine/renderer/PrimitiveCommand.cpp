/*
 * Draws one primitive with its own texture, blend function and program state. init only stores
 * these; execute sets them in GL before the draw, then adds to the renderer's statistics. A null
 * primitive changes no GL state and counts nothing.
 */
#include "engine/renderer/PrimitiveCommand.h"

#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Primitive.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/EngineServices.h"

#include <algorithm>

namespace engine {

PrimitiveCommand::PrimitiveCommand() {
    // Renderer::processRenderCommand picks its cast by this tag, so it must match the class.
    _type = Type::PRIMITIVE_COMMAND;
}

PrimitiveCommand::~PrimitiveCommand() = default;

void PrimitiveCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                            const BlendFunc& blendType, Primitive* primitive, const Mat4& mv,
                            uint32_t flags) {
    RenderCommand::init(globalOrder, mv, flags);
    _textureID = textureID;
    _glProgramState = glProgramState;
    _blendType = blendType;
    _primitive = primitive;
    _mv = mv;
}

void PrimitiveCommand::execute() const {
    execute(*services().renderer);
}

void PrimitiveCommand::execute(Renderer& renderer) const {
    if (!_primitive) {
        return;
    }
    GLStateCache::bindTexture2D(_textureID);
    GLStateCache::setBlendFunc(_blendType.src, _blendType.dst);
    if (_glProgramState) {
        _glProgramState->apply(_mv);
    }
    _primitive->draw();
    renderer.addDrawCalls(1);
    // A negative count becomes 0 here; cast directly to size_t it would be huge.
    renderer.addDrawnVertices(static_cast<size_t>(std::max(_primitive->getCount(), 0)));
}

} // namespace engine
