/*
 * Stores a game map's file reference in a flat table and turns that table back into a node.
 * Loading parses the map description first, runs checkTiles on it, and builds the tiled map only
 * if that passes. The other outcomes are a plain node when there is no map to load, and a node
 * with a label naming the layer that failed. On all three routes the common node options are
 * applied through setPropsWithFlatBuffers.
 */
#include "engine/editor/readers/GameMapReader.h"

#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/editor/readers/ResourceReferences.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/platform/FileUtils.h"
#include "engine/text/Label.h"
#include "engine/tilemap/TMXMapInfo.h"
#include "engine/tilemap/TMXTiledMap.h"

#include <tinyxml2.h>

#include <cstdio>

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("GameMapReader", &GameMapReader::createInstance);

constexpr uint32_t kGidMask = 0x1FFFFFFFu; // the gid without its three flip bits

// Whether the layer holds a non-empty tile of the tileset.
bool layerUsesTileset(const engine::TMXLayerInfo& layer, const engine::TMXTilesetInfo& tileset) {
    // A layer without tile data counts as using no tileset.
    if (!layer._tiles) {
        return false;
    }
    const float width = layer._layerSize.width;
    const float height = layer._layerSize.height;
    for (float y = 0.0f; y < height; y += 1.0f) {
        for (float x = 0.0f; x < width; x += 1.0f) {
            // Tiles are stored row by row: in a layer 10 wide, x = 3 and y = 2 gives index 23.
            const uint32_t gid = layer._tiles[int(x + y * width)];
            // The flip bits are masked off before comparing, so 0x80000005 is compared as 5. Only
            // the lower bound is tested: with tilesets starting at 1 and 101, gid 50 matches the
            // first alone and gid 150 matches both.
            if (gid != 0 && (gid & kGidMask) >= uint32_t(tileset._firstGid)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace

GameMapReader* GameMapReader::getInstance() {
    return readerInstance<GameMapReader>();
}

engine::Ref* GameMapReader::createInstance() {
    return getInstance();
}

uint32_t GameMapReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                             flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    flatbuffers::Offset<flat::NodeOptions> common(nodeReader ? nodeReader->createOptionsWithXml(element, builder)
                                                             : 0);
    std::string path;
    std::string plist;
    // Only the first FileData element is read; a missing element or attribute leaves the string
    // empty.
    if (const tinyxml2::XMLElement* file = element ? element->FirstChildElement("FileData") : nullptr) {
        if (const char* value = file->Attribute("Path")) {
            path = value;
        }
        if (const char* value = file->Attribute("Plist")) {
            plist = value;
        }
    }
    auto pathString = builder->CreateString(path);
    auto plistString = builder->CreateString(plist);
    auto fileData = flat::CreateFileData(*builder, pathString, plistString, 0);
    return flat::CreateGameMapOptions(*builder, common, fileData).o;
}

void GameMapReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::GameMapOptions>(table, "GameMapReader");
    NodeReader* nodeReader = NodeReader::getInstance();
    // Both the verified table and the NodeReader are needed; without either, the node keeps its
    // current properties.
    if (!options || !nodeReader) {
        return;
    }
    nodeReader->setPropsWithFlatBuffers(node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
}

// Returns true when every visible layer has a tile that matches some tileset. The first visible
// layer without one ends the check and has its name stored in layerName, if given; a layer of
// nothing but empty tiles fails this way too. A map with no layers also returns false, but leaves
// layerName unchanged.
bool GameMapReader::checkTiles(const engine::TMXMapInfo& mapInfo, std::string* layerName) {
    bool valid = false;
    const auto& tilesets = mapInfo.getTilesets();
    for (const engine::TMXLayerInfo* layer : mapInfo.getLayers()) {
        if (!layer->_visible) {
            // Hidden layers pass without their tiles being looked at.
            valid = true;
            continue;
        }
        valid = false;
        // The index is signed so that the loop can end at -1; with no tilesets it starts there and
        // the body never runs.
        for (ssize_t i = tilesets.size() - 1; i >= 0; --i) {
            const engine::TMXTilesetInfo* tileset = tilesets.at(i);
            if (tileset && layerUsesTileset(*layer, *tileset)) {
                valid = true;
            }
        }
        if (!valid) {
            if (layerName) {
                *layerName = layer->_name;
            }
            return false;
        }
    }
    return valid;
}

engine::Node* GameMapReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::GameMapOptions>(table, "GameMapReader");
    const auto* file = options ? options->fileData() : nullptr;
    const std::string path = file ? text(file->path()) : std::string();
    // A path from the file may not lead out of the resource folders.
    const std::string fullPath = confinedFilePath(path);
    engine::TMXMapInfo* mapInfo = nullptr;
    // The map is parsed only for a type 0 reference whose confined path is non-empty and exists.
    // Otherwise mapInfo stays null and the plain node below is returned.
    if (file && file->resourceType() == 0 && !fullPath.empty() &&
        engine::FileUtils::getInstance()->isFileExist(fullPath)) {
        mapInfo = engine::TMXMapInfo::create(fullPath);
    }
    if (!mapInfo) {
        // No map to show, as for a missing file: the node with its options.
        engine::Node* node = engine::Node::create();
        if (node) {
            setPropsWithFlatBuffers(node, table);
        }
        return node;
    }

    std::string layerName;
    if (!checkTiles(*mapInfo, &layerName)) {
        engine::Node* node = engine::Node::create();
        engine::Label* label = engine::Label::create();
        // If only the label could not be made, the node is returned without its options; if the
        // node is missing, the result is null.
        if (!node || !label) {
            return node;
        }
        setPropsWithFlatBuffers(node, table);
        char message[512];
        // A long layer name is cut to fit: snprintf writes at most 511 characters and the
        // terminator.
        std::snprintf(message, sizeof(message), "Some error of gid are in TMX Layer '%s'", layerName.c_str());
        label->setString(message);
        // Comes after the options so that a scale stored in the table does not shrink or enlarge
        // the message.
        node->setScale(1.0f);
        node->addChild(label);
        return node;
    }

    // Built from the path again; mapInfo served only for the check.
    engine::TMXTiledMap* map = engine::TMXTiledMap::create(fullPath);
    if (map) {
        // The map keeps its own size whatever the options say.
        const engine::Size size = map->getContentSize();
        setPropsWithFlatBuffers(map, table);
        map->setContentSize(size);
    }
    return map;
}

} // namespace editor
