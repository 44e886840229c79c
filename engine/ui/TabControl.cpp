/*
 * Shows one of several containers at a time, chosen by tapping a header docked along one edge of
 * the control. TabControl keeps header and container pairs in order. A released header marks
 * itself selected and calls the function insertTab gave it, which leads to
 * dispatchSelectedTabChanged. There the old pair is deactivated, the new one activated and the
 * control's callback told the resulting index. Layout follows from the content size, header size
 * and dock side, and is worked out again when the control is resized or a tab is inserted.
 */
#include "engine/ui/TabControl.h"

#include "engine/foundation/CreateAutoreleased.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <new>

namespace engine {
namespace ui {

namespace {

// Higher values draw later, so containers lie behind the headers and the selected header lies over
// its neighbours, which it may overlap when zoomed.
constexpr int kContainerZ = -3;
constexpr int kHeaderZ = -2;
constexpr int kSelectedHeaderZ = -1;
constexpr int kRendererTag = -1;

} // namespace

// --- TabHeader -------------------------------------------------------------------

TabHeader::TabHeader() = default;

TabHeader* TabHeader::create() {
    return autoreleasedIfInitialised(new (std::nothrow) TabHeader(), [](TabHeader* h) {
        if (!h->init()) {
            return false;
        }
        // The cross starts hidden. The anchor is the middle of the bottom edge, which suits a top
        // dock; insertTab replaces it with the anchor for the control's dock side.
        h->_frontCrossRenderer->setVisible(false);
        h->setAnchorPoint(Vec2(0.5f, 0.0f));
        return true;
    });
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType) {
    // The empty names stand for the selected background, the disabled background and the disabled
    // cross, in that order.
    return create(titleStr, backGround, "", cross, "", "", texType);
}

TabHeader* TabHeader::create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType) {
    return autoreleasedIfInitialised(new (std::nothrow) TabHeader(), [&](TabHeader* h) {
        if (!h->init(backGround, backGroundSelected, cross, backGroundDisabled, frontCrossDisabled, texType)) {
            return false;
        }
        h->_frontCrossRenderer->setVisible(false);
        h->setAnchorPoint(Vec2(0.5f, 0.0f));
        // The title comes after init because it is written into the label that initRenderer
        // creates.
        h->setTitleText(titleStr);
        return true;
    });
}

void TabHeader::initRenderer() {
    createRenderers(kHeaderZ);
    _tabLabelRender = Label::create();
    // At -1 the label sits one level above kHeaderZ, the level handed to the pictures.
    addProtectedChild(_tabLabelRender, -1, kRendererTag);
}

// Sets the size through ProtectedNode by name, bypassing any override in between, then calls
// onSizeChanged itself so the pictures and label are laid out for _customSize.
void TabHeader::refreshSize() {
    ProtectedNode::setContentSize(_customSize);
    onSizeChanged();
}

void TabHeader::onSizeChanged() {
    AbstractCheckButton::onSizeChanged();
    // Centres the label: a 100 by 40 header puts it at (50, 20).
    _tabLabelRender->setPosition(Vec2(_contentSize.width / 2.0f, _contentSize.height / 2.0f));
}

// Fits the pictures at once instead of leaving them marked for later. TabControl calls this after
// changing a header's ignore-size setting or size.
void TabHeader::fitPicturesNow() {
    markAllAdaptDirty();
    adaptRenderers();
}

void TabHeader::setTitleText(const std::string& text) {
    if (text == _tabLabelRender->getString()) {
        return;
    }
    _tabLabelRender->setString(text);
    refreshSize();
}

std::string TabHeader::getTitleText() const {
    return _tabLabelRender->getString();
}

void TabHeader::setTitleColor(const Color4B& color) {
    _tabLabelRender->setTextColor(color);
}

const Color4B& TabHeader::getTitleColor() const {
    return _tabLabelRender->getTextColor();
}

void TabHeader::setTitleFontSize(float size) {
    // Remembered even though it is applied right away, because setTitleFontName passes it on when
    // the font changes.
    _tabLabelFontSize = size;
    applyTitleFontSize(_tabLabelRender, size, _fontType);
    if (_fontType != FontType::BMFONT) {
        refreshSize();
    }
}

void TabHeader::setTitleFontName(const std::string& fontName) {
    _fontType = applyTitleFontName(_tabLabelRender, fontName, _tabLabelFontSize, _fontType);
    refreshSize();
}

std::string TabHeader::getTitleFontName() const {
    // TTF and bitmap fonts are named by their file path; a system font falls out of the switch and
    // gives its font name.
    switch (_fontType) {
    case FontType::TTF: return _tabLabelRender->getTTFConfig().fontFilePath;
    case FontType::BMFONT: return _tabLabelRender->getBMFontFilePath();
    case FontType::SYSTEM: break;
    }
    return _tabLabelRender->getSystemFontName();
}

int TabHeader::getIndexInTabControl() const {
    return _tabView ? _tabView->indexOfTabHeader(this) : -1;
}

void TabHeader::releaseUpEvent() {
    Widget::releaseUpEvent();
    // Releasing a header that is already selected changes nothing, so a tap can select a tab but
    // not deselect it.
    if (!_isSelected) {
        setSelected(true);
        dispatchSelectChangedEvent(true);
    }
}

// Tells the control first, then the header's own event callback. A header outside a control
// reports to neither.
void TabHeader::dispatchSelectChangedEvent(bool select) {
    if (!_tabView) {
        return;
    }
    const EventType type = select ? EventType::SELECTED : EventType::UNSELECTED;
    // Holds a reference while the callbacks run, since one of them may drop the last other
    // reference and the code below still uses this header.
    retain();
    if (_tabSelectedEvent) {
        // The index is looked up at the moment of the event, because inserting a tab shifts the
        // ones after it.
        const int index = _tabView->indexOfTabHeader(this);
        if (index != -1) {
            _tabSelectedEvent(index, type);
        }
    }
    if (_eventCallback) {
        _eventCallback(this, static_cast<int>(type));
    }
    release();
}

Widget* TabHeader::createCloneInstance() {
    return TabHeader::create();
}

void TabHeader::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TabHeader*>(widget);
    if (!model) {
        return;
    }
    AbstractCheckButton::copySpecialProperties(model);
    _fontType = model->_fontType;
    _tabLabelFontSize = model->_tabLabelFontSize;
    // This function may still point at the model's control. The clone's _tabView is not set here,
    // so dispatchSelectChangedEvent returns before calling it, and insertTab overwrites it when
    // the clone joins a control.
    _tabSelectedEvent = model->_tabSelectedEvent;
}

