// Effects, shaders, system-font sprites and drawing of labels.

#include "engine/text/Label.h"

#include "engine/scene/Camera.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/DrawNode.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/text/FontAtlas.h"
#include "engine/renderer/EngineServices.h"
#include "engine/renderer/MatrixStack.h"

namespace engine {

namespace {

// The value is not negative, so visit() reaches the line node in its second child loop, after the
// label's own text, and the line lies on top. Its size also places the node behind children with a
// lower order.
constexpr int kUnderlineZOrder = 100000;
constexpr float kItalicsSkew = 12.0f;
// Horizontal shift of the second copy of the text that enableBold() draws through the shadow
// mechanism.
constexpr float kBoldOffset = 0.9f;

} // namespace

// --- shader ------------------------------------------------------------------------------

void Label::updateShaderProgram() {
    // The program depends on the effect, the font flags and _shadowEnabled, so this has to run
    // again after one of them changes. In the normal case distance field takes precedence over A8,
    // and A8 over the shadow check.
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL:
        if (_useDistanceField) {
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL));
        } else if (_useA8Shader) {
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_NORMAL));
        } else if (_shadowEnabled) {
            // A shadowed label is drawn by onDraw(), which sets a different matrix for the shadow
            // pass and the text pass. The program therefore has to take its matrix from uniforms.
            setGLProgramState(
                GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, getTexture()));
        } else {
            // Without a shadow, draw() hands bitmap and char-map labels to a quad command together
            // with their transform, so the variant without a matrix uniform is used.
            setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
                GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, getTexture()));
        }
        break;
    case LabelEffect::OUTLINE:
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_OUTLINE));
        // Uniform locations belong to one program, so they are looked up again after each switch.
        // onDraw() and onDrawShadow() write through these cached values.
        _uniformEffectColor = getGLProgram()->getUniformLocation("u_effectColor");
        _uniformEffectType = getGLProgram()->getUniformLocation("u_effectType");
        break;
    case LabelEffect::GLOW:
        if (_useDistanceField) {
            setGLProgramState(
                GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW));
            _uniformEffectColor = getGLProgram()->getUniformLocation("u_effectColor");
        }
        break;
    default:
        return;
    }
    // -1 is OpenGL's value for a uniform that does not exist, and writes to that location are
    // silently ignored.
    _uniformTextColor = getGLProgram() ? getGLProgram()->getUniformLocation("u_textColor") : -1;
}

// --- effects ---------------------------------------------------------------------------------

