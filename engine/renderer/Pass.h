#pragma once

#include "engine/math/Mat4.h"
#include "engine/renderer/RenderState.h"

namespace engine {

class GLProgramState;
class Technique;
class VertexAttribBinding;

// One drawing of a mesh within a technique: a program state, the binding of
// the mesh's attributes to it and a state block of its own on top of its
// technique's and material's.
class Pass : public RenderState {
public:
    // An autoreleased pass whose parent is the technique; it retains the state.
    static Pass* createWithGLProgramState(Technique* parent, GLProgramState* programState);

    ~Pass() override;

    // The pass's own program state (none: the material's target node's is drawn with).
    GLProgramState* getGLProgramState() const { return _glProgramState; }
    void setVertexAttribBinding(VertexAttribBinding* binding);
    VertexAttribBinding* getVertexAttributeBinding() const { return _vertexAttribBinding; }

    // Binds the attributes (when asked and bound to a mesh), the program with
    // its built-ins and uniforms, and the render state of the hierarchy.
    // False, with nothing bound and one log line per pass, when there is no
    // program state to draw with.
    bool bind(const Mat4& modelView);
    bool bind(const Mat4& modelView, bool bindAttributes);
    // Every state back to its default, then the attribute binding undone.
    void unbind();

    // A copy with a clone of the program state and the same binding.
    Pass* clone() const;

protected:
    friend class Technique;

    Pass();

    // The pass's program state, or its material's target node's.
    GLProgramState* programStateToDraw() const;

    GLProgramState* _glProgramState = nullptr;
    VertexAttribBinding* _vertexAttribBinding = nullptr;
    bool _reportedNoProgram = false;
};

} // namespace engine
