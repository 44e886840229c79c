#pragma once

#include "engine/scene/Scene.h"
#include "engine/ui/Widget.h"

#include <string>
#include <vector>

namespace engine {
class DrawNode;
class Sprite;
namespace ui {
class Layout;
}
} // namespace engine

namespace demo {

// A picture from the demo's sprite sheet as a touchable widget: darker and
// a little smaller while pressed, outlined while it has focus.
class PictureWidget : public engine::ui::Widget {
public:
    static PictureWidget* create(const std::string& frameName);

    engine::Sprite* getPicture() const { return _picture; }

protected:
    explicit PictureWidget(std::string frameName) : _frameName(std::move(frameName)) {}

    void initRenderer() override;
    engine::Size getVirtualRendererSize() const override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void adaptRenderers() override;

    std::string _frameName;
    engine::Sprite* _picture = nullptr;
    engine::DrawNode* _outline = nullptr;
    bool _outlined = false;
    engine::Size _outlinedSize;
};

// A stencil-clipping panel with a gradient background: a column of pictures
// on the left and pictures placed relative to one another on the right, both
// running past the panel's edge and cut off there.
class WidgetsPage : public engine::Scene {
public:
    static WidgetsPage* create(const std::string& assetDir);

    engine::ui::Layout* getPanel() const { return _panel; }
    engine::ui::Layout* getColumn() const { return _column; }
    engine::ui::Layout* getRelative() const { return _relative; }
    const std::vector<PictureWidget*>& getPictures() const { return _pictures; }

private:
    bool initWithAssets(const std::string& assetDir);
    PictureWidget* picture(const std::string& frame, engine::ui::Layout* parent);

    engine::ui::Layout* _panel = nullptr;
    engine::ui::Layout* _column = nullptr;
    engine::ui::Layout* _relative = nullptr;
    std::vector<PictureWidget*> _pictures;
};

} // namespace demo
