/*
 * Writes a sprite's project XML into a flatbuffer options table and applies such a table to a
 * Sprite. In both directions the common node options are handled by NodeReader first, and the
 * sprite's own data follows. Colour, opacity and flips are not stored separately: they are taken
 * from the common options and set on the sprite after its image and blend function.
 */
#include "engine/editor/readers/SpriteReader.h"

#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/editor/readers/ResourceReferences.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"

#include <tinyxml2.h>

#include <cstdlib>
#include <new>

namespace editor {

namespace {
const engine::ObjectFactory::TypeInfo registration("SpriteReader", &SpriteReader::createInstance);
}

SpriteReader* SpriteReader::getInstance() {
    return readerInstance<SpriteReader>();
}

engine::Ref* SpriteReader::createInstance() {
    return getInstance();
}

uint32_t SpriteReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                            flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    // A zero offset is a null reference, so without a node reader the table is written with no
    // common options, a case that setPropsWithFlatBuffers checks for.
    flatbuffers::Offset<flat::NodeOptions> common(nodeReader ? nodeReader->createOptionsWithXml(element, builder)
                                                             : 0);
    // These values stand for whichever attribute "BlendFunc" lacks: an element with only Src="770"
    // is stored as 770 and 771.
    flat::FlatBlendFunc blend(1, 771);
    flatbuffers::Offset<flat::FileData> file;
    const tinyxml2::XMLElement* fileElement = nullptr;
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement() : nullptr; child;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (name == "FileData") {
            // Only remembered here and written after the loop, so repeated "FileData" elements
            // still produce a single file table, that of the last one.
            fileElement = child;
        } else if (name == "BlendFunc") {
            for (const tinyxml2::XMLAttribute* attribute = child->FirstAttribute(); attribute;
                 attribute = attribute->Next()) {
                const std::string key = attribute->Name();
                if (key == "Src") {
                    blend.mutate_src(std::atoi(attribute->Value()));
                } else if (key == "Dst") {
                    blend.mutate_dst(std::atoi(attribute->Value()));
                }
            }
        }
    }
    if (fileElement) {
        file = flatbuffers::Offset<flat::FileData>(createResourceWithXml(fileElement, builder));
    } else {
        // An empty image reference of type 0.
        auto path = builder->CreateString("");
        auto plist = builder->CreateString("");
        file = flat::CreateFileData(*builder, path, plist, 0);
    }
    // The blend function is a flatbuffer struct, copied inline into the table during this call, so
    // passing the address of a local is fine. The common options and the file go in as offsets and
    // must already be written.
    return flat::CreateSpriteOptions(*builder, common, file, &blend).o;
}

void SpriteReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::SpriteOptions>(table, "SpriteReader");
    auto* sprite = dynamic_cast<engine::Sprite*>(node);
    if (!sprite || !options) {
        return;
    }
    const auto* common = options->nodeOptions();
    // Runs before the sprite's own settings, so the image, blend function and colour below are
    // applied on top of whatever the common options did.
    if (NodeReader* nodeReader = NodeReader::getInstance()) {
        nodeReader->setPropsWithFlatBuffers(sprite, reinterpret_cast<const flatbuffers::Table*>(common));
    }
    if (const auto* file = options->fileData()) {
        const std::string path = text(file->path());
        // fileOrFrame decides from the path and the stored type whether the text names a file or a
        // cached frame. With None the sprite keeps the image it has.
        switch (fileOrFrame(path, file->resourceType())) {
        case ImageSource::File:
            sprite->setTexture(confinedFilePath(path));
            break;
        case ImageSource::Frame:
            // Here the path is a frame name looked up in the cache, so it doesn't go through
            // confinedFilePath as a file does.
            sprite->setSpriteFrame(engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(path));
            break;
        case ImageSource::None:
            break;
        }
    }
    if (const auto* blend = options->blendFunc()) {
        sprite->setBlendFunc(engine::BlendFunc{uint32_t(blend->src()), uint32_t(blend->dst())});
    }
    if (!common) {
        return;
    }
    // Only values other than 255 are applied. A colour of 255, 255, 255 with alpha 128 sets the
    // opacity to 128 and makes no setColor call.
    if (const auto* color = common->color()) {
        if (color->a() != 255) {
            sprite->setOpacity(color->a());
        }
        if (color->r() != 255 || color->g() != 255 || color->b() != 255) {
            sprite->setColor(engine::Color3B(color->r(), color->g(), color->b()));
        }
    }
    // Flips are only switched on. A stored false leaves the sprite's present state, which matters
    // if the options are applied to a sprite that is already flipped.
    if (common->flipX()) {
        sprite->setFlippedX(true);
    }
    if (common->flipY()) {
        sprite->setFlippedY(true);
    }
}

// The sprite is returned even if its options are unusable, since setPropsWithFlatBuffers then
// simply leaves it alone.
engine::Node* SpriteReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::Sprite* sprite = engine::Sprite::create();
    if (sprite) {
        setPropsWithFlatBuffers(sprite, options);
    }
    return sprite;
}

} // namespace editor
