#pragma once
// Depends on: the screen base, icon widgets, gate, settings panel and
// utilities (game/shell), the learners and session (game/data), the analytics
// facade and its listener (game/analytics), the main character (game/levels)
// and, in this folder, the level picker, the learner list, the parents' area
// and the page of the maker's other apps.

#include "engine/foundation/__Array.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/screens/SelectUserLayer.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
class Scene;
class Sprite;
} // namespace engine
class IconWithText;
class Quill;
class StudentModel;

// The hub of the game: the landscape with the main character thinking, the
// title, a greeting with the learner's first name and the big play button,
// with corner buttons for the learner, the parents' area, the other apps (or
// printables) and the settings. Everything is built again on every entry, so
// that a new learner, new stars or new settings always show: the background
// and character at once, the rest one scheduler update after the remote
// settings are available.
class Home : public ZorvantaLayerBase, public SelectUserDelegate {
public:
    ~Home() override;

    // A new scene with the home layer at local z 1, named "Home". With fade-in
    // the buttons built in the next 2.5 s fade in over that time.
    static engine::Scene* createScene(bool fadeIn);
    static engine::Scene* createScene() { return createScene(false); }
    static Home* create();

    // Seconds over which buttons built now fade in; 0 shows them at once.
    static float getFadeInDuration();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    std::string getClassName() override { return "Home"; }

    // The main character (retained); null when none is shown.
    virtual Quill* getCharacter() const { return _character; }
    virtual void setCharacter(Quill* character);
    virtual void onAfterSettingsRefreshed(engine::Ref* object);
    virtual void onActiveUserUpdated(engine::Ref* object);
    virtual void stopFadeIn(float dt);
    virtual void onHomeBuilt() {}
    virtual engine::Vec2 addSettingsButton(const engine::Vec2& changePlayerPosition);
    virtual void closeSettings(engine::Ref* sender);
    virtual void resumeAndPop(engine::Ref* sender);
    virtual void onSettingsPressed(engine::Ref* value);
    virtual void onRateUsClicked(engine::Ref* sender);
    virtual void showWelcome();
    virtual void addMenuButtons();
    virtual void layoutButtons(engine::__Array* buttons);
    virtual std::vector<engine::Vec2> getButtonPositions(int count);
    virtual void addPlayButton();
    virtual IconWithText* createMenuButton(const std::string& textKey, int tag, const std::string& icon,
                                           SEL_CallFunc handler, float offsetY);
    virtual void styleMenuButton(IconWithText* button, const std::string& extraIcon, SEL_CallFunc handler, int tag);
    virtual void onPlayClicked();
    virtual void onStoryModeClicked(engine::Ref* value);
    virtual void fadeInIconWithText(IconWithText* widget, float labelOpacity, float iconOpacity);
    virtual void fadeInSprite(engine::Sprite* sprite, float opacity);
    virtual engine::Vec2 addChangePlayerButton();
    virtual void onChangePlayerPressed(engine::Ref* value);
    virtual void onChangeLearner(engine::Ref* value);
    void onStudentSelected(StudentModel* student) override;
    bool canDismissStudentList() override { return true; }
    virtual engine::Vec2 addParentSectionButton(const engine::Vec2& changePlayerPosition);
    virtual void addOtherAppsButton();
    virtual void onOurAppsButtonClicked(engine::Ref* value);
    virtual void showReportsIsTouchStarted(engine::Ref* value);
    virtual void openSettings();

    // The is-new flag of the learner chosen last (the onboarding sets it).
    bool isNewStudent() const { return _isNewStudent; }
    void setNewStudent(bool isNew) { _isNewStudent = isNew; }

    static constexpr float kFadeInSeconds = 2.5f;
    static constexpr int kChangePlayerTag = 91;
    static constexpr int kWelcomeTag = 11111;
    static constexpr int kPlayTag = 5544;
    static constexpr int kSettingsTag = 5580;
    static constexpr int kOtherAppsPageTag = 7655;
    static constexpr int kCharacterZ = 10;
    static constexpr int kNozzleZ = 9;
    static constexpr int kTitleZ = 10;
    static constexpr int kCornerZ = 2;
    static constexpr int kMenuZ = 11;
    static constexpr const char* kBackgroundFile = "Game-Assets/image/zorvanta/login/backgrounds/background.png";
    static constexpr const char* kLandFile = "Game-Assets/image/zorvanta/login/backgrounds/land.png";
    static constexpr const char* kTitleFile = "Game-Assets/image/zorvanta/login/backgrounds/title.png";
    static constexpr const char* kNozzleFile = "Game-Assets/image/zorvanta/levelObjects/water_nozzel.png";
    // Node names, so that tests and the other screens can find the parts.
    static constexpr const char* kLandName = "HomeLand";
    static constexpr const char* kTitleName = "HomeTitle";
    static constexpr const char* kNozzleName = "HomeNozzle";
    static constexpr const char* kParentsButtonName = "HomeParentsButton";
    static constexpr const char* kOtherAppsButtonName = "HomeOtherAppsButton";

protected:
    Home() = default;
    template <class T> friend T* createAutoreleased();

    // The land strip, scaled to the width and standing on the bottom edge;
    // shared with the onboarding's landscape.
    engine::Sprite* addBackground();
    void addCharacter();
    void addTitle(const engine::Vec2& changePlayerPosition);
    // The build queued by onAfterSettingsRefreshed.
    void buildHome();

private:
    // A gate on the parent, this layer's touch off until it is passed or left.
    void showGate(engine::Node* parent, const std::function<void()>& onCleared,
                  const std::function<void()>& onFailed);
    void openParentsArea();
    void openOtherAppsPage();
    // Queues work that runs only while the layer is still on the stage.
    void queueWhileOnStage(const std::function<void(Home*)>& work);

    Quill* _character = nullptr;
    engine::Sprite* _land = nullptr;
    bool _isNewStudent = false;
};

// The background music of the running edition on the home and picker screens.
const char* homeMusicForEdition();
