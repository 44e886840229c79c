/*
 * Implements a textured node that draws itself as one quad, a nine-slice grid or a polygon mesh,
 * or keeps its quad in a batch node's atlas; _renderMode selects the path. Most initialisers end
 * in initWithTexture, which resets the state and then applies texture and rectangle. Changes of
 * rectangle, size or centre go through updateStretchFactor and updatePoly, which rebuild texture
 * coordinates and vertices. _polyInfo refers to the vertices to draw and has to be repointed
 * before slice arrays are freed. An unbatched sprite queues a command in draw, while a batched one
 * writes its vertices in updateTransform when it is dirty.
 */
#include "engine/scene/Sprite.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Prefetch.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/Image.h"
#include "engine/scene/Camera.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/renderer/Renderer.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureAtlas.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Animation.h"
#include "engine/scene/AnimationCache.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/scene/SpriteFrameCache.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace engine {

namespace {

// The nine pieces share a grid of 4 x 4 vertices, which makes 16. Each piece is two triangles of
// three indices, so 9 * 6 = 54.
constexpr int kSliceVertexCount = 16;
constexpr int kSliceIndexCount = 54;

// Pixels per point. Without engine services it is 1, so points and pixels are then the same.
float contentScaleFactor() {
    return hasEngineServices() ? services().contentScale : 1.0f;
}

// Null until the engine services exist. Loading a file then fails, and whiteTexture has nothing to
// give.
TextureCache* textureCache() {
    return hasEngineServices() ? services().textureCache : nullptr;
}

// A factor below or at zero, NaN or infinite (a zero natural size) draws
// nothing rather than putting non-finite values into the vertices.
float clampFactor(float factor) {
    return (std::isfinite(factor) && factor > 0.0f) ? factor : 0.0f;
}

} // namespace

// ---------------------------------------------------------------------------
// Creation and destruction

Sprite* Sprite::create() {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite(), [](Sprite* s) { return s->init(); });
}

Sprite* Sprite::create(const std::string& filename) {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite(),
                                     [&](Sprite* s) { return s->initWithFile(filename); });
}

Sprite* Sprite::create(const std::string& filename, const Rect& rect) {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite(),
                                     [&](Sprite* s) { return s->initWithFile(filename, rect); });
}

Sprite* Sprite::create(const PolygonInfo& info) {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite(),
                                     [&](Sprite* s) { return s->initWithPolygon(info); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture) {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite(),
                                     [&](Sprite* s) { return s->initWithTexture(texture); });
}

Sprite* Sprite::createWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite(),
                                     [&](Sprite* s) { return s->initWithTexture(texture, rect, rotated); });
}

Sprite* Sprite::createWithSpriteFrame(SpriteFrame* spriteFrame) {
    return autoreleasedIfInitialised(new (std::nothrow) Sprite(),
                                     [&](Sprite* s) { return s->initWithSpriteFrame(spriteFrame); });
}

Sprite* Sprite::createWithSpriteFrameName(const std::string& spriteFrameName) {
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    // An unknown name passes a null frame on, which initWithSpriteFrame refuses.
    return createWithSpriteFrame(frame);
}

Sprite::Sprite() {
    _quad = V3F_C4B_T2F_Quad();
}

Sprite::~Sprite() {
    // _batchNode and _textureAtlas are not released below, because setBatchNode stores them
    // without retaining them.
    freeSliceArrays();
    if (_spriteFrame) {
        _spriteFrame->release();
        _spriteFrame = nullptr;
    }
    if (_texture) {
        _texture->release();
        _texture = nullptr;
    }
}

std::string Sprite::getDescription() const {
    Texture2D* texture = _texture;
    // In a batch the picture comes from the atlas texture, and _texture may be a different one.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    }
    const int textureId = texture ? static_cast<int>(texture->getName()) : 0;
    return StringUtils::format("<Sprite | Tag = %d, TextureID = %d>", _tag, textureId);
}

// ---------------------------------------------------------------------------
// Initialisers

bool Sprite::init() {
    // The null texture makes setTexture fall back to the white one. With an empty rect the sprite
    // covers nothing until setTextureRect gives it an area; a content size alone does not.
    initWithTexture(nullptr, Rect::ZERO);
    return true;
}

bool Sprite::initWithTexture(Texture2D* texture) {
    Rect rect;
    if (texture) {
        rect.size = texture->getContentSize();
    }
    return initWithTexture(texture, rect, false);
}

bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect) {
    return initWithTexture(texture, rect, false);
}

// The flips, the offset and the colours are reset before the texture and rect are applied, because
// setTextureRect already builds vertices and coordinates from them.
bool Sprite::initWithTexture(Texture2D* texture, const Rect& rect, bool rotated) {
    bool result = false;
    if (Node::init()) {
        _batchNode = nullptr;
        _recursiveDirty = false;
        setDirty(false);
        _opacityModifyRGB = true;
        // A starting value, like _opacityModifyRGB above: when setTexture takes a different
        // texture, updateBlendFunc chooses both again from its alpha format.
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        _flippedX = false;
        _flippedY = false;
        setAnchorPoint(Vec2(0.5f, 0.5f));
        _offsetPosition = Vec2::ZERO;

        V3F_C4B_T2F_Quad& quad = editQuad();
        quad = V3F_C4B_T2F_Quad();
        const Color4B white(255, 255, 255, 255);
        quad.bl.colors = white;
        quad.br.colors = white;
        quad.tl.colors = white;
        quad.tr.colors = white;

        // The texture goes before the rect, since setTextureCoords divides by the texture's pixel
        // size and leaves the coordinates untouched when there is no texture.
        setTexture(texture);
        setTextureRect(rect, rotated, rect.size);
        // Puts the sprite in the unbatched state with no atlas slot. It also clears the dirty
        // flags, which is why they are raised only after it.
        setBatchNode(nullptr);
        result = true;
    }
    _recursiveDirty = true;
    setDirty(true);
    return result;
}

bool Sprite::initWithFile(const std::string& filename) {
    if (filename.empty()) {
        return false;
    }
    _fileName = filename;
    // 0 goes with a file name in _fileName, 1 with a sprite frame name, as initWithSpriteFrameName
    // stores it.
    _fileType = 0;
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, Rect(Vec2::ZERO, texture->getContentSize()));
}

bool Sprite::initWithFile(const std::string& filename, const Rect& rect) {
    if (filename.empty()) {
        return false;
    }
    _fileName = filename;
    _fileType = 0;
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    if (!texture) {
        return false;
    }
    return initWithTexture(texture, rect);
}

bool Sprite::initWithSpriteFrameName(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) {
        return false;
    }
    _fileName = spriteFrameName;
    _fileType = 1;
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    return initWithSpriteFrame(frame);
}

