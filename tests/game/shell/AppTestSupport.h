#pragma once

// Shared by the game shell's tests: a fresh installation (settings and
// resources in a scratch tree), a director whose scheduler the tests step,
// the game's log recorded, and the shell's singletons dropped after each test.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Value.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/shell/GLView.h"
#include "engine/ui/Widget.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/GameLog.h"
#include "game/data/Session.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/GLContext.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/UndrawnFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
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

    // A solid RGBA picture as a PNG resource. The fixtures write the same
    // few pictures for every test: each is encoded once per program.
    void writePicture(const std::string& name, int width, int height, engine::Color4B colour) {
        static std::map<std::array<int, 6>, std::string> encoded;
        const std::array<int, 6> key = {width, height, colour.r, colour.g, colour.b, colour.a};
        auto found = encoded.find(key);
        if (found == encoded.end()) {
            fixtures::Bytes pixels;
            pixels.reserve(static_cast<size_t>(width) * height * 4);
            for (int i = 0; i < width * height; ++i) {
                pixels.insert(pixels.end(), {colour.r, colour.g, colour.b, colour.a});
            }
            const fixtures::Bytes png = fixtures::encodeRgbaPng(width, height, pixels);
            found = encoded.emplace(key, std::string(png.begin(), png.end())).first;
        }
        writeResource(name, found->second);
    }

    // A sprite sheet "<base>.plist" over "<base>.png" (one colour), its
    // frames side by side, each width x height.
    void writeSheet(const std::string& base, const std::vector<std::string>& frames, int width, int height,
                    engine::Color4B colour) {
        engine::ValueMap frameMap;
        for (size_t i = 0; i < frames.size(); ++i) {
            engine::ValueMap frame;
            frame["x"] = engine::Value(static_cast<int>(i) * width);
            frame["y"] = engine::Value(0);
            frame["width"] = engine::Value(width);
            frame["height"] = engine::Value(height);
            frame["originalWidth"] = engine::Value(width);
            frame["originalHeight"] = engine::Value(height);
            frameMap[frames[i]] = engine::Value(frame);
        }
        engine::ValueMap metadata;
        metadata["format"] = engine::Value(0);
        engine::ValueMap sheet;
        sheet["frames"] = engine::Value(frameMap);
        sheet["metadata"] = engine::Value(metadata);
        const size_t slash = base.rfind('/');
        if (slash != std::string::npos) tree->makeDir("res/" + base.substr(0, slash));
        ASSERT_TRUE(engine::FileUtils::getInstance()->writeValueMapToFile(sheet, tree->path("res/" + base + ".plist")));
        writePicture(base + ".png", width * static_cast<int>(frames.size()), height, colour);
    }

    std::unique_ptr<testsupport::ScratchTree> tree;
    engine::Director* director = nullptr;
    std::vector<std::string> log;
};

// The shell on a headless view (or a window) of a device profile, running a
// scene; touches go through the view in its pixels as the window delivers
// them.
class ShellViewTest : public ShellTest {
protected:
    struct ProbeResult {
        testsupport::GLContext::Status status;
        std::string message;
    };

    void SetUp() override {
        // Whether a context can be made is the same for the whole program,
        // and making one costs as much as a small level: one probe answers
        // for every test.
        static const ProbeResult probe = [] {
            testsupport::GLContext context(1, 1);
            return ProbeResult{context.status(), context.message()};
        }();
        if (probe.status == testsupport::GLContext::Status::NoDisplay) GTEST_SKIP() << probe.message;
        ASSERT_EQ(probe.status, testsupport::GLContext::Status::Ready) << probe.message;
        ShellTest::SetUp();
    }

    void TearDown() override {
        if (view && _down) touch(Phase::Cancel, _last);
        engine::SpriteFrameCache::destroyInstance();
        ShellTest::TearDown();
        engine::DeviceProfile::setCurrent(engine::DeviceProfile::DEFAULT_NAME);
        // The launch grows small touch areas; the next test starts without.
        engine::ui::Widget::setSmallestTouchPixels(0);
    }

    // Makes the view of the profile (a window when `windowed`) and runs a
    // new scene on it.
    void startView(const char* profile) {
        ASSERT_TRUE(engine::DeviceProfile::setCurrent(profile));
        engine::GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        engine::GLView::setGLContextAttrs(attrs);
        std::string error = "no window could be made on DISPLAY";
        view = windowed ? engine::GLViewImpl::create("shell test")
                        : engine::GLViewImpl::createHeadless("shell test", &error);
        ASSERT_NE(view, nullptr) << error;
        director->setOpenGLView(view);
        scene = engine::Scene::create();
        director->runWithScene(scene);
        frame();
    }

    void frame() { director->mainLoop(1.0f / 60); }

