/*
 * Keeps a text node's font, string and box settings and turns them into drawable content on
 * demand. Glyph fonts come as atlases from FontAtlasCache, system fonts as a name and size.
 * Setters store values and raise _contentDirty or _systemFontDirty; updateContent later either
 * lays out quads from the atlas or builds one sprite of the whole text. getLetter then hands out
 * single glyphs as child sprites that write into the batch quads. Those sprites point into the
 * batches, so reset and the destructor remove children first, then batches, then the atlas. A
 * failed atlas lookup resets the label to an empty system-font one.
 */
#include "engine/text/Label.h"

#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventCustom.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/renderer/EngineServices.h"
#include "engine/text/Font.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontAtlasCache.h"
#include "engine/text/FontFNT.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

namespace engine {

namespace {

// FLT_EPSILON, the gap between 1 and the next float. setBMFontFilePath treats a font size closer
// to zero than this as not given.
constexpr float kEpsilon = 1.1920929e-7f;

float contentScale() {
    return services().contentScale;
}

// Takes the pointer by reference and nulls it, so the same member can be passed again from reset,
// updateContent and the destructor without a second release.
void releaseSprite(Sprite*& sprite) {
    if (sprite) {
        sprite->release();
        sprite = nullptr;
    }
}

} // namespace

// --- LabelLetter ---------------------------------------------------------------

LabelLetter::LabelLetter() {
    // Until getLetter assigns a texture atlas, updateColor returns early and updateTransform moves
    // only the local quad.
    _textureAtlas = nullptr;
    _letterVisible = true;
}

// Makes a letter without a texture. getLetter uses it for glyphs of zero width or height, so the
// caller still gets a child node to hold although there is no quad to rewrite.
LabelLetter* LabelLetter::create() {
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter && letter->init()) {
        // The qualified call reaches the node's own flag. The override in this class would change
        // _letterVisible instead, and isVisible would then report the letter as hidden.
        letter->Sprite::setVisible(false);
        letter->autorelease();
        return letter;
    }
    delete letter;
    return nullptr;
}

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    auto* letter = new (std::nothrow) LabelLetter();
    if (letter && letter->initWithTexture(texture, rect, rotated)) {
        // The node is never visited: its quad in the page's batch is what shows.
        letter->Sprite::setVisible(false);
        letter->autorelease();
        return letter;
    }
    delete letter;
    return nullptr;
}

// Only the flag changes here; updateColor turns it into alpha 0 or the displayed opacity. The
// opacity itself is left untouched, so showing the letter again brings back the value it had.
void LabelLetter::setVisible(bool visible) {
    _letterVisible = visible;
    updateColor();
}

void LabelLetter::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    (void)renderer;
    (void)transform;
    (void)flags;
}

// Recomputes the four corners when the letter is dirty and copies the quad into the batch's
// texture atlas. For a 10 by 20 rect at offset 0 with no rotation, scale 1 and translation (5, 7),
// the bottom left lands at (5, 7) and the top right at (15, 27).
void LabelLetter::updateTransform() {
    if (isDirty()) {
        _transformToBatch = getNodeToParentTransform();
        const float* m = _transformToBatch.m;
        // The matrix is column-major: elements 0 and 1 are the x axis, 4 and 5 the y axis, 12 and
        // 13 the translation. Scale and rotation are already in them, so the rect is used
        // unscaled.
        const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        auto map = [&](float px, float py) { return Vec3(px * a + py * c + tx, px * b + py * d + ty, _positionZ); };
        _quad.bl.vertices = map(x1, y1);
        _quad.br.vertices = map(x2, y1);
        _quad.tl.vertices = map(x1, y2);
        _quad.tr.vertices = map(x2, y2);
        // The index may be -1 or lie past the quads the atlas now holds after a relayout, so it is
        // checked before writing.
        if (_textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getTotalQuads()) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
        }
        // Cleared even when no quad was written, so a letter without an atlas does not repeat the
        // work until it is marked dirty again.
        _recursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

// Writes one colour to all four corners and pushes the quad to the batch. Both setVisible and
// colour or opacity changes end here, which is how a hidden letter stays hidden when its colour
// changes.
void LabelLetter::updateColor() {
    if (!_textureAtlas) {
        return;
    }
    const uint8_t opacity = _letterVisible ? _displayedOpacity : 0;
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, opacity);
    // Premultiplied colour: the channels are scaled by the same opacity as the alpha. A red of 200
    // at opacity 128 gives 200 * 128 / 255 = 100.4, stored as 100; a hidden letter has all
    // channels at 0.
    if (_opacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * opacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * opacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * opacity / 255.0f);
    }
    _quad.bl.colors = color;
    _quad.br.colors = color;
    _quad.tl.colors = color;
    _quad.tr.colors = color;
    if (_atlasIndex >= 0 && _atlasIndex < _textureAtlas->getTotalQuads()) {
        _textureAtlas->updateQuad(&_quad, _atlasIndex);
    }
}

