#pragma once

// Shared by the sprite-frame and sprite-frame-cache tests: an off-screen GL
// context with a fresh director whose resource folder is a scratch tree, and
// helpers that write small PNG images and property lists into that tree.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/PropertyList.h"
#include "engine/shell/linux/PngWriter.h"
#include "engine/renderer/GLStateCache.h"
#include "engine/renderer/TextureCache.h"

#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/GLContext.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace sheettest {

using Pixel = std::function<uint32_t(int x, int y)>; // 0xRRGGBBAA

// RGBA bytes of a width x height image, rows from the top.
inline std::vector<uint8_t> rgbaPixels(int width, int height, const Pixel& pixel) {
    std::vector<uint8_t> rgba;
    rgba.reserve(static_cast<size_t>(width) * height * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            rgba.insert(rgba.end(), {uint8_t(p >> 24), uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
        }
    }
    return rgba;
}

inline ValueMap dict(std::initializer_list<std::pair<const std::string, Value>> entries) {
    return ValueMap(entries);
}

inline ValueVector list(std::initializer_list<Value> values) {
    return ValueVector(values);
}

// A fresh director on an off-screen context; relative names resolve in the
// scratch tree's resource folder.
class SheetFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ENGINE_REQUIRE_GL_CONTEXT(gl);
        Configuration::getInstance()->gatherGPUInfo();
        GLStateCache::invalidateStateCache();
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
        director = Director::getInstance();
        textureCache = director->getTextureCache();
        ASSERT_NE(textureCache, nullptr);
    }

    void TearDown() override {
        PoolManager::getInstance()->getCurrentPool()->clear();
        if (Director* current = Director::getInstanceIfExists()) {
            current->purgeDirector();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath("");
        Configuration::destroyInstance();
    }

    // Writes a PNG under the resource folder and returns its absolute path.
    std::string writePng(const std::string& relative, int width, int height, const Pixel& pixel) {
        const auto slash = relative.find_last_of('/');
        if (slash != std::string::npos) {
            tree.makeDir("res/" + relative.substr(0, slash));
        }
        const std::vector<uint8_t> rgba = rgbaPixels(width, height, pixel);
        const std::string full = tree.resources() + relative;
        EXPECT_TRUE(writePNG(full, rgba.data(), rgba.size(), width, height)) << full;
        return full;
    }

    // A plain opaque PNG.
    std::string writePng(const std::string& relative, int width = 64, int height = 64) {
        return writePng(relative, width, height, [](int, int) { return 0x808080ffu; });
    }

    // Writes a property list under the resource folder and returns its absolute path.
    std::string writePlist(const std::string& relative, const ValueMap& root) {
        std::string xml;
        EXPECT_TRUE(PropertyList::writeXml(root, &xml));
        return tree.writeFile("res/" + relative, xml);
    }

    testsupport::GLContext gl{16, 16};
    testsupport::ScratchTree tree;
    Director* director = nullptr;
    TextureCache* textureCache = nullptr;
};

} // namespace sheettest
} // namespace engine
