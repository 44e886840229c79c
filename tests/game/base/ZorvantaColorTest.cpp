/*
 * Checks that the colour creators return autoreleased objects with the expected channels and that
 * conversion to four channels adds full opacity.
 */
#include "game/base/ZorvantaColor.h"

#include "engine/foundation/AutoreleasePool.h"

#include <gtest/gtest.h>

namespace {

TEST(ZorvantaColor, CreatorsGiveTheirColourOpaque) {
    const struct {
        const char* what;
        // A pointer to a static creator, which lets one loop run them all.
        ZorvantaColor* (*create)();
        engine::Color4B expected;
    } cases[] = {
        {"create", &ZorvantaColor::create, engine::Color4B(0, 0, 0, 255)},
        {"white", &ZorvantaColor::createWhite, engine::Color4B(255, 255, 255, 255)},
        {"black", &ZorvantaColor::createBlack, engine::Color4B(0, 0, 0, 255)},
        {"red", &ZorvantaColor::createRed, engine::Color4B(255, 0, 0, 255)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ZorvantaColor* colour = c.create();
        ASSERT_NE(colour, nullptr);
        EXPECT_EQ(colour->toColor4B(), c.expected);
        // Autoreleased: the frame's pool holds the only reference.
        EXPECT_EQ(colour->getReferenceCount(), 1u);
    }
    // Frees the colours; no pointer from the loop may be used afterwards.
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

// The conversion reads the public field at the time of the call: 12, 34, 56 gives 12, 34, 56, 255.
TEST(ZorvantaColor, ToColor4BKeepsAChangedColour) {
    ZorvantaColor* colour = ZorvantaColor::create();
    colour->colour = engine::Color3B(12, 34, 56);
    EXPECT_EQ(colour->toColor4B(), engine::Color4B(12, 34, 56, 255));
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

} // namespace
