/*
 * Turns the layout parameters of a layout's children into positions: stacked from the top, lined
 * up from the left, or aligned to the layout or a sibling. The managers read the content size and
 * the elements through LayoutProtocol and set positions, never sizes. The linear ones make one
 * pass with a running boundary, so element order is placement order. The relative one first
 * collects the widgets and resets their marks, then repeats passes in which a widget waits until
 * the sibling it aligns to is placed. Children that are not widgets, or whose current parameter is
 * of another kind, stay where they are.
 */
#include "engine/ui/LayoutManager.h"

#include "engine/ui/LayoutParameter.h"
#include "engine/ui/Widget.h"

#include <new>

namespace engine {
namespace ui {

namespace {

// Returns null when the allocation fails. The result is autoreleased, so a caller that keeps it
// longer must retain it.
template <class T> T* createManager() {
    auto* manager = new (std::nothrow) T();
    if (manager) {
        manager->autorelease();
    }
    return manager;
}

// Both casts accept null, so a plain node or a widget without a parameter gives null here. The
// widget is filled in even when its parameter is of another kind.
LinearLayoutParameter* linearParameterOf(Node* node, Widget** widget) {
    *widget = dynamic_cast<Widget*>(node);
    return *widget ? dynamic_cast<LinearLayoutParameter*>((*widget)->getLayoutParameter()) : nullptr;
}

RelativeLayoutParameter* relativeParameterOf(Widget* widget) {
    return dynamic_cast<RelativeLayoutParameter*>(widget->getLayoutParameter());
}

} // namespace

LinearVerticalLayoutManager* LinearVerticalLayoutManager::create() {
    return createManager<LinearVerticalLayoutManager>();
}

void LinearVerticalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    // A copy, so the loop does not depend on the layout's own list staying unchanged while
    // positions are set.
    const Vector<Node*> children = layout->getLayoutElements();
    float topBoundary = layoutSize.height;
    for (Node* node : children) {
        Widget* child = nullptr;
        LinearLayoutParameter* parameter = linearParameterOf(node, &child);
        if (!parameter) {
            continue;
        }
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getBoundingBox().size;
        // Left is the fallback: the anchor offset alone puts the left edge at 0. No gravity, and
        // the gravities meant for a horizontal layout, end up here too.
        float x = ap.x * cs.width;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::RIGHT: x = layoutSize.width - (1.0f - ap.x) * cs.width; break;
        case LinearLayoutParameter::LinearGravity::CENTER_HORIZONTAL:
            // With a layout 200 wide, a child 40 wide and an anchor x of 0, this gives 100 - 20 =
            // 80, so the child covers 80 to 120.
            x = layoutSize.width / 2.0f - (0.5f - ap.x) * cs.width;
            break;
        default: break;
        }
        const Margin& margin = parameter->getMargin();
        x += margin.left;
        // Y grows upward, so stacking subtracts. From a boundary of 100, a child 20 high with
        // anchor y 0.5 and a top margin of 5 lands at 100 - 10 - 5 = 85; with a bottom margin of 3
        // the next boundary is 85 - 10 - 3 = 72.
        const float y = topBoundary - (1.0f - ap.y) * cs.height - margin.top;
        child->setPosition(Vec2(x, y));
        // The position is read back from the child, so the next one follows the place it really
        // took.
        topBoundary = child->getPosition().y - ap.y * cs.height - margin.bottom;
    }
}

LinearHorizontalLayoutManager* LinearHorizontalLayoutManager::create() {
    return createManager<LinearHorizontalLayoutManager>();
}

void LinearHorizontalLayoutManager::doLayout(LayoutProtocol* layout) {
    const Size layoutSize = layout->getLayoutContentSize();
    const Vector<Node*> children = layout->getLayoutElements();
    float leftBoundary = 0.0f;
    for (Node* node : children) {
        Widget* child = nullptr;
        LinearLayoutParameter* parameter = linearParameterOf(node, &child);
        if (!parameter) {
            continue;
        }
        const Vec2 ap = child->getAnchorPoint();
        const Size cs = child->getBoundingBox().size;
        // Top is the fallback here, as left is in the vertical manager.
        float y = layoutSize.height - (1.0f - ap.y) * cs.height;
        switch (parameter->getGravity()) {
        case LinearLayoutParameter::LinearGravity::BOTTOM: y = ap.y * cs.height; break;
        case LinearLayoutParameter::LinearGravity::CENTER_VERTICAL:
            y = layoutSize.height / 2.0f - (0.5f - ap.y) * cs.height;
            break;
        default: break;
        }
        const Margin& margin = parameter->getMargin();
        // From a boundary of 0, a child 40 wide with anchor x 0.5 and a left margin of 10 lands at
        // 30 and ends at 50; its right margin is then added for the next child.
        const float x = leftBoundary + ap.x * cs.width + margin.left;
        y -= margin.top;
        child->setPosition(Vec2(x, y));
        leftBoundary = child->getRightBoundary() + margin.right;
    }
}

