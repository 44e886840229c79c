/*
 * Builds bone trees from model records and turns animation values into world matrices on demand.
 * Writers call setAnimationValue during a frame; updateBoneWorldMatrix then dirties each root's
 * tree and walks it downwards, and getWorldMat blends the pending values through updateLocalMat
 * before applying the parent's matrix. Blending empties the pending list, so the dirty flag also
 * decides when values are consumed. The skeleton lists all its bones in one vector and the roots
 * in another, while a bone reaches its parent through a plain pointer.
 */
#include "engine/three-d/Skeleton3D.h"

#include "engine/foundation/CreateAutoreleased.h"

#include <new>

namespace engine {

// ---------------------------------------------------------------------------
// Bone3D

Bone3D* Bone3D::create(const std::string& name) {
    return autoreleasedIfInitialised(new (std::nothrow) Bone3D(name), [](Bone3D*) { return true; });
}

Bone3D::~Bone3D() {
    removeAllChildBone();
}

// Leaves the child's parent pointer alone: createBone3D sets it separately, and getWorldMat climbs
// through it.
void Bone3D::addChildBone(Bone3D* bone) {
    if (bone && !_children.contains(bone)) {
        _children.pushBack(bone);
    }
}

void Bone3D::removeAllChildBone() {
    _children.clear();
}

// Changes local matrices only. World matrices keep their old values until the next dirty update,
// and blend states still pending then replace the rest pose.
void Bone3D::resetPose() {
    _local = _restPose;
    for (Bone3D* child : _children) {
        child->resetPose();
    }
}

void Bone3D::setWorldMatDirty(bool dirty) {
    _worldDirty = dirty;
    for (Bone3D* child : _children) {
        child->setWorldMatDirty(dirty);
    }
}

const Mat4& Bone3D::getWorldMat() {
    // A clean bone keeps its blend states pending, so values written after an update wait for the
    // next dirty mark.
    if (!_worldDirty) {
        return _world;
    }
    updateLocalMat();
    if (_parent) {
        // The recursion first brings a dirty ancestor up to date, so this may be called on a bone
        // in any order.
        _world = _parent->getWorldMat() * _local;
    } else {
        _world = _local;
    }
    _worldDirty = false;
    return _world;
}

void Bone3D::updateWorldMat() {
    getWorldMat();
    for (Bone3D* child : _children) {
        child->updateWorldMat();
    }
}

void Bone3D::setAnimationValue(const float* trans, const float* rot, const float* scale, const void* tag,
                               float weight) {
    auto apply = [&](BoneBlendState& state) {
        if (trans) {
            state.localTranslate.set(trans[0], trans[1], trans[2]);
        }
        if (rot) {
            state.localRot.set(rot[0], rot[1], rot[2], rot[3]);
        }
        if (scale) {
            state.localScale.set(scale[0], scale[1], scale[2]);
        }
        state.weight = weight;
    };
    for (BoneBlendState& state : _blendStates) {
        if (state.tag == tag) {
            apply(state);
            return;
        }
    }
    // A new tag starts from identity rotation, zero translation offsets and unit scale, so null
    // parts have a neutral value.
    BoneBlendState state;
    apply(state);
    state.tag = tag;
    _blendStates.push_back(state);
}

void Bone3D::updateLocalMat() {
    // Without new values the bone holds its last local matrix, be it the rest pose or an earlier
    // blend.
    if (_blendStates.empty()) {
        return;
    }
    Vec3 translate;
    Vec3 scale;
    // All zero rather than identity, because the weighted rotations are summed into it.
    Quaternion quat(0.0f, 0.0f, 0.0f, 0.0f);
    float total = 0.0f;
    for (const BoneBlendState& state : _blendStates) {
        total += state.weight;
    }
    if (total != 0.0f) {
        if (_blendStates.size() == 1) {
            translate = _blendStates[0].localTranslate;
            scale = _blendStates[0].localScale;
            quat = _blendStates[0].localRot;
        } else {
            const Quaternion& first = _blendStates[0].localRot;
            for (const BoneBlendState& state : _blendStates) {
                // Shares add up to 1 whatever the raw weights: weights 1 and 3 give 0.25 and 0.75.
                // A lone state's share would be 1, hence the direct copy above.
                float w = state.weight / total;
                translate += state.localTranslate * w;
                scale.x += state.localScale.x * w;
                scale.y += state.localScale.y * w;
                scale.z += state.localScale.z * w;
                // Rotations on opposite hemispheres would cancel out: blend
                // each against the first one's side.
                if (!quat.isZero() &&
                    first.x * quat.x + first.y * quat.y + first.z * quat.z + first.w * quat.w < 0.0f) {
                    w = -w;
                }
                quat.x += state.localRot.x * w;
                quat.y += state.localRot.y * w;
                quat.z += state.localRot.z * w;
                quat.w += state.localRot.w * w;
            }
            // A weighted sum of unit quaternions is generally not of unit length.
            quat.normalize();
        }
    }
    Mat4::createTranslation(translate, &_local);
    _local.rotate(quat);
    _local.scale(scale);
    _blendStates.clear();
}

// ---------------------------------------------------------------------------
// Skeleton3D

Skeleton3D* Skeleton3D::create(const std::vector<NodeData*>& skeletonData) {
    return autoreleasedIfInitialised(new (std::nothrow) Skeleton3D(), [&](Skeleton3D* skeleton) {
        for (const NodeData* record : skeletonData) {
            if (!record) {
                continue;
            }
            Bone3D* bone = skeleton->createBone3D(*record);
            // createBone3D stores only rest poses, so the local matrices are filled here, once the
            // whole subtree exists.
            bone->resetPose();
            skeleton->_rootBones.pushBack(bone);
        }
        return true;
    });
}

Skeleton3D::~Skeleton3D() {
    removeAllBones();
}

Bone3D* Skeleton3D::createBone3D(const NodeData& nodeData) {
    Bone3D* bone = Bone3D::create(nodeData.id);
    for (const NodeData* child : nodeData.children) {
        if (!child) {
            continue;
        }
        Bone3D* childBone = createBone3D(*child);
        bone->addChildBone(childBone);
        childBone->_parent = bone;
    }
    // Added after its children: a root A with children B and C gives the order B, C, A, which
    // getBoneIndex reports.
    _bones.pushBack(bone);
    bone->setRestPose(nodeData.transform);
    return bone;
}

Bone3D* Skeleton3D::getBoneByName(const std::string& name) const {
    for (Bone3D* bone : _bones) {
        if (bone->getName() == name) {
            return bone;
        }
    }
    return nullptr;
}

int Skeleton3D::getBoneIndex(const Bone3D* bone) const {
    for (ssize_t i = 0; i < _bones.size(); ++i) {
        if (_bones.at(i) == bone) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Skeleton3D::updateBoneWorldMatrix() {
    for (Bone3D* root : _rootBones) {
        // The whole tree is marked before anything is computed; otherwise clean bones would return
        // their old matrices.
        root->setWorldMatDirty(true);
        root->updateWorldMat();
    }
}

void Skeleton3D::removeAllBones() {
    _bones.clear();
    _rootBones.clear();
}

} // namespace engine
