#pragma once

#include "engine/ui/AbstractCheckButton.h"
#include "engine/ui/TitleFont.h"
#include "engine/ui/Widget.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

class Label;

namespace ui {

class TabControl;

// A tab's header: a check button with a title. A tap on an unselected
// header selects it through its tab control.
class TabHeader : public AbstractCheckButton {
public:
    enum class EventType : int32_t { SELECTED = 0, UNSELECTED = 1 };
    using ccTabHeaderSelectedCallback = std::function<void(int tabIndex, EventType)>;

    // Autoreleased, or null when init fails.
    static TabHeader* create();
    static TabHeader* create(const std::string& titleStr, const std::string& backGround, const std::string& cross,
                             TextureResType texType = TextureResType::LOCAL);
    static TabHeader* create(const std::string& titleStr, const std::string& backGround,
                             const std::string& backGroundSelected, const std::string& cross,
                             const std::string& backGroundDisabled, const std::string& frontCrossDisabled,
                             TextureResType texType = TextureResType::LOCAL);

    Label* getTitleRenderer() const { return _tabLabelRender; }
    void setTitleText(const std::string& text);
    std::string getTitleText() const;
    void setTitleColor(const Color4B& color);
    const Color4B& getTitleColor() const;
    void setTitleFontSize(float size);
    float getTitleFontSize() const { return _tabLabelFontSize; }
    // An existing ".fnt" file makes a bitmap-font title, another existing
    // file a TrueType title, any other name a system font.
    void setTitleFontName(const std::string& fontName);
    std::string getTitleFontName() const;
    // -1 when not in a tab control.
    int getIndexInTabControl() const;

protected:
    friend class TabControl;
    using FontType = TitleFontType;

    TabHeader();

    virtual void dispatchSelectChangedEvent(bool select);
    void initRenderer() override;
    void onSizeChanged() override;
    void releaseUpEvent() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    // The custom size again, then the title to the middle.
    void refreshSize();
    // All five pictures fitted to the header now.
    void fitPicturesNow();

    Label* _tabLabelRender = nullptr;
    float _tabLabelFontSize = 12.0f;
    TabControl* _tabView = nullptr;
    ccTabHeaderSelectedCallback _tabSelectedEvent;
    FontType _fontType = FontType::SYSTEM;
};

// Tab headers in a row or column along one side of the box and, beside
// them, the container of the selected tab. Selecting a header shows its
// container, hides the others and enlarges the header.
class TabControl : public Widget {
public:
    enum class Dock : int32_t { TOP = 0, LEFT = 1, BOTTOM = 2, RIGHT = 3 };
    enum class EventType : int32_t { SELECT_CHANGED = 0 };
    // The index of the selected tab, -1 for none.
    using ccTabControlCallback = std::function<void(int tabIndex, EventType)>;

    // Autoreleased, or null when init fails.
    static TabControl* create();
    ~TabControl() override;

    // An index below 0 or past the end is refused; the end appends. The
    // first tab is selected at once.
    void insertTab(int index, TabHeader* header, Node* container);
    // An index outside the tabs leaves none selected.
    void setSelectTab(int index);
    void setSelectTab(TabHeader* header);
    size_t getTabCount() const { return _tabItems.size(); }
    TabHeader* getTabHeader(int index) const;
    Node* getTabContainer(int index) const;
    int getSelectedTabIndex() const;
    int indexOfTabHeader(const TabHeader* header) const;

    // Truncated to whole points.
    void setHeaderWidth(float headerWidth);
    int getHeaderWidth() const { return _headerWidth; }
    void setHeaderHeight(float headerHeight);
    int getHeaderHeight() const { return _headerHeight; }
    void setHeaderDockPlace(Dock dockPlace);
    Dock getHeaderDockPlace() const { return _headerDockPlace; }
    void setHeaderSelectedZoom(float zoom);
    float getHeaderSelectedZoom() const { return _currentHeaderZoom; }
    // Headers take the header width and height instead of their pictures' size.
    void setIgnoreHeadersTextureSize(bool ignore);
    bool isIgnoreHeadersTextureSize() const { return _ignoreHeaderTextureSize; }
    void setTabChangedEventListener(const ccTabControlCallback& callback) { _tabChangedCallback = callback; }

    std::string getDescription() const override;

protected:
    friend class TabHeader;
    struct TabItem {
        TabHeader* header = nullptr;
        Node* container = nullptr;
    };

    TabControl();

    void onSizeChanged() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;

    void initAfterInsert(int index);
    void initTabHeadersPos(int startIndex);
    void initContainers();
    void activeTabItem(TabItem* item);
    void deactiveTabItem(TabItem* item);
    void dispatchSelectedTabChanged(int tabIndex, TabHeader::EventType eventType);
    Vec2 getHeaderAnchorWithDock() const;

    ccTabControlCallback _tabChangedCallback;
    TabItem* _selectedItem = nullptr;
    int _headerHeight = 20;
    int _headerWidth = 50;
    Dock _headerDockPlace = Dock::TOP;
    Vec2 _containerPosition;
    Size _containerSize;
    float _currentHeaderZoom = 0.1f;
    bool _ignoreHeaderTextureSize = true;
    // Owned; header and container retained through the child lists.
    std::vector<TabItem*> _tabItems;
};

} // namespace ui
} // namespace engine
