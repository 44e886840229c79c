#pragma once

// Depends on: the scene graph (sprites, labels, touch listeners), the sprite
// frame cache and file utilities for its pictures, and the game's labels.

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Types.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/shell/ZorvantaUtil.h"
#include "game/base/ZorvantaColor.h"
#include "game/data/BaseModel.h"

#include <string>

namespace engine {
class EventListenerTouchOneByOne;
class FiniteTimeAction;
class Label;
class Sprite;
class Touch;
class Event;
} // namespace engine

// The game's tappable widget: an icon sprite with a TrueType label over it
// and an optional greyed "disabled" icon. A touch on the icon calls member
// functions of a target: the press function with a boxed 1 when the finger
// goes down and 0 when it lifts, or the click function when it lifts on the
// icon.
//
// Touch table (enabled, visible widget with a target):
//   | event           | press function set              | click function set only   |
//   | began on icon   | press(1), claimed, swallowed    | claimed, swallowed        |
//   | began elsewhere | not claimed                     | not claimed               |
//   | ended anywhere  | press(0)                        | click() when on the icon  |
// Disabled, fully transparent, without a target or without a picture: no
// touch is claimed.
class IconWithText : public engine::Node {
public:
    // An empty widget; one of the initialisers must follow.
    static IconWithText* create();

    ~IconWithText() override;

    // The full initialiser: the label (font "PixelSplitter-Bold.ttf" when
    // none is given) and the icon format(iconPathFormat, iconName), a file
    // when the name holds "/", else a sprite frame. A missing picture leaves
    // the widget without icon (logged once); it then claims no touch.
    virtual IconWithText* initWithIconAndLabel(engine::__String* labelText, engine::__String* fontFile, int fontSize,
                                               const engine::Vec2& position, int tag, const engine::Color3B& color,
                                               ZorvantaColor* outlineColor, float outlineSize,
                                               engine::__String* iconName, engine::__String* iconPathFormat);
    // The label in the colour, without an outline (outline size 0.1).
    virtual IconWithText* initWithIconLabelAndColor(engine::__String* labelText, engine::__String* fontFile,
                                                    int fontSize, const engine::Vec2& position, int tag,
                                                    const engine::Color3B& color, engine::__String* iconName,
                                                    engine::__String* iconPathFormat);
    virtual IconWithText* initWithIconLabelAndOffset(engine::__String* labelText, engine::__String* fontFile,
                                                     int fontSize, const engine::Vec2& position, int tag,
                                                     const engine::Color3B& color, engine::__String* iconName,
                                                     engine::__String* iconPathFormat,
                                                     const engine::Vec2& labelOffset);
    // initWithIconLabelAndColor with the texts as standard strings.
    virtual IconWithText* initWithStrings(const std::string& labelText, const std::string& fontFile, int fontSize,
                                          const engine::Vec2& position, int tag, const engine::Color3B& color,
                                          const std::string& iconName, const std::string& iconPathFormat);

    // New text, tag for node, label and icon, and both parts shown or hidden.
    virtual void updateWithText(engine::__String* text, int tag, bool visible);
    virtual void addToParent(engine::Node* parent, int z);
    // Scales the icon (and the disabled icon) and the label and remembers both.
    virtual void setScales(float iconScale, float labelScale);
    virtual void applyStoredScales();
    virtual engine::Rect getIconBoundingBox();
    virtual void setPositions(const engine::Vec2& iconPosition, const engine::Vec2& labelPosition);
    virtual void runPulseWobble(float duration);
    // A fade to opacity x 255 (opacity 0..1) on label and icon.
    virtual void fadeTo(float opacity, float duration);
    // Clones of the action run on label and icon.
    virtual void runActionOnParts(engine::FiniteTimeAction* action);
    // Fractions of 255 for the icon and the label.
    virtual void setOpacities(float iconOpacity, float labelOpacity);
    virtual void setLabelOffset(const engine::Vec2& offset);
    // The touch lies on the touch area.
    virtual bool hitTest(engine::Touch* touch);
    // The point (in this node's space) lies on the touch area.
    virtual bool containsPoint(const engine::Vec2& point);
    // Where a touch counts, in this node's space: the icon's scaled
    // rectangle, grown for a child's finger (engine::ui::growTouchArea) clear
    // of the icon widgets beside it.
    engine::Rect getTouchArea() const;
    // The label's dimensions, its text centred both ways.
    virtual void setLabelDimensions(const engine::Size& size);
    // Keeps the label on the icon's picture as it is scaled now: the text
    // wraps between words within that share of the picture's width and
    // height, centred, and shrinks where it must. Nothing without an icon.
    void fitLabelToIcon(float share);
    // Moves the icon there (the node stays) and the label to it plus the offset.
    void setPosition(const engine::Vec2& position) override;
    // The parts leave the node first, then the node its parent.
    void removeFromParentAndCleanup(bool cleanup) override;
    // Touch off; the target and the second object are released.
    void onExit() override;

