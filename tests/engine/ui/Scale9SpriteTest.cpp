/*
 * Draws nine-slice sprites into a test scene and compares the screen pixels read back with the
 * picture they came from, next to checks of the sprite's insets, rendering type, program state and
 * copies. Five of the seven tests share one generated 90 x 30 picture, and the function that
 * paints it also gives the expected colours; the nine-patch and polygon tests bring pictures of
 * their own. A change to a sprite shows in the pixels only once a frame has been drawn, so pixel
 * checks come after runFrames(). Picture rows count downwards and screen rows upwards, which
 * screenPixel() converts.
 */
#include "UiTestSupport.h"

#include "engine/director/Director.h"
#include "engine/renderer/GLProgramState.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Scale9Sprite.h"

#include <gtest/gtest.h>

#include <string>

namespace engine {
namespace uitest {
namespace {

using ui::Scale9Sprite;
using RenderingType = Scale9Sprite::RenderingType;

// A 90 x 30 picture cut by the default insets into columns 30 | 30 | 30 and
// rows 10 | 10 | 10. Every corner pixel has a colour of its own; the edge
// and centre cells are flat colours, so that stretching them shows.
Color4B slicedPicturePixel(int x, int y) {
    // The bounds belong to the cell after them: x = 29 is the last column of the left corners, x =
    // 60 the first of the right ones. The pixel loops below sample exactly these border columns
    // and rows.
    const int col = x < 30 ? 0 : (x < 60 ? 1 : 2);
    const int row = y < 10 ? 0 : (y < 20 ? 1 : 2);
    if (col != 1 && row != 1) {
        // Red rises by 2 per column and green by 8 per row, so a corner shifted by a single pixel
        // shows other colours. The largest values are 4 + 89 * 2 = 182, 4 + 29 * 8 = 236 and 60 +
        // 2 * 50 + 2 * 30 = 220, so the casts lose nothing; from row 32 on, green would wrap
        // round.
        return Color4B(static_cast<uint8_t>(4 + x * 2), static_cast<uint8_t>(4 + y * 8),
                       static_cast<uint8_t>(60 + col * 50 + row * 30), 255);
    }
    if (col == 1 && row == 1) return Color4B(255, 0, 255, 255);
    if (col == 1) return row == 0 ? Color4B(255, 0, 0, 255) : Color4B(255, 255, 0, 255);
    return col == 0 ? Color4B(0, 255, 0, 255) : Color4B(0, 0, 255, 255);
}

class Scale9SpriteTest : public UiViewFixture {
protected:
    std::string slicedPicture() { return pictures.write("sliced.png", 90, 30, slicedPicturePixel); }

    // A sprite of that picture with its bottom-left corner at corner.
    Scale9Sprite* placed(const std::string& path, const Vec2& corner, const Size& size) {
        Scale9Sprite* sprite = Scale9Sprite::create(path);
        EXPECT_NE(sprite, nullptr);
        // A new sprite is anchored at its middle, (0.5, 0.5); without this line the position would
        // name the centre of the box, not its corner.
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(corner);
        sprite->setContentSize(size);
        scene->addChild(sprite);
        return sprite;
    }

    // The screen pixel under picture pixel (x, y) (y down) of a picture whose
    // top-left pixel lies at screen (left, top).
    Color4B screenPixel(float left, float top, int x, int y) { return pixelAt(Vec2(left + x, top - y)); }

