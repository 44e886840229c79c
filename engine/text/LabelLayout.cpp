// Line breaking, alignment, quads and overflow of atlas labels.

#include "engine/renderer/EngineServices.h"
#include "engine/text/Label.h"

#include "engine/foundation/StringUtils.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/text/Font.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFNT.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// Font sizes closer to zero than this count as zero, both when letter sprites are scaled and when
// a bitmap font is set to a smaller size.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr char32_t kNewLine = 10;
constexpr char32_t kCarriageReturn = 13;
constexpr char32_t kBackspace = 8;
constexpr char32_t kNoBreakSpace = 0x00A0;

// Read afresh on each call. Advances and offsets are divided by it to get label coordinates, while
// glyph widths and heights are used undivided.
float contentScale() {
    return services().contentScale;
}

} // namespace

bool Label::letterDefinitionFor(char32_t utf32Char, LetterDefinition& out) const {
    // A no-break space is measured and drawn as a space.
    return _fontAtlas->getLetterDefinitionForChar(utf32Char == kNoBreakSpace ? U' ' : utf32Char, out);
}

// The steps depend on each other: wrapText fills the line widths and the content size,
// computeAlignmentOffset needs both, and updateQuads needs the offsets. A false result means the
// pass stopped before updateLabelLetters and updateColor because the text had to shrink to fit the
// width.
bool Label::alignText() {
    if (!_fontAtlas || _utf32Text.empty()) {
        setContentSize(Size::ZERO);
        return true;
    }
    // Comes before the pages are counted and before the first glyph lookup, so both work on the
    // definitions prepared for this text.
    _fontAtlas->prepareLetterDefinitions(_utf32Text);

    const auto& textures = _fontAtlas->getTextures();
    const auto pages = static_cast<ssize_t>(textures.size());
    // Starts at the number of nodes already held, so existing nodes stay and only further pages
    // get one: with 2 nodes and 3 pages, only page 2 is handled. A node's place in _batchNodes has
    // to equal its page number, because updateQuads indexes the vector by textureID.
    for (auto index = static_cast<ssize_t>(_batchNodes.size()); index < pages; ++index) {
        auto found = textures.find(index);
        SpriteBatchNode* batch = found == textures.end() ? nullptr : SpriteBatchNode::create(found->second);
        if (batch) {
            _isOpacityModifyRGB = batch->getTexture()->hasPremultipliedAlpha();
            _blendFunc = batch->getBlendFunc();
            batch->setAnchorPoint(Vec2(0.0f, 1.0f));
            batch->setPosition(Vec2::ZERO);
            // The vector holds plain pointers, so the label takes its own reference to keep the
            // node alive after the autorelease pool drains.
            batch->retain();
            _batchNodes.push_back(batch);
        }
    }
    if (_batchNodes.empty()) {
        return true;
    }
    // With a single page every quad lands in the same atlas, so the text length is an upper bound
    // for the space needed.
    if (_batchNodes.size() == 1) {
        _batchNodes[0]->reserveCapacity(static_cast<ssize_t>(_utf32Text.length()));
    }
    _reusedLetter->setBatchNode(_batchNodes[0]);

    // multilineTextWrap appends to _linesWidth, so widths left from an earlier pass would shift
    // every line's alignment.
    _lengthOfString = 0;
    _textDesiredHeight = 0.0f;
    _linesWidth.clear();
    wrapText();
    computeAlignmentOffset();

    // Height is settled first, by wrapping alone. Width is checked later by updateQuads, which
    // sees each letter with its alignment offset.
    if (_overflow == Overflow::SHRINK && getRenderingFontSize() > 0.0f && isVerticalClamp()) {
        shrinkLabelToContentSize([this] { return isVerticalClamp(); });
    }
    if (!updateQuads()) {
        if (_overflow == Overflow::SHRINK) {
            shrinkLabelToContentSize([this] { return isHorizontalClamp(); });
        }
        return false;
    }
    // Follows updateQuads because the letter sprites copy the atlasIndex values it stores.
    updateLabelLetters();
    updateColor();
    return true;
}

