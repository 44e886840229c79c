// The engine's demo: what scripts/play runs until the game exists. A window
// (or, with no display or with --headless, an off-screen run that writes
// screenshots) showing a coloured scene: a click changes the colour, typed
// keys pick one, Backspace goes back to the previous one, and Escape or
// closing the window ends it.
#include "engine/foundation/Director.h"
#include "engine/foundation/EventCustom.h"
#include "engine/foundation/EventDispatcher.h"
#include "engine/foundation/EventListenerCustom.h"
#include "engine/foundation/EventListenerKeyboard.h"
#include "engine/foundation/EventListenerTouch.h"
#include "engine/foundation/IMEDelegate.h"
#include "engine/foundation/Touch.h"
#include "engine/platform/Application.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/GLView.h"
#include "engine/platform/linux/DeviceProfile.h"
#include "engine/platform/linux/EngDirectorCaller.h"
#include "engine/platform/linux/EngEGLView.h"
#include "engine/platform/linux/GLViewImpl.h"
#include "engine/platform/linux/LaunchOptions.h"
#include "engine/scene/Scene.h"

#include <GLES2/gl2.h>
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

struct Colour {
    float r, g, b;
};

const Colour kPalette[] = {
    {0.12f, 0.31f, 0.62f}, // deep blue
    {0.93f, 0.55f, 0.13f}, // orange
    {0.20f, 0.62f, 0.36f}, // green
    {0.78f, 0.22f, 0.35f}, // raspberry
    {0.55f, 0.36f, 0.75f}, // violet
    {0.96f, 0.82f, 0.25f}, // sunflower
};
constexpr size_t kPaletteSize = sizeof(kPalette) / sizeof(kPalette[0]);

// The scene's state: which palette colour shows, and the ones before it.
class ColourState {
public:
    const Colour& current() const { return kPalette[_index]; }
    size_t index() const { return _index; }
    void next() { choose((_index + 1) % kPaletteSize); }
    void choose(size_t index) {
        _history.push_back(_index);
        _index = index % kPaletteSize;
    }
    void back() {
        if (!_history.empty()) {
            _index = _history.back();
            _history.pop_back();
        }
    }

private:
    size_t _index = 0;
    std::vector<size_t> _history;
};

// Typed text picks a colour; Backspace goes back to the previous one.
class KeyboardColours : public IMEDelegate {
public:
    explicit KeyboardColours(ColourState* state) : _state(state) {}

    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override {
        if (len == 0 || text[0] == '\n') {
            return;
        }
        _state->choose(static_cast<unsigned char>(text[0]));
        std::printf("%s: typed \"%.*s\": colour %zu\n", kProgram, static_cast<int>(len), text,
                    _state->index());
    }
    void deleteBackward() override {
        _state->back();
        std::printf("%s: back to colour %zu\n", kProgram, _state->index());
    }

private:
    ColourState* _state;
};

class DemoApp : public Application {
public:
    explicit DemoApp(const LaunchOptions& options) : _frameLimit(options.frames), _keyboard(&_colours) {}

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

        Scene* scene = Scene::create();
        if (!scene) {
            return false;
        }
        _firstScene = scene;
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

        dispatcher->addCustomEventListener(Director::EVENT_BEFORE_DRAW, [this](EventCustom*) {
            const Colour& c = _colours.current();
            glClearColor(c.r, c.g, c.b, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        });
        dispatcher->addCustomEventListener(Director::EVENT_AFTER_DRAW, [this](EventCustom*) { afterDraw(); });

        auto* touches = EventListenerTouchOneByOne::create();
        touches->onTouchBegan = [](Touch*, Event*) { return true; };
        touches->onTouchEnded = [this](Touch* touch, Event*) {
            _colours.next();
            const Vec2 at = touch->getLocationInView();
            std::printf("%s: click at (%.0f, %.0f): colour %zu\n", kProgram, at.x, at.y, _colours.index());
        };
        dispatcher->addEventListenerWithFixedPriority(touches, 1);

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
    ColourState _colours;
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
        std::printf("%s: click to change the colour, type to pick one, Backspace to go back, Escape or close "
                    "the window to quit\n",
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
