/*
 * Lays out the parents' area, a tab strip above one view, and decides when a tab may show its
 * view. Entering builds the background and then the row, because the strip's height is what the
 * background leaves free. Each tab handler passes through onTabChosen, which shows the view at
 * once or puts a parental gate in between and shows it from the gate's callback. _requestedTab is
 * the tab to select on entry and _currentTab the one last shown, to which the row returns after a
 * gate.
 */
#include "game/screens/ParentScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionComposite.h"
#include "engine/foundation/__Array.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Button.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/NumericParentalGateScene.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ServerSettings.h"
#include "game/base/TimeZone.h"
#include "game/screens/ContactUsParentView.h"
#include "game/screens/FeedbackParentView.h"
#include "game/screens/PrintablesLayer.h"
#include "game/screens/TabbedPanel.h"

// Tab names, shown on the tabs and used to select them; kept word for word.
const char* const ParentScene::kSubscribeTab = "Subscribe";
const char* const ParentScene::kPrintablesTab = "Printables";
const char* const ParentScene::kSupportTab = "Support";

// What a tab asks of the gate and reports.
struct ParentScene::TabGate {
    // Picks the view in showView and names the tab in the log line when no gate can be built.
    const char* tab;
    const char* reason;
    // Tracked when the gate is passed, and also when a tab is chosen with the gate already passed.
    const char* clearedAction;
    const char* failedAction;
};

namespace {

const char* const kBackground = "Assets/image/zorvanta/report/report_background.png";
// The background's share of the screen height; the rest is the top strip.
constexpr float kBackgroundHeight = 0.890625f;

// A null label is passed on as null, so the event goes out without one.
void trackParent(const char* action, const char* label) {
    EventTracker::getInstance()->trackEvent(engine::__String::create("Parent"), engine::__String::create(action),
                                            label ? engine::__String::create(label) : nullptr);
}

} // namespace

ParentScene* ParentScene::create() {
    return createAutoreleased<ParentScene>();
}

// Must make the same choice as the name list in addMenuButtons, or the default would name a tab
// that is not in the row.
std::string ParentScene::defaultTab() {
    return isIndiaTimeZone() ? kSubscribeTab : kPrintablesTab;
}

engine::Scene* ParentScene::createScene(bool gateCleared) {
    return createSceneWithTab(defaultTab(), gateCleared);
}

// All three fields are set before the layer can enter, since onEnter works from them. _currentTab
// starts as the default tab, so that a gate failed before any view was shown still has a tab of
// the row to go back to. Null if the scene or the layer cannot be made.
engine::Scene* ParentScene::createSceneWithTab(const std::string& tab, bool gateCleared) {
    engine::Scene* scene = engine::Scene::create();
    ParentScene* layer = create();
    if (!scene || !layer) return nullptr;
    layer->_gateCleared = gateCleared;
    layer->_currentTab = defaultTab();
    layer->_requestedTab = tab;
    scene->addChild(layer);
    return scene;
}

// Looked up by tag at each call instead of being kept, so no pointer outlives the panel. Null
// before the row is built and after onExit, which is why the callers test it.
TabbedPanel* ParentScene::getTabbedPanel() {
    return dynamic_cast<TabbedPanel*>(getChildByTag(TabbedPanel::kPanelTag));
}

void ParentScene::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    addBackground();
    addMenuButtons();
    // Run as an action, so the tab is selected at the action manager's next step, when onEnter has
    // returned and the row is in place.
    runAction(engine::Sequence::create(engine::CallFunc::create([this] { selectRequestedTab(); }), nullptr));
    trackParent("Start", "Unknown");
}

void ParentScene::onExit() {
    ZorvantaLayerBase::onExit();
    // The tabs hold this scene as their target; the row goes with the exit
    // (the next entry builds it again), so that nothing keeps the scene.
    if (TabbedPanel* panel = getTabbedPanel()) panel->removeFromParentAndCleanup(true);
    trackParent("End", "Unknown");
}

// Stretches the picture over the full width and the lower part of the screen. On a 1024 by 768
// screen the view is 1024 by 684, which leaves a strip of 84 for the tabs. The centre is put at
// half the view's height, so the lower edge lies on the bottom of the screen.
void ParentScene::addBackground() {
    const engine::Size visible = getVisibleSize();
    // The layer can enter more than once; without this each entry would add another background.
    removeChildByTag(kBackgroundTag);
    engine::Sprite* background = engine::Sprite::create(kBackground);
    // An empty size would make the scale divisions below divide by zero. The fallback keeps the
    // same view size and centre, so the strip and the views are laid out as if the picture were
    // there.
    if (!background || background->getContentSize().width <= 0 || background->getContentSize().height <= 0) {
        gameLog("the parents' area background %s is missing", kBackground);
        _viewSize = engine::Size(visible.width, visible.height * kBackgroundHeight);
        _backgroundCentre = engine::Vec2(visible.width * 0.5f, _viewSize.height * 0.5f);
        return;
    }
    background->setScaleX(visible.width / background->getContentSize().width);
    background->setScaleY(kBackgroundHeight * visible.height / background->getContentSize().height);
    setBackground(background);
    background->setTag(kBackgroundTag);
    addChild(background, 1);
    _viewSize = engine::Size(background->getContentSize().width * background->getScaleX(),
                             background->getContentSize().height * background->getScaleY());
    _backgroundCentre = engine::Vec2(visible.width * 0.5f, _viewSize.height * 0.5f);
    background->setPosition(_backgroundCentre);
}

