// The controls page: buttons, check boxes, a tab control, an image view,
// text widgets and loading bars, drawn from the widgets' own pictures.
#include "app/pages/ControlsPage.h"
#include "engine/foundation/CreateAutoreleased.h"

#include "app/DemoPages.h"

#include "engine/director/Director.h"
#include "engine/foundation/Log.h"
#include "engine/scene/Layer.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/LoadingBar.h"
#include "engine/ui/TabControl.h"
#include "engine/ui/Text.h"
#include "engine/ui/TextBMFont.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace demo {

using namespace engine;
using ui::Button;
using ui::CheckBox;
using ui::ImageView;
using ui::LoadingBar;
using ui::TabControl;
using ui::TabHeader;
using ui::Text;
using ui::TextBMFont;
using ui::Widget;

namespace {

const Color4B kInk(43, 40, 64, 255);
const Color4B kPaper(255, 250, 240, 255);
// Seconds for a bar to fill and empty again.
constexpr float kBarPeriod = 4.0f;
// The page is laid out in a box of this size (points), scaled to fit the
// screen: a phone's is narrower than the row of buttons, a pad's wider.
constexpr float kBoxWidth = 720.0f;
constexpr float kBoxHeight = 440.0f;

} // namespace

ControlsPage* ControlsPage::create(const std::string& assetDir) {
    return autoreleasedIfInitialised(new (std::nothrow) ControlsPage(),
                                     [&](ControlsPage* page) { return page->initWithAssets(assetDir); });
}

bool ControlsPage::initWithAssets(const std::string& assetDir) {
    if (!Scene::init()) {
        return false;
    }
    // The sheet must be loaded before any widget below is made with the PLIST type, as the panel,
    // check boxes, tab headers and second bar look up their pictures by frame name.
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(assetDir + "/ui.plist");
    // One known frame stands for the whole sheet. If it is missing, that is only logged and the
    // page is still built.
    if (!SpriteFrameCache::getInstance()->getSpriteFrameByName("ui/button-normal.png")) {
        log("engine-demo: the widgets' sheet ui.plist is not in %s", assetDir.c_str());
    }
    addChild(LayerColor::create(Color4B(247, 230, 196, 255)), -1);

    // The box sits at the top left of the screen, whole.
    const Size size = Director::getInstance()->getVisibleSize();
    const Vec2 origin = Director::getInstance()->getVisibleOrigin();
    // The smaller ratio wins, so the box fits both ways. On 1024 by 768 the ratios are 1.42 and
    // 1.75, the scale is 1.42, and the box takes the full width and about 626 of the height.
    const float scale = std::min(size.width / kBoxWidth, size.height / kBoxHeight);
    _box = Node::create();
    _box->setContentSize(Size(kBoxWidth, kBoxHeight));
    _box->setScale(scale);
    // The position is the box's lower left corner, so its scaled height is taken from the
    // screen's: in the same example 768 - 626 = 142, and the spare room is left below.
    _box->setPosition(origin + Vec2(0, size.height - kBoxHeight * scale));
    addChild(_box);

    const std::string ui = assetDir + "/ui/";
    // The bundle's fonts lie beside the demo's assets in the build tree.
    const std::string bundle = assetDir + "/../game/";
    // The rows hang from this line, 410 in box points: buttons at 350, check boxes at 290, tabs
    // and panel from 250 down, bars at 80 and 40. Moving it moves them all.
    const float top = kBoxHeight - 30;

    // Text in the three kinds of font.
    const float left = 20;
    // Each widget is added only if it could be made, so a missing font costs its own text and not
    // the page.
    if (Text* title = Text::create("Controls", bundle + "Lato-Black.ttf", 28)) {
        title->setTextColor(kInk);
        title->setAnchorPoint(Vec2(0, 0.5f));
        title->setPosition(Vec2(left, top));
        _box->addChild(title);
    }
    if (Text* system = Text::create("in a system font,", "DejaVu Sans", 18)) {
        system->setTextColor(Color4B(61, 127, 217, 255));
        system->setAnchorPoint(Vec2(0, 0.5f));
        system->setPosition(Vec2(left + 150, top));
        _box->addChild(system);
    }
    if (TextBMFont* bitmap = TextBMFont::create("and a bitmap font", assetDir + "/demo-font.fnt")) {
        bitmap->setAnchorPoint(Vec2(0, 0.5f));
        bitmap->setPosition(Vec2(left + 320, top));
        bitmap->setColor(Color3B(138, 92, 201));
        _box->addChild(bitmap);
    }
    // Beside the check boxes, clear of the title row's texts.
    _status = Text::create("Press a button", "DejaVu Sans", 16);
    // The status text may stay null for the life of the page, which is why each listener tests it
    // before writing.
    if (_status) {
        _status->setTextColor(kInk);
        _status->setAnchorPoint(Vec2(0, 0.5f));
        _status->setPosition(Vec2(260, top - 120));
        _box->addChild(_status);
    }

    addButtons(ui, top - 60);
    addCheckBoxes(top - 120);
    addTabs(bundle, 20, top - 160);

    // The framed panel, nine-sliced to a size of its own.
    _image = ImageView::create("ui/panel.png", Widget::TextureResType::PLIST);
    if (_image) {
        _image->setScale9Enabled(true);
        // The rectangle marks the middle 16 by 16 of the picture, which stretches to fill 180 by
        // 120 while the frame's corners keep their size.
        _image->setCapInsets(Rect(16, 16, 16, 16));
        _image->setContentSize(Size(180, 120));
        _image->setAnchorPoint(Vec2(0, 1));
        _image->setPosition(Vec2(300, top - 160));
        _box->addChild(_image);
    }

    addBars(ui, top - 370);
    // This has update called every frame, and that alone moves the loading bars, which are created
    // at 0.
    scheduleUpdate();
    return true;
}

