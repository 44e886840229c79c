// The screens' widgets drawn headless on every device profile at the game's
// design resolution and read back: each element shows its own picture at
// the centre its layout gives it, and lies inside the visible area; on the
// game's own pictures the pause panel's captions read on its background.
// The frames go to "screenshots/" beside the test program for review.

#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "game/shell/AppLaunch.h"
#include "game/shell/ButtonsPanelScene.h"
#include "game/levels/hud/ControlsLayer.h"
#include "game/levels/board/GameBoard.h"
#include "game/screens/GradeView.h"
#include "game/screens/PageControl.h"
#include "game/screens/TabbedPanel.h"
#include "tests/game/shell/AppTestSupport.h"
#include "tests/support/ContrastRatio.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One picture per element, each its own colour.
struct Picture {
    // The full frame name with its .png ending; SetUp cuts off those last four characters, so an
    // entry with a shorter ending would get a wrong sheet name.
    const char* frame;
    engine::Color4B colour;
};

// Each picture is one flat colour that no other entry shares, so a single pixel read back tells
// which picture was drawn there. A new entry needs a colour that differs from these and from the
// colours below.
const Picture kFrames[] = {
    {"pause.png", {10, 10, 200, 255}},        {"play.png", {200, 30, 30, 255}},
    {"restart.png", {30, 200, 30, 255}},      {"exit.png", {200, 200, 30, 255}},
    {"music_on.png", {30, 200, 200, 255}},    {"music_off.png", {90, 90, 90, 255}},
    {"sound_on.png", {200, 30, 200, 255}},    {"sound_off.png", {60, 60, 60, 255}},
    {"red_back.png", {250, 120, 0, 255}},     {"popup_background.png", {240, 240, 240, 255}},
    {"page.png", {120, 120, 255, 255}},       {"selected_page.png", {255, 255, 0, 255}},
};
const engine::Color4B kLevelColour(40, 80, 40, 255);
const engine::Color4B kGradeColour(0, 100, 0, 255);
const engine::Color4B kGradeHighlightColour(0, 230, 120, 255);
const engine::Color4B kTabColour(128, 0, 128, 255);
const engine::Color4B kTabSelectedColour(255, 0, 255, 255);

// Looks a frame up by its exact name. An unlisted name does not fail here but yields a
// default-constructed colour, so a typo surfaces, if at all, as a pixel mismatch in the caller.
engine::Color4B colourOf(const std::string& frame) {
    for (const Picture& p : kFrames) {
        if (frame == p.frame) return p.colour;
    }
    return engine::Color4B();
}