// Words stay together only when there is a positive maximum width and _lineBreakWithoutSpaces is
// off. Otherwise each character is its own token and a line may break before nearly any letter.
bool Label::wrapText() {
    if (_maxLineWidth > 0.0f && !_lineBreakWithoutSpaces) {
        return multilineTextWrapByWord();
    }
    return multilineTextWrapByChar();
}

bool Label::multilineTextWrapByWord() {
    return multilineTextWrap(&Label::getFirstWordLen);
}

bool Label::multilineTextWrapByChar() {
    return multilineTextWrap(&Label::getFirstCharLen);
}

// The unused parameters are there to match the TokenLength signature that multilineTextWrap calls
// through.
int Label::getFirstCharLen(const std::u32string& utf32Text, int startIndex, int textLen) {
    (void)utf32Text;
    (void)startIndex;
    (void)textLen;
    return 1;
}

// Gives the length of the token at startIndex; textLen is the end of the whole text, not a count
// from startIndex. For "ab cd" the calls at 0, 2 and 3 give 2, 1 and 2, the space being a token of
// its own.
int Label::getFirstWordLen(const std::u32string& utf32Text, int startIndex, int textLen) {
    const float factor = contentScale();
    int len = 0;
    int nextLetterX = 0;
    LetterDefinition letterDef;
    for (int index = startIndex; index < textLen; ++index) {
        const char32_t character = utf32Text[index];
        // The non-breaking test outranks the other two, so a space that must not break stays
        // inside its word. A CJK character ends the word before it and then forms its own token,
        // which lets lines break between such characters.
        if (character == kNewLine ||
            (!StringUtils::isUnicodeNonBreaking(character) &&
             (StringUtils::isUnicodeSpace(character) || StringUtils::isCJKUnicode(character)))) {
            break;
        }
        if (!letterDefinitionFor(character, letterDef)) {
            break;
        }
        if (_maxLineWidth > 0.0f) {
            // Measured as if the word began a line. A word wider than a full line is cut after the
            // last letter that fits, and the rest becomes the next token.
            const float letterX = (nextLetterX + letterDef.offsetX * _bmfontScale) / factor;
            if (letterX + letterDef.width * _bmfontScale > _maxLineWidth) {
                break;
            }
        }
        // The pen is an integer here, so the fraction is dropped after each letter: 10.6 becomes
        // 10. Final positions come from multilineTextWrap, which keeps floats.
        nextLetterX = static_cast<int>(nextLetterX + letterDef.xAdvance * _bmfontScale + _additionalKerning);
        ++len;
    }
    // The caller moves on by this length, so zero would keep it on the same character forever. A
    // space, a CJK character or a missing glyph therefore counts as one.
    if (len == 0 && textLen != 0) {
        return 1;
    }
    return len;
}