    engine::Sprite* getIconSprite() const;
    engine::Label* getLabel() const;
    engine::Sprite* getDisabledIconSprite() const;

    // A disabled widget shows its disabled icon (when one exists) and takes
    // no touches.
    virtual void setEnabled(bool enabled);
    virtual bool isEnabled() const { return _enabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled() const { return _touchEnabled; }

    // --- properties -----------------------------------------------------------
    virtual int getIntegerValue() const { return _integerValue; }
    virtual void setIntegerValue(int value) { _integerValue = value; }
    virtual int getFontSize() const { return _fontSize; }
    virtual void setFontSize(int size) { _fontSize = size; }
    virtual const engine::Vec2& getIconPosition() const { return _iconPosition; }
    virtual void setIconPosition(const engine::Vec2& position) { _iconPosition = position; }
    virtual float getIconScale() const { return _iconScale; }
    virtual void setIconScale(float scale);
    virtual float getLabelScale() const { return _labelScale; }
    virtual void setLabelScale(float scale);
    virtual float getExtraValue() const { return _extraValue; }
    virtual void setExtraValue(float value) { _extraValue = value; }
    virtual engine::SEL_CallFuncO getPressSelector() const { return _pressSelector; }
    virtual void setPressSelector(engine::SEL_CallFuncO selector) { _pressSelector = selector; }
    virtual SEL_CallFunc getClickSelector() const { return _clickSelector; }
    virtual void setClickSelector(SEL_CallFunc selector) { _clickSelector = selector; }
    virtual float getOutlineSize() const { return _outlineSize; }
    virtual void setOutlineSize(float size) { _outlineSize = size; }
    virtual engine::__String* getLabelText() const { return _labelText.get(); }
    virtual void setLabelText(engine::__String* text);
    virtual engine::__String* getFontFile() const { return _fontFile.get(); }
    virtual void setFontFile(engine::__String* file);
    virtual engine::Ref* getSpareObject() const { return _spareObject.get(); }
    virtual void setSpareObject(engine::Ref* object);
    virtual engine::__String* getIconName() const { return _iconName.get(); }
    virtual void setIconName(engine::__String* name);
    virtual engine::__String* getIconPathFormat() const { return _iconPathFormat.get(); }
    virtual void setIconPathFormat(engine::__String* format);
    // The object (retained) on which the functions are called.
    virtual engine::Ref* getTarget() const { return _target.get(); }
    virtual void setTarget(engine::Ref* target);
    virtual engine::Ref* getUserObject2() const { return _userObject2.get(); }
    virtual void setUserObject2(engine::Ref* object);
    virtual ZorvantaColor* getOutlineColor() const { return _outlineColor.get(); }
    virtual void setOutlineColor(ZorvantaColor* color);

    static constexpr const char* kDefaultFont = "PixelSplitter-Bold.ttf";
    static constexpr const char* kIconName = "iwt_icon_sprite";
    static constexpr const char* kLabelName = "iwt_label";
    static constexpr const char* kDisabledIconName = "iwt_disabled_icon_sprite";

protected:
    IconWithText() = default;
    template <class T> friend T* createAutoreleased();

    // Called by updateWithText with its visibility; empty here.
    virtual void onTextUpdated(bool visible);
    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);
    virtual engine::Sprite* createSpriteFromFrame(const std::string& name);
    virtual engine::Sprite* createSpriteFromFile(const std::string& file);

private:
    bool isTransparent() const;
    // The disabled icon, looked for once.
    engine::Sprite* makeDisabledIcon();

    engine::Vec2 _labelOffset;
    bool _enabled = true;
    engine::EventListenerTouchOneByOne* _touchListener = nullptr;
    int _integerValue = 0;
    int _fontSize = 0;
    engine::Vec2 _iconPosition;
    float _iconScale = 1.0f;
    float _labelScale = 1.0f;
    float _extraValue = 0.0f;
    engine::SEL_CallFuncO _pressSelector = nullptr;
    SEL_CallFunc _clickSelector = nullptr;
    float _outlineSize = 0.0f;
    Retained<engine::__String> _labelText;
    Retained<engine::__String> _fontFile;
    Retained<engine::Ref> _spareObject;
    Retained<engine::__String> _iconName;
    Retained<engine::__String> _iconPathFormat;
    Retained<engine::Ref> _target;
    Retained<engine::Ref> _userObject2;
    Retained<ZorvantaColor> _outlineColor;
    bool _touchEnabled = false;
    bool _disabledIconTried = false;
};
