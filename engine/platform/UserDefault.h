#pragma once

#include "engine/foundation/Data.h"

#include <cstdint>
#include <map>
#include <string>

namespace tinyxml2 {
class XMLDocument;
class XMLElement;
} // namespace tinyxml2

namespace engine {

// The engine's persistent key-value settings: typed values (bool, integer,
// float, double, string, bytes) under string keys, kept per user in an XML
// property list, "UserDefault.plist" in $XDG_CONFIG_HOME/<app>/ (by default
// ~/.config/<app>/), replaced atomically and readable by the user alone.
//
// Settings of older versions live in "UserDefault.xml" in the user's cache
// folder ($XDG_CACHE_HOME/<app>/). They move over one key at a time: reading a
// key takes its value from that file into the store and removes it there;
// writing or deleting a key removes it there; a file left without entries is
// deleted.
//
// A store file that cannot be used, for any reason (not XML, not a property
// list, not a regular file, nested deeper than the engine's limit of
// NestingLimit.h), is moved aside as "UserDefault.plist.bad" (or ".bad-2",
// ... beside earlier ones) with one log line, and the settings start empty:
// the next write never replaces the only copy. A legacy file nested too deep
// is logged with the limit's refusal line and read as holding no value, like
// an unreadable one; neither is ever written over.
//
// Setters change the store in memory; flush() (and destroyInstance) write it.
// Main thread only.
class UserDefault {
public:
    static UserDefault* getInstance();
    static void destroyInstance();

    // Full path of the legacy settings file.
    static const std::string& getXMLFilePath();
    static bool isXMLFileExist();

    virtual bool getBoolForKey(const char* key, bool defaultValue);
    virtual int getIntegerForKey(const char* key, int defaultValue);
    virtual float getFloatForKey(const char* key, float defaultValue);
    virtual double getDoubleForKey(const char* key, double defaultValue);
    virtual std::string getStringForKey(const char* key, const std::string& defaultValue);
    virtual Data getDataForKey(const char* key, const Data& defaultValue);

    int getIntegerForKey(const char* key) { return getIntegerForKey(key, 0); }
    std::string getStringForKey(const char* key) { return getStringForKey(key, ""); }

    virtual void setBoolForKey(const char* key, bool value);
    virtual void setIntegerForKey(const char* key, int value);
    virtual void setFloatForKey(const char* key, float value);
    virtual void setDoubleForKey(const char* key, double value);
    virtual void setStringForKey(const char* key, const std::string& value);
    virtual void setDataForKey(const char* key, const Data& value);

    // Writes the store when it changed since the last write.
    virtual void flush();
    virtual void deleteValueForKey(const char* key);

    virtual ~UserDefault();

private:
    struct Entry {
        enum class Kind { Boolean, Integer, Real, String, Bytes };
        Kind kind = Kind::Integer;
        bool boolean = false;
        int64_t integer = 0;
        double real = 0.0;
        std::string text; // the string, or the raw bytes
    };

    // Turns the text of a legacy element into an entry; false when it cannot.
    using LegacyParser = bool (*)(const char* text, Entry* entry);

    UserDefault();

    static void initXMLFilePath();
    // The key's element in the legacy file, parsed into `document`; null when
    // there is none (a file without entries is deleted on the way).
    static tinyxml2::XMLElement* getXMLNodeForKey(const char* key, tinyxml2::XMLDocument* document);
    static void saveLegacyDocument(tinyxml2::XMLDocument* document);
    static void removeLegacyElement(const char* key);

    // Moves the key's legacy value into the store. True, with *entry set, when
    // a value was found and parsed; the element leaves the file once the store
    // holding it is on disk.
    bool takeLegacyValue(const char* key, LegacyParser parse, Entry* entry);
    const Entry* find(const char* key) const;
    static double realOf(const Entry& entry, double defaultValue);
    void store(const char* key, Entry entry);

    void load();

    std::map<std::string, Entry> _entries;
    std::string _storePath;
    bool _dirty = false;

    static UserDefault* s_userDefault;
    static std::string _filePath;
    static bool _isFilePathInitialized;
};

} // namespace engine
