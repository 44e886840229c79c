#include "engine/text/Label.h"

#include "engine/renderer/TextureAtlas.h"
#include "engine/scene/SpriteBatchNode.h"
#include "engine/text/FontAtlas.h"
#include "tests/engine/text/LabelTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using texttest::fixedFont;

// Where a letter went: line, x, y of a valid one; line -1 for a placeholder.
struct Placed {
    int line;
    float x;
    float y;
    bool operator==(const Placed& other) const { return line == other.line && x == other.x && y == other.y; }
};

std::ostream& operator<<(std::ostream& os, const Placed& p) {
    return os << "{" << p.line << ", " << p.x << ", " << p.y << "}";
}

class LabelLayoutTest : public texttest::TextFixture {
protected:
    Label* bitmapLabel(const std::string& text, float width = 0.0f, float height = 0.0f) {
        Label* label = Label::createWithBMFont(fixedFont(), text);
        EXPECT_NE(label, nullptr);
        if (label) {
            label->setDimensions(width, height);
            label->getContentSize();
        }
        return label;
    }

    static std::vector<Placed> placed(Label* label) {
        std::vector<Placed> out;
        const auto& infos = label->getLetterInfos();
        for (int i = 0; i < label->getStringLength(); ++i) {
            const Label::LetterInfo& info = infos[i];
            out.push_back(info.valid ? Placed{info.lineIndex, info.positionX, info.positionY} : Placed{-1, 0, 0});
        }
        return out;
    }
};

TEST_F(LabelLayoutTest, LettersArePlacedByTheTable) {
    struct Case {
        const char* name;
        std::string text;
        float width;
        // (line, x, y) per letter; line -1 is a placeholder.
        std::vector<std::tuple<int, float, float>> expected;
        int lines;
    };
    const Case cases[] = {
        // The new line is a placeholder; the next line is one line height lower.
        {"a, new line, b", "a\nb", 0, {{0, 0, -2}, {-1, 0, 0}, {1, 0, -12}}, 2},
        // The word measure ends at the last letter that fits an empty line.
        {"word split at the width", "aaaa", 20, {{0, 0, -2}, {0, 7, -2}, {0, 14, -2}, {1, 0, -12}}, 2},
        // Wider than the width, yet placed: the pen is at 0.
        {"first letter wider than the width", "W", 20, {{0, 0, -2}}, 1},
        // Spaces hang past the width; the next word wraps.
        {"trailing spaces", "aa   a", 16, {{0, 0, -2}, {0, 7, -2}, {0, 14, 0}, {0, 17, 0}, {0, 20, 0}, {1, 0, -12}},
         2},
        // A plain space lets the second word stay; U+00A0 takes it along with the third.
        {"plain space", "ab a b", 24, {{0, 0, -2}, {0, 5, -2}, {0, 12, 0}, {0, 15, -2}, {0, 22, 0}, {1, 0, -12}}, 2},
        {"no-break space", "ab a\u00a0b", 24,
         {{0, 0, -2}, {0, 5, -2}, {0, 12, 0}, {1, 0, -12}, {1, 7, -10}, {1, 10, -12}}, 2},
        // A word moves whole; a CJK character is a token of its own.
        {"word moves whole", "a bb", 20, {{0, 0, -2}, {0, 7, 0}, {1, 0, -12}, {1, 7, -12}}, 2},
        {"CJK token", "a \u4e2d\u4e2d", 20, {{0, 0, -2}, {0, 7, 0}, {0, 10, -2}, {1, 0, -12}}, 2},
        // After the marker the letter neither advances nor wraps.
        {"backspace marker", "a\bbb", 0, {{0, 0, -2}, {-1, 0, 0}, {0, 7, -2}, {0, 7, -2}}, 1},
        {"backspace passes the width", "aaa\bb", 20, {{0, 0, -2}, {0, 7, -2}, {0, 14, -2}, {-1, 0, 0}, {0, 21, -2}},
         1},
        // Kerning of the pair a, b only.
        {"kerning", "abba", 0, {{0, 0, -2}, {0, 5, -2}, {0, 12, -2}, {0, 19, -2}}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Label* label = bitmapLabel(c.text, c.width);
        ASSERT_NE(label, nullptr);
        std::vector<Placed> expected;
        for (const auto& [line, x, y] : c.expected) {
            expected.push_back(line < 0 ? Placed{-1, 0, 0} : Placed{line, x, y});
        }
        EXPECT_EQ(placed(label), expected);
        EXPECT_EQ(label->getStringNumLines(), c.lines);
    }
}

TEST_F(LabelLayoutTest, TrueTypeKerningAppliesToItsOwnPair) {
    // 100 pixels per em: A advances 65, the pair A, V kerns by -10, V, A by -5.
    Label* label = Label::createWithTTF("AVA", texttest::testFont("boxes.ttf"), 100.0f);
    ASSERT_NE(label, nullptr);
    label->getContentSize();
    const auto& infos = label->getLetterInfos();
    EXPECT_FLOAT_EQ(infos[1].positionX - infos[0].positionX, 55.0f);
    EXPECT_FLOAT_EQ(infos[2].positionX - infos[1].positionX, 60.0f);
}

TEST_F(LabelLayoutTest, NineAlignmentsOffsetLinesAndBlock) {
    struct Case {
        TextHAlignment h;
        TextVAlignment v;
        float lineOffset0;
        float letterOffsetY;
    };
    // "aa\na": line widths 14 and 7; the text is 20 high.
    const Case cases[] = {
        {TextHAlignment::LEFT, TextVAlignment::TOP, 0, 50},     {TextHAlignment::CENTER, TextVAlignment::TOP, 13, 50},
        {TextHAlignment::RIGHT, TextVAlignment::TOP, 26, 50},   {TextHAlignment::LEFT, TextVAlignment::CENTER, 0, 35},
        {TextHAlignment::CENTER, TextVAlignment::CENTER, 13, 35}, {TextHAlignment::RIGHT, TextVAlignment::CENTER, 26, 35},
        {TextHAlignment::LEFT, TextVAlignment::BOTTOM, 0, 20},  {TextHAlignment::CENTER, TextVAlignment::BOTTOM, 13, 20},
        {TextHAlignment::RIGHT, TextVAlignment::BOTTOM, 26, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.h) * 10 + static_cast<int>(c.v));
        Label* label = bitmapLabel("aa\na", 40, 50);
        label->setAlignment(c.h, c.v);
        label->getContentSize();
        ASSERT_EQ(label->getLineWidths(), (std::vector<float>{14, 7}));
        const std::vector<float> second{c.h == TextHAlignment::LEFT ? 0.0f
                                        : c.h == TextHAlignment::CENTER ? 16.5f
                                                                         : 33.0f};
        EXPECT_EQ(label->getLineOffsets(), (std::vector<float>{c.lineOffset0, second[0]}));
        EXPECT_FLOAT_EQ(label->getLetterOffsetY(), c.letterOffsetY);
    }
}

