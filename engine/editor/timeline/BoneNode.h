#pragma once

// One bone of an editor skeleton: a node that files its children as child
// bones (children that are bones) or skins (every other child), and can
// draw a rack, a small kite showing where the bone sits, which way it
// points and how long it is. Inside a skeleton the skeleton visits the
// skins of all its bones in one z-ordered pass and batches all their racks,
// so such a bone neither visits its skins nor draws its rack itself.
//
// The skeleton is built on this class, so this class reaches it only as a
// bone: getRootSkeleton() is the skeleton at the top of the hierarchy as a
// bone (isSkeleton() true), and what the skeleton keeps for its bones (the
// registry of bones by name, the ordered-bone flags, the rack batch) is
// reached through the protected virtuals below, which the skeleton
// overrides. Main (rendering) thread only.
// Depends on the scene row (nodes) and the renderer row (custom commands).

#include "engine/foundation/Types.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/renderer/CustomCommand.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/Node.h"

#include <string>

namespace editor {
namespace timeline {

class BoneNode : public engine::Node, public engine::BlendProtocol {
public:
    static BoneNode* create();
    ~BoneNode() override;

    void setLocalZOrder(int localZOrder) override;
    void setAnchorPoint(const engine::Vec2& anchorPoint) override;
    void setContentSize(const engine::Size& contentSize) override;
    void setVisible(bool visible) override;
    using engine::Node::addChild;
    void addChild(engine::Node* child, int localZOrder, int tag) override;
    void addChild(engine::Node* child, int localZOrder, const std::string& name) override;
    void removeChild(engine::Node* child, bool cleanup = true) override;
    void sortAllChildren() override;
    void setName(const std::string& name) override;
    void draw(engine::Renderer* renderer, const engine::Mat4& transform, uint32_t flags) override;
    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;
    engine::Rect getBoundingBox() const override;
    void updateDisplayedOpacity(uint8_t parentOpacity) override;
    void updateDisplayedColor(const engine::Color3B& parentColor) override;
    bool init() override;

    const engine::Vector<BoneNode*>& getChildBones() const { return _childBones; }
    engine::Vector<BoneNode*>& getChildBones() { return _childBones; }
    // The skeleton at the top of the hierarchy (a skeleton is its own), or null.
    BoneNode* getRootSkeleton() const { return _rootSkeleton; }
    virtual bool isSkeleton() const { return false; }

    virtual void addSkin(engine::Node* skin, bool show) { addSkin(skin, show, false); }
    virtual void addSkin(engine::Node* skin, bool show, bool hideOthers);
    virtual void showSkin(engine::Node* skin, bool hideOthers);
    virtual void showSkin(const std::string& skinName, bool hideOthers);
    virtual engine::Vector<engine::Node*> getVisibleSkins() const;
    const engine::Vector<engine::Node*>& getSkins() const { return _skins; }
    engine::Vector<engine::Node*>& getSkins() { return _skins; }

    void setBlendFunc(const engine::BlendFunc& blendFunc) override;
    engine::BlendFunc getBlendFunc() const override { return _blendFunc; }

    virtual void setRackShown(bool shown) { _rackShown = shown; }
    virtual bool isRackShown() const { return _rackShown; }
    // Whole points: the value is truncated towards zero.
    virtual void setRackLength(float length);
    virtual float getRackLength() const { return float(_rackLength); }
    virtual void setRackWidth(float width);
    virtual float getRackWidth() const { return float(_rackWidth); }
    virtual void setRackColor(const engine::Color4F& color);
    virtual const engine::Color4F& getRackColor() const { return _rackColor; }

    // The box of the visible skins in the bone's own space (with the rack's
    // box when the rack is shown); the zero rectangle without a visible skin.
    virtual engine::Rect getVisibleSkinsBox() const;

    // The rack's corners in the bone's space, as the kite is drawn.
    const engine::Vec2* getRackVertices() const { return _rackVertices; }

    // Every bone below bone (not bone itself), depth first.
    static engine::Vector<BoneNode*> collectSubBones(BoneNode* bone);

protected:
    BoneNode();

