#pragma once

#include "engine/foundation/Types.h"
#include "engine/math/Geometry.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TrianglesCommand.h"
#include "engine/scene/Node.h"
#include "engine/scene/SpriteFrame.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace engine {

class Renderer;
class SpriteBatchNode;
class SpriteFrame;
class Texture2D;
class TextureAtlas;

// The textured node: one quad of a texture rectangle, a triangle mesh cut
// from a texture, or a nine-slice stretch of a rectangle. A sprite either
// queues its own triangles command every frame or, inside a batch node,
// only keeps its quad up to date in the batch node's atlas.
class Sprite : public Node, public TextureProtocol {
public:
    enum class RenderMode : int32_t {
        QUAD = 0,           // one self-drawn quad
        POLYGON = 1,        // a triangle mesh from the polygon info
        SLICE9 = 2,         // nine quads as 16 shared vertices and 54 indices
        QUAD_BATCHNODE = 3, // one quad written into a batch node's atlas
    };

    // Key of the white 2 x 2 texture shown by sprites without a texture.
    static constexpr const char* kWhiteTextureKey = "/eng_2x2_white_image";

    // Each returns an autoreleased sprite, or null when its initialiser fails.
    static Sprite* create();
    static Sprite* create(const std::string& filename);
    static Sprite* create(const std::string& filename, const Rect& rect);
    static Sprite* create(const PolygonInfo& info);
    static Sprite* createWithTexture(Texture2D* texture);
    static Sprite* createWithTexture(Texture2D* texture, const Rect& rect, bool rotated = false);
    static Sprite* createWithTextureAndRect(Texture2D* texture, const Rect& rect, bool rotated = false) {
        return createWithTexture(texture, rect, rotated);
    }
    static Sprite* createWithSpriteFrame(SpriteFrame* spriteFrame);
    static Sprite* createWithSpriteFrameName(const std::string& spriteFrameName);

    ~Sprite() override;
    std::string getDescription() const override;

    // --- transform setters: Node's, then the batch dirty flags ----------
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    void setScale(float scale) override;
    void setScale(float scaleX, float scaleY) override;
    void setPosition(const Vec2& position) override;
    void setPosition(float x, float y) override;
    void setPositionZ(float positionZ) override;
    void setSkewX(float sx) override;
    void setSkewY(float sy) override;
    void setAnchorPoint(const Vec2& anchor) override;
    void setContentSize(const Size& size) override;
    void setVisible(bool visible) override;
    void setRotation(float rotation) override;
    void setRotationSkewX(float rotationX) override;
    void setRotationSkewY(float rotationY) override;
    void setIgnoreAnchorPointForPosition(bool value) override;
    using Node::getPosition;
    using Node::setPosition;
    using Node::setScale;

    // --- children (batch mode keeps the batch node's atlas in step) -----
    using Node::addChild;
    void addChild(Node* child, int zOrder, int tag) override;
    void addChild(Node* child, int zOrder, const std::string& name) override;
    void removeChild(Node* child, bool cleanup = true) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(Node* child, int zOrder) override;
    void sortAllChildren() override;

    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    using Node::draw;
    // Batch mode: rewrites the quad in the atlas when dirty, then recurses.
    void updateTransform() override;
    // Starts loading what updateTransform reads and writes, so that a batch
    // node's walk overlaps the memory traffic of the sprites ahead with the
    // work on this one. Changes nothing.
    void prefetchForUpdate() const;

    void setOpacityModifyRGB(bool modify) override;
    bool isOpacityModifyRGB() const override;
    bool init() override;

    // --- batch node membership ------------------------------------------
    virtual SpriteBatchNode* getBatchNode() const;
    virtual void setBatchNode(SpriteBatchNode* spriteBatchNode);

