// Animated skeletons: 100 walking characters of 20 bones and 15 slots (14
// regions and one 25-vertex mesh) on an 800 x 600 off-screen target. Each
// frame the director runs the scene: every skeleton advances its animation
// state, poses its bones and queues one command per attachment into the
// shared skeleton batch; the renderer merges and draws them.
//
// The benchmark's time, and the counter "engine_ms", is the frame's CPU time
// of the main thread minus the time inside the GL calls that carry vertex
// data (bench/support/DriverTime.h; "gl_ms"). "allocs_per_frame" counts
// operator new calls inside the frames after warm-up; "draw_calls_per_frame"
// the draws.
//
// BM_LoadSkeleton times making one such skeleton node from its JSON and
// atlas files (the page texture already in the texture cache, as for every
// skeleton after the first of a level).

#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/director/Director.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/renderer/Renderer.h"
#include "engine/scene/Scene.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/support/OffscreenBench.h"

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kSkeletons = 100;

// The character's files: bones, slots and a walk cycle in the skeleton
// format, an atlas of one 256 x 256 page cut into 32 x 32 cells.
struct Character {
    std::string json;
    std::string atlas;
};

Character writeCharacter(const std::string& folder) {
    struct Bone {
        const char* name;
        const char* parent;
        float x, y, rotation;
    };
    const Bone bones[] = {
        {"root", nullptr, 0, 0, 0},       {"hip", "root", 0, 60, 0},        {"torso", "hip", 0, 10, 90},
        {"neck", "torso", 40, 0, 0},      {"head", "neck", 10, 0, 0},       {"hat", "head", 20, 0, 0},
        {"armL", "torso", 35, 10, 180},   {"forearmL", "armL", 20, 0, 10},  {"handL", "forearmL", 18, 0, 0},
        {"armR", "torso", 35, -10, 180},  {"forearmR", "armR", 20, 0, 10},  {"handR", "forearmR", 18, 0, 0},
        {"thighL", "hip", 0, 5, -90},     {"shinL", "thighL", 25, 0, 0},    {"footL", "shinL", 25, 0, 90},
        {"thighR", "hip", 0, -5, -90},    {"shinR", "thighR", 25, 0, 0},    {"footR", "shinR", 25, 0, 90},
        {"tail", "hip", -10, 0, 200},     {"tailTip", "tail", 15, 0, 0},
    };
    // Slot name, bone: all regions but the torso, a mesh.
    const char* slots[15][2] = {
        {"thighL", "thighL"}, {"shinL", "shinL"}, {"footL", "footL"}, {"armL", "armL"}, {"forearmL", "forearmL"},
        {"handL", "handL"},   {"torso", "torso"}, {"head", "head"},   {"hat", "hat"},   {"thighR", "thighR"},
        {"shinR", "shinR"},   {"footR", "footR"}, {"armR", "armR"},   {"forearmR", "forearmR"}, {"handR", "handR"},
    };
    std::string json = "{\"version\": 1, \"bones\": [";
    for (size_t i = 0; i < 20; ++i) {
        const Bone& b = bones[i];
        json += std::string(i ? "," : "") + "{\"name\": \"" + b.name + "\"";
        if (b.parent) {
            json += std::string(", \"parent\": \"") + b.parent + "\"";
        }
        json += ", \"x\": " + std::to_string(b.x) + ", \"y\": " + std::to_string(b.y) +
                ", \"rotation\": " + std::to_string(b.rotation) + ", \"length\": 20}";
    }
    json += "], \"slots\": [";
    std::string atlas = "skeleton-atlas 1\npage character.png\n  size 256 256\n  filter 2 2\n";
    std::string skin;
    for (int i = 0; i < 15; ++i) {
        const std::string name = slots[i][0];
        json += std::string(i ? "," : "") + "{\"name\": \"" + name + "\", \"bone\": \"" + slots[i][1] +
                "\", \"attachment\": \"" + name + "\"}";
        atlas += "region " + name + "\n  at " + std::to_string((i % 8) * 32) + " " + std::to_string((i / 8) * 32) +
                 "\n  size 32 32\n";
        skin += std::string(i ? "," : "") + "\"" + name + "\": {\"" + name + "\": ";
        if (name == "torso") {
            // A 5 x 5 grid of vertices, 32 triangles.
            std::string vertices, uvs, triangles;
            for (int y = 0; y < 5; ++y) {
                for (int x = 0; x < 5; ++x) {
                    vertices += std::string(x || y ? "," : "") + std::to_string(x * 10) + "," + std::to_string(y * 6 - 12);
                    uvs += std::string(x || y ? "," : "") + std::to_string(x / 4.0) + "," + std::to_string(y / 4.0);
                    if (x < 4 && y < 4) {
                        const int a = y * 5 + x;
                        triangles += std::string(triangles.empty() ? "" : ",") + std::to_string(a) + "," +
                                     std::to_string(a + 1) + "," + std::to_string(a + 6) + "," + std::to_string(a) +
                                     "," + std::to_string(a + 6) + "," + std::to_string(a + 5);
                    }
                }
            }
            skin += "{\"type\": \"mesh\", \"vertices\": [" + vertices + "], \"uvs\": [" + uvs + "], \"triangles\": [" +
                    triangles + "]}}";
        } else {
            skin += "{\"x\": 10, \"width\": 20, \"height\": 12}}";
        }
    }
    json += "], \"skins\": {\"default\": {" + skin + "}}, \"events\": {\"step\": 1}, \"animations\": {\"walk\": {\"bones\": {";
    for (size_t i = 1; i < 20; ++i) {
        const int swing = i % 2 ? 25 : -25;
        json += std::string(i > 1 ? "," : "") + "\"" + bones[i].name + "\": {\"rotate\": [{\"time\": 0, \"value\": " +
                std::to_string(swing) + "}, {\"time\": 0.5, \"value\": " + std::to_string(-swing) +
                "}, {\"time\": 1, \"value\": " + std::to_string(swing) + "}]";
        if (i == 1) {
            json += ", \"translate\": [{\"time\": 0, \"value\": [0, 0]}, {\"time\": 0.25, \"value\": [0, 4]}, "
                    "{\"time\": 0.5, \"value\": [0, 0]}, {\"time\": 0.75, \"value\": [0, 4]}, {\"time\": 1, \"value\": [0, 0]}]";
        }
        json += "}";
    }
    json += "}, \"events\": [{\"time\": 0.5, \"event\": \"step\"}]}}}";

    std::vector<uint8_t> page(256 * 256 * 4);
    for (size_t i = 0; i < page.size(); ++i) {
        page[i] = static_cast<uint8_t>((i * 29) | 0x80);
    }
    writePNG(folder + "character.png", page.data(), page.size(), 256, 256);
    std::ofstream(folder + "character.json") << json;
    std::ofstream(folder + "character.atlas") << atlas;
    return {folder + "character.json", folder + "character.atlas"};
}