// --- construction ------------------------------------------------------------------

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    setAnchorPoint(Vec2(0.5f, 0.5f));
    // Has to come before the alignments are stored, since reset puts them back to LEFT and TOP. It
    // also creates the _fontConfig record that later code dereferences without a check.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    _letters.max_load_factor(1.0f);

    // The events carry the affected atlas as user data, and the handlers ignore atlases other than
    // this label's. The lambdas capture this, so the destructor has to take the listeners off the
    // dispatcher.
    _purgeTextureListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [this](EventCustom* event) {
        onPurgeFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    _resetTextureListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [this](EventCustom* event) {
        onResetFontAtlas(static_cast<FontAtlas*>(event->getUserData()));
    });
    // Kept for the label's life: the dispatcher may drop its own references first.
    _purgeTextureListener->retain();
    // This second reference pairs with the release at the end of the destructor, as the purge
    // listener's does.
    _resetTextureListener->retain();
    if (_eventDispatcher) {
        _eventDispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
        _eventDispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
    }
}

// Letters go while the batches they write to still exist, then the batches and the atlas. The
// listeners are removed before their references are dropped, so no purge or reset event can reach
// a destroyed label.
Label::~Label() {
    if (_fontAtlas) {
        Node::removeAllChildrenWithCleanup(true);
        releaseSprite(_reusedLetter);
        releaseAtlasAndBatches();
    }
    if (_eventDispatcher) {
        _eventDispatcher->removeEventListener(_purgeTextureListener);
        _eventDispatcher->removeEventListener(_resetTextureListener);
    }
    _purgeTextureListener->release();
    _resetTextureListener->release();
    releaseSprite(_textSprite);
    releaseSprite(_shadowNode);
}

// Gives back the label's reference on each batch and then on the atlas. Both members end up empty,
// so a repeated call does nothing. Letters made by getLetter keep pointing at the batches' texture
// atlases, so callers that discard the label's content remove them first.
void Label::releaseAtlasAndBatches() {
    for (SpriteBatchNode* batch : _batchNodes) {
        batch->release();
    }
    _batchNodes.clear();
    if (_fontAtlas) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
}

Label* Label::create() {
    auto* label = new (std::nothrow) Label();
    if (label) {
        label->autorelease();
    }
    return label;
}

// Builds the label through the ordinary setters, so nothing is rendered here: they only mark it
// dirty, and the texture is made by the first updateContent. A name or size equal to the defaults
// leaves _systemFontDirty alone, but a non-empty text still marks the content.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (!label) {
        return nullptr;
    }
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

// The alignments reach the label through the constructor. The label is autoreleased only after a
// successful init; on failure it is still solely owned here and is deleted directly.
Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    auto* label = new (std::nothrow) Label(hAlignment, vAlignment);
    if (label && label->initWithTTF(text, fontFilePath, fontSize, dimensions, hAlignment, vAlignment)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// The path is checked first and gives null when the file is missing. If the file exists but yields
// no atlas, the caller still gets a label, reset and without the text.
Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth) {
    auto* label = new (std::nothrow) Label(hAlignment);
    if (!label) {
        return nullptr;
    }
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath)) {
        delete label;
        return nullptr;
    }
    // Stored before setTTFConfig, because the atlas lookup takes its path from _fontFilePath.
    label->_fontFilePath = ttfConfig.fontFilePath;
    if (label->setTTFConfig(ttfConfig)) {
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
    }
    label->autorelease();
    return label;
}

