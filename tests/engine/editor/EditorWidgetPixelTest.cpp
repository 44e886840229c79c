// Widgets loaded from a scene file that a project file was converted into
// read back, pixel for pixel, like the same widgets built in code.

#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/CheckBox.h"
#include "engine/ui/Layout.h"
#include "engine/ui/TabControl.h"

#include "tests/engine/editor/EditorPixelSupport.h"
#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using namespace testing_editor;

// Compares widgets loaded from scene XML with the same widgets built by setters, as whole frames
// that must be equal byte for byte. SetUp writes small pictures of flat colours into the test
// tree, and both sides load them by name, so a pixel's colour tells which picture was drawn there.
// Pixels read after the comparison come from the frame drawn last, the built one. The last test
// builds no second widget: it changes the selected and held headers of one loaded tab control and
// checks colours after each redraw.
class EditorWidgetPixelTest : public EditorPixelFixture {
protected:
    void SetUp() override {
        EditorPixelFixture::SetUp();
        // ASSERT macros and skips leave just the function they are in, so without this check the
        // pictures would be written after a failed base SetUp.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A 12 x 12 frame: a red border 3 pixels wide around green.
        picture("frame.png", 12, 12, [](int x, int y) {
            // Columns and rows 0 to 2 and 9 to 11 are red, leaving green at 3 to 8. That 6 x 6
            // middle is the Scale9 rectangle the button test uses.
            const bool border = x < 3 || y < 3 || x >= 9 || y >= 9;
            return border ? 0xff0000ffu : 0x00ff00ffu;
        });
        picture("box.png", 16, 16, [](int, int) { return 0x2040c0ffu; });
        picture("box-on.png", 16, 16, [](int, int) { return 0x40c020ffu; });
        // Opaque white at 5 to 10 both ways, a 6 x 6 square; elsewhere alpha is 0, so the
        // background shows through.
        picture("cross.png", 16, 16,
                [](int x, int y) { return x > 4 && x < 11 && y > 4 && y < 11 ? 0xffffffffu : 0u; });
        picture("tab.png", 20, 12, [](int, int) { return 0xc0a040ffu; });
        picture("tab-on.png", 20, 12, [](int, int) { return 0xf0e0a0ffu; });
    }
    // Writes a PNG whose pixels come from pixel(x, y), packed as 0xRRGGBBAA. A failed write marks
    // the test as failed but returns from this function alone, so the caller carries on.
    template <class Pixel> void picture(const std::string& name, int width, int height, Pixel pixel) {
        std::vector<uint8_t> rgba = engine::sheettest::rgbaPixels(width, height, pixel);
        ASSERT_TRUE(engine::writePNG(tree.resources() + name, rgba.data(), rgba.size(), width, height));
    }
    std::string path(const char* name) { return engine::FileUtils::getInstance()->fullPathForFilename(name); }
};

TEST_F(EditorWidgetPixelTest, ANineSlicedTitledButton) {
    engine::Node* fromFile = loaded(R"(
        <B Name="b" ButtonText="Hi" FontSize="10" Scale9Enable="True" Scale9OriginX="3" Scale9OriginY="3"
           Scale9Width="6" Scale9Height="6" OutlineEnabled="True" ShadowEnabled="True" ctype="ButtonObjectData">
          <Size X="50" Y="24"/><Position X="6" Y="20"/>
          <OutlineColor A="255" R="0" G="0" B="160"/>
          <NormalFileData Type="Normal" Path="frame.png"/>
        </B>)");
    ASSERT_NE(fromFile, nullptr);
    const std::vector<uint8_t> a = frame(fromFile);

    engine::Node* built = engine::Node::create();
    engine::ui::Button* button = engine::ui::Button::create();
    button->setScale9Enabled(true);
    button->loadTextureNormal(path("frame.png"));
    button->setTitleText("Hi");
    button->setTitleFontSize(10);
    button->setTitleFontName("");
    // The XML gives the outline's colour but no size; the 1 here pins the loaded default.
    button->getTitleRenderer()->enableOutline(engine::Color4B(0, 0, 160, 255), 1);
    // ShadowEnabled stands alone in the XML, so the black colour and the (2, -2) offset are both
    // defaults under test.
    button->getTitleRenderer()->enableShadow(engine::Color4B(0, 0, 0, 255), engine::Size(2, -2), 0);
    button->setAnchorPoint(engine::Vec2::ZERO);
    button->setPosition(engine::Vec2(6, 20));
    button->setUnifySizeEnabled(false);
    button->setIgnoreSize(false);
    // Origin (3, 3) and size 6 x 6 leave 3 pixels of the 12 x 12 picture on each side. At 50 x 24
    // those borders stay 3 wide and the middle stretches to 44 x 18.
    button->setCapInsets(engine::Rect(3, 3, 6, 6));
    button->setContentSize(engine::Size(50, 24));
    built->addChild(button);
    EXPECT_EQ(a, frame(built));
    // The corners keep their size: red at the rim, green in the middle band.
    EXPECT_EQ(engine::rendertest::readPixel(7, 21), engine::Color4B(255, 0, 0, 255));
    // This point is 6 pixels in from the button's left edge and 12 from its bottom, past the
    // 3-pixel border. Were the whole picture stretched to 50 wide, the border would be 3 * 50 / 12
    // = 12.5 pixels and this point red.
    const engine::Color4B middle = engine::rendertest::readPixel(12, 32);
    EXPECT_GT(int(middle.g), 200);
    EXPECT_LT(int(middle.r), 40);
}