// Places letters token by token with y starting at 0 and going down. The pen is kept in undivided
// units, and letter positions and line widths are divided by the content scale. It sets the line
// count, the text height and the content size that alignment and clipping rely on.
bool Label::multilineTextWrap(TokenLength nextTokenLen) {
    const int textLen = getStringLength();
    int lineIndex = 0;
    float nextTokenX = 0.0f;
    float nextTokenY = 0.0f;
    float longestLine = 0.0f;
    float letterRight = 0.0f;
    const float factor = contentScale();
    const float lineSpacing = _lineSpacing * factor;
    float highestY = 0.0f;
    float lowestY = 0.0f;
    // Lives outside the token loop because a marker and the letter it affects can be separate
    // tokens, as they are when wrapping by character.
    bool nextChangeSize = true;
    // Has to run before the scale is copied on the next line, or the pass would use the scale of
    // an earlier font size.
    updateBMFontScale();
    const float scale = _bmfontScale;
    LetterDefinition letterDef;
    Vec2 letterPosition;

    // The index moves only when a token is accepted, so a token that did not fit is measured again
    // on the next line.
    for (int index = 0; index < textLen;) {
        const char32_t character = _utf32Text[index];
        if (character == kNewLine) {
            _linesWidth.push_back(letterRight);
            letterRight = 0.0f;
            ++lineIndex;
            nextTokenX = 0.0f;
            nextTokenY -= _lineHeight * scale + lineSpacing;
            // Characters that draw nothing still take an entry, which keeps positions in
            // _lettersInfo equal to positions in the text.
            recordPlaceholderInfo(index, character);
            ++index;
            continue;
        }

        const int tokenLen = (this->*nextTokenLen)(_utf32Text, index, textLen);
        float tokenHighestY = highestY;
        const float tokenLowestY = lowestY;
        float tokenRight = letterRight;
        float nextLetterX = nextTokenX;
        bool newLine = false;
        for (int tmp = 0; tmp < tokenLen; ++tmp) {
            const int letterIndex = index + tmp;
            const char32_t letterChar = _utf32Text[letterIndex];
            if (letterChar == kCarriageReturn) {
                recordPlaceholderInfo(letterIndex, letterChar);
                continue;
            }
            // A backspace marker: the next letter neither advances nor wraps.
            if (letterChar == kBackspace) {
                recordPlaceholderInfo(letterIndex, letterChar);
                nextChangeSize = false;
                continue;
            }
            if (!letterDefinitionFor(letterChar, letterDef)) {
                recordPlaceholderInfo(letterIndex, letterChar);
                continue;
            }

            const float letterX = (nextLetterX + letterDef.offsetX * scale) / factor;
            // A token at the start of a line is never wrapped, since moving it down would not help
            // and would repeat endlessly. With a limit of 100, a letter at 90 that is 12 wide
            // reaches 102 and sends its whole token down. Spaces may hang over the edge.
            if (_enableWrap && _maxLineWidth > 0.0f && nextTokenX > 0.0f &&
                letterX + letterDef.width * scale > _maxLineWidth && !StringUtils::isUnicodeSpace(letterChar) &&
                nextChangeSize) {
                _linesWidth.push_back(letterRight);
                letterRight = 0.0f;
                ++lineIndex;
                nextTokenX = 0.0f;
                nextTokenY -= _lineHeight * scale + lineSpacing;
                newLine = true;
                break;
            }
            letterPosition.x = letterX;
            // This is the letter's top edge; a positive offsetY lowers it, and subtracting the
            // height gives its bottom.
            letterPosition.y = (nextTokenY - letterDef.offsetY * scale) / factor;
            recordLetterInfo(letterPosition, letterChar, letterIndex, lineIndex);

            if (nextChangeSize) {
                float advance = letterDef.xAdvance * scale + _additionalKerning;
                // Entry letterIndex + 1 holds the kerning between this letter and the next, so the
                // last letter has none to read.
                if (_horizontalKernings && letterIndex < textLen - 1) {
                    advance += static_cast<float>(_horizontalKernings[letterIndex + 1]);
                }
                nextLetterX += advance;
                tokenRight = nextLetterX / factor;
            }
            nextChangeSize = true;

            tokenHighestY = std::max(tokenHighestY, letterPosition.y);
            lowestY = std::min(lowestY, letterPosition.y - letterDef.height * scale);
        }
        if (newLine) {
            // The token starts again on the new line.
            lowestY = tokenLowestY;
            continue;
        }
        nextTokenX = nextLetterX;
        letterRight = tokenRight;
        highestY = std::max(highestY, tokenHighestY);
        longestLine = std::max(longestLine, letterRight);
        index += tokenLen;
    }

    // The last line has no break to close it, so its width is stored here. That leaves exactly one
    // width per line, including a zero for an empty line after a final newline.
    _linesWidth.push_back(letterRight);
    _numberOfLines = lineIndex + 1;
    // Spacing lies only between lines: 3 lines of height 20 with spacing 2 give 64 at scale 1. The
    // spacing is added undivided because it is already in label units.
    _textDesiredHeight = (_numberOfLines * _lineHeight * scale) / factor;
    if (_numberOfLines > 1) {
        _textDesiredHeight += (_numberOfLines - 1) * _lineSpacing;
    }

    // A positive label width or height is kept as the size; otherwise that side follows the text.
    Size contentSize(_labelWidth, _labelHeight);
    if (_labelWidth <= 0.0f) {
        contentSize.width = longestLine;
    }
    if (_labelHeight <= 0.0f) {
        contentSize.height = _textDesiredHeight;
    }
    setContentSize(contentSize);

    // Sets the vertical band that updateQuads clips to, widened for glyphs that reach beyond their
    // lines. With height 40 and a highest top of 3 it ends at 43; with a text height of 40 and a
    // lowest bottom of -45 it starts at -5.
    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0.0f;
    if (highestY > 0.0f) {
        _tailoredTopY = contentSize.height + highestY;
    }
    if (lowestY < -_textDesiredHeight) {
        _tailoredBottomY = _textDesiredHeight + lowestY;
    }
    return true;
}