bool Sprite::initWithSpriteFrame(SpriteFrame* spriteFrame) {
    if (!spriteFrame) {
        return false;
    }
    const bool result =
        initWithTexture(spriteFrame->getTexture(), spriteFrame->getRect(), spriteFrame->isRotated());
    // initWithTexture took the trimmed rect for the whole size and cleared the offset. This second
    // step brings in the frame's original size and offset, along with its polygon, anchor point
    // and centre rect if it has them.
    setSpriteFrame(spriteFrame);
    return result;
}

bool Sprite::initWithPolygon(const PolygonInfo& info) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(info.filename) : nullptr;
    if (!texture) {
        return false;
    }
    if (!initWithTexture(texture)) {
        return false;
    }
    // Has to follow initWithTexture, whose setBatchNode(nullptr) would put the mode back to a
    // single quad.
    enterPolygonMode(info);
    const float factor = contentScaleFactor();
    // info.rect is in pixels while content sizes are in points: a width of 200 pixels at a content
    // scale of 2 gives 100 points.
    Node::setContentSize(Size(info.rect.size.width / factor, info.rect.size.height / factor));
    return true;
}

// ---------------------------------------------------------------------------
// Texture and rectangle

Texture2D* Sprite::whiteTexture() {
    // Made on the first request and then found in the cache under its key, so sprites without a
    // texture share one. The caller gets a plain pointer and must retain it to keep it.
    TextureCache* cache = textureCache();
    if (!cache) {
        return nullptr;
    }
    Texture2D* texture = cache->getTextureForKey(kWhiteTextureKey);
    if (texture) {
        return texture;
    }
    Image* image = new (std::nothrow) Image();
    if (!image) {
        return nullptr;
    }
    // 2 x 2 pixels of four 8-bit channels take 16 bytes. With every byte at 255 the texels are
    // opaque white, so the sprite shows its own colour unchanged.
    unsigned char pixels[16];
    std::memset(pixels, 255, sizeof(pixels));
    if (image->initWithRawData(pixels, sizeof(pixels), 2, 2, 8, false)) {
        texture = cache->addImage(image, kWhiteTextureKey);
    }
    image->release();
    return texture;
}

void Sprite::setTexture(Texture2D* texture) {
    // Only a sprite with no program state gets the default shader; one set earlier survives a
    // change of texture.
    if (!_glProgramState) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(
            GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP, texture));
    }
    if (!texture) {
        texture = whiteTexture();
    }
    // A batched sprite draws with the atlas texture and keeps its own field.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        return;
    }
    // Setting the same texture again also skips updateBlendFunc, so _blendFunc and the opacity
    // mode stay as they are.
    if (_texture == texture) {
        return;
    }
    replaceRetained(_texture, texture);
    updateBlendFunc();
}

void Sprite::setTexture(const std::string& filename) {
    TextureCache* cache = textureCache();
    Texture2D* texture = cache ? cache->addImage(filename) : nullptr;
    setTexture(texture);
    // A whole file has no trim offset. The one left by an earlier sprite frame must go before
    // setTextureRect, which places the vertices with it.
    _unflippedOffsetPositionFromCenter = Vec2::ZERO;
    Rect rect;
    if (texture) {
        rect.size = texture->getContentSize();
    }
    setTextureRect(rect);
}

Texture2D* Sprite::getTexture() const {
    return _texture;
}

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

// The rect is the part present in the texture, in points, and untrimmedSize is the full picture it
// was cut from. Node's setContentSize is called directly because this class's own would rebuild
// the vertices at once, with the old rect and original size still in place.
void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    _rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    setVertexRect(rect);
    updateStretchFactor();
    updatePoly();
}

void Sprite::setVertexRect(const Rect& rect) {
    _rect = rect;
}

// _originalContentSize keeps the natural size, so the ratio of the two becomes the stretch factor.
void Sprite::setContentSize(const Size& size) {
    Node::setContentSize(size);
    updateStretchFactor();
    updatePoly();
}

void Sprite::setStretchEnabled(bool enabled) {
    if (_stretchEnabled == enabled) {
        return;
    }
    _stretchEnabled = enabled;
    // The full rect leaves no fixed edges, so a nine-slice sprite turns back into a plain quad
    // here.
    if (!enabled) {
        setCenterRectNormalized(Rect(0.0f, 0.0f, 1.0f, 1.0f));
    }
    updateStretchFactor();
    updatePoly();
}

// Finds how much the picture, or only the centre piece in slice-9 mode, must grow to fill the
// content size. A quad 100 points wide with a content width of 200 gets 2. Polygon and batched
// sprites keep the factor they had.
void Sprite::updateStretchFactor() {
    const Size size = getContentSize();
    if (_renderMode == RenderMode::QUAD) {
        _stretchFactor = Vec2(clampFactor(size.width / _originalContentSize.width),
                              clampFactor(size.height / _originalContentSize.height));
    } else if (_renderMode == RenderMode::SLICE9) {
        const Rect& c = _centerRectNormalized;
        const float rw = _rect.size.width;
        const float rh = _rect.size.height;
        const float leftWidth = rw * c.origin.x;
        const float centerWidth = rw * c.size.width;
        const float rightWidth = rw * (1.0f - c.origin.x - c.size.width);
        const float bottomHeight = rh * c.origin.y;
        const float centerHeight = rh * c.size.height;
        const float topHeight = rh * (1.0f - c.origin.y - c.size.height);
        // The trimmed margin and the two edges keep their size and only the centre takes the rest.
        // An untrimmed rect 30 wide, cut into 10, 10 and 10, with a content width of 90 leaves 90
        // - 0 - 10 - 10 = 70, a factor of 7.
        const float adjustedWidth = size.width - (_originalContentSize.width - rw) - leftWidth - rightWidth;
        const float adjustedHeight =
            size.height - (_originalContentSize.height - rh) - bottomHeight - topHeight;
        _stretchFactor =
            Vec2(clampFactor(adjustedWidth / centerWidth), clampFactor(adjustedHeight / centerHeight));
    }
}

// Rebuilds the coordinates and vertices of the current mode from the rect, content size and
// stretch factor, so these must be up to date first. A polygon is left alone: its mesh comes
// ready-made from its PolygonInfo.
void Sprite::updatePoly() {
    if (_renderMode == RenderMode::QUAD || _renderMode == RenderMode::QUAD_BATCHNODE) {
        Rect target;
        if (_stretchEnabled) {
            target =
                Rect(0.0f, 0.0f, _rect.size.width * _stretchFactor.x, _rect.size.height * _stretchFactor.y);
        } else {
            // Without stretching the picture keeps its own size and is centred in the content: a
            // content width of 140 around an original of 100 moves it right by 20.
            target = Rect((_contentSize.width - _originalContentSize.width) / 2.0f,
                          (_contentSize.height - _originalContentSize.height) / 2.0f, _rect.size.width,
                          _rect.size.height);
        }
        V3F_C4B_T2F_Quad& quad = editQuad();
        setTextureCoords(_rect, &quad);
        setVertexCoords(target, &quad);
        _polyInfo.setQuad(&quad);
    } else if (_renderMode == RenderMode::SLICE9) {
        buildSlices();
    }
}

