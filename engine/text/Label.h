/*
 * Declares a text node that draws from a shared glyph atlas or from one platform-rendered image,
 * and the sprite type that exposes single glyphs. Setters change stored settings and raise dirty
 * flags; updateContent turns these into letter records, line offsets and quads, or into a text
 * sprite with an optional shadow sprite. Size queries and getLetter run that update first, while
 * plain getters return whatever the last update left. References to engine objects are counted by
 * hand, so the pointer members differ in whether the label owns them.
 */
#pragma once

#include "engine/foundation/FontDefinition.h"
#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/QuadCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/LabelProtocol.h"
#include "engine/scene/Node.h"
#include "engine/scene/Sprite.h"
#include "engine/text/TTFConfig.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

// Used here only through pointers and references, so declarations are enough and the full headers
// stay in the source file.
class DrawNode;
class EventListenerCustom;
class FontAtlas;
class GLProgram;
class Renderer;
class SpriteBatchNode;
struct LetterDefinition;

// Decides which font source is active and how a size change is carried out. It is set before the
// atlas is swapped, and a failed font load returns it to SYSTEM_FONT.
enum class LabelType : int32_t { TRUE_TYPE = 0, BITMAP_FONT = 1, CHAR_MAP = 2, SYSTEM_FONT = 3 };

// The label holds one current effect in _currLabelEffect. Bold, strikethrough, shadow and
// underline also have members of their own, so they can be present alongside it.
enum class LabelEffect : int32_t {
    NORMAL = 0,
    OUTLINE = 1,
    SHADOW = 2,
    GLOW = 3,
    ITALICS = 4,
    BOLD = 5,
    UNDERLINE = 6,
    STRIKETHROUGH = 7,
    ALL = 8,
};

// One glyph of a label as a sprite of its own, for moving or colouring single
// letters. It never draws itself: it rewrites its quad in the page's batch.
class LabelLetter : public Sprite {
public:
    // Both factories return an autoreleased letter, or null on failure, with the underlying node
    // hidden.
    static LabelLetter* create();
    static LabelLetter* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);

    // Hides or shows the letter's quad (alpha 0) without touching the node's
    // own visibility.
    void setVisible(bool visible) override;
    // Reports the letter's own flag; the underlying Sprite flag is false from creation on.
    bool isVisible() const override { return _letterVisible; }
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Sprite::draw;
    void updateTransform() override;

protected:
    LabelLetter();
    // Applies colour, opacity and the visible flag to the quad in one place.
    void updateColor() override;

    bool _letterVisible = true;
};

// The engine's text node. TrueType, bitmap-font and character-map labels draw
// one quad per letter from a shared glyph atlas; system-font labels show the
// whole text rendered by the platform into one texture. Setters only mark the
// label dirty: layout runs on the next visit, size query or letter request.
class Label : public Node, public LabelProtocol, public BlendProtocol {
public:
    // SHRINK reduces the font size to fit and is refused for character maps. RESIZE_HEIGHT holds
    // the height at 0 and forces wrapping on, so later heights and enableWrap calls have no effect
    // in that mode.
    enum class Overflow : int32_t { NONE = 0, CLAMP = 1, SHRINK = 2, RESIZE_HEIGHT = 3 };

    // Layout result for one character of the text. The position is the glyph's upper left corner
    // before the line's horizontal offset and the common _letterOffsetY are added; getLetter adds
    // both. An atlasIndex of -1 means there is no quad, and lineIndex selects the entry in
    // _linesOffsetX.
    struct LetterInfo {
        char32_t utf32Char = 0;
        bool valid = false;
        float positionX = 0.0f;
        float positionY = 0.0f;
        int atlasIndex = -1;
        int lineIndex = 0;
    };

