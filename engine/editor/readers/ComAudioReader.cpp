/*
 * Writes an audio element's loop flag, volume, name and file into a flat table, and later builds a
 * ComAudio component from such a table. Reading is split in two: setPropsWithFlatBuffers hands the
 * embedded node options to NodeReader, while createAudioComponentWithFlatBuffers makes the sound
 * itself. Both verify the table first.
 */
#include "engine/editor/readers/ComAudioReader.h"

#include "engine/editor/ComAudio.h"
#include "engine/editor/readers/NodeReader.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"

#include <tinyxml2.h>

#include <cstdlib>

namespace editor {

ComAudioReader* ComAudioReader::getInstance() {
    // Created on the first call and then shared by later callers; nothing here deletes it.
    static ComAudioReader* instance = new ComAudioReader();
    return instance;
}

uint32_t ComAudioReader::createOptionsWithXml(const tinyxml2::XMLElement* element,
                                              flatbuffers::FlatBufferBuilder* builder) {
    NodeReader* nodeReader = NodeReader::getInstance();
    // Without a NodeReader the offset is 0, and FlatBuffers leaves a field with a null offset out
    // of the table.
    flatbuffers::Offset<flat::NodeOptions> common(
        nodeReader ? nodeReader->createOptionsWithXml(element, builder) : 0);
    bool loop = false;
    int volume = 0;
    std::string name, path, plist;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "Loop") {
            loop = xmlBool(attribute->Value());
        } else if (key == "Volume") {
            // The fraction is dropped rather than rounded, so "79.9" is stored as 79; text that is
            // not a number gives 0.
            volume = int(float(std::atof(attribute->Value())));
        } else if (key == "Name") {
            name = attribute->Value();
        }
    }
    // Path and Plist are overwritten independently. If a first FileData has a Path and a second
    // has only a Plist, the result combines the two.
    for (const tinyxml2::XMLElement* child = element ? element->FirstChildElement("FileData") : nullptr;
         child; child = child->NextSiblingElement("FileData")) {
        // The resource type is always a plain file here: "Type" is ignored.
        if (const char* value = child->Attribute("Path")) {
            path = value;
        }
        if (const char* value = child->Attribute("Plist")) {
            plist = value;
        }
    }
    // The three strings, then the file table, must be finished before the options table that
    // refers to them is begun.
    auto nameOffset = builder->CreateString(name);
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plist);
    auto file = flat::CreateFileData(*builder, pathOffset, plistOffset, 0);
    return flat::CreateComAudioOptions(*builder, common, nameOffset, false, loop, volume, file).o;
}

void ComAudioReader::setPropsWithFlatBuffers(engine::Node* node, const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ComAudioOptions>(table, "ComAudioReader");
    // NodeReader is called even when verification fails, with null in place of the node options.
    if (NodeReader* nodeReader = NodeReader::getInstance()) {
        nodeReader->setPropsWithFlatBuffers(
            node, options ? reinterpret_cast<const flatbuffers::Table*>(options->nodeOptions()) : nullptr);
    }
}

engine::Node* ComAudioReader::createNodeWithFlatBuffers(const flatbuffers::Table*) {
    return nullptr;
}

ComAudio* ComAudioReader::createAudioComponentWithFlatBuffers(const flatbuffers::Table* table) {
    const auto* options = verifiedOptions<flat::ComAudioOptions>(table, "ComAudioReader");
    if (!options) {
        return nullptr;
    }
    ComAudio* audio = ComAudio::create();
    if (!audio) {
        return nullptr;
    }
    // A table without a file reference or a name reads them as empty.
    if (const auto* file = options->fileData()) {
        const std::string path = text(file->path());
        // Only type 0 with a non-empty path goes further; other references leave the file unset
        // without a log line.
        if (file->resourceType() == 0 && !path.empty()) {
            // The path comes from the scene file, so it is checked before the component sees it. A
            // refused path costs only the sound file: loop flag and name are still set.
            if (engine::FileUtils::leavesResourceRoot(path)) {
                engine::log("audio component: sound \"%s\" leaves the resource folders; not set",
                            path.c_str());
            } else {
                audio->setFile(path);
            }
        }
    }
    audio->setLoop(options->loop());
    audio->setName(text(options->name()));
    return audio;
}

} // namespace editor
