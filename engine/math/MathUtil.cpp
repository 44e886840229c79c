#include "engine/math/MathUtil.h"

#include <cstring>

namespace engine {
namespace MathUtil {

void multiplyMatrix(const float* m, float scalar, float* dst) {
    float out[16];
    for (int i = 0; i < 16; ++i)
        out[i] = m[i] * scalar;
    std::memcpy(dst, out, sizeof(out));
}

void multiplyMatrix(const float* m1, const float* m2, float* dst) {
    // Column by column: each output column is a weighted sum of the four
    // columns of m1, which the compiler turns into 4-lane vector code.
    float a[16];
    float b[16];
    std::memcpy(a, m1, sizeof(a));
    std::memcpy(b, m2, sizeof(b));
    float out[16];
    for (int c = 0; c < 4; ++c) {
        const float b0 = b[c * 4 + 0];
        const float b1 = b[c * 4 + 1];
        const float b2 = b[c * 4 + 2];
        const float b3 = b[c * 4 + 3];
        for (int r = 0; r < 4; ++r) {
            out[c * 4 + r] = a[r] * b0 + a[4 + r] * b1 + a[8 + r] * b2 + a[12 + r] * b3;
        }
    }
    std::memcpy(dst, out, sizeof(out));
}

void transposeMatrix(const float* m, float* dst) {
    float out[16];
    for (int c = 0; c < 4; ++c) {
        for (int r = 0; r < 4; ++r)
            out[r * 4 + c] = m[c * 4 + r];
    }
    std::memcpy(dst, out, sizeof(out));
}

void crossVec3(const float* v1, const float* v2, float* dst) {
    const float x = v1[1] * v2[2] - v1[2] * v2[1];
    const float y = v1[2] * v2[0] - v1[0] * v2[2];
    const float z = v1[0] * v2[1] - v1[1] * v2[0];
    dst[0] = x;
    dst[1] = y;
    dst[2] = z;
}

} // namespace MathUtil
} // namespace engine
