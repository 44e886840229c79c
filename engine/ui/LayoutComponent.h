#pragma once

#include "engine/math/Vec2.h"
#include "engine/scene/Component.h"

#include <cstdint>

namespace engine {

class Node;

namespace ui {

// Places and sizes its owner inside the owner's parent: pinned to an edge
// with a margin, at a fraction of the parent's size, stretched between two
// margins, or sized as a fraction of the parent. refreshLayout then lays out
// the owner's children that carry the same component, so one call arranges
// the whole subtree. Every operation that needs the parent's size does
// nothing while the owner has none.
class LayoutComponent : public Component {
public:
    enum class HorizontalEdge : int32_t { None = 0, Left = 1, Right = 2, Center = 3 };
    enum class VerticalEdge : int32_t { None = 0, Bottom = 1, Top = 2, Center = 3 };

    // The name every layout component is filed under.
    static constexpr const char* COMPONENT_NAME = "__ui_layout";

    static LayoutComponent* create();
    // The node's layout component, added first when it has none.
    static LayoutComponent* bindLayoutComponent(Node* node);

    // A non-none edge turns the matching position percent off.
    void setHorizontalEdge(HorizontalEdge edge);
    HorizontalEdge getHorizontalEdge() const { return _horizontalEdge; }
    void setVerticalEdge(VerticalEdge edge);
    VerticalEdge getVerticalEdge() const { return _verticalEdge; }

    void setLeftMargin(float margin) { _leftMargin = margin; }
    float getLeftMargin() const { return _leftMargin; }
    void setRightMargin(float margin) { _rightMargin = margin; }
    float getRightMargin() const { return _rightMargin; }
    void setTopMargin(float margin) { _topMargin = margin; }
    float getTopMargin() const { return _topMargin; }
    void setBottomMargin(float margin) { _bottomMargin = margin; }
    float getBottomMargin() const { return _bottomMargin; }

    // True sets the matching edge to none.
    void setPositionPercentXEnabled(bool enabled);
    bool isPositionPercentXEnabled() const { return _usingPositionPercentX; }
    void setPositionPercentYEnabled(bool enabled);
    bool isPositionPercentYEnabled() const { return _usingPositionPercentY; }
    // Moves the owner at once when the percent (or a centre edge) is in use.
    void setPositionPercentX(float percent);
    float getPositionPercentX() const { return _positionPercentX; }
    void setPositionPercentY(float percent);
    float getPositionPercentY() const { return _positionPercentY; }

    // Percent and stretch exclude each other in each direction.
    void setPercentWidthEnabled(bool enabled);
    bool isPercentWidthEnabled() const { return _usingPercentWidth; }
    void setPercentHeightEnabled(bool enabled);
    bool isPercentHeightEnabled() const { return _usingPercentHeight; }
    void setStretchWidthEnabled(bool enabled);
    bool isStretchWidthEnabled() const { return _usingStretchWidth; }
    void setStretchHeightEnabled(bool enabled);
    bool isStretchHeightEnabled() const { return _usingStretchHeight; }
    // Both percent flags at once; the stretch flags are left alone.
    void setUsingPercentContentSize(bool enabled);
    bool getUsingPercentContentSize() const { return _usingPercentWidth && _usingPercentHeight; }
    void setPercentContentSize(const Vec2& percent);
    Vec2 getPercentContentSize() const { return Vec2(_percentWidth, _percentHeight); }
    // Resize the owner at once when the percent is in use.
    void setPercentWidth(float percent);
    float getPercentWidth() const { return _percentWidth; }
    void setPercentHeight(float percent);
    float getPercentHeight() const { return _percentHeight; }

    // The margins from the owner's current box.
    void refreshHorizontalMargin();
    void refreshVerticalMargin();
    // Places and sizes the owner, then the children that carry a component.
    void refreshLayout();

protected:
    LayoutComponent();

    // The owner's parent, or null.
    Node* ownerParent() const;

    HorizontalEdge _horizontalEdge = HorizontalEdge::None;
    VerticalEdge _verticalEdge = VerticalEdge::None;
    float _leftMargin = 0.0f;
    float _rightMargin = 0.0f;
    float _bottomMargin = 0.0f;
    float _topMargin = 0.0f;
    bool _usingPositionPercentX = false;
    float _positionPercentX = 0.0f;
    bool _usingPositionPercentY = false;
    float _positionPercentY = 0.0f;
    bool _usingStretchWidth = false;
    bool _usingStretchHeight = false;
    float _percentWidth = 0.0f;
    bool _usingPercentWidth = false;
    float _percentHeight = 0.0f;
    bool _usingPercentHeight = false;
};

} // namespace ui
} // namespace engine
