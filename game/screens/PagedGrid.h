#pragma once
// Depends on: the engine's scroll view and widgets, and the page dots of
// this folder.

#include "engine/math/Vec2.h"
#include "engine/ui/Widget.h"

namespace engine {
namespace ui {
class ScrollView;
}
} // namespace engine
class PageControl;

// What the level picker and the learner list share: horizontal pages of
// buttons in a scroll view, page dots under them, and taps told apart from
// drags of the pages.
namespace pagedgrid {

// A horizontal scroll view of `pages` pages of the given size (never less
// than one page), bounce on, no scroll bars.
engine::ui::ScrollView* createPages(const engine::Vec2& position, const engine::Size& pageSize, int pages);

// Page dots for `pages` pages, anchored at their top centre.
PageControl* createDots(const engine::Vec2& position, const engine::Size& size, int pages);

// The zero-based page whose centre lies nearest the view: 0 at x = 0, the
// next page from half a page on; 0 without a scroll view.
int nearestPage(const engine::ui::ScrollView* scroll, float pageWidth);

// The touch of the widget ended at most (width / 20) / content scale from
// where it began: a tap, not a drag of the pages.
bool endedAsTap(engine::Ref* sender, float width);

} // namespace pagedgrid