    // A new view of the profile at the game's design size, the game's own
    // bundle searched before the test's files as the launch searches its
    // resources (so a pad-HD screen finds the 2x pictures first), and the
    // launch's sprite sheets loaded from it.
    void startOnGameBundle(const char* profile, const std::string& bundle) {
        if (view) endView();
        startView(profile);
        const LaunchScreen screen =
            setUpLaunchScreen(director, static_cast<float>(engine::DeviceProfile::current().dpi));
        engine::FileUtils* files = engine::FileUtils::getInstance();
        std::vector<std::string> paths;
        for (const std::string& tag : launchSearchPaths(screen.frameWidth, screen.frameHeight)) {
            paths.push_back(bundle + "/" + tag + "/");
        }
        paths.push_back(bundle + "/");
        for (const std::string& path : files->getSearchPaths()) paths.push_back(path);
        files->setSearchPaths(paths);
        ASSERT_TRUE(loadLaunchSpriteSheets());
    }

    // Frames of 1/60 s of which only the last is drawn (nothing reads the
    // earlier ones' pictures).
    void framesDrawingTheLast(int count) { testsupport::runFramesDrawingTheLast(director, count); }

    // Ends the director and its view, for a test that starts another view.
    void endView() {
        director->purgeDirector();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        engine::SpriteFrameCache::destroyInstance();
        view = nullptr;
        scene = nullptr;
        director = engine::Director::getInstance();
    }

    // The frame as drawn now, RGBA rows from the top.
    void readFrame() { ASSERT_TRUE(view->getPlatformView()->readPixels(_pixels)); }

    // The pixels of the last frame read, rows from the top, four bytes each.
    const std::vector<uint8_t>& lastFrame() const { return _pixels; }

    // Writes the last frame read as "screenshots/<name>.png" beside the test
    // program (in the build tree), for people to look at.
    void saveFrame(const std::string& name) const {
        char program[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", program, sizeof(program) - 1);
        std::string folder = length > 0 ? std::string(program, static_cast<size_t>(length)) : std::string("./x");
        folder = folder.substr(0, folder.rfind('/')) + "/screenshots";
        ::mkdir(folder.c_str(), 0755);
        const int width = view->getPlatformView()->getWidth();
        const int height = view->getPlatformView()->getHeight();
        const fixtures::Bytes png = fixtures::encodeRgbaPng(width, height, fixtures::Bytes(_pixels.begin(), _pixels.end()));
        std::ofstream(folder + "/" + name + ".png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }

    // The pixel of the last frame read under a design point.
    engine::Color4B pixelAt(const engine::Vec2& point) const {
        const int width = view->getPlatformView()->getWidth();
        const int height = view->getPlatformView()->getHeight();
        const engine::Rect& port = view->getViewPortRect();
        const int x = static_cast<int>(point.x * view->getScaleX() + port.origin.x);
        const int y = height - 1 - static_cast<int>(point.y * view->getScaleY() + port.origin.y);
        if (x < 0 || y < 0 || x >= width || y >= height) {
            ADD_FAILURE() << "(" << point.x << ", " << point.y << ") is off the frame";
            return engine::Color4B();
        }
        const size_t at = (static_cast<size_t>(y) * width + x) * 4;
        return engine::Color4B(_pixels[at], _pixels[at + 1], _pixels[at + 2], _pixels[at + 3]);
    }

    enum class Phase { Begin, Move, End, Cancel };

    // One finger at a design point (origin bottom left).
    void touch(Phase phase, const engine::Vec2& point, intptr_t id = 0) {
        const engine::Rect& port = view->getViewPortRect();
        float x = point.x * view->getScaleX() + port.origin.x;
        float y = (director->getWinSize().height - point.y) * view->getScaleY() + port.origin.y;
        switch (phase) {
        case Phase::Begin: view->handleTouchesBegin(1, &id, &x, &y); break;
        case Phase::Move: view->handleTouchesMove(1, &id, &x, &y); break;
        case Phase::End: view->handleTouchesEnd(1, &id, &x, &y); break;
        case Phase::Cancel: view->handleTouchesCancel(1, &id, &x, &y); break;
        }
        _down = phase == Phase::Begin || phase == Phase::Move;
        _last = point;
    }

    void tap(const engine::Vec2& point) {
        touch(Phase::Begin, point);
        touch(Phase::End, point);
    }

    engine::GLViewImpl* view = nullptr;
    engine::Scene* scene = nullptr;
    // The views are windows on DISPLAY (a test display the test opened
    // first), reached by the desktop's own pointer, in place of headless ones.
    bool windowed = false;

private:
    std::vector<uint8_t> _pixels;
    bool _down = false;
    engine::Vec2 _last;
};

} // namespace apptest
