#pragma once

// What the screens' picture tests share: the device profiles they draw on,
// and where a node lies in the scene once checked to be inside the visible
// area.

#include "engine/director/Director.h"
#include "engine/math/Geometry.h"
#include "engine/scene/Node.h"

#include <gtest/gtest.h>

namespace screentest {

inline const char* const kPictureProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};

// The node's box in the scene, after checking that it lies inside the
// visible area (half a point of slack for rounding).
inline engine::Rect placedInVisibleArea(engine::Director* director, engine::Node* node) {
    const engine::Rect box = node->getBoundingBox();
    const engine::Vec2 low = node->getParent()->convertToWorldSpace(box.origin);
    const engine::Vec2 high = node->getParent()->convertToWorldSpace(engine::Vec2(box.getMaxX(), box.getMaxY()));
    const engine::Vec2 origin = director->getVisibleOrigin();
    const engine::Size visible = director->getVisibleSize();
    const float slack = 0.5f;
    EXPECT_GE(low.x, origin.x - slack) << node->getName() << " tag " << node->getTag() << " w " << box.size.width;
    EXPECT_GE(low.y, origin.y - slack) << node->getName() << " tag " << node->getTag();
    EXPECT_LE(high.x, origin.x + visible.width + slack) << node->getName() << " tag " << node->getTag();
    EXPECT_LE(high.y, origin.y + visible.height + slack) << node->getName() << " tag " << node->getTag();
    return engine::Rect(low.x, low.y, high.x - low.x, high.y - low.y);
}

} // namespace screentest
