// Armatures drawn on the off-screen context and read back: skins placed by
// the bones' poses, the blend function chosen per skin, key-frame colours
// and nested armatures.

#include "tests/engine/editor/armature/ArmatureRuntimeSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace editor {
namespace armaturetest {
namespace {

using engine::Color4B;
using engine::rendertest::pixelIs;
using engine::rendertest::readPixel;

// The colour clear() leaves behind, so a kBlack pixel is one no skin has covered.
const Color4B kBlack(0, 0, 0, 255);
const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);
const Color4B kBlue(0, 0, 255, 255);
const Color4B kWhite(255, 255, 255, 255);

// Colour only: the target's alpha depends on the blend function too.
::testing::AssertionResult colourNear(int x, int y, const Color4B& expected, int tolerance = 2) {
    const Color4B got = readPixel(x, y);
    const int d[3] = {got.r - expected.r, got.g - expected.g, got.b - expected.b};
    for (int channel : d) {
        if (std::abs(channel) > tolerance) {
            return ::testing::AssertionFailure()
                   << "pixel (" << x << ", " << y << ") is (" << int(got.r) << ", " << int(got.g) << ", "
                   << int(got.b) << ", " << int(got.a) << "), expected (" << int(expected.r) << ", "
                   << int(expected.g) << ", " << int(expected.b) << ", " << int(expected.a) << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

class ArmaturePixelTest : public ArmatureRuntimeTest {
protected:
    // Has to run before each render that is read back; without it the skins of the last pass could
    // still stand where black is expected.
    void clear() {
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }
};

// body at (16, 16) showing a red 8 x 8 skin; its child arm 10 to the right
// showing a green one. Over 60 frames the body moves 40 to the right and
// the arm 20 up.
Rig twoBoneRig() {
    Rig rig;
    rig.name = "pixels";
    rig.bones = {boneRecord("body", "", 16.0f, 16.0f, {spriteDisplay("red.png")}),
                 boneRecord("arm", "body", 10.0f, 0.0f, {spriteDisplay("green.png")})};
    // Key frames are offsets from the bones' rest poses. The arm's x stays 0 because it rides on
    // the body, so both move 40 to the right.
    rig.movements = {movementRecord("move", 61, 0, true,
                                    {track("body", {keyFrame(0, 0.0f), keyFrame(60, 40.0f)}),
                                     track("arm", {keyFrame(0, 0.0f), keyFrame(60, 0.0f, 20.0f)})})};
    return rig;
}

TEST_F(ArmaturePixelTest, SkinsFollowTheirBonesFromFrameZeroToFrameThirty) {
    addFrame("red.png", kRed);
    addFrame("green.png", kGreen);
    Armature* armature = build(twoBoneRig());
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("move");

    // Frame 30 of a 61-frame movement is played time 60 x 30 / 61 between
    // key frames 0 and 60.
    const float fraction = 60.0f * 30.0f / 61.0f / 60.0f;
    struct Case {
        int frames;
        float dx, dy;
    };
    // At frame 30 the fraction is 0.4918, which gives dx 19.67 and dy 9.84: the body is probed at
    // x 36 and the arm at (46, 26).
    const Case cases[] = {{0, 0.0f, 0.0f}, {30, 40.0f * fraction, 20.0f * fraction}};
    for (const Case& c : cases) {
        // Steps add up over the cases: frames counts from the case before, which works as a frame
        // number because the first case is 0.
        step(armature, c.frames);
        clear();
        render(armature);
        const int bodyX = int(std::lround(16.0f + c.dx));
        const int armX = int(std::lround(26.0f + c.dx));
        const int armY = int(std::lround(16.0f + c.dy));
        EXPECT_TRUE(pixelIs(bodyX, 16, kRed)) << c.frames;
        // The skins reach 4 pixels from their centres, so a probe 3 away must be coloured and one
        // 5 away must be background. At frame 30 the body covers x 31.67 to 39.67, with probes at
        // 33 and 31.
        EXPECT_TRUE(pixelIs(bodyX - 3, 13, kRed)) << c.frames;
        EXPECT_TRUE(pixelIs(armX, armY, kGreen)) << c.frames;
        EXPECT_TRUE(pixelIs(armX + 3, armY + 3, kGreen)) << c.frames;
        EXPECT_TRUE(pixelIs(bodyX - 5, 16, kBlack)) << c.frames;
        EXPECT_TRUE(pixelIs(armX, armY + 5, kBlack)) << c.frames;
        if (c.frames > 0) {
            // Where the skins stood at frame 0.
            EXPECT_TRUE(pixelIs(16, 16, kBlack));
            EXPECT_TRUE(pixelIs(26, 16, kBlack));
        }
    }
}

TEST_F(ArmaturePixelTest, BlendFunctionFollowsTheBoneAndTheTexturesAlpha) {
    struct Case {
        const char* name;
        bool premultiplied;
        engine::BlendFunc boneBlend;
        engine::BlendFunc expected;
        // Level expected in all three colour channels: 255 * 128 / 255 = 128 where the alpha
        // scales white, 255 where the source factor is one.
        int red;
    };
    const engine::BlendFunc additive{1u, 1u};
    // Half-transparent white on black: the alpha scales the colour only
    // when the texture's colour is not premultiplied.
    const Case cases[] = {
        {"straight", false, engine::BlendFunc::ALPHA_PREMULTIPLIED, engine::BlendFunc::ALPHA_NON_PREMULTIPLIED, 128},
        {"premultiplied", true, engine::BlendFunc::ALPHA_PREMULTIPLIED, engine::BlendFunc::ALPHA_PREMULTIPLIED, 255},
        {"additive", false, additive, additive, 255},
    };
    for (const Case& c : cases) {
        const std::string frame = std::string(c.name) + ".png";
        // The flag declares how the colour is stored; the pixels are the same in every case, so
        // the drawn level depends on the blend function alone.
        addFrame(frame, Color4B(255, 255, 255, 128), 8, c.premultiplied);
        Rig rig;
        rig.name = c.name;
        FrameData* key = keyFrame(0, 0.0f);
        key->blendFunc = c.boneBlend;
        rig.bones = {boneRecord("b", "", 32.0f, 32.0f, {spriteDisplay(frame)})};
        rig.movements = {movementRecord("idle", 10, 0, true, {track("b", {key})})};
        Armature* armature = build(rig);
        ASSERT_NE(armature, nullptr) << c.name;
        armature->getAnimation()->play("idle");
        clear();
        render(armature);
        auto* skin = static_cast<Skin*>(armature->getBone("b")->getDisplayRenderNode());
        // The skin swaps the bone's function for the non-premultiplied one when the bone asks for
        // ALPHA_PREMULTIPLIED and the texture is straight. The additive function is kept although
        // its texture is straight too.
        EXPECT_EQ(skin->getBlendFunc().src, c.expected.src) << c.name;
        EXPECT_EQ(skin->getBlendFunc().dst, c.expected.dst) << c.name;
        EXPECT_TRUE(colourNear(32, 32, Color4B(uint8_t(c.red), uint8_t(c.red), uint8_t(c.red), 255))) << c.name;
    }
}

TEST_F(ArmaturePixelTest, KeyFrameColourTintsItsSkin) {
    addFrame("white.png", kWhite);
    Rig rig;
    rig.name = "tinted";
    FrameData* first = keyFrame(0, 0.0f);
    // The channels count once this flag is set; without it the record carries no colour.
    first->hasColor = true;
    first->r = 255;
    first->g = 0;
    first->b = 0;
    FrameData* second = keyFrame(10, 0.0f);
    second->hasColor = true;
    second->r = 0;
    second->g = 0;
    second->b = 255;
    rig.bones = {boneRecord("b", "", 32.0f, 32.0f, {spriteDisplay("white.png")})};
    // The movement does not loop, so after 11 steps it rests on the last key frame, blue; a loop
    // would have brought back red.
    rig.movements = {movementRecord("fade", 11, 0, false, {track("b", {first, second})})};
    Armature* armature = build(rig);
    armature->getAnimation()->play("fade");
    clear();
    render(armature);
    EXPECT_TRUE(pixelIs(32, 32, kRed));
    step(armature, 11);
    clear();
    render(armature);
    EXPECT_TRUE(pixelIs(32, 32, kBlue));
}

TEST_F(ArmaturePixelTest, NestedArmatureIsDrawnByTheOuterOneAtItsBone) {
    addFrame("blue.png", kBlue);
    Rig inner;
    inner.name = "innerPixels";
    inner.bones = {boneRecord("core", "", 4.0f, 0.0f, {spriteDisplay("blue.png")})};
    inner.movements = {movementRecord("rest", 10, 0, true, {track("core", {keyFrame(0, 0.0f)})})};
    // Registered but not built: the outer armature creates the nested one from this name, so the
    // records must be there first.
    inner.registerWith(manager());
    Rig outer;
    outer.name = "outerPixels";
    outer.bones = {boneRecord("holder", "", 0.0f, 0.0f, {armatureDisplay("innerPixels")})};
    outer.movements = {movementRecord("go", 21, 0, true,
                                      {track("holder", {keyFrame(0, 20.0f, 20.0f), keyFrame(20, 40.0f, 20.0f)})})};
    Armature* armature = build(outer);
    ASSERT_NE(armature, nullptr);
    armature->getAnimation()->play("go");
    Armature* nested = armature->getBone("holder")->getChildArmature();
    ASSERT_NE(nested, nullptr);
    nested->getAnimation()->play("rest");
    clear();
    render(armature);
    // 20 from the holder plus 4 from the core; the skin covers x 20 to 28 and leaves 34 black.
    EXPECT_TRUE(pixelIs(24, 20, kBlue));
    EXPECT_TRUE(pixelIs(34, 20, kBlack));
    // 10 of 21 frames are played time 20 x 10 / 21 = 9.52, so the holder is near x 29.5 and the
    // core near 33.5. The skin then covers 34 and has left 24.
    step(armature, 10);
    clear();
    render(armature);
    // Half way: the holder stands at x 30, the core 4 further.
    EXPECT_TRUE(pixelIs(34, 20, kBlue));
    EXPECT_TRUE(pixelIs(24, 20, kBlack));
}

} // namespace
} // namespace armaturetest
} // namespace editor
