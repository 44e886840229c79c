// The scrolling page: a picker that pages through the demo's pictures, a
// list that centres the item nearest its middle, a page view with dots, a
// slider driving a loading bar, and a candy bar that fills with the share of
// pictures seen.
#include "app/pages/ScrollingPage.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "app/DemoPages.h"
#include "app/pages/WidgetsPage.h"

#include "engine/director/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/ListView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/PageView.h"
#include "engine/ui/PageViewIndicator.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Slider.h"
#include "engine/ui/extension/ControlSlider.h"

#include <cmath>
#include <new>

namespace demo {

using namespace engine;
using ui::ListView;
using ui::PageView;
using ui::ScrollView;

namespace {

// Indexed by picture number in buildPicker. The first name also serves initWithAssets as the test
// that the sprite sheet was loaded, so it must be a frame of that sheet.
const char* const kPictureFrames[ScrollingPage::kPictures] = {"f0/ball.png", "f0/star.png", "f0/tile-1.png",
                                                              "f0/tile-2.png", "f0/spinner-01.png"};
// One colour for each page: the loop in buildPages runs to three and indexes this array directly,
// so a further page needs a further colour here.
const Color3B kPageColours[] = {Color3B(200, 70, 70), Color3B(40, 150, 140), Color3B(120, 80, 190)};
// A drag longer than this turns the picker a page even when it ends short of halfway.
constexpr float kPickerTurnDistance = 30.0f;

// Gives null when the label cannot be made, for instance without the font; the callers then leave
// the text out and keep the item or page.
Label* caption(const std::string& font, const std::string& text, float size) {
    Label* label = Label::createWithTTF(text, font, size);
    if (label) {
        label->setTextColor(Color4B(235, 235, 245, 255));
    }
    return label;
}

} // namespace

// The asset folder has to reach the initialiser, so the lambda passes it on to initWithAssets,
// whose false marks the page as failed.
ScrollingPage* ScrollingPage::create(const std::string& assetDir) {
    return autoreleasedIfInitialised(new (std::nothrow) ScrollingPage(),
                                     [&](ScrollingPage* page) { return page->initWithAssets(assetDir); });
}

// Builds the whole page, backdrop first. Each builder returns early or skips its widget when
// creation fails, leaving the member null, and the last line turns any such null into a failure of
// the page.
bool ScrollingPage::initWithAssets(const std::string& assetDir) {
    if (!Scene::init()) {
        return false;
    }
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(assetDir + "/demo-f0.plist");
    // Loading the sheet reports nothing here, so looking up one known frame shows whether it
    // worked. Without the frames the picker would have no pictures.
    if (!SpriteFrameCache::getInstance()->getSpriteFrameByName(kPictureFrames[0])) {
        log("engine-demo: the sprite sheet demo-f0.plist is not in %s", assetDir.c_str());
        return false;
    }
    const std::string font = assetDir + "/../game/Lato-Regular.ttf";
    const Size size = Director::getInstance()->getVisibleSize();
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    // At z -1 the backdrop stays behind the widgets, which are added at the default order of 0.
    addChild(LayerColor::create(Color4B(28, 30, 44, 255)), -1);

    // Two columns: picker, pages and slider on the left, the list and the candy bar on the right.
    const float top = origin.y + size.height;
    // The heights interlock: the picker is 120 tall from top - 130, so it ends 10 below the top,
    // and the pages, 110 tall from top - 250, end 10 below the picker.
    buildPicker(Vec2(origin.x + 10, top - 130));
    buildPages(Vec2(origin.x + 10, top - 250), font);
    // The list takes the width right of x 250 less a margin of 10, but at least 150: a view 480
    // wide gives 220, one 300 wide gives 150 and runs past the edge.
    buildList(Vec2(origin.x + 250, top - 250), Size(std::max(150.0f, size.width - 260), 240), font);
    buildBars(Vec2(origin.x + 20, top - 300), assetDir);
    return _picker && _pages && _list && _slider && _loadingBar && _candyBar;
}

void ScrollingPage::buildPicker(const Vec2& corner) {
    _picker = ScrollView::create();
    if (!_picker) {
        return;
    }
    _picker->setDirection(ScrollView::Direction::HORIZONTAL);
    _picker->setContentSize(Size(kPickerPage, 120));
    _picker->setPosition(corner);
    _picker->setBounceEnabled(true);
    _picker->setScrollBarEnabled(false);
    _picker->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    _picker->setBackGroundColor(Color3B(48, 52, 74));
    // One view-wide page per picture, so the container can travel kPickerPage x (kPictures - 1),
    // the distance snapPicker's percentages divide up.
    _picker->setInnerContainerSize(Size(kPickerPage * kPictures, 120));
    for (int i = 0; i < kPictures; ++i) {
        PictureWidget* picture = PictureWidget::create(kPictureFrames[i]);
        if (!picture) {
            // A picture that fails leaves its page empty; the others keep their places, since
            // positions follow i.
            continue;
        }
        picture->setTouchEnabled(true);
        picture->setPosition(Vec2(kPickerPage * (i + 0.5f), 60));
        _picker->addChild(picture);
    }
    // The first picture is in view from the start, which matches the candy bar's opening value in
    // buildBars.
    _seen[0] = true;
    _picker->addEventListener([this](Ref*, ScrollView::EventType type) {
        if (type == ScrollView::EventType::SCROLLING_BEGAN) {
            // Kept for snapPicker, which needs the start of the drag to tell its length and
            // direction.
            _pressX = _picker->getInnerContainerPosition().x;
        } else if (type == ScrollView::EventType::SCROLLING_ENDED) {
            snapPicker();
        }
    });
    addChild(_picker);
}

// Settles the picker on a whole page after a drag and counts that page as seen. The container's x
// runs from 0 down to negative values as later pictures come into view, hence the minus signs.
void ScrollingPage::snapPicker() {
    const float x = _picker->getInnerContainerPosition().x;
    const int pressPage = static_cast<int>(std::lround(-_pressX / kPickerPage));
    int page = static_cast<int>(std::lround(-x / kPickerPage));
    // Applies only when rounding leads back to the starting page. From x 0 to -40 on a page wider
    // than 80, rounding gives page 0, but 40 exceeds 30 and x fell, so the page becomes 1.
    if (page == pressPage && std::fabs(x - _pressX) > kPickerTurnDistance) {
        page += x < _pressX ? 1 : -1;
    }
    // Dragging outward at either end would otherwise give page -1 or kPictures, outside _seen.
    page = std::max(0, std::min(kPictures - 1, page));
    // The first page is 0 percent and the last 100, so the divisor is one less than the count:
    // with five pictures, page 1 lies at 25.
    _picker->scrollToPercentHorizontal(100.0f * page / (kPictures - 1), 0.4f, true);
    _seen[page] = true;
    if (_candyBar) {
        int seen = 0;
        for (bool s : _seen) {
            seen += s ? 1 : 0;
        }
        // Revisited pictures add nothing, as _seen holds flags: two of five seen gives 40.
        _candyBar->setValue(100.0f * seen / kPictures);
    }
}

void ScrollingPage::buildList(const Vec2& corner, const Size& size, const std::string& font) {
    _list = ListView::create();
    if (!_list) {
        return;
    }
    _list->setContentSize(size);
    _list->setPosition(corner);
    _list->setItemsMargin(4);
    _list->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    _list->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
    _list->setBackGroundColor(Color3B(48, 52, 74));
    // Twenty items of 36 with gaps of 4 come to 796, well over the list's height of 240, so there
    // is something to scroll.
    for (int i = 0; i < 20; ++i) {
        ui::Layout* item = ui::Layout::create();
        item->setContentSize(Size(size.width - 20, 36));
        item->setTouchEnabled(true);
        item->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        item->setBackGroundColor(i % 2 ? Color3B(70, 110, 170) : Color3B(90, 130, 190));
        if (Label* label = caption(font, "Item " + std::to_string(i + 1), 16)) {
            label->setPosition(Vec2((size.width - 20) / 2, 18));
            item->addChild(label);
        }
        _list->pushBackCustomItem(item);
    }
    // Laid out first, so that the snap at once centres a real item.
    _list->doLayout();
    _list->jumpToTop();
    _list->setMagneticType(ListView::MagneticType::CENTER);
    addChild(_list);
}

void ScrollingPage::buildPages(const Vec2& corner, const std::string& font) {
    _pages = PageView::create();
    if (!_pages) {
        return;
    }
    // Shares the picker's page width, so the two line up in the left column.
    _pages->setContentSize(Size(kPickerPage, 110));
    _pages->setPosition(corner);
    for (int i = 0; i < 3; ++i) {
        ui::Layout* page = ui::Layout::create();
        page->setBackGroundColorType(ui::Layout::BackGroundColorType::SOLID);
        page->setBackGroundColor(kPageColours[i]);
        if (Label* label = caption(font, "Page " + std::to_string(i + 1), 20)) {
            label->setPosition(Vec2(kPickerPage / 2, 62));
            page->addChild(label);
        }
        _pages->addPage(page);
    }
    _pages->setIndicatorEnabled(true);
    // Asked for only after the indicator is enabled; if there is none, the pages still work
    // without coloured dots.
    if (ui::PageViewIndicator* dots = _pages->getIndicator()) {
        dots->setIndexNodesColor(Color3B(150, 150, 160));
        dots->setSelectedIndexColor(Color3B(255, 214, 80));
    }
    addChild(_pages);
}

void ScrollingPage::buildBars(const Vec2& corner, const std::string& assetDir) {
    const std::string pictures = assetDir + "/ui/";
    _loadingBar = ui::LoadingBar::create(pictures + "loadingbar.png", 30);
    if (_loadingBar) {
        _loadingBar->setAnchorPoint(Vec2(0, 0.5f));
        _loadingBar->setPosition(corner + Vec2(0, 32));
        addChild(_loadingBar);
    }
    _slider = ui::Slider::create();
    if (_slider) {
        _slider->loadBarTexture(pictures + "slider-bar.png");
        _slider->loadProgressBarTexture(pictures + "slider-progress.png");
        _slider->loadSlidBallTextureNormal(pictures + "slider-ball.png");
        _slider->setAnchorPoint(Vec2(0, 0.5f));
        _slider->setPosition(corner);
        // The same 30 the loading bar was created with. The callback is not attached yet, so the
        // two agree at the start only because these numbers match.
        _slider->setPercent(30);
        // The slider drives the loading bar.
        _slider->addEventCallback([this](Ref*, int) {
            // The slider works without a loading bar, whose creation above may have failed.
            if (_loadingBar) {
                _loadingBar->setPercent(static_cast<float>(_slider->getPercent()));
            }
        });
        addChild(_slider);
    }

    Sprite* track = Sprite::create(pictures + "candy-track.png");
    Sprite* fill = Sprite::create(pictures + "candy-fill.png");
    Sprite* candy = Sprite::create(pictures + "candy.png");
    _candyBar = extension::ControlSlider::create(track, fill, candy);
    if (_candyBar) {
        // As the level's candy counter: a dimmed track, a range of percents.
        _candyBar->getBackgroundSprite()->setColor(Color3B(170, 170, 170));
        _candyBar->setMinimumValue(0);
        _candyBar->setMaximumValue(100);
        // Set after the range, so that it is measured against 0 to 100. It stands for one picture
        // seen, 20 with five, as snapPicker would compute it.
        _candyBar->setValue(100.0f / kPictures);
        _candyBar->setPosition(corner + Vec2(340, 0));
        addChild(_candyBar);
    }
}

Scene* createScrollingPage(const PageContext& context) {
    return ScrollingPage::create(context.assetDir);
}

} // namespace demo
