/*
 * Resolves resource, writable and per-user paths on Linux, and reads XML property lists into
 * engine values. Two process-wide settings, the resource root override and the application name,
 * feed the path functions. The shared instance caches the paths derived from them, so the setters
 * change the setting first and then notify the instance, if there is one, to recompute; an
 * instance created later picks the settings up in init. Relative file names are looked up under
 * the resource root and refused when they climb out of it, while absolute names are used as given.
 */
#include "engine/platform/posix/FileUtilsLinux.h"

#include "engine/foundation/Log.h"
#include "engine/platform/PropertyList.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace engine {

namespace {

const char kResourceRootVariable[] = "ENGINE_RESOURCE_ROOT";
const char kDefaultApplicationName[] = "orrinvale";

// Empty means no override is set.
std::string s_resourceRootOverride;
std::string s_applicationName = kDefaultApplicationName;

// An empty path stays empty; adding a slash would turn it into the file system root.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

std::string currentDirectory() {
    std::vector<char> buffer(PATH_MAX);
    if (::getcwd(buffer.data(), buffer.size())) return buffer.data();
    // getcwd fails when, for instance, the folder was deleted; "/" keeps the result absolute for
    // the callers that build on it.
    return "/";
}

std::string absolute(const std::string& path) {
    if (!path.empty() && path[0] == '/') return path;
    return withTrailingSlash(currentDirectory()) + path;
}

std::string executableFolder() {
    std::vector<char> buffer(PATH_MAX + 1);
    ssize_t length = ::readlink("/proc/self/exe", buffer.data(), PATH_MAX);
    if (length <= 0) return currentDirectory();
    // readlink does not terminate its result, so the string is built from the returned length.
    std::string path(buffer.data(), static_cast<size_t>(length));
    auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return currentDirectory();
    // An executable directly in the root, such as "/app", has its slash at 0, and substr would
    // give an empty folder.
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Tries HOME, then the password database, then the current directory, taking the first two only
// when they are absolute.
std::string homeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return home;
    struct passwd entry;
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    // pw_dir points into the local buffer; returning std::string copies it before the buffer goes
    // away.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/')
        return found->pw_dir;
    return currentDirectory();
}

// The result ends in a slash. With XDG_CONFIG_HOME unset, HOME "/home/u" and the application name
// "demo", the config folder is "/home/u/.config/demo/".
std::string userFolder(const char* variable, const char* underHome) {
    // Relative values are ignored, as the base-directory convention asks.
    const char* base = std::getenv(variable);
    std::string folder =
        (base && base[0] == '/') ? std::string(base) : withTrailingSlash(homeFolder()) + underHome;
    return withTrailingSlash(folder) + FileUtils::getApplicationName() + "/";
}

// The name becomes exactly one path component: a slash or dot name would select another folder,
// and an embedded NUL would cut the path short in system calls.
bool isValidApplicationName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

// Whether a relative path stays inside the folder it is relative to.
bool staysInside(const std::string& relativePath) {
    // Depth counts the folders entered so far; empty and "." segments leave it unchanged. "a/../b"
    // goes 1, 0, 1 and passes; "a/../../b" reaches -1 and fails, even though it descends again
    // afterwards.
    int depth = 0;
    size_t start = 0;
    while (start <= relativePath.size()) {
        size_t end = relativePath.find('/', start);
        if (end == std::string::npos) end = relativePath.size();
        const size_t length = end - start;
        if (length == 2 && relativePath.compare(start, 2, "..") == 0) {
            if (--depth < 0) return false;
        } else if (length > 0 && !(length == 1 && relativePath[start] == '.')) {
            ++depth;
        }
        start = end + 1;
    }
    return true;
}

// stat follows symbolic links, so a dangling link counts as missing; folders count as existing.
bool pathExists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// Process-wide settings of the file utilities on this platform

FileUtils* FileUtils::getInstance() {
    if (!s_sharedFileUtils) {
        std::lock_guard<std::recursive_mutex> lock(instanceMutex());
        s_sharedFileUtils = new FileUtilsLinux();
        if (!s_sharedFileUtils->init()) {
            delete s_sharedFileUtils;
            // A failed init leaves the pointer null, so this call returns null and a later one
            // tries again.
            s_sharedFileUtils = nullptr;
        }
    }
    return s_sharedFileUtils;
}

// An empty path clears the override, which brings back the environment variable or the default
// folder.
void FileUtils::setResourceRootPath(const std::string& path) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    s_resourceRootOverride = path;
    if (s_sharedFileUtils) s_sharedFileUtils->onResourceRootChanged();
}

