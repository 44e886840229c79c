// Editor scene files and binary JSON trees.
//
// BM_LoadEsbFromMemory: a scene file of 500 nodes (sprites and plain nodes
// over four levels, one project node embedding a small second file, written
// by the editor writer kit) is loaded from memory into its node tree, once
// per iteration; the sprites' images come from a sheet's frames and a loose
// picture already cached. Verification included. Goal: under 20 ms.
// BM_VerifyEsb reports the container's verification apart.
//
// BM_ConvertEsdToEsb: a project file of 500 object elements (buttons, check
// boxes, image views, sprites and plain nodes over three levels) is converted
// by the serializer into a scene file. Goal: under 10 ms.
//
// BM_LoadWidgetsEsb: a scene file converted from a project file of 200
// buttons, 100 check boxes, 100 image views and 10 tab controls of two tabs
// is loaded from memory; every picture is a loose file already in the
// texture cache. Goal: under 25 ms.
//
// BM_LoadTextWidgetsEsb: a scene file converted from a project file of 300
// texts (a third each in the bundle's TrueType font, half of them outlined
// and shadowed, in a bitmap font and from a character map), 50 text fields,
// 50 sliders and 50 loading bars is loaded from memory; every font, glyph
// and picture is already in its atlas or cache (one load before timing).
// Goal: under 25 ms.
//
// BM_LoadOlderActionList: an older-format action list (JSON) of 200 action
// nodes of 10 key frames each is read by the action manager onto a widget
// tree of 200 tagged widgets: parse, checks, frames and the built actions.
// Goal: under 5 ms.
//
// BM_LoadOlderExport: an older UI export of 500 widgets (a panel holding 50
// containers, panels, scroll views and list views in turn, of 9 (the last
// 8) buttons, texts and image views on a cached picture, with an action list of
// 50 nodes) is read into its widget tree and action list from memory;
// argument 0 the JSON text, 1 its binary twin (compressed). Goals: under
// 25 ms JSON, 15 ms binary.
//
// BM_LoadJsonScene: a json scene of 500 nodes (50 groups of 9 (the last 8)
// sprites from a cached frame, plain nodes and texts in turn, under one
// root) is read from memory into its node tree. Goal: under 25 ms.
//
// BM_ParseBinaryJson: a binary JSON tree of about 1 MB (data block) is parsed
// and every node's type, name, value and children read; argument 0 stored,
// 1 zlib-compressed. Goals: under 2 ms stored, 10 ms compressed.

#include "engine/director/Director.h"
#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/WidgetPropertiesReader.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Text.h"
#include "engine/renderer/TextureCache.h"
#include "engine/foundation/Value.h"
#include "engine/scene/SpriteFrameCache.h"
#include "editor-schemas/EditorScene_generated.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/FixedBitmapFont.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageFixtures.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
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
        engine::ValueMap frame{{"x", engine::Value(0)},
                               {"y", engine::Value(0)},
                               {"width", engine::Value(4)},
                               {"height", engine::Value(4)},
                               {"offsetX", engine::Value(0.0f)},
                               {"offsetY", engine::Value(0.0f)},
                               {"originalWidth", engine::Value(4)},
                               {"originalHeight", engine::Value(4)}};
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

std::string projectFile(const std::string& children) {
    return "<GameFile><Content><Content><ObjectData Name=\"root\" ctype=\"NodeObjectData\"><Children>" +
           children + "</Children></ObjectData></Content></Content></GameFile>";
}

std::string buttonElement(int i) {
    return "<B Name=\"b" + std::to_string(i) +
           "\" ButtonText=\"Go\" Scale9Enable=\"True\" Scale9OriginX=\"2\" Scale9OriginY=\"2\" "
           "Scale9Width=\"4\" "
           "Scale9Height=\"4\" OutlineEnabled=\"True\" ctype=\"ButtonObjectData\"><Size X=\"60\" Y=\"20\"/>"
           "<Position X=\"" +
           std::to_string(i % 64) +
           "\" Y=\"3\"/><NormalFileData Type=\"Normal\" Path=\"pic.png\"/>"
           "<PressedFileData Type=\"Normal\" Path=\"pic.png\"/></B>";
}

