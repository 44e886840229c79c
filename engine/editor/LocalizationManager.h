#pragma once

// The table of localised texts that the readers of text-bearing widgets look
// texts marked as localised up in. Its file is a FlatBuffers table of keys
// and texts; the file is outside input and is verified before it is read.
// Main thread only. Depends on the platform row (file reading).

#include <string>
#include <unordered_map>

namespace editor {

class ILocalizationManager {
public:
    virtual ~ILocalizationManager() = default;
    // Replaces the table by the file's; false (and an empty table) when the
    // file is missing, damaged or holds no entries.
    virtual bool loadTable(const std::string& fileName) = 0;
    // The text stored for key, or key itself.
    virtual std::string getText(const std::string& key) = 0;
};

class BinLocalizationManager : public ILocalizationManager {
public:
    // The process's table, empty until a file is loaded.
    static BinLocalizationManager* getInstance();

    bool loadTable(const std::string& fileName) override;
    std::string getText(const std::string& key) override;

    // The same from the bytes of a table file.
    bool loadTableFromBytes(const uint8_t* bytes, size_t size);

    size_t size() const { return _texts.size(); }

private:
    std::unordered_map<std::string, std::string> _texts;
};

class LocalizationSelector {
public:
    // The manager the readers use: the first call installs the table above.
    static ILocalizationManager* getCurrentManager();
};

} // namespace editor
