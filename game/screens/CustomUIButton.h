#pragma once

// Depends on: the engine's button and edit box widgets, the game's labels
// and the click sound of the utilities (game/shell).

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Types.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "engine/ui/Button.h"
#include "engine/ui/EditBox.h"
#include "game/data/BaseModel.h"

#include <functional>
#include <string>

namespace engine {
namespace ui {
class Scale9Sprite;
}
} // namespace engine

// A push button that carries the caller's data object, fits itself to a
// frame's width, draws a captioned inner button and may wear a delete badge
// in its top right corner. Neither it nor its inner button swallows
// touches, so a scroll view beneath still scrolls under a finger on it.
class CustomUIButton : public engine::ui::Button {
public:
    // Normal, pressed and disabled pictures all the sprite frame; null when
    // it cannot be made.
    static CustomUIButton* create(engine::__String* imageName);

    virtual engine::Ref* getModel() const { return _model.get(); }
    // Retained.
    virtual void setModel(engine::Ref* model);
    virtual engine::Ref* getDeleteTarget() const { return _deleteTarget; }
    virtual void setDeleteTarget(engine::Ref* target) { _deleteTarget = target; }
    virtual engine::SEL_CallFuncO getDeleteSelector() const { return _deleteSelector; }
    virtual void setDeleteSelector(engine::SEL_CallFuncO selector) { _deleteSelector = selector; }
    virtual engine::Rect getFrameRect() const { return _frameRect; }
    // Only the width counts: it is the button's width once set up.
    virtual void setFrameRect(engine::Rect rect) { _frameRect = rect; }
    // The badge (file "Assets/image/zorvanta/allWorlds/button/close.png")
    // on the top right corner, a quarter of size down; a tap on it calls the
    // target's selector with this button (with the click sound), or nothing
    // without a target.
    virtual void addDeleteButtonWithCallBackTargetWithCallBackSelectorSize(engine::Ref* target,
                                                                          engine::SEL_CallFuncO selector, float size);
    // A button of the local file; the model is cleared.
    virtual bool initWithImageFile(engine::__String* imageName);

    // Any initialiser clears the model.
    bool init(const std::string& normalImage, const std::string& selectedImage, const std::string& disableImage,
              TextureResType texType = TextureResType::LOCAL) override;
    using engine::ui::Button::init;

    // Scales this button to the frame's width and adds the inner button of
    // the picture (all three states) with the label on it; the callback
    // hears the inner button's touches.
    void setupWithLabel(engine::__String* imageName, const std::string& text, const std::string& fontFile,
                        float fontSize, const engine::Color3B& textColor, const engine::Color3B& outlineColor,
                        const engine::Vec2& labelOffset,
                        const std::function<void(engine::Ref*, engine::ui::Widget::TouchEventType)>& touchCallback);

    static constexpr const char* kDeleteBadgeFile = "Assets/image/zorvanta/allWorlds/button/close.png";

protected:
    CustomUIButton() = default;

private:
    void onDeleteBadgeClicked();

    Retained<engine::Ref> _model;
    engine::Ref* _deleteTarget = nullptr;
    engine::SEL_CallFuncO _deleteSelector = nullptr;
    engine::Rect _frameRect;
};

// The single-line text field of the e-mail form.
class CustomUIEditBox : public engine::ui::EditBox {
public:
    // Null when it cannot be made.
    static CustomUIEditBox* create(const engine::Size& size, engine::ui::Scale9Sprite* background);

    virtual std::string getClassName() { return "CustomUIEditBox"; }
    // The keyboard closed and editing left.
    virtual void closeKeyboard();

protected:
    CustomUIEditBox() = default;
};
