#pragma once

// Matrix kernels on raw float arrays. Matrices are 16 floats in column-major
// order. Every kernel reads all of its inputs before writing, so the
// destination may alias any input.

#include <cstring>

namespace engine {
namespace MathUtil {

// dst[i] = m[i] * scalar for all 16 elements.
void multiplyMatrix(const float* m, float scalar, float* dst);

// dst = m1 x m2 (m2 is applied first to a column vector).
void multiplyMatrix(const float* m1, const float* m2, float* dst);

// dst = transpose of m.
void transposeMatrix(const float* m, float* dst);

// Inline: they run for every vertex and every culled node.

// dst[0..2] = first three components of m x (x, y, z, w).
inline void transformVec4(const float* m, float x, float y, float z, float w, float* dst) {
    const float ox = m[0] * x + m[4] * y + m[8] * z + m[12] * w;
    const float oy = m[1] * x + m[5] * y + m[9] * z + m[13] * w;
    const float oz = m[2] * x + m[6] * y + m[10] * z + m[14] * w;
    dst[0] = ox;
    dst[1] = oy;
    dst[2] = oz;
}

// dst[0..3] = m x v, with v four floats.
inline void transformVec4(const float* m, const float* v, float* dst) {
    const float ow = m[3] * v[0] + m[7] * v[1] + m[11] * v[2] + m[15] * v[3];
    transformVec4(m, v[0], v[1], v[2], v[3], dst);
    dst[3] = ow;
}

// Four floats worked on and moved as one: a vector register where the
// target has them. Loads and stores go through memcpy, so any float
// address will do.
typedef float Float4 __attribute__((vector_size(16)));

inline Float4 loadFloat4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void storeFloat4(float* p, Float4 v) {
    std::memcpy(p, &v, sizeof(v));
}

// m x (x, y, z, w), all four components at once, each summed in the same
// order as transformVec4, so the two agree to the bit.
inline Float4 transformFloat4(const float* m, float x, float y, float z, float w) {
    return loadFloat4(m) * x + loadFloat4(m + 4) * y + loadFloat4(m + 8) * z + loadFloat4(m + 12) * w;
}

// dst[0..2] = v1 x v2 (cross product of two 3-float arrays).
void crossVec3(const float* v1, const float* v2, float* dst);

} // namespace MathUtil
} // namespace engine
