#pragma once

#include "engine/foundation/FontDefinition.h"
#include "engine/renderer/Texture2D.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>

namespace engine {

class Label;
class Sprite;

namespace ui {

// A text widget over a TrueType or system-font label, with an optional text
// area, alignment, effects and a zoom while touched.
class Text : public Widget, public BlendProtocol {
public:
    enum class Type : int32_t { SYSTEM = 0, TTF = 1 };

    // Autoreleased, or null when init fails.
    static Text* create();
    static Text* create(const std::string& textContent, const std::string& fontName, float fontSize);

    // The text's natural size, whatever the widget's size.
    virtual Size getAutoRenderSize();
    virtual Sprite* getLetter(int index);
    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override;
    virtual bool init(const std::string& textContent, const std::string& fontName, float fontSize);
    using Widget::init;

    // A file name makes a TrueType label, any other name a system font.
    void setFontName(const std::string& name);
    const std::string& getFontName() const { return _fontName; }
    void setFontSize(float size);
    float getFontSize() const { return _fontSize; }
    Type getType() const { return _type; }
    void setString(const std::string& text);
    const std::string& getString() const;
    int getStringLength();
    void setTextAreaSize(const Size& size);
    const Size& getTextAreaSize() const;
    void setTextHorizontalAlignment(TextHAlignment alignment);
    TextHAlignment getTextHorizontalAlignment() const;
    void setTextVerticalAlignment(TextVAlignment alignment);
    TextVAlignment getTextVerticalAlignment() const;
    void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const;
    void setTouchScaleChangeEnabled(bool enabled) { _touchScaleChangeEnabled = enabled; }
    bool isTouchScaleChangeEnabled() const { return _touchScaleChangeEnabled; }
    void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                      int blurRadius = 0);
    void enableOutline(const Color4B& outlineColor, int outlineSize = 1);
    Color4B getShadowColor() const;
    Color4B getEffectColor() const;
    Label* getLabelRenderer() const { return _labelRenderer; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    Text() = default;

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override {}
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    // After every change of text, font, size, area or outline.
    void refresh();

    bool _touchScaleChangeEnabled = false;
    float _normalScaleValueX = 1.0f;
    float _normalScaleValueY = 1.0f;
    std::string _fontName = "Thonburi";
    float _fontSize = 10.0f;
    float _onSelectedScaleOffset = 0.5f;
    Label* _labelRenderer = nullptr;
    bool _labelRendererAdaptDirty = true;
    Type _type = Type::SYSTEM;
};

} // namespace ui
} // namespace engine
