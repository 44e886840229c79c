#pragma once

#include "engine/ui/TitleFont.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>

namespace engine {

class Label;

namespace ui {

class Scale9Sprite;

// The push button: a normal, a pressed and a disabled picture, each a
// nine-slice sprite that stretches or slices to the button's size, and an
// optional title label made on first use. Without a pressed picture the
// normal picture and the title grow by the zoom scale while held; without a
// disabled picture the normal one is drawn grey.
class Button : public Widget {
public:
    using FontType = TitleFontType;

    // Autoreleased, or null when init fails.
    static Button* create();
    static Button* create(const std::string& normalImage, const std::string& selectedImage = "",
                          const std::string& disableImage = "", TextureResType texType = TextureResType::LOCAL);

    virtual void setScale9Enabled(bool enable);
    virtual bool init(const std::string& normalImage, const std::string& selectedImage,
                      const std::string& disableImage, TextureResType texType = TextureResType::LOCAL);
    using Widget::init;
    virtual Size getNormalTextureSize() const { return _normalTextureSize; }
    // The larger of the title's and the normal picture's sizes, each way.
    virtual Size getNormalSize() const;

    // An empty name keeps the picture but marks the state as having none.
    void loadTextures(const std::string& normal, const std::string& selected, const std::string& disabled,
                      TextureResType texType = TextureResType::LOCAL);
    void loadTextureNormal(const std::string& normal, TextureResType texType = TextureResType::LOCAL);
    void loadTexturePressed(const std::string& selected, TextureResType texType = TextureResType::LOCAL);
    void loadTextureDisabled(const std::string& disabled, TextureResType texType = TextureResType::LOCAL);

    // Insets wider than a picture collapse to its middle line.
    void setCapInsets(const Rect& capInsets);
    void setCapInsetsNormalRenderer(const Rect& capInsets);
    void setCapInsetsPressedRenderer(const Rect& capInsets);
    void setCapInsetsDisabledRenderer(const Rect& capInsets);
    const Rect& getCapInsetsNormalRenderer() const { return _capInsetsNormal; }
    const Rect& getCapInsetsPressedRenderer() const { return _capInsetsPressed; }
    const Rect& getCapInsetsDisabledRenderer() const { return _capInsetsDisabled; }
    bool isScale9Enabled() const { return _scale9Enabled; }

    // An empty text on a button without a title makes no label.
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    // Stored as a whole size, truncated toward zero: 12.9 gives 12 (and so
    // does 12.5 from an editor file). Sizes beyond an int's range clamp to
    // it, and not-a-number gives 0.
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return static_cast<float>(_fontSize); }
    void setTitleColor(const Color3B& color);
    Color3B getTitleColor() const;
    // An existing ".fnt" file makes a bitmap-font title, another existing
    // file a TrueType title, any other name a system font.
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    FontType getTitleFontType() const { return _type; }
    Label* getTitleRenderer() const { return _titleRenderer; }

    float getZoomScale() const { return _zoomScale; }
    Scale9Sprite* getRendererNormal() const { return _buttonNormalRenderer; }
    Scale9Sprite* getRendererClicked() const { return _buttonClickedRenderer; }
    Scale9Sprite* getRendererDisabled() const { return _buttonDisabledRenderer; }
    bool isNormalTextureLoaded() const { return _normalTextureLoaded; }
    bool isPressedTextureLoaded() const { return _pressedTextureLoaded; }
    bool isDisabledTextureLoaded() const { return _disabledTextureLoaded; }

    void setIgnoreSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override;
    std::string getDescription() const override;

protected:
    Button();

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void setupNormalTexture(bool textureLoaded);
    void setupPressedTexture(bool textureLoaded);
    void setupDisabledTexture(bool textureLoaded);
    // Loads name into renderer by type; false for an empty name.
    static bool loadInto(Scale9Sprite* renderer, const std::string& name, TextureResType texType);
    void updateContentSize();
    void createTitleRendererIfNull();
    void placeTitle();
    void fitRenderer(Scale9Sprite* renderer);

    Scale9Sprite* _buttonNormalRenderer = nullptr;
    Scale9Sprite* _buttonClickedRenderer = nullptr;
    Scale9Sprite* _buttonDisabledRenderer = nullptr;
    Label* _titleRenderer = nullptr;
    float _zoomScale = 0.1f;
    bool _prevIgnoreSize = true;
    bool _scale9Enabled = false;
    Rect _capInsetsNormal;
    Rect _capInsetsPressed;
    Rect _capInsetsDisabled;
    Size _normalTextureSize;
    Size _pressedTextureSize;
    Size _disabledTextureSize;
    bool _normalTextureLoaded = false;
    bool _pressedTextureLoaded = false;
    bool _disabledTextureLoaded = false;
    bool _normalTextureAdaptDirty = true;
    bool _pressedTextureAdaptDirty = true;
    bool _disabledTextureAdaptDirty = true;
    std::string _normalFileName;
    std::string _clickedFileName;
    std::string _disabledFileName;
    TextureResType _normalTexType = TextureResType::LOCAL;
    TextureResType _pressedTexType = TextureResType::LOCAL;
    TextureResType _disabledTexType = TextureResType::LOCAL;
    int _fontSize = 10;
    FontType _type = FontType::SYSTEM;
    std::string _fontName;
};

} // namespace ui
} // namespace engine
