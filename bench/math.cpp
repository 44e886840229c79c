/*
 * Times four Mat4 operations: the static multiply, the in-place multiply, the inverse and the
 * transform of a point. Each benchmark builds its matrices with the same translate, rotate and
 * scale steps before its loop starts, so that set-up is not timed.
 */
#include "engine/math/Mat4.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

Mat4 nodeTransform(float angle) {
    Mat4 t, r;
    Mat4::createTranslation(120.0f, 64.0f, 0.0f, &t);
    Mat4::createRotation(Vec3(0.0f, 0.0f, 1.0f), angle, &r);
    Mat4 m = t * r;
    m.scale(1.5f, 0.75f, 1.0f);
    return m;
}

void BM_Mat4Multiply(benchmark::State& state) {
    const Mat4 parent = nodeTransform(0.3f);
    Mat4 acc = nodeTransform(1.1f);
    for (auto _ : state) {
        // acc is both an operand and the destination, so each iteration depends on the result of
        // the one before.
        Mat4::multiply(parent, acc, &acc);
        benchmark::DoNotOptimize(acc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4Multiply);

void BM_Mat4MultiplyInPlace(benchmark::State& state) {
    const Mat4 child = nodeTransform(0.01f);
    Mat4 acc = nodeTransform(0.7f);
    for (auto _ : state) {
        acc.multiply(child);
        benchmark::DoNotOptimize(acc);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4MultiplyInPlace);

void BM_Mat4Inverse(benchmark::State& state) {
    const Mat4 m = nodeTransform(0.9f);
    for (auto _ : state) {
        // A fresh copy gives every iteration the same input; the copy is part of the measured
        // time.
        Mat4 inv = m;
        benchmark::DoNotOptimize(inv.inverse());
        benchmark::DoNotOptimize(inv);
    }
}
BENCHMARK(BM_Mat4Inverse);

void BM_Mat4TransformPoint(benchmark::State& state) {
    const Mat4 m = nodeTransform(0.4f);
    Vec3 p(10.0f, 20.0f, 0.0f);
    for (auto _ : state) {
        m.transformPoint(&p);
        benchmark::DoNotOptimize(p);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Mat4TransformPoint);

} // namespace