    static Label* create();
    // Always goes through the setters, so the returned label is dirty rather than rendered; no
    // check is made that the font exists.
    static Label* createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                       const Size& dimensions = Size::ZERO,
                                       TextHAlignment hAlignment = TextHAlignment::LEFT,
                                       TextVAlignment vAlignment = TextVAlignment::TOP);
    // Null when the font file does not exist; a label reset to an empty system-font
    // label when the file gives no atlas.
    static Label* createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                                const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                                TextVAlignment vAlignment = TextVAlignment::TOP);
    // Takes the font path from the config and returns null when that file is missing. A
    // maxLineWidth of 0 is the value a fresh label already has.
    static Label* createWithTTF(const TTFConfig& ttfConfig, const std::string& text,
                                TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0);
    // Null when the font gives no atlas, which also holds for the character-map factories below.
    static Label* createWithBMFont(const std::string& bmfontPath, const std::string& text,
                                   TextHAlignment hAlignment = TextHAlignment::LEFT, int maxLineWidth = 0,
                                   const Vec2& imageOffset = Vec2::ZERO);
    static Label* createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    static Label* createWithCharMap(const std::string& plistFile);

    ~Label() override;

    bool initWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                     const Size& dimensions = Size::ZERO, TextHAlignment hAlignment = TextHAlignment::LEFT,
                     TextVAlignment vAlignment = TextVAlignment::TOP);

    // --- fonts ------------------------------------------------------------
    virtual bool setTTFConfig(const TTFConfig& ttfConfig);
    // The reference points into a record that is replaced when the label is reset, so copy it if
    // it must outlive a font change.
    virtual const TTFConfig& getTTFConfig() const { return *_fontConfig; }
    // A fontSize of 0 selects the font's nominal size divided by the content scale.
    virtual bool setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset = Vec2::ZERO,
                                   float fontSize = 0.0f);
    const std::string& getBMFontFilePath() const { return _bmFontPath; }
    void setBMFontSize(float fontSize);
    // Stays at -1 until a bitmap font has been loaded.
    float getBMFontSize() const { return _bmFontSize; }
    virtual bool setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap);
    virtual bool setCharMap(const std::string& plistFile);
    virtual void setSystemFontName(const std::string& font);
    virtual const std::string& getSystemFontName() const { return _systemFont; }
    virtual void setSystemFontSize(float fontSize);
    virtual float getSystemFontSize() const { return _systemFontSize; }
    // Raises the flag without changing the label type. On a label that has an atlas, the next
    // updateContent releases that atlas.
    virtual void requestSystemFontRefresh() { _systemFontDirty = true; }
    virtual void setFontFilePath(const std::string& path);
    const std::string& getFontFilePath() const { return _fontFilePath; }

    // --- text ---------------------------------------------------------------
    void setString(const std::string& text) override;
    // Returns the UTF-8 text as it was set; getStringLength counts code points and can therefore
    // be smaller than this string's length.
    const std::string& getString() const override { return _utf8Text; }
    int getStringNumLines();
    int getStringLength();

    // --- colour and effects (switched on and off at any time) ---------------
    virtual void setTextColor(const Color4B& color);
    const Color4B& getTextColor() const { return _textColor; }
    virtual void enableShadow(const Color4B& shadowColor = Color4B(0, 0, 0, 255), const Size& offset = Size(2, -2),
                              int blurRadius = 0);
    virtual void enableOutline(const Color4B& outlineColor, int outlineSize = -1);
    virtual void enableGlow(const Color4B& glowColor);
    void enableItalics();
    void enableBold();
    void enableUnderline();
    void enableStrikethrough();
    virtual void disableEffect();
    virtual void disableEffect(LabelEffect effect);

    bool isShadowEnabled() const { return _shadowEnabled; }
    Size getShadowOffset() const { return _shadowOffset; }
    Color4F getShadowColor() const { return _shadowColor4F; }
    LabelEffect getLabelEffectType() const { return _currLabelEffect; }
    Color4F getEffectColor() const { return _effectColorF; }
    float getOutlineSize() const { return _outlineSize; }
    bool isBold() const { return _boldEnabled; }
    bool isStrikethrough() const { return _strikethroughEnabled; }
    // Null when there is no underline node, and again after the node is removed as a child.
    DrawNode* getUnderlineNode() const { return _underlineNode; }
    float getAdditionalKerning() const { return _additionalKerning; }

    // --- box and layout -------------------------------------------------------
    void setAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    void setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment);
    TextHAlignment getTextAlignment() const { return _hAlignment; }
    void setHorizontalAlignment(TextHAlignment hAlignment) { setAlignment(hAlignment, _vAlignment); }
    TextHAlignment getHorizontalAlignment() const { return _hAlignment; }
    void setVerticalAlignment(TextVAlignment vAlignment) { setAlignment(_hAlignment, vAlignment); }
    TextVAlignment getVerticalAlignment() const { return _vAlignment; }
    void setLineBreakWithoutSpace(bool breakWithoutSpace);
    void setMaxLineWidth(float maxLineWidth);
    float getMaxLineWidth() const { return _maxLineWidth; }
    // Goes through setDimensions, so the width also becomes the wrap width and replaces any
    // earlier maximum line width.
    void setWidth(float width) { setDimensions(width, _labelHeight); }
    float getWidth() const { return _labelWidth; }
    // Has no effect under RESIZE_HEIGHT, where setDimensions turns the height into 0.
    void setHeight(float height) { setDimensions(_labelWidth, height); }
    float getHeight() const { return _labelHeight; }
    void setDimensions(float width, float height);
    const Size& getDimensions() const { return _labelDimensions; }
    void setLineHeight(float height);
    // The height after bitmap-font scaling: a line height of 40 at scale 0.5 gives 20. It is 0
    // while a text sprite is in use.
    float getLineHeight() const;
    float getLineSpacing() const { return _lineSpacing; }
    void enableWrap(bool enable);
    bool isWrapEnabled() const { return _enableWrap; }
    void setOverflow(Overflow overflow);
    Overflow getOverflow() const { return _overflow; }
    float getRenderingFontSize();

    // --- letters ----------------------------------------------------------------
    // The sprite of one letter, made on first request; null for system-font
    // labels, indices outside the text and letters without a quad.
    virtual Sprite* getLetter(int letterIndex);
    // These layout getters do not start an update. After a change they show the previous layout
    // until a visit, a size query or getLetter has run.
    const std::vector<LetterInfo>& getLetterInfos() const { return _lettersInfo; }
    const std::vector<float>& getLineWidths() const { return _linesWidth; }
    const std::vector<float>& getLineOffsets() const { return _linesOffsetX; }
    float getLetterOffsetY() const { return _letterOffsetY; }

    // --- system font --------------------------------------------------------------
    virtual void setFontDefinition(const FontDefinition& textDefinition);
    FontDefinition getFontDefinition() const;
    // Null for atlas labels and before the first update. updateContent releases both sprites and
    // builds new ones, so callers should not hold on to these pointers.
    Sprite* getTextSprite() const { return _textSprite; }
    Sprite* getShadowSprite() const { return _shadowNode; }

    LabelType getLabelType() const { return _currentLabelType; }
    FontAtlas* getFontAtlas() const { return _fontAtlas; }
    // Indexed by the texture ID of a letter definition, in step with the atlas pages. The label
    // holds a reference on each, and the list is emptied when the atlas changes.
    const std::vector<SpriteBatchNode*>& getBatchNodes() const { return _batchNodes; }
    bool isContentDirty() const { return _contentDirty; }
    Texture2D* getTexture() const;
    // The three locations are -1 after a reset.
    GLint getUniformLocationEffectColor() const { return _uniformEffectColor; }
    GLint getUniformLocationEffectType() const { return _uniformEffectType; }
    GLint getUniformLocationTextColor() const { return _uniformTextColor; }

    // --- blending ---------------------------------------------------------------
    void setBlendFunc(const BlendFunc& blendFunc) override;
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    // --- node overrides -------------------------------------------------------------
    bool isOpacityModifyRGB() const override { return _isOpacityModifyRGB; }
    void setOpacityModifyRGB(bool isOpacityModifyRGB) override;
    void updateDisplayedColor(const Color3B& parentColor) override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    std::string getDescription() const override;
    const Size& getContentSize() const override;
    Rect getBoundingBox() const override;
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Node::visit;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    void setCameraMask(unsigned short mask, bool applyChildren = true) override;
    using Node::removeChild;
    // The child-removal overrides keep _letters and _underlineNode in step with the node's
    // children; without them getLetter could return a removed sprite.
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void setGlobalZOrder(float globalZOrder) override;

    // Rebuilds the layout or the system-font texture now.
    virtual void updateContent();
    // A null atlas is accepted and leaves the label without one. The label takes its own reference
    // on the atlas it is given.
    virtual void setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled = false, bool useA8Shader = false);
    // Returning false keeps the content dirty, so updateContent is run again at the next
    // opportunity.
    virtual bool alignText();
    virtual void updateShaderProgram();

