#pragma once

// What the game's launch and life-cycle handlers decide, apart from the
// program that calls them: the design resolution from the frame and its
// density, the resource search paths, the first scene, the back key's
// meaning on the running scene, and the steps of leaving and re-entering the
// foreground.

#include <string>
#include <vector>

class ZorvantaUtil;

namespace engine {
class Application;
class Director;
class GLView;
class Node;
} // namespace engine

// The screen as the launch sets it up; the frame is landscape (width >= height).
struct LaunchScreen {
    float frameWidth = 0;
    float frameHeight = 0;
    float dpi = 0;
    float physicalHeight = 0; // inches
    float designWidth = 0;
    float designHeight = 0;
    float contentScale = 0; // frame height / design height
};

// A 5.82-inch-high screen gets a design height of 768; each further inch adds
// 0.35 / 5.82 of 768, rounded to a whole number. The design width follows the
// frame's aspect. A portrait frame is turned first. Computed in single
// precision. A density or height that is not positive gives the frame itself
// (content scale 1).
LaunchScreen computeLaunchScreen(float frameWidth, float frameHeight, float dpi);

// The resource folders for a landscape frame, first match wins: either side
// at least 2048 pixels, a side of 1024, a side of 1136 or 1704, any other.
std::vector<std::string> launchSearchPaths(float frameWidth, float frameHeight);

// Sets the view's design resolution (filling the screen without borders), the
// director's content scale and the file utilities' search paths for the view's
// frame at that density, logging the figures; returns them.
LaunchScreen setUpLaunchScreen(engine::Director* director, float dpi);

// The sprite sheets the launch loads, in order.
const std::vector<std::string>& launchSpriteSheets();
// Loads them into the sprite-frame cache; false (and a log line naming it)
// when one is missing.
bool loadLaunchSpriteSheets();

enum class FirstScene { Home, Onboarding };

// Onboarding only in India's time zone, and there only without learners or,
// on the very first launch, without a parent's e-mail (empty or "email_removed").
FirstScene chooseFirstScene(bool indiaTimeZone, int learnerCount, const std::string& parentEmail,
                            bool firstUse);
// The same from the time zone, the learner database and the shared configuration.
FirstScene chooseFirstScene();

// The data steps of the launch, in order: the version migration, the learner
// database (raising DatabaseBootstrapError or the binder's errors when it
// cannot be prepared), the analytics start, the import of the shared
// configuration and, on the very first launch, the "First Launch" event.
void runLaunchDataSteps(engine::Application* application);

// From now on a moment of the learner database is a frame of the game (the
// launch up to the first frame is one, and a return to the foreground starts
// a new one): behind another program's lock, the saves of one frame wait for
// it once. Without a director every save is a moment of its own. The program
// calls it once, before the data is prepared.
void waitForLockedSavesOncePerFrame();

// Posts the "First Launch" event once per installation: only before this
// installation's first launch is counted, and only once in the process, so
// the onboarding does not raise it again after the launch steps did. True
// when it was posted now. Not while the learner database plays on the seed
// in memory: such a launch is not counted either.
bool raiseFirstLaunchOnce();
// For tests that start the game again within one process.
void forgetFirstLaunchRaised();

// Counts this launch (the last launch step); a launch that plays on the seed
// in memory (another program holds the learner database) leaves the count
// as it is, so that nothing of it lasts.
void countLaunch();

enum class BackKeyAction { Nothing, AutoUnpause, PopScene, AutoPause };

// What the back key does on the scene: nothing on the home and onboarding
// layers, unpause while a pause menu is up, pause where a controls layer is,
// else pop. Nothing without a scene.
BackKeyAction backKeyActionFor(const engine::Node* runningScene);

// Registers the back-key handler (Escape, key code 6) with the director's
// dispatcher at priority 30; a pop is queued on the engine thread and never
// pops the last scene.
void setUpBackKeyHandling(engine::Director* director);

// Leaving the foreground: "trigger_autopause", no more frames, analytics
// told, sound effects paused through the utilities (the music plays on).
void enterBackground(engine::Director* director, ZorvantaUtil* util);
// Coming back: frames, effects and analytics resume and the shared learners
// are imported again, in a moment of the learner database of their own.
void enterForeground(engine::Director* director, ZorvantaUtil* util);

// Names the launch and the back key share with the screens.
extern const char* const kNotificationAutoPause;
extern const char* const kNotificationAutoUnpause;
extern const char* const kHomeLayerName;
extern const char* const kOnboardingLayerName;
extern const char* const kControlsLayerName;
extern const char* const kPauseMenuName;
