// One keystroke into an edit box being edited, on a 480 x 320 off-screen
// target: the typed letter goes through the input-method dispatcher into the
// box's text control, which lays its text out again ("insert_ms"), then the
// director draws the frame. The box holds 20 or 200 characters before each
// keystroke (a backspace, left out of the timing, takes the letter away
// again). One iteration is one keystroke and its frame; "engine_ms" is its
// CPU time without the driver's share. Goal: under 0.5 ms.

#include "bench/support/OffscreenBench.h"

#include "engine/events/IMEDispatcher.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Scene.h"
#include "engine/ui/EditBox.h"
#include "engine/ui/Scale9Sprite.h"

#include <string>

using namespace engine;

namespace {

OffscreenStage& stage() {
    static OffscreenStage* s = new OffscreenStage(480, 320);
    return *s;
}

void BM_EditBoxKeystroke(benchmark::State& state) {
    OffscreenStage& s = stage();
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return;
    }
    Scene* scene = Scene::create();
    ui::EditBox* box = ui::EditBox::create(Size(400, 40), ui::Scale9Sprite::create());
    box->setAnchorPoint(Vec2::ZERO);
    box->setPosition(Vec2(40, 140));
    box->setInputMode(ui::EditBox::InputMode::SINGLE_LINE);
    scene->addChild(box);
    s.show(scene);
    s.director->mainLoop(1.0f / 60);
    box->setText(std::string(static_cast<size_t>(state.range(0)), 'w').c_str());
    box->openKeyboard();

    IMEDispatcher* ime = IMEDispatcher::getInstance();
    FrameSteps steps;
    steps.untimed = [ime] { ime->dispatchDeleteBackward(); };
    steps.prepared = [ime] { ime->dispatchInsertText("w", 1); };
    steps.prepareCounter = "insert_ms";
    steps.frame = [&s] { s.director->mainLoop(1.0f / 60); };
    ime->dispatchInsertText("w", 1);
    timeFrames(state, s.renderer, steps, 10);
    box->closeKeyboard();
    PoolManager::getInstance()->getCurrentPool()->clear();
}
BENCHMARK(BM_EditBoxKeystroke)->Arg(20)->Arg(200)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
