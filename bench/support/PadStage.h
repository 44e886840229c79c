#pragma once

// The game's level benchmarks draw on the pad profile: the off-screen stage
// given the pad's view and launch screen, the game's scratch tree made the
// resource root and the level's music sent to OpenAL Soft's null output.
// Include it after OffscreenBench.h.

#include "bench/support/GameScratchTree.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "game/shell/AppLaunch.h"
#include "tests/support/TestGLView.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace benchsupport {

// False (the run skipped) without an off-screen GL context.
inline bool usePadStage(OffscreenStage& s, benchmark::State& state) {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    if (!s.director) {
        state.SkipWithError("no off-screen GL context");
        return false;
    }
    gameScratchTree();
    engine::DeviceProfile::setCurrent("pad");
    const engine::DeviceProfile& profile = engine::DeviceProfile::current();
    s.director->setOpenGLView(testsupport::TestGLView::create(static_cast<float>(profile.pixelWidth),
                                                             static_cast<float>(profile.pixelHeight)));
    glViewport(0, 0, profile.pixelWidth, profile.pixelHeight);
    setUpLaunchScreen(s.director, static_cast<float>(profile.dpi));
    return true;
}

} // namespace benchsupport
