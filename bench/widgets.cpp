// Widgets on an 800 x 600 off-screen target.
//
// BM_WidgetScreen: 500 touch-enabled widgets, each drawing a small sprite,
// in ten rows (horizontal layouts) of a column (a vertical layout), each row
// holding a relative layout of 50 widgets chained right of one another; the
// first row's relative layout clips through the stencil, the second's through
// the scissor box. Nothing changes between frames. One iteration is one
// director frame; "engine_ms" is its CPU time without the driver's share
// ("gl_ms"), and "allocs_per_frame" counts operator new calls after warm-up.
//
// BM_WidgetScreenTouch: the same screen, one touch (down and up on a widget
// of the last row) dispatched through the view before each frame, timed
// apart as "touch_ms".
//
// BM_RelativeArrangement: one full arrangement of a relative layout of 100
// widgets chained in child order.

#include "bench/support/OffscreenBench.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/shell/GLView.h"
#include "engine/ui/Layout.h"
#include "engine/ui/LayoutParameter.h"

#include <cstdint>
#include <string>

using namespace engine;
using ui::Layout;
using ui::RelativeLayoutParameter;
using Align = RelativeLayoutParameter::RelativeAlign;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kRows = 10;
constexpr int kPerRow = 50;

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(kWidth, kHeight);
    return *s;
}

Texture2D* whiteTexture() {
    static Texture2D* texture = [] {
        const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                         255, 255, 255, 255, 255, 255, 255, 255};
        auto* t = new Texture2D();
        t->initWithData(white, sizeof(white), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
        return t;
    }();
    return texture;
}

// A touch-enabled 12 x 12 widget drawing a sprite of its size.
ui::Widget* tile(int index) {
    ui::Widget* widget = ui::Widget::create();
    widget->setIgnoreSize(false);
    widget->setContentSize(Size(12, 12));
    widget->setTouchEnabled(true);
    Sprite* face = Sprite::createWithTexture(whiteTexture());
    face->setAnchorPoint(Vec2::ZERO);
    face->setScale(6.0f);
    face->setColor(Color3B(uint8_t(60 + index % 190), 120, 200));
    widget->addChild(face, -1);
    return widget;
}

// A relative layout of `count` widgets, each right of the one before.
Layout* chain(int count, const Size& size) {
    Layout* layout = Layout::create();
    layout->setLayoutType(Layout::Type::RELATIVE);
    layout->setContentSize(size);
    for (int i = 0; i < count; ++i) {
        ui::Widget* widget = tile(i);
        layout->addChild(widget);
        auto* parameter = static_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
        parameter->setRelativeName("w" + std::to_string(i));
        if (i == 0) {
            parameter->setAlign(Align::PARENT_LEFT_CENTER_VERTICAL);
        } else {
            parameter->setAlign(Align::LOCATION_RIGHT_OF_CENTER);
            parameter->setRelativeToWidgetName("w" + std::to_string(i - 1));
            parameter->setMargin(ui::Margin(3, 0, 0, 0));
        }
    }
    return layout;
}

Scene* widgetScreen() {
    Scene* scene = Scene::create();
    Layout* column = Layout::create();
    column->setLayoutType(Layout::Type::VERTICAL);
    column->setContentSize(Size(kWidth, kHeight));
    scene->addChild(column);
    for (int r = 0; r < kRows; ++r) {
        Layout* row = Layout::create();
        row->setLayoutType(Layout::Type::HORIZONTAL);
        row->setContentSize(Size(kWidth, 56));
        column->addChild(row);
        Layout* relative = chain(kPerRow, Size(kWidth - 20, 50));
        if (r < 2) {
            relative->setClippingType(r == 0 ? Layout::ClippingType::STENCIL : Layout::ClippingType::SCISSOR);
            relative->setClippingEnabled(true);
        }
        row->addChild(relative);
    }
    return scene;
}

void show(Scene* scene) {
    Director* director = stage().director;
    if (director->getRunningScene()) {
        director->replaceScene(scene);
    } else {
        director->runWithScene(scene);
    }
    director->mainLoop(1.0f / 60);
    PoolManager::getInstance()->getCurrentPool()->clear();
}

void runScreen(benchmark::State& state, bool touch) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    show(widgetScreen());
    GLView* view = s.director->getOpenGLView();
    FrameSteps steps;
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    if (touch) {
        // The middle of the last row's tenth widget, in view pixels (y down).
        steps.prepared = [view] {
            intptr_t id = 0;
            float x = 10 * 15.0f + 6.0f;
            float y = 10 * 56.0f - 28.0f;
            view->handleTouchesBegin(1, &id, &x, &y);
            view->handleTouchesEnd(1, &id, &x, &y);
        };
        steps.prepareCounter = "touch_ms";
    }
    timeFrames(state, s.renderer, steps, 10);
}

void BM_WidgetScreen(benchmark::State& state) {
    runScreen(state, false);
}
BENCHMARK(BM_WidgetScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_WidgetScreenTouch(benchmark::State& state) {
    runScreen(state, true);
}
BENCHMARK(BM_WidgetScreenTouch)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RelativeArrangement(benchmark::State& state) {
    if (!stage().director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Layout* layout = chain(100, Size(2000, 50));
    layout->retain();
    for (auto _ : state) {
        layout->forceDoLayout();
    }
    layout->release();
}
BENCHMARK(BM_RelativeArrangement)->Unit(benchmark::kMicrosecond);

} // namespace