// Cuts the rect at the centre rect into nine pieces, numbered from the bottom left, row by row.
// Each piece gets a rect in the texture and one in the node, and the shared grid vertices are
// filled from them. _stretchFactor must already match the content size.
void Sprite::buildSlices() {
    if (!_trianglesVertex || !_trianglesIndex) {
        return;
    }
    const float cx = _centerRectNormalized.origin.x;
    const float cy = _centerRectNormalized.origin.y;
    const float cw = _centerRectNormalized.size.width;
    const float ch = _centerRectNormalized.size.height;
    const float ox = _rect.origin.x;
    const float oy = _rect.origin.y;
    const float W = _rect.size.width;
    const float H = _rect.size.height;

    // Texture space: a rotated region has its axes exchanged, and texture y
    // grows downward.
    float cx1 = cx, cx2 = cx + cw, cy1 = cy, cy2 = cy + ch, sw = W, sh = H;
    if (_rectRotated) {
        // The sprite's y range becomes the texture columns and its x range the rows. The x range
        // is also turned round, because rows are measured from the bottom here while the sprite's
        // x runs down the texture: cx 0.2 with cw 0.5 gives rows from 0.3 to 0.8.
        cx1 = cy;
        cx2 = cy + ch;
        cy1 = 1.0f - (cx + cw);
        cy2 = 1.0f - cx;
        sw = H;
        sh = W;
    }
    const float w[3] = {cx1 * sw, (cx2 - cx1) * sw, (1.0f - cx2) * sw};
    const float u[3] = {ox, ox + w[0], ox + w[0] + w[1]};
    const float h[3] = {cy1 * sh, (cy2 - cy1) * sh, (1.0f - cy2) * sh};
    // h counts rows from the bottom and texture y from the top, so the bottom row starts lowest in
    // the texture. With oy 0 and three heights of 10 the starts are 20, 10 and 0.
    const float rowStart[3] = {oy + h[2] + h[1], oy + h[2], oy};

    Rect textureRects[9];
    for (int i = 0; i < 9; ++i) {
        if (!_rectRotated) {
            const int row = i / 3;
            const int column = i % 3;
            textureRects[i] = Rect(u[column], rowStart[row], w[column], h[row]);
        } else {
            // Width and height are given swapped: the texture-coordinate step
            // swaps them back for a rotated region.
            const int column = i / 3;
            const int row = i % 3;
            // These rows go from the top of the texture down, following the sprite's x: piece 0,
            // at the sprite's bottom left, takes the topmost row and piece 2 the lowest.
            const float rotatedRowStart[3] = {oy, oy + h[2], oy + h[2] + h[1]};
            const float rotatedRowSize[3] = {h[2], h[1], h[0]};
            textureRects[i] = Rect(u[column], rotatedRowStart[row], rotatedRowSize[row], w[column]);
        }
    }

    // Vertex space, always from the unrotated rect size.
    float xs[3] = {cx * W, ((cx + cw) - cx) * W * _stretchFactor.x, (1.0f - (cx + cw)) * W};
    float ys[3] = {cy * H, ((cy + ch) - cy) * H * _stretchFactor.y, (1.0f - (cy + ch)) * H};
    // A content too narrow for both fixed edges is split evenly between them: two edges of 10 in a
    // width of 12 become 6 each. The centre has no width then, because its negative remainder was
    // clamped to 0 in updateStretchFactor.
    if (_contentSize.width < xs[0] + xs[2]) {
        xs[0] = xs[2] = _contentSize.width / 2.0f;
    }
    if (_contentSize.height < ys[0] + ys[2]) {
        ys[0] = ys[2] = _contentSize.height / 2.0f;
    }
    float xo[3] = {0.0f, xs[0], xs[0] + xs[1]};
    // Mirrors where the columns stand. Widths of 10, 70 and 10 start at 0, 10 and 80; flipped, the
    // left piece starts at 80, the middle at 10 and the right at 0. setTextureCoords mirrors the
    // picture inside each piece.
    if (_flippedX) {
        xo[0] = xs[2] + xs[1];
        xo[1] = xs[2];
        xo[2] = 0.0f;
    }
    float yo[3] = {0.0f, ys[0], ys[0] + ys[1]};
    if (_flippedY) {
        yo[0] = ys[2] + ys[1];
        yo[1] = ys[2];
        yo[2] = 0.0f;
    }

    // The working quad carries the colours.
    V3F_C4B_T2F_Quad quad = getQuad();
    for (int i = 0; i < 9; ++i) {
        const int row = i / 3;
        const int column = i % 3;
        setTextureCoords(textureRects[i], &quad);
        setVertexCoords(Rect(xo[column], yo[row], xs[column], ys[row]), &quad);
        populateTriangle(i, quad);
    }

    // _polyInfo is given pointers to the arrays, which stay owned by the sprite; freeSliceArrays
    // compares against them before it frees anything.
    TrianglesCommand::Triangles triangles;
    triangles.verts = _trianglesVertex;
    triangles.indices = _trianglesIndex;
    triangles.vertCount = kSliceVertexCount;
    triangles.indexCount = kSliceIndexCount;
    _polyInfo.setTriangles(triangles);
}

void Sprite::populateTriangle(int quadIndex, const V3F_C4B_T2F_Quad& quad) {
    // The four corner pieces together hold every vertex of the 4 x 4 grid.
    if (quadIndex != 0 && quadIndex != 2 && quadIndex != 6 && quadIndex != 8) {
        return;
    }
    int cell = quadIndex;
    // A flipped piece stands on the other side, so it is stored in the cell where it now appears:
    // piece 0 goes to cell 2 under an x flip. The grid thus stays ordered by position and the
    // index array, built once, remains valid.
    if (_flippedX) {
        cell = (cell % 3 == 0) ? cell + 2 : cell - 2;
    }
    if (_flippedY) {
        cell = (cell < 3) ? cell + 6 : cell - 6;
    }
    // Cells 0, 2, 6 and 8 start at vertices 0, 2, 8 and 10. One grid row holds four vertices, so
    // adding 4 reaches the vertex above.
    const int base = (4 * cell) / 3;
    _trianglesVertex[base] = quad.bl;
    _trianglesVertex[base + 1] = quad.br;
    _trianglesVertex[base + 4] = quad.tl;
    _trianglesVertex[base + 5] = quad.tr;
}

