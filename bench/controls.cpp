// Basic controls on an 800 x 600 off-screen target.
//
// BM_ControlsScreen: 50 nine-sliced buttons with TrueType titles, 50 check
// boxes (every other one ticked) and 10 loading bars (half of them
// nine-sliced, half cut) whose percent changes every frame. One iteration is
// one director frame with the bars' new percent set inside it; "engine_ms" is
// its CPU time without the driver's share ("gl_ms"), "draw_calls_per_frame"
// the renderer's draw calls and "allocs_per_frame" counts operator new calls
// after warm-up. Goal: under 1 ms of engine time and no allocation per frame.

#include "bench/support/OffscreenBench.h"
#include "tests/support/ImageFixtures.h"

#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/LoadingBar.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 800;
constexpr int kHeight = 600;
const char* const kTitleFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(kWidth, kHeight);
    return *s;
}

// A rounded-looking picture: a frame of one colour around another.
std::string writePicture(const std::string& name, int width, int height, const Color4B& frame,
                         const Color4B& fill) {
    fixtures::Bytes rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool edge = x < 3 || y < 3 || x >= width - 3 || y >= height - 3;
            const Color4B c = edge ? frame : fill;
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    const std::string path = "/tmp/bench-controls-" + std::to_string(getpid()) + "-" + name;
    const fixtures::Bytes png = fixtures::encodeRgbaPng(width, height, rgba);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    return path;
}

struct Pictures {
    std::string buttonNormal, buttonPressed, box, boxPressed, cross, bar;
    std::vector<std::string> all() const { return {buttonNormal, buttonPressed, box, boxPressed, cross, bar}; }
};

const Pictures& pictures() {
    static const Pictures p = [] {
        const Color4B ink(43, 40, 64, 255);
        Pictures made;
        made.buttonNormal = writePicture("button.png", 90, 30, ink, Color4B(61, 127, 217, 255));
        made.buttonPressed = writePicture("button-pressed.png", 90, 30, ink, Color4B(46, 191, 165, 255));
        made.box = writePicture("box.png", 24, 24, ink, Color4B(255, 250, 240, 255));
        made.boxPressed = writePicture("box-pressed.png", 24, 24, ink, Color4B(255, 212, 71, 255));
        made.cross = writePicture("cross.png", 16, 16, Color4B(69, 168, 90, 255), Color4B(69, 168, 90, 255));
        made.bar = writePicture("bar.png", 160, 12, ink, Color4B(168, 217, 87, 255));
        return made;
    }();
    return p;
}

Scene* controlsScreen(std::vector<ui::LoadingBar*>* bars) {
    const Pictures& p = pictures();
    Scene* scene = Scene::create();
    for (int i = 0; i < 50; ++i) {
        ui::Button* button = ui::Button::create(p.buttonNormal, p.buttonPressed);
        button->setScale9Enabled(true);
        button->setCapInsets(Rect(10, 8, 70, 14));
        button->setContentSize(Size(60.0f + static_cast<float>(i % 5) * 4.0f, 32));
        button->setTitleFontName(kTitleFont);
        button->setTitleFontSize(14);
        button->setTitleText("Go " + std::to_string(i));
        button->setPosition(Vec2(44.0f + static_cast<float>(i % 10) * 78.0f, 580.0f - static_cast<float>(i / 10) * 40.0f));
        scene->addChild(button);
    }
    for (int i = 0; i < 50; ++i) {
        ui::CheckBox* box = ui::CheckBox::create(p.box, p.boxPressed, p.cross, "", "");
        box->setSelected(i % 2 == 0);
        box->setPosition(Vec2(20.0f + static_cast<float>(i % 25) * 31.0f, 340.0f - static_cast<float>(i / 25) * 34.0f));
        scene->addChild(box);
    }
    for (int i = 0; i < 10; ++i) {
        ui::LoadingBar* bar = ui::LoadingBar::create(p.bar, 50);
        if (i % 2 == 0) {
            bar->setScale9Enabled(true);
            bar->setCapInsets(Rect(6, 0, 148, 12));
            bar->setContentSize(Size(300, 12));
        }
        bar->setPosition(Vec2(200.0f + static_cast<float>(i % 2) * 380.0f, 220.0f - static_cast<float>(i / 2) * 30.0f));
        scene->addChild(bar);
        bars->push_back(bar);
    }
    return scene;
}

void BM_ControlsScreen(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    std::vector<ui::LoadingBar*> bars;
    s.show(controlsScreen(&bars));
    s.director->mainLoop(1.0f / 60);
    PoolManager::getInstance()->getCurrentPool()->clear();

    int frame = 0;
    FrameSteps steps;
    steps.frame = [&] {
        ++frame;
        for (size_t i = 0; i < bars.size(); ++i) {
            bars[i]->setPercent(static_cast<float>((frame * 3 + static_cast<int>(i) * 7) % 101));
        }
        s.director->mainLoop(1.0f / 60);
    };
    timeFrames(state, s.renderer, steps, 20);
}
BENCHMARK(BM_ControlsScreen)->UseManualTime()->Unit(benchmark::kMillisecond);

// Removes the pictures when the program ends.
struct RemovePictures {
    ~RemovePictures() {
        for (const std::string& path : pictures().all()) {
            std::remove(path.c_str());
        }
    }
} gRemovePictures;

} // namespace