void Label::enableOutline(const Color4B& outlineColor, int outlineSize) {
    // A size of zero or less cannot start an outline. It passes only when an outline is already
    // active; disableEffect() is the way to remove one.
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) {
        return;
    }
    if (_currentLabelType == LabelType::TRUE_TYPE) {
        _effectColorF = Color4F(outlineColor);
        // Only a new size of at least 1 needs another font configuration. Going from red at size 2
        // to blue at size 2 just replaces _effectColorF, which onDraw() sends as a uniform.
        if (outlineSize >= 1 && _fontConfig->outlineSize != outlineSize) {
            TTFConfig config = *_fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else {
        const Color4F color(outlineColor);
        // Repeating the same colour and size leaves the content alone. A real change marks it
        // dirty, and visit() then rebuilds it through updateContent().
        if (!(_effectColorF == color) || _outlineSize != static_cast<float>(outlineSize)) {
            _effectColorF = color;
            _currLabelEffect = LabelEffect::OUTLINE;
            _contentDirty = true;
        }
    }
    // Stored last because the comparison above needs the previous size.
    _outlineSize = static_cast<float>(outlineSize);
}

void Label::enableGlow(const Color4B& glowColor) {
    if (_currentLabelType != LabelType::TRUE_TYPE) {
        return;
    }
    // updateShaderProgram() installs the glow program only for distance-field text, so the font is
    // switched to that mode first, with its outline size set to 0.
    if (!_fontConfig->distanceFieldEnabled) {
        TTFConfig config = *_fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        setTTFConfig(config);
        _contentDirty = true;
    }
    // Has to be set before updateShaderProgram(), which selects the program from this value.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = Color4F(glowColor);
    updateShaderProgram();
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int blurRadius) {
    (void)blurRadius;
    _shadowEnabled = true;
    // Makes visit() recompute _shadowTransform even when the label itself has not moved.
    _shadowDirty = true;
    _shadowOffset = offset;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;

    // Applies to system-font labels whose sprite is up to date. While a rebuild is pending, the
    // sprite may not match the current text, so no shadow is derived from it here.
    if (!_systemFontDirty && !_contentDirty && _textSprite) {
        const FontDefinition definition = getFontDefinition();
        if (_shadowNode) {
            // The shadow colour is rendered into the sprite's texture, so a new colour needs a new
            // sprite, while a new offset only moves the existing one.
            if (!(Color4F(shadowColor) == _shadowColor4F)) {
                _shadowNode->release();
                _shadowNode = nullptr;
                createShadowSpriteForSystemFont(definition);
            } else {
                _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
            }
        } else {
            createShadowSpriteForSystemFont(definition);
        }
    }
    // Updated after the block above, which compares the new colour with the one still held here.
    _shadowColor4F = Color4F(shadowColor);

    // A shadow moves these label types from the quad command to onDraw(), so they need the program
    // that reads its matrix from uniforms, the same choice updateShaderProgram() makes.
    if (_currentLabelType == LabelType::BITMAP_FONT || _currentLabelType == LabelType::CHAR_MAP) {
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR, getTexture()));
    }
}

void Label::enableItalics() {
    setSkewX(kItalicsSkew);
}

void Label::enableBold() {
    // Without this guard, repeated calls would add 1 to the kerning each time, while disabling
    // bold takes away 1 once.
    if (_boldEnabled) {
        return;
    }
    // Drawn twice, the second pass slightly to the right in the text colour.
    enableShadow(Color4B(255, 255, 255, 255), Size(kBoldOffset, 0.0f), 0);
    // Kerning changes where the letters stand, so the layout has to be rebuilt. System-font text
    // is a single sprite without separate letters to space.
    if (_currentLabelType != LabelType::SYSTEM_FONT) {
        _additionalKerning += 1.0f;
        _contentDirty = true;
    }
    // From here on onDraw() paints the shadow pass in _textColorF instead of the white passed to
    // enableShadow().
    _boldEnabled = true;
}

void Label::enableUnderline() {
    if (!_underlineNode) {
        _underlineNode = DrawNode::create(2.0f);
        // The qualified call goes directly to Node's implementation and bypasses an override in
        // Label.
        Node::addChild(_underlineNode, kUnderlineZOrder);
        _contentDirty = true;
    }
}

// Strikethrough and underline share one node, and drawUnderlines() uses the flag to choose the
// height. A label therefore shows one of the two lines, not both at once.
void Label::enableStrikethrough() {
    if (!_strikethroughEnabled) {
        enableUnderline();
        _strikethroughEnabled = true;
    }
}

void Label::disableEffect() {
    disableEffect(LabelEffect::ALL);
}

