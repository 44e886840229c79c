#pragma once

#include "engine/foundation/Ref.h"
#include "engine/math/Quaternion.h"

#include <cstring>
#include <functional>
#include <memory>
#include <new>

namespace engine {

enum class CurveEvaluateType {
    Linear = 0,
    Nearest = 1,
    QuatSlerp = 2,
    UserFunction = 3,
};

// Key frames of N float components (3: a vector, 4: a quaternion x, y, z, w)
// at ascending key times. Evaluation finds the key interval by a binary
// search and allocates nothing.
template <int N> class AnimationCurve : public Ref {
public:
    // An autoreleased curve holding copies of count key times and count * N
    // values; null for a count below 1 or when memory is exhausted.
    static AnimationCurve* create(const float* keytimes, const float* values, int count);

    // Writes N floats to dst: the first key's value at or before the first
    // key time (and for a single key), the last key's at or after the last.
    // Keys with the same time give the earlier key's value.
    void evaluate(float time, float* dst, CurveEvaluateType type) const;

    // Called by evaluate with UserFunction; unset, that type writes nothing.
    std::function<void(float, float*)> evaluateFunction;

    float getStartTime() const { return _keytimes[0]; }
    float getEndTime() const { return _keytimes[_count - 1]; }
    int getKeyCount() const { return _count; }

protected:
    AnimationCurve() = default;

    std::unique_ptr<float[]> _values;
    std::unique_ptr<float[]> _keytimes;
    int _count = 0;
    int _componentSizeBytes = N * 4;
};

template <int N> AnimationCurve<N>* AnimationCurve<N>::create(const float* keytimes, const float* values, int count) {
    if (count < 1 || !keytimes || !values) {
        return nullptr;
    }
    AnimationCurve* curve = new (std::nothrow) AnimationCurve();
    if (!curve) {
        return nullptr;
    }
    curve->_keytimes.reset(new (std::nothrow) float[static_cast<size_t>(count)]);
    curve->_values.reset(new (std::nothrow) float[static_cast<size_t>(count) * N]);
    if (!curve->_keytimes || !curve->_values) {
        delete curve;
        return nullptr;
    }
    std::memcpy(curve->_keytimes.get(), keytimes, sizeof(float) * static_cast<size_t>(count));
    std::memcpy(curve->_values.get(), values, sizeof(float) * static_cast<size_t>(count) * N);
    curve->_count = count;
    curve->autorelease();
    return curve;
}

template <int N> void AnimationCurve<N>::evaluate(float time, float* dst, CurveEvaluateType type) const {
    if (_count < 1) {
        return;
    }
    if (_count == 1 || _keytimes[0] >= time) {
        std::memcpy(dst, _values.get(), static_cast<size_t>(_componentSizeBytes));
        return;
    }
    if (_keytimes[_count - 1] <= time) {
        std::memcpy(dst, _values.get() + static_cast<size_t>(_count - 1) * N, static_cast<size_t>(_componentSizeBytes));
        return;
    }
    // The interval i with keytimes[i] <= time <= keytimes[i + 1].
    int lo = 0;
    int hi = _count - 2;
    int i = 0;
    while (lo <= hi) {
        const int mid = static_cast<int>((static_cast<unsigned>(lo) + static_cast<unsigned>(hi)) / 2);
        if (_keytimes[mid] <= time && _keytimes[mid + 1] >= time) {
            i = mid;
            break;
        }
        if (_keytimes[mid] > time) {
            hi = mid - 1;
        } else {
            lo = mid + 1;
        }
    }
    const float* a = _values.get() + static_cast<size_t>(i) * N;
    const float* b = a + N;
    const float interval = _keytimes[i + 1] - _keytimes[i];
    // A zero interval (keys at one time) stays on the earlier key.
    const float r = interval > 0.0f ? (time - _keytimes[i]) / interval : 0.0f;
    switch (type) {
    case CurveEvaluateType::Linear:
        for (int k = 0; k < N; ++k) {
            dst[k] = a[k] + r * (b[k] - a[k]);
        }
        break;
    case CurveEvaluateType::Nearest:
        std::memcpy(dst, (r > 0.5f || r < -0.5f) ? b : a, static_cast<size_t>(_componentSizeBytes));
        break;
    case CurveEvaluateType::QuatSlerp:
        if (N == 4) {
            Quaternion result;
            Quaternion::slerp(Quaternion(a[0], a[1], a[2], a[3]), Quaternion(b[0], b[1], b[2], b[3]), r, &result);
            dst[0] = result.x;
            dst[1] = result.y;
            dst[2] = result.z;
            dst[3] = result.w;
        } else {
            // Not a rotation: interpolate component by component.
            for (int k = 0; k < N; ++k) {
                dst[k] = a[k] + r * (b[k] - a[k]);
            }
        }
        break;
    case CurveEvaluateType::UserFunction:
        if (evaluateFunction) {
            evaluateFunction(time, dst);
        }
        break;
    }
}

} // namespace engine
