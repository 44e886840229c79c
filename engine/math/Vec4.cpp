/*
 * Changes a four-component vector in place, one float at a time, with no check for overflow.
 */
#include "engine/math/Vec4.h"

namespace engine {

void Vec4::set(float xx, float yy, float zz, float ww) {
    x = xx;
    y = yy;
    z = zz;
    w = ww;
}

void Vec4::add(const Vec4& v) {
    x += v.x;
    y += v.y;
    z += v.z;
    w += v.w;
}

void Vec4::subtract(const Vec4& v) {
    x -= v.x;
    y -= v.y;
    z -= v.z;
    w -= v.w;
}

void Vec4::scale(float s) {
    x *= s;
    y *= s;
    z *= s;
    w *= s;
}

void Vec4::clamp(const Vec4& min, const Vec4& max) {
    float* c[4] = {&x, &y, &z, &w};
    const float lo[4] = {min.x, min.y, min.z, min.w};
    const float hi[4] = {max.x, max.y, max.z, max.w};
    // Max wins when the bounds cross: with min 5 and max 2, 3 becomes 5, then 2. NaN fails both
    // tests and stays.
    for (int i = 0; i < 4; ++i) {
        if (*c[i] < lo[i]) *c[i] = lo[i];
        if (*c[i] > hi[i]) *c[i] = hi[i];
    }
}

} // namespace engine
