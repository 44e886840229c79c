#include "engine/text/FontAtlasCache.h"

#include "engine/events/EventCustom.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerCustom.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/text/FontAtlas.h"
#include "engine/text/FontFreeType.h"
#include "engine/text/TTFConfig.h"
#include "tests/engine/text/TextTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

using texttest::testFont;

class FontAtlasCacheTest : public texttest::TextFixture {
protected:
    static FontAtlas* ttf(float size, int outline = 0, bool distanceField = false,
                          const std::string& path = testFont("boxes.ttf")) {
        TTFConfig config(path, size, GlyphCollectionDynamic, nullptr, distanceField, outline);
        return FontAtlasCache::getFontAtlasTTF(&config, path);
    }

    // A 64 x 64 white picture in a temporary folder.
    static std::string writeGrid(const char* name) {
        const std::string path = ::testing::TempDir() + name;
        const std::vector<uint8_t> pixels(64 * 64 * 4, 255);
        EXPECT_TRUE(writePNG(path, pixels.data(), pixels.size(), 64, 64));
        return path;
    }
};

TEST_F(FontAtlasCacheTest, LabelsOfOneFontSizeAndStyleShareAnAtlas) {
    FontAtlas* base = ttf(24.0f);
    ASSERT_NE(base, nullptr);
    struct Case {
        const char* label;
        FontAtlas* atlas;
        bool shared;
    };
    const std::vector<Case> cases = {
        {"the same configuration", ttf(24.0f), true},
        {"a size that prints the same with two decimals", ttf(24.001f), true},
        {"another size", ttf(25.0f), false},
        {"an outline", ttf(24.0f, 2), false},
        {"a distance field", ttf(24.0f, 0, true), false},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.atlas, nullptr) << c.label;
        EXPECT_EQ(c.atlas == base, c.shared) << c.label;
    }
    // A distance field with an outline is the outlined atlas, without the field.
    FontAtlas* outlined = ttf(24.0f, 2);
    EXPECT_EQ(ttf(24.0f, 2, true), outlined);
    EXPECT_FALSE(static_cast<FontFreeType*>(outlined->getFont())->isDistanceFieldEnabled());
    EXPECT_TRUE(static_cast<FontFreeType*>(ttf(24.0f, 0, true)->getFont())->isDistanceFieldEnabled());
}

TEST_F(FontAtlasCacheTest, NamesThatMapToOneFileShareAnAtlas) {
    ValueMap lookup;
    lookup["alias.ttf"] = Value(testFont("boxes.ttf"));
    FileUtils::getInstance()->setFilenameLookupDictionary(lookup);
    EXPECT_EQ(ttf(24.0f, 0, false, "alias.ttf"), ttf(24.0f));
    FileUtils::getInstance()->setFilenameLookupDictionary(ValueMap());
}

// The game sets the font of a language its other faces cannot show.
TEST_F(FontAtlasCacheTest, AStandInFontAnswersEveryTrueTypeRequest) {
    const std::string named = testFont("boxes.ttf");
    const std::string standIn = testFont("macroman.ttf");
    const auto fontFileOf = [](FontAtlas* atlas) {
        auto* font = atlas ? dynamic_cast<FontFreeType*>(atlas->getFont()) : nullptr;
        return font ? font->getFontName() : std::string("(no atlas)");
    };
    struct Case {
        const char* label;
        std::string standIn;
        std::string drawnWith;
    };
    const std::vector<Case> cases = {
        {"no stand-in", "", named},
        {"a stand-in", standIn, standIn},
        {"a stand-in that cannot be opened", ::testing::TempDir() + "no-such-font.ttf", named},
        {"no stand-in again", "", named},
    };
    for (const Case& c : cases) {
        FontAtlasCache::setStandInFont(c.standIn);
        EXPECT_EQ(FontAtlasCache::getStandInFont(), c.standIn) << c.label;
        EXPECT_EQ(fontFileOf(ttf(24.0f)), c.drawnWith) << c.label;
        EXPECT_EQ(fontFileOf(ttf(24.0f, 2)), c.drawnWith) << c.label << ", outlined";
    }
    // Every file asked for shares the stand-in's atlas of the size and style.
    FontAtlasCache::setStandInFont(standIn);
    EXPECT_EQ(ttf(24.0f, 0, false, testFont("gb2312.ttf")), ttf(24.0f));
    FontAtlasCache::setStandInFont("");
}

TEST_F(FontAtlasCacheTest, FontsThatCannotBeOpenedGiveNoAtlas) {
    EXPECT_EQ(ttf(24.0f, 0, false, ::testing::TempDir() + "no-such-font.ttf"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasTTF(nullptr, testFont("boxes.ttf")), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(::testing::TempDir() + "no-such-font.fnt"), nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(::testing::TempDir() + "no-such-map.plist"), nullptr);
}

TEST_F(FontAtlasCacheTest, EachUserHoldsOneReferenceAndGivesItBack) {
    FontAtlas* atlas = ttf(24.0f);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getReferenceCount(), 1u); // the table's
    // Two labels take it, one on a miss and one on a hit: one reference each.
    atlas->retain();
    ASSERT_EQ(ttf(24.0f), atlas);
    atlas->retain();
    EXPECT_EQ(atlas->getReferenceCount(), 3u);

    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(atlas));
    EXPECT_EQ(atlas->getReferenceCount(), 1u);
    // Still cached for the next label.
    EXPECT_EQ(ttf(24.0f), atlas);
    EXPECT_FALSE(FontAtlasCache::releaseFontAtlas(nullptr));
}