std::string checkBoxElement(int i) {
    return "<C Name=\"c" + std::to_string(i) +
           "\" CheckedState=\"True\" ctype=\"CheckBoxObjectData\"><Size X=\"16\" Y=\"16\"/>"
           "<NormalBackFileData Path=\"pic.png\"/><NodeNormalFileData Path=\"pic.png\"/></C>";
}

std::string imageViewElement(int i) {
    return "<I Name=\"i" + std::to_string(i) +
           "\" ctype=\"ImageViewObjectData\"><Size X=\"8\" Y=\"8\"/><FileData Path=\"pic.png\"/></I>";
}

// 500 elements: 50 groups of a plain node holding a button, a check box, an
// image view, a sprite and a nested node with four children.
std::string largeProjectFile() {
    std::string children;
    int n = 0;
    for (int g = 0; g < 50; ++g) {
        children += "<G Name=\"g" + std::to_string(g) + "\"><Children>" + buttonElement(n++) +
                    checkBoxElement(n++) + imageViewElement(n++) +
                    "<S ctype=\"SpriteObjectData\"><FileData Type=\"MarkedSubImage\" Path=\"dot.png\" "
                    "Plist=\"sheet.plist\"/></S><N><Children>";
        n += 2;
        for (int k = 0; k < 4; ++k) {
            children += "<L Name=\"l" + std::to_string(n++) + "\"><Position X=\"1\" Y=\"2\"/></L>";
        }
        children += "</Children></N></Children></G>";
        ++n;
    }
    return projectFile(children);
}

void BM_ConvertEsdToEsb(benchmark::State& state) {
    static const std::string document = largeProjectFile();
    size_t bytes = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> converted = editor::SceneXmlSerializer::convertDocument(document);
        if (converted.empty()) {
            state.SkipWithError("the project file does not convert");
            return;
        }
        bytes = converted.size();
        benchmark::DoNotOptimize(converted.data());
    }
    state.counters["esb_bytes"] = double(bytes);
}
BENCHMARK(BM_ConvertEsdToEsb)->Unit(benchmark::kMillisecond);

std::string widgetsProjectFile() {
    std::string children;
    for (int i = 0; i < 200; ++i)
        children += buttonElement(i);
    for (int i = 0; i < 100; ++i)
        children += checkBoxElement(i);
    for (int i = 0; i < 100; ++i)
        children += imageViewElement(i);
    for (int i = 0; i < 10; ++i) {
        children += "<T ctype=\"TabControlObjectData\"><Size X=\"100\" Y=\"60\"/><Children>";
        for (int t = 0; t < 2; ++t) {
            children += "<I ctype=\"TabItemObjectData\"><Header TitleText=\"T\"><NormalBackFileData "
                        "Path=\"pic.png\"/>"
                        "</Header><Container/></I>";
        }
        children += "</Children></T>";
    }
    return projectFile(children);
}

