#pragma once

#include "engine/scene/Scene.h"

#include <string>

namespace engine {
namespace extension {
class ControlSlider;
}
namespace ui {
class ListView;
class LoadingBar;
class PageView;
class ScrollView;
class Slider;
} // namespace ui
} // namespace engine

namespace demo {

// A horizontal scroll view that pages through the demo's pictures with
// bounce and snaps to a picture after each drag; a list that centres the
// item nearest its middle; a page view with dots; a slider driving a
// loading bar; and a candy bar
// (a control slider as a progress bar) filled by the share of pictures seen.
class ScrollingPage : public engine::Scene {
public:
    static ScrollingPage* create(const std::string& assetDir);

    engine::ui::ScrollView* getPicker() const { return _picker; }
    engine::ui::ListView* getList() const { return _list; }
    engine::ui::PageView* getPages() const { return _pages; }
    engine::ui::Slider* getSlider() const { return _slider; }
    engine::ui::LoadingBar* getLoadingBar() const { return _loadingBar; }
    engine::extension::ControlSlider* getCandyBar() const { return _candyBar; }

    // The picker's pictures and the width of each of its pages.
    static constexpr int kPictures = 5;
    static constexpr float kPickerPage = 220.0f;

private:
    bool initWithAssets(const std::string& assetDir);
    void buildPicker(const engine::Vec2& corner);
    void buildList(const engine::Vec2& corner, const engine::Size& size, const std::string& font);
    void buildPages(const engine::Vec2& corner, const std::string& font);
    void buildBars(const engine::Vec2& corner, const std::string& assetDir);
    // After a drag: on to the next picture in the drag's direction, else
    // back to the nearest one; the candy bar counts the pictures seen.
    void snapPicker();

    engine::ui::ScrollView* _picker = nullptr;
    engine::ui::ListView* _list = nullptr;
    engine::ui::PageView* _pages = nullptr;
    engine::ui::Slider* _slider = nullptr;
    engine::ui::LoadingBar* _loadingBar = nullptr;
    engine::extension::ControlSlider* _candyBar = nullptr;
    float _pressX = 0.0f;
    bool _seen[kPictures] = {};
};

} // namespace demo
