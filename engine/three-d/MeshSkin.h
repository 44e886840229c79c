#pragma once

// Binds a mesh to bones of its sprite's skeleton and turns their world
// matrices into the matrix palette the skinned programs read: three rows of
// four floats per bone.

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec4.h"

#include <string>
#include <vector>

namespace engine {

class Bone3D;
class Skeleton3D;

class MeshSkin : public Ref {
public:
    // The joints the built-in skinned programs hold.
    static constexpr int kMaxBones = 60;

    // The bones of the names the skeleton has, each kept with its own inverse
    // bind pose (a name the skeleton lacks drops its pose with it). Null, with
    // a log line, for more bones than the programs hold.
    static MeshSkin* create(Skeleton3D* skeleton, const std::vector<std::string>& boneNames,
                            const std::vector<Mat4>& invBindPose);

    ssize_t getBoneCount() const { return _skinBones.size(); }
    Bone3D* getBoneByIndex(ssize_t index) const { return _skinBones.at(index); }
    const Vector<Bone3D*>& getBones() const { return _skinBones; }
    Skeleton3D* getSkeleton() const { return _skeleton; }
    // The pose paired with the skin bone, or the identity for another bone.
    const Mat4& getInvBindPose(const Bone3D* bone) const;

    // The palette refreshed from the bones' current world matrices; the
    // array is made once and stays put, so a uniform may point at it.
    const Vec4* getMatrixPalette();
    ssize_t getMatrixPaletteSize() const { return _skinBones.size() * 3; }

    void removeAllBones();

    ~MeshSkin() override;

protected:
    MeshSkin() = default;

    Vector<Bone3D*> _skinBones;
    std::vector<Mat4> _invBindPoses;
    Skeleton3D* _skeleton = nullptr;
    std::vector<Vec4> _matrixPalette;
};

} // namespace engine
