// The game: a window showing the first scene on the chosen device profile
// (--device), or with --headless (or with no display) an off-screen run of
// --frames frames that writes the first and the last frame as screenshots.
// Escape is the back key; closing the window quits, and so do SIGTERM,
// SIGINT and SIGHUP, through the same end (held progress is still saved; a
// second signal kills at once). When the learner data cannot be prepared the
// game says so (in the window, an alert) and exits with status 1.
#include "app/AppDelegate.h"
#include "app/ProgramShell.h"

#include "engine/audio/linux/SimpleAudioEngineLinux.h"
#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/platform/NativeAlert.h"
#include "engine/scene/Scene.h"
#include "game/shell/LocalizationSystem.h"
#include "game/shell/NativeAlertLayer.h"
#include "engine/shell/linux/EngDirectorCaller.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/linux/LaunchOptions.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace engine;

const char kProgram[] = "orrinvale";
// Frames of an off-screen run when --frames does not say.
constexpr long kDefaultHeadlessFrames = 60;

// Counts drawn frames: writes the screenshots of an off-screen run and ends
// the run after the frames asked for (--frames), in a window too.
class FrameWatch {
public:
    FrameWatch(long frameLimit, std::string screenshotFolder)
        : _frameLimit(frameLimit), _folder(std::move(screenshotFolder)),
          _start(std::chrono::steady_clock::now()) {}

    void attach(Director* director) {
        director->getEventDispatcher()->addCustomEventListener(
            Director::EVENT_AFTER_DRAW, [this, director](EventCustom*) { afterDraw(director); });
    }

    bool failed() const { return _failed; }
    long frames() const { return _frames; }

private:
    void afterDraw(Director* director) {
        ++_frames;
        if (_frames == 1) {
            // From the process's start, as the user waits; from main's start
            // where the kernel's record cannot be read.
            const double seconds = programshell::secondsSinceProcessStart();
            if (seconds >= 0.0) {
                std::printf("%s: first frame drawn %.3f s after the program's start\n", kProgram, seconds);
            } else {
                std::printf("%s: first frame drawn %.3f s after main's start\n", kProgram,
                            std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count());
            }
            std::fflush(stdout);
        }
        if (!_folder.empty()) {
            auto* glview = dynamic_cast<GLViewImpl*>(director->getOpenGLView());
            EngEGLView* view = glview ? glview->getPlatformView() : nullptr;
            if (view && _frames == 1) save(view, "first.png");
            if (view && _frames == _frameLimit) save(view, "last.png");
        }
        if (_frameLimit > 0 && _frames == _frameLimit) director->end();
    }

    void save(EngEGLView* view, const char* name) {
        const std::string path = _folder + name;
        if (view->saveFrameToPNG(path)) {
            std::printf("%s: screenshot %s\n", kProgram, path.c_str());
        } else {
            std::fprintf(stderr, "%s: could not write %s\n", kProgram, path.c_str());
            _failed = true;
        }
    }

    long _frameLimit;
    std::string _folder;
    std::chrono::steady_clock::time_point _start;
    long _frames = 0;
    bool _failed = false;
};

// The launch failed in a window: an alert says why and the game ends when
// it is dismissed or the window is closed.
void showLaunchError(Director* director, const AppDelegate& app) {
    NativeAlertLayerPresenter presenter;
    NativeAlertPresenter::set(&presenter);
    // The alert shows on the running scene: an empty one, as none was run.
    director->runWithScene(Scene::create());
    director->setNextScene();
    const bool plain = !app.launchErrorMessage().empty();
    NativeAlert::showWithCallback(plain ? app.launchErrorTitle() : "Orrin Vale",
                                  plain ? app.launchErrorMessage() : "The game could not start: " + app.launchError() + ".",
                                  "Quit", "", "", 0, [director](int, NativeAlert::ButtonType) { director->end(); });
    if (EngDirectorCaller* caller = EngDirectorCaller::sharedDirectorCaller()) {
        caller->startMainLoop();
        EngDirectorCaller::runMainLoop();
    }
    NativeAlertPresenter::set(nullptr);
}

std::string usage() {
    std::string languages;
    for (const std::string& code : LocalizationSystem::bundledLanguages()) {
        languages += (languages.empty() ? " (" : ", ") + code;
    }
    if (!languages.empty()) languages += ")";
    return LaunchOptions::usage(kProgram) +
           "  --language CODE  the game's language from now on, kept for later launches" + languages +
           "\n"
           "  --level ID       developer option: open the level of that Levels row after the launch\n";
}

struct GameOptions {
    int level = 0;
    std::optional<std::string> language;
};

// Reads "--language CODE" and "--level ID" (or "--name=value") from the
// arguments the launch options left over; anything else there is refused.
bool readGameOptions(const std::vector<std::string>& arguments, GameOptions* options) {
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        const size_t equals = argument.find('=');
        const std::string name = argument.substr(0, equals);
        if (name != "--level" && name != "--language") {
            std::fprintf(stderr, "%s: unknown option \"%s\"\n%s", kProgram, argument.c_str(), usage().c_str());
            return false;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = argument.substr(equals + 1);
        } else if (i + 1 < arguments.size()) {
            value = arguments[++i];
        } else {
            std::fprintf(stderr, "%s: %s needs a value\n", kProgram, name.c_str());
            return false;
        }
        if (name == "--language") {
            // Which codes the bundle has is known only once its folder is found.
            options->language = value;
            continue;
        }
        char* end = nullptr;
        errno = 0;
        const long id = std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0' || errno != 0 || id <= 0 || id > INT_MAX) {
            std::fprintf(stderr, "%s: --level needs a positive level id, not \"%s\"\n", kProgram, value.c_str());
            return false;
        }
        options->level = static_cast<int>(id);
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    // Before anything is allocated, so that the launch runs on large pages.
    programshell::useLargeHeapPages();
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
    GameOptions game;
    if (!readGameOptions(options.otherArguments, &game)) {
        return 2;
    }
    bool headless = programshell::applyOptions(kProgram, options);
    // After the per-user folders are named: the session keeps the language.
    if (game.language && !LocalizationSystem::selectLanguage(*game.language, &error)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
        return 2;
    }

    EngDirectorCaller::quitOnTerminationSignals();
    AppDelegate app;
    app.setDeveloperLevel(game.level);
    app.initGLContextAttrs();
    GLViewImpl* view = nullptr;
    if (!headless) {
        view = GLViewImpl::create(AppDelegate::kViewName);
        if (!view) {
            std::printf("%s: no window could be opened: drawing off-screen\n", kProgram);
            headless = true;
        }
    }
    std::string screenshots;
    long frameLimit = options.frames;
    if (headless) {
        view = programshell::createOffScreenView(kProgram, AppDelegate::kViewName, &screenshots);
        if (!view) return 1;
        if (frameLimit == 0) frameLimit = kDefaultHeadlessFrames;
    }
    programshell::printDevice(kProgram, headless);
    std::fflush(stdout);

    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    FrameWatch watch(frameLimit, screenshots);
    watch.attach(director);
    app.run();

    int status = 0;
    if (!app.launchError().empty()) {
        std::fprintf(stderr, "%s: the game could not start: %s\n", kProgram, app.launchError().c_str());
        if (!headless) showLaunchError(director, app);
        status = 1;
    } else if (watch.failed() || (headless && watch.frames() == 0)) {
        status = 1;
    }
    // Closes the audio device a scene may have opened.
    SimpleAudioEngine::end();
    return status;
}
