#include "engine/renderer/Texture2D.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

using engine::Texture2D;
using PF = Texture2D::PixelFormat;

TEST(Texture2DPixelFormats, MapHoldsTheFormatsGLTakesDirectly) {
    const auto& map = Texture2D::getPixelFormatInfoMap();
    EXPECT_EQ(map.size(), 13u);
    for (PF absent : {PF::NONE, PF::AUTO, PF::ETC, PF::S3TC_DXT1, PF::S3TC_DXT3, PF::S3TC_DXT5, PF::ATC_RGB,
                      PF::ATC_EXPLICIT_ALPHA, PF::ATC_INTERPOLATED_ALPHA}) {
        EXPECT_EQ(map.count(absent), 0u) << static_cast<int>(absent);
    }
    int compressed = 0;
    for (const auto& entry : map) {
        if (entry.second.compressed) {
            ++compressed;
            EXPECT_EQ(entry.second.format, 0xFFFFFFFFu);
        }
    }
    EXPECT_EQ(compressed, 4);
    EXPECT_FALSE(map.at(PF::A8).alpha);
    EXPECT_TRUE(map.at(PF::AI88).alpha);
    EXPECT_EQ(map.at(PF::BGRA8888).internalFormat, 0x80E1u);
}

TEST(Texture2DPixelFormats, LookupOfAFormatWithoutEntryThrows) {
    const auto& map = Texture2D::getPixelFormatInfoMap();
    EXPECT_EQ(Texture2D::pixelFormatInfoAt(map, PF::RGB888).bpp, 24);
    try {
        Texture2D::pixelFormatInfoAt(map, PF::ETC);
        FAIL() << "no exception";
    } catch (const std::out_of_range& e) {
        EXPECT_EQ(std::string(e.what()), "map::at:  key not found");
    }
}