void ParentScene::addMenuButtons() {
    const engine::Size visible = getVisibleSize();
    const float w = visible.width;
    const float h = visible.height;
    // Height of the top strip, taken from _viewSize; addBackground must have set it. With a height
    // of 768 and a view of 684, t is 84.
    const float t = h - _viewSize.height;
    if (TabbedPanel* old = getTabbedPanel()) old->removeFromParentAndCleanup(true);

    struct Tab {
        const char* image;
        const char* title;
        engine::SEL_CallFuncO handler;
    };
    const Tab all[] = {
        {"Assets/image/zorvanta/report/connect.png", kSubscribeTab,
         static_cast<engine::SEL_CallFuncO>(&ParentScene::onConnectTabClicked)},
        {"Assets/image/zorvanta/report/tab.png", kPrintablesTab,
         static_cast<engine::SEL_CallFuncO>(&ParentScene::onPrintablesTabClicked)},
        {"Assets/image/zorvanta/report/tab.png", kSupportTab,
         static_cast<engine::SEL_CallFuncO>(&ParentScene::onFeedbackTabClicked)},
    };

    engine::ui::Button* back = engine::ui::Button::create("Assets/image/zorvanta/report/back.png", "", "",
                                                          engine::ui::Widget::TextureResType::LOCAL);
    // Where the tabs start if there is no back button: the same height as in the normal case, h -
    // t/2 - t/3, but at the x of the button's centre.
    engine::Vec2 start(w / 12, h - t / 2 - t / 3);
    if (back && back->getContentSize().height > 0) {
        back->addClickEventListener([this](engine::Ref* sender) { onBackButtonClicked(sender); });
        back->setPosition(engine::Vec2(w / 12, h - t / 2));
        // Scales the button to 0.7 of the strip's height: for a strip of 84 it becomes 58.8 high.
        back->setScale(0.7f * t / back->getContentSize().height);
        back->setTag(kBackButtonTag);
        // The position is the button's centre, so half the scaled width leads to its right edge,
        // where the tabs begin. For h = 768 and t = 84 the button is at y 726 and the tabs start
        // at 698.
        start = engine::Vec2(back->getPositionX() + back->getContentSize().width * back->getScaleX() / 2,
                             back->getPositionY() - t / 3);
    } else {
        gameLog("the parents' area back button's picture is missing");
        back = nullptr;
    }

    const bool india = isIndiaTimeZone();
    engine::__Array* tabs = engine::__Array::create();
    // The order of this list, not that of the table above, is the order of the row: the time
    // zone's own tab first, then Support.
    for (const char* name : {india ? kSubscribeTab : kPrintablesTab, kSupportTab}) {
        for (const Tab& tab : all) {
            // Compares the text, not the pointers.
            if (std::string(tab.title) != name) continue;
            TabDetail* detail = TabDetail::create();
            if (!detail) continue;
            detail->initWithImage(engine::__String::create(tab.image), engine::__String::create(tab.title), this,
                                  tab.handler, w / 70, t / 3);
            tabs->addObject(detail);
        }
    }
    TabbedPanelDetail* detail = TabbedPanelDetail::create();
    TabbedPanel* panel = TabbedPanel::create();
    // The back button is added through the panel, so without a panel neither the tabs nor the
    // button appear.
    if (!detail || !panel) return;
    detail->initWithTabs(tabs, start);
    panel->initWithDetail(detail);
    if (back) panel->addTabButton(back);
    panel->setPosition(engine::Vec2::ZERO);
    // The row lies below the background (1) and the views (3); it stays visible because those
    // cover only the area under the strip.
    addChild(panel, 0);
}

void ParentScene::selectRequestedTab() {
    if (TabbedPanel* panel = getTabbedPanel()) panel->selectTabByName(_requestedTab, true);
}

void ParentScene::onConnectTabClicked(engine::Ref*) {
    // This tab is titled Subscribe, but its gate reason and events carry the contact-us names, and
    // its view is ContactUsParentView.
    onTabChosen({kSubscribeTab, "parentalGateForContactUs", "ContactUsClearedAgeGate", "ContactUsFailedAgeGate"});
}

void ParentScene::onPrintablesTabClicked(engine::Ref*) {
    onTabChosen(
        {kPrintablesTab, "parentalGateForPrintables", "PrintablesClearedAgeGate", "PrintablesFailedAgeGate"});
}

void ParentScene::onFeedbackTabClicked(engine::Ref*) {
    onTabChosen({kSupportTab, "parentalGateForFeedback", "FeedbackClearedAgeGate", "FeedbackFailedAgeGate"});
}

