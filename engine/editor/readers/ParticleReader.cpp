/*
 * Converts particle elements of a project file to options tables and builds nodes from those
 * tables. Creation picks between a particle system and a plain node, then passes either one to
 * setPropsWithFlatBuffers, which sets the blend function on particles alone and leaves the common
 * options to NodeReader. Both loading methods verify the table themselves, so each can be called
 * with a raw one.
 */
#include "engine/editor/readers/ParticleReader.h"

#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/particles/ParticleSystemQuad.h"

#include <tinyxml2.h>

#include <cstdlib>

namespace editor {

namespace {
const engine::ObjectFactory::TypeInfo registration("ParticleReader", &ParticleReader::createInstance);
}

ParticleReader* ParticleReader::getInstance() {
    return readerInstance<ParticleReader>();
}

engine::Ref* ParticleReader::createInstance() {
    return getInstance();
}

uint32_t ParticleReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                              flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    // Offset 0 is the null offset, which FlatBuffers stores as an absent field.
    flatbuffers::Offset<flat::NodeOptions> common(
        nodeReader ? nodeReader->createOptionsWithXml(element, builder) : 0);
    std::string path, plist;
    // Each half is replaced on its own: a "BlendFunc" child with only Src="770" gives the pair
    // 770, 771.
    flat::FlatBlendFunc blend(1, 771);
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "FileData") {
            // Always a plain file: "Type" is ignored and no sheet is listed.
            const ResourceElement resource = readResourceElement(child);
            // The resource holds an empty string for an absent attribute, so the element is asked
            // again. Otherwise a later "FileData" child without a path would erase the path found
            // by an earlier one.
            if (child->Attribute("Path")) {
                path = resource.path;
            }
            if (child->Attribute("Plist")) {
                plist = resource.plist;
            }
        } else if (name == "BlendFunc") {
            if (const char* src = child->Attribute("Src")) {
                blend.mutate_src(std::atoi(src));
            }
            if (const char* dst = child->Attribute("Dst")) {
                blend.mutate_dst(std::atoi(dst));
            }
        }
    }
    // The strings and the file table must be finished before the options table is started, as
    // FlatBuffers cannot nest them. Without a "FileData" child this writes a reference with empty
    // strings.
    auto file = flatbuffers::Offset<flat::FileData>(writeResource(builder, path, plist, 0));
    return flat::CreateParticleOptions(*builder, common, file, &blend).o;
}

void ParticleReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ParticleOptions>(table, "ParticleReader");
    if (!node || !options) {
        return;
    }
    auto* particles = dynamic_cast<engine::ParticleSystemQuad*>(node);
    // A plain node standing in for a particle system fails the cast and skips the blend function,
    // but still gets its common options below.
    if (particles && options->blendFunc()) {
        particles->setBlendFunc(
            engine::BlendFunc{uint32_t(options->blendFunc()->src()), uint32_t(options->blendFunc()->dst())});
    }
    if (NodeReader* nodeReader = NodeReader::getInstance()) {
        nodeReader->setPropsWithFlatBuffers(
            node, reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()));
    }
}

engine::Node* ParticleReader::createNodeWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ParticleOptions>(table, "ParticleReader");
    // A table without a file reference gives the plain node too.
    const flat::FileData* file = options ? options->fileData() : nullptr;
    // Only type 0 can load a system. Other types, and paths that confinedFilePath turns into an
    // empty string, drop through to the plain node.
    if (file && file->resourceType() == 0) {
        const std::string fullPath = confinedFilePath(text(file->path()));
        if (!fullPath.empty()) {
            engine::ParticleSystemQuad* particles = engine::ParticleSystemQuad::create(fullPath);
            // A file that was found but does not load ends here with null; it does not become a
            // plain node.
            if (!particles) {
                return nullptr;
            }
            setPropsWithFlatBuffers(particles, table);
            particles->setPositionType(engine::ParticleSystem::PositionType::GROUPED);
            return particles;
        }
    }
    engine::Node* node = engine::Node::create();
    // If the table failed verification, the setter returns early and the node keeps its defaults.
    if (node) {
        setPropsWithFlatBuffers(node, table);
    }
    return node;
}

} // namespace editor
