// Reads arbitrary bytes as tile-map XML, then walks what came out as a map
// node and its layers would: each layer's tileset is chosen from its cells,
// every cell is read and the tile rectangle of every drawable gid is cut,
// and every object group, object, point and property is looked up. No GL
// context is needed: the walk stops short of textures.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Value.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

volatile float sink;

// The tileset files that seeds name (fuzz/make_tmx_corpus.cpp): one of its
// own, and one that names another tileset file.
constexpr const char* kOutsideTileset =
    "<tileset name=\"outside\" tilewidth=\"16\" tileheight=\"16\" spacing=\"1\" margin=\"2\">"
    "<tileoffset x=\"3\" y=\"-2\"/><image source=\"outside.png\" width=\"70\" height=\"70\"/>"
    "<tile id=\"1\"><properties><property name=\"solid\" value=\"true\"/></properties></tile></tileset>";
constexpr const char* kChainedTileset = "<tileset source=\"outside.tsx\" firstgid=\"3\"/>";

// A scratch folder holding the tileset files that seeds name.
const std::string& folder() {
    static const std::string path = [] {
        char pattern[] = "/tmp/tmx-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        std::string dir = made ? made : "/tmp";
        std::ofstream(dir + "/outside.tsx") << kOutsideTileset;
        std::ofstream(dir + "/chained.tsx") << kChainedTileset;
        return dir;
    }();
    return path;
}

void touch(const engine::Value& value, float& sum, int depth = 0) {
    if (depth > 4) {
        return;
    }
    switch (value.getType()) {
    case engine::Value::Type::MAP:
        for (const auto& [key, inner] : value.asValueMap()) {
            sum += static_cast<float>(key.size());
            touch(inner, sum, depth + 1);
        }
        break;
    case engine::Value::Type::VECTOR:
        for (const engine::Value& inner : value.asValueVector()) {
            touch(inner, sum, depth + 1);
        }
        break;
    default:
        sum += static_cast<float>(value.asString().size()) + value.asFloat();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 16)) {
        return 0;
    }
    engine::Director::getInstance();
    engine::TMXMapInfo* info =
        engine::TMXMapInfo::createWithXML(std::string(reinterpret_cast<const char*>(data), size), folder());
    float sum = 0.0f;
    if (info) {
        for (engine::TMXLayerInfo* layer : info->getLayers()) {
            engine::TMXTilesetInfo* tileset = engine::TMXTiledMap::tilesetForLayer(layer, info);
            if (!tileset || !layer->_tiles) {
                continue;
            }
            // What the layer does once its texture is loaded.
            tileset->_imageSize = engine::Size(70, 70);
            const int64_t width = static_cast<int64_t>(layer->_layerSize.width);
            const int64_t height = static_cast<int64_t>(layer->_layerSize.height);
            for (int64_t y = 0; y < height; ++y) {
                for (int64_t x = 0; x < width; ++x) {
                    const uint32_t gid = layer->_tiles[y * width + x];
                    if (gid != 0 && static_cast<int64_t>(gid & engine::kTMXFlippedMask) >= tileset->_firstGid) {
                        const engine::Rect rect = tileset->getRectForGID(gid);
                        sum += rect.origin.x + rect.origin.y + rect.size.width;
                    }
                }
            }
            for (const auto& [key, value] : layer->_properties) {
                touch(value, sum);
            }
        }
        for (engine::TMXObjectGroup* group : info->getObjectGroups()) {
            for (const auto& [key, value] : group->getProperties()) {
                touch(group->getProperty(key), sum);
            }
            for (const engine::Value& object : group->getObjects()) {
                touch(group->getObject(object.asValueMap().count("name") ? object.asValueMap().at("name").asString()
                                                                         : std::string()),
                      sum);
                touch(object, sum);
            }
        }
        for (const auto& [gid, properties] : info->getTileProperties()) {
            touch(properties, sum);
        }
        touch(engine::Value(info->getProperties()), sum);
    }
    sink = sum;
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
