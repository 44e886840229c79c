#pragma once

// The collision contours of a bone's sprite display, kept transformed into
// the armature's parent space while the display is shown.

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"

#include <vector>

namespace editor {

class Bone;
class ContourData;

class ColliderBody : public engine::Ref {
public:
    // Retains the contour.
    explicit ColliderBody(ContourData* contourData);
    ~ColliderBody() override;

    virtual const std::vector<engine::Vec2>& getCalculatedVertexList() const { return _calculatedVertexList; }
    ContourData* getContourData() const { return _contourData; }

private:
    friend class ColliderDetector;

    std::vector<engine::Vec2> _calculatedVertexList;
    ContourData* _contourData;
};

class ColliderDetector : public engine::Ref {
public:
    // Autoreleased; the bone is not retained.
    static ColliderDetector* create(Bone* bone);

    ColliderDetector() = default;
    ~ColliderDetector() override = default;

    // Removes (and releases) every body.
    virtual bool init();
    virtual bool init(Bone* bone);
    virtual void setBone(Bone* bone) { _bone = bone; }
    virtual Bone* getBone() const { return _bone; }

    // One body per contour, with one (0, 0) point per contour point.
    void addContourData(ContourData* contourData);
    void addContourDataList(const engine::Vector<ContourData*>& contourDataList);

    void setActive(bool active) { _active = active; }
    bool getActive() const { return _active; }

    const engine::Vector<ColliderBody*>& getColliderBodyList() const { return _colliderBodyList; }

    // While active, every body's points become its contour's through the transform.
    void updateTransform(const engine::Mat4& transform);

private:
    engine::Vector<ColliderBody*> _colliderBodyList;
    Bone* _bone = nullptr;
    bool _active = false;
};

} // namespace editor
