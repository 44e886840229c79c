// Editor timelines and skeletons.
//
// BM_TimelineStep: 100 nodes under one root, each animated by two tracks
// (position and scale) of 20 key frames, 200 tracks in all, played by one
// looping timeline action of 400 frames stepped by 1/60 s per iteration.
// Argument 0 steps (each track tests its span, and walks on when it leaves
// it); argument 1 also jumps every frame (a binary search per track, the way
// play, pause and loop restarts move). Goals: under 0.3 ms a frame stepping,
// under 0.6 ms jumping, and no allocation per frame after warm-up
// ("allocs_per_frame").
//
// BM_SkeletonRacks: a skeleton of 100 bones (ten chains of ten), each bone
// with a sprite skin, racks shown, drawn into an 800 x 600 off-screen target,
// one director frame per iteration. As in bench/armature.cpp the time is the
// frame's CPU time minus the driver's share ("engine_ms"). Goals: under 1 ms
// of engine time a frame and no allocation per frame.

#include "engine/editor/ComExtensionData.h"
#include "engine/editor/timeline/ActionTimeline.h"
#include "engine/editor/timeline/SkeletonNode.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/support/OffscreenBench.h"

namespace {

using namespace editor::timeline;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kNodes = 100;
constexpr int kKeyFrames = 20;
constexpr int kSpan = 20;

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(kWidth, kHeight);
    return *s;
}

Timeline* track(int tag, bool position) {
    Timeline* t = Timeline::create();
    t->setActionTag(tag);
    for (int k = 0; k < kKeyFrames; ++k) {
        Frame* frame = nullptr;
        if (position) {
            PositionFrame* p = PositionFrame::create();
            p->setPosition(engine::Vec2(float(k * 7 % 50), float(tag % 30)));
            frame = p;
        } else {
            ScaleFrame* s = ScaleFrame::create();
            s->setScale(1.0f + float(k % 3) * 0.25f);
            s->setTweenType(3);
            frame = s;
        }
        frame->setFrameIndex(unsigned(k * kSpan));
        t->addFrame(frame);
    }
    return t;
}

void BM_TimelineStep(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    const bool jump = state.range(0) == 1;
    engine::Node* root = engine::Node::create();
    root->retain();
    ActionTimeline* action = ActionTimeline::create();
    action->retain();
    action->setDuration(kKeyFrames * kSpan);
    for (int i = 0; i < kNodes; ++i) {
        engine::Node* node = engine::Node::create();
        editor::ComExtensionData* data = editor::ComExtensionData::create();
        data->setActionTag(i + 1);
        node->addComponent(data);
        root->addChild(node);
        action->addTimeline(track(i + 1, true));
        action->addTimeline(track(i + 1, false));
    }
    action->startWithTarget(root);
    action->playFromFrame(0, true);
    auto frame = [&]() {
        action->step(1.0f / 60.0f);
        if (jump) {
            action->jumpToFrame(action->getCurrentFrame());
        }
    };
    // Warm-up: the whole timeline once, the loop restart included.
    for (int i = 0; i < kKeyFrames * kSpan + 10; ++i) {
        frame();
    }
    unsigned long long news = 0;
    double seconds = 0.0;
    for (auto _ : state) {
        const unsigned long long before = gNewCalls.load();
        const double start = threadCpuSeconds();
        frame();
        const double end = threadCpuSeconds();
        news += gNewCalls.load() - before;
        seconds += end - start;
        state.SetIterationTime(end - start);
    }
    const double frames = double(state.iterations());
    state.counters["tracks"] = double(action->getTimelines().size());
    state.counters["engine_ms"] = frames > 0 ? seconds * 1000.0 / frames : 0.0;
    state.counters["allocs_per_frame"] = frames > 0 ? double(news) / frames : 0.0;
    action->release();
    root->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_TimelineStep)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_SkeletonRacks(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    std::vector<unsigned char> pixels(16 * 16 * 4, 200);
    auto* texture = new engine::Texture2D();
    if (!texture->initWithData(pixels.data(), ssize_t(pixels.size()), engine::Texture2D::PixelFormat::RGBA8888, 16,
                               16, engine::Size(16, 16))) {
        state.SkipWithError("no texture");
        return;
    }
    engine::Scene* scene = engine::Scene::create();
    scene->retain();
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(40, 40);
    skeleton->setRackShown(true);
    skeleton->setRackColor(engine::Color4F(1, 1, 0, 1));
    scene->addChild(skeleton);
    for (int chain = 0; chain < 10; ++chain) {
        BoneNode* parent = skeleton;
        for (int link = 0; link < 10; ++link) {
            BoneNode* bone = BoneNode::create();
            bone->setName("bone-" + std::to_string(chain) + "-" + std::to_string(link));
            bone->setPosition(link == 0 ? float(chain * 70) : 50.0f, link == 0 ? 0.0f : 5.0f);
            bone->setRotation(float(link * 3));
            bone->setRackShown(true);
            bone->setLocalZOrder(link % 3);
            bone->addChild(engine::Sprite::createWithTexture(texture));
            parent->addChild(bone);
            parent = bone;
        }
    }
    texture->release();
    s.show(scene);
    FrameSteps steps;
    steps.frame = [&s]() { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 30);
    state.counters["bones"] = double(skeleton->getAllSubBonesMap().size());
    state.counters["rack_vertices"] = double(skeleton->getBatchedVertexCount());
    scene->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_SkeletonRacks)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
