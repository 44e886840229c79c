#pragma once

#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/Types.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"
#include "game/app/ZorvantaUtil.h"

namespace engine {
class EventListenerTouchOneByOne;
class Label;
class Sprite;
class Touch;
class Event;
} // namespace engine

class ZorvantaColor;

// The game's tappable widget: an icon sprite with a TrueType label over it.
// A touch on the icon calls member functions of a target: the press
// function with a boxed 1 when the finger goes down and 0 when it lifts, or
// the click function when it lifts on the icon.
class IconWithText : public engine::Node {
public:
    // An empty widget; one of the initialisers must follow.
    static IconWithText* create();

    ~IconWithText() override;

    // The full initialiser: label (font "PixelSplitter-Bold.ttf" when none
    // is given) and the icon format(iconPathFormat, iconName), a file when
    // the name holds "/", else a sprite frame. Null when the icon is missing.
    virtual IconWithText* initWithIconAndLabel(engine::__String* labelText, engine::__String* fontFile, int fontSize,
                                               const engine::Vec2& position, int tag, const engine::Color3B& color,
                                               ZorvantaColor* outlineColor, float outlineSize,
                                               engine::__String* iconName, engine::__String* iconPathFormat);
    // The label in the colour, without an outline.
    virtual IconWithText* initWithIconLabelAndColor(engine::__String* labelText, engine::__String* fontFile,
                                                    int fontSize, const engine::Vec2& position, int tag,
                                                    const engine::Color3B& color, engine::__String* iconName,
                                                    engine::__String* iconPathFormat);
    virtual IconWithText* initWithIconLabelAndOffset(engine::__String* labelText, engine::__String* fontFile,
                                                     int fontSize, const engine::Vec2& position, int tag,
                                                     const engine::Color3B& color, engine::__String* iconName,
                                                     engine::__String* iconPathFormat,
                                                     const engine::Vec2& labelOffset);

    virtual void addToParent(engine::Node* parent, int z);
    // Scales the icon and the label and remembers both.
    virtual void setScales(float iconScale, float labelScale);
    virtual void setPositions(const engine::Vec2& iconPosition, const engine::Vec2& labelPosition);
    // Fractions of 255 for the icon and the label.
    virtual void setOpacities(float iconOpacity, float labelOpacity);
    virtual void setLabelOffset(const engine::Vec2& offset);
    // Moves the icon there (the node stays) and the label to it plus the offset.
    void setPosition(const engine::Vec2& position) override;
    void onExit() override;

    float getIconScale() const { return _iconScale; }
    float getLabelScale() const { return _labelScale; }
    void setIconScale(float scale);
    engine::Sprite* getIconSprite() const;
    engine::Label* getLabel() const;
    const engine::Vec2& getIconPosition() const { return _iconPosition; }

    // The target (retained) on which the functions are called.
    void setTarget(engine::Ref* target);
    engine::Ref* getTarget() const { return _target; }
    void setPressSelector(engine::SEL_CallFuncO selector) { _pressSelector = selector; }
    void setClickSelector(SEL_CallFunc selector) { _clickSelector = selector; }

    // A disabled widget takes no touches.
    virtual void setEnabled(bool enabled) { _enabled = enabled; }
    virtual bool isEnabled() const { return _enabled; }
    virtual void setTouchEnabled(bool enabled);
    virtual bool isTouchEnabled() const { return _touchEnabled; }
    // The touch lies on the icon's scaled rectangle.
    virtual bool hitTest(engine::Touch* touch);

    static constexpr const char* kDefaultFont = "PixelSplitter-Bold.ttf";

protected:
    IconWithText() = default;
    template <class T> friend T* createAutoreleased();

    virtual bool onTouchBegan(engine::Touch* touch, engine::Event* event);
    virtual void onTouchEnded(engine::Touch* touch, engine::Event* event);

private:
    bool isTransparent() const;

    engine::Vec2 _labelOffset;
    bool _enabled = true;
    engine::EventListenerTouchOneByOne* _touchListener = nullptr;
    int _fontSize = 0;
    engine::Vec2 _iconPosition;
    float _iconScale = 1.0f;
    float _labelScale = 1.0f;
    engine::SEL_CallFuncO _pressSelector = nullptr;
    SEL_CallFunc _clickSelector = nullptr;
    engine::Ref* _target = nullptr;
    bool _touchEnabled = false;
};
