// Containers loaded from a scene file that a project file was converted
// into read back like the same containers built in code, and they clip.

#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/ui/Layout.h"
#include "engine/ui/ScrollView.h"

#include "tests/engine/editor/EditorPixelSupport.h"
#include "tests/engine/editor/EditorTestSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace {

using namespace testing_editor;
using engine::Color3B;
using engine::Color4B;
using engine::rendertest::readPixel;
using engine::ui::Layout;

// Adds one image to the pixel fixture, so that a file and a panel built in code can share the same
// sliced background.
class ContainerPixelTest : public EditorPixelFixture {
protected:
    void SetUp() override {
        EditorPixelFixture::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function. Without
        // this check the code below would go on with a fixture that is not ready.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A 12 x 12 frame: a white border 3 pixels wide around a clear middle,
        // so that the gradient shows through the sliced background.
        std::vector<uint8_t> rgba = engine::sheettest::rgbaPixels(12, 12, [](int x, int y) {
            // Pixels 0 to 2 and 9 to 11 are border, which leaves a clear 6 by 6 middle starting at
            // (3, 3), the same rectangle as the cap insets in the test. The two colours have equal
            // bytes throughout, so channel order does not matter.
            const bool border = x < 3 || y < 3 || x >= 9 || y >= 9;
            return border ? 0xffffffffu : 0u;
        });
        ASSERT_TRUE(engine::writePNG(tree.resources() + "frame.png", rgba.data(), rgba.size(), 12, 12));
    }
    std::string path(const char* name) { return engine::FileUtils::getInstance()->fullPathForFilename(name); }
};

// Compares whole frames first, then samples single pixels, because two frames that were both blank
// or both unclipped would also be equal.
TEST_F(ContainerPixelTest, AClippedGradientPanelWithASlicedBackground) {
    engine::Node* fromFile = loaded(R"(
        <P Name="p" ClipAble="True" ComboBoxIndex="2" Scale9Enable="True" Scale9OriginX="3" Scale9OriginY="3"
           Scale9Width="6" Scale9Height="6" ctype="PanelObjectData">
          <Size X="40" Y="30"/><Position X="8" Y="12"/>
          <FirstColor R="255" G="0" B="0"/><EndColor R="0" G="0" B="255"/><ColorVector ScaleX="0" ScaleY="1"/>
          <FileData Type="Normal" Path="frame.png"/>
          <Children>
            <C Name="c" ComboBoxIndex="1" ctype="PanelObjectData">
              <Size X="20" Y="10"/><Position X="30" Y="-4"/><SingleColor R="0" G="255" B="0"/>
            </C>
          </Children>
        </P>)");
    ASSERT_NE(fromFile, nullptr);
    // The pixels are kept in a vector because drawing the second tree replaces the frame.
    const std::vector<uint8_t> a = frame(fromFile);

    engine::Node* built = engine::Node::create();
    Layout* panel = Layout::create();
    panel->setClippingEnabled(true);
    panel->setBackGroundImageScale9Enabled(true);
    panel->setBackGroundColorVector(engine::Vec2(0, 1));
    panel->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    panel->setBackGroundColor(Color3B(255, 0, 0), Color3B(0, 0, 255));
    panel->setBackGroundImage(path("frame.png"));
    // With the anchor in the lower left corner, position (8, 12) and size 40 by 30 make the panel
    // cover x 8 to 47 and y 12 to 41.
    panel->setAnchorPoint(engine::Vec2::ZERO);
    panel->setPosition(engine::Vec2(8, 12));
    panel->setBackGroundImageCapInsets(engine::Rect(3, 3, 6, 6));
    panel->setContentSize(engine::Size(40, 30));
    Layout* child = Layout::create();
    child->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    child->setBackGroundColor(Color3B(0, 255, 0));
    child->setAnchorPoint(engine::Vec2::ZERO);
    // Relative to the panel, so on screen the child spans x 38 to 57 and y 8 to 17. It sticks out
    // to the right and below, and only x 38 to 47, y 12 to 17 should remain.
    child->setPosition(engine::Vec2(30, -4));
    child->setContentSize(engine::Size(20, 10));
    panel->addChild(child);
    built->addChild(panel);
    EXPECT_EQ(a, frame(built));

    // The border is the frame's, the middle the gradient: red below, blue above.
    EXPECT_EQ(readPixel(9, 20), Color4B(255, 255, 255, 255));
    // Inside the border the clear middle runs from y 15 to 38, so these samples sit near its two
    // ends. Comparing channels avoids depending on the exact blend.
    const Color4B low = readPixel(20, 16), high = readPixel(20, 38);
    EXPECT_GT(low.r, low.b);
    EXPECT_GT(high.b, high.r);
    // The child shows inside the panel and is cut at its edges.
    EXPECT_EQ(readPixel(42, 13), Color4B(0, 255, 0, 255));
    // x 52 lies within the child but past the panel's last column, 47. The sample below does the
    // same for the lower edge, with y 10 under the panel's first row, 12.
    EXPECT_EQ(readPixel(52, 13), Color4B(0, 0, 0, 255)) << "right of the panel";
    EXPECT_EQ(readPixel(42, 10), Color4B(0, 0, 0, 255)) << "below the panel";
}

TEST_F(ContainerPixelTest, AScrolledScrollViewShowsItsContentInsideItsRectangleOnly) {
    // The view covers 10 to 39 both ways. Its content is 90 high, red in the lower half and green
    // in the upper, and both halves are 50 wide, so they overrun the view's 30. The bar is off, so
    // it cannot cover the samples near the right edge.
    engine::Node* root = loaded(R"(
        <S Name="s" ClipAble="True" BarEnabled="False" ScrollDirectionType="Vertical" ctype="ScrollViewObjectData">
          <Size X="30" Y="30"/><Position X="10" Y="10"/><InnerNodeSize Width="30" Height="90"/>
          <Children>
            <C Name="low" ComboBoxIndex="1" ctype="PanelObjectData">
              <Size X="50" Y="45"/><SingleColor R="255" G="0" B="0"/>
            </C>
            <C Name="high" ComboBoxIndex="1" ctype="PanelObjectData">
              <Size X="50" Y="45"/><Position X="0" Y="45"/><SingleColor R="0" G="255" B="0"/>
            </C>
          </Children>
        </S>)");
    ASSERT_NE(root, nullptr);
    auto* view = dynamic_cast<engine::ui::ScrollView*>(root->getChildByName("s"));
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->getInnerContainerSize(), engine::Size(30, 90));
    // The view starts at the top of its content: green fills it.
    frame(root);
    // At the top the view shows content rows 60 to 89, and green starts at 45, so no red is in
    // sight.
    EXPECT_EQ(readPixel(20, 20), Color4B(0, 255, 0, 255));
    // Now content rows 0 to 29 show, all of them red. The frame has to be drawn again before the
    // pixels are read.
    view->jumpToBottom();
    frame(root);
    EXPECT_EQ(readPixel(20, 20), Color4B(255, 0, 0, 255)) << "scrolled to the bottom: red";
    EXPECT_EQ(readPixel(38, 38), Color4B(255, 0, 0, 255));
    // Unclipped, the red panel would reach x 59 and y 54, so this sample and the one above the
    // view would both be red.
    EXPECT_EQ(readPixel(45, 20), Color4B(0, 0, 0, 255)) << "the content's right part is cut";
    EXPECT_EQ(readPixel(20, 45), Color4B(0, 0, 0, 255)) << "above the view";
    EXPECT_EQ(readPixel(20, 5), Color4B(0, 0, 0, 255)) << "below the view";
}

} // namespace
} // namespace editor
