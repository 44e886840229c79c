/*
 * Builds the captioned picture button, its delete badge and the e-mail form's edit box on top of
 * the engine's widgets. setupWithLabel scales the outer button from the frame set beforehand and
 * nests an inner button that takes the touches, while the outer one carries the model. A tap on
 * the badge goes through onDeleteBadgeClicked, which reads the delete target and selector at that
 * moment, so replacing them later redirects the badge.
 */
#include "game/screens/CustomUIButton.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/text/Label.h"
#include "game/shell/GameLabel.h"
#include "game/shell/ZorvantaUtil.h"

#include <new>

CustomUIButton* CustomUIButton::create(engine::__String* imageName) {
    // A null name becomes an empty one, so the initialiser always gets a valid string.
    const std::string name = imageName ? imageName->getCString() : "";
    return engine::autoreleasedIfInitialised(new (std::nothrow) CustomUIButton(), [&name](CustomUIButton* button) {
        return button->init(name, name, name, TextureResType::PLIST);
    });
}

void CustomUIButton::setModel(engine::Ref* model) { _model.set(model); }

bool CustomUIButton::init(const std::string& normalImage, const std::string& selectedImage,
                          const std::string& disableImage, TextureResType texType) {
    const bool made = engine::ui::Button::init(normalImage, selectedImage, disableImage, texType);
    // Cleared even when the base initialiser fails; a model must therefore be set after init, not
    // before.
    setModel(nullptr);
    return made;
}

bool CustomUIButton::initWithImageFile(engine::__String* imageName) {
    return init(imageName ? imageName->getCString() : "", "", "", TextureResType::LOCAL);
}

void CustomUIButton::setupWithLabel(
    engine::__String* imageName, const std::string& text, const std::string& fontFile, float fontSize,
    const engine::Color3B& textColor, const engine::Color3B& outlineColor, const engine::Vec2& labelOffset,
    const std::function<void(engine::Ref*, engine::ui::Widget::TouchEventType)>& touchCallback) {
    // The unscaled content width is the divisor: a frame 150 wide around a 300 wide picture gives
    // scale 0.5, and the height shrinks alike.
    const float width = getContentSize().width;
    // A frame of width 0 scales the button to nothing: callers set the frame first.
    setScale(width > 0 ? _frameRect.size.width / width : 0.0f);

    const std::string image = imageName ? imageName->getCString() : "";
    engine::ui::Button* inner = engine::ui::Button::create(image, image, image, TextureResType::PLIST);
    if (!inner) return;
    // The inner button already inherits the outer scale as its child; a scale of its own would
    // apply on top of it.
    inner->setScale(1.0f);
    inner->setPosition(engine::Vec2(getContentSize().width / 2, getContentSize().height / 2));

    // The caption is optional: if no label can be made, the button still works without text. The
    // offset counts from the inner button's centre, in its own unscaled units.
    if (engine::Label* label = createGameLabel(text, fontFile, fontSize)) {
        inner->addChild(label);
        label->setPosition(
            engine::Vec2(inner->getContentSize().width / 2, inner->getContentSize().height / 2) + labelOffset);
        label->setTextColor(engine::Color4B(textColor, 255));
        label->enableOutline(engine::Color4B(outlineColor, 255), 2);
    }

    inner->setSwallowTouches(false);
    inner->addTouchEventListener(touchCallback);
    addChild(inner);
    setSwallowTouches(false);
}

void CustomUIButton::addDeleteButtonWithCallBackTargetWithCallBackSelectorSize(engine::Ref* target,
                                                                               engine::SEL_CallFuncO selector,
                                                                               float size) {
    engine::ui::Button* badge = engine::ui::Button::create(kDeleteBadgeFile);
    if (!badge) return;
    const engine::EngineServices& published = engine::services();
    const float badgeWidth = badge->getContentSize().width;
    if (badgeWidth > 0) {
        // A tenth of the window's width, brought to content units, over the badge's own width:
        // window 1000, content scale 2 and badge 100 give 0.5. The width is read before
        // setContentSize below replaces it.
        badge->setScale(published.winSize.width / 10 / published.contentScale / badgeWidth);
    }
    badge->addClickEventListener([this](engine::Ref*) { onDeleteBadgeClicked(); });
    badge->setPosition(engine::Vec2(getContentSize().width, getContentSize().height - size / 4));
    badge->setContentSize(engine::Size(size, size));
    // The target is not retained, so it must outlive this button or be cleared with
    // setDeleteTarget(nullptr).
    _deleteTarget = target;
    _deleteSelector = selector;
    addChild(badge);
}

void CustomUIButton::onDeleteBadgeClicked() {
    if (!_deleteTarget || !_deleteSelector) return;
    ZorvantaUtil::getInstance()->playClickSound();
    // The selector receives this button, which lets one target serve several. The call comes last,
    // so nothing here touches the button after the target has handled it.
    engine::Ref* self = this;
    (_deleteTarget->*_deleteSelector)(self);
}

CustomUIEditBox* CustomUIEditBox::create(const engine::Size& size, engine::ui::Scale9Sprite* background) {
    return engine::autoreleasedIfInitialised(new (std::nothrow) CustomUIEditBox(), [&](CustomUIEditBox* box) {
        return box->initWithSizeAndBackgroundSprite(size, background);
    });
}

// The qualified name reaches the base class; an unqualified call would call this method again
// without end.
void CustomUIEditBox::closeKeyboard() { engine::ui::EditBox::closeKeyboard(); }
