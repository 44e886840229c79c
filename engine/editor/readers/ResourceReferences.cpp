/*
 * Turns resource references into table entries on conversion, and decides on loading whether a
 * reference may be used and from where. The conversion side reads an element's attributes, settles
 * its type and writes path, sheet and type to the builder. The loading side sends file paths
 * through confinedFilePath, whose empty result means "do not load" to the functions that choose an
 * image source.
 */
#include "engine/editor/readers/ResourceReferences.h"

#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/SpriteFrameCache.h"

#include <tinyxml2.h>

namespace editor {

int resourceTypeFromXml(const std::string& type) {
    // The match is exact and case-sensitive, so "normal" and an empty string both give 1.
    return type == "Normal" || type == "Default" ? 0 : 1;
}

ResourceElement readResourceElement(const tinyxml2::XMLElement* element) {
    ResourceElement resource;
    for (const tinyxml2::XMLAttribute* attribute = element ? element->FirstAttribute() : nullptr; attribute;
         attribute = attribute->Next()) {
        const std::string key = attribute->Name();
        if (key == "Path") {
            resource.path = attribute->Value();
        } else if (key == "Type") {
            resource.type = attribute->Value();
        } else if (key == "Plist") {
            resource.plist = attribute->Value();
        }
    }
    return resource;
}

uint32_t writeResource(flatbuffers::FlatBufferBuilder* builder, const std::string& path,
                       const std::string& plist, int resourceType) {
    // Both strings must be complete before CreateFileData starts the table, since FlatBuffers
    // forbids creating a string while a table is open.
    auto pathOffset = builder->CreateString(path);
    auto plistOffset = builder->CreateString(plist);
    return flat::CreateFileData(*builder, pathOffset, plistOffset, resourceType).o;
}

uint32_t createResourceWithXml(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder) {
    const ResourceElement resource = readResourceElement(element);
    // A missing "Type" has to be caught here, because resourceTypeFromXml would turn the empty
    // text into a sprite frame.
    const int type = resource.type.empty() ? 0 : resourceTypeFromXml(resource.type);
    if (type == 1) {
        // The list belongs to the shared serializer and holds raw offsets, which have meaning only
        // within this builder. Nothing is filtered here: two references to one sheet add two
        // entries.
        SceneXmlSerializer::getInstance()->spriteSheetNames.push_back(
            builder->CreateString(resource.plist).o);
    }
    return writeResource(builder, resource.path, resource.plist, type);
}

std::string confinedFilePath(const std::string& path) {
    if (path.empty()) {
        return "";
    }
    if (engine::FileUtils::leavesResourceRoot(path)) {
        engine::log("editor file: resource path \"%s\" leaves the resource folders; not loaded",
                    path.c_str());
        return "";
    }
    // The look-up itself only finds files inside the search paths.
    return engine::FileUtils::getInstance()->fullPathForFilename(path);
}

std::string confinedFontName(const std::string& name) {
    if (engine::FileUtils::leavesResourceRoot(name)) {
        engine::log("editor file: font \"%s\" leaves the resource folders; the default font is used",
                    name.c_str());
        return "";
    }
    return name;
}

std::string exportFontName(const std::string& folder, const std::string& name) {
    const std::string candidate = folder + name;
    // An empty name is ruled out first, as the candidate would then be the folder itself. With
    // folder "ui/" and name "a.ttf", an existing "ui/a.ttf" is returned; otherwise "a.ttf" goes
    // through confinedFontName, which checks the bare name separately.
    if (!name.empty() && !engine::FileUtils::leavesResourceRoot(candidate) &&
        engine::FileUtils::getInstance()->isFileExist(candidate)) {
        return candidate;
    }
    return confinedFontName(name);
}

namespace {

bool cachedFrame(const std::string& name) {
    return !name.empty() && engine::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
}

} // namespace

ImageSource fileOrFrame(const std::string& path, int resourceType) {
    if (resourceType == 0) {
        return confinedFilePath(path).empty() ? ImageSource::None : ImageSource::File;
    }
    if (resourceType == 1) {
        return cachedFrame(path) ? ImageSource::Frame : ImageSource::None;
    }
    return ImageSource::None;
}

// Differs from fileOrFrame for type 0 only: if "a.png" is no usable file but a frame of that name
// is cached, this gives Frame where fileOrFrame gives None.
ImageSource fileThenFrame(const std::string& path, int resourceType) {
    if (resourceType == 0) {
        if (!confinedFilePath(path).empty()) {
            return ImageSource::File;
        }
        return cachedFrame(path) ? ImageSource::Frame : ImageSource::None;
    }
    return fileOrFrame(path, resourceType);
}

} // namespace editor