TEST_F(FontAtlasCacheTest, PurgeTellsTheLabelsOfAtlasesInUseAndLetsEveryAtlasGo) {
    // A stand-in for a label: it takes an atlas, gives it back on the purge
    // event and takes a fresh one on the reset event.
    struct Holder {
        FontAtlas* atlas = nullptr;
        float size = 0.0f;
        std::vector<std::pair<std::string, void*>> events;
        unsigned int countAfterGivingBack = 0;
    };
    Holder holder;
    holder.size = 24.0f;
    holder.atlas = ttf(holder.size);
    ASSERT_NE(holder.atlas, nullptr);
    holder.atlas->retain();
    FontAtlas* unused = ttf(30.0f);
    ASSERT_NE(unused, nullptr);
    FontAtlas* old = holder.atlas;

    EventDispatcher* dispatcher = director->getEventDispatcher();
    // Without a view the director keeps its dispatcher off.
    dispatcher->setEnabled(true);
    auto* purge = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom* event) {
        holder.events.emplace_back(FontAtlas::CMD_PURGE_FONTATLAS, event->getUserData());
        if (event->getUserData() == holder.atlas) {
            FontAtlasCache::releaseFontAtlas(holder.atlas);
            // Only the purge holds it now (the table's reference and its
            // own, for the length of the announcement); then it dies.
            holder.countAfterGivingBack = holder.atlas->getReferenceCount();
        }
    });
    auto* reset = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS, [&](EventCustom* event) {
        holder.events.emplace_back(FontAtlas::CMD_RESET_FONTATLAS, event->getUserData());
        if (event->getUserData() == holder.atlas) {
            holder.atlas = ttf(holder.size);
            ASSERT_NE(holder.atlas, nullptr);
            holder.atlas->retain();
        }
    });
    dispatcher->addEventListenerWithFixedPriority(purge, 1);
    dispatcher->addEventListenerWithFixedPriority(reset, 2);

    FontAtlasCache::purgeCachedData();

    // Events only for the atlas a label holds, purge first.
    const std::vector<std::pair<std::string, void*>> expected = {
        {FontAtlas::CMD_PURGE_FONTATLAS, old},
        {FontAtlas::CMD_RESET_FONTATLAS, old},
    };
    EXPECT_EQ(holder.events, expected);
    EXPECT_EQ(holder.countAfterGivingBack, 2u);
    // The label's new atlas is fresh, and it is the one the table lists now.
    ASSERT_NE(holder.atlas, nullptr);
    EXPECT_EQ(holder.atlas->getReferenceCount(), 2u);
    EXPECT_EQ(ttf(holder.size), holder.atlas);
    EXPECT_TRUE(FontAtlasCache::releaseFontAtlas(holder.atlas));

    dispatcher->removeEventListener(purge);
    dispatcher->removeEventListener(reset);
}

TEST_F(FontAtlasCacheTest, TheDirectorsResetLetsEveryCachedAtlasGo) {
    // Atlases a label still holds, of each kind of font.
    FontAtlas* ttfAtlas = ttf(24.0f);
    FontAtlas* fntAtlas = FontAtlasCache::getFontAtlasFNT(texttest::demoAsset("demo-font.fnt"));
    ASSERT_NE(ttfAtlas, nullptr);
    ASSERT_NE(fntAtlas, nullptr);
    for (FontAtlas* atlas : {ttfAtlas, fntAtlas}) {
        atlas->retain();
        EXPECT_EQ(atlas->getReferenceCount(), 2u);
    }

    director->reset();

    // The table let go of them: only the label's reference is left, and the
    // next request makes a fresh atlas.
    EXPECT_EQ(ttfAtlas->getReferenceCount(), 1u);
    EXPECT_EQ(fntAtlas->getReferenceCount(), 1u);
    FontAtlas* fresh = ttf(24.0f);
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, ttfAtlas);
    ttfAtlas->release();
    fntAtlas->release();
}

TEST_F(FontAtlasCacheTest, BitmapFontsAndCharacterMapsAreSharedByTheirKeys) {
    const std::string font = texttest::demoAsset("demo-font.fnt");
    FontAtlas* fnt = FontAtlasCache::getFontAtlasFNT(font);
    ASSERT_NE(fnt, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasFNT(font), fnt);
    FontAtlas* shifted = FontAtlasCache::getFontAtlasFNT(font, Vec2(4.0f, 0.0f));
    ASSERT_NE(shifted, nullptr);
    EXPECT_NE(shifted, fnt);

    const std::string image = writeGrid("cache-grid.png");
    FontAtlas* byFile = FontAtlasCache::getFontAtlasCharMap(image, 16, 32, 48);
    ASSERT_NE(byFile, nullptr);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(image, 16, 32, 48), byFile);
    EXPECT_NE(FontAtlasCache::getFontAtlasCharMap(image, 16, 32, 65), byFile);

    Texture2D* texture = byFile->getTexture(0);
    FontAtlas* byTexture = FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, 48);
    ASSERT_NE(byTexture, nullptr);
    EXPECT_NE(byTexture, byFile);
    EXPECT_EQ(FontAtlasCache::getFontAtlasCharMap(texture, 16, 32, 48), byTexture);
    EXPECT_NE(FontAtlasCache::getFontAtlasCharMap(texture, 8, 32, 48), byTexture);

    // Held only by the table: a purge sends nothing and drops them.
    int events = 0;
    director->getEventDispatcher()->setEnabled(true);
    auto* listener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS, [&](EventCustom*) { ++events; });
    director->getEventDispatcher()->addEventListenerWithFixedPriority(listener, 1);
    FontAtlasCache::purgeCachedData();
    EXPECT_EQ(events, 0);
    director->getEventDispatcher()->removeEventListener(listener);
}

} // namespace
} // namespace engine
