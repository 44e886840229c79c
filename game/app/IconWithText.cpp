/*
 * Builds a tappable icon with a label and turns touches on the icon into calls on a target. An
 * initialiser creates both children, which later methods find again by name, and registers the
 * touch listener. onTouchBegan decides whether the widget claims a touch, and onTouchEnded then
 * makes the closing call. The widget holds its own references to target and listener; onExit gives
 * up both, so a widget that enters a scene again needs setTarget and setTouchEnabled(true) once
 * more.
 */
#include "game/app/IconWithText.h"

#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Sprite.h"
#include "engine/shell/Touch.h"
#include "engine/text/Label.h"
#include "game/app/GameLabel.h"
#include "game/app/base/FrameInstance.h"
#include "game/app/base/GameLog.h"
#include "game/app/base/ZorvantaColor.h"

#include <cstdio>

namespace {

const char* const kIconName = "iwt_icon_sprite";
const char* const kLabelName = "iwt_label";

std::string textOf(engine::__String* text) { return text ? text->getCString() : ""; }

// The pattern with its one "%s" replaced by the name; other "%" signs stay.
std::string formatIconPath(const std::string& pattern, const std::string& name) {
    // For example "icons/%s.png" with "star" gives "icons/star.png". Only the first "%s" is
    // replaced, and a pattern without one is used as it is.
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + name + pattern.substr(at + 2);
}

} // namespace

IconWithText* IconWithText::create() { return createAutoreleased<IconWithText>(); }

IconWithText::~IconWithText() {
    // The listener's lambdas capture this widget, so it must leave the dispatcher before the
    // widget is gone. The director is fetched only if it still exists, so that destruction at
    // shutdown doesn't create a new one.
    if (_touchListener) {
        if (engine::Director* director = engine::Director::getInstanceIfExists()) {
            director->getEventDispatcher()->removeEventListener(_touchListener);
        }
        _touchListener->release();
    }
    if (_target) _target->release();
}

IconWithText* IconWithText::initWithIconAndLabel(engine::__String* labelText, engine::__String* fontFile,
                                                 int fontSize, const engine::Vec2& position, int tag,
                                                 const engine::Color3B& color, ZorvantaColor* outlineColor,
                                                 float outlineSize, engine::__String* iconName,
                                                 engine::__String* iconPathFormat) {
    _fontSize = fontSize;
    _iconPosition = position;
    setTag(tag);
    setColor(color);

    const std::string font = textOf(fontFile).empty() ? kDefaultFont : textOf(fontFile);
    engine::Label* label = createGameLabel(textOf(labelText), font, static_cast<float>(fontSize));
    if (!label) return nullptr;
    label->setName(kLabelName);
    label->setPosition(position);
    label->setTag(tag);
    // No outline colour counts as the text colour, and equal colours mean a plain label without an
    // outline.
    const engine::Color3B outline = outlineColor ? outlineColor->colour : color;
    if (outline == color) {
        label->setColor(color);
    } else {
        label->enableOutline(engine::Color4B(outline, 255), static_cast<int>(outlineSize));
    }
    // Order 1 puts the label over the icon, which is added below with order 0.
    addChild(label, 1);

    const std::string path = formatIconPath(textOf(iconPathFormat), textOf(iconName));
    engine::Sprite* icon = path.find('/') != std::string::npos ? engine::Sprite::create(path)
                                                                : engine::Sprite::createWithSpriteFrameName(path);
    if (!icon) {
        gameLog("The icon %s is missing", path.c_str());
        return nullptr;
    }
    icon->setName(kIconName);
    icon->setPosition(position);
    icon->setTag(tag);
    addChild(icon, 0);

    _labelOffset = engine::Vec2::ZERO;
    setTouchEnabled(true);
    setContentSize(engine::Size::ZERO);
    setEnabled(true);
    return this;
}

IconWithText* IconWithText::initWithIconLabelAndColor(engine::__String* labelText, engine::__String* fontFile,
                                                      int fontSize, const engine::Vec2& position, int tag,
                                                      const engine::Color3B& color, engine::__String* iconName,
                                                      engine::__String* iconPathFormat) {
    // With a null outline colour the plain branch is taken, so the 0.1 size has no effect.
    return initWithIconAndLabel(labelText, fontFile, fontSize, position, tag, color, nullptr, 0.1f, iconName,
                                iconPathFormat);
}

IconWithText* IconWithText::initWithIconLabelAndOffset(engine::__String* labelText, engine::__String* fontFile,
                                                       int fontSize, const engine::Vec2& position, int tag,
                                                       const engine::Color3B& color, engine::__String* iconName,
                                                       engine::__String* iconPathFormat,
                                                       const engine::Vec2& labelOffset) {
    if (!initWithIconLabelAndColor(labelText, fontFile, fontSize, position, tag, color, iconName, iconPathFormat)) {
        return nullptr;
    }
    // Must follow the base initialiser, which sets the offset to zero and creates the label that
    // is moved here.
    setLabelOffset(labelOffset);
    return this;
}

engine::Sprite* IconWithText::getIconSprite() const {
    return dynamic_cast<engine::Sprite*>(getChildByName(kIconName));
}

engine::Label* IconWithText::getLabel() const { return dynamic_cast<engine::Label*>(getChildByName(kLabelName)); }