void ControlsPage::addButtons(const std::string& ui, float top) {
    struct ButtonRow {
        const char* title;
        float width;
        // False leaves the button without a picture for its pressed state.
        bool pressed;
        bool enabled;
    };
    const ButtonRow rows[] = {
        {"Add", 110, true, true},
        {"Subtract", 160, true, true},
        {"Grows when held", 210, false, true},
        {"Disabled", 130, true, false},
    };
    float x = 20;
    for (const ButtonRow& row : rows) {
        Button* button = Button::create(ui + "button-normal.png", row.pressed ? ui + "button-pressed.png" : "");
        if (!button) {
            continue;
        }
        button->setScale9Enabled(true);
        button->setCapInsets(Rect(12, 10, 66, 10));
        button->setContentSize(Size(row.width, 44));
        button->setTitleFontName("DejaVu Sans");
        button->setTitleFontSize(18);
        button->setTitleText(row.title);
        button->setTitleColor(Color3B(255, 250, 240));
        // Anchored at its left edge, a button starts exactly at x, so the widths can simply be
        // added up.
        button->setAnchorPoint(Vec2(0, 0.5f));
        button->setPosition(Vec2(x, top));
        button->setEnabled(row.enabled);
        // The listener runs long after this function's table is gone, so it captures its own copy
        // of the title and not the row.
        const std::string title = row.title;
        button->addClickEventListener([this, title](Ref*) {
            if (_status) _status->setString("Clicked " + title);
        });
        _box->addChild(button);
        _buttons.push_back(button);
        // The left edges come to 20, 146, 322 and 548, and the last button ends at 678, inside the
        // box's 720. A new or wider button has only 42 points to use. A button that could not be
        // made takes up no room.
        x += row.width + 16;
    }
}

void ControlsPage::addCheckBoxes(float top) {
    float x = 36;
    for (int i = 0; i < 4; ++i) {
        CheckBox* box = CheckBox::create("ui/checkbox-normal.png", "ui/checkbox-pressed.png", "ui/checkbox-cross.png",
                                         "ui/checkbox-disabled.png", "ui/checkbox-cross-disabled.png",
                                         Widget::TextureResType::PLIST);
        if (!box) {
            continue;
        }
        box->setPosition(Vec2(x, top));
        // The second and fourth boxes start ticked, and the fourth is also disabled, so the row
        // shows clear, ticked and disabled ticked side by side.
        box->setSelected(i % 2 == 1);
        if (i == 3) {
            box->setEnabled(false);
        }
        // The index is captured by value because the loop variable is gone when the event comes;
        // it counts from 0 and is shown from 1.
        box->addEventListener([this, i](Ref*, CheckBox::EventType type) {
            if (_status) {
                _status->setString("Box " + std::to_string(i + 1) +
                                   (type == CheckBox::EventType::SELECTED ? " ticked" : " cleared"));
            }
        });
        _box->addChild(box);
        _checkBoxes.push_back(box);
        // The centres fall at 36, 86, 136 and 186, which leaves the row clear of the status text
        // starting at 260.
        x += 50;
    }
}