// Writes only the texture coordinates, leaving vertices and colours alone. Without a usable
// texture the old coordinates stay.
void Sprite::setTextureCoords(const Rect& rectInPoints, V3F_C4B_T2F_Quad* outQuad) {
    Texture2D* texture = _texture;
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        texture = _textureAtlas ? _textureAtlas->getTexture() : nullptr;
    }
    if (!texture || !outQuad) {
        return;
    }
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    // An empty texture has no coordinates to give.
    if (atlasWidth <= 0.0f || atlasHeight <= 0.0f) {
        return;
    }
    // Points become pixels and then fractions of the texture: at a scale of 1, a rect at x 32 with
    // width 64 in a texture 256 wide runs from 0.125 to 0.375.
    const float factor = contentScaleFactor();
    const Rect rect(rectInPoints.origin.x * factor, rectInPoints.origin.y * factor,
                    rectInPoints.size.width * factor, rectInPoints.size.height * factor);
    float rw = rect.size.width;
    float rh = rect.size.height;
    // The rect keeps the upright size, so a rotated picture of 60 x 40 occupies 40 x 60 in the
    // texture.
    if (_rectRotated) {
        std::swap(rw, rh);
    }
    float left = rect.origin.x / atlasWidth;
    float right = (rect.origin.x + rw) / atlasWidth;
    float top = rect.origin.y / atlasHeight;
    float bottom = (rect.origin.y + rh) / atlasHeight;

    if (!_rectRotated) {
        if (_flippedX) {
            std::swap(left, right);
        }
        if (_flippedY) {
            std::swap(top, bottom);
        }
        outQuad->bl.texCoords = Tex2F(left, bottom);
        outQuad->br.texCoords = Tex2F(right, bottom);
        outQuad->tl.texCoords = Tex2F(left, top);
        outQuad->tr.texCoords = Tex2F(right, top);
    } else {
        // Stored turned 90 degrees clockwise: the sprite's x runs down the
        // texture and its y runs to the right.
        if (_flippedY) {
            std::swap(left, right);
        }
        // The sprite's x lies along the texture's height here, so an x flip exchanges top and
        // bottom instead of left and right.
        if (_flippedX) {
            std::swap(top, bottom);
        }
        outQuad->bl.texCoords = Tex2F(left, top);
        outQuad->br.texCoords = Tex2F(left, bottom);
        outQuad->tl.texCoords = Tex2F(right, top);
        outQuad->tr.texCoords = Tex2F(right, bottom);
    }
}

// Besides the four corners this refreshes _offsetPosition, which setBatchNode and updateTransform
// read later. For that reason it is updated before the early returns.
void Sprite::setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad) {
    float relativeOffsetX = _unflippedOffsetPositionFromCenter.x;
    float relativeOffsetY = _unflippedOffsetPositionFromCenter.y;
    if (_flippedX) {
        relativeOffsetX = -relativeOffsetX;
    }
    if (_flippedY) {
        relativeOffsetY = -relativeOffsetY;
    }
    // The lower left corner of the trimmed rect inside the full picture. With an original width of
    // 100, a rect of 60 and an offset of 5 from the centre, it is 5 + 20 = 25. Flipped, it is -5 +
    // 20 = 15, which leaves the 25 on the right.
    _offsetPosition.x = relativeOffsetX + (_originalContentSize.width - _rect.size.width) / 2.0f;
    _offsetPosition.y = relativeOffsetY + (_originalContentSize.height - _rect.size.height) / 2.0f;

    // The batch update places the vertices.
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        setDirty(true);
        return;
    }
    if (_renderMode == RenderMode::QUAD) {
        // The trimmed margin stretches with a plain quad, so 25 points at a factor of 2 become 50.
        // In slice-9 mode it keeps its size, matching updateStretchFactor, which subtracts it
        // whole.
        _offsetPosition.x *= _stretchFactor.x;
        _offsetPosition.y *= _stretchFactor.y;
    }
    if (!outQuad) {
        return;
    }
    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    const float x2 = x1 + rect.size.width;
    const float y2 = y1 + rect.size.height;
    outQuad->bl.vertices = Vec3(x1, y1, 0.0f);
    outQuad->br.vertices = Vec3(x2, y1, 0.0f);
    outQuad->tl.vertices = Vec3(x1, y2, 0.0f);
    outQuad->tr.vertices = Vec3(x2, y2, 0.0f);
}

// ---------------------------------------------------------------------------
// Nine-slice

bool Sprite::allocSliceArrays() {
    // Existing arrays are reused, as their size and indices do not depend on the sprite.
    if (_trianglesVertex && _trianglesIndex) {
        return true;
    }
    freeSliceArrays();
    _trianglesVertex = static_cast<V3F_C4B_T2F*>(std::calloc(kSliceVertexCount, sizeof(V3F_C4B_T2F)));
    _trianglesIndex = static_cast<unsigned short*>(std::calloc(kSliceIndexCount, sizeof(unsigned short)));
    if (!_trianglesVertex || !_trianglesIndex) {
        freeSliceArrays();
        return false;
    }
    // Piece i starts at grid vertex j (grid rows of four, bottom row first).
    for (int i = 0; i < 9; ++i) {
        // The integer division skips the last vertex of each grid row, where no piece can start:
        // piece 2 starts at 2 and piece 3 at 4. The centre piece 4 starts at 16 / 3 = 5 and gets
        // the triangles 9, 5, 10 and 6, 10, 5.
        const unsigned short j = static_cast<unsigned short>((4 * i) / 3);
        unsigned short* out = _trianglesIndex + 6 * i;
        out[0] = static_cast<unsigned short>(j + 4);
        out[1] = j;
        out[2] = static_cast<unsigned short>(j + 5);
        out[3] = static_cast<unsigned short>(j + 1);
        out[4] = static_cast<unsigned short>(j + 5);
        out[5] = j;
    }
    return true;
}

void Sprite::freeSliceArrays() {
    // Moves _polyInfo back to the sprite's own quad before the memory goes, or updateColor and
    // draw would use freed vertices. Vertices belonging to a polygon are not touched.
    if (_polyInfo.triangles.verts && _polyInfo.triangles.verts == _trianglesVertex) {
        _polyInfo.setQuad(&_quad);
    }
    std::free(_trianglesVertex);
    std::free(_trianglesIndex);
    _trianglesVertex = nullptr;
    _trianglesIndex = nullptr;
}