// SetUp writes the flat pictures once per test, and start() then opens a view for one profile and
// loads them. Each test loops over the profiles and closes its view with endView() before the next
// one starts.
class ScreenPicturesTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        // The base set-up may skip or fail the test; a return there leaves only the base's SetUp,
        // so this one has to check for itself before writing pictures.
        if (IsSkipped() || HasFatalFailure()) return;
        for (const Picture& p : kFrames) {
            // "pause.png" has nine characters, so the first five are kept and the sheet becomes
            // "sheet_pause", loaded later as "sheet_pause.plist".
            const std::string sheet = std::string("sheet_") + std::string(p.frame).substr(0, std::string(p.frame).size() - 4);
            writeSheet(sheet, {p.frame}, 64, 64, p.colour);
            sheets.push_back(sheet + ".plist");
        }
        // The plain and the highlighted button differ only in colour, which is how the grade row's
        // test tells the selected grade from the others. Being flat, they read the same however
        // far they are stretched.
        writePicture("Assets/image/zorvanta/controls/button.9.png", 30, 30, kGradeColour);
        writePicture("Assets/image/zorvanta/controls/buttonHighlighted.9.png", 30, 30, kGradeHighlightColour);
        writePicture("tabs/tab.png", 160, 80, kTabColour);
        writePicture("tabs/tab-selected.png", 160, 80, kTabSelectedColour);
        for (const char* icon : {"scissors", "glue", "balloon"}) {
            writePicture(std::string("Assets/image/zorvanta/powerUpPanel/") + icon + ".png", 24, 24,
                         engine::Color4B(255, 255, 255, 255));
        }
    }

    // The profile's view at the game's design resolution, the sheets loaded.
    void start(const char* profile) {
        // The view comes first, then the design resolution, then the sprite sheets. The sheets are
        // added again on every start, since each profile gets a view of its own.
        startView(profile);
        setUpLaunchScreen(director, static_cast<float>(engine::DeviceProfile::current().dpi));
        for (const std::string& sheet : sheets) engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(sheet);
    }

    // The node's centre in the scene, after checking that the node lies
    // inside the visible area.
    engine::Vec2 placedInside(engine::Node* node) {
        // The bounding box is in the parent's coordinates, so both corners go through the parent,
        // not the node, to reach scene coordinates.
        const engine::Rect box = node->getBoundingBox();
        const engine::Vec2 low = node->getParent()->convertToWorldSpace(box.origin);
        const engine::Vec2 high =
            node->getParent()->convertToWorldSpace(engine::Vec2(box.getMaxX(), box.getMaxY()));
        const engine::Vec2 origin = director->getVisibleOrigin();
        const engine::Size visible = director->getVisibleSize();
        const float slack = 1e-2f;
        // These checks do not stop the test: a node that sticks out on two sides reports both, and
        // the caller still gets a centre to read a pixel at.
        EXPECT_GE(low.x, origin.x - slack) << node->getName() << " " << node->getTag();
        EXPECT_GE(low.y, origin.y - slack) << node->getName() << " " << node->getTag();
        EXPECT_LE(high.x, origin.x + visible.width + slack) << node->getName() << " " << node->getTag();
        EXPECT_LE(high.y, origin.y + visible.height + slack) << node->getName() << " " << node->getTag();
        return (low + high) / 2;
    }

    void expectPixel(const engine::Vec2& at, const engine::Color4B& colour, const std::string& what) {
        // The comparison is exact, with no tolerance, so it suits only spots where a flat picture
        // is drawn opaque. Callers take a fresh readFrame() first. The int casts make the message
        // print numbers, as the byte-sized parts would come out as characters.
        const engine::Color4B pixel = pixelAt(at);
        EXPECT_EQ(pixel, colour) << what << " at " << at.x << "," << at.y << ": " << int(pixel.r) << ","
                                 << int(pixel.g) << "," << int(pixel.b);
    }

    // A level under its controls, paused by a tap on the pause button: the
    // pause menu, or null.
    ButtonsPanelScene* pauseOverALevel() {
        engine::Scene* level = engine::Scene::create();
        level->addChild(engine::LayerColor::create(kLevelColour), 0, ZorvantaLayerBase::kLevelTag);
        // The controls get a newly created board of their own; the coloured layer alone plays the
        // level's part.
        ControlsLayer* controls = ControlsLayer::create(GameBoard::create());
        level->addChild(controls, ControlsLayer::kControlsZ, ControlsLayer::kControlsTag);
        director->pushScene(level);
        // A frame has to pass before the tap so that the pushed scene is running and can receive
        // it; the frame after the tap lets the menu appear.
        frame();
        // The button's position is relative to its parent but is used as a scene point, which
        // holds as long as the controls and the button's parent sit unshifted at the scene's
        // origin.
        tap(controls->getPauseButton()->getPosition());
        frame();
        // The menu is looked up on the level scene itself, not on the controls. A missing child or
        // one of another class gives null, which callers must assert on.
        return dynamic_cast<ButtonsPanelScene*>(level->getChildByTag(ZorvantaLayerBase::kPauseMenuTag));
    }

    // The plist names, filled by SetUp and read by start(). The test on the game's own bundle does
    // not go through start() and so leaves them unused.
    std::vector<std::string> sheets;
};

const char* const kProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};