// Without a tab control the function leaves at once and the rest of the page is unaffected. The
// three tables' entries belong together by index: name, colour and the number shown.
void ControlsPage::addTabs(const std::string& bundle, float left, float top) {
    _tabs = TabControl::create();
    if (!_tabs) {
        return;
    }
    _tabs->setContentSize(Size(250, 140));
    _tabs->setHeaderWidth(80);
    _tabs->setHeaderHeight(28);
    _tabs->setAnchorPoint(Vec2(0, 1));
    _tabs->setPosition(Vec2(left, top));
    const char* const names[] = {"Apples", "Pears", "Plums"};
    const Color4B colours[] = {Color4B(233, 79, 79, 255), Color4B(168, 217, 87, 255), Color4B(138, 92, 201, 255)};
    for (int i = 0; i < 3; ++i) {
        // The selected picture is the header's front: shown while it is selected.
        TabHeader* header = TabHeader::create(names[i], "ui/tab-normal.png", "ui/tab-selected.png",
                                              Widget::TextureResType::PLIST);
        if (!header) {
            continue;
        }
        header->setTitleColor(kInk);
        header->setTitleFontName("DejaVu Sans");
        header->setTitleFontSize(15);
        LayerColor* page = LayerColor::create(colours[i]);
        // The count is made from the index, giving "3 Apples", "6 Pears" and "9 Plums".
        if (Text* text = Text::create(std::to_string((i + 1) * 3) + " " + names[i], bundle + "Lato-Regular.ttf", 24)) {
            text->setTextColor(kPaper);
            // This is the middle of a page: half of the width 250, and half of the 112 left when
            // the header's 28 is taken from the height 140. It has to change along with those
            // sizes.
            text->setPosition(Vec2(125, 56));
            page->addChild(text);
        }
        _tabs->insertTab(i, header, page);
    }
    _tabs->setTabChangedEventListener([this](int index, TabControl::EventType) {
        if (_status) _status->setString("Tab " + std::to_string(index + 1));
    });
    _box->addChild(_tabs);
}

void ControlsPage::addBars(const std::string& ui, float bottom) {
    // The two bars load the same picture by different routes, the first from its own file and the
    // second from the sheet. The first keeps the picture's size, while the second is stretched to
    // 420 and set to run from the right.
    LoadingBar* cut = LoadingBar::create(ui + "loadingbar.png", 0);
    LoadingBar* sliced = LoadingBar::create("ui/loadingbar.png", Widget::TextureResType::PLIST, 0);
    if (cut) {
        cut->setAnchorPoint(Vec2(0, 0.5f));
        cut->setPosition(Vec2(20, bottom + 40));
        _box->addChild(cut);
        _bars.push_back(cut);
    }
    if (sliced) {
        sliced->setScale9Enabled(true);
        // Only the part from 12 to 188 across stretches, so the rounded ends keep their shape; the
        // height stays 24.
        sliced->setCapInsets(Rect(12, 0, 176, 24));
        sliced->setContentSize(Size(420, 24));
        sliced->setDirection(LoadingBar::Direction::RIGHT);
        sliced->setAnchorPoint(Vec2(0, 0.5f));
        sliced->setPosition(Vec2(20, bottom));
        _box->addChild(sliced);
        // Only bars that were made get into the list, so update can use each entry without a null
        // test.
        _bars.push_back(sliced);
    }
}

void ControlsPage::update(float delta) {
    _time += delta;
    // Up from 0 to 100 and back down, once a period.
    const float phase = std::fmod(_time, kBarPeriod) / kBarPeriod;
    // The first half of a period climbs and the second falls. At 1 second the phase is 0.25 and
    // the bars show 50, at 2 seconds 100, at 3 seconds 50 again; both formulas give 100 at the
    // middle, so there is no jump.
    const float percent = 100.0f * (phase < 0.5f ? phase * 2.0f : 2.0f - phase * 2.0f);
    for (LoadingBar* bar : _bars) {
        bar->setPercent(percent);
    }
}

engine::Scene* createControlsPage(const PageContext& context) {
    return ControlsPage::create(context.assetDir);
}

} // namespace demo
