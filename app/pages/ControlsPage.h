#pragma once

#include "engine/scene/Scene.h"

#include <string>
#include <vector>

namespace engine {
namespace ui {
class Button;
class CheckBox;
class ImageView;
class LoadingBar;
class TabControl;
class Text;
} // namespace ui
} // namespace engine

namespace demo {

// The basic controls: a row of titled buttons (nine-sliced to different
// widths, one that grows while held for want of a pressed picture, one
// disabled and drawn grey), check boxes that toggle, a tab control switching
// its pages, an image view, texts in a system font, a TrueType file and a
// bitmap font, and loading bars that fill and empty.
class ControlsPage : public engine::Scene {
public:
    static ControlsPage* create(const std::string& assetDir);

    const std::vector<engine::ui::Button*>& getButtons() const { return _buttons; }
    const std::vector<engine::ui::CheckBox*>& getCheckBoxes() const { return _checkBoxes; }
    engine::ui::TabControl* getTabs() const { return _tabs; }
    engine::ui::ImageView* getImage() const { return _image; }
    const std::vector<engine::ui::LoadingBar*>& getBars() const { return _bars; }
    // What the last button click or check-box change said.
    engine::ui::Text* getStatus() const { return _status; }

    void update(float delta) override;

private:
    bool initWithAssets(const std::string& assetDir);
    void addButtons(const std::string& ui, float top);
    void addCheckBoxes(float top);
    void addTabs(const std::string& bundle, float left, float top);
    void addBars(const std::string& ui, float top);

    // Holds every control, scaled to fit the screen.
    engine::Node* _box = nullptr;
    std::vector<engine::ui::Button*> _buttons;
    std::vector<engine::ui::CheckBox*> _checkBoxes;
    engine::ui::TabControl* _tabs = nullptr;
    engine::ui::ImageView* _image = nullptr;
    std::vector<engine::ui::LoadingBar*> _bars;
    engine::ui::Text* _status = nullptr;
    // Seconds since the page started; the bars fill and empty over it.
    float _time = 0.0f;
};

} // namespace demo
