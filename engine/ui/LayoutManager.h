#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"
#include "engine/math/Geometry.h"

#include <cstdint>

namespace engine {

class Node;

namespace ui {

class RelativeLayoutParameter;
class Widget;

// What a layout manager sees of the layout it arranges.
class LayoutProtocol {
public:
    virtual ~LayoutProtocol() = default;
    virtual class LayoutManager* createLayoutManager() = 0;
    virtual Size getLayoutContentSize() const = 0;
    virtual const Vector<Node*>& getLayoutElements() const = 0;
    virtual void doLayout() = 0;
};

// Places the widget children of a layout; made fresh for each arrangement.
class LayoutManager : public Ref {
public:
    ~LayoutManager() override = default;
    virtual void doLayout(LayoutProtocol* layout) = 0;
};

// Stacks widgets down from the top edge.
class LinearVerticalLayoutManager : public LayoutManager {
public:
    static LinearVerticalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Lines widgets up from the left edge.
class LinearHorizontalLayoutManager : public LayoutManager {
public:
    static LinearHorizontalLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;
};

// Aligns widgets to the layout or to named siblings, in as many passes as
// there are widgets: any chain of siblings completes, a cycle stays where it
// was.
class RelativeLayoutManager : public LayoutManager {
public:
    static RelativeLayoutManager* create();
    void doLayout(LayoutProtocol* layout) override;

private:
    void collectWidgets(LayoutProtocol* layout);
    // The sibling _widget aligns to (null when it names none or no widget
    // carries that name); false when that sibling is not placed yet.
    bool findRelativeWidget(Widget** sibling);
    // The position of _widget by its alignment, margins included.
    void calculateFinalPosition(LayoutProtocol* layout, Widget* sibling);

    int64_t _unlayoutChildCount = 0;
    Vector<Widget*> _widgetChildren;
    Widget* _widget = nullptr;
    float _finalPositionX = 0.0f;
    float _finalPositionY = 0.0f;
    RelativeLayoutParameter* _relativeWidgetLP = nullptr;
};

} // namespace ui
} // namespace engine