TEST_F(ScreenPicturesTest, ThePauseMenuOverALevel) {
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        start(profile);
        ButtonsPanelScene* menu = pauseOverALevel();
        ASSERT_NE(menu, nullptr);
        readFrame();
        saveFrame(std::string("pause_menu_") + profile);
        engine::Node* buttons = menu->getChildByTag(ButtonsPanelScene::kMenuTag);
        // Music and sound are expected to be on, hence their "on" pictures.
        const std::pair<int, const char*> placed[] = {
            {ButtonsPanelScene::kResumeTag, "play.png"},    {ButtonsPanelScene::kRestartTag, "restart.png"},
            {ButtonsPanelScene::kExitTag, "exit.png"},      {ButtonsPanelScene::kMusicTag, "music_on.png"},
            {ButtonsPanelScene::kSoundTag, "sound_on.png"},
        };
        for (const auto& [tag, picture] : placed) {
            engine::Node* button = buttons->getChildByTag(tag);
            ASSERT_NE(button, nullptr) << tag;
            const engine::Vec2 centre = placedInside(button);
            // The scene centre equals the button's own x only if the menu node is not shifted
            // sideways and the button is anchored at its middle.
            EXPECT_NEAR(centre.x, button->getPositionX(), 1e-2f);
            expectPixel(centre, colourOf(picture), picture);
            // A button's caption carries the button's tag plus 90. Only its place is checked here;
            // its legibility is left to the next test.
            placedInside(buttons->getChildByTag(tag + 90));
        }
        // The popup background covers the level.
        expectPixel(engine::Vec2(5, 5), colourOf("popup_background.png"), "background");
        director->popScene();
        frame();
        endView();
    }
}

// Works in two passes: the first measures every caption and hides it, the second redraws and reads
// the bare background inside the measured boxes. Reading with the captions still showing would
// measure the text against itself.
TEST_F(ScreenPicturesTest, ThePauseMenusCaptionsReadOnTheBundlesBackground) {
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        startOnGameBundle(profile, GAME_BUNDLE_DIR);
        ButtonsPanelScene* menu = pauseOverALevel();
        ASSERT_NE(menu, nullptr);
        readFrame();
        saveFrame(std::string("bundle_pause_menu_") + profile);
        // The captions are white at half opacity: read what lies under them.
        engine::Node* buttons = menu->getChildByTag(ButtonsPanelScene::kMenuTag);
        // Each caption's opacity with its box in the scene, kept because the captions are hidden
        // by the time they are used.
        std::vector<std::pair<int, engine::Rect>> captions;
        for (int tag : {ButtonsPanelScene::kResumeTag, ButtonsPanelScene::kRestartTag, ButtonsPanelScene::kExitTag,
                        ButtonsPanelScene::kMusicTag, ButtonsPanelScene::kSoundTag}) {
            engine::Node* caption = buttons->getChildByTag(tag + 90);
            ASSERT_NE(caption, nullptr) << tag;
            const engine::Vec2 centre = placedInside(caption);
            // The size is taken in the parent's units while the centre is in the scene's, so the
            // box is right only while the menu node is unscaled.
            const engine::Size size = caption->getBoundingBox().size;
            captions.emplace_back(caption->getOpacity(), engine::Rect(centre.x - size.width / 2,
                                                                      centre.y - size.height / 2, size.width,
                                                                      size.height));
            caption->setVisible(false);
        }
        frame();
        readFrame();
        // Opacity runs from 0 to 255 and is passed on as a share, so 128 becomes about 0.5. The
        // lowest contrast in the box counts: one poor spot under a caption is enough to fail.
        for (const auto& [opacity, box] : captions) {
            EXPECT_GE(testsupport::lowestContrastUnder([this](const engine::Vec2& at) { return pixelAt(at); }, box,
                                                       engine::Color4B(255, 255, 255, 255), opacity / 255.0f),
                      4.5);
        }
        director->popScene();
        frame();
        endView();
    }
}

TEST_F(ScreenPicturesTest, TheSettingsPanel) {
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        start(profile);
        engine::Scene* settings = engine::Scene::create();
        ButtonsPanelScene* panel = ButtonsPanelScene::create();
        // All six handlers are null, so this test must not tap the panel's buttons; it only looks
        // at them.
        panel->initWithSettingsSelectors(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 1);
        settings->addChild(panel, 1000, ZorvantaLayerBase::kPauseMenuTag);
        director->pushScene(settings);
        frame();
        frame();
        readFrame();
        saveFrame(std::string("settings_panel_") + profile);
        engine::Node* buttons = panel->getChildByTag(ButtonsPanelScene::kMenuTag);
        // The pair type is spelt out because a range-for cannot deduce it from nested braces
        // alone.
        for (const auto& [tag, picture] :
             {std::pair<int, const char*>{ButtonsPanelScene::kMusicTag, "music_on.png"},
              std::pair<int, const char*>{ButtonsPanelScene::kSoundTag, "sound_on.png"}}) {
            const engine::Vec2 centre = placedInside(buttons->getChildByTag(tag));
            expectPixel(centre, colourOf(picture), picture);
            placedInside(buttons->getChildByTag(tag + 90));
        }
        // Only its place is checked. The back button is drawn translucent, so its centre would not
        // read back as the picture's own colour.
        engine::Node* back = panel->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag);
        ASSERT_NE(back, nullptr);
        placedInside(back);
        director->popScene();
        frame();
        endView();
    }
}

