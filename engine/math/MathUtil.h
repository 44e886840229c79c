#pragma once

// Matrix kernels on raw float arrays. Matrices are 16 floats in column-major
// order. Every kernel reads all of its inputs before writing, so the
// destination may alias any input.

namespace engine {
namespace MathUtil {

// dst[i] = m[i] * scalar for all 16 elements.
void multiplyMatrix(const float* m, float scalar, float* dst);

// dst = m1 x m2 (m2 is applied first to a column vector).
void multiplyMatrix(const float* m1, const float* m2, float* dst);

// dst = transpose of m.
void transposeMatrix(const float* m, float* dst);

// dst[0..2] = first three components of m x (x, y, z, w).
void transformVec4(const float* m, float x, float y, float z, float w, float* dst);

// dst[0..3] = m x v, with v four floats.
void transformVec4(const float* m, const float* v, float* dst);

// dst[0..2] = v1 x v2 (cross product of two 3-float arrays).
void crossVec3(const float* v1, const float* v2, float* dst);

} // namespace MathUtil
} // namespace engine
