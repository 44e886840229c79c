#pragma once

// A sound attached to a node: the component remembers one sound file and a
// loop flag and plays the file as an effect when started. Leaving or
// removing it silences all of the application's audio, music included.
// Main thread only. Depends on the audio row (the audio facade) and the
// scene row (components).

#include "engine/foundation/PlayableProtocol.h"
#include "engine/scene/Component.h"

#include <cstdint>
#include <string>

namespace rapidjson {
class CrtAllocator;
template <typename BaseAllocator> class MemoryPoolAllocator;
template <typename Encoding, typename Allocator> class GenericValue;
template <typename CharType> struct UTF8;
typedef GenericValue<UTF8<char>, MemoryPoolAllocator<CrtAllocator>> Value;
} // namespace rapidjson

namespace sound {
class SimpleAudioEngine;
}

namespace editor {

class BinaryJsonLoader;
struct BinaryJsonNode;

// What serialize reads: the older component data as a JSON value or as a
// node of a binary tree with its loader.
struct ComponentData {
    const rapidjson::Value* json = nullptr;
    const BinaryJsonNode* binaryNode = nullptr;
    BinaryJsonLoader* binaryLoader = nullptr;
};

// Kept word for word: the name under which a node's playable component is
// found (the loader files audio components loaded with a scene under it).
constexpr const char* kPlayableExtensionName = "playable_extension";

class ComAudio : public engine::Component, public engine::PlayableProtocol {
public:
    // Kept word for word: the component's constant name.
    static constexpr const char* kComponentName = "EngComAudio";

    static ComAudio* create();
    static engine::Ref* createInstance();
    ~ComAudio() override;

    bool init() override;
    // data: a ComponentData. True when the component was set up from it;
    // background music starts at once, an effect waits for start.
    bool serialize(void* data) override;
    void onEnter() override {}
    void onExit() override;
    void onAdd() override {}
    void onRemove() override;

    void start() override;
    void stop() override;

    void setFile(const std::string& file) { _file = file; }
    const std::string& getFile() const { return _file; }
    void setLoop(bool loop) { _loop = loop; }
    bool isLoop() const { return _loop; }
    unsigned int getSoundId() const { return _soundId; }

    // The audio facade the component plays through: the process's own
    // unless another one is handed over.
    void setAudioEngine(sound::SimpleAudioEngine* audio) { _audio = audio; }

private:
    ComAudio();

    sound::SimpleAudioEngine* audio() const;
    bool setUp(const std::string& className, const std::string& componentName, const std::string& path,
               bool loop, bool emptyPathResult, bool otherClassResult);

    std::string _file;
    bool _loop = false;
    unsigned int _soundId = 0;
    sound::SimpleAudioEngine* _audio = nullptr;
};

} // namespace editor
