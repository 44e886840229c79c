/*
 * Holds copies of collision contours that follow a moving display. Each contour added gets a body
 * whose points start at zero; updateTransform then computes them from the contour's own points.
 * Those source points are only read, so repeated updates do not accumulate error. A new detector
 * is inactive, and its points stay as they are until it is activated and updated again.
 */
#include "engine/editor/armature/ColliderDetector.h"

#include "engine/editor/armature/ArmatureDatas.h"
#include "engine/foundation/CreateAutoreleased.h"
#include "engine/math/AffineTransform.h"

namespace editor {

ColliderBody::ColliderBody(ContourData* contourData) : _contourData(contourData) {
    // A null contour is accepted; updateTransform passes over such a body.
    if (_contourData) {
        _contourData->retain();
    }
}

ColliderBody::~ColliderBody() {
    if (_contourData) {
        _contourData->release();
    }
}

ColliderDetector* ColliderDetector::create(Bone* bone) {
    return engine::autoreleasedIfInitialised(new ColliderDetector(),
                                             [bone](ColliderDetector* detector) { return detector->init(bone); });
}

bool ColliderDetector::init() {
    _colliderBodyList.clear();
    return true;
}

bool ColliderDetector::init(Bone* bone) {
    init();
    setBone(bone);
    return true;
}

void ColliderDetector::addContourData(ContourData* contourData) {
    auto* body = new ColliderBody(contourData);
    _colliderBodyList.pushBack(body);
    // The list holds its own reference, so the creation reference is dropped and the body stays
    // usable below.
    body->release();
    if (contourData) {
        body->_calculatedVertexList.assign(contourData->vertexList.size(), engine::Vec2(0.0f, 0.0f));
    }
}

void ColliderDetector::addContourDataList(const engine::Vector<ContourData*>& contourDataList) {
    for (ContourData* contour : contourDataList) {
        addContourData(contour);
    }
}

void ColliderDetector::updateTransform(const engine::Mat4& transform) {
    if (!_active) {
        return;
    }
    for (ColliderBody* body : _colliderBodyList) {
        const ContourData* contour = body->getContourData();
        if (!contour || contour->vertexList.empty()) {
            continue;
        }
        const std::vector<engine::Vec2>& points = contour->vertexList;
        // Follows a contour whose point count has changed since it was added.
        body->_calculatedVertexList.resize(points.size());
        for (size_t i = 0; i < points.size(); ++i) {
            body->_calculatedVertexList[i] = engine::PointApplyTransform(points[i], transform);
        }
    }
}

} // namespace editor