void Label::disableEffect(LabelEffect effect) {
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            if (_currentLabelType == LabelType::TRUE_TYPE) {
                TTFConfig config = *_fontConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            if (_shadowNode) {
                _shadowNode->release();
                _shadowNode = nullptr;
            }
            // The flag has to be false by now, because the program for normal text depends on it.
            updateShaderProgram();
        }
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect == LabelEffect::GLOW) {
            _currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ITALICS:
        setSkewX(0.0f);
        break;
    case LabelEffect::BOLD:
        if (_boldEnabled) {
            _boldEnabled = false;
            _additionalKerning -= 1.0f;
            // Bold is drawn as a shadow, so switching it off also removes a shadow that was set
            // with enableShadow() in the meantime.
            disableEffect(LabelEffect::SHADOW);
        }
        break;
    case LabelEffect::UNDERLINE:
        if (_underlineNode) {
            DrawNode* node = _underlineNode;
            // The member is cleared before the removal, so code reached from removeChild() cannot
            // use a node that is going away.
            _underlineNode = nullptr;
            Node::removeChild(node, true);
        }
        break;
    case LabelEffect::STRIKETHROUGH:
        _strikethroughEnabled = false;
        // The shared line node goes too, so an underline requested earlier disappears along with
        // the strikethrough.
        disableEffect(LabelEffect::UNDERLINE);
        break;
    case LabelEffect::ALL:
        // Each effect is handed to its own case, most of which check whether it is active, so this
        // also works on a label without effects. Bold comes after shadow and finds the shadow
        // already gone.
        for (LabelEffect each : {LabelEffect::SHADOW, LabelEffect::GLOW, LabelEffect::OUTLINE, LabelEffect::ITALICS,
                                 LabelEffect::BOLD, LabelEffect::UNDERLINE, LabelEffect::STRIKETHROUGH}) {
            disableEffect(each);
        }
        break;
    default:
        break;
    }
}

// --- system font ------------------------------------------------------------------------------

namespace {

// Renders the text into a new texture and wraps it in a sprite. The result is null if the
// allocation or the rendering fails. Callers retain the sprite if they want to keep it.
Sprite* textureSprite(const std::string& text, const FontDefinition& definition) {
    auto* texture = new (std::nothrow) Texture2D();
    if (!texture) {
        return nullptr;
    }
    Sprite* sprite = nullptr;
    if (texture->initWithString(text.c_str(), definition)) {
        sprite = Sprite::createWithTexture(texture);
    }
    // Gives up the reference from new. After a success the texture lives on through the sprite;
    // after a failure this frees it.
    texture->release();
    return sprite;
}

} // namespace

void Label::createSpriteForSystemFont(const FontDefinition& fontDef) {
    _currentLabelType = LabelType::SYSTEM_FONT;
    Sprite* sprite = textureSprite(_utf8Text, fontDef);
    // On failure the type is already SYSTEM_FONT, but the label takes up no space.
    if (!sprite) {
        setContentSize(Size::ZERO);
        return;
    }
    // Overwrites the pointer without releasing it, so an earlier sprite has to be released before
    // this method is called.
    _textSprite = sprite;
    // The sprite is not added as a child; drawSelf() visits it directly. Camera mask, draw order,
    // colour and opacity are therefore copied from the label by hand.
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    _textSprite->setAnchorPoint(Vec2::ZERO);
    setContentSize(_textSprite->getContentSize());
    // Copied only if the label's blend function was marked as changed; otherwise the sprite keeps
    // the one it was created with.
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    // Balanced by a release when the sprite is discarded, since it has no parent to hold it.
    _textSprite->retain();
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef) {
    if (!_textSprite) {
        return;
    }
    // With no stroke and the same fill colour and alpha, the shadow would look exactly like the
    // text, so the existing texture is shared and the text is not rendered twice.
    if (!fontDef._stroke._strokeEnabled && fontDef._fontFillColor == _shadowColor3B &&
        fontDef._fontAlpha == _shadowOpacity) {
        _shadowNode = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowDef = fontDef;
        shadowDef._fontFillColor = _shadowColor3B;
        shadowDef._fontAlpha = _shadowOpacity;
        // The stroke takes the shadow colour as well, which turns fill and outline into one
        // uniform silhouette.
        shadowDef._stroke._strokeColor = shadowDef._fontFillColor;
        shadowDef._stroke._strokeAlpha = shadowDef._fontAlpha;
        _shadowNode = textureSprite(_utf8Text, shadowDef);
    }
    if (!_shadowNode) {
        return;
    }
    if (_blendFuncDirty) {
        _shadowNode->setBlendFunc(_blendFunc);
    }
    _shadowNode->setCameraMask(getCameraMask());
    _shadowNode->setGlobalZOrder(getGlobalZOrder());
    _shadowNode->setAnchorPoint(Vec2::ZERO);
    // The offset is applied to the sprite itself, because drawSelf() visits it with the label's
    // ordinary transform. _shadowTransform serves only text drawn from glyph quads.
    _shadowNode->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    _shadowNode->retain();
    _shadowNode->updateDisplayedColor(_displayedColor);
    _shadowNode->updateDisplayedOpacity(_displayedOpacity);
}

