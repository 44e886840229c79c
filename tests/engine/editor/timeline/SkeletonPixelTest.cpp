/*
 * Builds small node trees, renders them to an image 64 pixels wide, and compares single pixels,
 * draw calls and vertex counts with values worked out by hand. Rack tests sample points inside and
 * outside each shape, while the skin test stacks squares on one point and reads which colour ends
 * on top. Draw totals accumulate in the fixture's renderer, so they are reset before each frame
 * whose totals are checked.
 */
#include "engine/editor/timeline/SkeletonNode.h"

#include "engine/renderer/Renderer.h"
#include "engine/scene/Sprite.h"

#include "tests/engine/editor/EditorPixelSupport.h"

#include <gtest/gtest.h>

namespace editor {
namespace timeline {
namespace {

// Channels are int, not uint8_t, so that a failed comparison prints numbers rather than
// characters.
struct Rgb {
    int r, g, b;
    bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

class SkeletonPixelTest : public testing_editor::EditorPixelFixture {
protected:
    // Rows hold 64 pixels of four bytes, with row 0 at the bottom, so (38, 38) starts at byte (38
    // * 64 + 38) * 4 = 9880. Alpha is dropped. The range is not checked: an x past 63 reads from
    // the next row.
    Rgb at(const std::vector<uint8_t>& pixels, int x, int y) {
        const size_t i = (size_t(y) * 64 + size_t(x)) * 4;
        return {pixels[i], pixels[i + 1], pixels[i + 2]};
    }
    BoneNode* rackBone(float x, float y, const engine::Color4F& color, float length, float width) {
        BoneNode* bone = BoneNode::create();
        bone->setPosition(x, y);
        bone->setRackColor(color);
        bone->setRackLength(length);
        bone->setRackWidth(width);
        bone->setRackShown(true);
        return bone;
    }
    engine::Sprite* square(const engine::Color4B& color, float size) {
        engine::Sprite* sprite = engine::Sprite::createWithTexture(makeTexture(color));
        // The sprite ends up `size` wide only if the texture is two wide: a size of 20 scales it
        // by 10.
        sprite->setScale(size / 2.0f);
        return sprite;
    }
};

TEST_F(SkeletonPixelTest, RacksDrawTheFigureAndEachBonesKiteInOneBatch) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(32, 32);
    skeleton->setRackColor(engine::Color4F(1, 0, 0, 1));
    skeleton->setRackShown(true);
    // Kites from their anchor along x: (8, 44) to (28, 44), and (42, 14) to (62, 14).
    skeleton->addChild(rackBone(-24, 12, engine::Color4F(0, 1, 0, 1), 20, 10));
    // A white rack along the bottom, (32, 4) to (82, 4), holding the blue one.
    BoneNode* holder = BoneNode::create();
    holder->setPosition(0, -28);
    skeleton->addChild(holder);
    holder->addChild(rackBone(10, 10, engine::Color4F(0, 0, 1, 1), 20, 10));

    renderer->resetDrawStats();
    const std::vector<uint8_t> pixels = frame(skeleton);
    EXPECT_EQ(at(pixels, 32, 32), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(pixels, 32, 37), (Rgb{255, 0, 0}));
    EXPECT_EQ(at(pixels, 38, 38), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(pixels, 14, 44), (Rgb{0, 255, 0}));
    // The kite is 10 wide, so it reaches at most 5 from its axis, and a point 6 above must stay
    // black.
    EXPECT_EQ(at(pixels, 14, 50), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(pixels, 48, 14), (Rgb{0, 0, 255}));
    EXPECT_EQ(at(pixels, 48, 20), (Rgb{0, 0, 0}));
    EXPECT_EQ(at(pixels, 40, 4), (Rgb{255, 255, 255}));
    // The figure, then all three kites in one call.
    EXPECT_EQ(renderer->getDrawCalls(), 2u);
    EXPECT_EQ(renderer->getDrawnVertices(), 8u + 3u * 4u);
    EXPECT_EQ(skeleton->getBatchedVertexCount(), 12);

