/*
 * Builds a node from an icon and a label laid over it, and turns touches on the icon into calls on
 * a target object. The parts are children looked up by name at each use, so every method copes
 * with one that is absent. Moving, scaling and fading act on these parts while the node itself
 * stays where it is. An initialiser must run before use; it registers the touch listener, which
 * stays until touch is switched off, the widget leaves the stage or it is destroyed. Leaving the
 * stage also drops the target, so a widget that comes back needs both set again.
 */
#include "game/shell/IconWithText.h"

#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/scene/Touch.h"
#include "engine/text/Label.h"
#include "engine/ui/Widget.h"
#include "game/shell/GameLabel.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ZorvantaColor.h"

#include <cmath>
#include <cstdio>

namespace {

// A null string reads as empty, so callers may pass null for any text.
std::string textOf(engine::__String* text) { return text ? text->getCString() : ""; }

// The pattern with its one "%s" replaced by the name; other "%" signs stay.
std::string formatIconPath(const std::string& pattern, const std::string& name) {
    // "icons/%s.png" with "cat" gives "icons/cat.png"; a pattern without "%s" is returned as it is
    // and the name goes unused.
    const size_t at = pattern.find("%s");
    return at == std::string::npos ? pattern : pattern.substr(0, at) + name + pattern.substr(at + 2);
}

} // namespace

IconWithText* IconWithText::create() { return createAutoreleased<IconWithText>(); }

IconWithText::~IconWithText() {
    if (_touchListener) {
        // The listener's callbacks hold a plain pointer to this widget, so it must leave the
        // dispatcher before the widget is gone.
        if (engine::EventDispatcher* dispatcher = getEventDispatcher()) dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
    }
    // The retained properties release what they still hold: onExit clears
    // the target and the second object as it releases them, so only those
    // of a widget that never left a stage are left here.
}

IconWithText* IconWithText::initWithIconAndLabel(engine::__String* labelText, engine::__String* fontFile,
                                                 int fontSize, const engine::Vec2& position, int tag,
                                                 const engine::Color3B& color, ZorvantaColor* outlineColor,
                                                 float outlineSize, engine::__String* iconName,
                                                 engine::__String* iconPathFormat) {
    if (!engine::Node::init()) return nullptr;
    // On a fresh widget this does nothing, since touch starts off; on one already in use it drops
    // the old listener, so that the call further down registers a new one.
    setTouchEnabled(false);
    setLabelText(labelText);
    setFontFile(fontFile);
    _fontSize = fontSize;
    _iconPosition = position;
    setTag(tag);
    setColor(color);
    setIconName(iconName);
    setIconPathFormat(iconPathFormat);
    _outlineSize = outlineSize;
    setOutlineColor(outlineColor);

    // Both a null and an empty font name select the default font.
    const std::string font = textOf(fontFile).empty() ? kDefaultFont : textOf(fontFile);
    engine::Label* label = createGameLabel(textOf(labelText), font, static_cast<float>(fontSize));
    if (!label) return nullptr;
    label->setName(kLabelName);
    label->setPosition(position);
    label->setTag(tag);
    label->setVisible(true);
    // Without an outline colour the text colour stands in for it, and equal colours mean that no
    // outline is drawn.
    const engine::Color3B outline = outlineColor ? outlineColor->colour : color;
    if (outline == color) {
        label->setColor(color);
    } else {
        // The size loses its fraction here: 2.9 becomes 2.
        label->enableOutline(engine::Color4B(outline, 255), static_cast<int>(outlineSize));
    }
    addChild(label, 1);

    // The slash is looked for in the finished path, so either the pattern or the name can bring it
    // in and make the picture a file.
    const std::string path = formatIconPath(textOf(iconPathFormat), textOf(iconName));
    engine::Sprite* icon =
        path.find('/') != std::string::npos ? createSpriteFromFile(path) : createSpriteFromFrame(path);
    if (icon) {
        icon->setName(kIconName);
        icon->setPosition(label->getPosition());
        icon->setTag(tag);
        icon->setUserObject(label->getUserObject());
        addChild(icon, 0);
        setContentSize(icon->getContentSize());
    } else {
        // Without its picture the widget still shows its label; it takes no
        // touch, since nothing of it can be hit.
        gameLog("The icon %s is missing", path.c_str());
    }

    // Any earlier offset is dropped, because label and icon have just been put at the same
    // position.
    _labelOffset = engine::Vec2::ZERO;
    setTouchEnabled(true);
    // The node ends without a size of its own; hits are measured on the icon's rectangle instead.
    setContentSize(engine::Size::ZERO);
    setEnabled(true);
    return this;
}

