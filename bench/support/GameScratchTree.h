#pragma once

// The scratch resource tree of the game's screen benchmarks: made once per
// process, made the resource root, with the game's log kept quiet.
// Depends on the test kit's scratch tree and image fixtures, as the tests do.

#include "engine/platform/FileUtils.h"
#include "game/base/GameLog.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/ImageFixtures.h"

#include <string>

namespace benchsupport {

inline testsupport::ScratchTree& gameScratchTree() {
    static testsupport::ScratchTree* scratch = [] {
        auto* made = new testsupport::ScratchTree();
        engine::FileUtils::setResourceRootPath(made->resources());
        setGameLogSink([](const std::string&) {});
        return made;
    }();
    return *scratch;
}

// A plain grey picture of the size under "res/" in the scratch tree.
inline void writeScratchPng(const std::string& name, int width, int height) {
    const fixtures::Bytes png = fixtures::encodeRgbaPng(width, height, fixtures::Bytes(width * height * 4, 200));
    gameScratchTree().writeFile("res/" + name, std::string(png.begin(), png.end()));
}

} // namespace benchsupport
