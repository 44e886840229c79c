/*
 * Draws the widgets page off-screen and checks its clipping, press and focus behaviour by the
 * colours in the frame. A test opens the page from the page table, runs frames so there is
 * something to read, and finds pictures by name and parent layout. Their corners and middles are
 * turned into world points, which are then sampled as pixels or touched. Sampling takes y up while
 * the view takes touches with y down, so only touches are flipped.
 */
#include "app/DemoPages.h"
#include "app/pages/WidgetsPage.h"
#include "tests/app/HeadlessDemoTest.h"

#include "engine/scene/Sprite.h"
#include "engine/ui/Layout.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace engine;
using demo::PictureWidget;
using demo::WidgetsPage;

class WidgetsPageTest : public demotest::HeadlessDemoTest {
protected:
    WidgetsPage* open() {
        const int index = demo::findPage("widgets");
        // EXPECT and not ASSERT, since a fatal assertion cannot be used in a function that returns
        // a value. The caller gets null and has to check it.
        EXPECT_GE(index, 0) << demo::pageNames();
        if (index < 0) {
            return nullptr;
        }
        auto* page = dynamic_cast<WidgetsPage*>(demo::pages()[index].create({ENGINE_DEMO_ASSET_DIR}));
        if (page) {
            director->runWithScene(page);
        }
        return page;
    }

    void touch(bool down, const Vec2& point) {
        // Press and release share id 0, so the view can match the release to the press before it.
        intptr_t id = 0;
        float x = point.x;
        float y = director->getWinSize().height - point.y;
        if (down) {
            view->handleTouchesBegin(1, &id, &x, &y);
        } else {
            view->handleTouchesEnd(1, &id, &x, &y);
        }
    }

    static Vec2 centreOf(Node* node) {
        const Size size = node->getContentSize();
        return node->convertToWorldSpace(Vec2(size.width / 2.0f, size.height / 2.0f));
    }

    PictureWidget* pictureNamed(WidgetsPage* page, const std::string& name, ui::Layout* in) {
        for (PictureWidget* widget : page->getPictures()) {
            // The parent is compared too, so a picture of the same name in another layout is not
            // taken. A miss is recorded as a failure but does not stop the test, so callers check
            // for null.
            if (widget->getName() == name && widget->getParent() == in) {
                return widget;
            }
        }
        ADD_FAILURE() << name;
        return nullptr;
    }
};

TEST_F(WidgetsPageTest, ThePanelShowsItsGradientAndCutsItsPicturesOffAtItsEdge) {
    WidgetsPage* page = open();
    ASSERT_NE(page, nullptr);
    runFrames(2);
    ui::Layout* panel = page->getPanel();
    // The box is in the coordinates of the panel's parent and is used below as world coordinates,
    // which holds while that parent is neither moved nor scaled.
    const Rect box = panel->getBoundingBox();

    // The gradient: lighter blue at the top than at the bottom; black outside.
    const Color4B top = pixelAt(Vec2(box.getMaxX() - 4, box.getMaxY() - 4));
    const Color4B bottom = pixelAt(Vec2(box.getMaxX() - 60, box.getMinY() + 2));
    EXPECT_GT(top.b, bottom.b + 40);
    EXPECT_EQ(pixelAt(Vec2(box.getMinX() - 4, box.getMidY())), Color4B(0, 0, 0, 255));

    // The column's last picture and the relative layout's corner picture both
    // reach past the panel: nothing of them shows beyond its edge.
    PictureWidget* lastInColumn = pictureNamed(page, "f0/tile-1.png", page->getColumn());
    PictureWidget* corner = pictureNamed(page, "f0/tile-2.png", page->getRelative());
    ASSERT_TRUE(lastInColumn && corner);
    const Rect columnPicture = lastInColumn->getBoundingBox();
    // First makes sure that both pictures do reach past the panel; otherwise the black pixels
    // outside would prove nothing about clipping.
    EXPECT_LT(page->getColumn()->convertToWorldSpace(columnPicture.origin).y, box.getMinY());
    EXPECT_GT(corner->convertToWorldSpace(Vec2(corner->getContentSize().width, 0)).x, box.getMaxX());
    // In line with the picture's middle and 3 units beyond the edge, where the picture would show
    // if it were not cut off.
    const Vec2 belowPanel(centreOf(lastInColumn).x, box.getMinY() - 3);
    const Vec2 rightOfPanel(box.getMaxX() + 3, centreOf(corner).y);
    EXPECT_EQ(pixelAt(belowPanel), Color4B(0, 0, 0, 255));
    EXPECT_EQ(pixelAt(rightOfPanel), Color4B(0, 0, 0, 255));
}

TEST_F(WidgetsPageTest, APressedPictureDarkensAndAReleasedOneTakesFocusWithAnOutline) {
    WidgetsPage* page = open();
    ASSERT_NE(page, nullptr);
    PictureWidget* star = pictureNamed(page, "f0/star.png", page->getRelative());
    ASSERT_NE(star, nullptr);
    runFrames(1);
    const Vec2 centre = centreOf(star);
    const Color4B normal = pixelAt(centre);

    touch(true, centre);
    runFrames(1);
    const Color4B pressed = pixelAt(centre);
    EXPECT_LT(pressed.r + pressed.g, normal.r + normal.g) << "darker while the finger stays on it";
    EXPECT_FALSE(star->isFocused());

    touch(false, centre);
    runFrames(1);
    EXPECT_EQ(pixelAt(centre), normal);
    EXPECT_TRUE(star->isFocused());
    // Two units below the picture's bottom edge, outside its content, where the focus outline is
    // drawn. The limits that follow accept a yellow: strong red and green, little blue.
    const Vec2 edge = star->convertToWorldSpace(Vec2(star->getContentSize().width / 2.0f, -2.0f));
    const Color4B outline = pixelAt(edge);
    EXPECT_GT(outline.r, 200);
    EXPECT_GT(outline.g, 180);
    EXPECT_LT(outline.b, 80);
}

} // namespace
