#pragma once

// Depends on: the screen base and the parental gate (game/shell, the gate
// through the settings' gate builder), the time zone (game/base), the
// tab row and the three tab views of this folder, the event tracker.

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/screens/SelectUserLayer.h"

#include <string>

namespace engine {
class Scene;
}
class TabbedPanel;

// The parents' area: a tab row across the top strip with the back button at
// its left end and one tab's view below. In India's time zone the tabs are
// "Subscribe" and "Support", elsewhere "Printables" and "Support". Unless the
// scene was made with the gate already passed, each tab asks the parental
// gate before it shows its view, until the gate is passed once.
class ParentScene : public ZorvantaLayerBase, public SelectUserDelegate {
public:
    // The scene on the default tab of the time zone.
    static engine::Scene* createScene(bool gateCleared);
    // The scene selecting the named tab when it enters.
    static engine::Scene* createSceneWithTab(const std::string& tab, bool gateCleared);
    static ParentScene* create();
    // "Subscribe" in India's time zone, else "Printables".
    static std::string defaultTab();

    virtual void selectRequestedTab();
    virtual void addMenuButtons();
    virtual void onFeedbackTabClicked(engine::Ref* sender);
    virtual void onConnectTabClicked(engine::Ref* sender);
    virtual void disableTabs();
    virtual void enableTabs();
    virtual void setTabsTouchEnabled(bool enabled);
    virtual void showFeedbackView();
    virtual void showConnectView();
    virtual void addBackground();
    virtual void reselectCurrentTabLater();
    virtual void reselectCurrentTab();
    virtual bool isTablet();
    virtual void rememberCurrentTab();
    virtual void onPrintablesTabClicked(engine::Ref* sender);
    virtual void showPrintablesView();

    // The learner list's questions: a chosen learner keeps the tab shown.
    void onStudentSelected(StudentModel* student) override;
    bool canDismissStudentList() override { return true; }

    void onEnter() override;
    void onExit() override;
    // Ignored while a gate is open (the scene's touch is off).
    bool onBackButtonClicked(engine::Ref* sender) override;
    void disableTouchFor(engine::Ref* sender) override;
    void enableTouchFor(engine::Ref* sender) override;
    std::string getClassName() override { return "ParentScene"; }

    const std::string& getCurrentTab() const { return _currentTab; }
    const std::string& getRequestedTab() const { return _requestedTab; }
    bool isGateCleared() const { return _gateCleared; }
    const engine::Size& getViewSize() const { return _viewSize; }
    const engine::Vec2& getBackgroundCentre() const { return _backgroundCentre; }
    TabbedPanel* getTabbedPanel();

    static constexpr int kContentTag = 98766;
    static constexpr int kBackButtonTag = 98770;
    static const char* const kSubscribeTab;
    static const char* const kPrintablesTab;
    static const char* const kSupportTab;

protected:
    ParentScene() = default;
    template <class T> friend T* createAutoreleased();

private:
    struct TabGate;
    void onTabChosen(const TabGate& tab);
    void showView(const std::string& tab);

    engine::Vec2 _backgroundCentre;
    engine::Size _viewSize;
    std::string _requestedTab;
    std::string _currentTab;
    bool _gateCleared = false;
};
