// Editor scene files and binary JSON trees.
//
// BM_LoadEsbFromMemory: a scene file of 500 nodes (sprites and plain nodes
// over four levels, one project node embedding a small second file, written
// by the editor writer kit) is loaded from memory into its node tree, once
// per iteration; the sprites' images come from a sheet's frames and a loose
// picture already cached. Verification included. Goal: under 20 ms.
// BM_VerifyEsb reports the container's verification apart.
//
// BM_ParseBinaryJson: a binary JSON tree of about 1 MB (data block) is parsed
// and every node's type, name, value and children read; argument 0 stored,
// 1 zlib-compressed. Goals: under 2 ms stored, 10 ms compressed.

#include "engine/director/Director.h"
#include "engine/editor-support/editor/BinaryJsonLoader.h"
#include "engine/editor-support/editor/SceneLoader.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/foundation/Value.h"
#include "engine/scene/SpriteFrameCache.h"
#include "editor-schemas/EditorScene_generated.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageFixtures.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/support/OffscreenDirector.h"

namespace {

using editor_files::NodeRecord;

// Four levels: 1 root, 7 children, 7 x 8 grandchildren, 56 x 8 great-grandchildren
// (1 + 7 + 56 + 448 = 512 with the project node; cut to 500).
NodeRecord sceneTree(int* budget) {
    auto leaf = [](int i) {
        NodeRecord record;
        record.options.name = "n" + std::to_string(i);
        record.options.position = {float(i % 64), float(i / 64)};
        record.options.anchorPoint = {0.5f, 0.5f};
        if (i % 2 == 0) {
            record.className = "Sprite";
            record.fileData = i % 4 == 0 ? editor_files::Resource{"dot.png", "sheet.plist", 1}
                                         : editor_files::Resource{"pic.png", "", 0};
        }
        return record;
    };
    int index = 0;
    NodeRecord root = leaf(index++);
    root.className = "Node";
    --*budget;
    NodeRecord project;
    project.className = "ProjectNode";
    project.projectFile = "inner.esb";
    root.children.push_back(project);
    --*budget;
    for (int a = 0; a < 7 && *budget > 0; ++a) {
        NodeRecord level1 = leaf(index++);
        --*budget;
        for (int b = 0; b < 8 && *budget > 0; ++b) {
            NodeRecord level2 = leaf(index++);
            --*budget;
            for (int c = 0; c < 8 && *budget > 0; ++c) {
                level2.children.push_back(leaf(index++));
                --*budget;
            }
            level1.children.push_back(level2);
        }
        root.children.push_back(level1);
    }
    return root;
}

struct EsbStage {
    testsupport::GLContext gl{64, 64};
    testsupport::ScratchTree tree;
    engine::Director* director = nullptr;
    std::vector<uint8_t> bytes;