// Unlike the TrueType version, a font that yields no atlas gives null here. The width limit and
// the text only mark the label dirty, so both are covered by a single layout later.
Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset) {
    auto* label = new (std::nothrow) Label(hAlignment);
    if (label && label->setBMFontFilePath(bmfontPath, imageOffset)) {
        label->setMaxLineWidth(static_cast<float>(maxLineWidth));
        label->setString(text);
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) Label();
    if (label && label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    auto* label = new (std::nothrow) Label();
    if (label && label->setCharMap(texture, itemWidth, itemHeight, startCharMap)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

Label* Label::createWithCharMap(const std::string& plistFile) {
    auto* label = new (std::nothrow) Label();
    if (label && label->setCharMap(plistFile)) {
        label->autorelease();
        return label;
    }
    delete label;
    return nullptr;
}

// False means only that the file is missing. If the atlas cannot be made, setTTFConfig has already
// reset the label, the dimensions and text are skipped, and the result is still true.
bool Label::initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                        const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment) {
    (void)hAlignment;
    (void)vAlignment;
    if (!FileUtils::getInstance()->isFileExist(fontFilePath)) {
        return false;
    }
    _fontFilePath = fontFilePath;
    TTFConfig config;
    config.fontSize = fontSize;
    if (setTTFConfig(config)) {
        setDimensions(dimensions.width, dimensions.height);
        setString(text);
    }
    return true;
}

// Brings the label back to an empty system-font state and drops its sprites, children, batches and
// atlas. The constructor uses it for first-time setup and the font setters use it when an atlas
// lookup fails. The event listeners are not touched, so a reset label still hears atlas events.
void Label::reset() {
    releaseSprite(_textSprite);
    releaseSprite(_shadowNode);
    // This is the Node version, which knows nothing of _letters or _underlineNode; both are
    // cleared by hand in this method so that no pointer to a removed child remains.
    Node::removeAllChildrenWithCleanup(true);
    releaseSprite(_reusedLetter);
    _letters.clear();
    releaseAtlasAndBatches();
    _lettersInfo.clear();

    _currentLabelType = LabelType::SYSTEM_FONT;
    _contentDirty = false;
    _utf32Text.clear();
    _utf8Text.clear();
    _fontFilePath.clear();
    _numberOfLines = 0;
    _bmFontPath.clear();
    _outlineSize = 0.0f;
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    _reusedRect = Rect::ZERO;
    _lengthOfString = 0;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _additionalKerning = 0.0f;
    _lineBreakWithoutSpaces = false;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _labelWidth = 0.0f;
    _labelHeight = 0.0f;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    _linesOffsetX.clear();
    _letterOffsetY = 0.0f;
    _tailoredTopY = 0.0f;
    _tailoredBottomY = 0.0f;
    _currLabelEffect = LabelEffect::NORMAL;
    _effectColorF = Color4F(0.0f, 0.0f, 0.0f, 1.0f);
    _textColor = Color4B(255, 255, 255, 255);
    _textColorF = Color4F(1.0f, 1.0f, 1.0f, 1.0f);
    _shadowTransform = Mat4::IDENTITY;
    _uniformEffectColor = -1;
    _uniformEffectType = -1;
    _uniformTextColor = -1;
    _useDistanceField = false;
    _useA8Shader = false;
    _shadowDirty = false;
    _shadowEnabled = false;
    _shadowOffset = Size::ZERO;
    _shadowColor4F = Color4F(0.0f, 0.0f, 0.0f, 0.0f);
    _shadowColor3B = Color3B(0, 0, 0);
    _shadowOpacity = 0;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _insideBounds = true;
    _isOpacityModifyRGB = false;
    _enableWrap = true;
    _bmFontSize = -1.0f;
    _bmfontScale = 1.0f;
    _overflow = Overflow::NONE;
    _originalFontSize = 0.0f;
    _boldEnabled = false;
    _strikethroughEnabled = false;

    _horizontalKernings.reset();
    // Replaces the record, so a reference obtained from getTTFConfig before a reset is no longer
    // valid afterwards.
    _fontConfig = std::make_unique<TTFConfig>();
    Node::setColor(Color3B::WHITE);
    // The underline node went with the other children above.
    _underlineNode = nullptr;
    setSkewX(0.0f);
}

// --- fonts ----------------------------------------------------------------------------

bool Label::setTTFConfig(const TTFConfig& ttfConfig) {
    // Remembers the size asked for, which restoreFontSize returns to. The internal version leaves
    // this field alone, so it can apply other sizes without losing the original.
    _originalFontSize = ttfConfig.fontSize;
    return setTTFConfigInternal(ttfConfig);
}

bool Label::setTTFConfigInternal(const TTFConfig& ttfConfig) {
    // The caller may pass our own record: copy before anything resets it.
    TTFConfig config = ttfConfig;
    // The path comes from _fontFilePath, not from the config. The lookup is given a pointer to the
    // local copy, and that same copy is what gets stored in _fontConfig afterwards.
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&config, _fontFilePath);
    if (!atlas) {
        reset();
        return false;
    }
    // Set before setFontAtlas, which checks the type: for TRUE_TYPE it leaves the effect and
    // shader to this method.
    _currentLabelType = LabelType::TRUE_TYPE;
    setFontAtlas(atlas, config.distanceFieldEnabled, true);
    *_fontConfig = config;
    // An outline excludes distance-field and A8 rendering, so the flags just set by setFontAtlas
    // are taken back. This has to happen before updateShaderProgram, so that the program is
    // updated from the final effect and flags.
    if (_fontConfig->outlineSize > 0) {
        _fontConfig->distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    updateShaderProgram();
    if (_fontConfig->italics) {
        enableItalics();
    }
    if (_fontConfig->bold) {
        enableBold();
    }
    if (_fontConfig->underline) {
        enableUnderline();
    }
    // This point is reached again whenever a config is reapplied, for example by restoreFontSize;
    // the check keeps an active strikethrough from being enabled a second time.
    if (_fontConfig->strikethrough && !_strikethroughEnabled) {
        enableStrikethrough();
    }
    return true;
}

// Stores the path and marks the content; the atlas is looked up from the path when a TrueType
// config is next applied.
void Label::setFontFilePath(const std::string& path) {
    if (path != _fontFilePath) {
        _fontFilePath = path;
        _contentDirty = true;
    }
}

// A size near zero means the font's own size, a positive one is taken as given, and a negative one
// leaves _bmFontSize as it was. The label is reset and false returned when the font gives no
// atlas.
bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset, float fontSize) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (!atlas) {
        reset();
        return false;
    }
    if (std::fabs(fontSize) < kEpsilon) {
        auto* font = dynamic_cast<FontFNT*>(atlas->getFont());
        if (font) {
            // The nominal size is divided by the content scale: 32 at a scale of 2 becomes 16.
            _bmFontSize = static_cast<float>(font->getNominalFontSize()) / contentScale();
        }
    } else if (fontSize > 0.0f) {
        _bmFontSize = fontSize;
    }
    _bmFontPath = bmfontFilePath;
    _currentLabelType = LabelType::BITMAP_FONT;
    setFontAtlas(atlas, false, false);
    return true;
}