// The vector only grows here, so entries from a longer earlier text can remain; readers stop at
// _lengthOfString. An atlasIndex of -1 means no quad until updateQuads assigns one.
void Label::recordLetterInfo(const Vec2& point, char32_t utf32Char, int letterIndex, int lineIndex) {
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[letterIndex];
    info.lineIndex = lineIndex;
    info.utf32Char = utf32Char;
    info.positionX = point.x;
    info.positionY = point.y;
    info.atlasIndex = -1;
    LetterDefinition letterDef;
    info.valid = letterDefinitionFor(utf32Char, letterDef);
}

// Leaves the entry's old position and line in place; clearing valid is what makes updateQuads and
// isHorizontalClamp pass over it.
void Label::recordPlaceholderInfo(int letterIndex, char32_t utf32Char) {
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    _lettersInfo[letterIndex].utf32Char = utf32Char;
    _lettersInfo[letterIndex].valid = false;
}

// Must follow wrapping. In a width of 100, a line of 60 is moved by 20 when centred and by 40 when
// right-aligned; a line of 120 gets a negative offset and sticks out.
void Label::computeAlignmentOffset() {
    _linesOffsetX.clear();
    const float width = _contentSize.width;
    switch (_hAlignment) {
    case TextHAlignment::CENTER:
        for (float lineWidth : _linesWidth) {
            _linesOffsetX.push_back((width - lineWidth) / 2.0f);
        }
        break;
    case TextHAlignment::RIGHT:
        for (float lineWidth : _linesWidth) {
            _linesOffsetX.push_back(width - lineWidth);
        }
        break;
    default:
        // Left, and any stored number that names no alignment: every line
        // needs an offset for the passes below.
        _linesOffsetX.assign(static_cast<size_t>(_numberOfLines), 0.0f);
        break;
    }
    // This is the height of the text's top edge, to which the zero or negative line positions are
    // added. For a content height of 100 and a text height of 40 it is 70 centred, 40 at the
    // bottom and 100 at the top.
    switch (_vAlignment) {
    case TextVAlignment::CENTER:
        _letterOffsetY = (_contentSize.height + _textDesiredHeight) / 2.0f;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textDesiredHeight;
        break;
    default:
        _letterOffsetY = _contentSize.height;
        break;
    }
}

