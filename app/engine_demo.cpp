// The engine's demo: what scripts/play runs until the game exists. A window
// (or, with no display or with --headless, an off-screen run that writes
// screenshots) showing one scene (app/DemoScene.h): render commands of its
// own, a minimap drawn by a second camera, and sprites from the demo's sheets
// moving under actions. A click pops up a star where it lands, typed keys
// pick the background colour, Backspace goes back to the previous one, and
// Escape or closing the window ends it.
#include "app/DemoScene.h"

#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/IMEDelegate.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/DeviceProfile.h"
#include "engine/platform/linux/EngDirectorCaller.h"
#include "engine/platform/linux/EngEGLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/platform/linux/LaunchOptions.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace engine;

const char kProgram[] = "engine-demo";
// Frames of an off-screen run when --frames does not say.
constexpr long kDefaultHeadlessFrames = 120;

// Typed text picks a background colour; Backspace goes back to the previous one.
class KeyboardColours : public IMEDelegate {
public:
    void setScene(demo::DemoScene* scene) { _scene = scene; }

    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override {
        if (!_scene || len == 0 || text[0] == '\n') {
            return;
        }
        _scene->chooseColour(static_cast<unsigned char>(text[0]));
        std::printf("%s: typed \"%.*s\": colour %zu\n", kProgram, static_cast<int>(len), text,
                    _scene->palette().index());
    }
    void deleteBackward() override {
        if (!_scene) {
            return;
        }
        _scene->previousColour();
        std::printf("%s: back to colour %zu\n", kProgram, _scene->palette().index());
    }

private:
    demo::DemoScene* _scene = nullptr;
};

class DemoApp : public Application {
public:
    explicit DemoApp(const LaunchOptions& options) : _frameLimit(options.frames) {}

    // Frames are drawn without a window and screenshots go to this folder.
    void drawOffScreen(const std::string& screenshotFolder) {
        _headless = true;
        _screenshotFolder = screenshotFolder;
        if (_frameLimit == 0) {
            _frameLimit = kDefaultHeadlessFrames;
        }
    }
    const std::string& screenshotFolder() const { return _screenshotFolder; }

    void initGLContextAttrs() override {
        GLContextAttrs attrs = {8, 8, 8, 8, 24, 8, 0};
        GLView::setGLContextAttrs(attrs);
    }

    bool applicationDidFinishLaunching() override {
        Director* director = Director::getInstance();
        GLView* view = director->getOpenGLView();
        if (!view) {
            return false;
        }
        const Size frame = view->getFrameSize();
        const float scale = view->getContentScaleFactor() > 0.0f ? view->getContentScaleFactor() : 1.0f;
        view->setDesignResolutionSize(frame.width / scale, frame.height / scale, ResolutionPolicy::NO_BORDER);
        director->setAnimationInterval(1.0f / 60);

        demo::DemoScene* scene = demo::DemoScene::create(ENGINE_DEMO_ASSET_DIR);
        if (!scene) {
            std::fprintf(stderr, "%s: the scene could not be built\n", kProgram);
            return false;
        }
        _firstScene = scene;
        _keyboard.setScene(scene);
        addListeners(director);
        _keyboard.attachWithIME();
        director->runWithScene(scene);
        return true;
    }

    void applicationDidEnterBackground() override { Director::getInstance()->stopAnimation(); }
    void applicationWillEnterForeground() override { Director::getInstance()->startAnimation(); }

    const std::vector<std::string>& screenshots() const { return _screenshots; }
    bool failed() const { return _failed; }

private:
    void addListeners(Director* director) {
        EventDispatcher* dispatcher = director->getEventDispatcher();

        dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW, [this](EventCustom*) { afterDraw(); });