// A bitmap font is reloaded with the new size, at image offset zero. The size is also kept as the
// original for every label type, so that restoreFontSize can come back to it.
void Label::setBMFontSize(float fontSize) {
    if (_currentLabelType == LabelType::BITMAP_FONT) {
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
        _contentDirty = true;
    }
    _originalFontSize = fontSize;
}

// All three character-map loaders follow the same steps: fetch the atlas, reset on failure, and
// set the type before setFontAtlas, which picks the shader path from it.
bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& plistFile) {
    FontAtlas* atlas = FontAtlasCache::getFontAtlasCharMap(plistFile);
    if (!atlas) {
        reset();
        return false;
    }
    _currentLabelType = LabelType::CHAR_MAP;
    setFontAtlas(atlas, false, false);
    return true;
}

// Switches the label to system-font mode at once, but an atlas in use is not released until
// updateContent sees _systemFontDirty. In between, getLetter returns null.
void Label::setSystemFontName(const std::string& font) {
    if (font != _systemFont) {
        _systemFont = font;
        _currentLabelType = LabelType::SYSTEM_FONT;
        _systemFontDirty = true;
    }
}

void Label::setSystemFontSize(float fontSize) {
    if (fontSize != _systemFontSize) {
        _systemFontSize = fontSize;
        _originalFontSize = fontSize;
        _currentLabelType = LabelType::SYSTEM_FONT;
        _systemFontDirty = true;
    }
}