TEST_F(EditorWidgetPixelTest, ASelectedCheckBox) {
    engine::Node* fromFile = loaded(R"(
        <C Name="c" CheckedState="True" ctype="CheckBoxObjectData">
          <Size X="16" Y="16"/><Position X="20" Y="20"/>
          <NormalBackFileData Type="Normal" Path="box.png"/>
          <PressedBackFileData Type="Normal" Path="box-on.png"/>
          <NodeNormalFileData Type="Normal" Path="cross.png"/>
        </C>)");
    ASSERT_NE(fromFile, nullptr);
    const std::vector<uint8_t> a = frame(fromFile);

    engine::Node* built = engine::Node::create();
    engine::ui::CheckBox* box = engine::ui::CheckBox::create();
    box->loadTextureBackGround(path("box.png"));
    box->loadTextureBackGroundSelected(path("box-on.png"));
    box->loadTextureFrontCross(path("cross.png"));
    box->setSelected(true);
    box->setAnchorPoint(engine::Vec2::ZERO);
    box->setPosition(engine::Vec2(20, 20));
    box->setContentSize(engine::Size(16, 16));
    built->addChild(box);
    EXPECT_EQ(a, frame(built));
    // The cross is drawn over the background.
    EXPECT_EQ(engine::rendertest::readPixel(28, 28), engine::Color4B(255, 255, 255, 255));
    // The box starts at (20, 20), so the white square covers 25 to 30 both ways. At (21, 21) the
    // cross picture is transparent, and what is seen there is the background.
    EXPECT_NE(engine::rendertest::readPixel(21, 21), engine::Color4B(0, 0, 0, 255));
}

