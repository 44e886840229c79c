// The engine's demo: what scripts/demo (and scripts/play, until the game
// exists) runs. A window (or, with no display or with --headless, an
// off-screen run that writes screenshots) showing one page at a time
// (app/DemoPages.cpp): --page NAME chooses the first, Tab steps to the next.
// The first page, "main" (app/DemoScene.h), has render commands of its own,
// a minimap drawn by a second camera, and sprites from the demo's sheets
// moving under actions; a click pops up a star where it lands, typed keys
// pick the background colour, Backspace goes back to the previous one.
// Escape or closing the window ends the demo.
#include "app/DemoPages.h"
#include "app/ProgramShell.h"

#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/shell/linux/DeviceProfile.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/linux/LaunchOptions.h"
#include "engine/shell/Application.h"
#include "engine/shell/GLView.h"

#define GLFW_INCLUDE_NONE
#include <GLFW/glfw3.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace engine;

const char kProgram[] = "engine-demo";
// Frames of an off-screen run when --frames does not say.
constexpr long kDefaultHeadlessFrames = 120;

class DemoApp : public Application {
public:
    DemoApp(const LaunchOptions& options, int firstPage) : _frameLimit(options.frames), _page(firstPage) {}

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

        Scene* scene = createPage(_page);
        if (!scene) {
            std::fprintf(stderr, "%s: the page \"%s\" could not be built\n", kProgram,
                         demo::pages()[_page].name);
            return false;
        }
        addListeners(director);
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
        keys->onKeyPressed = [](EventKeyboard::KeyCode code, Event*) {
            if (code == EventKeyboard::KeyCode::KEY_BACK) {
                std::printf("%s: back key on a page: ending\n", kProgram);
                Director::getInstance()->end();
            }
        };
        dispatcher->addEventListenerWithFixedPriority(keys, 1);
    }

    static Scene* createPage(int index) {
        demo::PageContext context;
        context.assetDir = ENGINE_DEMO_ASSET_DIR;
        return demo::pages()[index].create(context);
    }

    // Tab shows the next page, after the last the first again; a page that
    // cannot be built is passed over.
    void stepPage(Director* director) {
        const int count = static_cast<int>(demo::pages().size());
        for (int tried = 1; tried < count; ++tried) {
            const int next = (_page + tried) % count;
            if (Scene* scene = createPage(next)) {
                _page = next;
                std::printf("%s: page %s: %s\n", kProgram, demo::pages()[next].name, demo::pages()[next].hint);
                std::fflush(stdout);
                director->replaceScene(scene);
                return;
            }
            std::fprintf(stderr, "%s: the page \"%s\" could not be built\n", kProgram,
                         demo::pages()[next].name);
        }
    }

    // The window's Tab key, read once a frame (with sticky keys, see main,
    // a press released again before the frame still counts).
    bool tabPressed(EngEGLView* view) {
        GLFWwindow* window = view ? view->window() : nullptr;
        if (!window) {
            return false;
        }
        const bool down = glfwGetKey(window, GLFW_KEY_TAB) == GLFW_PRESS;
        const bool pressed = down && !_tabDown;
        _tabDown = down;
        return pressed;
    }

    void afterDraw() {
        ++_frames;
        Director* director = Director::getInstance();
        auto* glview = dynamic_cast<GLViewImpl*>(director->getOpenGLView());
        EngEGLView* view = glview ? glview->getPlatformView() : nullptr;
        if (!_headless && tabPressed(view)) {
            stepPage(director);
        }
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
    int _page;
    bool _tabDown = false;
    bool _headless = false;
    std::string _screenshotFolder;
    long _frames = 0;
    std::vector<std::string> _screenshots;
    bool _failed = false;
};

std::string usage() {
    return LaunchOptions::usage(kProgram) + "  --page NAME        the page to start on (" +
           demo::pageNames() + "); Tab steps to the next\n";
}

// Reads "--page NAME" (or "--page=NAME") from the arguments the launch
// options left over; anything else there is refused.
bool pickPage(const std::vector<std::string>& arguments, int* page) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string name;
        if (argument == "--page") {
            if (i + 1 == arguments.size()) {
                std::fprintf(stderr, "%s: --page needs a page name (%s)\n", kProgram,
                             demo::pageNames().c_str());
                return false;
            }
            name = arguments[++i];
        } else if (argument.rfind("--page=", 0) == 0) {
            name = argument.substr(7);
        } else {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n%s", kProgram, argument.c_str(),
                         usage().c_str());
            return false;
        }
        *page = demo::findPage(name);
        if (*page < 0) {
            std::fprintf(stderr, "%s: unknown page \"%s\"; the pages are: %s\n", kProgram, name.c_str(),
                         demo::pageNames().c_str());
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    LaunchOptions options;
    std::string error;
    if (!options.parse(argc, argv, &error)) {
        std::fprintf(stderr, "%s: %s\n%s", kProgram, error.c_str(), usage().c_str());
        return 2;
    }
    if (options.help) {
        std::printf("%s", usage().c_str());
        return 0;
    }
    int page = 0;
    if (!pickPage(options.otherArguments, &page)) {
        return 2;
    }
    bool headless = programshell::applyOptions(kProgram, options);

    DemoApp app(options, page);
    app.initGLContextAttrs();

    GLViewImpl* view = nullptr;
    if (!headless) {
        view = GLViewImpl::create("Engine demo");
        if (!view) {
            std::printf("%s: no window could be opened: drawing off-screen\n", kProgram);
            headless = true;
        } else if (GLFWwindow* window = view->getPlatformView()->window()) {
            glfwSetInputMode(window, GLFW_STICKY_KEYS, GLFW_TRUE);
        }
    }
    if (headless) {
        std::string folder;
        view = programshell::createOffScreenView(kProgram, "Engine demo", &folder);
        if (!view) {
            return 1;
        }
        app.drawOffScreen(folder);
    }

    programshell::printDevice(kProgram, headless);
    if (!headless) {
        std::printf("%s: page %s: %s; Tab for the next page, Escape or close the window to quit\n", kProgram,
                    demo::pages()[page].name, demo::pages()[page].hint);
    }
    std::fflush(stdout);

    Director::getInstance()->setOpenGLView(view);
    const int status = app.run();
    // Closes the audio device a page may have opened.
    SimpleAudioEngine::end();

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