// Swaps the atlas and drops the batches built on the old one. Passing the atlas already in use
// changes nothing except clearing _systemFontDirty. Callers set _currentLabelType first, because
// the last step depends on it.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader) {
    if (atlas) {
        // A pending system-font switch is cancelled here, ahead of the early return; otherwise the
        // next updateContent would release the atlas just chosen.
        _systemFontDirty = false;
    }
    if (atlas == _fontAtlas) {
        return;
    }
    // The new reference is taken before the old atlas is released.
    if (atlas) {
        atlas->retain();
    }
    releaseAtlasAndBatches();
    _fontAtlas = atlas;

    // One sprite is kept across atlas changes. Its anchor is the upper left corner, and the retain
    // is balanced by releaseSprite.
    if (!_reusedLetter) {
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2(0.0f, 1.0f));
    }
    if (_fontAtlas) {
        // Overwrites a line height set through setLineHeight; onResetFontAtlas saves the old value
        // and puts it back for that reason.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
        _systemFontDirty = false;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // TrueType labels are skipped because setTTFConfigInternal still has to choose between OUTLINE
    // and NORMAL and then updates the shader itself.
    if (_currentLabelType != LabelType::TRUE_TYPE) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

void Label::setFontDefinition(const FontDefinition& textDefinition) {
    _systemFont = textDefinition._fontName;
    _systemFontSize = static_cast<float>(textDefinition._fontSize);
    _hAlignment = textDefinition._alignment;
    _vAlignment = textDefinition._vertAlignment;
    setDimensions(textDefinition._dimensions.width, textDefinition._dimensions.height);
    const Color3B& fill = textDefinition._fontFillColor;
    setTextColor(Color4B(fill.r, fill.g, fill.b, textDefinition._fontAlpha));
    if (textDefinition._stroke._strokeEnabled && textDefinition._stroke._strokeSize > 0.0f) {
        const Color3B& stroke = textDefinition._stroke._strokeColor;
        enableOutline(Color4B(stroke.r, stroke.g, stroke.b, textDefinition._stroke._strokeAlpha),
                      static_cast<int>(textDefinition._stroke._strokeSize));
    }
    if (textDefinition._shadow._shadowEnabled) {
        // The shadow opacity is a fraction turned into a byte with the remainder cut off: 0.5
        // gives 127. The shadow colour is black.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(255 * textDefinition._shadow._shadowOpacity)),
                     textDefinition._shadow._shadowOffset, static_cast<int>(textDefinition._shadow._shadowBlur));
    }
}

// Packs the current settings for the platform text renderer; updateContent passes the result on
// when there is no atlas.
FontDefinition Label::getFontDefinition() const {
    FontDefinition definition;
    definition._fontName = _systemFont;
    // A size past int's range (or no number) is held to it: the text
    // renderer then refuses it as too large, as it refuses any size it
    // cannot draw.
    const float size = _systemFontSize;
    // The test is written as !(size > 0) so that NaN also takes the zero branch. 2147483520 is the
    // largest float below 2^31, so the cast runs only on values that fit; 12.7 becomes 12.
    definition._fontSize = !(size > 0.0f) ? 0 : size >= 2147483520.0f ? 2147483647 : static_cast<int32_t>(size);
    definition._alignment = _hAlignment;
    definition._vertAlignment = _vAlignment;
    definition._dimensions = Size(_labelWidth, _labelHeight);
    definition._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    definition._fontAlpha = _textColor.a;
    // The shadow is left out of the text texture because updateContent builds a separate sprite
    // for it.
    definition._shadow._shadowEnabled = false;
    definition._enableWrap = _enableWrap;
    definition._overflow = static_cast<int32_t>(_overflow);
    if (_currLabelEffect == LabelEffect::OUTLINE && _outlineSize > 0.0f) {
        definition._stroke._strokeEnabled = true;
        definition._stroke._strokeSize = _outlineSize;
        // Converts channels from 0..1 back to bytes, cutting off the fraction: 1.0 gives 255 and
        // 0.5 gives 127.
        definition._stroke._strokeColor =
            Color3B(static_cast<uint8_t>(_effectColorF.r * 255), static_cast<uint8_t>(_effectColorF.g * 255),
                    static_cast<uint8_t>(_effectColorF.b * 255));
        definition._stroke._strokeAlpha = static_cast<uint8_t>(_effectColorF.a * 255);
    } else {
        definition._stroke._strokeEnabled = false;
    }
    return definition;
}

// --- text and properties ------------------------------------------------------------

void Label::setString(const std::string& text) {
    // Setting the same text again is free: neither the conversion nor a new layout is triggered.
    if (text == _utf8Text) {
        return;
    }
    _utf8Text = text;
    _contentDirty = true;
    // Converted into a local first, so _utf32Text is replaced only after a successful conversion.
    std::u32string utf32;
    if (StringUtils::UTF8ToUTF32(_utf8Text, utf32)) {
        _utf32Text = std::move(utf32);
    }
}

