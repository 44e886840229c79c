/*
 * Builds a row of picture tabs from a list of tab descriptions and keeps the chosen one
 * highlighted. Each usable description becomes a button named after its title, with the
 * description attached as its user object. A click and a choice by name both end in selectTab,
 * which resets the buttons, highlights one and, if the choice changed, schedules the tab's
 * selector on its target. Titles link descriptions to buttons, so they must differ within a panel.
 * Leaving the screen drops the detail that selectTab reads the tabs from.
 */
#include "game/screens/TabbedPanel.h"

#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"

#include <algorithm>

namespace {

// No tab has this index: the first choice after entry always differs.
constexpr int kNoTab = 100;

} // namespace

// --- TabDetail ---------------------------------------------------------------------

TabDetail* TabDetail::create() { return createAutoreleased<TabDetail>(); }

void TabDetail::setImage(engine::__String* image) { _image.set(image); }
void TabDetail::setTitle(engine::__String* title) { _title.set(title); }
void TabDetail::setTarget(engine::Ref* target) { _target.set(target); }

// Returns the object itself, so that create and the set-up can be written as one expression.
TabDetail* TabDetail::initWithImage(engine::__String* image, engine::__String* title, engine::Ref* target,
                                    engine::SEL_CallFuncO selector, float spacing, float extra) {
    setImage(image);
    setTitle(title);
    setTarget(target);
    setSelector(selector);
    setSpacing(spacing);
    setExtra(extra);
    return this;
}

engine::__String* TabDetail::getSelectedImage() {
    std::string name = _image.get() ? _image.get()->getCString() : "";
    const std::string from = ".png";
    const std::string to = "-selected.png";
    // Turns "play.png" into "play-selected.png". The search goes on behind the inserted text,
    // because that text ends in ".png" too and would be matched again without end. A name without
    // ".png" comes back unchanged, so both states show the same picture.
    for (size_t at = name.find(from); at != std::string::npos; at = name.find(from, at + to.size())) {
        name.replace(at, from.size(), to);
    }
    return engine::__String::create(name);
}

// --- TabbedPanelDetail ---------------------------------------------------------------

TabbedPanelDetail* TabbedPanelDetail::create() { return createAutoreleased<TabbedPanelDetail>(); }

void TabbedPanelDetail::setTabs(engine::__Array* tabs) { _tabs.set(tabs); }

TabbedPanelDetail* TabbedPanelDetail::initWithTabs(engine::__Array* tabs, const engine::Vec2& startPosition) {
    setTabs(tabs);
    setStartPosition(startPosition);
    return this;
}

// --- TabbedPanel ----------------------------------------------------------------------

TabbedPanel* TabbedPanel::create() { return createAutoreleased<TabbedPanel>(); }

bool TabbedPanel::init() { return ZorvantaLayerBase::init(); }

void TabbedPanel::setDetail(TabbedPanelDetail* detail) { _detail.set(detail); }