bool Label::computeHorizontalKernings(const std::u32string& stringToRender) {
    _horizontalKernings.reset();
    int letterCount = 0;
    _horizontalKernings.reset(_fontAtlas->getFont()->getHorizontalKerningForTextUTF32(stringToRender, letterCount));
    // Entry i + 1 kerns letters i and i + 1 here; bitmap fonts give that pair
    // at entry i, so theirs move up one place.
    if (_horizontalKernings && _currentLabelType == LabelType::BITMAP_FONT && letterCount > 0) {
        // Runs from the end so that each value is read before it is overwritten: a, b, c becomes
        // 0, a, b.
        for (int i = letterCount - 1; i > 0; --i) {
            _horizontalKernings[i] = _horizontalKernings[i - 1];
        }
        _horizontalKernings[0] = 0;
    }
    return _horizontalKernings != nullptr;
}

// Rebuilds the quads from the recorded letters, using one shared sprite as the template. It
// returns false only in SHRINK mode, when a letter falls outside the width, and the quads are then
// incomplete.
bool Label::updateQuads() {
    for (SpriteBatchNode* batch : _batchNodes) {
        batch->getTextureAtlas()->removeAllQuads();
    }
    LetterDefinition letterDef;
    const float scale = _bmfontScale;
    for (int index = 0; index < _lengthOfString && index < static_cast<int>(_lettersInfo.size()); ++index) {
        LetterInfo& info = _lettersInfo[index];
        if (!info.valid || !letterDefinitionFor(info.utf32Char, letterDef)) {
            continue;
        }
        if (letterDef.textureID < 0 || letterDef.textureID >= static_cast<int>(_batchNodes.size())) {
            continue;
        }
        _reusedRect.size.height = letterDef.height;
        _reusedRect.size.width = letterDef.width;
        _reusedRect.origin.x = letterDef.U;
        _reusedRect.origin.y = letterDef.V;

        const float lineOffset =
            info.lineIndex < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[info.lineIndex] : 0.0f;
        float py = info.positionY + _letterOffsetY;
        if (_labelHeight > 0.0f) {
            // Cuts the part above the band and moves the texture origin down by as much, so the
            // rest is not squashed. With a top of 40, a letter at 45 loses 5 from its height and
            // is drawn at 40.
            if (py > _tailoredTopY) {
                const float clipTop = py - _tailoredTopY;
                _reusedRect.origin.y += clipTop;
                _reusedRect.size.height -= clipTop;
                py -= clipTop;
            }
            // The texture origin stays put here, since only the lower part goes. A letter wholly
            // below the band ends with height 0 and makes no quad.
            if (py - letterDef.height * scale < _tailoredBottomY) {
                _reusedRect.size.height = py < _tailoredBottomY ? 0.0f : (py - _tailoredBottomY);
            }
        }

        const float lineWidth =
            info.lineIndex < static_cast<int>(_linesWidth.size()) ? _linesWidth[info.lineIndex] : 0.0f;
        if (_labelWidth > 0.0f) {
            // The letter's middle decides, so one may stick out by up to half. In a width of 100,
            // a letter 20 wide at 88 stays and one at 92 is outside.
            const float px = info.positionX + letterDef.width / 2.0f * scale + lineOffset;
            if (px > _contentSize.width || px < 0.0f) {
                if (!_enableWrap || lineWidth > _contentSize.width) {
                    if (_overflow == Overflow::CLAMP) {
                        _reusedRect.size.width = 0.0f;
                    } else if (_overflow == Overflow::SHRINK) {
                        // Shrinking is requested only when the content is wider than the glyph; in
                        // a narrower box the letter is hidden instead.
                        if (_contentSize.width > letterDef.width) {
                            return false;
                        }
                        _reusedRect.size.width = 0.0f;
                    }
                }
            }
        }

        if (_reusedRect.size.height > 0.0f && _reusedRect.size.width > 0.0f) {
            Texture2D* page = _fontAtlas->getTexture(letterDef.textureID);
            if (page && _reusedLetter->getTexture() != page) {
                _reusedLetter->setTexture(page);
            }
            _reusedLetter->setTextureRect(_reusedRect, false, _reusedRect.size);
            _reusedLetter->setPosition(info.positionX + lineOffset, py);
            SpriteBatchNode* batch = _batchNodes[letterDef.textureID];
            // The quad goes to the end of its page's atlas, and the same index is kept so that a
            // letter sprite can refer to that quad.
            const auto atlasIndex = batch->getTextureAtlas()->getTotalQuads();
            info.atlasIndex = static_cast<int>(atlasIndex);
            updateLetterSpriteScale(_reusedLetter);
            batch->insertQuadFromSprite(_reusedLetter, atlasIndex);
        }
    }
    return true;
}