    // --- texture and rectangle ------------------------------------------
    virtual void setTexture(const std::string& filename);
    void setTexture(Texture2D* texture) override;
    Texture2D* getTexture() const override;
    // rect in points.
    virtual void setTextureRect(const Rect& rect);
    virtual void setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize);
    virtual void setVertexRect(const Rect& rect);

    // --- nine-slice -----------------------------------------------------
    // rect in 0..1 units of the texture rect, origin at the top-left.
    virtual void setCenterRectNormalized(const Rect& rect);
    virtual Rect getCenterRectNormalized() const;
    // rect in points, origin at the top-left.
    virtual void setCenterRect(const Rect& rectInPoints);
    virtual Rect getCenterRect() const;

    // --- sprite frames --------------------------------------------------
    // An empty name does nothing; an unknown name is logged and ignored.
    virtual void setSpriteFrame(const std::string& spriteFrameName);
    // A null frame is logged and ignored.
    virtual void setSpriteFrame(SpriteFrame* newFrame);
    virtual void setDisplayFrame(SpriteFrame* newFrame) { setSpriteFrame(newFrame); }
    virtual bool isFrameDisplayed(SpriteFrame* frame) const;
    // The frame set last, or a new autoreleased frame describing what is shown.
    virtual SpriteFrame* getSpriteFrame() const;
    virtual SpriteFrame* getDisplayFrame() const { return getSpriteFrame(); }
    virtual SpriteFrame* displayFrame() const { return getSpriteFrame(); }
    // Shows frame frameIndex of the cached animation of that name; a missing
    // animation or an index outside its frames is logged and ignored.
    virtual void setDisplayFrameWithAnimationName(const std::string& animationName, ssize_t frameIndex);

    virtual bool isDirty() const { return _dirty; }
    // Marking the sprite dirty also has its texture coordinates rebuilt by
    // the next batch update; a move alone does not.
    virtual void setDirty(bool dirty) {
        _dirty = dirty;
        _texCoordsDirty = _texCoordsDirty || dirty;
    }

    // --- blending -------------------------------------------------------
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }
    BlendFunc getBlendFunc() const override { return _blendFunc; }

    // --- initialisers ---------------------------------------------------
    virtual bool initWithTexture(Texture2D* texture);
    virtual bool initWithPolygon(const PolygonInfo& info);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect);
    virtual bool initWithTexture(Texture2D* texture, const Rect& rect, bool rotated);
    virtual bool initWithSpriteFrame(SpriteFrame* spriteFrame);
    virtual bool initWithSpriteFrameName(const std::string& spriteFrameName);
    virtual bool initWithFile(const std::string& filename);
    virtual bool initWithFile(const std::string& filename, const Rect& rect);

    // --- batch-mode flags -----------------------------------------------
    virtual void setReorderChildDirtyRecursively();
    virtual void setDirtyRecursively(bool value);

    // --- not virtual ----------------------------------------------------
    void setFlippedX(bool flippedX);
    bool isFlippedX() const { return _flippedX; }
    void setFlippedY(bool flippedY);
    bool isFlippedY() const { return _flippedY; }

    void setStretchEnabled(bool enabled);
    bool isStretchEnabled() const { return _stretchEnabled; }

    RenderMode getRenderMode() const { return _renderMode; }
    const Rect& getTextureRect() const { return _rect; }
    bool isTextureRectRotated() const { return _rectRotated; }
    const Vec2& getOffsetPosition() const { return _offsetPosition; }
    const Vec2& getStretchFactor() const { return _stretchFactor; }
    const V3F_C4B_T2F_Quad& getQuad() const {
        syncQuadFromAtlas();
        return _quad;
    }
    const PolygonInfo& getPolygonInfo() const {
        syncQuadFromAtlas();
        return _polyInfo;
    }

    TextureAtlas* getTextureAtlas() const { return _textureAtlas; }
    void setTextureAtlas(TextureAtlas* textureAtlas) {
        editQuad();
        _textureAtlas = textureAtlas;
    }
    ssize_t getAtlasIndex() const { return _atlasIndex; }
    void setAtlasIndex(ssize_t atlasIndex) { _atlasIndex = atlasIndex; }

    // The name given to initWithFile or initWithSpriteFrameName, and which of
    // the two was used (0 file, 1 frame name).
    const std::string& getResourceName() const { return _fileName; }
    int getResourceType() const { return _fileType; }

    // Exposed for the batch node and tests: the current quad's texture
    // coordinates are rebuilt from rect (points).
    void setTextureCoords(const Rect& rect) { setTextureCoords(rect, &editQuad()); }