TabbedPanel* TabbedPanel::initWithDetail(TabbedPanelDetail* detail) {
    const engine::Size visible = getVisibleSize();
    // Holds the centre of the last button placed. It moves only after a button is positioned, so a
    // skipped tab leaves no gap in the row.
    float runningX = detail ? detail->getStartPosition().x : 0.0f;
    float previousHalfWidth = 0.0f;
    engine::__Array* tabs = detail ? detail->getTabs() : nullptr;
    for (ssize_t i = 0; tabs && i < tabs->count(); ++i) {
        auto* tab = dynamic_cast<TabDetail*>(tabs->getObjectAtIndex(i));
        if (!tab || !tab->getImage()) continue;
        engine::ui::Button* button =
            engine::ui::Button::create(tab->getImage()->getCString(), tab->getSelectedImage()->getCString());
        if (!button) continue;
        // The name is the key by which selectTab and selectTabByName find the button again, and
        // also the text of its label.
        button->setName(tab->getTitle() ? tab->getTitle()->getCString() : "");
        const engine::Size size = button->getContentSize();

        engine::Label* label = createGameLabel(button->getName(), fontLatoBlack()->getCString(),
                                               static_cast<float>(fontSizeMedium()) * 0.6f);
        if (label) {
            button->addChild(label);
            label->setPosition(engine::Vec2(size.width * 0.5f, size.height * 0.7f));
            label->setTextColor(engine::Color4B(255, 255, 255, 255));
            label->enableOutline(engine::Color4B::BLACK,
                                 static_cast<int>(2 * ZorvantaUtil::getInstance()->getDeviceScale()));
            label->setOpacity(kLabelOpacity);
            label->setTag(kLabelTag);
        }

        button->addClickEventListener([this, button, tab](engine::Ref*) {
            // The button reports clicks through its own listener, so the layer's touch switch has
            // to be asked here.
            if (isTouchEnabled()) onTabClicked(button, tab);
        });
        button->setUserObject(tab);
        // Brings every button to an eighth of the window's height, whatever its picture's size.
        if (size.height > 0) button->setScale(visible.height * 0.125f / size.height);
        if (label && label->getContentSize().width > 0 && label->getContentSize().height > 0) {
            // The label is a child and takes on the button's scale, so it is fitted to the
            // unscaled size. On a button of 200 by 100, a label of 240 by 30 could grow 1.5 times
            // by height but only 0.75 times by width, and gets 0.75.
            label->setScale(std::min(size.height * 0.45f / label->getContentSize().height,
                                     size.width * 0.9f / label->getContentSize().width));
        }
        const float halfWidth = size.width * button->getScaleX() * 0.5f;
        // Centres are spaced by both half widths plus the tab's spacing. From a start at 0, with
        // widths 100 and 60 and a spacing of 10, they fall at 60 and 150, which leaves 10 between
        // the edges.
        const float x = runningX + previousHalfWidth + halfWidth + tab->getSpacing();
        button->setPosition(engine::Vec2(x, detail->getStartPosition().y));
        runningX = x;
        previousHalfWidth = halfWidth;
        addTabButton(button);
    }
    setDetail(detail);
    setTag(kPanelTag);
    return this;
}

void TabbedPanel::addTabButton(engine::Node* node) {
    if (node) addChild(node);
}

void TabbedPanel::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    _selectedIndex = kNoTab;
}

void TabbedPanel::onExit() {
    ZorvantaLayerBase::onExit();
    setTouchEnabled(false);
    // The detail releases its own tab array; the panel releases the detail
    // only, and clears it so that the destructor does not release it again.
    setDetail(nullptr);
}

void TabbedPanel::selectTabByName(const std::string& name, bool playSound) {
    // Touches come back on even when no button has the name; in that case nothing else changes.
    setTouchEnabled(true);
    auto* button = dynamic_cast<engine::ui::Button*>(getChildByName(name));
    if (button) selectTab(button, dynamic_cast<TabDetail*>(button->getUserObject()), playSound);
}

void TabbedPanel::onTabClicked(engine::ui::Button* button, TabDetail* tab) { selectTab(button, tab, true); }

void TabbedPanel::selectTab(engine::ui::Button* button, TabDetail* tab, bool playSound) {
    if (playSound) ZorvantaUtil::getInstance()->playClickSound();
    const int previous = _selectedIndex;
    int index = 0;
    engine::__Array* tabs = _detail.get() ? _detail.get()->getTabs() : nullptr;
    for (ssize_t i = 0; tabs && i < tabs->count(); ++i) {
        auto* each = dynamic_cast<TabDetail*>(tabs->getObjectAtIndex(i));
        if (!each || !each->getTitle()) continue;
        auto* child = dynamic_cast<engine::ui::Button*>(getChildByName(each->getTitle()->getCString()));
        if (!child) continue;
        child->setBrightStyle(engine::ui::Widget::BrightStyle::NORMAL);
        if (engine::Node* label = child->getChildByTag(kLabelTag)) label->setOpacity(kLabelOpacity);
        // The loop runs on after the match, because the buttons behind it still have to be reset.
        if (child == button) index = static_cast<int>(i);
    }
    _selectedIndex = index;
    if (!button) return;
    // Has to follow the loop, which set this button back to normal with the others.
    button->setBrightStyle(engine::ui::Widget::BrightStyle::HIGHLIGHT);
    // Choosing the current tab again keeps it highlighted but does not call its handler: going
    // from 100 to 0 after entry does, going from 0 to 0 does not.
    if (index != previous && tab && tab->getTarget() && tab->getSelector()) {
        // The handler runs at the next frame, after this touch is done.
        ZorvantaUtil::getInstance()->performSelectorWithObjectAfterDelay(tab->getSelector(), button, 0.0f, this,
                                                                         tab->getTarget());
    }
}
