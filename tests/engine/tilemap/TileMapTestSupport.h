#pragma once

// Tile-map tests read maps that the map writer makes into a scratch resource
// folder, with a fresh director (its content scale is read while objects are
// converted).

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/platform/FileUtils.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tools/tilemap/TileMapWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace tilemaptest {

namespace tmw = tilemapwriter;

// The scratch tree's resource folder becomes the engine's for the test.
class ScratchResources {
public:
    ScratchResources() {
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
    }
    ~ScratchResources() {
        FileUtils::setResourceRootPath("");
        FileUtils::destroyInstance();
        TMXMapInfo::setWritableFolderMapsAllowed(false);
    }

    // Writes a file below the resource folder and returns its absolute path.
    std::string write(const std::string& relative, const std::string& text) const {
        return tree.writeFile("res/" + relative, text);
    }
    std::string resources() const { return tree.path("res"); }
    // Writes the tileset's drawn image under its own name.
    void writeImage(const tmw::Tileset& tileset, const std::string& folder = "") const {
        tree.makeDir("res/" + folder);
        ASSERT_TRUE(tmw::writePng(tree.path("res/" + folder + tileset.image), tmw::drawTileset(tileset)));
    }

    testsupport::ScratchTree tree;
};

// A map of one tileset and one layer of the given gids.
inline tmw::Map oneLayerMap(int width, int height, const std::vector<uint32_t>& gids,
                            tmw::Encoding encoding = tmw::Encoding::Base64Zlib) {
    tmw::Map map;
    map.width = width;
    map.height = height;
    map.tilesets.push_back(tmw::Tileset());
    tmw::Layer layer;
    layer.width = width;
    layer.height = height;
    layer.gids = gids;
    layer.encoding = encoding;
    map.layers.push_back(layer);
    return map;
}

// The layer's gids, or an empty list when it has no tile array.
inline std::vector<uint32_t> gidsOf(const TMXLayerInfo* layer) {
    if (!layer || !layer->_tiles) {
        return {};
    }
    return std::vector<uint32_t>(layer->_tiles, layer->_tiles + layer->getCellCount());
}

class DirectorScope {
public:
    DirectorScope() { director = Director::getInstance(); }
    ~DirectorScope() {
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }
    Director* director = nullptr;
};

} // namespace tilemaptest
} // namespace engine