// --- TabControl ------------------------------------------------------------------

TabControl::TabControl() {
    setContentSize(Size(200.0f, 200.0f));
}

TabControl::~TabControl() {
    for (TabItem* item : _tabItems) {
        // A header can outlive the control if something else holds it, so its back pointer and the
        // function that captured this control are cleared. Deleting the item frees only the pair,
        // not the two nodes.
        item->header->_tabView = nullptr;
        item->header->_tabSelectedEvent = nullptr;
        delete item;
    }
    _tabItems.clear();
    _selectedItem = nullptr;
}

TabControl* TabControl::create() {
    return autoreleasedIfInitialised(new (std::nothrow) TabControl(), [](TabControl* t) { return t->init(); });
}

std::string TabControl::getDescription() const {
    return "TabControl";
}

// Picks the middle of the header edge that touches the container. The selected header scales about
// that point, so it grows away from the container rather than over it.
Vec2 TabControl::getHeaderAnchorWithDock() const {
    switch (_headerDockPlace) {
    case Dock::TOP: return Vec2(0.5f, 0.0f);
    case Dock::LEFT: return Vec2(1.0f, 0.5f);
    case Dock::BOTTOM: return Vec2(0.5f, 1.0f);
    case Dock::RIGHT: return Vec2(0.0f, 0.5f);
    }
    return Vec2(0.5f, 0.0f);
}

void TabControl::insertTab(int index, TabHeader* header, Node* container) {
    const int count = static_cast<int>(_tabItems.size());
    // An index equal to the count is allowed and appends the tab.
    if (index < 0 || index > count) {
        log("TabControl::insertTab: index %d is outside 0..%d; the tab is not inserted", index, count);
        return;
    }
    if (!header || !container) {
        log("TabControl::insertTab: a tab needs a header and a container");
        return;
    }
    if (indexOfTabHeader(header) != -1) {
        log("TabControl::insertTab: the header is already a tab of this control");
        return;
    }
    auto* item = new (std::nothrow) TabItem();
    if (!item) {
        return;
    }
    item->header = header;
    item->container = container;
    addProtectedChild(container, kContainerZ, kRendererTag);
    addProtectedChild(header, kHeaderZ, kRendererTag);
    // The pair must be in the list before initAfterInsert, which reads it by index and uses the
    // list size to detect the first tab.
    _tabItems.insert(_tabItems.begin() + index, item);
    header->_tabView = this;
    header->_tabSelectedEvent = [this](int tabIndex, TabHeader::EventType type) {
        dispatchSelectedTabChanged(tabIndex, type);
    };
    initAfterInsert(index);
}