// --- underline ------------------------------------------------------------------------------------

void Label::drawUnderlines() {
    if (!_underlineNode) {
        return;
    }
    // Removes the lines of the previous layout, which would otherwise pile up.
    _underlineNode->clear();
    if (_numberOfLines > 0 && _fontAtlas) {
        // Three lines in a height of 90 give a line height of 30 and a stroke of 5. The lines are
        // drawn at y = 60, 30 and 0, or at 75, 45 and 15 when striking through.
        const float lineHeight = _textDesiredHeight / static_cast<float>(_numberOfLines);
        _underlineNode->setLineWidth(lineHeight / 6.0f);
        // Alpha is fixed at 255, so the line does not follow the label's opacity.
        const Color4F color(Color4B(_displayedColor, 255));
        for (int i = 0; i < _numberOfLines; ++i) {
            // A row without a recorded offset or width counts as 0, which avoids reading past the
            // end of the vectors.
            const float offsetX = i < static_cast<int>(_linesOffsetX.size()) ? _linesOffsetX[i] : 0.0f;
            const float width = i < static_cast<int>(_linesWidth.size()) ? _linesWidth[i] : 0.0f;
            float y = lineHeight * static_cast<float>(_numberOfLines - i - 1);
            if (_strikethroughEnabled) {
                y += lineHeight / 2.0f;
            }
            _underlineNode->drawLine(Vec2(offsetX, y), Vec2(width + offsetX, y), color);
        }
    } else if (_textSprite) {
        // The sprite offers no data per row, so text of several rows gets a single line across its
        // full width.
        const Size spriteSize = _textSprite->getContentSize();
        _underlineNode->setLineWidth(spriteSize.height / 6.0f);
        const float y = _strikethroughEnabled ? spriteSize.height / 2.0f : 0.0f;
        _underlineNode->drawLine(Vec2(0.0f, y), Vec2(spriteSize.width, y),
                                 Color4F(Color4B(_textSprite->getDisplayedColor(), 255)));
    }
}

