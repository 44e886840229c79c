/*
 * Draws layouts in a real GL view and reads pixels back to check clipping, background order and
 * the frame on which a new child is placed. The tests add layouts and plain coloured sprites to
 * the scene, run a frame and then sample points chosen to lie on either side of an edge. Nothing
 * shows in the pixels until runFrames has been called, so each change to the scene needs its own
 * frame before the check. One test compares GL state around a frame instead, and the last counts
 * arrangements.
 */
#include "UiTestSupport.h"

#include "engine/renderer/Texture2D.h"
#include "engine/scene/Sprite.h"
#include "engine/ui/Scale9Sprite.h"
#include "tests/support/ImageFixtures.h"

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace engine {
namespace uitest {
namespace {

using ui::Layout;
using Clip = Layout::ClippingType;

// Expected wherever nothing is drawn or the drawing was clipped away.
const Color4B kBackground(0, 0, 0, 255);
const Color3B kLayoutRed(255, 0, 0);
const Color3B kLayoutGreen(0, 255, 0);
const Color3B kLayoutBlue(0, 0, 255);

// Counts its arrangements.
class CountingLayout : public Layout {
public:
    static CountingLayout* create() {
        auto* layout = new (std::nothrow) CountingLayout();
        layout->init();
        layout->autorelease();
        return layout;
    }
    // Counts requests for a manager, which stand for arrangements, and then hands on the base
    // class's manager so that placement is unchanged.
    ui::LayoutManager* createLayoutManager() override {
        ++arrangements;
        return Layout::createLayoutManager();
    }
    int arrangements = 0;
};

class LayoutRenderTest : public UiViewFixture {
protected:
    void TearDown() override {
        // Drops the fixture's own reference, taken by `new`, before the base class tears down. The
        // pointer is still null in a test that made no sprite.
        if (_texture) {
            _texture->release();
        }
        UiViewFixture::TearDown();
    }

    // A sprite of one colour covering `size` from its bottom-left corner.
    Sprite* solidSprite(const Color3B& color, const Vec2& corner, const Size& size) {
        // Created on first use and shared by all sprites of a test. It is 2 x 2 white pixels of
        // four bytes each; white lets the sprite's colour come through unchanged.
        if (!_texture) {
            const unsigned char white[16] = {255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255};
            _texture = new Texture2D();
            _texture->initWithData(white, sizeof(white), Texture2D::PixelFormat::RGBA8888, 2, 2, Size(2, 2));
        }
        Sprite* sprite = Sprite::createWithTexture(_texture);
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(corner);
        // The texture is 2 units wide and high, so a 200 x 50 sprite needs scales of 100 and 25.
        sprite->setScale(size.width / 2.0f, size.height / 2.0f);
        sprite->setColor(color);
        return sprite;
    }

    Layout* clippingLayout(Node* parent, Clip type, const Vec2& corner, const Size& size) {
        Layout* layout = Layout::create();
        layout->setContentSize(size);
        layout->setPosition(corner);
        layout->setClippingType(type);
        layout->setClippingEnabled(true);
        parent->addChild(layout);
        return layout;
    }

    ::testing::AssertionResult showsAt(const Vec2& point, const Color4B& expected) {
        const Color4B got = pixelAt(point);
        const auto near = [](int a, int b) { return a - b <= 3 && b - a <= 3; };
        if (near(got.r, expected.r) && near(got.g, expected.g) && near(got.b, expected.b)) {
            return ::testing::AssertionSuccess();
        }
        return ::testing::AssertionFailure() << "(" << point.x << ", " << point.y << ") shows (" << int(got.r)
                                             << ", " << int(got.g) << ", " << int(got.b) << ")";
    }

private:
    Texture2D* _texture = nullptr;
};

const Color4B kRedPixel(255, 0, 0, 255);
const Color4B kGreenPixel(0, 255, 0, 255);
const Color4B kBluePixel(0, 0, 255, 255);

// The layout covers x 100 to 200 and the sprite reaches 50 beyond it on both sides. The points at
// 75 and 225 lie inside the sprite, so only clipping can make them show the background.
TEST_F(LayoutRenderTest, AClippingLayoutHidesThePartOfAChildOutsideItsRectangle) {
    for (Clip type : {Clip::STENCIL, Clip::SCISSOR}) {
        Layout* layout = clippingLayout(scene, type, Vec2(100, 100), Size(100, 100));
        layout->addChild(solidSprite(kLayoutRed, Vec2(-50, 25), Size(200, 50))); // world x 50 to 250
        runFrames(1);
        const char* kind = type == Clip::STENCIL ? "stencil" : "scissor";
        EXPECT_TRUE(showsAt(Vec2(75, 150), kBackground)) << kind << ", left of the layout";
        EXPECT_TRUE(showsAt(Vec2(150, 150), kRedPixel)) << kind;
        EXPECT_TRUE(showsAt(Vec2(225, 150), kBackground)) << kind << ", right of the layout";
        // Removed so that the next clipping type draws into an empty scene.
        layout->removeFromParent();
    }
}

TEST_F(LayoutRenderTest, NestedClippingLayoutsClipToTheirIntersection) {
    struct Case {
        const char* what;
        Clip type;
        Vec2 innerCorner; // in the outer layout, which covers (100, 100) to (300, 200)
        std::vector<Vec2> red;
        std::vector<Vec2> background;
    };
    // At -50 the inner layout spans x 50 to 150, so only 100 to 150 may show: 75 is in the inner
    // one alone and 175 in the outer one alone. At -150 it spans -50 to 50 and shares nothing with
    // the outer one, so nothing may show. That case matters for scissors, as glScissor rejects a
    // negative width and would leave the previous box in force.
    const Case cases[] = {
        {"stencil, crossing the left edge", Clip::STENCIL, Vec2(-50, 0), {Vec2(125, 150)},
         {Vec2(75, 150), Vec2(175, 150)}},
        {"scissor, crossing the left edge", Clip::SCISSOR, Vec2(-50, 0), {Vec2(125, 150)},
         {Vec2(75, 150), Vec2(175, 150)}},
        {"scissor, wholly outside on the left", Clip::SCISSOR, Vec2(-150, 0), {},
         {Vec2(25, 150), Vec2(75, 150), Vec2(150, 150)}},
        {"stencil, wholly outside on the left", Clip::STENCIL, Vec2(-150, 0), {},
         {Vec2(25, 150), Vec2(75, 150), Vec2(150, 150)}},
    };
    for (const Case& c : cases) {
        Layout* outer = clippingLayout(scene, c.type, Vec2(100, 100), Size(200, 100));
        Layout* inner = clippingLayout(outer, c.type, c.innerCorner, Size(100, 100));
        // Large enough to lie under all the sampled points in both placements, so a background
        // pixel is always the work of clipping.
        inner->addChild(solidSprite(kLayoutRed, Vec2(-300, -50), Size(800, 200)));
        runFrames(1);
        for (const Vec2& at : c.red) {
            EXPECT_TRUE(showsAt(at, kRedPixel)) << c.what;
        }
        for (const Vec2& at : c.background) {
            EXPECT_TRUE(showsAt(at, kBackground)) << c.what;
        }
        outer->removeFromParent();
    }
}

TEST_F(LayoutRenderTest, SwitchingTheClippingTypeKeepsClipping) {
    Layout* layout = clippingLayout(scene, Clip::STENCIL, Vec2(100, 100), Size(100, 100));
    layout->addChild(solidSprite(kLayoutRed, Vec2(-50, 25), Size(200, 50)));
    // Starting from STENCIL, this order switches in both directions while clipping stays enabled,
    // and it ends on STENCIL for the size check below.
    for (Clip type : {Clip::SCISSOR, Clip::STENCIL}) {
        layout->setClippingType(type);
        EXPECT_TRUE(layout->isClippingEnabled());
        // The stencil node exists only while the stencil type is chosen.
        EXPECT_EQ(layout->getClippingStencil() != nullptr, type == Clip::STENCIL);
        runFrames(1);
        EXPECT_TRUE(showsAt(Vec2(75, 150), kBackground));
        EXPECT_TRUE(showsAt(Vec2(150, 150), kRedPixel));
    }
    // The stencil shape follows the size.
    layout->setContentSize(Size(300, 100));
    runFrames(1);
    // This point was clipped at the old width of 100; now the layout reaches x 400 and the sprite
    // 250.
    EXPECT_TRUE(showsAt(Vec2(225, 150), kRedPixel));
}

// The GL state that clipping touches.
struct ClipState {
    GLboolean stencil, scissor, depthWrite;
    GLint func, ref, valueMask, writeMask, fail, zfail, zpass;
    GLint box[4];

    static ClipState read() {
        // Zeroed first, so that a query that writes nothing still leaves a defined value to
        // compare.
        ClipState s{};
        s.stencil = glIsEnabled(GL_STENCIL_TEST);
        s.scissor = glIsEnabled(GL_SCISSOR_TEST);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &s.depthWrite);
        glGetIntegerv(GL_STENCIL_FUNC, &s.func);
        glGetIntegerv(GL_STENCIL_REF, &s.ref);
        glGetIntegerv(GL_STENCIL_VALUE_MASK, &s.valueMask);
        glGetIntegerv(GL_STENCIL_WRITEMASK, &s.writeMask);
        glGetIntegerv(GL_STENCIL_FAIL, &s.fail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_FAIL, &s.zfail);
        glGetIntegerv(GL_STENCIL_PASS_DEPTH_PASS, &s.zpass);
        glGetIntegerv(GL_SCISSOR_BOX, s.box);
        return s;
    }
    // A field added to the struct must be added both here and in read, or a change in it goes
    // unnoticed.
    bool operator==(const ClipState& o) const {
        return stencil == o.stencil && scissor == o.scissor && depthWrite == o.depthWrite && func == o.func &&
               ref == o.ref && valueMask == o.valueMask && writeMask == o.writeMask && fail == o.fail &&
               zfail == o.zfail && zpass == o.zpass && box[0] == o.box[0] && box[1] == o.box[1] &&
               box[2] == o.box[2] && box[3] == o.box[3];
    }
};

TEST_F(LayoutRenderTest, AfterTheFrameTheStencilAndScissorStateAreAsBefore) {
    // Lets one frame set up whatever state drawing leaves behind before the snapshot is taken.
    runFrames(1);
    // An odd box that no layout here would set, so finding it again means it was restored and not
    // merely matched by chance.
    glScissor(1, 2, 3, 4);
    const ClipState before = ClipState::read();
    for (Clip outerType : {Clip::STENCIL, Clip::SCISSOR}) {
        Layout* outer = clippingLayout(scene, outerType, Vec2(100, 100), Size(200, 100));
        Layout* inner = clippingLayout(outer, Clip::STENCIL, Vec2(20, 20), Size(50, 50));
        // With the two outer types this covers a stencil inside a stencil, a stencil inside a
        // scissor, and a scissor inside a stencil.
        clippingLayout(inner, Clip::SCISSOR, Vec2(10, 10), Size(20, 20));
        runFrames(1);
        EXPECT_TRUE(ClipState::read() == before);
        outer->removeFromParent();
    }
}

TEST_F(LayoutRenderTest, ColourThenPictureLieUnderTheChildren) {
    // A 40 x 40 green picture, drawn at its own size in the middle of the layout.
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 40 * 40; ++i) {
        rgba.insert(rgba.end(), {0, 255, 0, 255});
    }
    // The process id keeps test runs going on at the same time from writing to the same file.
    const std::string path = ::testing::TempDir() + "layout-background-" + std::to_string(getpid()) + ".png";
    {
        const fixtures::Bytes png = fixtures::encodeRgbaPng(40, 40, rgba);
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the layout loads the picture.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
    }
    Layout* layout = Layout::create();
    layout->setContentSize(Size(100, 100));
    layout->setPosition(Vec2(100, 100)); // the picture covers (130, 130) to (170, 170)
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(kLayoutRed);
    layout->setBackGroundImage(path);
    // Covers (150, 150) to (200, 200) in the world, overlapping the upper right quarter of the
    // picture. The three samples thus hit colour alone, picture over colour, and child over
    // picture.
    layout->addChild(solidSprite(kLayoutBlue, Vec2(50, 50), Size(50, 50)));
    scene->addChild(layout);
    EXPECT_EQ(layout->getBackGroundImageTextureSize(), Size(40, 40));

    runFrames(1);
    EXPECT_TRUE(showsAt(Vec2(110, 110), kRedPixel)) << "the colour alone";
    EXPECT_TRUE(showsAt(Vec2(140, 140), kGreenPixel)) << "the picture over the colour";
    EXPECT_TRUE(showsAt(Vec2(160, 160), kBluePixel)) << "the child over the picture";

    // A gradient from top to bottom takes the colour's place.
    layout->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    layout->setBackGroundColor(Color3B(255, 255, 0), Color3B(0, 0, 255));
    // The node for the solid colour is gone once the gradient takes over.
    EXPECT_EQ(layout->getColorRender(), nullptr);
    runFrames(1);
    // These points are 5 units from the top and bottom edges, where the mix is about 95 to 5: red
    // is near 242 above and near 13 below. The bounds leave plenty of slack.
    const Color4B top = pixelAt(Vec2(110, 195));
    const Color4B bottom = pixelAt(Vec2(110, 105));
    EXPECT_GT(top.r, 200);
    EXPECT_LT(bottom.r, 60);
    EXPECT_GT(bottom.b, 200);
    EXPECT_TRUE(showsAt(Vec2(140, 140), kGreenPixel));
    EXPECT_TRUE(showsAt(Vec2(160, 160), kBluePixel));

    // Nine-slicing stretches the picture over the whole layout.
    layout->setBackGroundImageScale9Enabled(true);
    runFrames(1);
    // This point showed the background colour while the picture kept its own size.
    EXPECT_TRUE(showsAt(Vec2(110, 110), kGreenPixel));
    std::remove(path.c_str());
}

// Adding a child only marks the column dirty; the arrangement waits for the next frame. Several
// additions before that frame share one arrangement, and the second frame of each pair shows that
// a clean column is not arranged again.
TEST_F(LayoutRenderTest, AChildAddedToAColumnIsPlacedOnTheNextFrameInOneArrangement) {
    CountingLayout* column = CountingLayout::create();
    column->setLayoutType(Layout::Type::VERTICAL);
    column->setContentSize(Size(100, 300));
    scene->addChild(column);
    column->addChild(TestWidget::create("a"));
    column->addChild(TestWidget::create("b"));
    runFrames(2);
    EXPECT_EQ(column->arrangements, 1);

    TestWidget* c = TestWidget::create("c");
    column->addChild(c);
    EXPECT_TRUE(column->isLayoutDirty());
    // Still where it was created, as no frame has run since it was added.
    EXPECT_EQ(c->getPosition(), Vec2::ZERO);
    runFrames(2);
    EXPECT_EQ(column->arrangements, 2);
    // Two widgets of 30 lie above it and half of its own height is 15, so its centre is at y 225.
    EXPECT_EQ(c->getPosition(), Vec2(15, 300 - 15 - 30 - 30));
}

} // namespace
} // namespace uitest
} // namespace engine