// Brings the sprites in _letters, keyed by text position, in line with the new layout.
void Label::updateLabelLetters() {
    if (_letters.empty()) {
        return;
    }
    LetterDefinition letterDef;
    for (auto it = _letters.begin(); it != _letters.end();) {
        const int letterIndex = it->first;
        auto* letter = static_cast<LabelLetter*>(it->second);
        // The iterator steps on before the erase, which would otherwise invalidate it.
        if (letterIndex >= _lengthOfString) {
            ++it;
            Node::removeChild(letter, true);
            _letters.erase(letterIndex);
            continue;
        }
        const LetterInfo& info = _lettersInfo[letterIndex];
        if (letterDefinitionFor(info.utf32Char, letterDef) && letterDef.textureID >= 0 &&
            letterDef.textureID < static_cast<int>(_batchNodes.size())) {
            const Rect uvRect(letterDef.U, letterDef.V, letterDef.width, letterDef.height);
            SpriteBatchNode* batch = _batchNodes[letterDef.textureID];
            letter->setTextureAtlas(batch->getTextureAtlas());
            letter->setTexture(_fontAtlas->getTexture(letterDef.textureID));
            if (letterDef.width <= 0.0f || letterDef.height <= 0.0f) {
                letter->setTextureAtlas(nullptr);
            } else {
                letter->setTextureRect(uvRect, false, uvRect.size);
                letter->setTextureAtlas(batch->getTextureAtlas());
                letter->setAtlasIndex(info.atlasIndex);
            }
            const float lineOffset =
                info.lineIndex < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[info.lineIndex] : 0.0f;
            // Letters are placed by their middle, hence the half width added and half height
            // subtracted; updateQuads passes the left and top edges.
            letter->setPosition(info.positionX + uvRect.size.width / 2 + lineOffset,
                                _letterOffsetY + info.positionY - uvRect.size.height / 2);
        }
        updateLetterSpriteScale(letter);
        ++it;
    }
}

void Label::updateLetterSpriteScale(Sprite* sprite) {
    if (_currentLabelType == LabelType::BITMAP_FONT && _bmFontSize > 0.0f) {
        sprite->setScale(_bmfontScale);
    } else if (std::fabs(_bmFontSize) < kEpsilon) {
        sprite->setScale(0.0f);
    } else {
        sprite->setScale(1.0f);
    }
}

void Label::updateBMFontScale() {
    _bmfontScale = 1.0f;
    if (_currentLabelType != LabelType::BITMAP_FONT || !_fontAtlas) {
        return;
    }
    auto* font = dynamic_cast<FontFNT*>(_fontAtlas->getFont());
    const int nominal = font ? font->getNominalFontSize() : 0;
    // A descriptor may give size 0: keep the glyphs as drawn.
    if (nominal > 0) {
        // With a content scale of 1, size 24 of a font drawn at 32 gives 0.75. A font that is not
        // a FontFNT keeps scale 1.
        _bmfontScale = _bmFontSize * contentScale() / static_cast<float>(nominal);
    }
}

// A label shown through _textSprite reports 0 in the default case, which keeps alignText from
// shrinking it for height.
float Label::getRenderingFontSize() {
    switch (_currentLabelType) {
    case LabelType::TRUE_TYPE:
        return _fontConfig->fontSize;
    case LabelType::SYSTEM_FONT:
        return _systemFontSize;
    case LabelType::BITMAP_FONT:
        return _bmFontSize;
    default:
        return _textSprite ? 0.0f : _lineHeight * _bmfontScale;
    }
}