// For atlas labels this is the line count left by the layout, so pending changes are applied
// first.
int Label::getStringNumLines() {
    if (_contentDirty) {
        updateContent();
    }
    if (_currentLabelType == LabelType::SYSTEM_FONT) {
        // System-font lines are counted from the newlines in the text, so lines wrapped by the
        // renderer are not included. An empty string has 0 lines and "a\nb" has 2.
        int lines = _utf8Text.empty() ? 0 : 1;
        for (char c : _utf8Text) {
            lines += c == '\n' ? 1 : 0;
        }
        return lines;
    }
    return _numberOfLines;
}

// Counts UTF-32 code points, not bytes: a letter stored in two UTF-8 bytes counts once. It also
// refreshes _lengthOfString, the limit getLetter checks its index against.
int Label::getStringLength() {
    _lengthOfString = static_cast<int>(_utf32Text.length());
    return _lengthOfString;
}

// Sets the box, and with it the wrap width. Under RESIZE_HEIGHT a requested height is replaced by
// 0 before the comparison, so changing only the height does nothing in that mode.
void Label::setDimensions(float width, float height) {
    if (_overflow == Overflow::RESIZE_HEIGHT) {
        height = 0.0f;
    }
    if (height == _labelHeight && width == _labelWidth) {
        return;
    }
    _labelWidth = width;
    _labelHeight = height;
    _labelDimensions = Size(width, height);
    _maxLineWidth = width;
    _contentDirty = true;
    // With SHRINK the font may be smaller than asked for, so the original size is restored and the
    // next layout fits the new box from there.
    if (_overflow == Overflow::SHRINK && _originalFontSize > 0.0f) {
        restoreFontSize();
    }
}

void Label::setMaxLineWidth(float maxLineWidth) {
    // A box width other than 0 takes precedence, since setDimensions has already made it the wrap
    // width; the call is then ignored.
    if (_labelWidth == 0.0f && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment) {
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setLineHeight(float height) {
    if (_lineHeight != height) {
        _lineHeight = height;
        _contentDirty = true;
    }
}

float Label::getLineHeight() const {
    // System-font labels with a text sprite report 0, as their lines are part of one texture.
    return _textSprite ? 0.0f : _lineHeight * _bmfontScale;
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    if (breakWithoutSpace != _lineBreakWithoutSpaces) {
        _lineBreakWithoutSpaces = breakWithoutSpace;
        _contentDirty = true;
    }
}

void Label::enableWrap(bool enable) {
    // RESIZE_HEIGHT requires wrapping, which setOverflow switched on, so wrapping cannot be
    // changed while that mode is active.
    if (enable == _enableWrap || _overflow == Overflow::RESIZE_HEIGHT) {
        return;
    }
    _enableWrap = enable;
    rescaleWithBaseFontSize();
    _contentDirty = true;
}

// Character maps refuse SHRINK because they have no font size to change. Switching to
// RESIZE_HEIGHT keeps the width, sets the height to 0 and turns wrapping on: a 200 by 50 box
// becomes 200 by 0.
void Label::setOverflow(Overflow overflow) {
    if (_overflow == overflow) {
        return;
    }
    if (_currentLabelType == LabelType::CHAR_MAP && overflow == Overflow::SHRINK) {
        return;
    }
    if (overflow == Overflow::RESIZE_HEIGHT) {
        setDimensions(_labelDimensions.width, 0.0f);
        if (!_enableWrap) {
            _enableWrap = true;
            rescaleWithBaseFontSize();
            _contentDirty = true;
        }
    }
    _overflow = overflow;
    rescaleWithBaseFontSize();
    _contentDirty = true;
}

// Reloads the font at _originalFontSize by the route that fits its type. A bitmap label whose size
// was never set has 0 there, which setBMFontFilePath reads as the font's nominal size. Character
// maps fall through to the default and stay as they are.
void Label::restoreFontSize() {
    switch (_currentLabelType) {
    case LabelType::TRUE_TYPE: {
        TTFConfig config = *_fontConfig;
        config.fontSize = _originalFontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BITMAP_FONT:
        setBMFontFilePath(_bmFontPath, Vec2::ZERO, _originalFontSize);
        _contentDirty = true;
        break;
    case LabelType::SYSTEM_FONT:
        setSystemFontSize(_originalFontSize);
        break;
    default:
        break;
    }
}

void Label::setTextColor(const Color4B& color) {
    // System-font text has its colour rendered into the texture, so a new colour means a rebuild.
    // The comparison has to precede the assignment. Atlas labels need no new layout.
    if (_currentLabelType == LabelType::SYSTEM_FONT && !(_textColor == color)) {
        _contentDirty = true;
    }
    _textColor = color;
    _textColorF = Color4F(color);
}

void Label::setBlendFunc(const BlendFunc& blendFunc) {
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    if (_textSprite) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowNode) {
            _shadowNode->setBlendFunc(blendFunc);
        }
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB) {
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        updateColor();
    }
}

void Label::setGlobalZOrder(float globalZOrder) {
    Node::setGlobalZOrder(globalZOrder);
    if (_textSprite) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowNode) {
            _shadowNode->setGlobalZOrder(globalZOrder);
        }
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren) {
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite) {
        _textSprite->setCameraMask(mask, applyChildren);
    }
    if (_shadowNode) {
        _shadowNode->setCameraMask(mask, applyChildren);
    }
}

