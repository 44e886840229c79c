/*
 * Reads two kinds of node that have little beyond the common options, which both pass to
 * NodeReader through the two helpers below. SingleNodeReader converts, creates and fills plain
 * nodes. ProjectNodeReader converts a reference to another project file, with its playback speed,
 * and fills a node it is given, but does not create one.
 */
#include "engine/editor/readers/SingleNodeReader.h"

#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/scene/Node.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <new>

namespace editor {

namespace {
const engine::ObjectFactory::TypeInfo registration("SingleNodeReader", &SingleNodeReader::createInstance);

// Does nothing when there is no NodeReader. A null nodeOptions is passed on, so that case is
// NodeReader's to handle.
void applyCommon(engine::Node* node, const flatbuffers::Table* nodeOptions) {
    if (NodeReader* reader = NodeReader::getInstance()) {
        reader->setPropsWithFlatBuffers(node, nodeOptions);
    }
}

flatbuffers::Offset<flat::NodeOptions> commonOptions(const tinyxml2::XMLElement* element,
                                                     flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* reader = NodeReader::getInstance();
    // Without a NodeReader the offset is 0, which leaves the common options out of the finished
    // table.
    return flatbuffers::Offset<flat::NodeOptions>(reader ? reader->createOptionsWithXml(element, builder) : 0);
}
} // namespace

SingleNodeReader* SingleNodeReader::getInstance() {
    return readerInstance<SingleNodeReader>();
}

engine::Ref* SingleNodeReader::createInstance() {
    return getInstance();
}

uint32_t SingleNodeReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                flatbuffers::FlatBufferBuilder* builder) {
    auto common = commonOptions(element, builder);
    return flat::CreateSingleNodeOptions(*builder, common).o;
}

void SingleNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::SingleNodeOptions>(table, "SingleNodeReader");
    // A table that fails verification does not stop here: NodeReader is still called, with null
    // options.
    applyCommon(node, options ? reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()) : nullptr);
}

engine::Node* SingleNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::Node* node = engine::Node::create();
    if (node) {
        setPropsWithFlatBuffers(node, options);
    }
    return node;
}

ProjectNodeReader* ProjectNodeReader::getInstance() {
    return readerInstance<ProjectNodeReader>();
}

// Swaps the extension for ".esb", or appends it when the last segment has none. In "ui/menu.csd"
// the dot at 7 lies after the slash at 2, giving "ui/menu.esb". In "v1.2/menu" the dot at 2 lies
// before the slash at 4, so the result is "v1.2/menu.esb".
std::string ProjectNodeReader::esbFileName(const std::string& path) {
    // Only a dot within the last segment starts an extension: a dot in a
    // folder name must not cut the path there.
    size_t slash = path.find_last_of('/');
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
        return path + ".esb";
    }
    return path.substr(0, dot) + ".esb";
}

uint32_t ProjectNodeReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                                 flatbuffers::FlatBufferBuilder* builder) {
    auto common = commonOptions(element, builder);
    float speed = 1.0f;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        if (std::string(attribute->Name()) == "InnerActionSpeed") {
            // Text that is not a number gives 0 from atof, not the default of 1.
            speed = float(std::atof(attribute->Value()));
            break;
        }
    }
    // Stays empty when no "FileData" child has a "Path". The loop does not stop at the first
    // match, so the last path found is the one written.
    std::string fileName;
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::string(child->Name()) != "FileData") {
            continue;
        }
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            if (std::string(attribute->Name()) == "Path") {
                fileName = esbFileName(attribute->Value());
            }
        }
    }
    // The string must be in the builder before the options table is started.
    auto fileOffset = builder->CreateString(fileName);
    return flat::CreateProjectNodeOptions(*builder, common, fileOffset, speed).o;
}

void ProjectNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ProjectNodeOptions>(table, "ProjectNodeReader");
    // Only the common options are applied; the file name and speed in the table are not read here.
    applyCommon(node, options ? reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()) : nullptr);
}

// Returns null for every table, so a caller has to make the node itself and can then pass it to
// setPropsWithFlatBuffers.
engine::Node* ProjectNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
    return nullptr;
}

} // namespace editor
