/*
 * Keeps a node's position and size tied to its parent's content size, each axis on its own, by
 * pinned edges, percentages or stretching. The setters record the chosen mode; those that take a
 * percentage also move or resize the owner at once when that mode is on and the owner has a
 * parent. Margins are measured from the owner's current box after such a change, and refreshLayout
 * later reads them back to place the owner against the parent's size at that time. It then passes
 * the layout on to what lies below the owner.
 */
#include "engine/ui/LayoutComponent.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "engine/scene/Node.h"
#include "engine/ui/PageView.h"
#include "engine/ui/UIHelper.h"

#include <new>
#include <typeinfo>

namespace engine {
namespace ui {

LayoutComponent::LayoutComponent() {
    // bindLayoutComponent looks the component up under this same name, so the two must agree for a
    // second bind to find the first component.
    _name = COMPONENT_NAME;
}

LayoutComponent* LayoutComponent::create() {
    return autoreleasedIfInitialised(new (std::nothrow) LayoutComponent(),
                                     [](LayoutComponent* component) { return component->init(); });
}

// Gives back the component already bound to the node, so repeated calls do not stack up layouts.
// Returns null for a null node, or when creating or adding the component fails.
LayoutComponent* LayoutComponent::bindLayoutComponent(Node* node) {
    if (!node) {
        return nullptr;
    }
    if (auto* existing = dynamic_cast<LayoutComponent*>(node->getComponent(COMPONENT_NAME))) {
        return existing;
    }
    LayoutComponent* component = create();
    if (component && node->addComponent(component)) {
        return component;
    }
    return nullptr;
}

Node* LayoutComponent::ownerParent() const {
    return _owner ? _owner->getParent() : nullptr;
}

void LayoutComponent::setHorizontalEdge(HorizontalEdge edge) {
    _horizontalEdge = edge;
    // A pinned edge and a percentage position exclude each other, and the later call wins. Going
    // back to None does not turn the percentage on again.
    if (_horizontalEdge != HorizontalEdge::None) {
        _usingPositionPercentX = false;
    }
}

void LayoutComponent::setVerticalEdge(VerticalEdge edge) {
    _verticalEdge = edge;
    if (_verticalEdge != VerticalEdge::None) {
        _usingPositionPercentY = false;
    }
}

void LayoutComponent::setPositionPercentXEnabled(bool enabled) {
    _usingPositionPercentX = enabled;
    if (_usingPositionPercentX) {
        _horizontalEdge = HorizontalEdge::None;
    }
}

void LayoutComponent::setPositionPercentYEnabled(bool enabled) {
    _usingPositionPercentY = enabled;
    if (_usingPositionPercentY) {
        _verticalEdge = VerticalEdge::None;
    }
}

void LayoutComponent::setPositionPercentX(float percent) {
    _positionPercentX = percent;
    Node* parent = ownerParent();
    // Center also places by percentage although setHorizontalEdge cleared the flag, hence both
    // tests. Without a parent the value is only stored and waits for refreshLayout.
    if ((_usingPositionPercentX || _horizontalEdge == HorizontalEdge::Center) && parent) {
        _owner->setPositionX(parent->getContentSize().width * percent);
        // The margin has to follow the new position, or a later switch to a pinned edge would
        // start from the old one.
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPositionPercentY(float percent) {
    _positionPercentY = percent;
    Node* parent = ownerParent();
    if ((_usingPositionPercentY || _verticalEdge == VerticalEdge::Center) && parent) {
        _owner->setPositionY(parent->getContentSize().height * percent);
        refreshVerticalMargin();
    }
}

void LayoutComponent::setPercentWidthEnabled(bool enabled) {
    _usingPercentWidth = enabled;
    if (_usingPercentWidth) {
        _usingStretchWidth = false;
    }
}

void LayoutComponent::setPercentHeightEnabled(bool enabled) {
    _usingPercentHeight = enabled;
    if (_usingPercentHeight) {
        _usingStretchHeight = false;
    }
}

// Stretch and percentage width switch each other off. Only flags change here; the owner keeps its
// size until refreshLayout runs.
void LayoutComponent::setStretchWidthEnabled(bool enabled) {
    _usingStretchWidth = enabled;
    if (_usingStretchWidth) {
        _usingPercentWidth = false;
    }
}

void LayoutComponent::setStretchHeightEnabled(bool enabled) {
    _usingStretchHeight = enabled;
    if (_usingStretchHeight) {
        _usingPercentHeight = false;
    }
}

void LayoutComponent::setUsingPercentContentSize(bool enabled) {
    _usingPercentWidth = enabled;
    _usingPercentHeight = enabled;
}

void LayoutComponent::setPercentContentSize(const Vec2& percent) {
    setPercentWidth(percent.x);
    setPercentHeight(percent.y);
}

void LayoutComponent::setPercentWidth(float percent) {
    _percentWidth = percent;
    Node* parent = ownerParent();
    if (_usingPercentWidth && parent) {
        // The size is read afresh so that the height passes through unchanged; setPercentHeight
        // does the same for the width.
        const Size size = _owner->getContentSize();
        _owner->setContentSize(Size(parent->getContentSize().width * percent, size.height));
        refreshHorizontalMargin();
    }
}

void LayoutComponent::setPercentHeight(float percent) {
    _percentHeight = percent;
    Node* parent = ownerParent();
    if (_usingPercentHeight && parent) {
        const Size size = _owner->getContentSize();
        _owner->setContentSize(Size(size.width, parent->getContentSize().height * percent));
        refreshVerticalMargin();
    }
}

void LayoutComponent::refreshHorizontalMargin() {
    Node* parent = ownerParent();
    if (!parent) {
        return;
    }
    const float x = _owner->getPosition().x;
    const float ax = _owner->getAnchorPoint().x;
    const float w = _owner->getContentSize().width;
    // Margins run from the parent's sides to the owner's box, not to its anchor point. With parent
    // width 200, x 50, anchor 0.5 and width 40, left is 50 - 20 = 30 and right is 200 - (50 + 20)
    // = 130.
    _leftMargin = x - ax * w;
    _rightMargin = parent->getContentSize().width - (x + (1.0f - ax) * w);
}

void LayoutComponent::refreshVerticalMargin() {
    Node* parent = ownerParent();
    if (!parent) {
        return;
    }
    const float y = _owner->getPosition().y;
    const float ay = _owner->getAnchorPoint().y;
    const float h = _owner->getContentSize().height;
    _bottomMargin = y - ay * h;
    _topMargin = parent->getContentSize().height - (y + (1.0f - ay) * h);
}

namespace {

// One direction of refreshLayout: the edge as 0 none, 1 near (left or
// bottom), 2 far (right or top), 3 centre.
struct Axis {
    int edge;
    float parentLength;
    float anchor;
    float nearMargin, farMargin;
    // percentPosition counts only when no edge is set, while positionPercent is also read for the
    // centre edge.
    bool stretch, percentLength, percentPosition;
    float lengthPercent, positionPercent;
};

// Works out one axis in place; a value that no mode governs keeps what the caller passed in. Where
// the position depends on the length, the length is settled first.
void placeAlong(const Axis& a, float& position, float& length) {
    switch (a.edge) {
    case 0:
        if (a.stretch) {
            length = a.parentLength * a.lengthPercent;
            position = a.nearMargin + a.anchor * length;
        } else {
            if (a.percentPosition) {
                position = a.parentLength * a.positionPercent;
            }
            if (a.percentLength) {
                length = a.parentLength * a.lengthPercent;
            }
        }
        break;
    case 1:
        if (a.percentLength || a.stretch) {
            length = a.parentLength * a.lengthPercent;
        }
        position = a.nearMargin + a.anchor * length;
        break;
    case 2:
        if (a.percentLength || a.stretch) {
            length = a.parentLength * a.lengthPercent;
        }
        // Measured back from the far side: parent 200, margin 10, anchor 0.5 and length 40 give
        // 200 - (10 + 20) = 170, so the box ends at 190.
        position = a.parentLength - (a.farMargin + (1.0f - a.anchor) * length);
        break;
    case 3:
        if (a.stretch) {
            // Stretching between both margins ignores lengthPercent: parent 200 with margins 30
            // and 50 gives length 120, and anchor 0.5 puts the position at 90. Margins wider than
            // the parent give length 0 instead of a negative one.
            length = a.parentLength - a.nearMargin - a.farMargin;
            if (length < 0.0f) {
                length = 0.0f;
            }
            position = a.nearMargin + a.anchor * length;
        } else {
            if (a.percentLength) {
                length = a.parentLength * a.lengthPercent;
            }
            position = a.parentLength * a.positionPercent;
        }
        break;
    default: break;
    }
}

} // namespace

// Reads the margins without measuring them again, so they hold while the parent's size changes.
// Does nothing when the owner has no parent.
void LayoutComponent::refreshLayout() {
    Node* parent = ownerParent();
    if (!parent) {
        return;
    }
    const Size parentSize = parent->getContentSize();
    const Vec2 anchor = _owner->getAnchorPoint();
    Vec2 position = _owner->getPosition();
    Size size = _owner->getContentSize();

    // The values must follow the field order of Axis, and the cast needs the edge enums to number
    // their values as placeAlong's cases do.
    placeAlong({static_cast<int>(_horizontalEdge), parentSize.width, anchor.x, _leftMargin, _rightMargin,
                _usingStretchWidth, _usingPercentWidth, _usingPositionPercentX, _percentWidth, _positionPercentX},
               position.x, size.width);
    placeAlong({static_cast<int>(_verticalEdge), parentSize.height, anchor.y, _bottomMargin, _topMargin,
                _usingStretchHeight, _usingPercentHeight, _usingPositionPercentY, _percentHeight,
                _positionPercentY},
               position.y, size.height);

    _owner->setPosition(position);
    _owner->setContentSize(size);
    // A page view sizes its pages in its own layout: lay it out first, then
    // refresh what lies on each page (the pages, not the hidden inner
    // container, are the page view's children here).
    if (_owner && typeid(*_owner) == typeid(PageView)) {
        auto* pageView = static_cast<PageView*>(_owner);
        pageView->forceDoLayout();
        // Iterates over a copy of the list, so the loop does not depend on the page view's own
        // list while the pages are laid out.
        const Vector<Widget*> pages = pageView->getItems();
        for (Widget* page : pages) {
            Helper::doLayout(page);
        }
        return;
    }
    Helper::doLayout(_owner);
}

} // namespace ui
} // namespace engine