// Passes the colour on to the sprites and letters this label tracks. Underlines are redrawn by
// updateContent, so an existing underline node marks the content dirty instead.
void Label::updateDisplayedColor(const Color3B& parentColor) {
    Node::updateDisplayedColor(parentColor);
    if (_textSprite) {
        _textSprite->updateDisplayedColor(_displayedColor);
    }
    if (_shadowNode) {
        _shadowNode->updateDisplayedColor(_displayedColor);
    }
    if (_underlineNode) {
        _contentDirty = true;
    }
    for (auto& entry : _letters) {
        entry.second->updateDisplayedColor(_displayedColor);
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity) {
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowNode) {
            _shadowNode->updateDisplayedOpacity(_displayedOpacity);
        }
    }
    for (auto& entry : _letters) {
        entry.second->updateDisplayedOpacity(_displayedOpacity);
    }
}

const Size& Label::getContentSize() const {
    if (_systemFontDirty || _contentDirty) {
        // Layout is delayed until someone needs its result, hence the cast in a const method.
        // updateContent clears _contentDirty only after its layout step, so layout code should
        // read _contentSize directly instead of calling this.
        const_cast<Label*>(this)->updateContent();
    }
    return _contentSize;
}

Rect Label::getBoundingBox() const {
    if (_systemFontDirty || _contentDirty) {
        const_cast<Label*>(this)->updateContent();
    }
    return Node::getBoundingBox();
}

Texture2D* Label::getTexture() const {
    return _fontAtlas ? _fontAtlas->getTexture(0) : nullptr;
}

std::string Label::getDescription() const {
    // The buffer holds only the fixed text and the tag; the label's string is appended outside it,
    // so its length does not matter.
    char head[64];
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = >", _tag);
    return head + _utf8Text;
}

// --- letters ------------------------------------------------------------------------------

Sprite* Label::getLetter(int letterIndex) {
    // A pending switch to a system font also gives null, as the atlas is about to be released.
    if (_currentLabelType == LabelType::SYSTEM_FONT || _systemFontDirty) {
        return nullptr;
    }
    if (_contentDirty) {
        // Has to run before the index checks, because the layout rebuilds _lettersInfo and the
        // line offsets they rely on.
        updateContent();
    }
    if (_textSprite || letterIndex < 0 || letterIndex >= _lengthOfString ||
        letterIndex >= static_cast<int>(_lettersInfo.size())) {
        return nullptr;
    }
    const LetterInfo& info = _lettersInfo[letterIndex];
    if (!info.valid || info.atlasIndex < 0) {
        return nullptr;
    }
    auto found = _letters.find(letterIndex);
    // A letter is made once per index and then reused, so changes the caller made to it are kept
    // between calls.
    if (found != _letters.end()) {
        return found->second;
    }
    LetterDefinition letterDef;
    // The texture ID selects both the atlas page and its batch, so it must be a valid index into
    // _batchNodes.
    if (!letterDefinitionFor(info.utf32Char, letterDef) || letterDef.textureID < 0 ||
        letterDef.textureID >= static_cast<int>(_batchNodes.size())) {
        return nullptr;
    }
    LabelLetter* letter = nullptr;
    if (letterDef.width <= 0.0f || letterDef.height <= 0.0f) {
        letter = LabelLetter::create();
    } else {
        updateBMFontScale();
        SpriteBatchNode* batch = _batchNodes[letterDef.textureID];
        const Rect uvRect(letterDef.U, letterDef.V, letterDef.width, letterDef.height);
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(letterDef.textureID), uvRect);
        if (!letter) {
            return nullptr;
        }
        // The texture atlas and index are set first because updateColor and updateTransform reach
        // the batch quad only through them.
        letter->setTextureAtlas(batch->getTextureAtlas());
        letter->setAtlasIndex(info.atlasIndex);
        const float lineOffset = info.lineIndex < static_cast<int>(_linesOffsetX.size())
                                     ? _linesOffsetX[info.lineIndex]
                                     : 0.0f;
        // Moves from the recorded upper left corner to the glyph's centre. With positionX 10,
        // width 20, scale 1 and a line offset of 5, x is 25; with _letterOffsetY 30, positionY 0
        // and height 24, y is 18.
        letter->setPosition(info.positionX + _bmfontScale * uvRect.size.width / 2 + lineOffset,
                            _letterOffsetY + info.positionY - _bmfontScale * uvRect.size.height / 2);
        letter->setOpacity(_realOpacity);
        updateLetterSpriteScale(letter);
    }
    if (!letter) {
        return nullptr;
    }
    // The label owns the letter as a child; _letters only holds a plain pointer for lookup.
    Node::addChild(letter);
    _letters[letterIndex] = letter;
    return letter;
}

