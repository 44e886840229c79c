/*
 * Wraps the sprite initialisers so that each one also settles the cap insets, the margins that
 * keep their size while the middle stretches. Most paths load the picture through the base class
 * and then call setupSlice9, which prefers insets stored in a nine-patch texture over the
 * caller's. All insets end in setCapInsets, which keeps them as four margins of the untrimmed
 * picture and derives the centre rectangle used for slicing. The rendering type decides whether
 * that rectangle is applied.
 */
#include "engine/ui/Scale9Sprite.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/renderer/EngineServices.h"

#include <algorithm>
#include <new>

namespace engine {
namespace ui {

Scale9Sprite* Scale9Sprite::create() {
    return autoreleasedIfInitialised(new (std::nothrow) Scale9Sprite(), [](Scale9Sprite* s) { return s->init(); });
}

Scale9Sprite* Scale9Sprite::create(const std::string& file) {
    // A zero rectangle asks for the default insets, the middle third of the picture each way.
    return create(Rect::ZERO, file);
}

Scale9Sprite* Scale9Sprite::create(const Rect& capInsets, const std::string& file) {
    return autoreleasedIfInitialised(new (std::nothrow) Scale9Sprite(),
                [&](Scale9Sprite* s) { return s->initWithFile(capInsets, file); });
}

Scale9Sprite* Scale9Sprite::createWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    return autoreleasedIfInitialised(new (std::nothrow) Scale9Sprite(),
                [&](Scale9Sprite* s) { return s->initWithSpriteFrameName(spriteFrameName, capInsets); });
}

bool Scale9Sprite::init() {
    // Read before the base initialiser runs: getCapInsets reckons the middle from
    // _originalContentSize, which loading a picture may change.
    const Rect insets = getCapInsets();
    const bool ok = Sprite::init();
    // The insets are set even when the base initialiser fails; the result reports only the base's
    // success.
    setupSlice9(_texture, insets);
    return ok;
}

bool Scale9Sprite::initWithFile(const std::string& file) {
    // As in init(), the present insets are saved first and carried over to the new picture.
    const Rect insets = getCapInsets();
    const bool ok = Sprite::initWithFile(file);
    setupSlice9(_texture, insets);
    return ok;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect) {
    const Rect insets = getCapInsets();
    const bool ok = Sprite::initWithFile(file, rect);
    setupSlice9(_texture, insets);
    return ok;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    const Rect insets = getCapInsets();
    const bool ok = Sprite::initWithSpriteFrameName(spriteFrameName);
    setupSlice9(_texture, insets);
    return ok;
}

bool Scale9Sprite::initWithFile(const std::string& file, const Rect& rect, const Rect& capInsets) {
    // A zero rectangle stands for the whole file, so the overload without a rectangle is used.
    const bool ok = rect.equals(Rect::ZERO) ? Sprite::initWithFile(file) : Sprite::initWithFile(file, rect);
    setupSlice9(_texture, capInsets);
    return ok;
}

bool Scale9Sprite::initWithFile(const Rect& capInsets, const std::string& file) {
    const bool ok = Sprite::initWithFile(file);
    setupSlice9(_texture, capInsets);
    return ok;
}

bool Scale9Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    // The frame must be in place before the insets, which are checked against its original size
    // and texture rectangle.
    const bool ok = Sprite::initWithSpriteFrame(spriteFrame);
    setupSlice9(_texture, capInsets);
    return ok;
}

