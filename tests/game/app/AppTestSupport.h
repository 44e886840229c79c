#pragma once

// Shared by the game shell's tests: a fresh installation (settings and
// resources in a scratch tree), a director whose scheduler the tests step,
// the game's log recorded, and the shell's singletons dropped after each test.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "game/analytics/EventTracker.h"
#include "game/app/LocalizationSystem.h"
#include "game/app/ZorvantaUtil.h"
#include "game/app/base/GameLog.h"
#include "game/data/Session.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace apptest {

// A 16-bit mono WAV of `seconds` of a quiet square wave.
inline std::string wavBytes(double seconds, int rate = 22050) {
    const uint32_t samples = static_cast<uint32_t>(seconds * rate);
    const uint32_t dataBytes = samples * 2;
    std::string out;
    auto put32 = [&out](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    auto put16 = [&out](uint16_t v) {
        out.push_back(static_cast<char>(v & 0xff));
        out.push_back(static_cast<char>(v >> 8));
    };
    out += "RIFF";
    put32(36 + dataBytes);
    out += "WAVEfmt ";
    put32(16);
    put16(1);
    put16(1);
    put32(static_cast<uint32_t>(rate));
    put32(static_cast<uint32_t>(rate) * 2);
    put16(2);
    put16(16);
    out += "data";
    put32(dataBytes);
    for (uint32_t i = 0; i < samples; ++i) put16(static_cast<uint16_t>((i / 50) % 2 ? 2000 : -2000));
    return out;
}

// Drops the shell's singletons; the next getInstance makes fresh ones.
inline void dropShellSingletons() {
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    ZorvantaUtil::getInstance()->release();
    LocalizationSystem::getInstance()->release();
    Session::getInstance()->release();
    EventTracker::getInstance()->release();
}

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("ALSOFT_DRIVERS", "null", 0);
        tree = std::make_unique<testsupport::ScratchTree>();
        engine::FileUtils::setResourceRootPath(tree->resources());
        engine::UserDefault::destroyInstance();
        setGameLogSink([this](const std::string& line) { log.push_back(line); });
        director = engine::Director::getInstance();
    }

    void TearDown() override {
        dropShellSingletons();
        if (engine::Director* d = engine::Director::getInstanceIfExists()) d->purgeDirector();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        setGameLogSink(nullptr);
        engine::UserDefault::destroyInstance();
        tree.reset();
    }

    // Writes a resource file (relative to the resource root).
    std::string writeResource(const std::string& name, const std::string& content) {
        return tree->writeFile("res/" + name, content);
    }

    // One scheduler tick of dt seconds.
    void step(float dt) { director->getScheduler()->update(dt); }

    // The line (without its line break) was logged.
    bool logged(const std::string& text) const { return std::find(log.begin(), log.end(), text + "\n") != log.end(); }

    std::unique_ptr<testsupport::ScratchTree> tree;
    engine::Director* director = nullptr;
    std::vector<std::string> log;
};

} // namespace apptest
