#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"

#include <string>

// The engine's version text, "engine-1.0".
const char* engineVersion();

namespace engine {

class EventCustom;

// Whole-word search in a GL extension list: true when `name` is one of the
// space-separated tokens of `extensionList`. A name that is only the prefix
// or a part of a longer extension name does not match. Null or empty
// arguments never match.
bool glExtensionListContains(const char* extensionList, const char* name);

// The engine's settings and capability record: a dictionary of named values
// that starts with the engine's version and build facts and that the GPU
// probe fills with the GL implementation's strings, limits and extension
// flags, plus typed capability getters for the texture and renderer code.
// Main thread only; the probe needs the GL context to be current.
class Configuration : public Ref {
public:
    // The configuration, created and initialised on first use.
    static Configuration* getInstance();
    // Releases the configuration; the next getInstance makes a new one.
    static void destroyInstance();

    ~Configuration() override;

    // Stores the engine's version and build facts in the dictionary.
    bool init();

    // The GPU probe: reads the GL strings, limits and extensions of the
    // current context into the fields and the dictionary. Running it again
    // (for a new GL view) overwrites the same keys.
    void gatherGPUInfo();

    // The stored value under key, or defaultValue itself when the key is
    // absent. The reference to a default is only as long-lived as the default.
    const Value& getValue(const std::string& key, const Value& defaultValue = Value::Null) const;

    // Text description of the whole dictionary.
    std::string getInfo() const;

    int getMaxTextureSize() const { return _maxTextureSize; }

    bool supportsNPOT() const { return _supportsNPOT; }
    bool supportsPVRTC() const { return _supportsPVRTC; }
    // Always false on this platform: ETC1 textures are decoded in software.
    bool supportsETC() const { return false; }
    // Always false on this platform: S3TC textures are decoded in software.
    bool supportsS3TC() const { return false; }
    bool supportsATITC() const { return _supportsATITC; }
    bool supportsBGRA8888() const { return _supportsBGRA8888; }
    bool supportsShareableVAO() const { return _supportsShareableVAO; }
    // Always true on this platform: the renderer maps its buffers.
    bool supportsMapBuffer() const { return true; }

    int getMaxDirectionalLightNum() const { return _maxDirLightInShader; }
    int getMaxPointLightNum() const { return _maxPointLightInShader; }
    int getMaxSpotLightNum() const { return _maxSpotLightInShader; }

    // 3-D animation quality; 1 is the low quality.
    int getAnimate3DQuality() const { return _animate3DQuality; }

protected:
    Configuration();

private:
    friend class ConfigurationTestAccess;

    // Sets every extension flag from the given list (null: none present) and
    // stores each under its key.
    void applyExtensions(const char* extensions);
    // Stores one probed value in the dictionary.
    void store(const char* key, Value value);

protected:
    // Protected so that tests and the fuzzer can stand in for a GPU probe.
    int _maxTextureSize = 0;
    bool _supportsPVRTC = false;
    bool _supportsETC1 = false;
    bool _supportsS3TC = false;
    bool _supportsATITC = false;
    bool _supportsNPOT = false;
    bool _supportsBGRA8888 = false;
    bool _supportsDiscardFramebuffer = false;
    bool _supportsShareableVAO = false;
    bool _supportsOESMapBuffer = false;
    bool _supportsOESDepth24 = false;
    bool _supportsOESPackedDepthStencil = false;
    int _maxSamplesAllowed = 0;
    int _maxTextureUnits = 0;
    // Owned by the GL implementation; valid while the probed context lives.
    const char* _glExtensions = nullptr;
    int _maxDirLightInShader = 1;
    int _maxPointLightInShader = 1;
    int _maxSpotLightInShader = 1;
    int _animate3DQuality = 1;
    ValueMap _valueDict;
    // "config_file_loaded"; nothing loads a configuration file, so it is never sent.
    EventCustom* _loadedEvent = nullptr;
};

} // namespace engine