RelativeLayoutManager* RelativeLayoutManager::create() {
    return createManager<RelativeLayoutManager>();
}

void RelativeLayoutManager::collectWidgets(LayoutProtocol* layout) {
    for (Node* node : layout->getLayoutElements()) {
        auto* widget = dynamic_cast<Widget*>(node);
        if (!widget) {
            continue;
        }
        // The mark lives in the parameter and outlasts a run, so one left from an earlier
        // arrangement would make doLayout skip the widget.
        if (RelativeLayoutParameter* parameter = relativeParameterOf(widget)) {
            parameter->setPut(false);
        }
        // Widgets without a relative parameter count too. They only add passes, which do no harm
        // to the result.
        ++_unlayoutChildCount;
        _widgetChildren.pushBack(widget);
    }
}

// The count taken by collectWidgets serves as the number of passes. If A aligns to B and B to C,
// in the order A, B, C, the first pass places C, the second B and the third A. Counting down on
// every pass, whether or not anything was placed, is what ends the loop on a cycle.
void RelativeLayoutManager::doLayout(LayoutProtocol* layout) {
    collectWidgets(layout);
    while (_unlayoutChildCount > 0) {
        for (Widget* widget : _widgetChildren) {
            RelativeLayoutParameter* parameter = relativeParameterOf(widget);
            if (!parameter || parameter->isPut()) {
                continue;
            }
            _widget = widget;
            Widget* sibling = nullptr;
            if (!findRelativeWidget(&sibling)) {
                continue;
            }
            calculateFinalPosition(layout, sibling);
            widget->setPosition(Vec2(_finalPositionX, _finalPositionY));
            parameter->setPut(true);
        }
        --_unlayoutChildCount;
    }
    // Drops the pointers of this run, so a later call starts with an empty list; the counter is
    // already back at 0.
    _widgetChildren.clear();
    _widget = nullptr;
    _relativeWidgetLP = nullptr;
}

// Works on _widget, which doLayout sets first and which must carry a relative parameter. The first
// widget with a matching name wins. An unknown name does not block placement, but a widget aligned
// to its own name waits for itself in every pass.
bool RelativeLayoutManager::findRelativeWidget(Widget** sibling) {
    *sibling = nullptr;
    _relativeWidgetLP = nullptr;
    const std::string& name = relativeParameterOf(_widget)->getRelativeToWidgetName();
    if (name.empty()) {
        return true;
    }
    for (Widget* candidate : _widgetChildren) {
        RelativeLayoutParameter* parameter = relativeParameterOf(candidate);
        if (parameter && parameter->getRelativeName() == name) {
            *sibling = candidate;
            _relativeWidgetLP = parameter;
            break;
        }
    }
    using Align = RelativeLayoutParameter::RelativeAlign;
    const auto align = static_cast<int32_t>(relativeParameterOf(_widget)->getAlign());
    const bool alignsToSibling = align >= static_cast<int32_t>(Align::LOCATION_ABOVE_LEFTALIGN) &&
                                 align <= static_cast<int32_t>(Align::LOCATION_BELOW_RIGHTALIGN);
    // Parent alignments ignore the named sibling's state, so they never wait for it.
    return !(alignsToSibling && _relativeWidgetLP && !_relativeWidgetLP->isPut());
}

namespace {

// Which margins an alignment applies: +left, -right, -top, +bottom.
struct MarginUse {
    bool left, right, top, bottom;
};

// Indexed by the numeric alignment, so the rows must keep the enum's order. Row 9, parent right
// bottom, moves the widget left by the right margin and up by the bottom one; row 5, centred in
// the parent, uses no margin.
constexpr MarginUse kMarginUse[22] = {
    {true, false, true, false},  {true, false, true, false},  {false, false, true, false},
    {false, true, true, false},  {true, false, false, false}, {false, false, false, false},
    {false, true, false, false}, {true, false, false, true},  {false, false, false, true},
    {false, true, false, true},  {true, false, false, true},  {false, false, false, true},
    {false, true, false, true},  {false, true, true, false},  {false, true, false, false},
    {false, true, false, true},  {true, false, true, false},  {true, false, false, false},
    {true, false, false, true},  {true, false, true, false},  {false, false, true, false},
    {false, true, true, false},
};

} // namespace