    PictureWriter pictures;
};

TEST_F(Scale9SpriteTest, ASlicedPictureKeepsItsCornersAndStretchesOnlyTheCentre) {
    Scale9Sprite* sprite = placed(slicedPicture(), Vec2(100, 100), Size(200, 60));
    // No insets were given, so each is a third of the picture: 90 / 3 = 30 across and 30 / 3 = 10
    // down.
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 30);
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 30);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 10);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 10);
    runFrames(1);

    // The box covers x 100..299, y 100..159; its top row is screen row 159.
    const float top = 159.0f;
    for (int y : {0, 3, 9, 20, 25, 29}) {
        for (int x : {0, 7, 29, 60, 77, 89}) {
            // The right corners hang on the right edge of the box, as if the picture began at 100
            // + 200 - 90 = 210: pixel x = 60 lands on 270 and x = 89 on 299, the last column of
            // the box.
            const float left = x < 30 ? 100.0f : 100.0f + 200.0f - 90.0f;
            // The box is 60 high and the picture 30. Pixel y = 29 therefore lands on 159 - 30 - 29
            // = 100, the bottom row of the box.
            const int shift = y < 10 ? 0 : 60 - 30; // bottom rows sit 30 lower
            SCOPED_TRACE("picture pixel " + std::to_string(x) + ", " + std::to_string(y));
            EXPECT_TRUE(sameColour(screenPixel(left, top - shift, x, y), slicedPicturePixel(x, y), 1));
        }
    }
    // The centre column and row stretch; their colours fill the middle.
    EXPECT_TRUE(sameColour(pixelAt(Vec2(200, 130)), Color4B(255, 0, 255, 255)));
    // The four edge cells stretch along one axis only. The top strip fills x 130..269 in rows
    // 150..159, the left one x 100..129 in rows 110..149; each sample below lies well inside one
    // strip.
    EXPECT_TRUE(sameColour(pixelAt(Vec2(140, 155)), Color4B(255, 0, 0, 255)));
    EXPECT_TRUE(sameColour(pixelAt(Vec2(260, 104)), Color4B(255, 255, 0, 255)));
    EXPECT_TRUE(sameColour(pixelAt(Vec2(110, 130)), Color4B(0, 255, 0, 255)));
    EXPECT_TRUE(sameColour(pixelAt(Vec2(290, 140)), Color4B(0, 0, 255, 255)));

    // Slicing off: the picture at its own size in the middle of the box.
    sprite->setScale9Enabled(false);
    runFrames(1);
    // The content size stays 200 x 60, so the unstretched picture is centred in it: left is 155
    // and ownTop 144, which puts the picture on x 155..244 and y 115..144. The point (105, 105) is
    // then inside the box but outside the picture.
    const float left = 100.0f + (200 - 90) / 2.0f;
    const float ownTop = 100.0f + (60 - 30) / 2.0f + 29.0f;
    for (int y : {0, 12, 29}) {
        for (int x : {0, 45, 89}) {
            SCOPED_TRACE("unsliced pixel " + std::to_string(x) + ", " + std::to_string(y));
            EXPECT_TRUE(sameColour(screenPixel(left, ownTop, x, y), slicedPicturePixel(x, y), 1));
        }
    }
    EXPECT_TRUE(sameColour(pixelAt(Vec2(105, 105)), Color4B(0, 0, 0, 255))) << "the box outside the picture";

    // Grey: the same picture in shades of grey.
    sprite->setState(Scale9Sprite::State::GRAY);
    runFrames(1);
    const Color4B grey = pixelAt(Vec2(200, 130));
    EXPECT_TRUE(isGrey(grey));
    // Black has equal channels too, so the lower bound is what tells a grey picture from one that
    // was not drawn.
    EXPECT_GT(grey.r, 40);
}

// The marks in the border of the file decide the insets, and the rectangle passed by the caller
// loses against them, both in create() and in a second initialisation of the same sprite.
TEST_F(Scale9SpriteTest, ANinePatchPictureDropsItsMarkerBorderAndUsesItsOwnInsets) {
    // 32 x 22 with its one-pixel border: marks over x 11..20 and y 6..13.
    const std::string path = pictures.write("patch.9.png", 32, 22, [](int x, int y) {
        const bool border = x == 0 || y == 0 || x == 31 || y == 21;
        if (!border) return Color4B(0, 128, 255, 255);
        // The top row marks the stretching columns, 10 of them, and the left column the stretching
        // rows, 8 of them. The rest of the border is transparent.
        const bool mark = (y == 0 && x >= 11 && x <= 20) || (x == 0 && y >= 6 && y <= 13);
        return mark ? Color4B(0, 0, 0, 255) : Color4B(0, 0, 0, 0);
    });
    Scale9Sprite* sprite = Scale9Sprite::create(Rect(2, 2, 4, 4), path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isPatch9());
    const Rect rect = sprite->getTextureRect();
    EXPECT_FLOAT_EQ(rect.origin.x, 1.3f);
    EXPECT_FLOAT_EQ(rect.origin.y, 1.3f);
    EXPECT_FLOAT_EQ(rect.size.width, 30.0f);
    EXPECT_FLOAT_EQ(rect.size.height, 20.0f);
    // The marks' span, not the (2, 2, 4, 4) given.
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 11);
    EXPECT_FLOAT_EQ(sprite->getInsetTop(), 6);
    // Right and bottom are what the marked span leaves of the 30 x 20 picture inside the border:
    // 30 - 11 - 10 = 9 and 20 - 6 - 8 = 6.
    EXPECT_FLOAT_EQ(sprite->getInsetRight(), 30 - 11 - 10);
    EXPECT_FLOAT_EQ(sprite->getInsetBottom(), 20 - 6 - 8);

    // A later initialiser keeps the picture's insets too.
    sprite->initWithFile(Rect(1, 1, 1, 1), path);
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 11);
}