    EsbStage() {
        director = benchsupport::startOffscreenDirector(gl, 64, 64);
        if (!director) {
            return;
        }
        engine::FileUtils::setResourceRootPath(tree.resources());
        const fixtures::Bytes png = fixtures::encodeRgbaPng(8, 8, fixtures::Bytes(8 * 8 * 4, 200));
        tree.writeFile("res/pic.png", std::string(png.begin(), png.end()));
        engine::Texture2D* texture = director->getTextureCache()->addImage("pic.png");
        engine::ValueMap frame{{"x", engine::Value(0)},           {"y", engine::Value(0)},
                               {"width", engine::Value(4)},       {"height", engine::Value(4)},
                               {"offsetX", engine::Value(0.0f)},  {"offsetY", engine::Value(0.0f)},
                               {"originalWidth", engine::Value(4)}, {"originalHeight", engine::Value(4)}};
        engine::ValueMap metadata{{"format", engine::Value(0)}};
        engine::ValueMap sheet{{"frames", engine::Value(engine::ValueMap{{"dot.png", engine::Value(frame)}})},
                               {"metadata", engine::Value(metadata)}};
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
        NodeRecord inner;
        inner.children.resize(3);
        const std::vector<uint8_t> innerBytes = editor_files::writeSceneFile({}, &inner);
        tree.writeFile("res/inner.esb", std::string(innerBytes.begin(), innerBytes.end()));
        int budget = 500;
        NodeRecord root = sceneTree(&budget);
        bytes = editor_files::writeSceneFile({}, &root);
    }
};

EsbStage& esbStage() {
    static EsbStage* stage = new EsbStage();
    return *stage;
}

void BM_LoadEsbFromMemory(benchmark::State& state) {
    EsbStage& stage = esbStage();
    if (!stage.director) {
        state.SkipWithError("no off-screen context");
        return;
    }
    engine::Data data;
    data.copy(stage.bytes.data(), ssize_t(stage.bytes.size()));
    size_t nodes = 0;
    for (auto _ : state) {
        engine::Node* node = engine::SceneLoader::createNodeFromEsbData(data);
        benchmark::DoNotOptimize(node);
        state.PauseTiming();
        std::vector<engine::Node*> pending{node};
        nodes = 0;
        while (!pending.empty()) {
            engine::Node* n = pending.back();
            pending.pop_back();
            ++nodes;
            for (engine::Node* child : n->getChildren()) {
                pending.push_back(child);
            }
        }
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
    state.counters["file_bytes"] = double(stage.bytes.size());
}
BENCHMARK(BM_LoadEsbFromMemory)->Unit(benchmark::kMillisecond);

void BM_VerifyEsb(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = esbStage().bytes;
    for (auto _ : state) {
        flatbuffers::Verifier verifier(bytes.data(), bytes.size(), 128, 1u << 20);
        bool ok = editor::flat::VerifySceneRootBuffer(verifier);
        benchmark::DoNotOptimize(ok);
    }
}
BENCHMARK(BM_VerifyEsb)->Unit(benchmark::kMillisecond);

// About 1 MB of block: 170 objects of 200 members each.
std::string largeJson() {
    std::string json = "{";
    for (int o = 0; o < 170; ++o) {
        json += (o ? ",\"o" : "\"o") + std::to_string(o) + "\":{";
        for (int m = 0; m < 200; ++m) {
            json += (m ? ",\"k" : "\"k") + std::to_string(m) + "\":";
            json += m % 3 == 0 ? std::to_string(o * m) : m % 3 == 1 ? "\"value-" + std::to_string(o * 1000 + m) + "\""
                                                                   : std::string("true");
        }
        json += "}";
    }
    return json + "}";
}

void BM_ParseBinaryJson(benchmark::State& state) {
    static const std::string json = largeJson();
    const std::vector<uint8_t> file = editor_files::binaryJsonFromText(json, state.range(0) == 1);
    uint32_t block = 0;
    std::memcpy(&block, &file[64], 4);
    size_t visited = 0;
    for (auto _ : state) {
        editor::BinaryJsonLoader loader;
        if (!loader.parseBinary(reinterpret_cast<const char*>(file.data()), file.size())) {
            state.SkipWithError("tree refused");
            return;
        }
        std::vector<const editor::BinaryJsonNode*> pending{loader.getRootNode()};
        size_t total = 0;
        visited = 0;
        while (!pending.empty()) {
            const editor::BinaryJsonNode* node = pending.back();
            pending.pop_back();
            ++visited;
            total += size_t(node->getType(&loader)) + std::strlen(node->getName(&loader)) +
                     std::strlen(node->getValue(&loader));
            if (const editor::BinaryJsonNode* children = node->getChildren(&loader)) {
                for (int i = 0; i < node->getChildCount(); ++i) {
                    pending.push_back(children + i);
                }
            }
        }
        benchmark::DoNotOptimize(total);
    }
    state.counters["block_bytes"] = double(block);
    state.counters["nodes"] = double(visited);
}
BENCHMARK(BM_ParseBinaryJson)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