// --- drawing --------------------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!_visible || (_utf8Text.empty() && _children.empty())) {
        return;
    }
    // Comes before the transform is processed, so that matrix and flags reflect the new layout.
    if (_systemFontDirty || _contentDirty) {
        updateContent();
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);

    // The shadow matrix is found by moving the label for a moment. At position (10, 20) with
    // offset (2, -2), the transform is computed for (12, 18), and then the position is put back.
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & kFlagsDirtyMask))) {
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        // Without these flags transform() could return the cached matrix for the unshifted
        // position.
        _transformDirty = _inverseDirty = true;
        _shadowTransform = transform(parentTransform);
        _position.x -= _shadowOffset.width;
        _position.y -= _shadowOffset.height;
        // The cache now holds the shifted matrix, so it has to be invalidated again for later
        // users.
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }

    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Children and the text sprite are visited with their own checks, so only a label with neither
    // can stop here when the camera does not see it.
    if (_children.empty() && !_textSprite && !visibleByCamera) {
        return;
    }
    MatrixStack* matrices = services().matrixStack;
    // Needs the matching pop at the end, so no return may be added in between.
    matrices->push(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (!_children.empty()) {
        // The loops below rely on sorted order: children with a negative order are drawn behind
        // the text, and the second loop continues at the index where the first one stopped.
        sortAllChildren();
        ssize_t i = 0;
        for (; i < _children.size(); ++i) {
            Node* child = _children.at(i);
            if (child && child->getLocalZOrder() < 0) {
                child->visit(renderer, _modelViewTransform, flags);
            } else {
                break;
            }
        }
        drawSelf(visibleByCamera, renderer, flags);
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else {
        drawSelf(visibleByCamera, renderer, flags);
    }
    matrices->pop(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags) {
    if (_textSprite) {
        // The shadow is visited first so that the text covers it.
        if (_shadowNode) {
            _shadowNode->visit(renderer, _modelViewTransform, flags);
        }
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (_batchNodes.empty() || _lengthOfString <= 0) {
        return;
    }
    Camera* camera = Camera::getVisitingCamera();
    // Without a camera there is nothing to test against, so the label counts as visible.
    if (!camera) {
        _insideBounds = true;
    } else if (camera == Camera::getDefaultCamera() && (flags & kFlagTransformDirty) == 0 &&
               !camera->isViewProjectionUpdated()) {
        // Nothing moved: the previous answer stands.
    } else {
        // _insideBounds holds one answer shared by all cameras, so cameras other than the default
        // one test again on every draw.
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) {
        return;
    }

    // Unshadowed text of these types needs one pass over one atlas, so a plain quad command is
    // enough. Everything else needs uniforms or several passes and goes through onDraw().
    if (!_shadowEnabled && (_currentLabelType == LabelType::BITMAP_FONT || _currentLabelType == LabelType::CHAR_MAP)) {
        // Letters are updated before the command receives the quads, so the quads carry current
        // letter positions.
        for (auto& entry : _letters) {
            entry.second->updateTransform();
        }
        TextureAtlas* atlas = _batchNodes[0]->getTextureAtlas();
        _quadCommand.init(_globalZOrder, atlas->getTexture(), getGLProgramState(), _blendFunc, atlas->getQuads(),
                          atlas->getTotalQuads(), transform, flags);
        renderer->addCommand(&_quadCommand);
    } else {
        _customCommand.init(_globalZOrder, transform, flags);
        // Kept on the label: a callback holding the matrix would allocate every frame.
        _drawTransform = transform;
        _drawTransformUpdated = (flags & kFlagTransformDirty) != 0;
        // Installed once and reused. It captures only the label and reads both members when the
        // renderer runs it, so they have to be set on each draw.
        if (!_customCommand.drawCallback) {
            _customCommand.drawCallback = [this] { onDraw(_drawTransform, _drawTransformUpdated); };
        }
        renderer->addCommand(&_customCommand);
    }
}

// Glyphs can be spread over several batch nodes, each with its own atlas. Program, blending and
// uniforms have to be set beforehand.
void Label::drawAllBatchQuads() {
    for (SpriteBatchNode* batch : _batchNodes) {
        batch->getTextureAtlas()->drawQuads();
    }
}

void Label::onDraw(const Mat4& transform, bool transformUpdated) {
    (void)transformUpdated;
    GLProgram* program = getGLProgram();
    if (!program) {
        return;
    }
    // The program has to be active before its uniforms are written.
    program->use();
    GLStateCache::setBlendFunc(_blendFunc.src, _blendFunc.dst);

    // Painted first, beneath the text. Bold passes the text colour, so the shifted copy merges
    // with the letters.
    if (_shadowEnabled) {
        onDrawShadow(program, _boldEnabled ? _textColorF : _shadowColor4F);
    }
    // Has to follow the shadow pass, which leaves _shadowTransform in the program.
    program->setUniformsForBuiltins(transform);
    for (auto& entry : _letters) {
        entry.second->updateTransform();
    }
    if (_currentLabelType == LabelType::TRUE_TYPE) {
        switch (_currLabelEffect) {
        case LabelEffect::OUTLINE:
            // Outlined text takes two passes: type 1 draws the outline in the effect colour, then
            // type 0 is set and the last call of this method draws the fill over it. Type 2
            // belongs to onDrawShadow().
            program->setUniformLocationWith1i(_uniformEffectType, 1);
            program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                              _effectColorF.a);
            drawAllBatchQuads();
            program->setUniformLocationWith1i(_uniformEffectType, 0);
            program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                              _textColorF.a);
            break;
        case LabelEffect::GLOW:
            // Glow needs no extra pass, because both colours are set for the single draw below.
            program->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g, _effectColorF.b,
                                              _effectColorF.a);
            program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                              _textColorF.a);
            break;
        case LabelEffect::NORMAL:
            program->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                              _textColorF.a);
            break;
        default:
            break;
        }
    }
    drawAllBatchQuads();
}

