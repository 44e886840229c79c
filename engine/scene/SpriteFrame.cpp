/*
 * Builds sprite frames by converting pixel measures to points, and manages the memory of the
 * meshes they carry. Both factories run a new frame through initWithTexture, which sets the two
 * sets of measures and unsets the optional ones, and return it autoreleased. A frame either holds
 * a reference to its texture or keeps a file name that is resolved on each getTexture call. For a
 * mesh, one ownership flag decides whether its arrays are freed, so replacing them means releasing
 * first and changing the flag second.
 */
#include "engine/scene/SpriteFrame.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/StringUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace engine {

namespace {

// Marks an anchor or centre as unset, since zero and negative numbers are possible real values.
// NaN is unequal even to itself, so tests must use isnan, not ==.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

float contentScaleFactor() {
    return startedEngineServices().contentScale;
}

// With a factor of 2, a 64 x 32 rectangle at (10, 20) becomes 32 x 16 at (5, 10).
Rect rectToPoints(const Rect& r, float factor) {
    return Rect(r.origin.x / factor, r.origin.y / factor, r.size.width / factor, r.size.height / factor);
}

} // namespace

// ---------------------------------------------------------------------------
// PolygonInfo

unsigned short PolygonInfo::quadIndices[6] = {0, 1, 2, 3, 2, 1};

PolygonInfo::PolygonInfo() = default;

PolygonInfo::PolygonInfo(const PolygonInfo& other) {
    copyFrom(other);
}

PolygonInfo& PolygonInfo::operator=(const PolygonInfo& other) {
    // Assigning a mesh to itself would otherwise free the very arrays copyFrom is about to read.
    if (this != &other) {
        releaseVertsAndIndices();
        copyFrom(other);
    }
    return *this;
}

PolygonInfo::~PolygonInfo() {
    releaseVertsAndIndices();
}

void PolygonInfo::copyFrom(const PolygonInfo& other) {
    filename = other.filename;
    rect = other.rect;
    // The copy owns its arrays even when the source only borrowed them, so it stays valid after
    // the source's quad is gone.
    isVertsOwner = true;
    // A borrowed mesh may come with negative counts from careless callers;
    // they copy as empty rather than as a huge allocation.
    const int vertCount = other.triangles.vertCount > 0 ? other.triangles.vertCount : 0;
    const int indexCount = other.triangles.indexCount > 0 ? other.triangles.indexCount : 0;
    // The trailing () value-initialises the elements, so a positive count with a null source array
    // yields defined contents. A count of 0 still gives a pointer that delete[] accepts.
    triangles.verts = new V3F_C4B_T2F[static_cast<size_t>(vertCount)]();
    triangles.indices = new unsigned short[static_cast<size_t>(indexCount)]();
    triangles.vertCount = vertCount;
    triangles.indexCount = indexCount;
    if (vertCount > 0 && other.triangles.verts) {
        std::memcpy(triangles.verts, other.triangles.verts,
                    sizeof(V3F_C4B_T2F) * static_cast<size_t>(vertCount));
    }
    if (indexCount > 0 && other.triangles.indices) {
        std::memcpy(triangles.indices, other.triangles.indices,
                    sizeof(unsigned short) * static_cast<size_t>(indexCount));
    }
}

void PolygonInfo::releaseVertsAndIndices() {
    // Borrowed arrays are neither freed nor unset. Owned ones are set to null, so a second call
    // deletes nothing.
    if (isVertsOwner) {
        delete[] triangles.verts;
        triangles.verts = nullptr;
        delete[] triangles.indices;
        triangles.indices = nullptr;
    }
}

void PolygonInfo::setQuad(V3F_C4B_T2F_Quad* quad) {
    // Must run while the flag still describes the old arrays; clearing the flag first would leak
    // owned ones.
    releaseVertsAndIndices();
    isVertsOwner = false;
    // The quad's four corners lie one after another in memory.
    triangles.verts = &quad->tl;
    // This table is static and shared by all quads, so it must never reach delete[]; the cleared
    // flag ensures that.
    triangles.indices = quadIndices;
    triangles.vertCount = 4;
    triangles.indexCount = 6;
}

