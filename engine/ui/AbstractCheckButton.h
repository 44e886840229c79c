/*
 * Declares the shared base of tick-style buttons, leaving creation to subclasses through a
 * protected constructor. Public loaders and setSelected change the state, while the protected
 * overrides are the hooks through which Widget asks for sprites, looks and fitting. Both sides
 * meet in the fields: loaders set the loaded and dirty flags, looks read the former, and
 * adaptRenderers clears the latter.
 */
#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine {

class Sprite;
class SpriteFrame;

namespace ui {

// A two-state button: a background box and a front cross (the tick), each
// with selected or disabled variants, five plain sprites in all, fitted to
// the widget's size. Subclasses decide what a tap does.
class AbstractCheckButton : public Widget {
public:
    // Starts the button unselected and then loads the five pictures; an empty name marks a pressed
    // or disabled picture as absent.
    virtual bool init(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    bool init() override;

    void loadTextures(const std::string& backGround, const std::string& backGroundSelected,
                      const std::string& cross, const std::string& backGroundDisabled,
                      const std::string& frontCrossDisabled, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGround(const std::string& backGround, TextureResType type = TextureResType::LOCAL);
    void loadTextureBackGroundSelected(const std::string& backGroundSelected,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCross(const std::string& crossTextureName, TextureResType texType = TextureResType::LOCAL);
    void loadTextureBackGroundDisabled(const std::string& backGroundDisabled,
                                       TextureResType texType = TextureResType::LOCAL);
    void loadTextureFrontCrossDisabled(const std::string& frontCrossDisabled,
                                       TextureResType texType = TextureResType::LOCAL);
    // Replaces the background without changing its stored file name or texture type.
    void loadTextureBackGround(SpriteFrame* spriteFrame);

    // Shows or hides the front cross; nothing else changes until the next look.
    void setSelected(bool selected);
    bool isSelected() const { return _isSelected; }

    float getZoomScale() const { return _zoomScale; }
    // The sprite getters return null until createRenderers has run.
    Sprite* getRendererBackground() const { return _backGroundBoxRenderer; }
    Sprite* getRendererBackgroundSelected() const { return _backGroundSelectedBoxRenderer; }
    Sprite* getRendererFrontCross() const { return _frontCrossRenderer; }
    Sprite* getRendererBackgroundDisabled() const { return _backGroundBoxDisabledRenderer; }
    Sprite* getRendererFrontCrossDisabled() const { return _frontCrossDisabledRenderer; }

    // The background picture's own size, before any fitting scale.
    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;

protected:
    AbstractCheckButton();

    void initRenderer() override;
    void onPressStateChangedToNormal() override;
    void onPressStateChangedToPressed() override;
    void onPressStateChangedToDisabled() override;
    void onSizeChanged() override;
    // Refits just the sprites whose dirty flag is set, then clears those flags.
    void adaptRenderers() override;
    void copySpecialProperties(Widget* model) override;

    // The five sprites as protected children at that z-order.
    void createRenderers(int localZOrder);
    // Fits one renderer to the widget; returns the scale it took.
    Vec2 fitRenderer(Sprite* renderer);
    // Affects the normal box and cross only, the two sprites the gray fallback works on.
    void setProgramStates(bool gray);
    void deselect();
    void markAllAdaptDirty();

    // Set by createRenderers, which adds the sprites as protected children; no extra reference is
    // taken through these pointers.
    Sprite* _backGroundBoxRenderer = nullptr;
    Sprite* _backGroundSelectedBoxRenderer = nullptr;
    Sprite* _frontCrossRenderer = nullptr;
    Sprite* _backGroundBoxDisabledRenderer = nullptr;
    Sprite* _frontCrossDisabledRenderer = nullptr;
    // Starts true so that the deselect call in init takes effect and hides the cross.
    bool _isSelected = true;
    // These three flags mean that a non-empty name was given, and they steer the pressed and
    // disabled looks.
    bool _isBackgroundSelectedTextureLoaded = false;
    bool _isBackgroundDisabledTextureLoaded = false;
    bool _isFrontCrossDisabledTextureLoaded = false;
    TextureResType _backGroundTexType = TextureResType::LOCAL;
    TextureResType _backGroundSelectedTexType = TextureResType::LOCAL;
    TextureResType _frontCrossTexType = TextureResType::LOCAL;
    TextureResType _backGroundDisabledTexType = TextureResType::LOCAL;
    TextureResType _frontCrossDisabledTexType = TextureResType::LOCAL;
    // Added to the fitted scale while pressed, when there is no pressed picture.
    float _zoomScale = 0.1f;
    // The scale from the background's last fit, 1 until then; the looks use it for the box and the
    // cross alike.
    float _backgroundTextureScaleX = 1.0f;
    float _backgroundTextureScaleY = 1.0f;
    // Dirty from the start, so the first adaptRenderers call fits all five sprites.
    bool _backGroundBoxRendererAdaptDirty = true;
    bool _backGroundSelectedBoxRendererAdaptDirty = true;
    bool _frontCrossRendererAdaptDirty = true;
    bool _backGroundBoxDisabledRendererAdaptDirty = true;
    bool _frontCrossDisabledRendererAdaptDirty = true;
    std::string _backGroundFileName;
    std::string _backGroundSelectedFileName;
    std::string _frontCrossFileName;
    std::string _backGroundDisabledFileName;
    std::string _frontCrossDisabledFileName;
};

} // namespace ui
} // namespace engine