// With the gate passed the view is shown directly. Otherwise _currentTab stays as it was until the
// gate succeeds, because only the show methods change it; a failed or unbuildable gate therefore
// returns the row to the former tab.
void ParentScene::onTabChosen(const TabGate& tab) {
    if (_gateCleared) {
        trackParent(tab.clearedAction, nullptr);
        showView(tab.tab);
        return;
    }
    NumericParentalGateScene* gate = ServerSettings::getInstance()->buildDefaultParentalGate();
    engine::Node* owner = getParent();
    if (!gate || !owner) {
        gameLog("No parental gate could be built; the %s tab stays closed", tab.tab);
        reselectCurrentTabLater();
        return;
    }
    // Touch goes off before the gate is up, so that a second tab cannot be chosen and open another
    // gate.
    disableTabs();
    // The callbacks own this reference, so the scene lives at least as long as they may run.
    auto self = holdReference(this);
    // The argument refers to a temporary of the click handler, which is gone when the gate
    // answers, so the callbacks keep a copy. Its pointers lead to constant strings and stay valid.
    const TabGate chosen = tab;
    gate->show(
        engine::__String::create(tab.reason),
        [self, chosen, gate](engine::__String*) {
            trackParent(chosen.clearedAction, nullptr);
            self->enableTouchFor(gate);
            // Comes before the reselection, so that the row is set to the tab just opened and not
            // to the earlier one.
            self->showView(chosen.tab);
            self->reselectCurrentTabLater();
            // From here on the other tabs take the short way at the top of onTabChosen.
            self->_gateCleared = true;
        },
        [self, chosen, gate]() {
            trackParent(chosen.failedAction, nullptr);
            self->enableTouchFor(gate);
            self->reselectCurrentTabLater();
        },
        [self, gate]() { self->disableTouchFor(gate); });
    // The gate is added to the layer's parent, beside the layer and not inside it, so that it is
    // ordered against the whole layer.
    owner->addChild(gate, kParentalGateZ);
}

// Any name other than Subscribe and Printables shows the Support view.
void ParentScene::showView(const std::string& tab) {
    if (tab == kSubscribeTab) {
        showConnectView();
    } else if (tab == kPrintablesTab) {
        showPrintablesView();
    } else {
        showFeedbackView();
    }
}

namespace {

// The tab's view in place of the one shown, sized to the background.
template <class View> void placeView(ParentScene* scene, const engine::Size& size) {
    // The views share one tag, so the old one must go first for the tag to name a single view. If
    // the new view cannot be made, the area stays empty.
    scene->removeChildByTag(ParentScene::kContentTag, true);
    View* view = View::create();
    if (!view) return;
    // Size and tag come before addChild, because a node added to a running scene enters at once.
    view->setViewSize(size);
    view->setTag(ParentScene::kContentTag);
    scene->addChild(view, 3);
}

} // namespace

void ParentScene::showConnectView() {
    // Set before the view is placed, so the row follows the choice even if the view cannot be
    // made.
    _currentTab = kSubscribeTab;
    placeView<ContactUsParentView>(this, _viewSize);
}

void ParentScene::showPrintablesView() {
    _currentTab = kPrintablesTab;
    placeView<PrintablesLayer>(this, _viewSize);
}

void ParentScene::showFeedbackView() {
    _currentTab = kSupportTab;
    placeView<FeedbackParentView>(this, _viewSize);
}

// The tab is read when the delayed call fires, not now, so a view shown within the 0.4 seconds is
// the one selected.
void ParentScene::reselectCurrentTabLater() {
    performSelectorAfterDelay(static_cast<SEL_CallFunc>(&ParentScene::reselectCurrentTab), 0.4f);
}

void ParentScene::reselectCurrentTab() {
    if (TabbedPanel* panel = getTabbedPanel()) panel->selectTabByName(_currentTab, false);
}

// Covers the layer and the row together. The layer's flag also decides whether the back button
// works, so switching the tabs off blocks leaving as well.
void ParentScene::setTabsTouchEnabled(bool enabled) {
    setTouchEnabled(enabled);
    if (TabbedPanel* panel = getTabbedPanel()) panel->setTouchEnabled(enabled);
}

void ParentScene::disableTabs() {
    setTabsTouchEnabled(false);
}

void ParentScene::enableTabs() {
    setTabsTouchEnabled(true);
}

bool ParentScene::isTablet() {
    return ServerSettings::getInstance()->isTablet();
}

// onEnter selects _requestedTab, so this makes the next entry open the tab shown now and not the
// one the scene was created with.
void ParentScene::rememberCurrentTab() {
    _requestedTab = _currentTab;
}

void ParentScene::onStudentSelected(StudentModel*) {
    rememberCurrentTab();
}

bool ParentScene::onBackButtonClicked(engine::Ref* sender) {
    if (!isTouchEnabled()) return false;
    return ZorvantaLayerBase::onBackButtonClicked(sender);
}

// The argument is not used: whoever asks, it is the layer's own flag that changes, the one
// onBackButtonClicked tests.
void ParentScene::disableTouchFor(engine::Ref*) {
    setTouchEnabled(false);
}

void ParentScene::enableTouchFor(engine::Ref*) {
    setTouchEnabled(true);
}