protected:
    Sprite();

    void updateColor() override;

    virtual void setTextureCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void setVertexCoords(const Rect& rect, V3F_C4B_T2F_Quad* outQuad);
    virtual void updateBlendFunc();
    virtual void flipX();
    virtual void flipY();

    void updateStretchFactor();
    void updatePoly();
    // The slice-9 part of updatePoly: nine pieces into the 16-vertex grid.
    void buildSlices();
    void populateTriangle(int quadIndex, const V3F_C4B_T2F_Quad& quad);
    // The slice arrays, with the indices filled; false when out of memory.
    bool allocSliceArrays();
    // Frees the slice arrays; a polygon info still pointing at them is
    // pointed at the quad.
    void freeSliceArrays();
    // Takes a deep copy of the mesh and draws it from now on.
    void enterPolygonMode(const PolygonInfo& info);
    // Batch mode: only sprites without a parent are taken, and they join the
    // batch node's atlas. True when Node's addChild may follow.
    bool admitChild(Node* child);
    // After a transform setter: marks the sprite (and its sprite children)
    // for a rewrite of their quads.
    void markTransformChanged();
    // A moving batched sprite writes its vertices straight into its atlas
    // quad; the copy here catches up when somebody looks at it.
    void syncQuadFromAtlas() const {
        if (_quadInAtlas) {
            pullQuadFromAtlas();
        }
    }
    void pullQuadFromAtlas() const;
    // The atlas holds a quad at this sprite's index.
    bool hasAtlasQuad() const;
    // The quad, up to date, for a change that the next batch update copies
    // whole into the atlas.
    V3F_C4B_T2F_Quad& editQuad() {
        syncQuadFromAtlas();
        _atlasQuadMatches = false;
        return _quad;
    }

    // The white 2 x 2 texture, made and cached on first use.
    static Texture2D* whiteTexture();

    // Eight cold bytes fill the end of Node's last line, so that what a
    // batch update reads starts the next line and fits in it.
    int _fileType = 0;
    bool _opacityModifyRGB = false;
    bool _stretchEnabled = true;
    bool _flippedX = false;
    bool _flippedY = false;

    // Read or written every frame by a batch update, in one line.
    bool _texCoordsDirty = true;
    bool _shouldBeHidden = false;
    // The atlas quad has this quad's colours and texture coordinates, so a
    // move need only write the vertices there.
    bool _atlasQuadMatches = false;
    // Those vertices are newer than the ones in _quad.
    mutable bool _quadInAtlas = false;
    RenderMode _renderMode = RenderMode::QUAD;
    TextureAtlas* _textureAtlas = nullptr;
    ssize_t _atlasIndex = -1;
    SpriteBatchNode* _batchNode = nullptr;
    Vec2 _offsetPosition;
    Rect _rect;

    mutable V3F_C4B_T2F_Quad _quad;
    // A sprite drawing itself.
    bool _insideBounds = true;
    bool _rectRotated = false;
    BlendFunc _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    Texture2D* _texture = nullptr;
    TrianglesCommand _trianglesCommand;
    PolygonInfo _polyInfo;
    Mat4 _transformToBatch;

    SpriteFrame* _spriteFrame = nullptr;
    // Bottom-left origin, 0..1 units of the rect.
    Rect _centerRectNormalized{0.0f, 0.0f, 1.0f, 1.0f};
    Vec2 _stretchFactor{1.0f, 1.0f};
    Size _originalContentSize;
    Vec2 _unflippedOffsetPositionFromCenter;

    V3F_C4B_T2F* _trianglesVertex = nullptr;
    unsigned short* _trianglesIndex = nullptr;

    std::string _fileName;
};

} // namespace engine
