#pragma once

// The root of an editor bone hierarchy: a bone that is its own root
// skeleton, files the bones below it by name, keeps its visible bones in
// one z-ordered list whatever their depth, visits their skins in that order
// after its ordinary children and, with its rack shown, draws its own
// figure and the racks of all its bones in one batched command. The batch
// arrays grow in steps of 100 vertices and are reused from frame to frame.
// Main (rendering) thread only.
// Depends on the bone node.

#include "engine/editor/timeline/BoneNode.h"

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace editor {
namespace timeline {

class SkeletonNode : public BoneNode {
public:
    static SkeletonNode* create();
    ~SkeletonNode() override;

    void visit(engine::Renderer* renderer, const engine::Mat4& parentTransform, uint32_t parentFlags) override;
    engine::Rect getBoundingBox() const override;
    bool init() override;
    bool isSkeleton() const override { return true; }

    // The bone filed under the name, or null.
    BoneNode* getBoneNode(const std::string& boneName) const { return filedBone(boneName); }
    const std::unordered_map<std::string, BoneNode*>& getAllSubBonesMap() const { return _boneRegistry; }

    // The visible bones in skin order, as of the last refresh.
    const engine::Vector<BoneNode*>& getOrderedBones() const { return _orderedBones; }
    bool areBonesDirty() const { return _bonesDirty; }
    bool isBoneOrderDirty() const { return _boneOrderDirty; }
    // Rebuilds or re-sorts the ordered bones when a bone's filing,
    // visibility or z order changed.
    void refreshBoneOrder();

    // The batch as the last frame filled it.
    size_t getBatchCapacity() const { return _batchedVertices.size(); }
    int getBatchedVertexCount() const { return _batchedVertexCount; }
    const engine::Vec3* getBatchedVertices() const { return _batchedVertices.data(); }
    const engine::Vec2* getSkeletonRackVertices() const { return _skeletonRackVertices; }

protected:
    SkeletonNode() = default;

    void updateColor() override;
    void rebuildRackVertices() override;
    void drawRack(const engine::Mat4& transform, uint32_t flags) override;
    int rackCorners(const engine::Vec2** corners, engine::Vec3** screen) override {
        *corners = _skeletonRackVertices;
        *screen = _skeletonRackScreenVertices;
        return 8;
    }

    BoneNode* filedBone(const std::string& name) const override;
    void fileBone(const std::string& name, BoneNode* bone) override;
    void unfileBone(const std::string& name) override;
    void markBoneOrderDirty(bool bonesToo) override;
    void appendToRackBatch(const engine::Vec3* corners, const engine::Color4F* colors, int count) override;

    void collectVisibleBones();
    void drawBatchedRacks(const engine::Mat4& transform);

    std::unordered_map<std::string, BoneNode*> _boneRegistry;
    engine::Vec2 _skeletonRackVertices[8];
    engine::Color4F _skeletonRackColors[8];
    engine::Vec3 _skeletonRackScreenVertices[8];
    // Kept and freed; nothing in the engine fills or reads it yet.
    std::map<std::string, std::map<std::string, std::string>> _skinGroups;
    engine::Vector<BoneNode*> _orderedBones;
    bool _bonesDirty = true;
    bool _boneOrderDirty = true;
    std::vector<engine::Vec3> _batchedVertices;
    std::vector<engine::Color4F> _batchedColors;
    int _batchedVertexCount = 0;
    engine::CustomCommand _batchCommand;
    engine::Mat4 _batchTransform;
    // Reused by collectVisibleBones, so that a rebuild allocates nothing
    // once it has grown.
    std::vector<BoneNode*> _boneStack;
};

} // namespace timeline
} // namespace editor