void BM_LoadWidgetsEsb(benchmark::State& state) {
    EsbStage& stage = esbStage();
    if (!stage.director) {
        state.SkipWithError("no off-screen context");
        return;
    }
    const std::vector<uint8_t> bytes = editor::SceneXmlSerializer::convertDocument(widgetsProjectFile());
    engine::Data data;
    data.copy(bytes.data(), ssize_t(bytes.size()));
    ssize_t widgets = 0;
    for (auto _ : state) {
        engine::Node* node = engine::SceneLoader::createNodeFromEsbData(data);
        if (!node) {
            state.SkipWithError("the scene file does not load");
            return;
        }
        widgets = node->getChildrenCount();
        state.PauseTiming();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(widgets);
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadWidgetsEsb)->Unit(benchmark::kMillisecond);

// About 1 MB of block: 170 objects of 200 members each.
std::string largeJson() {
    std::string json = "{";
    for (int o = 0; o < 170; ++o) {
        json += (o ? ",\"o" : "\"o") + std::to_string(o) + "\":{";
        for (int m = 0; m < 200; ++m) {
            json += (m ? ",\"k" : "\"k") + std::to_string(m) + "\":";
            json += m % 3 == 0   ? std::to_string(o * m)
                    : m % 3 == 1 ? "\"value-" + std::to_string(o * 1000 + m) + "\""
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

// 300 texts of three kinds, 50 text fields, 50 sliders, 50 loading bars.
std::string textWidgetsProjectFile() {
    std::string children;
    for (int i = 0; i < 100; ++i) {
        const std::string at = "<Position X=\"" + std::to_string(i % 60) + "\" Y=\"" + std::to_string(i / 60) + "\"/>";
        children += "<T Name=\"t" + std::to_string(i) + "\" LabelText=\"7 + " + std::to_string(i % 10) +
                    "\" FontSize=\"16\"" +
                    (i % 2 ? " OutlineEnabled=\"True\" ShadowEnabled=\"True\"" : "") +
                    " ctype=\"TextObjectData\">" + at +
                    "<FontResource Path=\"text.ttf\"/><OutlineColor A=\"255\" B=\"200\"/></T>";
        children += "<B LabelText=\"ab ab\" ctype=\"TextBMFontObjectData\">" + at +
                    "<LabelBMFontFile_CNB Path=\"fixed.fnt\"/></B>";
        children += "<A LabelText=\"" + std::to_string(1000 + i) +
                    "\" CharWidth=\"16\" CharHeight=\"24\" StartChar=\"0\" ctype=\"TextAtlasObjectData\">" + at +
                    "<LabelAtlasFileImage_CNB Path=\"digits.png\"/></A>";
    }
    for (int i = 0; i < 50; ++i) {
        children += "<F PlaceHolderText=\"Answer\" MaxLengthEnable=\"True\" MaxLengthText=\"6\" "
                    "ctype=\"TextFieldObjectData\"><Size X=\"80\" Y=\"20\"/><FontResource Path=\"text.ttf\"/></F>";
        children += "<S PercentInfo=\"" + std::to_string(i * 2) +
                    "\" ctype=\"SliderObjectData\"><Size X=\"60\" Y=\"8\"/><BackGroundData Path=\"pic.png\"/>"
                    "<BallNormalData Path=\"pic.png\"/><ProgressBarData Path=\"pic.png\"/></S>";
        children += "<L ProgressInfo=\"" + std::to_string(i * 2) +
                    "\" ctype=\"LoadingBarObjectData\"><Size X=\"60\" Y=\"8\"/><ImageFileData Path=\"pic.png\"/></L>";
    }
    return projectFile(children);
}

void BM_LoadTextWidgetsEsb(benchmark::State& state) {
    EsbStage& stage = esbStage();
    if (!stage.director) {
        state.SkipWithError("no off-screen context");
        return;
    }
    std::error_code error;
    std::filesystem::copy_file(std::string(GAME_BUNDLE_DIR) + "/Lato-Regular.ttf", stage.tree.resources() + "text.ttf",
                               std::filesystem::copy_options::overwrite_existing, error);
    testsupport::writeFixedFont(stage.tree.resources());
    const fixtures::Bytes digits = fixtures::encodeRgbaPng(160, 24, fixtures::Bytes(160 * 24 * 4, 220));
    stage.tree.writeFile("res/digits.png", std::string(digits.begin(), digits.end()));
    const std::vector<uint8_t> bytes = editor::SceneXmlSerializer::convertDocument(textWidgetsProjectFile());
    engine::Data data;
    data.copy(bytes.data(), ssize_t(bytes.size()));
    // Fonts, glyphs and pictures go into their atlases and caches once.
    if (!engine::SceneLoader::createNodeFromEsbData(data)) {
        state.SkipWithError("the scene file does not load");
        return;
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    ssize_t widgets = 0;
    for (auto _ : state) {
        engine::Node* node = engine::SceneLoader::createNodeFromEsbData(data);
        benchmark::DoNotOptimize(node);
        widgets = node ? node->getChildrenCount() : 0;
        state.PauseTiming();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["widgets"] = double(widgets);
    state.counters["file_bytes"] = double(bytes.size());
}
BENCHMARK(BM_LoadTextWidgetsEsb)->Unit(benchmark::kMillisecond);

// 200 action nodes of 10 frames each (moves, fades, tints, scales and
// rotations in turn, with easing), tags 1 to 200.
std::string olderActionList() {
    std::string nodes;
    for (int n = 0; n < 200; ++n) {
        std::string frames;
        for (int f = 0; f < 10; ++f) {
            const std::string id = std::to_string(f * 5);
            const std::string v = std::to_string((n + f) % 200);
            std::string value;
            switch (n % 5) {
            case 0: value = "\"positionx\": " + v + ", \"positiony\": " + id; break;
            case 1: value = "\"opacity\": " + v; break;
            case 2: value = "\"colorr\": " + v + ", \"colorg\": 9, \"colorb\": " + id; break;
            case 3: value = "\"scalex\": 1." + std::to_string(f) + ", \"scaley\": 1"; break;
            default: value = "\"rotation\": " + v; break;
            }
            frames += std::string(f ? "," : "") + "{\"frameid\": " + id + ", \"tweenType\": " +
                      std::to_string(f % 31) + ", " + value + "}";
        }
        nodes += std::string(n ? "," : "") + "{\"ActionTag\": " + std::to_string(n + 1) +
                 ", \"actionframelist\": [" + frames + "]}";
    }
    return "{\"actionlist\": [{\"name\": \"all\", \"unittime\": 0.1, \"actionnodelist\": [" + nodes + "]}]}";
}

void BM_LoadOlderActionList(benchmark::State& state) {
    EsbStage& stage = esbStage();
    if (!stage.director) {
        state.SkipWithError("no off-screen context");
        return;
    }
    engine::ui::Layout* root = engine::ui::Layout::create();
    root->retain();
    for (int tag = 1; tag <= 200; ++tag) {
        engine::ui::Widget* widget = engine::ui::Widget::create();
        widget->setActionTag(tag);
        root->addChild(widget);
    }
    const std::string text = olderActionList();
    editor::ActionManagerEx* manager = editor::ActionManagerEx::getInstance();
    size_t nodes = 0;
    for (auto _ : state) {
        if (!manager->loadJsonActionList("bench.json", text, root)) {
            state.SkipWithError("the action list does not load");
            break;
        }
        state.PauseTiming();
        nodes = size_t(manager->getActionByName("bench.json", "all")->getActionNodes().size());
        manager->releaseActions();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    root->release();
    state.counters["nodes"] = double(nodes);
    state.counters["text_bytes"] = double(text.size());
}
BENCHMARK(BM_LoadOlderActionList)->Unit(benchmark::kMillisecond);

// 1 root panel, 50 containers of 9 leaves (the last of 8): 500 widgets; an
// action list over the first 50 action tags.
std::string olderExportDocument() {
    const char* containers[] = {"Panel", "ScrollView", "ListView"};
    const char* leaves[] = {
        R"({"classname": "Button", "options": {"text": "go", "ignoreSize": false, "width": 40, "height": 20,
            "normalData": {"path": "pic.png", "plist": "", "resourceType": 0}, "actiontag": %d}})",
        R"({"classname": "Label", "options": {"text": "7 + 5", "fontSize": 14, "x": 5, "actiontag": %d}})",
        R"({"classname": "ImageView", "options": {"fileNameData": {"path": "pic.png", "plist": "",
            "resourceType": 0}, "x": 10, "y": 3, "actiontag": %d}})"};
    std::string children;
    int tag = 1;
    for (int c = 0; c < 50; ++c) {
        std::string items;
        for (int i = 0; i < (c < 49 ? 9 : 8); ++i) {
            char leaf[512];
            std::snprintf(leaf, sizeof leaf, leaves[i % 3], tag++);
            items += std::string(i ? "," : "") + leaf;
        }
        children += std::string(c ? "," : "") + "{\"classname\": \"" + containers[c % 3] +
                    "\", \"options\": {\"width\": 100, \"height\": 80, \"x\": " + std::to_string(c * 3) +
                    ", \"colorType\": " + std::to_string(c % 3) + ", \"clipAble\": true, \"layoutType\": " +
                    std::to_string(c % 2) + ", \"innerWidth\": 100, \"innerHeight\": 200}, \"children\": [" +
                    items + "]}";
    }
    std::string actions;
    for (int n = 1; n <= 50; ++n) {
        actions += std::string(n > 1 ? "," : "") + "{\"ActionTag\": " + std::to_string(n) +
                   ", \"actionframelist\": [{\"frameid\": 0, \"opacity\": 0}, {\"frameid\": 10, \"opacity\": 255}]}";
    }
    return "{\"designWidth\": 480, \"designHeight\": 320, \"widgetTree\": {\"classname\": \"Panel\", "
           "\"options\": {\"width\": 480, \"height\": 320}, \"children\": [" +
           children + "]}, \"animation\": {\"actionlist\": [{\"name\": \"fade\", \"unittime\": 0.1, "
           "\"actionnodelist\": [" + actions + "]}]}}";
}

size_t countNodes(const engine::Node* node) {
    size_t count = 1;
    for (const engine::Node* child : node->getChildren()) {
        count += countNodes(child);
    }
    return count;
}

void BM_LoadOlderExport(benchmark::State& state) {
    EsbStage& stage = esbStage();
    if (!stage.director) {
        state.SkipWithError("no off-screen context");
        return;
    }
    const std::string text = olderExportDocument();
    const std::vector<uint8_t> binary = editor_files::binaryJsonFromText(text, true);
    const bool useBinary = state.range(0) == 1;
    const char* bytes = useBinary ? reinterpret_cast<const char*>(binary.data()) : text.data();
    const size_t size = useBinary ? binary.size() : text.size();
    size_t widgets = 0;
    for (auto _ : state) {
        engine::ui::Widget* root = editor::WidgetPropertiesReader0300::widgetFromBytes(bytes, size, "bench-ui.json");
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        if (!root) {
            state.SkipWithError("the export does not load");
            break;
        }
        widgets = countNodes(root);
        editor::ActionManagerEx::getInstance()->releaseActions();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(widgets);
    state.counters["file_bytes"] = double(size);
}
BENCHMARK(BM_LoadOlderExport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// 1 root, 50 groups of 9, the last of 8 (sprites on the cached frame, plain
// nodes, texts): 500 nodes.
std::string jsonSceneDocument() {
    std::string groups;
    for (int g = 0; g < 50; ++g) {
        std::string items;
        for (int i = 0; i < (g < 49 ? 9 : 8); ++i) {
            const std::string at = "\"x\": " + std::to_string(i * 7) + ", \"y\": " + std::to_string(g) +
                                   ", \"visible\": true, \"tag\": " + std::to_string(g * 9 + i);
            std::string item;
            switch (i % 3) {
            case 0: item = "{\"classname\": \"Sprite\", \"options\": {\"fileName\": \"dot.png\", " + at + "}}"; break;
            case 1: item = "{\"classname\": \"Node\", \"options\": {\"rotation\": 10, " + at + "}}"; break;
            default:
                item = "{\"classname\": \"Text\", \"options\": {\"classname\": \"Text\", \"text\": \"7\", " + at + "}}";
                break;
            }
            items += std::string(i ? "," : "") + item;
        }
        groups += std::string(g ? "," : "") + "{\"classname\": \"Node\", \"options\": {\"visible\": true}, "
                  "\"children\": [" + items + "]}";
    }
    return "{\"engineVersion\": \"3.x\", \"nodeTree\": {\"classname\": \"Node\", \"options\": "
           "{\"visible\": true}, \"children\": [" + groups + "]}}";
}

void BM_LoadJsonScene(benchmark::State& state) {
    EsbStage& stage = esbStage();
    if (!stage.director) {
        state.SkipWithError("no off-screen context");
        return;
    }
    const std::string text = jsonSceneDocument();
    engine::SceneLoader* loader = engine::SceneLoader::getInstance();
    size_t nodes = 0;
    for (auto _ : state) {
        engine::Node* root = loader->loadSceneFromJsonContent(text);
        benchmark::DoNotOptimize(root);
        state.PauseTiming();
        if (!root) {
            state.SkipWithError("the scene does not load");
            break;
        }
        nodes = countNodes(root);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        state.ResumeTiming();
    }
    state.counters["nodes"] = double(nodes);
    state.counters["text_bytes"] = double(text.size());
}
BENCHMARK(BM_LoadJsonScene)->Unit(benchmark::kMillisecond);

} // namespace
