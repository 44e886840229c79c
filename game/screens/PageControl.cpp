/*
 * Draws a row of page dots and lays the highlighted dot over the current page's place. init makes
 * the highlighted dot, from which the row's scale and size are measured, so it must succeed before
 * a count is set. A new count rebuilds the plain dots and fixes one shrink factor for the row; a
 * new page only moves the highlight. The count comes first, because a page outside it is ignored.
 */
#include "game/screens/PageControl.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/Sprite.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"

PageControl* PageControl::create() { return createAutoreleased<PageControl>(); }

PageControl::~PageControl() {
    if (_selectedDot) _selectedDot->release();
}

bool PageControl::init() {
    if (!engine::Node::init()) return false;
    _currentPage = 0;
    _hidesForSinglePage = false;
    _selectedDot = engine::Sprite::createWithSpriteFrameName("selected_page.png");
    if (!_selectedDot) {
        gameLog("The page dot selected_page.png is missing");
        return false;
    }
    _windowSize = engine::services().winSize;
    _spacing = _windowSize.width / 40;
    _selectedDot->setScale(dotScale());
    // Rebuilding the row removes this dot from the tree, so the extra reference keeps it alive
    // until the destructor releases it.
    _selectedDot->retain();
    return true;
}

float PageControl::dotScale() const {
    // Measured on the highlighted dot for the plain dots too.
    const float natural = _selectedDot->getContentSize().width;
    const float contentScale = engine::services().contentScale;
    return natural > 0 ? _windowSize.width / 20 / contentScale / natural : 0.0f;
}

float PageControl::fitFor(int count) const {
    // Dots a twentieth of the window wide over a content scale below 1 (the
    // small phone's), or many pages, make a row wider than the window: it
    // is then shrunk as a whole, dots and gaps alike, to the window's width.
    const float row = _selectedDot->getContentSize().width * dotScale() * static_cast<float>(count) +
                      _spacing * static_cast<float>(count - 1);
    // With a window 1000 wide and dots 50 wide, 20 pages need 20 * 50 + 19 * 25 = 1475 and get
    // about 0.68; 10 pages need 725 and keep 1.
    return row > _windowSize.width ? _windowSize.width / row : 1.0f;
}

// Uses the highlighted dot's present scale and _fit, so both must be set for the new row before
// this is called.
engine::Size PageControl::sizeForNumberOfPages(int count) const {
    const engine::Size natural = _selectedDot->getContentSize();
    return engine::Size(natural.width * static_cast<float>(count) * _selectedDot->getScaleX() +
                            _spacing * _fit * static_cast<float>(count - 1),
                        natural.height * _selectedDot->getScaleY());
}

void PageControl::setNumberOfPages(int count) {
    if (count < 0 || count == _numberOfPages) return;
    _numberOfPages = count;
    removeAllChildrenWithCleanup(true);
    _fit = fitFor(count);
    const float scale = dotScale() * _fit;
    _selectedDot->setScale(scale);
    setContentSize(sizeForNumberOfPages(count));
    const float spacing = _spacing * _fit;
    for (int i = 0; i < count; ++i) {
        engine::Sprite* dot = engine::Sprite::createWithSpriteFrameName("page.png");
        if (!dot) {
            gameLog("The page dot page.png is missing");
            break;
        }
        dot->setScale(scale);
        const float w = dot->getContentSize().width * scale;
        const float h = dot->getContentSize().height * scale;
        dot->setPosition(engine::Vec2(w / 2 + (w + spacing) * static_cast<float>(i), h / 2));
        addChild(dot, 1);
    }
    updateCurrentPageDisplay();
    // The hiding flag is applied only here, so changing it has no visible effect until the count
    // next changes.
    setVisible(!(_hidesForSinglePage && count == 1));
}

void PageControl::setCurrentPage(int page) {
    if (page < 0 || page == _currentPage || page >= _numberOfPages) return;
    _currentPage = page;
    updateCurrentPageDisplay();
}

void PageControl::updateCurrentPageDisplay() {
    const float w = _selectedDot->getContentSize().width * _selectedDot->getScaleX();
    const float h = _selectedDot->getContentSize().height * _selectedDot->getScaleY();
    const float spacing = _spacing * _fit;
    // With dots 50 wide and gaps of 25, page 2 is centred at 25 + 75 * 2 = 175, as its plain dot
    // is.
    _selectedDot->setPosition(engine::Vec2(w / 2 + (w + spacing) * static_cast<float>(_currentPage), h / 2));
    if (!_selectedDot->getParent()) addChild(_selectedDot, 2);
}