// The widgets go straight into the fixture's scene, so there is no pushed scene to pop before
// endView().
TEST_F(ScreenPicturesTest, PageDotsGradeRowAndTabRow) {
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        start(profile);
        const engine::Size window = director->getWinSize();

        PageControl* dots = PageControl::create();
        ASSERT_NE(dots, nullptr);
        dots->setNumberOfPages(4);
        dots->setCurrentPage(1);
        // Shifting by half the row's width centres it when its position is its left edge: in a
        // window 480 wide, a row of 60 starts at 210 and ends at 270.
        dots->setPosition(engine::Vec2(window.width / 2 - dots->getContentSize().width / 2, window.height * 0.85f));
        scene->addChild(dots);

        GradeView* grades = GradeView::create();
        // No grade is given, and the check below expects the first button to be the highlighted
        // one.
        grades->initWithViewWithOffsetWithGrade(engine::Vec2(window.width * 0.05f, window.height * 0.55f), nullptr);
        scene->addChild(grades);

        engine::__Array* tabs = engine::__Array::create();
        for (const char* title : {"One", "Two"}) {
            tabs->addObject(TabDetail::create()->initWithImage(engine::__String::create("tabs/tab.png"),
                                                               engine::__String::create(title), nullptr, nullptr,
                                                               10, 0));
        }
        TabbedPanel* row = TabbedPanel::create()->initWithDetail(
            TabbedPanelDetail::create()->initWithTabs(tabs, engine::Vec2(0, window.height * 0.2f)));
        scene->addChild(row);
        frame();
        // Choosing the second tab shows that the selection moved, rather than that some tab merely
        // started out selected.
        row->selectTabByName("Two", false);
        frame();
        readFrame();
        saveFrame(std::string("widgets_") + profile);

        int index = 0;
        for (engine::Node* dot : dots->getChildren()) {
            const bool selected = dot == dots->getSelectedDot();
            // The counter advances only for unselected dots, because the left side is tested
            // first; where the highlight stands among the children therefore does not matter. With
            // page 1 current, dots 0, 2 and 3 are read and dot 1 is passed over, its place
            // unchecked too.
            if (!selected && index++ == 1) continue;  // under the highlight
            expectPixel(placedInside(dot), colourOf(selected ? "selected_page.png" : "page.png"), "dot");
        }
        // Below each title, inside the button.
        engine::Node* container = grades->getChildren().at(0);
        for (int i = 0; i < GradeView::kButtons; ++i) {
            engine::Node* button = container->getChildByTag(GradeView::kFirstButtonTag + i);
            const engine::Vec2 centre = placedInside(button);
            // Four tenths of the height below the centre is one tenth above the lower edge: on a
            // button 50 high, 20 below the centre and 5 from the bottom.
            expectPixel(centre - engine::Vec2(0, button->getBoundingBox().size.height * 0.4f),
                        i == 0 ? kGradeHighlightColour : kGradeColour, "grade " + std::to_string(i));
        }
        for (const char* title : {"One", "Two"}) {
            engine::Node* tab = row->getChildByName(title);
            // Tabs are found by their title, which serves as the node's name. For a tab 80 high
            // the pixel is read 24 below the centre, 16 above the lower edge, while the title sits
            // at 56.
            const engine::Vec2 centre = placedInside(tab);
            // Below the title, which sits at 0.7 of the height.
            expectPixel(centre - engine::Vec2(0, tab->getBoundingBox().size.height * 0.3f),
                        std::string(title) == "Two" ? kTabSelectedColour : kTabColour, title);
        }
        endView();
    }
}

} // namespace
