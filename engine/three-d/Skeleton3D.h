#pragma once

// The bone hierarchy of a 3-D sprite. Each bone keeps the pose its model file
// gives it and the animation values written into it during a frame; once per
// drawn frame the skeleton blends those values, weighted, into each bone's
// local matrix and composes the world matrices, parents first.

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Mat4.h"
#include "engine/math/Quaternion.h"
#include "engine/math/Vec3.h"
#include "engine/three-d/Bundle3DData.h"

#include <string>
#include <vector>

namespace engine {

class Bone3D : public Ref {
public:
    // One writer's values for this frame; the tag tells writers apart.
    struct BoneBlendState {
        Vec3 localTranslate;
        Quaternion localRot = Quaternion::identity();
        Vec3 localScale{1.0f, 1.0f, 1.0f};
        float weight = 1.0f;
        const void* tag = nullptr;
    };

    static Bone3D* create(const std::string& name);

    const std::string& getName() const { return _name; }
    Bone3D* getParentBone() const { return _parent; }
    const Vector<Bone3D*>& getChildBones() const { return _children; }
    // Appends and retains, unless the bone is already a child.
    void addChildBone(Bone3D* bone);
    void removeAllChildBone();

    void setRestPose(const Mat4& pose) { _restPose = pose; }
    const Mat4& getRestPose() const { return _restPose; }
    const Mat4& getLocalMat() const { return _local; }
    // Local matrix back to the rest pose, for the whole subtree.
    void resetPose();

    // Marks this bone and every bone below it.
    void setWorldMatDirty(bool dirty = true);
    // The world matrix, recomputed (consuming the blend states) when dirty.
    const Mat4& getWorldMat();
    // This bone's world matrix, then its subtree's.
    void updateWorldMat();

    // Records the tag's values for this frame: a second write with the same
    // tag overwrites the first. A null part leaves the state's value.
    void setAnimationValue(const float* trans, const float* rot, const float* scale, const void* tag = nullptr,
                           float weight = 1.0f);
    const std::vector<BoneBlendState>& getBlendStates() const { return _blendStates; }

    ~Bone3D() override;

protected:
    friend class Skeleton3D;
    explicit Bone3D(const std::string& name) : _name(name) {}

    void updateLocalMat();

    std::string _name;
    Mat4 _restPose;
    Bone3D* _parent = nullptr;
    Vector<Bone3D*> _children;
    bool _worldDirty = true;
    Mat4 _world;
    Mat4 _local;
    std::vector<BoneBlendState> _blendStates;
};

class Skeleton3D : public Ref {
public:
    // Bones from the skeleton records: every bone after those below it.
    static Skeleton3D* create(const std::vector<NodeData*>& skeletonData);

    ssize_t getBoneCount() const { return _bones.size(); }
    Bone3D* getBoneByIndex(ssize_t index) const { return _bones.at(index); }
    const Vector<Bone3D*>& getBones() const { return _bones; }
    ssize_t getRootCount() const { return _rootBones.size(); }
    Bone3D* getRootBone(ssize_t index) const { return _rootBones.at(index); }
    // The first bone of that name in bone order, or null.
    Bone3D* getBoneByName(const std::string& name) const;
    // Index in bone order, or -1.
    int getBoneIndex(const Bone3D* bone) const;

    // Every world matrix recomputed once, parents before children.
    void updateBoneWorldMatrix();
    void removeAllBones();

    ~Skeleton3D() override;

protected:
    Skeleton3D() = default;

    Bone3D* createBone3D(const NodeData& nodeData);

    Vector<Bone3D*> _bones;
    Vector<Bone3D*> _rootBones;
};

} // namespace engine