void Sprite::setCenterRectNormalized(const Rect& rectTopLeft) {
    // A polygon or batched sprite cannot be sliced, so the call leaves it unchanged.
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) {
        return;
    }
    // Callers measure y from the top and the field from the bottom: y 0.2 with height 0.5 is
    // stored as 1 - 0.2 - 0.5 = 0.3. getCenterRectNormalized applies the same formula to turn it
    // back.
    const Rect rect(rectTopLeft.origin.x, 1.0f - rectTopLeft.origin.y - rectTopLeft.size.height,
                    rectTopLeft.size.width, rectTopLeft.size.height);
    if (_centerRectNormalized.equals(rect)) {
        return;
    }
    _centerRectNormalized = rect;
    // A centre that fills the whole rect has no edges to protect, so one quad is enough and the
    // arrays can go.
    if (rect.equals(Rect(0.0f, 0.0f, 1.0f, 1.0f))) {
        _renderMode = RenderMode::QUAD;
        freeSliceArrays();
    } else if (_renderMode != RenderMode::SLICE9) {
        if (allocSliceArrays()) {
            _renderMode = RenderMode::SLICE9;
        } else {
            log("Sprite::setCenterRectNormalized: out of memory for the slice arrays");
            // The mode is still QUAD, so the centre returns to the full rect that goes with it.
            _centerRectNormalized = Rect(0.0f, 0.0f, 1.0f, 1.0f);
        }
    }
    // The order matters: updatePoly reads the new factor and points _polyInfo at the vertices of
    // the new mode, and updateColor then colours those.
    updateStretchFactor();
    updatePoly();
    updateColor();
}

Rect Sprite::getCenterRectNormalized() const {
    const Rect& r = _centerRectNormalized;
    return Rect(r.origin.x, 1.0f - r.origin.y - r.size.height, r.size.width, r.size.height);
}

void Sprite::setCenterRect(const Rect& rectInPoints) {
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) {
        return;
    }
    if (_originalContentSize.equals(Size::ZERO)) {
        return;
    }
    const float rw = _rect.size.width;
    const float rh = _rect.size.height;
    // An empty texture rect has no proportions to take the centre from.
    if (rw == 0.0f || rh == 0.0f) {
        return;
    }
    // Turns points into fractions of the texture rect: a centre starting at 10 in a rect 40 wide
    // begins at 0.25.
    setCenterRectNormalized(Rect(rectInPoints.origin.x / rw, rectInPoints.origin.y / rh,
                                 rectInPoints.size.width / rw, rectInPoints.size.height / rh));
}

// The inverse of setCenterRect, again in points with y from the top.
Rect Sprite::getCenterRect() const {
    Rect r = getCenterRectNormalized();
    r.origin.x *= _rect.size.width;
    r.origin.y *= _rect.size.height;
    r.size.width *= _rect.size.width;
    r.size.height *= _rect.size.height;
    return r;
}

// ---------------------------------------------------------------------------
// Sprite frames

void Sprite::setSpriteFrame(const std::string& spriteFrameName) {
    if (spriteFrameName.empty()) {
        return;
    }
    SpriteFrameCache* cache = SpriteFrameCache::getInstance();
    SpriteFrame* frame = cache ? cache->getSpriteFrameByName(spriteFrameName) : nullptr;
    if (!frame) {
        log("Sprite::setSpriteFrame: no sprite frame named \"%s\"", spriteFrameName.c_str());
        return;
    }
    setSpriteFrame(frame);
}

void Sprite::setSpriteFrame(SpriteFrame* newFrame) {
    if (!newFrame) {
        log("Sprite::setSpriteFrame: null sprite frame ignored");
        return;
    }
    // Only the reference counting is skipped for the frame already shown. The steps below still
    // run, so values changed in that frame since are picked up.
    if (_spriteFrame != newFrame) {
        newFrame->retain();
        if (_spriteFrame) {
            _spriteFrame->release();
        }
        _spriteFrame = newFrame;
    }
    // Stored before setTextureRect, which places the vertices with it.
    _unflippedOffsetPositionFromCenter = newFrame->getOffset();

    Texture2D* newTexture = newFrame->getTexture();
    if (newTexture != _texture) {
        setTexture(newTexture);
    }
    _rectRotated = newFrame->isRotated();
    setTextureRect(newFrame->getRect(), _rectRotated, newFrame->getOriginalSize());

    if (newFrame->hasPolygonInfo()) {
        // The frame's mesh knows nothing of this sprite's flips and colour, so both are applied to
        // it again. It comes after setTextureRect because flipX and flipY mirror within the new
        // content size.
        enterPolygonMode(newFrame->getPolygonInfo());
        if (_flippedX) {
            flipX();
        }
        if (_flippedY) {
            flipY();
        }
        updateColor();
    }
    if (newFrame->hasAnchorPoint()) {
        setAnchorPoint(newFrame->getAnchorPoint());
    }
    // Kept for last because setCenterRect works in fractions of the _rect set above. If the frame
    // also brought a polygon, the call returns without effect.
    if (newFrame->hasCenterRect()) {
        setCenterRect(newFrame->getCenterRect());
    }
}

void Sprite::enterPolygonMode(const PolygonInfo& info) {
    // Slice arrays exist only in slice-9 mode.
    freeSliceArrays();
    _polyInfo = info;
    // In this mode updateStretchFactor and updatePoly do nothing, so a new content size does not
    // reshape the mesh.
    _renderMode = RenderMode::POLYGON;
}

SpriteFrame* Sprite::getSpriteFrame() const {
    // A sprite without a frame has one built from its present texture, rect, offset and size,
    // converted from points to pixels. It is not stored in _spriteFrame, so the next call builds
    // another.
    if (_spriteFrame) {
        return _spriteFrame;
    }
    const float factor = contentScaleFactor();
    return SpriteFrame::createWithTexture(
        _texture,
        Rect(_rect.origin.x * factor, _rect.origin.y * factor, _rect.size.width * factor,
             _rect.size.height * factor),
        _rectRotated,
        Vec2(_unflippedOffsetPositionFromCenter.x * factor, _unflippedOffsetPositionFromCenter.y * factor),
        Size(_originalContentSize.width * factor, _originalContentSize.height * factor));
}

// Compares the GL texture name, the rect and the trim offset. Different texture objects with one
// GL name count as equal, and a missing texture matches only another missing one.
bool Sprite::isFrameDisplayed(SpriteFrame* frame) const {
    if (!frame) {
        return false;
    }
    Texture2D* frameTexture = frame->getTexture();
    if (!frameTexture || !_texture) {
        if (frameTexture != _texture) {
            return false;
        }
    } else if (frameTexture->getName() != _texture->getName()) {
        return false;
    }
    return frame->getRect().equals(_rect) && frame->getOffset().equals(_unflippedOffsetPositionFromCenter);
}