IconWithText* IconWithText::initWithIconLabelAndColor(engine::__String* labelText, engine::__String* fontFile,
                                                      int fontSize, const engine::Vec2& position, int tag,
                                                      const engine::Color3B& color, engine::__String* iconName,
                                                      engine::__String* iconPathFormat) {
    // An outline colour equal to the text colour takes the branch without an outline, so the 0.1
    // passed below is stored but never drawn.
    ZorvantaColor* outline = ZorvantaColor::create();
    if (outline) outline->colour = color;
    return initWithIconAndLabel(labelText, fontFile, fontSize, position, tag, color, outline, 0.1f, iconName,
                                iconPathFormat);
}

IconWithText* IconWithText::initWithIconLabelAndOffset(engine::__String* labelText, engine::__String* fontFile,
                                                       int fontSize, const engine::Vec2& position, int tag,
                                                       const engine::Color3B& color, engine::__String* iconName,
                                                       engine::__String* iconPathFormat,
                                                       const engine::Vec2& labelOffset) {
    // The offset can only be set after this call, which resets it to zero.
    if (!initWithIconLabelAndColor(labelText, fontFile, fontSize, position, tag, color, iconName, iconPathFormat)) {
        return nullptr;
    }
    setLabelOffset(labelOffset);
    return this;
}

IconWithText* IconWithText::initWithStrings(const std::string& labelText, const std::string& fontFile, int fontSize,
                                            const engine::Vec2& position, int tag, const engine::Color3B& color,
                                            const std::string& iconName, const std::string& iconPathFormat) {
    return initWithIconLabelAndColor(engine::__String::create(labelText), engine::__String::create(fontFile),
                                     fontSize, position, tag, color, engine::__String::create(iconName),
                                     engine::__String::create(iconPathFormat));
}

engine::Sprite* IconWithText::createSpriteFromFrame(const std::string& name) {
    return engine::Sprite::createWithSpriteFrameName(name);
}

engine::Sprite* IconWithText::createSpriteFromFile(const std::string& file) { return engine::Sprite::create(file); }

// The cast gives null both when there is no such child and when the child of that name is of
// another type.
engine::Sprite* IconWithText::getIconSprite() const {
    return dynamic_cast<engine::Sprite*>(getChildByName(kIconName));
}

engine::Label* IconWithText::getLabel() const { return dynamic_cast<engine::Label*>(getChildByName(kLabelName)); }

engine::Sprite* IconWithText::getDisabledIconSprite() const {
    return dynamic_cast<engine::Sprite*>(getChildByName(kDisabledIconName));
}

// Keeps the stored text and the drawn text in step; setLabelText alone changes only the stored
// one. A null text empties the label.
void IconWithText::updateWithText(engine::__String* text, int tag, bool visible) {
    setLabelText(text);
    engine::Label* label = getLabel();
    engine::Sprite* icon = getIconSprite();
    if (label) label->setString(textOf(text));
    setTag(tag);
    if (label) {
        label->setTag(tag);
        label->setVisible(visible);
    }
    if (icon) {
        icon->setTag(tag);
        icon->setVisible(visible);
    }
    // Called last, so that an override already finds the new text, tags and visibility in place.
    onTextUpdated(visible);
}

void IconWithText::onTextUpdated(bool) {}

void IconWithText::addToParent(engine::Node* parent, int z) {
    if (parent) parent->addChild(this, z);
}

void IconWithText::setScales(float iconScale, float labelScale) {
    setIconScale(iconScale);
    setLabelScale(labelScale);
}

void IconWithText::setIconScale(float scale) {
    // Stored even when there is no icon to scale, because a disabled icon made later starts from
    // this value.
    _iconScale = scale;
    if (engine::Sprite* icon = getIconSprite()) icon->setScale(scale);
    if (engine::Sprite* disabled = getDisabledIconSprite()) disabled->setScale(scale);
}

void IconWithText::setLabelScale(float scale) {
    _labelScale = scale;
    if (engine::Label* label = getLabel()) label->setScale(scale);
}

// Puts the remembered scales back after something else, such as an action, has changed the scale
// of the parts directly.
void IconWithText::applyStoredScales() { setScales(_iconScale, _labelScale); }