// The order is override, environment variable, then "Resources" beside the executable. A relative
// root is resolved against the working directory at the time of the call.
std::string FileUtils::getResourceRootPath() {
    std::string root = s_resourceRootOverride;
    if (root.empty()) {
        const char* fromEnvironment = std::getenv(kResourceRootVariable);
        if (fromEnvironment && fromEnvironment[0] != '\0') root = fromEnvironment;
    }
    if (root.empty()) root = withTrailingSlash(executableFolder()) + "Resources";
    return withTrailingSlash(absolute(root));
}

void FileUtils::setApplicationName(const std::string& name) {
    if (!isValidApplicationName(name)) {
        engine::log("FileUtils: \"%s\" cannot name a folder; the application name stays \"%s\"", name.c_str(),
                    s_applicationName.c_str());
        return;
    }
    // Setting the same name again would only repeat the folder creation.
    if (name == s_applicationName) return;
    s_applicationName = name;
    if (s_sharedFileUtils) s_sharedFileUtils->onApplicationNameChanged();
}

std::string FileUtils::getApplicationName() {
    return s_applicationName;
}

// ---------------------------------------------------------------------------
// The instance

FileUtilsLinux::FileUtilsLinux() = default;

FileUtilsLinux::~FileUtilsLinux() = default;

// Both paths are filled in before the base init, so anything resolved there already sees them.
bool FileUtilsLinux::init() {
    _resourceRoot = getResourceRootPath();
    onApplicationNameChanged();
    return FileUtils::init();
}

void FileUtilsLinux::onResourceRootChanged() {
    _resourceRoot = getResourceRootPath();
    // Cached full paths may still point into the old root.
    clearFullPathCache();
}

void FileUtilsLinux::onApplicationNameChanged() {
    _defaultWritablePath = userDataFolder();
    // Mode 0700 keeps newly created folders private to the user. A failure is only logged: the
    // path stays set, and later writes to it can fail.
    if (!createFolders(_defaultWritablePath, 0700))
        engine::log("FileUtils: cannot create the writable folder %s", _defaultWritablePath.c_str());
}

std::string FileUtilsLinux::userDataFolder() {
    return userFolder("XDG_DATA_HOME", ".local/share");
}

std::string FileUtilsLinux::userConfigFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config");
}

std::string FileUtilsLinux::userCacheFolder() {
    return userFolder("XDG_CACHE_HOME", ".cache");
}

