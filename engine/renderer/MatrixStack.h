#pragma once

// Split out of the director, which still offers the same calls: the programs
// and the stencil manager read and change these matrices while they draw,
// and the renderer's row must not reach the director for them.
#include "engine/math/Mat4.h"

#include <cstddef>
#include <vector>

namespace engine {

// The matrix stacks the director keeps for drawing.
enum class MATRIX_STACK_TYPE {
    MATRIX_STACK_MODELVIEW = 0,
    MATRIX_STACK_PROJECTION = 1,
    MATRIX_STACK_TEXTURE = 2,
};

// The model-view, projection and texture matrix stacks. Every stack always
// has a top; there is one projection stack per eye. Engine thread only.
class MatrixStack {
public:
    MatrixStack() { init(); }

    void push(MATRIX_STACK_TYPE type);
    // Pushes mat as the new top: a push and a load in one.
    void push(MATRIX_STACK_TYPE type, const Mat4& mat);
    void pop(MATRIX_STACK_TYPE type);
    void loadIdentity(MATRIX_STACK_TYPE type);
    void load(MATRIX_STACK_TYPE type, const Mat4& mat);
    // The top of the stack; any unknown type reads the model-view stack.
    const Mat4& get(MATRIX_STACK_TYPE type) const {
        switch (type) {
        case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
            return _projectionStacks[0].back();
        case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
            return _texture.back();
        default:
            return _modelView.back();
        }
    }
    void pushProjection(size_t index);
    void popProjection(size_t index);
    void loadProjection(const Mat4& mat, size_t index);
    const Mat4& getProjection(size_t index) const;
    size_t getProjectionStackSize() const { return _projectionStacks.size(); }
    // Back to one identity matrix on each stack.
    void init();

private:
    std::vector<Mat4>* stackFor(MATRIX_STACK_TYPE type);

    std::vector<Mat4> _modelView;
    std::vector<std::vector<Mat4>> _projectionStacks;
    std::vector<Mat4> _texture;
};

} // namespace engine
