#pragma once

// Converts editor project files (XML) into scene-file tables: each object
// element becomes a node record whose options table the reader of the
// element's class builds, with the record's children in document order. The
// readers append the sprite sheets the document refers to. Project files are
// outside input: one that does not parse gives no table and a log line.
// Main thread only: the serializer and its current builder are shared state.
// Depends on the loader (for the readers by name) and the readers.

#include <cstdint>
#include <string>
#include <vector>

namespace flatbuffers {
class FlatBufferBuilder;
}
namespace tinyxml2 {
class XMLElement;
}

namespace editor {

class SceneXmlSerializer {
public:
    static SceneXmlSerializer* getInstance();

    // The sprite sheets the readers met, as string offsets in the current
    // builder (so they belong to one conversion).
    std::vector<uint32_t> spriteSheetNames;

    // The builder buildNodeTree writes into; set by the caller converting a
    // document (convertDocument does).
    flatbuffers::FlatBufferBuilder* builder = nullptr;

    // The node record of one object element, of that class type ("...ObjectData").
    uint32_t buildNodeTree(const tinyxml2::XMLElement* element, const std::string& classType);

    // The current class name of an older editor class name.
    static std::string mapLegacyClassName(const std::string& className);

    // A whole project file converted into a scene file: the document's first
    // "ObjectData" element is the root record, and the sprite sheets the
    // conversion met are the file's sheet list. Empty (with a log line) when
    // the text is no XML document, nests deeper than the engine's limit
    // (engine/foundation/NestingLimit.h) or has no object element.
    static std::vector<uint8_t> convertDocument(const std::string& xmlText);

private:
    SceneXmlSerializer();
};

} // namespace editor