// The context, director and character files shared by every run.
struct Stage : OffscreenStage {
    Character files;
    bool ready = false;

    Stage() : OffscreenStage(kWidth, kHeight) {
        if (!director) {
            return;
        }
        char folder[] = "/tmp/skeleton-bench-XXXXXX";
        if (!mkdtemp(folder)) {
            return;
        }
        files = writeCharacter(std::string(folder) + "/");
        // The first load puts the page texture in the cache.
        ready = skeleton::SkeletonAnimation::createWithJsonFile(files.json, files.atlas) != nullptr;
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

Stage& stage() {
    static Stage* s = new Stage();
    return *s;
}

void BM_AnimatedSkeletons(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context or no character");
        return;
    }
    Scene* scene = Scene::create();
    for (int i = 0; i < kSkeletons; ++i) {
        auto* node = skeleton::SkeletonAnimation::createWithJsonFile(s.files.json, s.files.atlas, 0.5f);
        node->setPosition(40.0f + (i % 10) * 75.0f, 20.0f + (i / 10) * 58.0f);
        node->setAnimation(0, "walk", true);
        // Not all in step.
        node->update(0.013f * i);
        scene->addChild(node);
    }
    s.show(scene);
    // Warm-up: the batches, the renderer's lists and the event queues reach their size.
    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 90);
}

void BM_LoadSkeleton(benchmark::State& state) {
    Stage& s = stage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context or no character");
        return;
    }
    for (auto _ : state) {
        const double start = threadCpuSeconds();
        auto* node = skeleton::SkeletonAnimation::createWithJsonFile(s.files.json, s.files.atlas, 0.5f);
        const double end = threadCpuSeconds();
        benchmark::DoNotOptimize(node);
        state.SetIterationTime(end - start);
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

} // namespace

BENCHMARK(BM_AnimatedSkeletons)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadSkeleton)->UseManualTime()->Unit(benchmark::kMillisecond);
