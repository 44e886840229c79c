/*
 * Writes bone options from XML into a flat table and makes bone or skeleton nodes from it. Both
 * readers share fill, which applies the rack length and blend function first and then passes the
 * nested common options to NodeReader. The skeleton reader differs in the node it creates, so a
 * change to the bone options affects both.
 */
#include "engine/editor/readers/BoneNodeReader.h"

#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/editor/timeline/SkeletonNode.h"
#include "engine/foundation/ObjectFactory.h"

#include <tinyxml2.h>

#include <string>

namespace editor {

namespace {
// Both names are registered during static initialisation, one per reader, so that the factory can
// tell bones from skeletons by string.
const engine::ObjectFactory::TypeInfo boneRegistration("BoneNodeReader", &BoneNodeReader::createInstance);
const engine::ObjectFactory::TypeInfo skeletonRegistration("SkeletonNodeReader",
                                                           &SkeletonNodeReader::createInstance);
} // namespace

BoneNodeReader* BoneNodeReader::getInstance() {
    return readerInstance<BoneNodeReader>();
}

engine::Ref* BoneNodeReader::createInstance() {
    return getInstance();
}

uint32_t BoneNodeReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                              flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    // Built before the bone table is begun, because a FlatBuffers builder cannot nest one table
    // inside another that is still open.
    flatbuffers::Offset<flat::NodeOptions> common(nodeReader ? nodeReader->createOptionsWithXml(element, builder)
                                                             : 0);
    float length = 0.0f;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        if (std::string(attribute->Name()) == "Length") {
            length = xmlFloat(attribute->Value());
        }
    }
    // This pair is stored when the element has no BlendFunc child. A child that gives just Src or
    // just Dst replaces that half and keeps the other.
    flat::FlatBlendFunc blend(1, 771);
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        if (std::string(child->Name()) != "BlendFunc") {
            continue;
        }
        for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next()) {
            const std::string key = attribute->Name();
            if (key == "Src") {
                blend.mutate_src(xmlInt(attribute->Value()));
            } else if (key == "Dst") {
                blend.mutate_dst(xmlInt(attribute->Value()));
            }
        }
        // The first BlendFunc child decides; further ones are ignored.
        break;
    }
    // The blend value is a FlatBuffers struct, which is copied into the table, so the address of a
    // local is enough.
    return flat::CreateBoneOptions(*builder, common, length, &blend).o;
}

void BoneNodeReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    auto* bone = dynamic_cast<timeline::BoneNode*>(node);
    const auto* options = verifiedOptions<flat::BoneOptions>(table, "BoneNodeReader");
    // The cast also has to accept skeleton nodes, as fill sends them through here; a node of
    // another type keeps its own values.
    if (!bone || !options) {
        return;
    }
    bone->setRackLength(options->length());
    if (const flat::FlatBlendFunc* blend = options->blendFunc()) {
        bone->setBlendFunc(engine::BlendFunc{uint32_t(blend->src()), uint32_t(blend->dst())});
    }
}

engine::Node* BoneNodeReader::fill(engine::Node* node, const flatbuffers::Table* table) {
    // Covers a failed create in either reader, so the callers can pass its result on unchecked.
    if (!node) {
        return nullptr;
    }
    setPropsWithFlatBuffers(node, table);
    // Verified again to reach the nested common options. If that fails, NodeReader is called with
    // null and the node is still returned.
    const auto* options = verifiedOptions<flat::BoneOptions>(table, "BoneNodeReader");
    if (NodeReader* nodeReader = NodeReader::getInstance()) {
        nodeReader->setPropsWithFlatBuffers(
            node, options ? reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()) : nullptr);
    }
    return node;
}

engine::Node* BoneNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return fill(timeline::BoneNode::create(), options);
}

SkeletonNodeReader* SkeletonNodeReader::getInstance() {
    // Hides the base class's function of the same name; calling that one would give a reader that
    // makes plain bones.
    return readerInstance<SkeletonNodeReader>();
}

engine::Ref* SkeletonNodeReader::createInstance() {
    return getInstance();
}

engine::Node* SkeletonNodeReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    return fill(timeline::SkeletonNode::create(), options);
}

} // namespace editor