// An origin beyond the picture becomes 0 on that axis while the size is kept: x = 100 with width
// 10 gives left 0 and right 90 - 0 - 10 = 80. A size that is too large shrinks to 1 instead: x =
// 10 with width 200 gives right 90 - 10 - 1 = 79. The axes are clamped independently of each
// other.
TEST_F(Scale9SpriteTest, CapInsetsAreClampedToThePicture) {
    struct Case {
        const char* what;
        Rect given;
        float left, top, right, bottom;
    };
    const Case cases[] = {
        {"all zero: the middle third", Rect::ZERO, 30, 10, 30, 10},
        {"x beyond the width", Rect(100, 5, 10, 10), 0, 5, 80, 15},
        {"y beyond the height", Rect(10, 40, 10, 10), 10, 0, 70, 20},
        {"width beyond the picture", Rect(10, 5, 200, 10), 10, 5, 79, 15},
        {"height beyond the picture", Rect(10, 5, 10, 50), 10, 5, 70, 24},
        {"inside", Rect(20, 8, 40, 12), 20, 8, 30, 10},
    };
    Scale9Sprite* sprite = Scale9Sprite::create(slicedPicture());
    ASSERT_NE(sprite, nullptr);
    // One sprite takes all the cases in turn, so a value left over from the previous insets would
    // show up as a failure.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        sprite->setCapInsets(c.given);
        EXPECT_FLOAT_EQ(sprite->getInsetLeft(), c.left);
        EXPECT_FLOAT_EQ(sprite->getInsetTop(), c.top);
        EXPECT_FLOAT_EQ(sprite->getInsetRight(), c.right);
        EXPECT_FLOAT_EQ(sprite->getInsetBottom(), c.bottom);
    }
    EXPECT_EQ(Scale9Sprite::create()->getCapInsets(), Rect::ZERO) << "no picture, no insets";
}

// The steps build on each other on a single sprite, so their order matters. Choosing SIMPLE keeps
// stretching on, whereas switching nine-slice off also ends it; switching it on again restores
// both.
TEST_F(Scale9SpriteTest, TheRenderingTypeFollowsTheSwitchesAndInsetsWaitForSlicing) {
    using Mode = Sprite::RenderMode;
    struct Step {
        const char* what;
        std::function<void(Scale9Sprite*)> act;
        RenderingType type;
        Mode mode;
        bool stretch;
    };
    const Step steps[] = {
        {"new", [](Scale9Sprite*) {}, RenderingType::SLICE, Mode::SLICE9, true},
        {"simple", [](Scale9Sprite* s) { s->setRenderingType(RenderingType::SIMPLE); }, RenderingType::SIMPLE,
         Mode::QUAD, true},
        {"insets while simple", [](Scale9Sprite* s) { s->setCapInsets(Rect(20, 5, 50, 20)); },
         RenderingType::SIMPLE, Mode::QUAD, true},
        {"slice again", [](Scale9Sprite* s) { s->setRenderingType(RenderingType::SLICE); }, RenderingType::SLICE,
         Mode::SLICE9, true},
        {"nine-slice off", [](Scale9Sprite* s) { s->setScale9Enabled(false); }, RenderingType::SIMPLE, Mode::QUAD,
         false},
        {"nine-slice on", [](Scale9Sprite* s) { s->setScale9Enabled(true); }, RenderingType::SLICE, Mode::SLICE9,
         true},
    };
    Scale9Sprite* sprite = Scale9Sprite::create(slicedPicture());
    ASSERT_NE(sprite, nullptr);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.act(sprite);
        EXPECT_EQ(sprite->getRenderingType(), step.type);
        EXPECT_EQ(sprite->getRenderMode(), step.mode);
        EXPECT_EQ(sprite->isStretchEnabled(), step.stretch);
    }
    // The insets given while simple took effect when slicing came back.
    const Rect centre = sprite->getCenterRectNormalized();
    // Read after the last step, so the insets have also outlived the nine-slice switch going off
    // and on. The expected values are fractions of the 90 x 30 picture, with y measured from the
    // bottom: 30 - 5 - 20 = 5.
    EXPECT_NEAR(centre.origin.x, 20.0f / 90, 1e-5);
    EXPECT_NEAR(centre.size.width, 50.0f / 90, 1e-5);
    EXPECT_NEAR(centre.origin.y, 5.0f / 30, 1e-5) << "20 from the top is 5 from the bottom";
    EXPECT_NEAR(centre.size.height, 20.0f / 30, 1e-5);
}

