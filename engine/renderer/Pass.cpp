/*
 * Sets up and undoes the GL state for one drawing of a mesh. bind first settles which program
 * state to use, then applies attributes, program, uniforms and render state, and the caller draws
 * and calls unbind only if it returned true. A pass may have no program state of its own and then
 * borrows that of its material's target node. The pass retains its program state and attribute
 * binding and releases both when destroyed.
 */
#include "engine/renderer/Pass.h"

#include "engine/foundation/Log.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Material.h"
#include "engine/renderer/Technique.h"
#include "engine/renderer/VertexAttribBinding.h"

#include <new>

namespace engine {

Pass::Pass() = default;

Pass::~Pass() {
    if (_glProgramState) {
        _glProgramState->release();
        _glProgramState = nullptr;
    }
    if (_vertexAttribBinding) {
        _vertexAttribBinding->release();
        _vertexAttribBinding = nullptr;
    }
}

Pass* Pass::createWithGLProgramState(Technique* parent, GLProgramState* programState) {
    auto* pass = new (std::nothrow) Pass();
    if (!pass) {
        return nullptr;
    }
    pass->_parent = parent;
    // A null program state is accepted here; such a pass looks for one each time it is bound.
    replaceRetained(pass->_glProgramState, programState);
    pass->autorelease();
    return pass;
}

void Pass::setVertexAttribBinding(VertexAttribBinding* binding) {
    replaceRetained(_vertexAttribBinding, binding);
}

GLProgramState* Pass::programStateToDraw() const {
    if (_glProgramState) {
        return _glProgramState;
    }
    // Parents are a technique and its material when built by creation or
    // cloning; anything else has no target node to draw with.
    const auto* technique = dynamic_cast<const Technique*>(_parent);
    // The walk goes from pass to technique to material. A null or different parent makes a cast
    // give null, and the result is then null too.
    const auto* material = technique ? dynamic_cast<const Material*>(technique->getParent()) : nullptr;
    return material ? material->getTargetProgramState() : nullptr;
}

bool Pass::bind(const Mat4& modelView) {
    return bind(modelView, true);
}

bool Pass::bind(const Mat4& modelView, bool bindAttributes) {
    // Looked up before anything is bound, so a false return leaves nothing to undo.
    GLProgramState* programState = programStateToDraw();
    if (!programState) {
        if (!_reportedNoProgram) {
            _reportedNoProgram = true;
            log("Pass::bind: the pass has no program state and its material no target node to draw with");
        }
        return false;
    }
    if (bindAttributes && _vertexAttribBinding) {
        _vertexAttribBinding->bind();
    }
    // The program has to be current before the uniforms are applied, since GL writes uniforms to
    // the program in use.
    programState->applyGLProgram(modelView);
    programState->applyUniforms();
    RenderState::bind(this);
    return true;
}

void Pass::unbind() {
    RenderState::StateBlock::restore(0);
    if (_vertexAttribBinding) {
        _vertexAttribBinding->unbind();
    }
}

Pass* Pass::clone() const {
    auto* pass = new (std::nothrow) Pass();
    if (!pass) {
        return nullptr;
    }
    cloneInto(pass);
    if (_glProgramState) {
        // A source without its own program state gives a copy without one, which then draws with
        // the target node of its own material.
        replaceRetained(pass->_glProgramState, _glProgramState->clone());
    }
    // Both passes share the binding and each retains it, so either may be destroyed first.
    pass->setVertexAttribBinding(_vertexAttribBinding);
    pass->autorelease();
    return pass;
}

} // namespace engine
