// A list view of 1,000 items on an 800 x 600 off-screen target; each item is
// a nine-slice image view with a text widget on it. The list is 300 x 500 with
// scroll bars on.
//
// BM_ListInertia: the list scrolls by inertia. Whenever it comes to rest,
// a flick (a press, five moves 10 ms apart on a clock the benchmark sets,
// and a release, all through the view) starts it again, outside the timed
// part. One iteration is one director frame; "engine_ms" is its CPU time
// without the driver's share ("gl_ms"), and "allocs_per_frame" counts
// operator new calls after warm-up. Goal: under 2 ms per frame, no allocation.
//
// BM_ListTouchMove: a finger held on the list moves 3 points before each
// frame (through the view), turning back at the ends; the move is timed
// apart as "touch_ms".

#include "bench/support/OffscreenBench.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Scene.h"
#include "engine/shell/GLView.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/ListView.h"
#include "engine/ui/Text.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/ManualClock.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kItems = 1000;
// The list's place on the stage, and a point on it in view pixels (y down).
const Vec2 kListCorner(250, 50);
const Size kListSize(300, 500);
constexpr float kFingerX = 400;
constexpr float kFingerY = 300;

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(kWidth, kHeight);
    return *s;
}

testsupport::ManualClock& clock() {
    static testsupport::ManualClock* c = new testsupport::ManualClock(0);
    return *c;
}

// A rounded-looking 24 x 24 picture with a lighter 6-pixel rim, written once.
const std::string& picture() {
    static const std::string path = [] {
        fixtures::Bytes rgba;
        for (int y = 0; y < 24; ++y) {
            for (int x = 0; x < 24; ++x) {
                const bool rim = x < 6 || y < 6 || x >= 18 || y >= 18;
                rgba.insert(rgba.end(), {uint8_t(rim ? 120 : 70), uint8_t(rim ? 160 : 110), 220, 255});
            }
        }
        const fixtures::Bytes png = fixtures::encodeRgbaPng(24, 24, rgba);
        const std::string file = "/tmp/bench_scrolling_item_" + std::to_string(getpid()) + ".png";
        if (FILE* out = std::fopen(file.c_str(), "wb")) {
            std::fwrite(png.data(), 1, png.size(), out);
            std::fclose(out);
        }
        return file;
    }();
    return path;
}

// A nine-slice image view carrying a text widget.
ui::Widget* item(int index) {
    ui::ImageView* image = ui::ImageView::create(picture());
    image->setScale9Enabled(true);
    image->setCapInsets(Rect(6, 6, 12, 12));
    image->setContentSize(Size(280, 40));
    const std::string font = std::string(GAME_BUNDLE_DIR) + "/Lato-Regular.ttf";
    if (ui::Text* text = ui::Text::create("Item " + std::to_string(index + 1), font, 16)) {
        text->setPosition(Vec2(140, 20));
        image->addChild(text);
    }
    return image;
}

ui::ListView* listScreen() {
    Scene* scene = Scene::create();
    ui::ListView* list = ui::ListView::create();
    list->setContentSize(kListSize);
    list->setPosition(kListCorner);
    list->setItemsMargin(4);
    for (int i = 0; i < kItems; ++i) {
        list->pushBackCustomItem(item(i));
    }
    scene->addChild(list);
    stage().show(scene);
    stage().director->mainLoop(1.0f / 60);
    PoolManager::getInstance()->getCurrentPool()->clear();
    list->jumpToPercentVertical(50);
    return list;
}

void touch(int phase, float x, float y) {
    GLView* view = stage().director->getOpenGLView();
    intptr_t id = 0;
    switch (phase) {
    case 0: view->handleTouchesBegin(1, &id, &x, &y); break;
    case 1: view->handleTouchesMove(1, &id, &x, &y); break;
    default: view->handleTouchesEnd(1, &id, &x, &y); break;
    }
}

// 100 points in 50 ms: 2,000 points per second, towards the middle of the list.
void flick(ui::ListView* list) {
    const float middle = -(list->getInnerContainerSize().height - kListSize.height) / 2;
    const float step = list->getInnerContainerPosition().y < middle ? -20.0f : 20.0f;  // view pixels, y down
    int64_t ms = clock().now() + 1000;
    clock().set(ms);
    touch(0, kFingerX, kFingerY);
    for (int i = 1; i <= 5; ++i) {
        clock().set(ms + 10 * i);
        touch(1, kFingerX, kFingerY + step * i);
    }
    touch(2, kFingerX, kFingerY + step * 5);
}

void BM_ListInertia(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    ui::ListView* list = listScreen();
    FrameSteps steps;
    steps.untimed = [list] {
        if (!list->isAutoScrolling()) {
            flick(list);
        }
    };
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 30);
}
BENCHMARK(BM_ListInertia)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ListTouchMove(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    listScreen();
    clock().set(clock().now() + 1000);
    touch(0, kFingerX, kFingerY);
    float y = kFingerY;
    float step = 3.0f;
    FrameSteps steps;
    steps.prepared = [&y, &step] {
        if (y > kFingerY + 150 || y < kFingerY - 150) {
            step = -step;
        }
        y += step;
        clock().set(clock().now() + 16);
        touch(1, kFingerX, y);
    };
    steps.prepareCounter = "touch_ms";
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    timeFrames(state, s.renderer, steps, 30);
    touch(2, kFingerX, y);
}
BENCHMARK(BM_ListTouchMove)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