void IconWithText::addToParent(engine::Node* parent, int z) {
    if (parent) parent->addChild(this, z);
}

void IconWithText::setScales(float iconScale, float labelScale) {
    _iconScale = iconScale;
    _labelScale = labelScale;
    if (engine::Sprite* icon = getIconSprite()) icon->setScale(iconScale);
    if (engine::Label* label = getLabel()) label->setScale(labelScale);
}

void IconWithText::setIconScale(float scale) {
    _iconScale = scale;
    if (engine::Sprite* icon = getIconSprite()) icon->setScale(scale);
}

void IconWithText::setPositions(const engine::Vec2& iconPosition, const engine::Vec2& labelPosition) {
    if (engine::Sprite* icon = getIconSprite()) icon->setPosition(iconPosition);
    if (engine::Label* label = getLabel()) label->setPosition(labelPosition);
    // _labelOffset isn't updated here, so a later setPosition places the label by the old offset
    // and not by the distance set in this call.
    _iconPosition = iconPosition;
}

void IconWithText::setPosition(const engine::Vec2& position) {
    _iconPosition = position;
    if (engine::Sprite* icon = getIconSprite()) icon->setPosition(position);
    // With the position (100, 50) and an offset of (0, -20) the icon goes to (100, 50) and the
    // label to (100, 30).
    if (engine::Label* label = getLabel()) label->setPosition(position + _labelOffset);
}

void IconWithText::setLabelOffset(const engine::Vec2& offset) {
    _labelOffset = offset;
    if (engine::Label* label = getLabel()) label->setPosition(_iconPosition + offset);
}

void IconWithText::setOpacities(float iconOpacity, float labelOpacity) {
    // The fractions must lie between 0 and 1, as there is no clamping and the product has to fit
    // in eight bits. The cast cuts off decimals: 0.5 gives 127.
    if (engine::Sprite* icon = getIconSprite()) icon->setOpacity(static_cast<uint8_t>(iconOpacity * 255));
    if (engine::Label* label = getLabel()) label->setOpacity(static_cast<uint8_t>(labelOpacity * 255));
}

void IconWithText::setTarget(engine::Ref* target) {
    if (target == _target) return;
    // The new target is retained before the old one is released, in case the old one holds the
    // last reference to it.
    if (target) target->retain();
    if (_target) _target->release();
    _target = target;
}

void IconWithText::setTouchEnabled(bool enabled) {
    // Without this a second enable would overwrite _touchListener, leaving the first listener
    // registered and its reference lost.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    engine::EventDispatcher* dispatcher = engine::Director::getInstance()->getEventDispatcher();
    if (enabled) {
        _touchListener = engine::EventListenerTouchOneByOne::create();
        // The widget's own reference keeps the pointer valid for the later removal, whatever the
        // dispatcher does with its reference.
        _touchListener->retain();
        // A touch claimed by onTouchBegan goes no further, so widgets underneath don't react to it
        // as well.
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
        dispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else if (_touchListener) {
        dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        _touchListener = nullptr;
    }
}

void IconWithText::onExit() {
    setTouchEnabled(false);
    setTarget(nullptr);
    engine::Node::onExit();
}

bool IconWithText::hitTest(engine::Touch* touch) {
    engine::Sprite* icon = getIconSprite();
    if (!icon || !touch) return false;
    const engine::Vec2 point = convertToNodeSpace(touch->getLocation());
    const engine::Size size = icon->getContentSize();
    const float width = size.width * icon->getScaleX();
    const float height = size.height * icon->getScaleY();
    // The rectangle is built around the icon's position as its centre. An icon of 100 by 60 at
    // scale 0.5 placed at (200, 100) gives a 50 by 30 area starting at (175, 85).
    const engine::Rect area(icon->getPositionX() - width / 2, icon->getPositionY() - height / 2, width, height);
    return area.containsPoint(point);
}

bool IconWithText::isTransparent() const {
    engine::Sprite* icon = getIconSprite();
    engine::Label* label = getLabel();
    // A missing child counts as transparent, so a widget without icon and label takes no touches.
    // One visible child is enough to keep it active.
    return (!icon || icon->getOpacity() == 0) && (!label || label->getOpacity() == 0);
}

bool IconWithText::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!_enabled || isTransparent() || !_target) return false;
    // The press function takes precedence: while it is set, the click function isn't called.
    if (_pressSelector) {
        if (!hitTest(touch)) return false;
        (_target->*_pressSelector)(engine::__Integer::create(1));
        return true;
    }
    // Claimed only if there is a click function to call, so otherwise the touch is left for
    // others.
    return _clickSelector && hitTest(touch);
}

void IconWithText::onTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!_enabled || isTransparent() || !_target) return;
    // The call below may clear the target or remove the widget, so the target is kept in a local
    // with its own reference, and no member is read after the call.
    engine::Ref* target = _target;
    target->retain();
    // No hit test here: a finger that slid off the icon must still send the 0 that ends its press.
    // A click, in contrast, counts only if the finger lifts on the icon.
    if (_pressSelector) {
        (target->*_pressSelector)(engine::__Integer::create(0));
    } else if (_clickSelector && hitTest(touch)) {
        (target->*_clickSelector)();
    }
    target->release();
}