bool Scale9Sprite::initWithSpriteFrameName(const std::string& spriteFrameName, const Rect& capInsets) {
    const bool ok = Sprite::initWithSpriteFrameName(spriteFrameName);
    setupSlice9(_texture, capInsets);
    return ok;
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    // No trimming is described here, so the offset is zero and the untrimmed size is that of the
    // rectangle.
    return init(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rect, const Rect& capInsets) {
    return init(sprite, rect, false, capInsets);
}

bool Scale9Sprite::init(Sprite* sprite, const Rect& rectIn, bool rotated, const Vec2& offset,
                        const Size& untrimmedSize, const Rect& capInsets) {
    if (!sprite) {
        // Without a source sprite this one is set up with no texture but with the given rectangle.
        // There is no picture to read insets from, so the caller's are used unless patch insets
        // are already in force.
        const bool ok = Sprite::initWithTexture(nullptr, rectIn, rotated);
        if (!_isPatch9) {
            setCapInsets(capInsets);
        }
        return ok;
    }
    Texture2D* texture = sprite->getTexture();
    Rect rect = rectIn;
    // A zero rectangle means the whole texture.
    if (texture && rect.equals(Rect::ZERO)) {
        rect.size = texture->getContentSize();
    }
    SpriteFrame* frame = texture ? SpriteFrame::createWithTexture(texture, rect, rotated, offset, untrimmedSize)
                                 : nullptr;
    // A missing texture gives no frame and so a false result, but the insets are still set.
    const bool ok = frame && initWithSpriteFrame(frame);
    setupSlice9(texture, capInsets);
    return ok;
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, bool rotated,
                                     const Rect& capInsets) {
    // A null batch node yields a null sprite, which init handles as the case without a texture.
    Sprite* sprite = batchNode ? Sprite::createWithTexture(batchNode->getTexture()) : nullptr;
    return init(sprite, rect, rotated, capInsets);
}

bool Scale9Sprite::initWithBatchNode(SpriteBatchNode* batchNode, const Rect& rect, const Rect& capInsets) {
    return initWithBatchNode(batchNode, rect, false, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Rect& capInsets) {
    return updateWithSprite(sprite, rect, rotated, Vec2::ZERO, rect.size, capInsets);
}

bool Scale9Sprite::updateWithSprite(Sprite* sprite, const Rect& rect, bool rotated, const Vec2& offset,
                                    const Size& untrimmedSize, const Rect& capInsets) {
    // Sprites are made without a director too: one pixel a point.
    const float f = hasEngineServices() ? services().contentScale : 1.0f;
    if (sprite && sprite->getTexture()) {
        // The rectangle, offset and untrimmed size are multiplied by the content scale: at 2, (10,
        // 10, 40, 40) becomes (20, 20, 80, 80). The cap insets are passed on unscaled.
        SpriteFrame* frame = SpriteFrame::createWithTexture(
            sprite->getTexture(),
            Rect(rect.origin.x * f, rect.origin.y * f, rect.size.width * f, rect.size.height * f), rotated,
            Vec2(offset.x * f, offset.y * f), Size(untrimmedSize.width * f, untrimmedSize.height * f));
        Sprite::setSpriteFrame(frame);
    }
    // Comes after the frame change because the insets are measured against the new frame. Without
    // a textured sprite the picture stays and only the insets change.
    setCapInsets(capInsets);
    return true;
}

void Scale9Sprite::setSpriteFrame(SpriteFrame* spriteFrame, const Rect& capInsets) {
    Sprite::setSpriteFrame(spriteFrame);
    setCapInsets(capInsets);
}

void Scale9Sprite::setupSlice9(Texture2D* texture, const Rect& capInsets) {
    if (texture && texture->isContain9PatchInfo()) {
        // A zero rectangle means that no insets were found for this frame, and the caller's are
        // used further down.
        const Rect parsed = texture->getSpriteFrameCapInset(getSpriteFrame());
        if (!parsed.equals(Rect::ZERO)) {
            // The picture's one-pixel marker border is not drawn.
            Rect rect = _rect;
            rect.origin.x += 1.3f;
            rect.origin.y += 1.3f;
            rect.size.width -= 2.0f;
            rect.size.height -= 2.0f;
            // The rectangle is changed before the insets are set, since setCapInsets clips the
            // centre to _rect.
            setTextureRect(rect);
            _isPatch9 = true;
            setCapInsets(parsed);
        }
    }
    if (!_isPatch9) {
        setCapInsets(capInsets);
    }
}

void Scale9Sprite::setCapInsets(const Rect& insetsIn) {
    const float W = _originalContentSize.width;
    const float H = _originalContentSize.height;
    Rect insets = insetsIn;
    if (insets.equals(Rect::ZERO)) {
        // A 90x60 picture gets the middle (30, 20, 30, 20), which leaves margins of 30 at the
        // sides and 20 above and below.
        insets = Rect(W / 3.0f, H / 3.0f, W / 3.0f, H / 3.0f);
    }
    // Each value is checked on its own: an origin beyond the picture goes to 0 and an oversized
    // middle shrinks to 1.
    if (insets.origin.x > W) {
        insets.origin.x = 0.0f;
    }
    if (insets.origin.y > H) {
        insets.origin.y = 0.0f;
    }
    if (insets.size.width > W) {
        insets.size.width = 1.0f;
    }
    if (insets.size.height > H) {
        insets.size.height = 1.0f;
    }
    _insetLeft = insets.origin.x;
    _insetTop = insets.origin.y;
    _insetRight = W - _insetLeft - insets.size.width;
    _insetBottom = H - _insetTop - insets.size.height;

    // From the untrimmed picture into the trimmed texture rectangle.
    const float tw = _rect.size.width;
    const float th = _rect.size.height;
    const Vec2& offset = _unflippedOffsetPositionFromCenter;
    // With a 100 wide picture trimmed evenly to 80, 10 are missing on each side, so an inset at 30
    // starts at 20 in the texture rectangle. The offset shifts this when the trimming is uneven.
    const float x = insets.origin.x - (offset.x + (W - tw) * 0.5f);
    // Insets count down from the top while the offset counts upwards, hence the opposite sign:
    // height 100 trimmed to 80 with an offset of 5 leaves 10 - 5 = 5 missing above.
    const float y = insets.origin.y - ((H - th) * 0.5f - offset.y);
    const float left = std::max(x, 0.0f);
    const float top = std::max(y, 0.0f);
    // Clipped to the trimmed rectangle: an inset origin of 5 with width 40 in the example above
    // gives x = -5, so left is 0 and the width is min(80, 35) = 35.
    const Rect centre(left, top, std::min(tw, insets.size.width + x) - left,
                      std::min(th, insets.size.height + y) - top);
    // The margins are stored whatever the type, so that switching back to SLICE can apply them.
    if (_renderingType == RenderingType::SLICE && !rendersPolygon()) {
        setCenterRect(centre);
    }
}

Rect Scale9Sprite::getCapInsets() const {
    const float W = _originalContentSize.width;
    const float H = _originalContentSize.height;
    // Inverse of the margin step in setCapInsets: width 90 with margins of 30 on both sides gives
    // back a middle of 30.
    return Rect(_insetLeft, _insetTop, W - _insetLeft - _insetRight, H - _insetTop - _insetBottom);
}

void Scale9Sprite::setRenderingType(RenderingType type) {
    if (rendersPolygon() || _renderingType == type) {
        return;
    }
    _renderingType = type;
    if (_renderingType == RenderingType::SLICE) {
        setCapInsets(getCapInsets());
    } else {
        // Making the whole picture the centre leaves no fixed borders. The stored margins are
        // untouched, so a return to SLICE restores them.
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    }
}

void Scale9Sprite::setScale9Enabled(bool enabled) {
    if (rendersPolygon()) {
        return;
    }
    // Type and stretching are switched together; setRenderingType alone leaves the stretch setting
    // as it was.
    setRenderingType(enabled ? RenderingType::SLICE : RenderingType::SIMPLE);
    setStretchEnabled(enabled);
}

void Scale9Sprite::setState(State state) {
    if (state == _state) {
        return;
    }
    _state = state;
    const char* program = state == State::GRAY ? GLProgram::SHADER_NAME_POSITION_GRAYSCALE
                                               : GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
    setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(program, _texture));
}

void Scale9Sprite::copyTo(Scale9Sprite* copy) const {
    if (!copy) {
        return;
    }
    // Comes first because it loads the frame and sets the insets anew; the settings below are laid
    // over the result.
    copy->initWithSpriteFrame(getSpriteFrame(), getCapInsets());
    copy->setRenderingType(_renderingType);
    // The type is already set, so this call mainly carries the matching stretch setting over.
    copy->setScale9Enabled(_renderingType == RenderingType::SLICE);
    copy->_isPatch9 = _isPatch9;
    // Through setState, so that the copy draws with this look and a later
    // change of state on the copy takes effect.
    copy->setState(_state);
    // Follows the initialisation, which sizes a sprite from its frame and would undo a stretched
    // size set earlier.
    copy->setContentSize(getContentSize());
    copy->setPosition(getPosition());
    copy->setScale(getScaleX(), getScaleY());
    copy->setRotation(getRotation());
    copy->setRotationSkewX(getRotationSkewX());
    copy->setRotationSkewY(getRotationSkewY());
    copy->setColor(getColor());
    copy->setOpacity(getOpacity());
    // getCapInsets subtracts the margins from this size, so the copy must reckon from the same one
    // as the source.
    copy->_originalContentSize = _originalContentSize;
}

} // namespace ui
} // namespace engine