engine::Rect IconWithText::getIconBoundingBox() {
    engine::Sprite* icon = getIconSprite();
    return icon ? icon->getBoundingBox() : engine::Rect::ZERO;
}

// The label's place is not remembered as an offset: a later setPosition or setLabelOffset puts the
// label back at the icon position plus _labelOffset.
void IconWithText::setPositions(const engine::Vec2& iconPosition, const engine::Vec2& labelPosition) {
    if (engine::Sprite* icon = getIconSprite()) icon->setPosition(iconPosition);
    if (engine::Sprite* disabled = getDisabledIconSprite()) disabled->setPosition(iconPosition);
    if (engine::Label* label = getLabel()) label->setPosition(labelPosition);
    _iconPosition = iconPosition;
}

// With an offset of (0, -20), a move to (100, 50) puts the icon there and the label at (100, 30).
void IconWithText::setPosition(const engine::Vec2& position) {
    _iconPosition = position;
    if (engine::Sprite* icon = getIconSprite()) icon->setPosition(position);
    if (engine::Label* label = getLabel()) label->setPosition(position + _labelOffset);
}

void IconWithText::setLabelOffset(const engine::Vec2& offset) {
    _labelOffset = offset;
    // Measured from the stored icon position and not from the label's present place, so repeated
    // calls do not add up.
    if (engine::Label* label = getLabel()) label->setPosition(_iconPosition + offset);
}

void IconWithText::setLabelDimensions(const engine::Size& size) {
    engine::Label* label = getLabel();
    if (!label) return;
    label->setDimensions(size.width, size.height);
    label->setAlignment(engine::TextHAlignment::CENTER, engine::TextVAlignment::CENTER);
}

void IconWithText::fitLabelToIcon(float share) {
    engine::Sprite* icon = getIconSprite();
    engine::Label* label = getLabel();
    // The label's scale is a divisor below, so a scale of zero has to be turned away here.
    if (!icon || !label || label->getScaleX() == 0.0f || label->getScaleY() == 0.0f) return;
    const engine::Size picture = icon->getContentSize();
    // The dimensions are in the label's own unscaled space, hence the division by its scale. A
    // picture 200 by 100 at icon scale 0.5, label scale 2 and share 0.8 gives 40 by 20, which is
    // drawn as 80 by 40: 0.8 of the visible 100 by 50. The result is not updated when a scale
    // changes later, so this must be called again then.
    setLabelDimensions(engine::Size(picture.width * std::fabs(icon->getScaleX() / label->getScaleX()) * share,
                                    picture.height * std::fabs(icon->getScaleY() / label->getScaleY()) * share));
    label->setOverflow(engine::Label::Overflow::SHRINK);
}

// Both values must lie within 0 to 1, since they are not clamped before they become a byte; the
// fraction is cut off, so 0.5 gives 127.
void IconWithText::setOpacities(float iconOpacity, float labelOpacity) {
    if (engine::Sprite* icon = getIconSprite()) icon->setOpacity(static_cast<uint8_t>(iconOpacity * 255));
    if (engine::Label* label = getLabel()) label->setOpacity(static_cast<uint8_t>(labelOpacity * 255));
}

void IconWithText::runActionOnParts(engine::FiniteTimeAction* action) {
    if (!action) return;
    // An action can run on only one node at a time, so each part gets its own clone and the action
    // passed in is never started.
    if (engine::Label* label = getLabel()) label->runAction(action->clone());
    if (engine::Sprite* icon = getIconSprite()) icon->runAction(action->clone());
}

// Once a fade has brought both parts to 0, the touch handlers ignore the widget, although it still
// counts as enabled.
void IconWithText::fadeTo(float opacity, float duration) {
    runActionOnParts(engine::FadeTo::create(duration, static_cast<uint8_t>(opacity * 255)));
}

void IconWithText::runPulseWobble(float duration) {
    runActionOnParts(ZorvantaUtil::getInstance()->createPulseWobbleAction(duration));
}

// Afterwards the label and icon can no longer be found, so later calls that move, scale or fade
// them do nothing. The node's own removal has to come last: the parent may hold the last
// reference, and then this object is gone when that call returns.
void IconWithText::removeFromParentAndCleanup(bool cleanup) {
    if (engine::Label* label = getLabel()) label->removeFromParentAndCleanup(cleanup);
    if (engine::Sprite* icon = getIconSprite()) icon->removeFromParentAndCleanup(cleanup);
    engine::Node::removeFromParentAndCleanup(cleanup);
}