void TabControl::initAfterInsert(int index) {
    TabItem* item = _tabItems[index];
    TabHeader* header = item->header;
    // The first tab is selected automatically, which also calls the tab-changed callback. Later
    // tabs start deactivated, so the current selection stays.
    if (_tabItems.size() == 1) {
        dispatchSelectedTabChanged(0, TabHeader::EventType::SELECTED);
    } else {
        deactiveTabItem(item);
    }
    header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
    header->setAnchorPoint(getHeaderAnchorWithDock());
    // The two flags are opposites: when the control ignores texture size, the header must not
    // ignore its own set size. Equal values therefore mean the header has to be switched, given
    // its size again and refitted.
    if (header->isIgnoreSize() == _ignoreHeaderTextureSize) {
        header->setIgnoreSize(!_ignoreHeaderTextureSize);
        if (_ignoreHeaderTextureSize) {
            header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
        }
        header->fitPicturesNow();
    }
    // Headers before the new one keep their places; only this one and those shifted by it move.
    initTabHeadersPos(index);
    // A zero size means the container area has not been worked out yet, so it is computed and
    // applied to all. Otherwise the stored area is given to the new container alone.
    if (_containerSize.equals(Size::ZERO)) {
        initContainers();
    } else {
        item->container->setPosition(_containerPosition);
        item->container->setContentSize(_containerSize);
    }
}

// Places headers from startIndex on; a negative start counts as 0. Positions refer to the anchor
// from getHeaderAnchorWithDock. With a top dock, a 200 high control and 60 by 50 headers, tab 1
// goes to x = 30 + 60 = 90 and y = 150, its bottom edge on the container's top. Side docks stack
// downwards from the top edge.
void TabControl::initTabHeadersPos(int startIndex) {
    const int count = static_cast<int>(_tabItems.size());
    if (startIndex >= count) {
        return;
    }
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    for (int i = std::max(startIndex, 0); i < count; ++i) {
        const float fi = static_cast<float>(i);
        Vec2 position;
        switch (_headerDockPlace) {
        case Dock::TOP: position = Vec2(w / 2.0f + w * fi, H - h); break;
        case Dock::LEFT: position = Vec2(w, H - h / 2.0f - h * fi); break;
        case Dock::BOTTOM: position = Vec2(w / 2.0f + w * fi, h); break;
        case Dock::RIGHT: position = Vec2(W - w, H - h / 2.0f - h * fi); break;
        }
        _tabItems[i]->header->setPosition(position);
    }
}

// Gives every container the same area, what is left beside the header strip, and stores it for
// tabs inserted later. With a left dock, width 200 and header width 50, containers start at x = 50
// and are 150 wide.
void TabControl::initContainers() {
    const float W = _contentSize.width;
    const float H = _contentSize.height;
    const float w = static_cast<float>(_headerWidth);
    const float h = static_cast<float>(_headerHeight);
    switch (_headerDockPlace) {
    case Dock::TOP:
        _containerPosition = Vec2::ZERO;
        _containerSize = Size(W, H - h);
        break;
    case Dock::LEFT:
        _containerPosition = Vec2(w, 0.0f);
        _containerSize = Size(W - w, H);
        break;
    case Dock::BOTTOM:
        _containerPosition = Vec2(0.0f, h);
        _containerSize = Size(W, H - h);
        break;
    case Dock::RIGHT:
        _containerPosition = Vec2::ZERO;
        _containerSize = Size(W - w, H);
        break;
    }
    for (TabItem* item : _tabItems) {
        item->container->setPosition(_containerPosition);
        item->container->setContentSize(_containerSize);
    }
}

void TabControl::activeTabItem(TabItem* item) {
    item->header->setLocalZOrder(kSelectedHeaderZ);
    // The zoom is added to full size, so 0.1 gives a scale of 1.1.
    item->header->setScale(1.0f + _currentHeaderZoom);
    item->header->setSelected(true);
    item->container->setVisible(true);
    sortAllProtectedChildren();
}

void TabControl::deactiveTabItem(TabItem* item) {
    item->header->setLocalZOrder(kHeaderZ);
    item->header->setScale(1.0f);
    item->header->setSelected(false);
    item->container->setVisible(false);
    sortAllProtectedChildren();
}

// SELECTED deactivates the current tab and activates the given one; an index outside the list
// leaves nothing selected. UNSELECTED has an effect only for the tab that is currently selected.
// The callback runs in either case, even when the selection ends up the same.
void TabControl::dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType) {
    const int count = static_cast<int>(_tabItems.size());
    const bool inside = tabIndex >= 0 && tabIndex < count;
    if (eventType == TabHeader::EventType::SELECTED) {
        if (_selectedItem) {
            deactiveTabItem(_selectedItem);
        }
        _selectedItem = nullptr;
        if (inside) {
            _selectedItem = _tabItems[tabIndex];
            activeTabItem(_selectedItem);
        }
    } else if (inside && _tabItems[tabIndex] == _selectedItem) {
        deactiveTabItem(_selectedItem);
        _selectedItem = nullptr;
    }
    if (_tabChangedCallback) {
        // Keeps the control alive until the callback returns, in case the callback releases it.
        retain();
        _tabChangedCallback(getSelectedTabIndex(), EventType::SELECT_CHANGED);
        release();
    }
}