// Creates each missing parent in turn: "/a/b/" tries "/a", "/a/b" and "/a/b/". Folders that
// already exist keep their mode.
bool FileUtilsLinux::createFolders(const std::string& path, unsigned mode) {
    if (path.empty()) return false;
    // The search starts at 1 to skip the leading slash of an absolute path, whose prefix would be
    // empty.
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string prefix = path.substr(0, slash);
        if (::mkdir(prefix.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
        if (slash == std::string::npos) break;
    }
    struct stat info;
    // EEXIST is also reported for a plain file, so the final path is checked to be a folder.
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::string FileUtilsLinux::getWritablePath() const {
    return _writablePath.empty() ? _defaultWritablePath : _writablePath;
}

// Returns an empty string for a path that leaves the resource root; callers must treat that as not
// found before using it.
std::string FileUtilsLinux::inResources(const std::string& relativePath) const {
    if (!staysInside(relativePath)) return std::string();
    return _resourceRoot + relativePath;
}

bool FileUtilsLinux::isFileExistInternal(const std::string& filePath) const {
    if (filePath.empty()) return false;
    if (isAbsolutePath(filePath)) return pathExists(filePath);
    const std::string path = inResources(filePath);
    return !path.empty() && pathExists(path);
}

std::string FileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                               const std::string& filename) const {
    // The check in inResources sees the joined path, so directory "ui" with "../a.png" is
    // accepted, as it ends inside the root. An empty directory leaves the filename relative.
    const std::string candidate = withTrailingSlash(directory) + filename;
    const std::string path = isAbsolutePath(candidate) ? candidate : inResources(candidate);
    if (path.empty() || !pathExists(path)) return std::string();
    return path;
}

// ---------------------------------------------------------------------------
// Property lists

ValueMap FileUtilsLinux::getValueMapFromFile(const std::string& filename) {
    Data data = FileUtils::getInstance()->getDataFromFile(filename);
    if (data.isNull() || data.getSize() > INT_MAX) return ValueMap();
    Value root;
    if (!PropertyList::readXml(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<size_t>(data.getSize()), &root, filename))
        return ValueMap();
    if (root.getType() != Value::Type::MAP) return ValueMap();
    // root is local, so its map can be moved out instead of copied.
    return std::move(root.asValueMap());
}

ValueMap FileUtilsLinux::getValueMapFromData(const char* filedata, int filesize) {
    if (!filedata || filesize <= 0) return ValueMap();
    Value root;
    if (!PropertyList::readXml(filedata, static_cast<size_t>(filesize), &root)) return ValueMap();
    if (root.getType() != Value::Type::MAP) return ValueMap();
    return std::move(root.asValueMap());
}

ValueVector FileUtilsLinux::getValueVectorFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    // An unresolved name ends here, before any read is attempted.
    if (fullPath.empty()) return ValueVector();
    Data data = getDataFromFile(fullPath);
    if (data.isNull()) return ValueVector();
    Value root;
    if (!PropertyList::readXml(reinterpret_cast<const char*>(data.getBytes()),
                               static_cast<size_t>(data.getSize()), &root, filename))
        return ValueVector();
    if (root.getType() != Value::Type::VECTOR) return ValueVector();
    return std::move(root.asValueVector());
}

bool FileUtilsLinux::writeToFile(const ValueMap& dict, const std::string& fullPath) {
    return writeValueMapToFile(dict, fullPath);
}

// Removes NONE values in place at every depth. Containers emptied this way stay: {a: NONE, b: {c:
// NONE}} becomes {b: {}}.
void FileUtilsLinux::compactValueMap(ValueMap& valueMap) const {
    for (auto it = valueMap.begin(); it != valueMap.end();) {
        switch (it->second.getType()) {
        case Value::Type::MAP:
            compactValueMap(it->second.asValueMap());
            ++it;
            break;
        case Value::Type::VECTOR:
            compactValueVector(it->second.asValueVector());
            ++it;
            break;
        case Value::Type::NONE:
            // erase returns the following entry, so this branch must not advance the iterator as
            // well.
            it = valueMap.erase(it);
            break;
        default:
            ++it;
        }
    }
}

void FileUtilsLinux::compactValueVector(ValueVector& valueVector) const {
    for (size_t i = 0; i < valueVector.size();) {
        Value& element = valueVector[i];
        switch (element.getType()) {
        case Value::Type::MAP:
            compactValueMap(element.asValueMap());
            ++i;
            break;
        case Value::Type::VECTOR:
            compactValueVector(element.asValueVector());
            ++i;
            break;
        case Value::Type::NONE:
            // The next element slides into position i, so i stays: in [1, NONE, 2] the 2 moves to
            // index 1 and is examined next. `element` must not be used after the erase.
            valueVector.erase(valueVector.begin() + static_cast<ptrdiff_t>(i));
            break;
        default:
            ++i;
        }
    }
}

} // namespace engine
