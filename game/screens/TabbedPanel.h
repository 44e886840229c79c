#pragma once

// Depends on: the screen base (game/shell), the engine's buttons and labels,
// and the delayed calls of the utilities.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "game/shell/ZorvantaLayerBase.h"
#include "game/data/BaseModel.h"

#include <string>

namespace engine {
namespace ui {
class Button;
}
} // namespace engine

// One tab: its picture, its title (also its button's name) and the handler
// a new selection calls on the target.
class TabDetail : public engine::Ref {
public:
    static TabDetail* create();

    virtual engine::__String* getImage() const { return _image.get(); }
    virtual void setImage(engine::__String* image);
    virtual engine::__String* getTitle() const { return _title.get(); }
    virtual void setTitle(engine::__String* title);
    virtual engine::Ref* getTarget() const { return _target.get(); }
    virtual void setTarget(engine::Ref* target);
    virtual engine::SEL_CallFuncO getSelector() const { return _selector; }
    virtual void setSelector(engine::SEL_CallFuncO selector) { _selector = selector; }
    virtual float getSpacing() const { return _spacing; }
    virtual void setSpacing(float spacing) { _spacing = spacing; }
    virtual float getExtra() const { return _extra; }
    virtual void setExtra(float extra) { _extra = extra; }
    virtual TabDetail* initWithImage(engine::__String* image, engine::__String* title, engine::Ref* target,
                                     engine::SEL_CallFuncO selector, float spacing, float extra);
    // The picture's name with every ".png" turned into "-selected.png".
    virtual engine::__String* getSelectedImage();
    virtual bool init() { return true; }

protected:
    TabDetail() = default;
    template <class T> friend T* createAutoreleased();

private:
    Retained<engine::__String> _image;
    Retained<engine::__String> _title;
    Retained<engine::Ref> _target;
    engine::SEL_CallFuncO _selector = nullptr;
    float _spacing = 0.0f;
    float _extra = 0.0f;
};

// The panel's model: its tabs in order and where the row starts.
class TabbedPanelDetail : public engine::Ref {
public:
    static TabbedPanelDetail* create();

    virtual engine::__Array* getTabs() const { return _tabs.get(); }
    virtual void setTabs(engine::__Array* tabs);
    virtual const engine::Vec2& getStartPosition() const { return _startPosition; }
    virtual void setStartPosition(const engine::Vec2& position) { _startPosition = position; }
    virtual TabbedPanelDetail* initWithTabs(engine::__Array* tabs, const engine::Vec2& startPosition);
    virtual bool init() { return true; }

protected:
    TabbedPanelDetail() = default;
    template <class T> friend T* createAutoreleased();

private:
    Retained<engine::__Array> _tabs;
    engine::Vec2 _startPosition;
};

// A row of tab buttons built from a model. Choosing a tab other than the
// selected one calls its handler a frame later; choosing the selected one
// again only clicks. Taps are ignored while the panel's touch is off.
class TabbedPanel : public ZorvantaLayerBase {
public:
    static TabbedPanel* create();

    bool init() override;
    // Touch on; no tab counts as selected, so the first choice always calls.
    void onEnter() override;
    // Touch off and the detail released (the detail releases its tabs).
    void onExit() override;
    std::string getClassName() override { return "TabbedPanel"; }

    virtual TabbedPanelDetail* getDetail() const { return _detail.get(); }
    virtual void setDetail(TabbedPanelDetail* detail);
    virtual int getSelectedIndex() const { return _selectedIndex; }
    virtual void setSelectedIndex(int index) { _selectedIndex = index; }
    // Builds a button per tab in a row, stores the detail, tag 98765.
    virtual TabbedPanel* initWithDetail(TabbedPanelDetail* detail);
    virtual void addTabButton(engine::Node* node);
    // Touch on, then the named tab's button selected; nothing when none.
    virtual void selectTabByName(const std::string& name, bool playSound);
    virtual void onTabClicked(engine::ui::Button* button, TabDetail* tab);
    virtual void selectTab(engine::ui::Button* button, TabDetail* tab, bool playSound);

    static constexpr int kPanelTag = 98765;
    static constexpr int kLabelTag = 98780;
    static constexpr uint8_t kLabelOpacity = 127;

protected:
    TabbedPanel() = default;
    template <class T> friend T* createAutoreleased();

private:
    Retained<TabbedPanelDetail> _detail;
    int _selectedIndex = 0;
};