// Never true when the height follows the text, because both values are then equal.
bool Label::isVerticalClamp() {
    return _textDesiredHeight > _contentSize.height;
}

// Tests letter middles from the recorded positions without building quads, so each shrink step can
// call it right after wrapping.
bool Label::isHorizontalClamp() {
    LetterDefinition letterDef;
    for (int index = 0; index < _lengthOfString && index < static_cast<int>(_lettersInfo.size()); ++index) {
        const LetterInfo& info = _lettersInfo[index];
        if (!info.valid || !letterDefinitionFor(info.utf32Char, letterDef)) {
            continue;
        }
        const float px = info.positionX + letterDef.width / 2 * _bmfontScale;
        const float lineWidth =
            info.lineIndex < static_cast<int>(_linesWidth.size()) ? _linesWidth[info.lineIndex] : 0.0f;
        if (_labelWidth > 0.0f && px > _contentSize.width) {
            if (!_enableWrap || lineWidth > _contentSize.width) {
                return true;
            }
        }
    }
    return false;
}

// Lowers the size by one unit per round until the test passes. The rounds only rescale glyph
// definitions and wrap again; the real font is changed once, at the end. From size 20, two failed
// tests end at 18.
template <typename Test>
void Label::shrinkLabelToContentSize(const Test& test) {
    const float fontSize = getRenderingFontSize();
    FontAtlas::LetterDefinitions saved = _fontAtlas->getLetterDefinitions();
    FontAtlas::LetterDefinitions working = saved;
    const float originalLineHeight = _lineHeight;
    int step = 0;
    while (test()) {
        ++step;
        const float newSize = fontSize - static_cast<float>(step);
        if (newSize <= 0.0f) {
            break;
        }
        // Always relative to the starting size, so errors do not build up over the rounds.
        const float ratio = newSize / fontSize;
        // The atlas holds the unscaled glyphs each time round.
        _fontAtlas->swapLetterDefinitions(working);
        _fontAtlas->scaleFontLetterDefinition(ratio);
        _lineHeight = originalLineHeight * ratio;
        _lengthOfString = 0;
        _textDesiredHeight = 0.0f;
        _linesWidth.clear();
        wrapText();
        computeAlignmentOffset();
        working = saved;
    }
    // The trial line height and glyphs are undone before the real font size is set, so they do not
    // leak into the atlas or the final layout.
    _lineHeight = originalLineHeight;
    _fontAtlas->swapLetterDefinitions(saved);
    if (step > 0 && fontSize - static_cast<float>(step) >= 0.0f) {
        scaleFontSizeDown(fontSize - static_cast<float>(step));
    }
}

void Label::scaleFontSizeDown(float fontSize) {
    bool shouldUpdateContent = true;
    switch (_currentLabelType) {
    case LabelType::TRUE_TYPE: {
        // Edits a copy, so the label's own configuration stays as it is until setTTFConfigInternal
        // receives the new one.
        TTFConfig config = *_fontConfig;
        config.fontSize = fontSize;
        setTTFConfigInternal(config);
        break;
    }
    case LabelType::BITMAP_FONT:
        if (std::fabs(fontSize) < kEpsilon) {
            fontSize = 0.1f;
            shouldUpdateContent = false;
        } else {
            setBMFontFilePath(_bmFontPath, Vec2::ZERO, fontSize);
            _contentDirty = true;
        }
        break;
    case LabelType::SYSTEM_FONT:
        setSystemFontSize(fontSize);
        break;
    default:
        break;
    }
    if (shouldUpdateContent) {
        updateContent();
    }
}

// The threshold matches the whole-unit steps of shrinking: from 17 the label returns to an
// original 20, but a difference of half a unit is left alone.
void Label::rescaleWithBaseFontSize() {
    if (_originalFontSize - getRenderingFontSize() >= 1.0f) {
        scaleFontSizeDown(_originalFontSize);
    }
}

} // namespace engine
