#pragma once

#include "engine/ui/Widget.h"

#include <cstdint>
#include <string>

namespace engine {
namespace ui {

class Scale9Sprite;

// A progress bar: one picture shown up to a percentage of its length,
// growing from the left or from the right. Without nine-slice the picture's
// texture rectangle is cut; with it the nine-slice sprite is sized.
class LoadingBar : public Widget {
public:
    enum class Direction : int32_t { LEFT = 0, RIGHT = 1 };

    // Autoreleased, or null when init fails.
    static LoadingBar* create();
    static LoadingBar* create(const std::string& textureName, float percentage = 0.0f);
    static LoadingBar* create(const std::string& textureName, TextureResType texType, float percentage = 0.0f);

    // An empty name keeps the picture.
    void loadTexture(const std::string& texture, TextureResType texType = TextureResType::LOCAL);
    // Clamped to 0..100.
    void setPercent(float percent);
    float getPercent() const { return _percent; }
    void setDirection(Direction direction);
    Direction getDirection() const { return _direction; }
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _scale9Enabled; }
    // Insets wider than the picture collapse to its middle line.
    void setCapInsets(const Rect& capInsets);
    const Rect& getCapInsets() const { return _capInsets; }
    float getTotalLength() const { return _totalLength; }
    const std::string& getTextureFile() const { return _textureFile; }
    Scale9Sprite* getBarRenderer() const { return _barRenderer; }

    void setIgnoreSize(bool ignore) override;
    Node* getVirtualRenderer() override;
    Size getVirtualRendererSize() const override { return _barRendererTextureSize; }
    std::string getDescription() const override;

protected:
    LoadingBar() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void setupTexture();
    void handleSpriteFlipX();
    void setScale9Scale();
    void barRendererScaleChangedWithSize();
    void placeBar();

    Direction _direction = Direction::LEFT;
    float _percent = 100.0f;
    float _totalLength = 0.0f;
    Scale9Sprite* _barRenderer = nullptr;
    TextureResType _renderBarTexType = TextureResType::LOCAL;
    Size _barRendererTextureSize;
    Rect _originalRect;
    bool _scale9Enabled = false;
    bool _prevIgnoreSize = true;
    Rect _capInsets;
    bool _barRendererAdaptDirty = true;
    std::string _textureFile;
};

} // namespace ui
} // namespace engine
