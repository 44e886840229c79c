/*
 * Keeps the matrices used for drawing in stacks whose last element is the current one. Calls by
 * type find their stack through stackFor, while the projection calls with an index pick one
 * projection stack directly. init puts an identity on each stack and the pops leave the last
 * matrix in place, which is why the other methods read back() without testing for an empty stack.
 */
#include "engine/renderer/MatrixStack.h"

namespace engine {

void MatrixStack::init() {
    _modelView.clear();
    _projectionStacks.clear();
    _texture.clear();
    _modelView.push_back(Mat4::IDENTITY);
    _projectionStacks.push_back(std::vector<Mat4>{Mat4::IDENTITY});
    _texture.push_back(Mat4::IDENTITY);
}

std::vector<Mat4>* MatrixStack::stackFor(MATRIX_STACK_TYPE type) {
    switch (type) {
    case MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW:
        return &_modelView;
    case MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION:
        // Calls by type reach only the first projection stack; the others need the calls that take
        // an index.
        return _projectionStacks.empty() ? nullptr : &_projectionStacks[0];
    case MATRIX_STACK_TYPE::MATRIX_STACK_TEXTURE:
        return &_texture;
    }
    // A value outside the enum ends here, and the callers then leave all stacks unchanged.
    return nullptr;
}

void MatrixStack::push(MATRIX_STACK_TYPE type) {
    if (auto* stack = stackFor(type)) {
        // Starting from a copy keeps the current transform in force, and the matching pop discards
        // whatever was loaded over it.
        const Mat4 top = stack->back();
        stack->push_back(top);
    }
}

void MatrixStack::push(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (auto* stack = stackFor(type)) {
        stack->push_back(mat);
    }
}

void MatrixStack::pop(MATRIX_STACK_TYPE type) {
    // The bottom matrix stays: every stack always has a top.
    if (auto* stack = stackFor(type)) {
        if (stack->size() > 1) {
            stack->pop_back();
        }
    }
}

void MatrixStack::loadIdentity(MATRIX_STACK_TYPE type) {
    if (auto* stack = stackFor(type)) {
        stack->back() = Mat4::IDENTITY;
    }
}

void MatrixStack::load(MATRIX_STACK_TYPE type, const Mat4& mat) {
    if (auto* stack = stackFor(type)) {
        stack->back() = mat;
    }
}

void MatrixStack::pushProjection(size_t index) {
    if (index < _projectionStacks.size()) {
        auto& stack = _projectionStacks[index];
        const Mat4 top = stack.back();
        stack.push_back(top);
    }
}

void MatrixStack::popProjection(size_t index) {
    if (index < _projectionStacks.size() && _projectionStacks[index].size() > 1) {
        _projectionStacks[index].pop_back();
    }
}

void MatrixStack::loadProjection(const Mat4& mat, size_t index) {
    if (index < _projectionStacks.size()) {
        _projectionStacks[index].back() = mat;
    }
}

const Mat4& MatrixStack::getProjection(size_t index) const {
    // After init there is one projection stack, so index 1 returns the top of stack 0. A later
    // push may reallocate the stack and leave the reference dangling.
    return index < _projectionStacks.size() ? _projectionStacks[index].back() : _projectionStacks[0].back();
}

} // namespace engine