// An index outside the list clears the selection, and the callback then receives -1. The overload
// taking a header instead ignores one that is not in this control.
void TabControl::setSelectTab(int index) {
    dispatchSelectedTabChanged(index, TabHeader::EventType::SELECTED);
}

void TabControl::setSelectTab(TabHeader* header) {
    const int index = indexOfTabHeader(header);
    if (index != -1) {
        setSelectTab(index);
    }
}

TabHeader* TabControl::getTabHeader(int index) const {
    return index >= 0 && index < static_cast<int>(_tabItems.size()) ? _tabItems[index]->header : nullptr;
}

Node* TabControl::getTabContainer(int index) const {
    return index >= 0 && index < static_cast<int>(_tabItems.size()) ? _tabItems[index]->container : nullptr;
}

// The selection is held as a pointer to the pair, so it survives inserts that shift indexes; the
// index is searched for on each call. With nothing selected the pointer is null, matches no entry
// and gives -1.
int TabControl::getSelectedTabIndex() const {
    for (size_t i = 0; i < _tabItems.size(); ++i) {
        if (_tabItems[i] == _selectedItem) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TabControl::indexOfTabHeader(const TabHeader* header) const {
    for (size_t i = 0; i < _tabItems.size(); ++i) {
        if (_tabItems[i]->header == header) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void TabControl::setHeaderWidth(float headerWidth) {
    // The fraction is dropped: 60.9 becomes 60.
    _headerWidth = static_cast<int>(headerWidth);
    if (_headerDockPlace == Dock::TOP || _headerDockPlace == Dock::BOTTOM) {
        initTabHeadersPos(0);
    } else {
        initContainers();
    }
}

void TabControl::setHeaderHeight(float headerHeight) {
    _headerHeight = static_cast<int>(headerHeight);
    if (_headerDockPlace == Dock::LEFT || _headerDockPlace == Dock::RIGHT) {
        initTabHeadersPos(0);
    } else {
        initContainers();
    }
}

void TabControl::setHeaderDockPlace(Dock dockPlace) {
    if (_headerDockPlace == dockPlace) {
        return;
    }
    _headerDockPlace = dockPlace;
    initTabHeadersPos(0);
    initContainers();
    // The anchor has to change together with the positions, which are worked out for the anchor of
    // the new side.
    const Vec2 anchor = getHeaderAnchorWithDock();
    for (TabItem* item : _tabItems) {
        item->header->setAnchorPoint(anchor);
    }
}

void TabControl::setHeaderSelectedZoom(float zoom) {
    if (_currentHeaderZoom == zoom) {
        return;
    }
    _currentHeaderZoom = zoom;
    // Only the selected header is zoomed, so the others stay at 1 and take the new value when they
    // are activated.
    if (_selectedItem) {
        _selectedItem->header->setScale(1.0f + _currentHeaderZoom);
    }
}

void TabControl::setIgnoreHeadersTextureSize(bool ignore) {
    if (_ignoreHeaderTextureSize == ignore) {
        return;
    }
    _ignoreHeaderTextureSize = ignore;
    for (TabItem* item : _tabItems) {
        TabHeader* header = item->header;
        // A header gets the opposite flag. Its size is set after that and the pictures are fitted
        // last, so they match the final size.
        header->setIgnoreSize(!ignore);
        if (ignore) {
            header->setContentSize(Size(static_cast<float>(_headerWidth), static_cast<float>(_headerHeight)));
        }
        header->fitPicturesNow();
    }
}

void TabControl::onSizeChanged() {
    // Without tabs this returns at once, while initContainers still records the area for the first
    // insert.
    initTabHeadersPos(0);
    initContainers();
}

Widget* TabControl::createCloneInstance() {
    return TabControl::create();
}

void TabControl::copySpecialProperties(Widget* widget) {
    auto* model = dynamic_cast<TabControl*>(widget);
    if (!model) {
        return;
    }
    // Copies settings and the callback, but not the tabs or the selection, which points into the
    // model's own list.
    Widget::copySpecialProperties(model);
    _headerHeight = model->_headerHeight;
    _headerWidth = model->_headerWidth;
    _headerDockPlace = model->_headerDockPlace;
    _currentHeaderZoom = model->_currentHeaderZoom;
    _tabChangedCallback = model->_tabChangedCallback;
}

} // namespace ui
} // namespace engine
