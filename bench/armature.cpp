// Armature data files.
//
// BM_LoadArmatureFile: our generator's character (twenty bones, three
// movements of 60 key frames a bone in all, fourteen textures) is read from
// its file and decoded into the data manager, once per iteration, with
// sprite-sheet loading off; the unloading between iterations is not timed.
// Argument 0 json, 1 XML (whose child frames are made parent-relative while
// read), 2 the binary tree. Goals: json under 5 ms, XML under 8 ms, binary
// under 3 ms.
//
// BM_ArmatureCharacters: 50 of the character, each playing one of its three
// movements, updated (through the director's scheduler) and drawn into an
// 800 x 600 off-screen target, one director frame per iteration. Its frames
// are cut from one texture made here. As in bench/sprites.cpp, the time is
// the frame's CPU time minus the driver's share ("engine_ms"); "gl_ms",
// "draw_calls_per_frame" and "allocs_per_frame" (operator new calls after
// warm-up) are counted too. Goals: under 2 ms of engine time a frame and no
// allocation per frame.

#include "engine/editor/armature/Armature.h"
#include "engine/editor/armature/ArmatureAnimation.h"
#include "engine/editor/armature/ArmatureDataManager.h"
#include "engine/editor/armature/Bone.h"
#include "engine/editor/armature/DataReaderHelper.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tools/armature/ArmatureWriter.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench/support/OffscreenBench.h"

namespace {

void BM_LoadArmatureFile(benchmark::State& state) {
    testsupport::ScratchTree tree;
    const std::vector<uint8_t> binary = armature_files::characterBinary(false);
    const std::string files[] = {
        tree.writeFile("res/pip.json", armature_files::characterJson(false)),
        tree.writeFile("res/pip.xml", armature_files::characterXml()),
        tree.writeFile("res/pip.esb", std::string(binary.begin(), binary.end())),
    };
    engine::FileUtils::destroyInstance();
    engine::FileUtils::setResourceRootPath(tree.resources());
    const std::string& path = files[state.range(0)];

    editor::ArmatureDataManager* manager = editor::ArmatureDataManager::getInstance();
    editor::DataReaderHelper::getInstance();
    for (auto _ : state) {
        editor::DataReaderHelper::addDataFromFile(path);
        state.PauseTiming();
        if (!manager->getArmatureData(armature_files::kArmatureName)) {
            state.SkipWithError("the character did not load");
            break;
        }
        manager->removeArmatureFileInfo(path);
        state.ResumeTiming();
    }
    engine::FileUtils::destroyInstance();
    engine::FileUtils::setResourceRootPath("");
}
BENCHMARK(BM_LoadArmatureFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kCharacters = 50;
constexpr int kTextureSize = 64;

// The context and director, and the character's records and frames, shared by every run.
struct CharacterStage : OffscreenStage {
    bool ready = false;

    CharacterStage() : OffscreenStage(kWidth, kHeight) {
        if (!director) {
            return;
        }
        editor::DataLoadContext context;
        context.filename = "bench/pip";
        editor::DataReaderHelper::addDataFromJson(armature_files::characterJson(false), &context);

        std::vector<unsigned char> pixels(kTextureSize * kTextureSize * 4);
        for (size_t i = 0; i < pixels.size(); ++i) {
            pixels[i] = static_cast<unsigned char>((i * 29) | 0x80);
        }
        auto* texture = new engine::Texture2D();
        if (!texture->initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()),
                                   engine::Texture2D::PixelFormat::RGBA8888, kTextureSize, kTextureSize,
                                   engine::Size(kTextureSize, kTextureSize))) {
            return;
        }
        // One frame per part (named as in the sheet), of the part's size, all
        // from the same texture.
        engine::ValueMap frames;
        for (const armature_files::Part& part : armature_files::characterParts()) {
            engine::ValueMap frame;
            const std::string w = std::to_string(std::min(part.width, kTextureSize));
            const std::string h = std::to_string(std::min(part.height, kTextureSize));
            frame["frame"] = engine::Value("{{0,0},{" + w + "," + h + "}}");
            frame["offset"] = engine::Value("{0,0}");
            frame["sourceSize"] = engine::Value("{" + w + "," + h + "}");
            frames[part.name] = engine::Value(frame);
        }
        engine::ValueMap metadata;
        metadata["format"] = engine::Value(1);
        engine::ValueMap sheet;
        sheet["frames"] = engine::Value(frames);
        sheet["metadata"] = engine::Value(metadata);
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithDictionary(sheet, texture);
        texture->release();
        ready = editor::ArmatureDataManager::getInstance()->getArmatureData(armature_files::kArmatureName);
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
    }
};

CharacterStage& characterStage() {
    static CharacterStage* s = new CharacterStage();
    return *s;
}

void BM_ArmatureCharacters(benchmark::State& state) {
    CharacterStage& s = characterStage();
    if (!s.ready) {
        state.SkipWithError("no off-screen GL context or no character");
        return;
    }
    engine::Scene* scene = engine::Scene::create();
    scene->retain();
    const char* const movements[] = {"walk", "wave", "idle"};
    for (int i = 0; i < kCharacters; ++i) {
        editor::Armature* armature = editor::Armature::create(armature_files::kArmatureName);
        if (!armature) {
            state.SkipWithError("the character could not be built");
            scene->release();
            return;
        }
        armature->setPosition(40.0f + float(i % 10) * 76.0f, 40.0f + float(i / 10) * 110.0f);
        armature->getAnimation()->play(movements[i % 3]);
        scene->addChild(armature);
    }
    s.show(scene);
    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    // Warm-up: every movement wraps at least once and the renderer's lists reach their size.
    timeFrames(state, s.renderer, steps, 90);
    state.counters["characters"] = kCharacters;
    // The displays shown, over all characters: what each frame draws.
    int shown = 0;
    for (engine::Node* child : scene->getChildren()) {
        if (auto* armature = dynamic_cast<editor::Armature*>(child)) {
            for (const auto& bone : armature->getBoneDic()) {
                shown += bone.second->getDisplayRenderNode() ? 1 : 0;
            }
        }
    }
    state.counters["displays_shown"] = shown;
    scene->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_ArmatureCharacters)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
