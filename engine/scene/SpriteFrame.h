#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"
#include "engine/renderer/TrianglesCommand.h"

#include <string>

namespace engine {

class Texture2D;

// The triangle mesh a sprite draws: vertices, 16-bit indices, a bounding
// rectangle and the image file it belongs to. It either borrows its arrays
// (a sprite's quad or slice arrays, the shared quad index table) or owns a
// copy (allocated with array new). Copies are deep and always own.
class PolygonInfo {
public:
    PolygonInfo();
    PolygonInfo(const PolygonInfo& other);
    PolygonInfo& operator=(const PolygonInfo& other);
    ~PolygonInfo();

    // Borrows the quad's four vertices and the shared quad indices.
    void setQuad(V3F_C4B_T2F_Quad* quad);
    // Borrows the given arrays as they are.
    void setTriangles(const TrianglesCommand::Triangles& triangles);
    // Frees both arrays when this object owns them; the counts stay.
    void releaseVertsAndIndices();

    // 0, 1, 2, 3, 2, 1: the two triangles of a quad stored top-left,
    // bottom-left, top-right, bottom-right.
    static unsigned short quadIndices[6];

    TrianglesCommand::Triangles triangles;
    bool isVertsOwner = true;
    Rect rect;
    std::string filename;

private:
    void copyFrom(const PolygonInfo& other);
};

// A named rectangle of a texture with the trimming a sprite sheet records:
// where the trimmed image sat in the untrimmed one, how large that was,
// whether it is stored turned 90 degrees clockwise, and optionally an anchor,
// a nine-slice centre and a mesh. Measures are kept both in pixels and in
// points (pixels / the director's content scale factor at initialisation).
class SpriteFrame : public Ref, public Clonable {
public:
    // All measures in pixels. Null when the frame cannot be made.
    static SpriteFrame* createWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                                          const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    // The same without a texture: it is loaded by file name whenever asked for.
    static SpriteFrame* create(const std::string& filename, const Rect& rectInPixels, bool rotated,
                               const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    SpriteFrame();
    ~SpriteFrame() override;

    bool initWithTexture(Texture2D* texture, const Rect& rectInPixels, bool rotated,
                         const Vec2& offsetInPixels, const Size& originalSizeInPixels);
    bool initWithTextureFilename(const std::string& filename, const Rect& rectInPixels, bool rotated,
                                 const Vec2& offsetInPixels, const Size& originalSizeInPixels);

    // An autoreleased copy with the same texture, pixel measures, rotation and
    // mesh; its anchor, centre rect and texture file name are unset.
    SpriteFrame* clone() const override;

    const Rect& getRectInPixels() const { return _rectInPixels; }
    const Rect& getRect() const { return _rect; }
    bool isRotated() const { return _rotated; }
    const Vec2& getOffsetInPixels() const { return _offsetInPixels; }
    const Vec2& getOffset() const { return _offset; }
    const Size& getOriginalSizeInPixels() const { return _originalSizeInPixels; }
    const Size& getOriginalSize() const { return _originalSize; }

    // Nine-slice centre in points; all NaN means none. Set in pixels.
    const Rect& getCenterRect() const { return _centerRect; }
    void setCenterRectInPixels(const Rect& centerRectInPixels);
    bool hasCenterRect() const;

    // Anchor point; (NaN, NaN) means none.
    const Vec2& getAnchorPoint() const { return _anchorPoint; }
    void setAnchorPoint(const Vec2& anchorPoint) { _anchorPoint = anchorPoint; }
    bool hasAnchorPoint() const;

    // The texture, or else one loaded through the director's texture cache by
    // the texture file name (not kept by the frame), or null.
    Texture2D* getTexture() const;
    const std::string& getTextureFilename() const { return _textureFilename; }

    // Deep copy of the mesh.
    void setPolygonInfo(const PolygonInfo& polygonInfo) { _polygonInfo = polygonInfo; }
    const PolygonInfo& getPolygonInfo() const { return _polygonInfo; }
    PolygonInfo& getPolygonInfo() { return _polygonInfo; }
    bool hasPolygonInfo() const { return _polygonInfo.triangles.vertCount != 0; }

    std::string getDescription() const;

protected:
    Vec2 _offset;
    Vec2 _anchorPoint;
    Size _originalSize;
    Rect _rectInPixels;
    bool _rotated = false;
    Rect _rect;
    Rect _centerRect;
    Vec2 _offsetInPixels;
    Size _originalSizeInPixels;
    Texture2D* _texture = nullptr;
    std::string _textureFilename;
    PolygonInfo _polygonInfo;
};

} // namespace engine