void Sprite::setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex) {
    if (animationName.empty()) {
        return;
    }
    AnimationCache* cache = AnimationCache::getInstance();
    Animation* animation = cache ? cache->getAnimation(animationName) : nullptr;
    if (!animation) {
        log("Sprite::setDisplayFrameWithAnimationName: no animation named \"%s\"", animationName.c_str());
        return;
    }
    const Vector<AnimationFrame*>& frames = animation->getFrames();
    // Valid indices run from 0 to size - 1. Like the other failures here, a bad index is logged
    // and the sprite keeps the frame it shows.
    if (frameIndex < 0 || frameIndex >= frames.size()) {
        log("Sprite::setDisplayFrameWithAnimationName: frame %ld outside the %ld frames of \"%s\"",
            static_cast<long>(frameIndex), static_cast<long>(frames.size()), animationName.c_str());
        return;
    }
    AnimationFrame* frame = frames.at(frameIndex);
    SpriteFrame* spriteFrame = frame ? frame->getSpriteFrame() : nullptr;
    if (!spriteFrame) {
        log("Sprite::setDisplayFrameWithAnimationName: frame %ld of \"%s\" has no sprite frame",
            static_cast<long>(frameIndex), animationName.c_str());
        return;
    }
    setSpriteFrame(spriteFrame);
}

// ---------------------------------------------------------------------------
// Flipping

void Sprite::setFlippedX(bool flippedX) {
    // The test for a change is needed for polygons, where flipX mirrors the vertices in place and
    // a second run would undo the first. The flag is set first because updatePoly reads it.
    if (_flippedX != flippedX) {
        _flippedX = flippedX;
        flipX();
    }
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY != flippedY) {
        _flippedY = flippedY;
        flipY();
    }
}

void Sprite::flipX() {
    if (_renderMode == RenderMode::POLYGON) {
        V3F_C4B_T2F* verts = _polyInfo.triangles.verts;
        const float width = _contentSize.width;
        for (int i = 0; verts && i < _polyInfo.triangles.vertCount; ++i) {
            // Mirrors within the content width: in a width of 100, x 30 becomes 70. Texture
            // coordinates stay with their vertices, so the picture turns over with the mesh.
            verts[i].vertices.x = width - verts[i].vertices.x;
        }
    } else if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        setDirty(true);
    } else {
        updatePoly();
    }
}

void Sprite::flipY() {
    if (_renderMode == RenderMode::POLYGON) {
        V3F_C4B_T2F* verts = _polyInfo.triangles.verts;
        const float height = _contentSize.height;
        for (int i = 0; verts && i < _polyInfo.triangles.vertCount; ++i) {
            verts[i].vertices.y = height - verts[i].vertices.y;
        }
    } else if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        setDirty(true);
    } else {
        updatePoly();
    }
}

// ---------------------------------------------------------------------------
// Colour and blending

void Sprite::setOpacityModifyRGB(bool modify) {
    if (_opacityModifyRGB != modify) {
        _opacityModifyRGB = modify;
        updateColor();
    }
}

bool Sprite::isOpacityModifyRGB() const {
    return _opacityModifyRGB;
}

void Sprite::updateColor() {
    Color4B color(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
    if (_opacityModifyRGB) {
        // Scales the colour by the opacity for premultiplied blending: 200 at opacity 128 becomes
        // 200 * 128 / 255, cut to 100.
        const float alpha = static_cast<float>(_displayedOpacity) / 255.0f;
        color.r = static_cast<uint8_t>(static_cast<float>(color.r) * alpha);
        color.g = static_cast<uint8_t>(static_cast<float>(color.g) * alpha);
        color.b = static_cast<uint8_t>(static_cast<float>(color.b) * alpha);
    }
    V3F_C4B_T2F* verts = _polyInfo.triangles.verts;
    for (int i = 0; verts && i < _polyInfo.triangles.vertCount; ++i) {
        verts[i].colors = color;
    }
    // Kept on the quad too, so that a later switch to slice-9 copies it.
    V3F_C4B_T2F_Quad& quad = editQuad();
    quad.bl.colors = color;
    quad.br.colors = color;
    quad.tl.colors = color;
    quad.tr.colors = color;

    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // -1 means no place in the atlas, as setBatchNode(nullptr) leaves it. A sprite with a
        // place updates its atlas quad at once, and one without waits for the next
        // updateTransform.
        if (_atlasIndex != -1) {
            if (_textureAtlas) {
                _textureAtlas->updateQuad(&_quad, _atlasIndex);
            }
        } else {
            setDirty(true);
        }
    }
}

void Sprite::updateBlendFunc() {
    // Blend function and colour mode must change together. Premultiplied blending does not
    // multiply the source colour by alpha, so updateColor has to do it; doing it for straight
    // alpha as well would darken the sprite twice. No texture counts as straight alpha.
    if (!_texture || !_texture->hasPremultipliedAlpha()) {
        _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
        setOpacityModifyRGB(false);
    } else {
        _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
        setOpacityModifyRGB(true);
    }
}

// ---------------------------------------------------------------------------
// Transform setters

void Sprite::markTransformChanged() {
    // The first change marks the sprite and its descendants. Further setters then cost only this
    // test, until updateTransform clears the flag.
    if (!_recursiveDirty) {
        _recursiveDirty = true;
        // Only the vertices move: the texture coordinates stay as they are.
        _dirty = true;
        if (!_children.empty()) {
            // Sprites below map their quads through this one's matrix to the batch, so their
            // vertices are out of date too.
            setDirtyRecursively(true);
        }
    }
}

// The setters from here on store the value in Node and then mark the change, because the vertices
// of a batched sprite already contain its transform. An unbatched sprite's vertices stay in its
// own space, and draw passes the transform along with them.
void Sprite::setScaleX(float scaleX) {
    Node::setScaleX(scaleX);
    markTransformChanged();
}

void Sprite::setScaleY(float scaleY) {
    Node::setScaleY(scaleY);
    markTransformChanged();
}

void Sprite::setScale(float scale) {
    Node::setScale(scale);
    markTransformChanged();
}

void Sprite::setScale(float scaleX, float scaleY) {
    Node::setScale(scaleX, scaleY);
    markTransformChanged();
}

void Sprite::setPosition(const Vec2& position) {
    // Node's form forwards to the (x, y) one, which marks the change.
    setPosition(position.x, position.y);
}

void Sprite::setPosition(float x, float y) {
    Node::setPosition(x, y);
    markTransformChanged();
}

void Sprite::setPositionZ(float positionZ) {
    Node::setPositionZ(positionZ);
    markTransformChanged();
}

void Sprite::setSkewX(float sx) {
    Node::setSkewX(sx);
    markTransformChanged();
}

void Sprite::setSkewY(float sy) {
    Node::setSkewY(sy);
    markTransformChanged();
}

void Sprite::setAnchorPoint(const Vec2& anchor) {
    Node::setAnchorPoint(anchor);
    markTransformChanged();
}

void Sprite::setVisible(bool visible) {
    Node::setVisible(visible);
    // Visibility counts as a transform change because updateTransform hides a batched sprite by
    // collapsing its quad.
    markTransformChanged();
}

void Sprite::setRotation(float rotation) {
    Node::setRotation(rotation);
    markTransformChanged();
}

void Sprite::setRotationSkewX(float rotationX) {
    Node::setRotationSkewX(rotationX);
    markTransformChanged();
}