    void disableCascadeOpacity() override;
    void disableCascadeColor() override;
    void updateColor() override;

    virtual void registerChild(engine::Node* node);
    virtual void unregisterChild(engine::Node* node);
    virtual void registerBone(BoneNode* bone);
    virtual void unregisterBone(BoneNode* bone);
    virtual void registerSkin(engine::Node* node);
    virtual void unregisterSkin(engine::Node* node);
    virtual void rebuildRackVertices();
    virtual void drawRack(const engine::Mat4& transform, uint32_t flags);
    // Run by the skeleton on one of its bones: the bone's rack into the
    // batch, and the bone's skins visited under the bone's transform.
    virtual void appendBoneRack(BoneNode* bone);
    virtual void visitBoneSkins(engine::Renderer* renderer, BoneNode* bone);

    // The skeleton's side, on the root skeleton: its registry of bones by
    // name, its ordered-bone flags and its rack batch. A plain bone keeps none.
    virtual BoneNode* filedBone(const std::string& name) const {
        (void)name;
        return nullptr;
    }
    virtual void fileBone(const std::string& name, BoneNode* bone) {
        (void)name;
        (void)bone;
    }
    virtual void unfileBone(const std::string& name) { (void)name; }
    virtual void markBoneOrderDirty(bool bonesToo) { (void)bonesToo; }
    virtual void appendToRackBatch(const engine::Vec3* corners, const engine::Color4F* colors, int count) {
        (void)corners;
        (void)colors;
        (void)count;
    }

    // The corners under the node's model-view transform (divided by w).
    void transformCorners(const engine::Vec2* corners, engine::Vec3* out, int count) const;
    // The rack's corners in the node's space and where draw() puts them
    // transformed: the bone's kite has four, the skeleton's figure eight.
    virtual int rackCorners(const engine::Vec2** corners, engine::Vec3** screen) {
        *corners = _rackVertices;
        *screen = _rackScreenVertices;
        return 4;
    }
    // Draws client-memory vertices as triangle fans or strips of four, and
    // counts one call and the vertices in the renderer's statistics.
    void drawClientVertices(const engine::Mat4& transform, const engine::Vec3* vertices,
                            const engine::Color4F* colors, int count, unsigned mode, int runLength);
    // Visits the children: those below z 0, then this node's rack when
    // drawsRack, then the rest; skins are skipped when skipSkins.
    void visitChildren(engine::Renderer* renderer, uint32_t flags, bool skipSkins, bool drawsRack);
    bool isSkin(engine::Node* node) const;
    static int64_t zKey(engine::Node* node);
    static void setRootSkeletonOf(BoneNode* bone, BoneNode* root) { bone->_rootSkeleton = root; }

    // A running union of boxes; empty until the first box is added.
    struct Bounds {
        bool empty = true;
        float minX = 0, minY = 0, maxX = 0, maxY = 0;
        void add(float x0, float y0, float x1, float y1);
        void add(const engine::Rect& box) { add(box.getMinX(), box.getMinY(), box.getMaxX(), box.getMaxY()); }
        engine::Rect rect() const {
            return empty ? engine::Rect::ZERO : engine::Rect(minX, minY, maxX - minX, maxY - minY);
        }
    };

    engine::CustomCommand _rackCommand;
    engine::BlendFunc _blendFunc{0x0302, 0x0303};
    bool _rackShown = false;
    engine::Color4F _rackColor{1.0f, 1.0f, 1.0f, 1.0f};
    int _rackLength = 50;
    int _rackWidth = 20;
    engine::Vector<BoneNode*> _childBones;
    engine::Vector<engine::Node*> _skins;
    BoneNode* _rootSkeleton = nullptr;
    engine::Vec2 _rackVertices[4];
    engine::Color4F _rackColors[4];
    engine::Vec3 _rackScreenVertices[4];
    // What the queued rack command draws with.
    engine::Mat4 _rackTransform;
    uint32_t _rackFlags = 0;
};

} // namespace timeline
} // namespace editor
