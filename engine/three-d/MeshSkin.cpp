/*
 * Pairs bones with their inverse bind poses and computes the skinning matrices from them. Bones
 * and poses sit in two parallel arrays filled together by create, and getMatrixPalette multiplies
 * them index by index at each call.
 */
#include "engine/three-d/MeshSkin.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/three-d/Skeleton3D.h"

#include <new>

namespace engine {

MeshSkin* MeshSkin::create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                           const std::vector<Mat4>& invBindPose) {
    return autoreleasedIfInitialised(new (std::nothrow) MeshSkin(), [&](MeshSkin* skin) {
        if (skeleton) {
            // Matches the release in the destructor, which runs on a rejected skin too.
            skeleton->retain();
        }
        skin->_skeleton = skeleton;
        for (size_t i = 0; i < boneNames.size(); ++i) {
            Bone3D* bone = skeleton ? skeleton->getBoneByName(boneNames[i]) : nullptr;
            if (!bone) {
                continue;
            }
            skin->_skinBones.pushBack(bone);
            // Pushed only together with its bone, so index i means the same bone in both arrays. A
            // name without a pose gets the identity.
            skin->_invBindPoses.push_back(i < invBindPose.size() ? invBindPose[i] : Mat4::IDENTITY);
        }
        if (skin->_skinBones.size() > kMaxBones) {
            log("MeshSkin: %zd bones, more than the %d the skinned programs hold", skin->_skinBones.size(),
                kMaxBones);
            return false;
        }
        return true;
    });
}

MeshSkin::~MeshSkin() {
    removeAllBones();
    if (_skeleton) {
        _skeleton->release();
        _skeleton = nullptr;
    }
}

const Mat4& MeshSkin::getInvBindPose(const Bone3D* bone) const {
    for (ssize_t i = 0; i < _skinBones.size(); ++i) {
        if (_skinBones.at(i) == bone) {
            return _invBindPoses[static_cast<size_t>(i)];
        }
    }
    return Mat4::IDENTITY;
}

const Vec4* MeshSkin::getMatrixPalette() {
    if (_matrixPalette.empty()) {
        _matrixPalette.assign(static_cast<size_t>(getMatrixPaletteSize()), Vec4(0.0f, 0.0f, 0.0f, 0.0f));
    }
    for (ssize_t i = 0; i < _skinBones.size(); ++i) {
        const Mat4 m = _skinBones.at(i)->getWorldMat() * _invBindPoses[static_cast<size_t>(i)];
        const size_t row = static_cast<size_t>(i) * 3;
        // The matrix is stored by columns, so a row takes every fourth element. The fourth row is
        // left out, being 0, 0, 0, 1 for an affine matrix. Bone 2 fills entries 6 to 8.
        _matrixPalette[row].set(m.m[0], m.m[4], m.m[8], m.m[12]);
        _matrixPalette[row + 1].set(m.m[1], m.m[5], m.m[9], m.m[13]);
        _matrixPalette[row + 2].set(m.m[2], m.m[6], m.m[10], m.m[14]);
    }
    return _matrixPalette.data();
}

// Clears both arrays together to keep them paired. Palette pointers handed out earlier are no
// longer valid afterwards.
void MeshSkin::removeAllBones() {
    _skinBones.clear();
    _invBindPoses.clear();
    _matrixPalette.clear();
    _matrixPalette.shrink_to_fit();
}

} // namespace engine