    // Hidden racks draw nothing at all.
    skeleton->setRackShown(false);
    renderer->resetDrawStats();
    const std::vector<uint8_t> hidden = frame(skeleton);
    EXPECT_EQ(at(hidden, 14, 44), (Rgb{0, 0, 0}));
    EXPECT_EQ(renderer->getDrawCalls(), 0u);
}

TEST_F(SkeletonPixelTest, ABoneOutsideASkeletonDrawsItsOwnKite) {
    engine::Node* root = engine::Node::create();
    BoneNode* bone = rackBone(10, 30, engine::Color4F(1, 1, 0, 1), 40, 20);
    root->addChild(bone);
    renderer->resetDrawStats();
    const std::vector<uint8_t> pixels = frame(root);
    EXPECT_EQ(at(pixels, 20, 30), (Rgb{255, 255, 0}));
    // This point is 38 along a kite 40 long and 6 off its axis: inside the 40 by 20 box, but
    // outside the outline, which has narrowed towards the tip.
    EXPECT_EQ(at(pixels, 48, 36), (Rgb{0, 0, 0}));
    EXPECT_EQ(renderer->getDrawCalls(), 1u);
    EXPECT_EQ(renderer->getDrawnVertices(), 4u);
}

TEST_F(SkeletonPixelTest, SkinsComeAfterOrdinaryChildrenInBoneZOrder) {
    SkeletonNode* skeleton = SkeletonNode::create();
    skeleton->setPosition(32, 32);
    // The skeleton's own skin is an ordinary child, however high its z.
    skeleton->addChild(square(engine::Color4B(255, 0, 0, 255), 20), 10);
    BoneNode* outer = BoneNode::create();
    outer->setLocalZOrder(2);
    skeleton->addChild(outer);
    outer->addChild(square(engine::Color4B(0, 255, 0, 255), 16));
    BoneNode* inner = BoneNode::create();
    inner->setLocalZOrder(1);
    outer->addChild(inner);
    inner->addChild(square(engine::Color4B(0, 0, 255, 255), 12));

    // Bones are ordered by their own z, not by nesting: outer has 2 and its child inner has 1, so
    // green covers blue.
    EXPECT_EQ(at(frame(skeleton), 32, 32), (Rgb{0, 255, 0}));
    inner->setLocalZOrder(5);
    EXPECT_EQ(at(frame(skeleton), 32, 32), (Rgb{0, 0, 255}));
    // An invisible bone's skins, and those of the bones below it, are not drawn.
    outer->setVisible(false);
    EXPECT_EQ(at(frame(skeleton), 32, 32), (Rgb{255, 0, 0}));
}

TEST_F(SkeletonPixelTest, TheBatchGrowsInStepsOfAHundred) {
    struct Case {
        int bones;
        size_t capacity;
    };
    // 24 bones need 96 vertices and fit in 100. The 25th brings the need to exactly 100, and
    // growth is already expected there: 96 + 100 = 196. Each case uses a new skeleton, so no
    // capacity carries over.
    for (const Case& c : {Case{1, 100}, Case{24, 100}, Case{25, 196}, Case{30, 196}}) {
        SkeletonNode* skeleton = SkeletonNode::create();
        skeleton->setRackShown(true);
        for (int i = 0; i < c.bones; ++i) {
            skeleton->addChild(rackBone(float(i), 2.0f, engine::Color4F(1, 1, 1, 1), 4, 2));
        }
        frame(skeleton);
        EXPECT_EQ(skeleton->getBatchCapacity(), c.capacity) << c.bones << " bones";
        EXPECT_EQ(skeleton->getBatchedVertexCount(), 4 * c.bones);
        // Fewer bones later reuse the arrays.
        skeleton->getChildBones().at(0)->setVisible(false);
        frame(skeleton);
        EXPECT_EQ(skeleton->getBatchCapacity(), c.capacity);
    }
}

} // namespace
} // namespace timeline
} // namespace editor