protected:
    // Protected, so that labels are made through the factories, which also put them under
    // autorelease.
    Label(TextHAlignment hAlignment = TextHAlignment::LEFT, TextVAlignment vAlignment = TextVAlignment::TOP);

    struct LetterDefinitionSnapshot;

    void reset();
    bool setTTFConfigInternal(const TTFConfig& ttfConfig);
    void setBMFontSizeInternal(float fontSize);
    // Goes back to _originalFontSize, for instance when the box of a SHRINK label changes.
    void restoreFontSize();
    void updateBMFontScale();
    void scaleFontSizeDown(float fontSize);
    void rescaleWithBaseFontSize();
    bool isVerticalClamp();
    bool isHorizontalClamp();
    template <typename Test> void shrinkLabelToContentSize(const Test& test);

    // Layout.
    using TokenLength = int (Label::*)(const std::u32string&, int, int);
    // getFirstCharLen and getFirstWordLen both match the TokenLength signature, so either can be
    // passed as the rule that measures the next token.
    bool multilineTextWrap(TokenLength nextTokenLen);
    bool multilineTextWrapByWord();
    bool multilineTextWrapByChar();
    bool wrapText();
    int getFirstCharLen(const std::u32string& utf32Text, int startIndex, int textLen);
    int getFirstWordLen(const std::u32string& utf32Text, int startIndex, int textLen);
    void computeAlignmentOffset();
    bool computeHorizontalKernings(const std::u32string& stringToRender);
    bool updateQuads();
    void updateLabelLetters();
    void updateLetterSpriteScale(Sprite* sprite);
    void recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex);
    void recordPlaceholderInfo(int letterIndex, char32_t utf32Char);
    // Returns false when there is no usable definition; out should be read only after a true
    // result.
    bool letterDefinitionFor(char32_t utf32Char, LetterDefinition& out) const;

    // Drawing.
    void createSpriteForSystemFont(const FontDefinition& fontDef);
    void createShadowSpriteForSystemFont(const FontDefinition& fontDef);
    void drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags);
    void onDraw(const Mat4& transform, bool transformUpdated);
    void onDrawShadow(GLProgram* glProgram, const Color4F& shadowColor);
    void drawAllBatchQuads();
    void drawUnderlines();
    void updateColor() override;
    // Safe to repeat, since it empties the batch list and nulls the atlas pointer.
    void releaseAtlasAndBatches();
    void onPurgeFontAtlas(FontAtlas* atlas);
    void onResetFontAtlas(FontAtlas* atlas);

    LabelType _currentLabelType = LabelType::SYSTEM_FONT;
    // Set by changes to text, box or font, and cleared by updateContent once the layout has
    // finished.
    bool _contentDirty = false;
    // The same text as _utf8Text in code points; letter indices refer to positions in this string.
    std::u32string _utf32Text;
    std::string _utf8Text;
    std::string _fontFilePath;
    int _numberOfLines = 0;
    std::string _bmFontPath;
    // Not null once the constructor has run reset, which is why getTTFConfig dereferences it
    // unchecked.
    std::unique_ptr<TTFConfig> _fontConfig;
    float _outlineSize = 0.0f;

    // Means that the label is to be drawn with a system font and that an atlas still held must go
    // at the next update. Choosing a new atlas clears it.
    bool _systemFontDirty = false;
    std::string _systemFont = "Helvetica";
    float _systemFontSize = 12.0f;
    // The text and shadow sprites are owned references, freed by releaseSprite and not through the
    // child list.
    Sprite* _textSprite = nullptr;
    Sprite* _shadowNode = nullptr;

    // Counted reference. Between an atlas purge and the following reset it has already been given
    // back, and the pointer serves only for comparison.
    FontAtlas* _fontAtlas = nullptr;
    std::vector<SpriteBatchNode*> _batchNodes;
    std::vector<LetterInfo> _lettersInfo;

    Sprite* _reusedLetter = nullptr;
    Rect _reusedRect;
    int _lengthOfString = 0;

    float _lineHeight = 0.0f;
    float _lineSpacing = 0.0f;
    float _additionalKerning = 0.0f;
    std::unique_ptr<int[]> _horizontalKernings;
    bool _lineBreakWithoutSpaces = false;
    // Equals _labelWidth after setDimensions. A separate limit can be set only while _labelWidth
    // is 0.
    float _maxLineWidth = 0.0f;
    Size _labelDimensions;
    float _labelWidth = 0.0f;
    float _labelHeight = 0.0f;
    TextHAlignment _hAlignment = TextHAlignment::LEFT;
    TextVAlignment _vAlignment = TextVAlignment::TOP;

    float _textDesiredHeight = 0.0f;
    std::vector<float> _linesWidth;
    // One horizontal shift per line, looked up by LetterInfo::lineIndex; getLetter uses 0 for a
    // line beyond the end.
    std::vector<float> _linesOffsetX;
    float _letterOffsetY = 0.0f;
    float _tailoredTopY = 0.0f;
    float _tailoredBottomY = 0.0f;

    LabelEffect _currLabelEffect = LabelEffect::NORMAL;
    Color4F _effectColorF{0.0f, 0.0f, 0.0f, 1.0f};
    Color4B _textColor{255, 255, 255, 255};
    Color4F _textColorF{1.0f, 1.0f, 1.0f, 1.0f};

    QuadCommand _quadCommand;
    CustomCommand _customCommand;
    Mat4 _drawTransform;
    bool _drawTransformUpdated = false;
    Mat4 _shadowTransform;
    GLint _uniformEffectColor = -1;
    GLint _uniformEffectType = -1;
    GLint _uniformTextColor = -1;
    bool _useDistanceField = false;
    bool _useA8Shader = false;

    bool _shadowDirty = false;
    bool _shadowEnabled = false;
    Size _shadowOffset;
    Color4F _shadowColor4F{0.0f, 0.0f, 0.0f, 0.0f};
    Color3B _shadowColor3B{0, 0, 0};
    uint8_t _shadowOpacity = 0;

    bool _blendFuncDirty = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    bool _insideBounds = true;
    bool _isOpacityModifyRGB = false;

    // Maps a text index to its letter sprite. The pointers are not owned, as the sprites live as
    // children of the label, so an entry must go when its child does.
    std::unordered_map<int, Sprite*> _letters;

    // Both listeners are retained by the label and call back into it, so they are unregistered
    // before being released in the destructor.
    EventListenerCustom* _purgeTextureListener = nullptr;
    EventListenerCustom* _resetTextureListener = nullptr;

    bool _enableWrap = true;
    float _bmFontSize = -1.0f;
    // Multiplies glyph sizes and the line height of bitmap fonts; 1 leaves them as they are.
    float _bmfontScale = 1.0f;
    Overflow _overflow = Overflow::NONE;
    // The size the caller asked for, kept apart from the size in use so that shrinking can be
    // undone. It is 0 until a size has been set, and setDimensions then skips the restore.
    float _originalFontSize = 0.0f;
    bool _boldEnabled = false;
    // Not owned: it is a child of the label, and the pointer is cleared when the child is removed.
    DrawNode* _underlineNode = nullptr;
    bool _strikethroughEnabled = false;
};

} // namespace engine
