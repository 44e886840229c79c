/*
 * Turns an editor project's XML text into the bytes of a FlatBuffers scene file. convertDocument
 * checks and parses the text, finds the first object element and has buildNodeTree write it and
 * its descendants, children before parents. Both work through one shared instance, whose builder
 * and sheet list the class readers also use. convertDocument therefore swaps in its own pair
 * before the walk and puts the former pair back after it.
 */
#include "engine/editor/SceneXmlSerializer.h"

#include "engine/editor/readers/ComAudioReader.h"
#include "engine/editor/SceneLoader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/editor/readers/SingleNodeReader.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"

#include <tinyxml2.h>

namespace editor {

namespace {

// Searches depth first in document order: an element itself, then everything below it, then its
// next sibling. A null element gives null, which covers childless elements and an empty document.
const tinyxml2::XMLElement* firstObjectData(const tinyxml2::XMLElement* element) {
    for (; element; element = element->NextSiblingElement()) {
        if (std::string(element->Name()) == "ObjectData") {
            return element;
        }
        if (const tinyxml2::XMLElement* found = firstObjectData(element->FirstChildElement())) {
            return found;
        }
    }
    return nullptr;
}

// The fallback stands in for a missing attribute; one that is present but empty is returned as
// empty.
std::string attributeOr(const tinyxml2::XMLElement* element, const char* name, const char* fallback) {
    const char* value = element->Attribute(name);
    return value ? value : fallback;
}

} // namespace

SceneXmlSerializer::SceneXmlSerializer() {
    // The loader registers every reader by name with the object factory; the
    // serializer finds them through it.
    engine::SceneLoader::getInstance();
}

// The instance is built on the first call, so the loader exists before anyone can use the
// serializer.
SceneXmlSerializer* SceneXmlSerializer::getInstance() {
    static SceneXmlSerializer serializer;
    return &serializer;
}

std::string SceneXmlSerializer::mapLegacyClassName(const std::string& className) {
    return engine::SceneLoader::getWidgetClassName(className);
}

uint32_t SceneXmlSerializer::buildNodeTree(const tinyxml2::XMLElement* element,
                                           const std::string& classType) {
    if (!builder || !element) {
        engine::log("project file: no builder to convert into");
        return 0;
    }
    // Cuts the suffix off: "SpriteObjectData" gives "Sprite", and a name without the suffix stays
    // whole.
    const size_t cut = classType.find("ObjectData");
    const std::string className = cut == std::string::npos ? classType : classType.substr(0, cut);

    uint32_t data = 0;
    if (className == "ProjectNode") {
        if (ProjectNodeReader* reader = ProjectNodeReader::getInstance()) {
            data = reader->createOptionsWithXml(element, builder);
        }
    } else if (className == "SimpleAudio") {
        data = ComAudioReader::getInstance()->createOptionsWithXml(element, builder);
    } else {
        engine::Ref* made =
            engine::SceneLoader::getInstance()->createReader(mapLegacyClassName(className) + "Reader");
        // A class without a matching reader leaves data at 0. Its record is still written, without
        // options, and its children are converted as usual.
        if (auto* reader = dynamic_cast<NodeReaderProtocol*>(made)) {
            data = reader->createOptionsWithXml(element, builder);
        }
    }
    flatbuffers::Offset<flat::OptionsWrapper> options;
    if (data != 0) {
        options = flat::CreateOptionsWrapper(*builder, flatbuffers::Offset<flat::OptionsData>(data));
    }

    std::vector<flatbuffers::Offset<flat::NodeTree>> children;
    if (const tinyxml2::XMLElement* list = element->FirstChildElement("Children")) {
        for (const tinyxml2::XMLElement* child = list->FirstChildElement(); child;
             child = child->NextSiblingElement()) {
            // A child without a "ctype" is converted as a plain "Node".
            children.emplace_back(buildNodeTree(child, attributeOr(child, "ctype", "NodeObjectData")));
        }
    }
    const std::string customClassName = attributeOr(element, "CustomClassName", "");

    // FlatBuffers cannot nest a string or vector inside a table being built, so these are finished
    // before CreateNodeTree begins. The name stored is the short class name, not the mapped one
    // used to find the reader.
    auto nameOffset = builder->CreateString(className);
    auto childOffsets = builder->CreateVector(children);
    auto customOffset = builder->CreateString(customClassName);
    return flat::CreateNodeTree(*builder, nameOffset, childOffsets, options, customOffset).o;
}

std::vector<uint8_t> SceneXmlSerializer::convertDocument(const std::string& xmlText) {
    // The XML parser and the conversion of the node tree recurse.
    if (!engine::xmlNestingAllowed("project file", "", xmlText.data(), xmlText.size())) {
        return {};
    }
    tinyxml2::XMLDocument document;
    if (document.Parse(xmlText.data(), xmlText.size()) != tinyxml2::XML_SUCCESS) {
        engine::log("project file refused: %s", document.ErrorStr());
        return {};
    }
    const tinyxml2::XMLElement* root = firstObjectData(document.RootElement());
    if (!root) {
        engine::log("project file refused: it holds no object element");
        return {};
    }
    SceneXmlSerializer* serializer = getInstance();
    flatbuffers::FlatBufferBuilder fileBuilder;
    // Conversions may nest (a reader converting a document); each keeps its
    // own builder and sheet list.
    flatbuffers::FlatBufferBuilder* outerBuilder = serializer->builder;
    std::vector<uint32_t> outerSheets;
    // Swapping with an empty list saves the outer sheets and starts this conversion with none.
    outerSheets.swap(serializer->spriteSheetNames);
    serializer->builder = &fileBuilder;

    flatbuffers::Offset<flat::NodeTree> tree(
        serializer->buildNodeTree(root, attributeOr(root, "ctype", "NodeObjectData")));
    std::vector<flatbuffers::Offset<flatbuffers::String>> sheets;
    for (uint32_t offset : serializer->spriteSheetNames) {
        sheets.emplace_back(offset);
    }
    // Written after the tree, because the readers add sheet names while it is being built.
    auto textures = fileBuilder.CreateVector(sheets);
    fileBuilder.Finish(flat::CreateSceneRoot(fileBuilder, textures, tree));

    serializer->builder = outerBuilder;
    serializer->spriteSheetNames.swap(outerSheets);
    // The bytes belong to fileBuilder, which ends with this call, so they are copied out.
    const uint8_t* bytes = fileBuilder.GetBufferPointer();
    return std::vector<uint8_t>(bytes, bytes + fileBuilder.GetSize());
}

} // namespace editor