// A polygon frame has its own mesh, so a request for SIMPLE or for nine-slice off leaves the
// rendering type, the stretching and the render mode as they were. Only the numbers of the cap
// insets are taken over.
TEST_F(Scale9SpriteTest, APolygonFrameIgnoresTheSlicingOperations) {
    SpriteFrameCache::getInstance()->addSpriteFramesWithFile(std::string(DEMO_ASSETS_DIR) + "/demo-f3.plist");
    Scale9Sprite* sprite = Scale9Sprite::createWithSpriteFrameName("f3/ball.png");
    ASSERT_NE(sprite, nullptr);
    // The checks below mean something only if the atlas really delivers this frame as a polygon;
    // the assertion stops the test if the asset changes.
    ASSERT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    sprite->setRenderingType(RenderingType::SIMPLE);
    EXPECT_EQ(sprite->getRenderingType(), RenderingType::SLICE);
    sprite->setScale9Enabled(false);
    EXPECT_EQ(sprite->getRenderingType(), RenderingType::SLICE);
    EXPECT_TRUE(sprite->isStretchEnabled());
    sprite->setCapInsets(Rect(4, 4, 8, 8));
    EXPECT_EQ(sprite->getRenderMode(), Sprite::RenderMode::POLYGON);
    EXPECT_FLOAT_EQ(sprite->getInsetLeft(), 4) << "the insets are still stored";
}

TEST_F(Scale9SpriteTest, TheGreyLookChangesTheProgramOnlyWhenTheStateChanges) {
    Scale9Sprite* sprite = Scale9Sprite::create(slicedPicture());
    ASSERT_NE(sprite, nullptr);
    GLProgramState* normal = sprite->getGLProgramState();
    sprite->setState(Scale9Sprite::State::GRAY);
    GLProgramState* grey = sprite->getGLProgramState();
    EXPECT_NE(grey, normal);
    // Puts the normal program back behind the sprite's back: its state is still GRAY while its
    // program is not. A second GRAY must then be a no-op, or the grey program would return.
    sprite->setGLProgramState(normal);
    sprite->setState(Scale9Sprite::State::GRAY);
    EXPECT_EQ(sprite->getGLProgramState(), normal) << "an unchanged state sets nothing";
}

// Gives the model values that differ from a new sprite's wherever the copy is checked, then draws
// the copy to show that its grey look is real and not just a stored value.
TEST_F(Scale9SpriteTest, ACopyTakesTheModelsPictureInsetsLookAndTransformButNotItsAnchor) {
    const std::string path = slicedPicture();
    Scale9Sprite* model = placed(path, Vec2(20, 20), Size(120, 40));
    model->setCapInsets(Rect(20, 5, 50, 20));
    model->setState(Scale9Sprite::State::GRAY);
    model->setScale(1.0f, 1.5f);
    model->setRotation(0.0f);
    model->setColor(Color3B(250, 240, 230));
    model->setOpacity(200);

    Scale9Sprite* copy = Scale9Sprite::create();
    model->copyTo(copy);
    EXPECT_EQ(copy->getTextureRect(), model->getTextureRect());
    EXPECT_EQ(copy->getCapInsets(), model->getCapInsets());
    EXPECT_EQ(copy->getRenderingType(), RenderingType::SLICE);
    EXPECT_EQ(copy->getState(), Scale9Sprite::State::GRAY);
    EXPECT_EQ(copy->getContentSize(), Size(120, 40));
    EXPECT_EQ(copy->getPosition(), Vec2(20, 20));
    EXPECT_FLOAT_EQ(copy->getScaleY(), 1.5f);
    EXPECT_EQ(copy->getColor(), Color3B(250, 240, 230));
    EXPECT_EQ(copy->getOpacity(), 200);
    EXPECT_EQ(copy->getAnchorPoint(), Vec2(0.5f, 0.5f)) << "the anchor point stays the copy's";

    // The copy draws grey, and a later change of state on it takes effect.
    copy->setAnchorPoint(Vec2::ZERO);
    // A tint of (250, 240, 230) or a translucent sprite would change the colours read back, so the
    // copied look is reset before drawing.
    copy->setScale(1.0f);
    copy->setColor(Color3B::WHITE);
    copy->setOpacity(255);
    copy->setPosition(Vec2(250, 150));
    scene->addChild(copy);
    runFrames(1);
    // The copy covers x 250..369 and y 150..189. With insets of 20 at the sides and 5 above and
    // below, (310, 170) falls in the stretched centre, on the magenta cell.
    EXPECT_TRUE(isGrey(pixelAt(Vec2(310, 170))));
    // Setting an equal state does nothing, so this brings the colours back only if copyTo()
    // carried the state over along with the program.
    copy->setState(Scale9Sprite::State::NORMAL);
    runFrames(1);
    EXPECT_TRUE(sameColour(pixelAt(Vec2(310, 170)), Color4B(255, 0, 255, 255)));
}

} // namespace
} // namespace uitest
} // namespace engine
