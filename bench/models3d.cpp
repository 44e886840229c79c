// 3-D model files: loading a skinned model in each format and sampling its
// clip.
//
// The subject (tools/models/DemoModels.h, skinnedChain): a skinned mesh of
// 10,000 vertices (position, normal, texture coordinate, blend weights and
// indices) over a chain of 30 bones, with one two-second clip whose every
// bone has 11 translation, rotation and scale keys. Written once into a
// scratch folder by the model writer.
//
// BM_LoadBinaryModel: a new bundle loads the .m3b file and reads its meshes,
// materials and nodes, as the 3-D sprite does. Goal: under 3 ms.
// BM_LoadTextModel: the same from the .m3t file. Goal: under 15 ms. Each load
// takes the parse buffers the previous bundle left, as a game loading its
// models one after another does; only a process's first text load pays for
// fresh memory.
// BM_LoadObjModel: the mesh (10,000 vertices, without skin) as .obj with
// its material library. Goal: under 20 ms.
// BM_EvaluateClip: every bone's translation, rotation and scale curves
// evaluated at one time, as the animation action does each frame. Goal:
// under 20 us; "allocs_per_iteration" (goal: none).

#include "engine/foundation/AutoreleasePool.h"
#include "engine/three-d/Animation3D.h"
#include "engine/three-d/Bundle3D.h"
#include "tools/models/DemoModels.h"

#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/CountingAllocator.h"

using namespace engine;
namespace mw = tools::models;

namespace {

constexpr int kVertices = 10000;
constexpr int kBones = 30;

// The scratch folder with chain.m3b, chain.m3t, chain.obj and chain.mtl.
const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/bench-models-XXXXXX";
        const char* made = mkdtemp(pattern);
        const std::string dir = std::string(made ? made : "/tmp") + "/";
        const mw::ModelDescription model = mw::skinnedChain(kVertices, kBones, 2.0f);
        const std::vector<uint8_t> binary = mw::writeBinary(model, 0, 6);
        std::ofstream(dir + "chain.m3b", std::ios::binary) << std::string(binary.begin(), binary.end());
        std::ofstream(dir + "chain.m3t", std::ios::binary) << mw::writeText(model, "0.6");
        std::string obj;
        std::string mtl;
        mw::writeObj(model, "chain.mtl", &obj, &mtl);
        std::ofstream(dir + "chain.obj", std::ios::binary) << obj;
        std::ofstream(dir + "chain.mtl", std::ios::binary) << mtl;
        // Removed at exit; the handler keeps its own copy of the name, since
        // it runs after this function's static is gone.
        static const std::string* scratch = new std::string(dir);
        std::atexit([] {
            for (const char* name : {"chain.m3b", "chain.m3t", "chain.obj", "chain.mtl"}) {
                std::remove((*scratch + name).c_str());
            }
            std::remove(scratch->c_str());
        });
        return dir;
    }();
    return path;
}

void loadBundle(benchmark::State& state, const std::string& name) {
    const std::string path = folder() + name;
    for (auto _ : state) {
        Bundle3D* bundle = Bundle3D::createBundle();
        MeshSourceDatas meshes;
        MaterialSourceDatas materials;
        NodeDatas nodes;
        const bool loaded = bundle->load(path) && bundle->loadMeshes(meshes) && bundle->loadMaterials(materials) &&
                            bundle->loadNodes(nodes);
        Bundle3D::destroyBundle(bundle);
        if (!loaded || meshes.meshDatas.empty()) {
            state.SkipWithError("the model did not load");
            return;
        }
        benchmark::DoNotOptimize(meshes.meshDatas[0]->vertices.data());
    }
}

void BM_LoadBinaryModel(benchmark::State& state) {
    loadBundle(state, "chain.m3b");
}
BENCHMARK(BM_LoadBinaryModel)->Unit(benchmark::kMillisecond);

void BM_LoadTextModel(benchmark::State& state) {
    loadBundle(state, "chain.m3t");
}
BENCHMARK(BM_LoadTextModel)->Unit(benchmark::kMillisecond);

void BM_LoadObjModel(benchmark::State& state) {
    const std::string path = folder() + "chain.obj";
    for (auto _ : state) {
        MeshSourceDatas meshes;
        MaterialSourceDatas materials;
        NodeDatas nodes;
        if (!Bundle3D::loadObjFile(meshes, materials, nodes, path) || meshes.meshDatas.empty()) {
            state.SkipWithError("the model did not load");
            return;
        }
        benchmark::DoNotOptimize(meshes.meshDatas[0]->vertices.data());
    }
}
BENCHMARK(BM_LoadObjModel)->Unit(benchmark::kMillisecond);

void BM_EvaluateClip(benchmark::State& state) {
    Animation3D* clip = Animation3D::create(folder() + "chain.m3b", "move");
    if (!clip) {
        state.SkipWithError("the clip did not load");
        return;
    }
    std::vector<Animation3D::BoneCurves*> bones;
    for (int i = 0; i < kBones; ++i) {
        bones.push_back(clip->getBoneCurves("bone" + std::to_string(i)));
        if (!bones.back()) {
            state.SkipWithError("a bone has no curves");
            return;
        }
    }
    float time = 0.0f;
    float out[4];
    const unsigned long long before = gNewCalls.load();
    for (auto _ : state) {
        for (Animation3D::BoneCurves* curves : bones) {
            curves->translateCurve->evaluate(time, out, CurveEvaluateType::Linear);
            curves->rotationCurve->evaluate(time, out, CurveEvaluateType::QuatSlerp);
            curves->scaleCurve->evaluate(time, out, CurveEvaluateType::Linear);
            benchmark::DoNotOptimize(out);
        }
        time += 0.013f;
        if (time > 1.0f) {
            time -= 1.0f;
        }
    }
    state.counters["allocs_per_iteration"] =
        static_cast<double>(gNewCalls.load() - before) / static_cast<double>(state.iterations());
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_EvaluateClip)->Unit(benchmark::kMicrosecond);

} // namespace
