#pragma once

// Depends on: the scene graph and the sprite frames "page.png" and
// "selected_page.png" of a sheet the application loads at start-up.

#include "engine/math/Vec2.h"
#include "engine/scene/Node.h"

namespace engine {
class Sprite;
}

// The row of page dots under a paged view: one plain dot per page and the
// highlighted dot laid over the dot of the current page. Every dot is
// (window width / 20) / content scale points wide, window width / 40 apart;
// a row that would be wider than the window is shrunk to its width.
class PageControl : public engine::Node {
public:
    // Null when initialisation fails.
    static PageControl* create();

    ~PageControl() override;

    bool init() override;

    // Rebuilds the row for the count (a negative count or the same count
    // changes nothing); the content size becomes the row's size.
    void setNumberOfPages(int count);
    int getNumberOfPages() const { return _numberOfPages; }
    // A page out of range, or the current one, changes nothing.
    void setCurrentPage(int page);
    int getCurrentPage() const { return _currentPage; }
    engine::Size sizeForNumberOfPages(int count) const;
    // Places the highlighted dot over the current page's dot.
    void updateCurrentPageDisplay();

    bool getHidesForSinglePage() const { return _hidesForSinglePage; }
    void setHidesForSinglePage(bool hides) { _hidesForSinglePage = hides; }
    engine::Sprite* getSelectedDot() const { return _selectedDot; }

protected:
    PageControl() = default;
    template <class T> friend T* createAutoreleased();

private:
    float dotScale() const;
    // 1, or the factor that brings a row of count dots to the window's width.
    float fitFor(int count) const;

    int _currentPage = 0;
    int _numberOfPages = 0;
    bool _hidesForSinglePage = false;
    engine::Sprite* _selectedDot = nullptr;
    engine::Size _windowSize;
    float _spacing = 0.0f;
    float _fit = 1.0f;
};
