#pragma once
// Depends on: the screen base, utilities and localisation (game/shell), the
// learner's level records (game/data), the level scenes and background
// themes of level play (game/levels), the page dots and captioned buttons of
// this folder, and the engine's scroll view.

#include "engine/foundation/__String.h"
#include "engine/ui/Widget.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

namespace engine {
class Scene;
namespace ui {
class ScrollView;
}
} // namespace engine
class CustomUIButton;
class StudentLevelModel;

// The level picker: the active learner's levels in curriculum order as
// numbered buttons on horizontal pages (5 a page on phones, 10 on tablets),
// each with its best stars; the page of the current level opens first and a
// sparkle marks that level. A tap on an open or cleared level pushes its
// scene; locked levels do nothing. The pages are rebuilt on every entry, so
// a level's new stars show as soon as it pops back.
class LevelPickerScene : public ZorvantaLayerBase {
public:
    // A new scene holding a new picker (tag -888, local z 1); null when
    // either cannot be made.
    static engine::Scene* createScene();
    static LevelPickerScene* create();

    virtual void addTitle(engine::__String* text, int z, int tag);
    // "cleared_level", "locked_level" or "not_cleared_level".
    virtual engine::__String* getLevelImageName(StudentLevelModel* level);
    virtual void leaveScreen();
    virtual void addLevels();
    virtual engine::__String* copyString(engine::__String* text);
    virtual void onScrollEvent(engine::Ref* sender, int type);

    void addBackground();
    void removeLevelViews();
    void addStars(CustomUIButton* button, StudentLevelModel* level);
    void scrollToPercent(float seconds, float percent);
    // The zero-based page whose centre is nearest the view; 0 without pages.
    int getNearestPage();
    void onScrollTouchHandle(engine::ui::Widget::TouchEventType type);
    void updateBackgroundTheme(float seconds);
    void onLevelTapped(engine::ui::Widget* widget);

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onExitButtonClicked(engine::Ref* sender, engine::ui::Widget::TouchEventType type) override;
    std::string getClassName() override { return "LevelPickerScene"; }

    engine::Node* getBackButton() const { return _backButton; }
    int getLevelCount() const { return _levelCount; }
    float getPageCount() const { return _pageCount; }
    float getCurrentPage() const { return _currentPage; }
    int getLevelsPerPage() const { return _levelsPerPage; }

    static constexpr int kLayerTag = -888;
    static constexpr int kThemeTag = 20;
    static constexpr int kThemeZ = -11;
    static constexpr int kTitleTag = 8889;
    static constexpr int kBackButtonZ = 1011;
    static constexpr const char* kScrollViewName = "LevelPicker_ScrollView";
    static constexpr const char* kPageControlName = "LevelPicker_PageControl";
    static constexpr const char* kSparkleKey = "MagicDustLevelIndicator";

protected:
    LevelPickerScene() = default;
    template <class T> friend T* createAutoreleased();

private:
    engine::ui::ScrollView* scrollView() const;

    engine::Node* _backButton = nullptr;
    int _levelCount = 0;
    float _pageCount = 1.0f;
    float _currentPage = 0.0f;
    float _touchStartX = 0.0f;
    int _levelsPerPage = 5;
};
