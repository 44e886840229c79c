#pragma once

// Depends on the foundation row only (math). Cameras are nodes, two rows up
// in the scene graph; the renderer sees the camera visiting the graph
// through this base, which the camera sets as it starts and ends its pass.
#include "engine/math/Geometry.h"
#include "engine/math/MathUtil.h"
#include "engine/math/Mat4.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"

namespace engine {

class CameraView {
public:
    virtual ~CameraView() = default;

    // The camera whose pass is running, or null outside a camera pass.
    static const CameraView* getVisiting() { return s_visiting; }
    static void setVisiting(const CameraView* camera) { s_visiting = camera; }

    // How far in front of the camera the transform's translation lies, along
    // the viewing direction: the depth a render command sorts by.
    virtual float depthInView(const Mat4& transform) const = 0;

    // Whether nodes drawn through this camera are culled against the visible
    // rectangle (only the running scene's default camera culls), and if so
    // its view-projection.
    virtual bool cullsWith(Mat4* viewProjection) const = 0;

    // A point through a view-projection onto a window of that size.
    // Inline: culling projects a point for every node it tests.
    static Vec2 projectGL(const Mat4& viewProjection, const Size& winSize, const Vec3& src) {
        const MathUtil::Float4 clip = MathUtil::transformFloat4(viewProjection.m, src.x, src.y, src.z, 1.0f);
        float ndcX = clip[0];
        float ndcY = clip[1];
        // A parallel projection leaves w at exactly 1, and x / 1 is x.
        if (clip[3] != 1.0f) {
            ndcX = clip[0] / clip[3];
            ndcY = clip[1] / clip[3];
        }
        return Vec2((ndcX + 1.0f) * 0.5f * winSize.width, (ndcY + 1.0f) * 0.5f * winSize.height);
    }

private:
    inline static const CameraView* s_visiting = nullptr;
};

} // namespace engine