        auto* keys = EventListenerKeyboard::create();
        keys->onKeyPressed = [this](EventKeyboard::KeyCode code, Event*) {
            Director* d = Director::getInstance();
            if (code == EventKeyboard::KeyCode::KEY_BACK && d->getRunningScene() == _firstScene) {
                std::printf("%s: back key on the first scene: ending\n", kProgram);
                d->end();
            }
        };
        dispatcher->addEventListenerWithFixedPriority(keys, 1);
    }

    void afterDraw() {
        ++_frames;
        Director* director = Director::getInstance();
        auto* glview = dynamic_cast<GLViewImpl*>(director->getOpenGLView());
        EngEGLView* view = glview ? glview->getPlatformView() : nullptr;
        if (_headless && view) {
            if (_frames == 1) {
                saveScreenshot(view, "first.png");
            }
            // Half way through, a click in the middle of the frame, through
            // the same input path a mouse takes.
            if (_frameLimit > 1 && _frames == _frameLimit / 2) {
                const double x = view->getWidth() * 0.5;
                const double y = view->getHeight() * 0.5;
                view->input().mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_PRESS, x, y);
                view->input().mouseButton(GLFW_MOUSE_BUTTON_LEFT, GLFW_RELEASE, x, y);
            }
            if (_frames == _frameLimit) {
                saveScreenshot(view, "last.png");
            }
        }
        if (_frameLimit > 0 && _frames == _frameLimit) {
            director->end();
        }
    }

    void saveScreenshot(EngEGLView* view, const char* name) {
        const std::string path = _screenshotFolder + name;
        if (view->saveFrameToPNG(path)) {
            _screenshots.push_back(path);
        } else {
            std::fprintf(stderr, "%s: could not write %s\n", kProgram, path.c_str());
            _failed = true;
        }
    }

    long _frameLimit;
    bool _headless = false;
    std::string _screenshotFolder;
    KeyboardColours _keyboard;
    Scene* _firstScene = nullptr;
    long _frames = 0;
    std::vector<std::string> _screenshots;
    bool _failed = false;
};

bool hasDisplay() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

} // namespace

int main(int argc, char** argv) {
    LaunchOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, error.c_str(), LaunchOptions::usage(kProgram).c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", LaunchOptions::usage(kProgram).c_str());
        return 0;
    }
    if (!options.otherArguments.empty()) {
        std::fprintf(stderr, "%s: unknown option \"%s\"\n%s", kProgram, options.otherArguments[0].c_str(),
                     LaunchOptions::usage(kProgram).c_str());
        return 2;
    }
    options.apply();
    FileUtils::setApplicationName(kProgram);

    bool headless = options.headless;
    if (!headless && !hasDisplay()) {
        std::printf("%s: no display: drawing off-screen\n", kProgram);
        headless = true;
    }

    DemoApp app(options);
    app.initGLContextAttrs();

    GLViewImpl* view = nullptr;
    if (!headless) {
        view = GLViewImpl::create("Engine demo");
        if (!view) {
            std::printf("%s: no window could be opened: drawing off-screen\n", kProgram);
            headless = true;
        }
    }
    if (headless) {
        FileUtils* files = FileUtils::getInstance();
        const std::string folder = files ? files->getWritablePath() + "screenshots/" : std::string();
        if (folder.empty() || !files->createDirectory(folder)) {
            std::fprintf(stderr, "%s: cannot create the screenshot folder %s\n", kProgram, folder.c_str());
            return 1;
        }
        app.drawOffScreen(folder);
        view = GLViewImpl::createHeadless("Engine demo", &error);
        if (!view) {
            std::fprintf(stderr, "%s: cannot draw: %s\n", kProgram, error.c_str());
            return 1;
        }
        // Off-screen frames step exactly one frame interval each.
        EngDirectorCaller::sharedDirectorCaller()->setClock(std::make_shared<FixedStepClock>());
    }

    const DeviceProfile& profile = DeviceProfile::current();
    std::printf("%s: device %s, %dx%d pixels, %d dpi%s\n", kProgram, profile.name, profile.pixelWidth,
                profile.pixelHeight, profile.dpi, headless ? ", off-screen" : "");
    if (!headless) {
        std::printf("%s: click to pop up a star, type to pick the background colour, Backspace to go back, "
                    "Escape or close the window to quit\n",
                    kProgram);
    }
    std::fflush(stdout);

    Director::getInstance()->setOpenGLView(view);
    const int status = app.run();

    if (headless) {
        if (app.screenshots().empty()) {
            std::fprintf(stderr, "%s: no screenshot was written\n", kProgram);
            return 1;
        }
        std::printf("%s: screenshots written to %s:", kProgram, app.screenshotFolder().c_str());
        for (const std::string& path : app.screenshots()) {
            std::printf(" %s", path.substr(app.screenshotFolder().size()).c_str());
        }
        std::printf("\n");
    }
    return app.failed() ? 1 : status;
}
