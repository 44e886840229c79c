#pragma once

#include "engine/platform/FileUtils.h"

#include <string>

namespace engine {

// The file utilities of the Linux desktop. Relative names resolve in the
// resource folder (see FileUtils::setResourceRootPath) and never outside it;
// the writable folder is $XDG_DATA_HOME/<app>/ (by default
// ~/.local/share/<app>/), created when the instance starts. Property lists are
// read and written in the XML form.
class FileUtilsLinux : public FileUtils {
public:
    FileUtilsLinux();
    ~FileUtilsLinux() override;

    bool init() override;

    // The path set with setWritablePath when there is one, else the per-user data folder.
    std::string getWritablePath() const override;

    ValueMap getValueMapFromFile(const std::string& filename) override;
    // The root must be a dictionary; anything else reads as an empty map.
    ValueMap getValueMapFromData(const char* filedata, int filesize) override;
    bool writeToFile(const ValueMap& dict, const std::string& fullPath) override;
    // The root must be an array; anything else reads as an empty vector.
    ValueVector getValueVectorFromFile(const std::string& filename) override;

    // Per-user folders of the application, each ending with "/": the base
    // named by the XDG variable when it holds an absolute path, else the
    // default under the home folder, followed by the application name.
    static std::string userDataFolder();   // $XDG_DATA_HOME, ~/.local/share
    static std::string userConfigFolder(); // $XDG_CONFIG_HOME, ~/.config
    static std::string userCacheFolder();  // $XDG_CACHE_HOME, ~/.cache

    // Creates a folder and its missing parents with the given permissions.
    static bool createFolders(const std::string& path, unsigned mode);

protected:
    bool isFileExistInternal(const std::string& filePath) const override;
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override;
    void compactValueMap(ValueMap& valueMap) const override;
    void compactValueVector(ValueVector& valueVector) const override;
    void onResourceRootChanged() override;
    void onApplicationNameChanged() override;

private:
    // The resource-folder path of a relative name, or "" when the name climbs
    // out of the folder.
    std::string inResources(const std::string& relativePath) const;

    std::string _resourceRoot;
    std::string _defaultWritablePath;
};

} // namespace engine