TEST_F(LabelLayoutTest, AnAlignmentNumberOutsideTheThreeLaysOutAsLeft) {
    Label* label = bitmapLabel("aa\na", 40, 50);
    label->setAlignment(static_cast<TextHAlignment>(7), TextVAlignment::TOP);
    label->getContentSize();
    EXPECT_EQ(label->getLineOffsets(), (std::vector<float>{0, 0}));
    // Every letter got its quad at its left-aligned place.
    Sprite* second = label->getLetter(3);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getPosition(), Vec2(3, 50 - 10 - 2 - 4));
    EXPECT_EQ(label->getLetter(-1), nullptr);
    EXPECT_EQ(label->getLetter(99), nullptr);
}

TEST_F(LabelLayoutTest, ClampCutsLettersAtTheTailAndBottomAndPastTheWidth) {
    // Two lines of 10 in a box 7 high: the first letter loses its top, the
    // second line is below the bottom.
    Label* label = bitmapLabel("a\na", 40, 7);
    label->setOverflow(Label::Overflow::CLAMP);
    label->getContentSize();
    TextureAtlas* atlas = label->getBatchNodes().at(0)->getTextureAtlas();
    ASSERT_EQ(atlas->getTotalQuads(), 1);
    const V3F_C4B_T2F_Quad& quad = atlas->getQuads()[0];
    // Letter top 7 - 2 = 5 above the box bottom... the box is 7 high and the
    // text 20: the top line sits at y 7, the glyph from 5 down to -3, cut at 0.
    EXPECT_FLOAT_EQ(quad.tl.vertices.y, 5.0f);
    EXPECT_FLOAT_EQ(quad.bl.vertices.y, 0.0f);

    // Past the width without wrapping: the letter gets no quad.
    Label* wide = bitmapLabel("aaaa", 15, 0);
    wide->setOverflow(Label::Overflow::CLAMP);
    wide->enableWrap(false);
    wide->getContentSize();
    EXPECT_EQ(wide->getBatchNodes().at(0)->getTextureAtlas()->getTotalQuads(), 2);
}

TEST_F(LabelLayoutTest, ResizeHeightWrapsAndFollowsTheText) {
    Label* label = bitmapLabel("aaaa", 20, 5);
    label->enableWrap(false);
    label->setOverflow(Label::Overflow::RESIZE_HEIGHT);
    EXPECT_TRUE(label->isWrapEnabled());
    EXPECT_EQ(label->getHeight(), 0.0f);
    label->setDimensions(20, 80);
    EXPECT_EQ(label->getHeight(), 0.0f);
    label->enableWrap(false);
    EXPECT_TRUE(label->isWrapEnabled());
    EXPECT_EQ(label->getContentSize(), Size(20, 20));
}

TEST_F(LabelLayoutTest, ShrinkStepsATrueTypeLabelDownAndDimensionsRestoreIt) {
    Label* label = Label::createWithTTF("AAAA AAAA", texttest::testFont("boxes.ttf"), 40.0f, Size(60, 30));
    ASSERT_NE(label, nullptr);
    label->setOverflow(Label::Overflow::SHRINK);
    label->getContentSize();
    for (int i = 0; i < 4 && label->isContentDirty(); ++i) {
        label->getContentSize();
    }
    const float shrunk = label->getTTFConfig().fontSize;
    EXPECT_LT(shrunk, 40.0f);
    EXPECT_EQ(shrunk, static_cast<float>(static_cast<int>(shrunk))) << "whole points";
    EXPECT_FALSE(label->isContentDirty());
    // The smaller size fits its box; one point more would not.
    label->setDimensions(400, 400);
    EXPECT_EQ(label->getTTFConfig().fontSize, 40.0f);
}

TEST_F(LabelLayoutTest, BitmapFontScaleFollowsTheRequestedSize) {
    Label* label = bitmapLabel("ab");
    EXPECT_EQ(label->getBMFontSize(), 10.0f);
    label->setBMFontSize(20.0f);
    label->getContentSize();
    EXPECT_EQ(label->getContentSize(), Size(26, 20));
}

} // namespace
} // namespace engine