// Gives the anchor point's position, not a corner. A sibling alignment without a sibling starts
// from 0, 0 and still takes its margins.
void RelativeLayoutManager::calculateFinalPosition(LayoutProtocol* layout, Widget* sibling) {
    const Vec2 ap = _widget->getAnchorPoint();
    const Size cs = _widget->getBoundingBox().size;
    const Size ls = layout->getLayoutContentSize();
    const float w = cs.width, h = cs.height, W = ls.width, H = ls.height;
    const auto align = static_cast<int32_t>(relativeParameterOf(_widget)->getAlign());

    float x = 0.0f, y = 0.0f;
    // Parent alignments by column (left, centre, right) and row (top, centre, bottom).
    const float left = ap.x * w, centreX = W / 2.0f - (0.5f - ap.x) * w, right = W - (1.0f - ap.x) * w;
    // With H 100, h 20 and anchor y 0.5, these are 90, 50 and 10.
    const float top = H - (1.0f - ap.y) * h, centreY = H / 2.0f - (0.5f - ap.y) * h, bottom = ap.y * h;
    if (align >= 0 && align <= 9) {
        // No alignment (0) shares the top left cell with 1. Alignment 6 picks column 2 and row 1:
        // right edge, vertically centred.
        static constexpr int kColumn[10] = {0, 0, 1, 2, 0, 1, 2, 0, 1, 2};
        static constexpr int kRow[10] = {0, 0, 0, 0, 1, 1, 1, 2, 2, 2};
        const float columns[3] = {left, centreX, right};
        const float rows[3] = {top, centreY, bottom};
        x = columns[kColumn[align]];
        y = rows[kRow[align]];
    } else if (align >= 10 && align <= 21 && sibling) {
        const float L = sibling->getLeftBoundary(), R = sibling->getRightBoundary();
        const float B = sibling->getBottomBoundary(), T = sibling->getTopBoundary();
        const Size rs = sibling->getBoundingBox().size;
        const float alignedLeft = L + ap.x * w;
        // A sibling starting at 100 and 50 wide has its middle at 125; a widget 20 wide with
        // anchor x 0.5 gets 100 + 25 + 10 - 10 = 125.
        const float centredX = L + rs.width / 2.0f + ap.x * w - w / 2.0f;
        const float alignedRight = R - (1.0f - ap.x) * w;
        const float alignedTop = T - (1.0f - ap.y) * h;
        const float centredY = B + rs.height / 2.0f + ap.y * h - h / 2.0f;
        const float alignedBottom = B + ap.y * h;
        // Above puts the widget's bottom edge on the sibling's top edge; below puts its top edge
        // on the sibling's bottom edge.
        const float above = T + ap.y * h, below = B - (1.0f - ap.y) * h;
        const float leftOf = L - (1.0f - ap.x) * w, rightOf = R + ap.x * w;
        // Row n belongs to alignment n + 10, so 17 reads row 7: right of the sibling, vertically
        // centred.
        const float table[12][2] = {
            {alignedLeft, above},   {centredX, above},      {alignedRight, above},
            {leftOf, alignedTop},   {leftOf, centredY},     {leftOf, alignedBottom},
            {rightOf, alignedTop},  {rightOf, centredY},    {rightOf, alignedBottom},
            {alignedLeft, below},   {centredX, below},      {alignedRight, below},
        };
        x = table[align - 10][0];
        y = table[align - 10][1];
    }
    // The range check also keeps the index inside kMarginUse.
    if (align >= 0 && align <= 21) {
        const Margin& margin = relativeParameterOf(_widget)->getMargin();
        const MarginUse& use = kMarginUse[align];
        x += use.left ? margin.left : 0.0f;
        x -= use.right ? margin.right : 0.0f;
        y -= use.top ? margin.top : 0.0f;
        y += use.bottom ? margin.bottom : 0.0f;
    }
    _finalPositionX = x;
    _finalPositionY = y;
}

} // namespace ui
} // namespace engine