// --- retained properties ------------------------------------------------------

void IconWithText::setLabelText(engine::__String* text) { _labelText.set(text); }
// Like its neighbours, this setter only replaces the retained object; a label or picture already
// built keeps its look. The icon name and the path pattern are read once more, when the disabled
// icon is first looked for.
void IconWithText::setFontFile(engine::__String* file) { _fontFile.set(file); }
void IconWithText::setSpareObject(engine::Ref* object) { _spareObject.set(object); }
void IconWithText::setIconName(engine::__String* name) { _iconName.set(name); }
void IconWithText::setIconPathFormat(engine::__String* format) { _iconPathFormat.set(format); }
// Retaining the target forms a cycle when the target also holds this widget; onExit breaks it by
// clearing the target.
void IconWithText::setTarget(engine::Ref* target) { _target.set(target); }
void IconWithText::setUserObject2(engine::Ref* object) { _userObject2.set(object); }
void IconWithText::setOutlineColor(ZorvantaColor* color) { _outlineColor.set(color); }

// --- enabled state -------------------------------------------------------------

engine::Sprite* IconWithText::makeDisabledIcon() {
    // A failed search is remembered too, so a widget without a disabled picture does not search
    // again at each disabling. A new icon name set after the first search is therefore not picked
    // up.
    if (_disabledIconTried) return getDisabledIconSprite();
    _disabledIconTried = true;
    // The suffix joins the name before the pattern is applied: "%s.png" with "cat" gives
    // "cat-disabled.png".
    const std::string name = formatIconPath(textOf(_iconPathFormat.get()), textOf(_iconName.get()) + "-disabled");
    engine::Sprite* sprite = nullptr;
    // Loaded frames are tried before files, and both are checked for existence first, since this
    // picture is optional and its absence is no error.
    if (engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name)) {
        sprite = createSpriteFromFrame(name);
    } else if (engine::FileUtils::getInstance()->isFileExist(name)) {
        sprite = createSpriteFromFile(name);
    }
    if (!sprite) return nullptr;
    engine::Label* label = getLabel();
    sprite->setName(kDisabledIconName);
    sprite->setPosition(label ? label->getPosition() : _iconPosition);
    sprite->setUserObject(label ? label->getUserObject() : nullptr);
    // It starts hidden; setEnabled shows it when it hides the normal icon.
    sprite->setVisible(false);
    sprite->setScale(_iconScale);
    addChild(sprite, 0);
    return sprite;
}

// Swaps the two pictures and sets the flag that the touch handlers check; the listener itself
// stays registered. Without a disabled picture the normal icon remains visible, and only the flag
// changes.
void IconWithText::setEnabled(bool enabled) {
    engine::Sprite* icon = getIconSprite();
    if (!enabled) {
        if (engine::Sprite* disabled = makeDisabledIcon()) {
            // The icon may have moved since the disabled one was made, and that one was first
            // placed by the label, which can be offset from the icon.
            if (icon) disabled->setPosition(icon->getPosition());
            disabled->setVisible(true);
            if (icon) icon->setVisible(false);
        }
    } else {
        // Only looks for an existing disabled icon, so enabling never sets off the search for its
        // picture.
        if (engine::Sprite* disabled = getDisabledIconSprite()) disabled->setVisible(false);
        if (icon) icon->setVisible(true);
    }
    _enabled = enabled;
}

// --- touch ----------------------------------------------------------------------

void IconWithText::setTouchEnabled(bool enabled) {
    // Repeated calls stop here; otherwise a second listener would replace the pointer to the
    // first, which could then no longer be removed.
    if (enabled == _touchEnabled) return;
    _touchEnabled = enabled;
    engine::EventDispatcher* dispatcher = getEventDispatcher();
    if (enabled) {
        _touchListener = engine::EventListenerTouchOneByOne::create();
        // The created listener is autoreleased, and the widget needs it later to unregister it.
        _touchListener->retain();
        _touchListener->setSwallowTouches(true);
        _touchListener->onTouchBegan = [this](engine::Touch* t, engine::Event* e) { return onTouchBegan(t, e); };
        _touchListener->onTouchEnded = [this](engine::Touch* t, engine::Event* e) { onTouchEnded(t, e); };
        // With scene graph priority, widgets drawn in front are offered the touch before those
        // behind them.
        dispatcher->addEventListenerWithSceneGraphPriority(_touchListener, this);
    } else if (_touchListener) {
        dispatcher->removeEventListener(_touchListener);
        _touchListener->release();
        // Cleared so that the destructor does not release the listener a second time.
        _touchListener = nullptr;
    }
}