void PolygonInfo::setTriangles(const TrianglesCommand::Triangles& other) {
    releaseVertsAndIndices();
    isVertsOwner = false;
    // Copies pointers and counts, not elements: the caller's arrays must outlive their use here.
    triangles = other;
}

// ---------------------------------------------------------------------------
// SpriteFrame

SpriteFrame* SpriteFrame::createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                            const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) {
        return nullptr;
    }
    frame->initWithTexture(texture, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame* SpriteFrame::create(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    auto* frame = new (std::nothrow) SpriteFrame();
    if (!frame) {
        return nullptr;
    }
    frame->initWithTextureFilename(filename, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    frame->autorelease();
    return frame;
}

SpriteFrame::SpriteFrame() = default;

SpriteFrame::~SpriteFrame() {
    if (_texture) {
        // The texture refers to this frame by its address, so the entry goes before the release,
        // which may destroy the texture.
        _texture->removeSpriteFrameCapInset(this);
        _texture->release();
    }
}

bool SpriteFrame::initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                  const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    // Retaining the new texture before releasing the old one keeps it alive when both are the same
    // object.
    if (texture) {
        texture->retain();
    }
    if (_texture) {
        _texture->release();
    }
    _texture = texture;

    // Read once, so all point measures share one factor. At factor 2 an offset of (6, -4) pixels
    // becomes (3, -2) points.
    const float factor = contentScaleFactor();
    _rectInPixels = rectInPixels;
    _rect = rectToPoints(rectInPixels, factor);
    _offsetInPixels = offsetInPixels;
    _offset = Vec2(offsetInPixels.x / factor, offsetInPixels.y / factor);
    _originalSizeInPixels = originalSizeInPixels;
    _originalSize = Size(originalSizeInPixels.width / factor, originalSizeInPixels.height / factor);
    _rotated = rotated;
    // Initialising again also drops an earlier anchor and centre, so set those afterwards.
    _anchorPoint = Vec2(kNaN, kNaN);
    _centerRect = Rect(kNaN, kNaN, kNaN, kNaN);
    return true;
}

bool SpriteFrame::initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels) {
    // Passing null releases any texture held before, which makes getTexture fall through to the
    // file name.
    initWithTexture(nullptr, rectInPixels, rotated, offsetInPixels, originalSizeInPixels);
    _textureFilename = filename;
    return true;
}

SpriteFrame* SpriteFrame::clone() const {
    // Hands over pixel measures, so the copy's points are worked out anew with the content scale
    // in force now.
    SpriteFrame* copy =
        createWithTexture(_texture, _rectInPixels, _rotated, _offsetInPixels, _originalSizeInPixels);
    if (copy) {
        copy->setPolygonInfo(_polygonInfo);
    }
    return copy;
}

void SpriteFrame::setCenterRectInPixels(const Rect& centerRectInPixels) {
    _centerRect = rectToPoints(centerRectInPixels, contentScaleFactor());
}

bool SpriteFrame::hasCenterRect() const {
    // Checking one component is enough, because unsetting writes NaN to all four.
    return !std::isnan(_centerRect.origin.x);
}

bool SpriteFrame::hasAnchorPoint() const {
    return !std::isnan(_anchorPoint.x);
}

Texture2D* SpriteFrame::getTexture() const {
    // A held texture takes precedence over the file name.
    if (_texture) {
        return _texture;
    }
    if (!_textureFilename.empty()) {
        TextureCache* cache = startedEngineServices().textureCache;
        return cache ? cache->addImage(_textureFilename) : nullptr;
    }
    return nullptr;
}

std::string SpriteFrame::getDescription() const {
    return StringUtils::format("<SpriteFrame | Rect = (%.2f, %.2f, %.2f, %.2f) | Rotated = %d>",
                               _rect.origin.x, _rect.origin.y, _rect.size.width, _rect.size.height,
                               _rotated ? 1 : 0);
}

} // namespace engine
