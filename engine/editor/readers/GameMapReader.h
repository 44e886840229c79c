#pragma once

// The reader of tile-map nodes: checks that every visible layer's tiles
// belong to the map's tilesets, then loads the map, or gives a plain node
// with an error label naming the layer that failed.

#include "engine/editor/readers/NodeReaderProtocol.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace engine {
class TMXMapInfo;
}

namespace editor {

class GameMapReader : public engine::Ref, public NodeReaderProtocol {
public:
    static GameMapReader* getInstance();
    static engine::Ref* createInstance();

    uint32_t createOptionsWithXml(const tinyxml2::XMLElement* element,
                                  flatbuffers::FlatBufferBuilder* builder) override;
    void setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* options) override;
    engine::Node* createNodeWithFlatBuffers(const flatbuffers::Table* options) override;

    // Whether every visible layer holds a tile of some tileset; layerName
    // receives the first layer that does not. A map without layers is not valid.
    static bool checkTiles(const engine::TMXMapInfo& mapInfo, std::string* layerName);
};

} // namespace editor
