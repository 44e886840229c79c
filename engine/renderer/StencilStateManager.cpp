/*
 * Clips drawing by giving each nested clipping its own stencil bit. onBeforeVisit claims the next
 * level in the shared s_layer, saves GL's stencil and depth-write state in the members and
 * prepares the shape's writes; onAfterDrawStencil turns the stencil into a test for the content,
 * and onAfterVisit puts the stencil state back and gives up the level. Because the saved state
 * lives in the object, a manager must not be nested inside itself; a second onBeforeVisit would
 * overwrite it.
 */
#include "engine/renderer/StencilStateManager.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/Types.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/MatrixStack.h"
#include "engine/renderer/RenderState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/EngineServices.h"

#include <string>

namespace engine {

namespace {

// Shared by all managers, since the bits belong to the GL buffer and not to an object. The
// outermost clipping raises it to 0 and so gets bit 0.
GLint s_layer = -1;

GLenum getEnum(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return static_cast<GLenum>(value);
}

// Passes the value to the default state block too, when there is one, so that RenderState hears of
// a change made directly in GL.
void setDepthWrite(GLboolean enabled) {
    glDepthMask(enabled);
    if (RenderState::StateBlock* state = RenderState::StateBlock::_defaultState) {
        state->setDepthWrite(enabled != GL_FALSE);
    }
}

} // namespace

StencilStateManager::StencilStateManager() = default;

int StencilStateManager::getCurrentLayer() {
    return s_layer;
}

void StencilStateManager::onBeforeVisit() {
    ++s_layer;

    GLint stencilBits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &stencilBits);
    // With 8 stencil bits, levels 0 to 7 get a bit and level 8 does not. The limit of 31 keeps 1
    // << s_layer within a positive GLint.
    _hasLayerBit = s_layer < stencilBits && s_layer < 31;
    GLint layerBit = 0;
    if (_hasLayerBit) {
        layerBit = 1 << s_layer;
        // At level 2 the bit is 4 and the mask is 4 | 3 = 7, which covers levels 0, 1 and 2.
        _maskLayerLE = layerBit | (layerBit - 1);
    } else {
        // Every bit belongs to an enclosing level.
        _maskLayerLE = stencilBits >= 31 ? 0x7FFFFFFF : (1 << stencilBits) - 1;
        if (!_reportedTooDeep) {
            engine::log("StencilStateManager: clipping nested %d deep, but the stencil buffer has %d bits; "
                        "the enclosing clippings alone apply",
                        s_layer + 1, static_cast<int>(stencilBits));
            _reportedTooDeep = true;
        }
    }

    // These reads must come before the calls below, which overwrite the same state.
    _currentStencilEnabled = glIsEnabled(GL_STENCIL_TEST);
    _currentStencilWriteMask = getEnum(GL_STENCIL_WRITEMASK);
    _currentStencilFunc = getEnum(GL_STENCIL_FUNC);
    glGetIntegerv(GL_STENCIL_REF, &_currentStencilRef);
    _currentStencilValueMask = getEnum(GL_STENCIL_VALUE_MASK);
    _currentStencilFail = getEnum(GL_STENCIL_FAIL);
    _currentStencilPassDepthFail = getEnum(GL_STENCIL_PASS_DEPTH_FAIL);
    _currentStencilPassDepthPass = getEnum(GL_STENCIL_PASS_DEPTH_PASS);

    glEnable(GL_STENCIL_TEST);
    // Only this level's bit may change.
    glStencilMask(static_cast<GLuint>(layerBit));

    // The shape must never hide what is drawn after it.
    glGetBooleanv(GL_DEPTH_WRITEMASK, &_currentDepthWriteMask);
    setDepthWrite(GL_FALSE);

    if (_hasLayerBit) {
        // Clear this level's bit over the whole viewport (set it, inverted).
        glStencilFunc(GL_NEVER, layerBit, static_cast<GLuint>(layerBit));
        // GL_NEVER fails each fragment, so the first operation alone takes effect. GL_REPLACE
        // writes the reference value, layerBit, and the write mask leaves the enclosing levels'
        // bits as they were.
        glStencilOp(_inverted ? GL_REPLACE : GL_ZERO, GL_KEEP, GL_KEEP);
        drawFullScreenQuadClearStencil();
    }

    // The shape sets the bit (clears it, inverted) wherever it covers and
    // draws no colour.
    glStencilFunc(GL_NEVER, layerBit, static_cast<GLuint>(layerBit));
    glStencilOp(_inverted ? GL_ZERO : GL_REPLACE, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterDrawStencil() {
    // Depth writing comes back here and not in onAfterVisit, because the content needs it.
    setDepthWrite(_currentDepthWriteMask);
    // Content only where this level's bit and every enclosing level's are set.
    glStencilFunc(GL_EQUAL, _maskLayerLE, static_cast<GLuint>(_maskLayerLE));
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
}

void StencilStateManager::onAfterVisit() {
    glStencilFunc(_currentStencilFunc, _currentStencilRef, _currentStencilValueMask);
    glStencilOp(_currentStencilFail, _currentStencilPassDepthFail, _currentStencilPassDepthPass);
    glStencilMask(_currentStencilWriteMask);
    if (!_currentStencilEnabled) {
        glDisable(GL_STENCIL_TEST);
    }
    // Frees the bit for the next clipping at this depth.
    --s_layer;
}

void StencilStateManager::drawFullScreenQuadClearStencil() {
    const EngineServices& engine = services();
    MatrixStack* matrices = engine.matrixStack;
    // With both matrices at identity, corners at -1 and 1 are clip coordinates, so the quad fills
    // the viewport whatever the camera.
    matrices->push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    matrices->loadIdentity(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    matrices->push(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    matrices->loadIdentity(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);

    // A key made once: the name is too long to be built every frame without
    // an allocation.
    static const std::string kProgramKey = GLProgram::SHADER_NAME_POSITION_U_COLOR;
    if (GLProgram* program = GLProgramCache::getInstance()->getGLProgram(kProgramKey)) {
        static const Vec2 kCorners[] = {Vec2(-1.0f, -1.0f), Vec2(1.0f, -1.0f), Vec2(1.0f, 1.0f),
                                        Vec2(-1.0f, 1.0f)};
        const Color4F white(1.0f, 1.0f, 1.0f, 1.0f);
        program->use();
        // Must follow the identity loads, so that the matrices sent to the program are those.
        program->setUniformsForBuiltins();
        if (const Uniform* color = program->getUniform("u_color")) {
            program->setUniformLocationWith4fv(color->location, &white.r, 1);
        }
        // kCorners is client memory. With a buffer bound, GL would take its address as an offset
        // into that buffer.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLStateCache::enableVertexAttribs(GLStateCache::VERTEX_ATTRIB_FLAG_POSITION);
        glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kCorners);
        glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
        engine.renderer->addDrawCalls(1);
        engine.renderer->addDrawnVertices(4);
    }

    // Outside the condition, so that the stacks stay balanced when the program is absent.
    matrices->pop(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    matrices->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

} // namespace engine