void Label::onDrawShadow(GLProgram* glProgram, const Color4F& shadowColor) {
    if (_currentLabelType == LabelType::TRUE_TYPE) {
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            glProgram->setUniformLocationWith1i(_uniformEffectType, 2);
            glProgram->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                                shadowColor.a);
        } else {
            // The shadow borrows the text colour uniform; onDraw() writes the real text colour
            // before its own pass.
            glProgram->setUniformLocationWith4f(_uniformTextColor, shadowColor.r, shadowColor.g, shadowColor.b,
                                                shadowColor.a);
            // The glow takes the shadow colour too, otherwise the shadow would have a halo in the
            // glow colour.
            if (_currLabelEffect == LabelEffect::GLOW) {
                glProgram->setUniformLocationWith4f(_uniformEffectColor, shadowColor.r, shadowColor.g,
                                                    shadowColor.b, shadowColor.a);
            }
        }
        glProgram->setUniformsForBuiltins(_shadowTransform);
        for (auto& entry : _letters) {
            entry.second->updateTransform();
        }
        drawAllBatchQuads();
    } else {
        // These types carry their colour in the vertices, so the label itself is recoloured for
        // one pass and restored afterwards.
        const Color3B oldColor = _realColor;
        const uint8_t oldOpacity = _displayedOpacity;
        // Shadow alpha is scaled by the label's opacity: 0.5 at full opacity gives 127.5, cut to
        // 127. It is set before setColor() because updateColor() reads it when filling the
        // vertices.
        _displayedOpacity = static_cast<uint8_t>(shadowColor.a * (oldOpacity / 255.0f) * 255);
        setColor(Color3B(static_cast<uint8_t>(shadowColor.r * 255), static_cast<uint8_t>(shadowColor.g * 255),
                         static_cast<uint8_t>(shadowColor.b * 255)));
        glProgram->setUniformsForBuiltins(_shadowTransform);
        for (auto& entry : _letters) {
            entry.second->updateTransform();
        }
        drawAllBatchQuads();
        // Restored in the same order, opacity before colour, so the vertices get both original
        // values back.
        _displayedOpacity = oldOpacity;
        setColor(oldColor);
    }
}

void Label::updateColor() {
    if (_batchNodes.empty()) {
        return;
    }
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    // For premultiplied colour the channels are scaled by opacity: 200 at opacity 128 becomes 100.
    if (_isOpacityModifyRGB) {
        color.r = static_cast<uint8_t>(color.r * _displayedOpacity / 255.0f);
        color.g = static_cast<uint8_t>(color.g * _displayedOpacity / 255.0f);
        color.b = static_cast<uint8_t>(color.b * _displayedOpacity / 255.0f);
    }
    // Every quad in use gets the same colour at all four corners, which overwrites colours given
    // to single letters.
    for (SpriteBatchNode* batch : _batchNodes) {
        TextureAtlas* atlas = batch->getTextureAtlas();
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        const ssize_t count = atlas->getTotalQuads();
        for (ssize_t index = 0; index < count; ++index) {
            quads[index].bl.colors = color;
            quads[index].br.colors = color;
            quads[index].tl.colors = color;
            quads[index].tr.colors = color;
            // Hands the changed quad back through the atlas's own update call, so the atlas takes
            // part in the change.
            atlas->updateQuad(&quads[index], index);
        }
    }
}

} // namespace engine