void Sprite::setRotationSkewY(float rotationY) {
    Node::setRotationSkewY(rotationY);
    markTransformChanged();
}

void Sprite::setIgnoreAnchorPointForPosition(bool value) {
    Node::setIgnoreAnchorPointForPosition(value);
}

// ---------------------------------------------------------------------------
// Batch node membership

SpriteBatchNode* Sprite::getBatchNode() const {
    return _batchNode;
}

void Sprite::setBatchNode(SpriteBatchNode* spriteBatchNode) {
    // The quad may already have left the atlas: its vertices are rebuilt
    // below or by the next batch update, not read back.
    _quadInAtlas = false;
    _atlasQuadMatches = false;
    _batchNode = spriteBatchNode;
    if (!_batchNode) {
        // A sliced sprite keeps its mode and arrays. Any other, a polygon included, returns to its
        // own quad.
        if (_renderMode != RenderMode::SLICE9) {
            _renderMode = RenderMode::QUAD;
            _polyInfo.setQuad(&_quad);
        }
        _atlasIndex = -1;
        _textureAtlas = nullptr;
        _recursiveDirty = false;
        setDirty(false);

        // In the atlas the vertices were in the batch's space; a sprite that draws itself needs
        // them in its own, so they are laid out again from the offset and rect.
        const float x1 = _offsetPosition.x;
        const float y1 = _offsetPosition.y;
        const float x2 = x1 + _rect.size.width;
        const float y2 = y1 + _rect.size.height;
        _quad.bl.vertices = Vec3(x1, y1, 0.0f);
        _quad.br.vertices = Vec3(x2, y1, 0.0f);
        _quad.tl.vertices = Vec3(x1, y2, 0.0f);
        _quad.tr.vertices = Vec3(x2, y2, 0.0f);
    } else {
        // A batched sprite is one quad in the atlas.
        freeSliceArrays();
        // Also needed for a polygon, since freeSliceArrays repoints _polyInfo only when it refers
        // to the slice vertices.
        _polyInfo.setQuad(&_quad);
        _renderMode = RenderMode::QUAD_BATCHNODE;
        _transformToBatch = Mat4::IDENTITY;
        _textureAtlas = _batchNode->getTextureAtlas();
    }
}

void Sprite::setDirtyRecursively(bool value) {
    _recursiveDirty = value;
    setDirty(value);
    for (Node* child : _children) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
            sprite->setDirtyRecursively(true);
        }
    }
}

void Sprite::setReorderChildDirtyRecursively() {
    if (_reorderChildDirty) {
        return;
    }
    // Marked before climbing. Both the loop and the recursive calls go up towards the batch node,
    // but a sprite already marked returns at once, so the repeated climb ends quickly.
    _reorderChildDirty = true;
    Node* node = _parent;
    while (node && node != static_cast<Node*>(_batchNode)) {
        Sprite* sprite = dynamic_cast<Sprite*>(node);
        if (!sprite) {
            break;
        }
        sprite->setReorderChildDirtyRecursively();
        node = node->getParent();
    }
}

// Only a hint to the processor, without effect on results. Each range runs from one member to just
// past another, so it depends on the order in which the class declares them.
void Sprite::prefetchForUpdate() const {
    // The node's transform inputs, then what places the sprite's quad; the
    // update writes to both.
    // The flags, the position and the transform inputs fill the node's
    // first two lines; the cached matrices after them are not read here, nor
    // the quaternion of an unrotated sprite (looking would wait for the line).
    prefetchLines<true>(this, &_additionalTransform + 1);
    // A move writes the vertices straight into the atlas; the sprite's own
    // quad is read only when more than the vertices changed.
    prefetchLines<true>(&_texCoordsDirty, &_rect + 1);
}

// Guards the places that index the atlas quads directly: the index may be -1 or lie past the quads
// the atlas holds now.
bool Sprite::hasAtlasQuad() const {
    return _textureAtlas && _atlasIndex >= 0 && _atlasIndex < _textureAtlas->getTotalQuads();
}

// Brings back vertices that updateTransform wrote only to the atlas. Colours and texture
// coordinates are not copied, as that direct path never changes them. Without a valid slot _quad
// keeps the vertices it has.
void Sprite::pullQuadFromAtlas() const {
    _quadInAtlas = false;
    if (!hasAtlasQuad()) {
        return;
    }
    const V3F_C4B_T2F_Quad& latest = static_cast<const TextureAtlas*>(_textureAtlas)->getQuads()[_atlasIndex];
    _quad.bl.vertices = latest.bl.vertices;
    _quad.br.vertices = latest.br.vertices;
    _quad.tl.vertices = latest.tl.vertices;
    _quad.tr.vertices = latest.tr.vertices;
}

