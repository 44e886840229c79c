#pragma once

#include "engine/ui/ListView.h"

#include <cstdint>
#include <string>

namespace engine {
namespace ui {

class PageViewIndicator;

// A list view whose items are pages as large as the view, always settling
// with one page centred: a slow release snaps to the nearest page, a flick
// of 500 points per second or more turns exactly one page its way. It keeps
// the current page's index and can show it on a row of dots. Main thread only.
class PageView : public ListView {
public:
    // A new autoreleased horizontal page view, or null when init fails.
    static PageView* create();

    // Appends a page (sized to the view at the next layout).
    void addPage(Widget* page);

    ssize_t getCurrentPageIndex() const { return _currentPageIndex; }

    // Shows (true) or drops the row of dots at the indicator's anchor.
    void setIndicatorEnabled(bool enabled);
    bool getIndicatorEnabled() const { return _indicator != nullptr; }
    PageViewIndicator* getIndicator() const { return _indicator; }
    // The indicator's place as a fraction of the view's size.
    void setIndicatorPositionAsAnchorPoint(const Vec2& positionAsAnchorPoint);
    const Vec2& getIndicatorPositionAsAnchorPoint() const { return _indicatorPositionAsAnchorPoint; }

    void setDirection(Direction direction) override;
    void doLayout() override;
    bool init() override;
    std::string getDescription() const override;

protected:
    PageView() = default;

    void moveInnerContainer(const Vec2& deltaMove, bool canStartBounceBack) override;
    void onItemListChanged() override;
    void onSizeChanged() override;
    void handlePressLogic(Touch* touch) override;
    void handleReleaseLogic(Touch* touch) override;
    float getAutoScrollStopEpsilon() const override { return _autoScrollStopEpsilon; }
    void remedyLayoutParameter(Widget* item) override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void refreshIndicatorPosition();
    void followCenterItem();

    PageViewIndicator* _indicator = nullptr;
    Vec2 _indicatorPositionAsAnchorPoint{0.5f, 0.1f};
    ssize_t _currentPageIndex = -1;
    float _autoScrollStopEpsilon = 0.001f;
    ssize_t _previousPageIndex = -1;
    bool _isTouchBegin = false;
};

} // namespace ui
} // namespace engine