// Node may destroy the child in the first call, so afterwards the pointer is only compared, never
// dereferenced. Forgetting it here lets getLetter make a fresh sprite for that index.
void Label::removeChild(Node* child, bool cleanup) {
    Node::removeChild(child, cleanup);
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    }
    if (child == _underlineNode) {
        _underlineNode = nullptr;
    }
}

void Label::removeAllChildrenWithCleanup(bool cleanup) {
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
    _underlineNode = nullptr;
}

// --- content update --------------------------------------------------------------------

void Label::updateContent() {
    // Drops the atlas left from before the switch to a system font. With _fontAtlas null, the code
    // below takes the system-font branch.
    if (_systemFontDirty) {
        if (_fontAtlas) {
            releaseAtlasAndBatches();
            releaseSprite(_reusedLetter);
        }
        _systemFontDirty = false;
    }
    // Both sprites are discarded on every update, so a label that has moved to an atlas keeps no
    // old text image.
    releaseSprite(_textSprite);
    releaseSprite(_shadowNode);

    bool updateFinished = true;
    if (_fontAtlas) {
        std::u32string utf32;
        if (StringUtils::UTF8ToUTF32(_utf8Text, utf32)) {
            _utf32Text = std::move(utf32);
        }
        // Kernings are computed before alignText, from the same code points it lays out.
        computeHorizontalKernings(_utf32Text);
        updateFinished = alignText();
    } else {
        const FontDefinition definition = getFontDefinition();
        createSpriteForSystemFont(definition);
        if (_shadowEnabled) {
            createShadowSpriteForSystemFont(definition);
        }
    }
    drawUnderlines();
    // If alignText reports that it could not finish, the label stays dirty and the next visit or
    // size query tries again.
    if (updateFinished) {
        _contentDirty = false;
    }
}

// First half of an atlas rebuild: lets go of the textures, batches and the atlas reference.
// _fontAtlas itself keeps its value, because onResetFontAtlas compares it with the atlas named in
// its event.
void Label::onPurgeFontAtlas(FontAtlas* atlas) {
    if (!_fontAtlas || _currentLabelType != LabelType::TRUE_TYPE || _fontAtlas != atlas) {
        return;
    }
    for (auto& entry : _letters) {
        entry.second->setTexture(nullptr);
    }
    for (SpriteBatchNode* batch : _batchNodes) {
        batch->release();
    }
    _batchNodes.clear();
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
}

void Label::onResetFontAtlas(FontAtlas* atlas) {
    if (!_fontAtlas || _currentLabelType != LabelType::TRUE_TYPE || _fontAtlas != atlas) {
        return;
    }
    // The reference was given back on the purge.
    _fontAtlas = nullptr;
    // setFontAtlas takes the line height from the new atlas, so a height set by the caller is
    // saved here and put back below, unless loading failed and the label was reset.
    const float lineHeight = _lineHeight;
    setTTFConfig(*_fontConfig);
    if (_currentLabelType != LabelType::SYSTEM_FONT && lineHeight != _lineHeight) {
        setLineHeight(lineHeight);
    }
    // The indices are copied first because getLetter may insert into _letters, which could
    // invalidate an iterator over it.
    std::vector<int> indices;
    indices.reserve(_letters.size());
    for (auto& entry : _letters) {
        indices.push_back(entry.first);
    }
    for (int index : indices) {
        getLetter(index);
    }
}

} // namespace engine