// Nothing here undoes this on a later entry: the selectors survive, but touch has to be enabled
// and the target set again.
void IconWithText::onExit() {
    setTouchEnabled(false);
    // Cleared as they are released: a later entry or the destructor never
    // releases them again.
    _target.set(nullptr);
    _userObject2.set(nullptr);
    engine::Node::onExit();
}

bool IconWithText::containsPoint(const engine::Vec2& point) {
    // The icon is checked separately, so a widget without a picture is never hit, whatever area an
    // empty rectangle would grow into.
    return getIconSprite() && getTouchArea().containsPoint(point);
}

namespace {

// The icon's scaled rectangle in the widget's space.
engine::Rect iconRectOf(const IconWithText* widget) {
    engine::Sprite* icon = widget->getIconSprite();
    if (!icon) return engine::Rect::ZERO;
    const float width = icon->getContentSize().width * icon->getScaleX();
    const float height = icon->getContentSize().height * icon->getScaleY();
    // The icon's position is taken as its centre: an 80 by 60 picture at (100, 50) with scale 0.5
    // covers x from 80 to 120 and y from 35 to 65. Rotation is left out, so a turning icon keeps
    // its area.
    return engine::Rect(icon->getPositionX() - width / 2, icon->getPositionY() - height / 2, width, height);
}

} // namespace

engine::Rect IconWithText::getTouchArea() const {
    return engine::ui::growTouchArea(this, iconRectOf(this), [](engine::Node* sibling) {
        auto* widget = dynamic_cast<IconWithText*>(sibling);
        // Siblings that are no icon widgets, or are disabled, report an empty rectangle and so
        // take up no room.
        if (!widget || !widget->isEnabled()) return engine::Rect::ZERO;
        // Each sibling's rectangle is in its own space; the transform brings it into the parent's
        // space, which all siblings share.
        return engine::RectApplyTransform(iconRectOf(widget), widget->getNodeToParentTransform());
    });
}

bool IconWithText::hitTest(engine::Touch* touch) {
    if (!touch) return false;
    // The touch arrives in view coordinates and passes through GL coordinates into this node's
    // space, where the touch area is measured. A null touch counts as a miss.
    return containsPoint(convertToNodeSpace(engine::services().convertToGL(touch->getLocationInView())));
}

bool IconWithText::isTransparent() const {
    engine::Sprite* icon = getIconSprite();
    engine::Label* label = getLabel();
    // A missing part counts as transparent, so one part with some opacity is enough to keep the
    // widget touchable. Only opacity is looked at, not whether a part is hidden.
    return (!icon || icon->getOpacity() == 0) && (!label || label->getOpacity() == 0);
}

bool IconWithText::onTouchBegan(engine::Touch* touch, engine::Event*) {
    if (!_enabled || isTransparent()) return false;
    if (_target.get() && _pressSelector && hitTest(touch)) {
        // The called function may take this widget off the stage, which releases its target; the
        // extra reference keeps the target alive until the call returns.
        auto target = holdReference(_target.get());
        (target.get()->*_pressSelector)(engine::__Integer::create(1));
        return true;
    }
    // Nothing is called yet, but the touch must be claimed here, or onTouchEnded would not be
    // called for it.
    if (_target.get() && _clickSelector) return hitTest(touch);
    return false;
}

void IconWithText::onTouchEnded(engine::Touch* touch, engine::Event*) {
    if (!_enabled || isTransparent()) return;
    // The call may remove this widget (and release its target).
    auto target = holdReference(_target.get());
    // The release is sent without a hit test, so a finger that slid off the icon still ends the
    // press it began. A click needs the finger to be on the icon, so sliding off cancels it. When
    // both functions are set, the press function wins and no click is sent. No member may be used
    // after either call, because the widget may be gone.
    if (target && _pressSelector) {
        (target.get()->*_pressSelector)(engine::__Integer::create(0));
    } else if (target && _clickSelector && hitTest(touch)) {
        (target.get()->*_clickSelector)();
    }
}