TEST_F(EditorWidgetPixelTest, ATabControl) {
    engine::Node* fromFile = loaded(R"(
        <T Name="t" HeaderWidth="20" HeaderHeight="12" ctype="TabControlObjectData">
          <Size X="48" Y="30"/><Position X="8" Y="8"/>
          <Children>
            <I ctype="TabItemObjectData">
              <Header><NormalBackFileData Path="tab.png"/><PressedBackFileData Path="tab-on.png"/></Header>
              <Container/>
            </I>
            <I ctype="TabItemObjectData">
              <Header><NormalBackFileData Path="tab.png"/><PressedBackFileData Path="tab-on.png"/></Header>
              <Container/>
            </I>
          </Children>
        </T>)");
    ASSERT_NE(fromFile, nullptr);
    const std::vector<uint8_t> a = frame(fromFile);

    engine::Node* built = engine::Node::create();
    engine::ui::TabControl* tabs = engine::ui::TabControl::create();
    // The XML sets neither this flag, the dock place, the selected zoom nor the title size, so the
    // values given to them here pin the loader's defaults. The header width and height do come
    // from the XML.
    tabs->setIgnoreHeadersTextureSize(true);
    tabs->setHeaderDockPlace(engine::ui::TabControl::Dock::TOP);
    tabs->setHeaderWidth(20);
    tabs->setHeaderHeight(12);
    tabs->setHeaderSelectedZoom(0);
    // One round for each of the two tab items in the XML, inserted in the same order.
    for (int i = 0; i < 2; ++i) {
        engine::ui::TabHeader* header = engine::ui::TabHeader::create();
        header->setTitleFontSize(12);
        header->loadTextureBackGround(path("tab.png"));
        header->loadTextureBackGroundSelected(path("tab-on.png"));
        header->setAnchorPoint(engine::Vec2::ZERO);
        engine::ui::Layout* panel = engine::ui::Layout::create();
        panel->setAnchorPoint(engine::Vec2::ZERO);
        tabs->insertTab(i, header, panel);
    }
    // The XML names no selected tab; the loaded control has to start on the first.
    tabs->setSelectTab(0);
    tabs->setAnchorPoint(engine::Vec2::ZERO);
    tabs->setPosition(engine::Vec2(8, 8));
    tabs->setContentSize(engine::Size(48, 30));
    built->addChild(tabs);
    const std::vector<uint8_t> b = frame(built);
    EXPECT_EQ(a, b);
    // Both headers are drawn side by side above the panels.
    EXPECT_EQ(engine::rendertest::readPixel(18, 31), engine::Color4B(0xc0, 0xa0, 0x40, 255));
    // The control spans y 8 to 37 and its headers take the top 12 rows, 26 to 37. At 20 wide they
    // cover x 8 to 27 and 28 to 47, so (18, 31) and (38, 31) fall inside the first and the second.
    // Tab 0 is selected, yet both show the colour of tab.png: these headers have no front picture,
    // and selection does not swap the background.
    EXPECT_EQ(engine::rendertest::readPixel(38, 31), engine::Color4B(0xc0, 0xa0, 0x40, 255));
}

TEST_F(EditorWidgetPixelTest, TabHeadersShowTheirSelectedAndPressedPictures) {
    // Opaque and as large as the header, so where it is drawn it hides the background completely.
    picture("tab-front.png", 20, 12, [](int, int) { return 0x3060d0ffu; });
    const std::string header = R"(<I ctype="TabItemObjectData"><Header>
          <NormalBackFileData Path="tab.png"/><PressedBackFileData Path="tab-on.png"/>
          <NodeNormalFileData Path="tab-front.png"/></Header><Container/></I>)";
    engine::Node* root =
        loaded(R"(<T Name="t" HeaderWidth="20" HeaderHeight="12" ctype="TabControlObjectData">
          <Size X="48" Y="30"/><Position X="8" Y="8"/><Children>)" +
               header + header + "</Children></T>");
    ASSERT_NE(root, nullptr);
    // The loaded root is the parent of the control, which is found by its Name. The cast gives
    // null for a missing child or another type, and the next line stops the test then.
    auto* tabs = dynamic_cast<engine::ui::TabControl*>(root->getChildByName("t"));
    ASSERT_NE(tabs, nullptr);
    // The flat colours of tab.png, tab-on.png and tab-front.png, in that order.
    const engine::Color4B normal(0xc0, 0xa0, 0x40, 255), pressed(0xf0, 0xe0, 0xa0, 255),
        front(0x30, 0x60, 0xd0, 255);
    struct Case {
        int selected;
        int held; // -1: none
        engine::Color4B first, second;
    };
    // The selected header shows its front over its background; a held
    // header shows its pressed background; the others their background.
    const Case cases[] = {
        {0, -1, front, normal},
        {1, -1, normal, front},
        {0, 1, front, pressed},
        {1, 0, pressed, front},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " selected, " + std::to_string(c.held) + " held");
        tabs->setSelectTab(c.selected);
        for (int i = 0; i < 2; ++i) {
            // Both headers are set in each round, which also clears the highlight left by the case
            // before: the third case holds header 1 and the fourth holds header 0. With held at -1
            // neither index matches, so none is highlighted.
            tabs->getTabHeader(i)->setHighlighted(i == c.held);
        }
        // Called for the drawing alone, its returned pixels unused; without it the reads below
        // would still see the state of the previous case.
        frame(root);
        EXPECT_EQ(engine::rendertest::readPixel(18, 31), c.first);
        EXPECT_EQ(engine::rendertest::readPixel(38, 31), c.second);
    }
}

} // namespace
} // namespace editor