// Maps a dirty sprite's rect into the batch's space and puts the result in the atlas. A parent
// sprite must be updated before its children, which read its _transformToBatch and
// _shouldBeHidden.
void Sprite::updateTransform() {
    if (isDirty()) {
        const bool parentIsBatch = _parent && _parent == static_cast<Node*>(_batchNode);
        // Most batched sprites sit straight under the batch node: skip the
        // cast for them, it is a large share of the batch's per-frame cost.
        Sprite* parentSprite = (_parent && !parentIsBatch) ? dynamic_cast<Sprite*>(_parent) : nullptr;
        const bool parentHidden = parentSprite && !parentIsBatch && parentSprite->_shouldBeHidden;
        // Whether only the vertices change, and the atlas quad can take them
        // directly: its colours and texture coordinates are this quad's.
        const bool verticesOnly = _atlasQuadMatches && !_texCoordsDirty && hasAtlasQuad();
        if (!_visible || parentHidden) {
            // With all four corners at one point the quad covers no pixels, so a hidden sprite can
            // keep its place in the atlas.
            _quad.br.vertices = Vec3::ZERO;
            _quad.tl.vertices = Vec3::ZERO;
            _quad.tr.vertices = Vec3::ZERO;
            _quad.bl.vertices = Vec3::ZERO;
            _quadInAtlas = false;
            _shouldBeHidden = true;
        } else {
            _shouldBeHidden = false;
            // Only children read the transform to the batch: a sprite without
            // any maps its quad through its own transform and skips the store.
            const Mat4* toBatch = &_transformToBatch;
            Mat4 local;
            if (parentSprite && !parentIsBatch && parentSprite->_batchNode == _batchNode) {
                // Chains the parent's matrix with the sprite's own: for plain moves, a parent at
                // (100, 0) and a child at (20, 0) put the child's origin at (120, 0).
                _transformToBatch = parentSprite->_transformToBatch * getNodeToParentTransform();
            } else if (_children.empty() && !_additionalTransform && _transformDirty) {
                // Built on the stack: the node's own cached copy would cost a
                // line of memory per sprite and frame, and it is rebuilt on
                // demand anyway. A clean cache may hold a matrix given with
                // setNodeToParentTransform, so that one is used as it is.
                computeNodeToParentTransform(local);
                toBatch = &local;
            } else if (_children.empty()) {
                toBatch = &getNodeToParentTransform();
            } else {
                _transformToBatch = getNodeToParentTransform();
            }
            const float* m = toBatch->m;
            // The matrix is stored by columns: m[0] and m[1] are the x axis, m[4] and m[5] the y
            // axis, m[12] and m[13] the translation. With a scale of 2 and a move of 10, x 5 lands
            // at 5 * 2 + 10 = 20.
            const float a = m[0], b = m[1], c = m[4], d = m[5], tx = m[12], ty = m[13];
            const float x1 = _offsetPosition.x;
            const float y1 = _offsetPosition.y;
            const float x2 = x1 + _rect.size.width;
            const float y2 = y1 + _rect.size.height;
            const float z = _positionZ;
            auto map = [&](float px, float py) {
                return Vec3(px * a + py * c + tx, px * b + py * d + ty, z);
            };
            V3F_C4B_T2F_Quad* out = verticesOnly ? &_textureAtlas->getQuads()[_atlasIndex] : &_quad;
            out->bl.vertices = map(x1, y1);
            out->br.vertices = map(x2, y1);
            out->tl.vertices = map(x1, y2);
            out->tr.vertices = map(x2, y2);
            // Records that the newest vertices are in the atlas alone and those in _quad are old,
            // which pullQuadFromAtlas later makes good.
            _quadInAtlas = verticesOnly;
            if (_texCoordsDirty) {
                setTextureCoords(_rect, &_quad);
                _texCoordsDirty = false;
            }
        }
        // Vertices written straight to the atlas need no copy. Otherwise the whole quad goes over,
        // and from then on the atlas has the same colours and coordinates, which allows the direct
        // path next time.
        if (_textureAtlas && !_quadInAtlas) {
            _textureAtlas->updateQuad(&_quad, _atlasIndex);
            _atlasQuadMatches = hasAtlasQuad();
        }
        _recursiveDirty = false;
        setDirty(false);
    }
    // Runs for a clean sprite too, and only after the matrix and hidden flag above have been
    // written.
    Node::updateTransform();
}

// ---------------------------------------------------------------------------
// Children

void Sprite::addChild(Node* child, int zOrder, int tag) {
    // The check comes first so that a refused child is not attached to this node.
    if (!child || !admitChild(child)) {
        return;
    }
    Node::addChild(child, zOrder, tag);
}

void Sprite::addChild(Node* child, int zOrder, const std::string& name) {
    if (!child || !admitChild(child)) {
        return;
    }
    Node::addChild(child, zOrder, name);
}

// Decides whether a child may join and, in a batch, gives it to the batch node before Node
// attaches it. Outside a batch every child is accepted.
bool Sprite::admitChild(Node* child) {
    if (_renderMode != RenderMode::QUAD_BATCHNODE || !_batchNode) {
        return true;
    }
    Sprite* sprite = dynamic_cast<Sprite*>(child);
    if (!sprite) {
        log("Sprite::addChild: a sprite in a batch node takes only sprites as children");
        return false;
    }
    // Tested before appendChild, so a sprite that belongs to another parent is not entered in this
    // batch.
    if (sprite->getParent()) {
        log("Sprite::addChild: the sprite already has a parent");
        return false;
    }
    _batchNode->appendChild(sprite);
    // The child maps itself through this sprite's transform to the batch,
    // which is kept only while there are children: have it written.
    setDirty(true);
    if (!_reorderChildDirty) {
        setReorderChildDirtyRecursively();
    }
    return true;
}

void Sprite::removeChild(Node* child, bool cleanup) {
    // The sprite leaves the atlas before Node::removeChild, which may drop the last reference to
    // it. The parent test keeps a sprite that hangs elsewhere from losing its quad.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode && child && child->getParent() == this) {
        if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
            _batchNode->removeSpriteFromAtlas(sprite);
        }
    }
    Node::removeChild(child, cleanup);
}

void Sprite::removeAllChildrenWithCleanup(bool cleanup) {
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode) {
        // All children leave the atlas while _children still holds them, since the Node call
        // empties the list.
        for (Node* child : _children) {
            if (Sprite* sprite = dynamic_cast<Sprite*>(child)) {
                _batchNode->removeSpriteFromAtlas(sprite);
            }
        }
    }
    Node::removeAllChildrenWithCleanup(cleanup);
}

void Sprite::reorderChild(Node* child, int zOrder) {
    // The pending flag makes this happen once for a run of reorderings; sortAllChildren clears it.
    if (_renderMode == RenderMode::QUAD_BATCHNODE && _batchNode && !_reorderChildDirty) {
        setReorderChildDirtyRecursively();
        _batchNode->reorderBatch(true);
    }
    Node::reorderChild(child, zOrder);
}

void Sprite::sortAllChildren() {
    if (!_reorderChildDirty) {
        return;
    }
    // std::sort does not keep equal elements in order, so ties in z are settled by arrival: of two
    // children at z 1 with arrivals 5 and 3, the one with 3 comes first.
    std::sort(_children.begin(), _children.end(), [](const Node* a, const Node* b) {
        const int za = a->getLocalZOrder();
        const int zb = b->getLocalZOrder();
        return za < zb || (za == zb && a->getOrderOfArrival() < b->getOrderOfArrival());
    });
    if (_renderMode == RenderMode::QUAD_BATCHNODE) {
        // In a batch the levels below are sorted in the same pass. A child sprite with nothing
        // pending returns at once.
        for (Node* child : _children) {
            child->sortAllChildren();
        }
    }
    _reorderChildDirty = false;
}

// ---------------------------------------------------------------------------
// Drawing

void Sprite::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (!_texture || !renderer) {
        return;
    }
    // Decides whether the sprite is on screen. Without a visiting camera it counts as visible. The
    // stored answer is reused only for the default camera with both the transform and the view
    // unchanged; for another camera the test runs on each draw.
    Camera* camera = Camera::getVisitingCamera();
    if (!camera) {
        _insideBounds = true;
    } else if ((flags & kFlagTransformDirty) == 0 && !camera->isViewProjectionUpdated() &&
               camera == Camera::getDefaultCamera()) {
        // Nothing moved: the previous answer stands.
    } else {
        _insideBounds = renderer->checkVisibility(transform, _contentSize);
    }
    if (!_insideBounds) {
        return;
    }
    // The command is a member and its address is what gets queued, with the triangles _polyInfo
    // refers to. The sprite and those vertices must therefore last until the renderer has worked
    // through its queue.
    _trianglesCommand.init(_globalZOrder, _texture, getGLProgramState(), _blendFunc, _polyInfo.triangles,
                           transform, flags);
    renderer->addCommand(&_trianglesCommand);
}

} // namespace engine
