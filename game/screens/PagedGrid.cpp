/*
 * Builds the scroll view and the dots of a paged screen, and turns scroll offsets and touch
 * distances into a page number or a tap.
 */
#include "game/screens/PagedGrid.h"

#include "engine/renderer/EngineServices.h"
#include "engine/ui/ScrollView.h"
#include "game/screens/PageControl.h"

#include <cmath>

namespace pagedgrid {

engine::ui::ScrollView* createPages(const engine::Vec2& position, const engine::Size& pageSize, int pages) {
    engine::ui::ScrollView* scroll = engine::ui::ScrollView::create();
    if (!scroll) return nullptr;
    scroll->setPosition(position);
    scroll->setContentSize(pageSize);
    scroll->setInnerContainerSize(engine::Size(pageSize.width * pages, pageSize.height));
    scroll->setDirection(engine::ui::ScrollView::Direction::HORIZONTAL);
    scroll->setBounceEnabled(true);
    scroll->setScrollBarEnabled(false);
    return scroll;
}

PageControl* createDots(const engine::Vec2& position, const engine::Size& size, int pages) {
    PageControl* dots = PageControl::create();
    if (!dots) return nullptr;
    dots->setPosition(position);
    dots->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
    dots->setContentSize(size);
    // The row's own size replaces the one set above, except for a count of 0, which a new control
    // already has and ignores.
    dots->setNumberOfPages(pages);
    dots->setCurrentPage(0);
    return dots;
}

int nearestPage(const engine::ui::ScrollView* scroll, float pageWidth) {
    if (!scroll || pageWidth <= 0) return 0;
    const float x = scroll->getInnerContainerPosition().x;
    // The container moves left, so x is negative. For pages 1000 wide, -400 gives floor(-0.1) + 1
    // = 0, -500 gives 1 and -1600 gives 2.
    return static_cast<int>(std::floor((std::fabs(x) - pageWidth / 2) / pageWidth)) + 1;
}

bool endedAsTap(engine::Ref* sender, float width) {
    auto* widget = dynamic_cast<engine::ui::Widget*>(sender);
    if (!widget) return false;
    const float moved = widget->getTouchBeganPosition().distance(widget->getTouchEndPosition());
    // A width of 1000 at content scale 2 allows 25 units of movement.
    return moved <= (width / 20) / engine::services().contentScale;
}

} // namespace pagedgrid
