#pragma once

#include "engine/scene/Sprite.h"

#include <cstdint>
#include <string>

namespace engine {
class SpriteBatchNode;
}

namespace engine {
namespace ui {

// A sprite cut into a three-by-three grid by its cap insets: given a size
// other than the picture's, the corners keep their size, the edges stretch
// along themselves and the centre both ways. The slicing is the sprite's own
// slice-9 mode; this class turns cap insets into its centre rectangle.
// While the sprite draws a polygon, nothing here changes the slicing.
class Scale9Sprite : public Sprite {
public:
    enum class RenderingType : int32_t { SIMPLE = 0, SLICE = 1 };
    enum class State : int32_t { NORMAL = 0, GRAY = 1 };

    // Each returns an autoreleased sprite, or null when its initialiser fails.
    static Scale9Sprite* create();
    static Scale9Sprite* create(const std::string& file);
    static Scale9Sprite* create(const Rect& capInsets, const std::string& file);
    static Scale9Sprite* createWithSpriteFrameName(const std::string& spriteFrameName,
                                                   const Rect& capInsets = Rect::ZERO);

    // An all-zero cap-insets rectangle stands for the middle third each way.
    virtual bool initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets);
    virtual bool initWithFile(const Rect& capInsets, const std::string& file);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets);
    // From a part of another sprite's texture; rect, offset and untrimmed
    // size in pixels. Without a sprite: the white texture.
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, const Rect& capInsets);
    virtual bool init(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset, const Size& untrimmedSize,
                      const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets);
    // As init, but rect, offset and untrimmed size in points.
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets);
    virtual bool updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                  const Size& untrimmedSize, const Rect& capInsets);
    virtual void setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets);
    using Sprite::setSpriteFrame;

    // A picture loaded into an existing sprite keeps its cap insets.
    bool init() override;
    bool initWithFile(const std::string& file) override;
    bool initWithFile(const std::string& file, const Rect& rect) override;
    bool initWithSpriteFrameName(const std::string& spriteFrameName) override;
    using Sprite::initWithSpriteFrame;

    // The centre cell in points of the untrimmed picture, from its left and top edges.
    void setCapInsets(const Rect& insets);
    Rect getCapInsets() const;
    float getInsetLeft() const { return _insetLeft; }
    float getInsetRight() const { return _insetRight; }
    float getInsetTop() const { return _insetTop; }
    float getInsetBottom() const { return _insetBottom; }

    void setRenderingType(RenderingType type);
    RenderingType getRenderingType() const { return _renderingType; }
    // Off draws the picture at its own size in the middle of the box.
    void setScale9Enabled(bool enabled);
    bool isScale9Enabled() const { return _renderingType == RenderingType::SLICE; }

    void setPreferredSize(const Size& size) { setContentSize(size); }
    Size getPreferredSize() const { return getContentSize(); }

    // The insets came from nine-patch information in the texture.
    bool isPatch9() const { return _isPatch9; }

    // Gray draws the picture in shades of grey (the disabled look of buttons).
    void setState(State state);
    State getState() const { return _state; }

    // Where an inner sprite used to be, the sprite itself.
    Sprite* getSprite() { return this; }
    // Called for an empty picture name; the picture stays.
    void resetRender() {}

    // Gives copy this sprite's frame, insets, slicing, look and transform
    // (not its anchor point).
    void copyTo(Scale9Sprite* copy) const;

protected:
    Scale9Sprite() = default;

    // After every initialiser: the texture's own nine-patch insets win over
    // the ones given.
    void setupSlice9(Texture2D* texture, const Rect& capInsets);
    bool rendersPolygon() const { return _renderMode == RenderMode::POLYGON; }

    bool _isPatch9 = false;
    float _insetLeft = 0.0f;
    float _insetRight = 0.0f;
    float _insetTop = 0.0f;
    float _insetBottom = 0.0f;
    State _state = State::NORMAL;
    RenderingType _renderingType = RenderingType::SLICE;
};

} // namespace ui
} // namespace engine
