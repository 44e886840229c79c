/*
 * Reads a sound component out of older export data, in JSON or binary form, and drives the audio
 * facade for it. serialize pulls a class name, component name, path and loop flag from whichever
 * form it is given and hands them to setUp, which names the component, confines the path, then
 * starts music or preloads an effect. start plays the stored file and keeps the returned id for
 * stop.
 */
#include "engine/editor/ComAudio.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/JsonValueHelper.h"
#include "engine/editor/readers/ResourceReferences.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/foundation/CreateAutoreleased.h"

#include <rapidjson/document.h>

#include <cstdlib>
#include <new>

namespace editor {

namespace {

// The factory files this class under "ComAudio", while init names the component "EngComAudio",
// which is also the class name setUp expects for an effect.
const engine::ObjectFactory::TypeInfo registration("ComAudio", &ComAudio::createInstance);

// Kept word for word: the class names of the older component data.
constexpr const char* kBackgroundAudioClass = "EngBackgroundAudio";

} // namespace

ComAudio::ComAudio() = default;
ComAudio::~ComAudio() = default;

ComAudio* ComAudio::create() {
    return engine::autoreleasedIfInitialised(new (std::nothrow) ComAudio(),
                                             [](ComAudio* c) { return c->init(); });
}

engine::Ref* ComAudio::createInstance() {
    return create();
}

bool ComAudio::init() {
    _name = kComponentName;
    return true;
}

// An engine handed over through setAudioEngine wins; otherwise the shared instance is asked for at
// each call. Callers test the result for null.
sound::SimpleAudioEngine* ComAudio::audio() const {
    return _audio ? _audio : sound::SimpleAudioEngine::getInstance();
}

void ComAudio::start() {
    if (sound::SimpleAudioEngine* facade = audio()) {
        // Each start overwrites the id, so stop addresses the sound of the latest start.
        _soundId = facade->playEffect(_file.c_str(), _loop, 1.0f, 0.0f, 1.0f);
    }
}

void ComAudio::stop() {
    if (sound::SimpleAudioEngine* facade = audio()) {
        facade->stopEffect(_soundId);
    }
}

void ComAudio::onExit() {
    onRemove();
}

void ComAudio::onRemove() {
    if (sound::SimpleAudioEngine* facade = audio()) {
        facade->stopBackgroundMusic(true);
        facade->stopAllEffects();
    }
}

bool ComAudio::serialize(void* data) {
    if (!data) {
        return false;
    }
    const auto* source = static_cast<const ComponentData*>(data);
    // JSON takes precedence when both forms are set.
    if (source->json) {
        JsonValueHelper& json = *JsonValueHelper::getInstance();
        const rapidjson::Value& value = *source->json;
        const char* className = json.getStringValue(value, "classname", nullptr);
        if (!className) {
            return false;
        }
        const char* componentName = json.getStringValue(value, "name", nullptr);
        const rapidjson::Value& fileData = json.getMember(value, "fileData");
        if (!json.isValid(fileData)) {
            return false;
        }
        const char* path = json.getStringValue(fileData, "path", nullptr);
        // A missing resource type reads as -1 and is refused like any other value but 0.
        if (!path || json.getIntValue(fileData, "resourceType", -1) != 0) {
            return false;
        }
        const bool loop = json.getIntValue(value, "loop", 0) != 0;
        return setUp(className, componentName ? componentName : "", path, loop, false, false);
    }
    BinaryJsonLoader* loader = source->binaryLoader;
    const BinaryJsonNode* node = source->binaryNode;
    if (!node || !loader) {
        // Neither form: nothing to read.
        return false;
    }
    // Binary fields are found by position: child 1 is the class, 2 the name, 4 the file and 5 the
    // loop flag. Five children are therefore the minimum, and with exactly five the loop flag
    // reads as false.
    const BinaryJsonNode* children = node->getChildren(loader);
    const int count = children ? node->getChildCount() : 0;
    if (count < 2) {
        return false;
    }
    const std::string className = children[1].getValue(loader);
    const std::string componentName = count > 2 ? children[2].getValue(loader) : "";
    if (count < 5) {
        return false;
    }
    const BinaryJsonNode* file = children[4].getChildren(loader);
    // A file reference is a path, a sheet and a resource type.
    if (!file || children[4].getChildCount() < 3) {
        return false;
    }
    const char* path = file[0].getValue(loader);
    if (!*path || std::atoi(file[2].getValue(loader)) != 0) {
        return false;
    }
    const bool loop = count > 5 && std::atoi(children[5].getValue(loader)) != 0;
    return setUp(className, componentName, path, loop, true, true);
}

// The name is set before the path is checked, so it stays changed when setup then fails. The two
// result flags carry the difference between the forms: a class that is neither music nor effect
// gives false from JSON but true from binary data, with no file stored either way.
bool ComAudio::setUp(const std::string& className, const std::string& componentName, const std::string& path,
                     bool loop, bool emptyPathResult, bool otherClassResult) {
    setName(componentName.empty() ? className : componentName);
    if (path.empty()) {
        return emptyPathResult;
    }
    // A path from a data file stays inside the resource folders.
    const std::string fullPath = confinedFilePath(path);
    if (fullPath.empty()) {
        return false;
    }
    sound::SimpleAudioEngine* facade = audio();
    if (className == kBackgroundAudioClass) {
        if (facade) {
            facade->preloadBackgroundMusic(fullPath.c_str());
        }
        _file = fullPath;
        _loop = loop;
        if (facade) {
            facade->playBackgroundMusic(fullPath.c_str(), loop);
        }
        return true;
    }
    if (className == kComponentName) {
        if (facade) {
            facade->preloadEffect(fullPath.c_str());
        }
        _file = fullPath;
        // The file's loop flag counts for music alone: an effect exported with loop 1 still gets
        // false here, until setLoop changes it.
        _loop = false;
        return true;
    }
    return otherClassResult;
}

} // namespace editor
