#pragma once

#include "engine/shell/Application.h"

namespace engine {
class Director;
}

#include <string>

// The game's application object: the launch sets up the screen for the
// device's frame and density, the resources, the learner data and the first
// scene; leaving and re-entering the foreground pause and resume the game.
class AppDelegate : public engine::Application {
public:
    AppDelegate() = default;
    ~AppDelegate() override = default;

    // RGBA 8 bits a channel, 24-bit depth, 8-bit stencil.
    void initGLContextAttrs() override;
    // The launch steps; false, with launchError() saying why, when the
    // learner database cannot be prepared or the first scene cannot be built.
    bool applicationDidFinishLaunching() override;
    void applicationDidEnterBackground() override;
    void applicationWillEnterForeground() override;
    // The window's size does not change the design.
    void applicationScreenSizeChanged(int newWidth, int newHeight) override;
    // The game ends (the window closed, a termination signal): progress held
    // since a save was refused is written, waiting for another program's lock
    // as any save does.
    void applicationWillTerminate() override;

    // The back key's handler on the director's dispatcher.
    void setupBackButtonHandling();

    // Developer option: after the launch, the level of this Levels row is
    // pushed for the active learner (or the learner "Developer" of grade KG),
    // and a level named "...testFile.tmx" reads testFile.tmx from the
    // writable folder. 0 (the default) leaves the launch as it is.
    void setDeveloperLevel(int levelId) { _developerLevel = levelId; }

    // Why the last launch failed; empty after a launch that succeeded.
    const std::string& launchError() const { return _launchError; }
    // The same for the parent, in plain words for the window: what is wrong
    // and what to do; empty when the launch error has no such text.
    const std::string& launchErrorTitle() const { return _launchErrorTitle; }
    const std::string& launchErrorMessage() const { return _launchErrorMessage; }

    // The GL view's name.
    static const char* const kViewName;

private:
    // Pushes the developer level over the first scene; a log line when the
    // learner has no record of it or it cannot be built.
    void openDeveloperLevel(engine::Director* director);

    int _developerLevel = 0;
    std::string _launchError;
    std::string _launchErrorTitle;
    std::string _launchErrorMessage;
};
