#pragma once

// Frames of which only the last is drawn. The frames before it run whole
// (updates, actions, touches, physics, scene switches) on a hidden running
// scene, which the director does not draw. On the software rasteriser a
// drawn frame costs far more than the frame's logic, and a test that reads
// the picture back after a run of frames reads only the last one, which is
// drawn as always.

#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

namespace testsupport {

// One frame on a hidden running scene; true when the frame was drawn all the
// same (a scene that took over in it is drawn, and a scene already hidden
// stays as it was).
inline bool runFrameUndrawn(engine::Director* director, float seconds = 1.0f / 60) {
    engine::Scene* running = director->getRunningScene();
    if (!running || !running->isVisible()) {
        director->mainLoop(seconds);
        return director->getRunningScene() != running;
    }
    // Kept alive through the frame: a scene switch may let it go.
    running->retain();
    running->setVisible(false);
    director->mainLoop(seconds);
    running->setVisible(true);
    running->release();
    return director->getRunningScene() != running;
}

inline void runFramesDrawingTheLast(engine::Director* director, int count, float seconds = 1.0f / 60) {
    for (int i = 0; i + 1 < count; ++i) {
        runFrameUndrawn(director, seconds);
    }
    if (count > 0) director->mainLoop(seconds);
}

} // namespace testsupport
