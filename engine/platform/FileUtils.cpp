/*
 * Finds, reads, lists and writes files for the engine, turning relative names into full paths. A
 * name passes through the lookup dictionary, then is tried under each search path and resolution
 * folder in order, and a hit is kept in a cache with its own mutex. Reads go from that path
 * through getContents into a resizable buffer, while writes go through writeFileAtomically. The
 * asynchronous overloads wrap the synchronous ones, which reach the shared instance on a worker,
 * and the result is handed back to the engine thread. The setters for paths, resolutions and the
 * dictionary, destroyInstance and runOffthread share one recursive instance mutex.
 */
#include "engine/platform/FileUtils.h"

#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/PropertyList.h"

#include <algorithm>
#include <cctype>
#include <exception>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <ftw.h>
#include <minizip/unzip.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

// ---------------------------------------------------------------------------
// Buffer adapters

bool ResizableBufferAdapter<std::string>::resize(size_t size) {
    // An allocation failure or an impossible length surfaces as false, so getContents can report
    // ReadFailed instead of letting an exception escape.
    try {
        _string->resize(size);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// Resizes the malloc-style block inside Data with realloc, so bytes up to the smaller of the two
// sizes survive. getContents relies on that when it shrinks the buffer after a short read.
bool ResizableBufferAdapter<Data>::resize(size_t size) {
    // Data keeps its size as a signed ssize_t, so a larger value would turn negative in the casts
    // below.
    if (size > static_cast<size_t>(SSIZE_MAX)) return false;
    if (static_cast<ssize_t>(size) == _data->getSize()) return true;
    // Take the block out first: Data would free the old pointer on fastSet,
    // which realloc may already have released.
    ssize_t oldSize = 0;
    unsigned char* old = _data->takeBuffer(&oldSize);
    if (size == 0) {
        std::free(old);
        return true;
    }
    auto* grown = static_cast<unsigned char*>(std::realloc(old, size));
    if (!grown) {
        // A failed realloc leaves the old block valid and still owned here, so it goes back into
        // Data with its old size; otherwise it would leak and the contents would be lost.
        _data->fastSet(old, oldSize);
        return false;
    }
    _data->fastSet(grown, static_cast<ssize_t>(size));
    return true;
}

// ---------------------------------------------------------------------------
// Singleton and process-wide state

FileUtils* FileUtils::s_sharedFileUtils = nullptr;

namespace {
bool s_popupNotify = true;

// An empty path stays empty, because adding a slash would turn "no folder" into the filesystem
// root.
std::string withTrailingSlash(std::string path) {
    if (!path.empty() && path.back() != '/') path += '/';
    return path;
}

// Whether the file, once "..", "." and symbolic links are followed, lies
// inside the folder (followed the same way).
bool isInsideFolder(const std::string& path, const std::string& folder) {
    char resolved[PATH_MAX];
    // realpath fails for a path that does not exist, so a missing file or folder counts as
    // outside.
    if (!::realpath(path.c_str(), resolved)) return false;
    // Copied out because the second realpath call reuses the same array.
    const std::string file = resolved;
    if (!::realpath(folder.c_str(), resolved)) return false;
    // The trailing slash makes the prefix test stop at a folder boundary: with folder "/res", the
    // base is "/res/", so "/res/a.png" matches but "/res2/a.png" does not. The size check also
    // rejects the folder itself.
    const std::string base = withTrailingSlash(resolved);
    return file.size() > base.size() && file.compare(0, base.size(), base) == 0;
}
} // namespace

// The mutex is recursive so that code already holding it, such as an operation run by
// runOffthread, can call a setter that locks it again on the same thread.
std::recursive_mutex& FileUtils::instanceMutex() {
    // Never destroyed: a worker may still hold it while the process exits.
    static auto* mutex = new std::recursive_mutex();
    return *mutex;
}

void FileUtils::destroyInstance() {
    // Waits for an operation running on the file worker to finish with the instance.
    std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    delete s_sharedFileUtils;
    // Cleared under the same lock, because runOffthread tests this pointer to decide whether a
    // queued operation may still run.
    s_sharedFileUtils = nullptr;
}

void FileUtils::setPopupNotify(bool notify) {
    s_popupNotify = notify;
}

bool FileUtils::isPopupNotify() {
    return s_popupNotify;
}

// Judges the name by its text alone, without touching the disk: true for an absolute name or one
// with a ".." segment. It does not weigh segments against each other, so "a/../b" counts even
// though it would end up back inside the root.
bool FileUtils::leavesResourceRoot(const std::string& name) {
    if (!name.empty() && name[0] == '/') {
        return true;
    }
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) {
            end = name.size();
        }
        // Only a whole segment of exactly two dots matches. In "a/../b" the second segment runs
        // from 2 to 4 and matches, while "a..b" is one segment of length 4 and passes.
        if (end - start == 2 && name.compare(start, 2, "..") == 0) {
            return true;
        }
        start = end + 1;
    }
    return false;
}

FileUtils::FileUtils() = default;

FileUtils::~FileUtils() = default;

// Seeds both lists that fullPathForFilename loops over; if either were empty, no relative name
// could be found. The default root is copied here, so _defaultResRootPath has to be set before
// this runs. The empty resolution entry stands for the plain folder without a resolution
// subfolder.
bool FileUtils::init() {
    _searchPathArray.push_back(_defaultResRootPath);
    _searchResolutionsOrderArray.push_back("");
    return true;
}

// ---------------------------------------------------------------------------
// Full-path cache

std::string FileUtils::cachedFullPath(const std::string& name) const {
    std::lock_guard<std::mutex> lock(_fullPathCacheMutex);
    auto it = _fullPathCache.find(name);
    return it == _fullPathCache.end() ? std::string() : it->second;
}

void FileUtils::storeCachedFullPath(const std::string& name, const std::string& fullPath) const {
    std::lock_guard<std::mutex> lock(_fullPathCacheMutex);
    _fullPathCache[name] = fullPath;
}

void FileUtils::clearFullPathCache() const {
    std::lock_guard<std::mutex> lock(_fullPathCacheMutex);
    _fullPathCache.clear();
}

// Forgets found paths only; the search paths, resolution orders and lookup dictionary stay as they
// are.
void FileUtils::purgeCachedEntries() {
    clearFullPathCache();
}

// ---------------------------------------------------------------------------
// Search paths, resolution orders and the lookup dictionary

void FileUtils::setSearchPaths(const std::vector<std::string>& searchPaths) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    // The argument is copied before anything is cleared, because it may be the very list
    // getSearchPaths returned by reference. The address test covers the other case, a caller
    // passing back the result of getOriginalSearchPaths, where no copy is needed.
    if (&searchPaths != &_originalSearchPaths) _originalSearchPaths = searchPaths;

    clearFullPathCache();
    _searchPathArray.clear();

    bool hasDefaultRoot = false;
    for (const std::string& entry : _originalSearchPaths) {
        std::string path = (isAbsolutePath(entry) ? std::string() : _defaultResRootPath) + entry;
        // getPathForFilename drops the last character of a search path as its slash, so each
        // non-empty entry must end in one.
        if (!entry.empty() && entry.back() != '/') path += '/';
        if (!hasDefaultRoot && entry == _defaultResRootPath) hasDefaultRoot = true;
        _searchPathArray.push_back(std::move(path));
    }
    if (!hasDefaultRoot) _searchPathArray.push_back(_defaultResRootPath);
}

// Adds one entry to both the original and the effective list, keeping them in step. With front it
// is tried before the existing paths; otherwise it goes to the very end, behind the default root
// if that is already listed. Duplicates are not filtered out.
void FileUtils::addSearchPath(const std::string& searchpath, bool front) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    std::string path =
        withTrailingSlash((isAbsolutePath(searchpath) ? std::string() : _defaultResRootPath) + searchpath);
    if (front) {
        _originalSearchPaths.insert(_originalSearchPaths.begin(), searchpath);
        _searchPathArray.insert(_searchPathArray.begin(), path);
    } else {
        _originalSearchPaths.push_back(searchpath);
        _searchPathArray.push_back(path);
    }
}

const std::vector<std::string>& FileUtils::getSearchPaths() const {
    return _searchPathArray;
}

const std::vector<std::string>& FileUtils::getOriginalSearchPaths() const {
    return _originalSearchPaths;
}

void FileUtils::setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    // Besides saving work, this return protects a caller that passes back the reference from
    // getSearchResolutionsOrder: the clear below would empty its argument before the loop read it.
    if (searchResolutionsOrder == _searchResolutionsOrderArray) return;

    clearFullPathCache();
    _searchResolutionsOrderArray.clear();

    bool hasEmpty = false;
    for (const std::string& entry : searchResolutionsOrder) {
        if (entry.empty()) hasEmpty = true;
        _searchResolutionsOrderArray.push_back(withTrailingSlash(entry));
    }
    // The plain folder stays reachable as a fallback: an order of just "large" becomes "large/"
    // followed by the empty entry. If the caller lists an empty entry itself, its position is
    // respected.
    if (!hasEmpty) _searchResolutionsOrderArray.push_back("");
}

void FileUtils::addSearchResolutionsOrder(const std::string& order, bool front) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    std::string entry = withTrailingSlash(order);
    if (front) {
        _searchResolutionsOrderArray.insert(_searchResolutionsOrderArray.begin(), entry);
    } else {
        _searchResolutionsOrderArray.push_back(entry);
    }
}

const std::vector<std::string>& FileUtils::getSearchResolutionsOrder() const {
    return _searchResolutionsOrderArray;
}

void FileUtils::setFilenameLookupDictionary(const ValueMap& filenameLookupDict) {
    std::lock_guard<std::recursive_mutex> lock(instanceMutex());
    // Cache entries are keyed by the name before replacement, so a path found through the old
    // dictionary would otherwise keep being returned for the same name.
    clearFullPathCache();
    _filenameLookupDict = filenameLookupDict;
}

// Replaces a name once; the result is not looked up again, so chains of replacements are not
// followed. A name without an entry comes back unchanged.
std::string FileUtils::getNewFilename(const std::string& filename) const {
    auto it = _filenameLookupDict.find(filename);
    return it == _filenameLookupDict.end() ? filename : it->second.asString();
}

// Reads a dictionary file and installs its name replacements. It needs a "metadata" map whose
// "version" is 1 and a "filenames" map; if any of these checks fails, it returns early and the
// current dictionary stays in force. On success the new entries replace the old dictionary
// entirely rather than being merged into it.
void FileUtils::loadFilenameLookupDictionaryFromFile(const std::string& filename) {
    const std::string fullPath = fullPathForFilename(filename);
    if (fullPath.empty()) return;

    ValueMap dict = FileUtils::getInstance()->getValueMapFromFile(fullPath);
    if (dict.empty()) return;

    auto metadata = dict.find("metadata");
    if (metadata == dict.end() || metadata->second.getType() != Value::Type::MAP) return;
    const ValueMap& meta = metadata->second.asValueMap();
    auto version = meta.find("version");
    if (version == meta.end() || version->second.asInt() != 1) return;

    auto filenames = dict.find("filenames");
    if (filenames == dict.end() || filenames->second.getType() != Value::Type::MAP) return;

    // The file is data: its replacements must stay relative, so that they
    // resolve inside the resource folder like any other name.
    ValueMap lookup;
    for (const auto& entry : filenames->second.asValueMap()) {
        if (isAbsolutePath(entry.second.asString())) {
            engine::log("FileUtils: lookup file %s maps %s to an absolute path; entry ignored",
                        fullPath.c_str(), entry.first.c_str());
            continue;
        }
        lookup.emplace(entry.first, entry.second);
    }
    setFilenameLookupDictionary(lookup);
}

// ---------------------------------------------------------------------------
// Lookup

std::string FileUtils::fullPathForFilename(const std::string& filename) const {
    if (filename.empty()) return std::string();
    if (isAbsolutePath(filename)) return filename;

    std::string cached = cachedFullPath(filename);
    if (!cached.empty()) return cached;

    const std::string newFilename = getNewFilename(filename);
    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = getPathForFilename(newFilename, resolution, searchPath);
            if (!fullPath.empty()) {
                // Stored under the name the caller used, not the replaced one, so the next call
                // finds it before consulting the dictionary.
                storeCachedFullPath(filename, fullPath);
                return fullPath;
            }
        }
    }

    // A miss is not cached (it is tried again next time) and not reported,
    // whatever the popup-notify flag says.
    return std::string();
}

// Builds the candidate path for one search path and one resolution folder, and returns it only if
// the file exists inside the allowed root. The order is search path, the name's own folder,
// resolution folder, file: "ui/a.png" with "/res/" and "large/" gives "/res/ui/large/a.png".
std::string FileUtils::getPathForFilename(const std::string& filename, const std::string& resolutionDirectory,
                                          const std::string& searchPath) const {
    std::string directoryPart;
    std::string file = filename;
    auto slash = filename.find_last_of('/');
    if (slash != std::string::npos) {
        directoryPart = filename.substr(0, slash + 1);
        file = filename.substr(slash + 1);
    }

    std::string parent;
    std::string firstSuffix;
    std::string secondSuffix;
    if (!searchPath.empty()) {
        // Takes off the closing slash so that the last folder name can be split from its parent.
        // This relies on the search path ending in a slash, as the setters ensure.
        const std::string trimmed = searchPath.substr(0, searchPath.size() - 1);
        std::string tag = trimmed;
        std::string tagParent;
        auto tagSlash = trimmed.find_last_of('/');
        if (tagSlash != std::string::npos) {
            tag = trimmed.substr(tagSlash + 1);
            tagParent = trimmed.substr(0, tagSlash + 1);
        }
        // For search path "/res/hd/" and name "ui/a.png", the tag is "hd" and the parent "/res/",
        // so "/res/ui/a-hd.png" is tried first and "/res/ui/a~hd.png" second. The tag is matched
        // anywhere in the folder name, so "ipadhd" counts as well.
        if (tag.find("iphone") != std::string::npos || tag.find("ipad") != std::string::npos ||
            tag.find("hd") != std::string::npos) {
            // Device variants sit next to the file itself; the tag folder is
            // only a marker and never searched.
            parent = tagParent;
            firstSuffix = "-" + tag;
            secondSuffix = "~" + tag;
        } else {
            // Any other search path is an ordinary folder and is searched itself.
            parent = searchPath;
        }
    }

    const std::string directory = parent + directoryPart + resolutionDirectory;

    std::string base = file;
    std::string extension;
    // Splits at the last dot so that the suffix goes before the extension: "a.tar.gz" gives
    // "a.tar" and ".gz". Without a dot the suffix simply lands at the end of the name.
    auto dot = file.find_last_of('.');
    if (dot != std::string::npos) {
        base = file.substr(0, dot);
        extension = file.substr(dot);
    }

    // A find counts only inside the folder it was looked up under: the search
    // path itself (the tag's parent for a tag folder), or the resource folder
    // for relative ones. Neither ".." nor a symbolic link leads out of it.
    const std::string root = isAbsolutePath(parent) ? parent : getResourceRootPath();
    // Existence is tested first, because isInsideFolder can only resolve files that exist. A file
    // found outside the root is logged and treated as a miss, so the search goes on with the next
    // candidate.
    auto confined = [this, &root](const std::string& directory, const std::string& name) {
        std::string path = getFullPathForDirectoryAndFilename(directory, name);
        if (!path.empty() && !isInsideFolder(path, root)) {
            engine::log("FileUtils: %s leads outside %s; not used", path.c_str(), root.c_str());
            path.clear();
        }
        return path;
    };
    std::string path = confined(directory, base + firstSuffix + extension);
    if (path.empty()) path = confined(directory, base + secondSuffix + extension);
    return path;
}

std::string FileUtils::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                          const std::string& filename) const {
    std::string path = withTrailingSlash(directory) + filename;
    return isFileExistInternal(path) ? path : std::string();
}

// Places a file next to another one: "a.png" relative to "/res/ui/b.plist" gives "/res/ui/a.png".
// The dictionary is applied to the name, but nothing is checked on disk. If the reference file has
// no slash, the result is just the mapped name.
std::string FileUtils::fullPathFromRelativeFile(const std::string& filename,
                                                const std::string& relativeFile) {
    auto slash = relativeFile.find_last_of('/');
    std::string folder = slash == std::string::npos ? std::string() : relativeFile.substr(0, slash + 1);
    return folder + getNewFilename(filename);
}

bool FileUtils::isAbsolutePath(const std::string& path) const {
    return !path.empty() && path[0] == '/';
}

std::string FileUtils::getFileExtension(const std::string& filePath) const {
    auto dot = filePath.find_last_of('.');
    if (dot == std::string::npos) return std::string();
    std::string extension = filePath.substr(dot);
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for non-ASCII bytes.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// ---------------------------------------------------------------------------
// Reading

FileUtils::Status FileUtils::getContents(const std::string& filename, ResizableBuffer* buffer) {
    if (filename.empty() || !buffer) return Status::NotExists;

    const std::string fullPath = FileUtils::getInstance()->fullPathForFilename(filename);
    if (fullPath.empty()) return Status::NotExists;

    FILE* file = fopenRegularFile(getSuitableFOpen(fullPath));
    if (!file && errno == EINVAL) {
        // A folder, a pipe or a device: there, but with no file's contents.
        log("FileUtils: %s is not a regular file; it is not read", fullPath.c_str());
        return Status::ReadFailed;
    }
    if (!file) return Status::OpenFailed;

    // Asking the open stream rather than the path means the size belongs to the file about to be
    // read, even if the path is replaced meanwhile. The limit is checked in a wide unsigned type
    // before the cast to size_t.
    struct stat info;
    if (::fstat(::fileno(file), &info) != 0 || info.st_size < 0 ||
        static_cast<unsigned long long>(info.st_size) > kMaxReadSize) {
        std::fclose(file);
        return Status::ReadFailed;
    }
    const size_t size = static_cast<size_t>(info.st_size);

    // A buffer that cannot hold the whole file is never written past its end.
    if (!buffer->resize(size)) {
        std::fclose(file);
        return Status::ReadFailed;
    }
    size_t readCount = 0;
    if (size > 0) readCount = std::fread(buffer->buffer(), 1, size, file);
    std::fclose(file);

    if (readCount < size) {
        buffer->resize(readCount);
        return Status::ReadFailed;
    }
    return Status::OK;
}

// The status is dropped, so the caller cannot tell an empty file from a missing one. Use
// getContents directly where that difference matters.
std::string FileUtils::getStringFromFile(const std::string& filename) {
    std::string text;
    ResizableBufferAdapter<std::string> adapter(&text);
    getContents(filename, &adapter);
    return text;
}

Data FileUtils::getDataFromFile(const std::string& filename) {
    Data data;
    ResizableBufferAdapter<Data> adapter(&data);
    getContents(filename, &adapter);
    return data;
}

// Returns a raw block that the caller owns and releases with free, since the Data adapter
// allocates it with realloc. On failure the result is null and the size, if requested, is 0.
unsigned char* FileUtils::getFileData(const std::string& filename, const char* /*mode*/, ssize_t* size) {
    Data data;
    ResizableBufferAdapter<Data> adapter(&data);
    if (getContents(filename, &adapter) != Status::OK) {
        if (size) *size = 0;
        return nullptr;
    }
    return data.takeBuffer(size);
}

// Extracts one entry into a malloc'ed block that the caller frees, or returns null with size 0.
// The archive path is used as given, without a search-path lookup. The single-pass loop lets each
// failure break out to the one unzClose at the end.
unsigned char* FileUtils::getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                             ssize_t* size) {
    if (size) *size = 0;
    if (zipFilePath.empty()) return nullptr;

    if (isPresentButNotRegular(getSuitableFOpen(zipFilePath))) {
        log("FileUtils: %s is not a regular file; it is not read", zipFilePath.c_str());
        return nullptr;
    }
    unzFile archive = unzOpen(getSuitableFOpen(zipFilePath).c_str());
    if (!archive) return nullptr;

    unsigned char* bytes = nullptr;
    do {
        // The last argument, 1, asks minizip for a case-sensitive name match.
        if (unzLocateFile(archive, filename.c_str(), 1) != UNZ_OK) break;

        char entryName[260];
        unz_file_info info;
        if (unzGetCurrentFileInfo(archive, &info, entryName, sizeof(entryName), nullptr, 0, nullptr, 0) !=
            UNZ_OK)
            break;
        // The size comes from the archive's header: outside input.
        if (info.uncompressed_size > kMaxZipEntrySize) {
            engine::log("FileUtils: zip entry %s is too large (%lu bytes)", filename.c_str(),
                        static_cast<unsigned long>(info.uncompressed_size));
            break;
        }
        if (unzOpenCurrentFile(archive) != UNZ_OK) break;

        const size_t length = info.uncompressed_size;
        // An empty entry still gets one byte, so that it yields a non-null pointer with size 0 and
        // cannot be mistaken for a failure.
        bytes = static_cast<unsigned char*>(std::malloc(length > 0 ? length : 1));
        bool ok = bytes != nullptr;
        if (ok && length > 0) {
            int readCount = unzReadCurrentFile(archive, bytes, static_cast<unsigned>(length));
            ok = readCount >= 0 && static_cast<size_t>(readCount) == length;
        }
        // Closing after a complete read also checks the entry's CRC.
        if (unzCloseCurrentFile(archive) != UNZ_OK) ok = false;
        if (!ok) {
            std::free(bytes);
            bytes = nullptr;
            break;
        }
        if (size) *size = static_cast<ssize_t>(length);
    } while (false);

    unzClose(archive);
    return bytes;
}

std::string FileUtils::getSuitableFOpen(const std::string& filenameUtf8) const {
    return filenameUtf8;
}

// ---------------------------------------------------------------------------
// Existence, sizes and listing

bool FileUtils::isFileExist(const std::string& filename) const {
    if (isAbsolutePath(filename)) return isFileExistInternal(filename);
    return !fullPathForFilename(filename).empty();
}

bool FileUtils::isDirectoryExistInternal(const std::string& dirPath) const {
    struct stat info;
    return ::stat(dirPath.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Directories share the path cache with files. A cached path settles the answer by itself: if it
// is no longer a directory, the result is false and the search paths are not tried again.
bool FileUtils::isDirectoryExist(const std::string& dirPath) const {
    if (dirPath.empty()) return false;
    if (isAbsolutePath(dirPath)) return isDirectoryExistInternal(dirPath);

    std::string cached = cachedFullPath(dirPath);
    if (!cached.empty()) return isDirectoryExistInternal(cached);

    for (const std::string& searchPath : _searchPathArray) {
        for (const std::string& resolution : _searchResolutionsOrderArray) {
            std::string fullPath = fullPathForFilename(searchPath + dirPath + resolution);
            if (isDirectoryExistInternal(fullPath)) {
                storeCachedFullPath(dirPath, fullPath);
                return true;
            }
        }
    }
    return false;
}

// The result tells two failures apart: 0 when a relative name cannot be resolved, which looks the
// same as an empty file, and -1 when the resolved or absolute path cannot be examined.
long FileUtils::getFileSize(const std::string& filepath) {
    std::string fullPath = filepath;
    if (!isAbsolutePath(filepath)) {
        fullPath = fullPathForFilename(filepath);
        if (fullPath.empty()) return 0;
    }
    struct stat info;
    if (::stat(getSuitableFOpen(fullPath).c_str(), &info) != 0) return -1;
    return static_cast<long>(info.st_size);
}

namespace {

constexpr size_t kMaxListedPath = 4096;
constexpr size_t kMaxListedName = 256;

// Lists one directory. `folder` has no trailing separator. Stops (keeping what
// was listed) at a name or path too long to handle or an entry that cannot be
// examined. With `recurse`, skips "." and ".." and descends into each folder
// right after listing it.
void listFolder(const std::string& folder, bool recurse, std::vector<std::string>* out) {
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (!dir) return;
    while (struct dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        const bool dotEntry = std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0;
        // Following "." or ".." would recurse without making progress. A flat listing keeps them,
        // as "/a/./" and "/a/../" for the folder "/a".
        if (recurse && dotEntry) continue;

        const size_t nameLength = std::strlen(name);
        if (nameLength >= kMaxListedName) break;
        if (folder.size() + 1 + nameLength >= kMaxListedPath) break;

        std::string path = folder + "/" + name;
        struct stat info;
        // stat follows symbolic links, so a link to a folder is listed with a trailing slash and,
        // when recursing, entered.
        if (::stat(path.c_str(), &info) != 0) break;
        if (S_ISDIR(info.st_mode)) {
            out->push_back(path + "/");
            if (recurse) listFolder(path, true, out);
        } else {
            out->push_back(path);
        }
    }
    ::closedir(dir);
}

// Puts a path in the form listFolder expects: "/data/" becomes "/data", and "/" becomes empty.
// With the empty form, joining with "/" gives "/name" rather than "//name", and listFolder opens
// the root for it.
std::string folderForListing(std::string fullPath) {
    if (fullPath.size() > 1 && (fullPath.back() == '/' || fullPath.back() == '\\')) fullPath.pop_back();
    if (fullPath == "/") fullPath.clear();
    return fullPath;
}

} // namespace

std::vector<std::string> FileUtils::listFiles(const std::string& dirPath) const {
    std::vector<std::string> files;
    const std::string fullPath = fullPathForFilename(dirPath);
    if (fullPath.empty() || !isDirectoryExist(fullPath)) return files;
    if (fullPath.size() >= kMaxListedPath) return files;
    listFolder(folderForListing(fullPath), false, &files);
    return files;
}

void FileUtils::listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const {
    if (!files) return;
    const std::string fullPath = fullPathForFilename(dirPath);
    if (fullPath.empty() || !isDirectoryExist(fullPath)) return;
    if (fullPath.size() >= kMaxListedPath) return;
    listFolder(folderForListing(fullPath), true, files);
}

// ---------------------------------------------------------------------------
// Directories, removal and renaming

bool FileUtils::createDirectory(const std::string& dirPath) {
    if (isDirectoryExist(dirPath)) return true;
    if (dirPath.empty()) return false;

    // Each piece keeps its separator; the growing prefix is created level by level.
    std::vector<std::string> pieces;
    size_t start = 0;
    while (start < dirPath.size()) {
        size_t sep = dirPath.find_first_of("/\\", start);
        if (sep == std::string::npos) {
            pieces.push_back(dirPath.substr(start));
            break;
        }
        pieces.push_back(dirPath.substr(start, sep - start + 1));
        start = sep + 1;
    }

    std::string prefix;
    for (const std::string& piece : pieces) {
        prefix += piece;
        if (DIR* dir = ::opendir(prefix.c_str())) {
            ::closedir(dir);
            continue;
        }
        // EEXIST is accepted because opendir also fails on a folder that exists but may not be
        // read, and because another thread or process may have created it since the test.
        if (::mkdir(prefix.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
    return true;
}

namespace {
// A nonzero return makes nftw stop the walk, so the first entry that cannot be removed ends
// removeDirectory with false, and whatever was removed before it stays removed.
int removeTreeEntry(const char* path, const struct stat*, int, struct FTW*) {
    if (::remove(path) != 0) {
        std::fprintf(stderr, "Fail to remove: %s: %s\n", path, std::strerror(errno));
        return -1;
    }
    return 0;
}
} // namespace

bool FileUtils::removeDirectory(const std::string& dirPath) {
    if (dirPath.empty()) return false;
    // Depth first, links removed rather than followed, at most 64 folders open.
    return ::nftw(dirPath.c_str(), removeTreeEntry, 64, FTW_DEPTH | FTW_PHYS) == 0;
}

bool FileUtils::removeFile(const std::string& filepath) {
    return ::remove(getSuitableFOpen(filepath).c_str()) == 0;
}

// The parts are joined without a separator, so dirPath has to end in a slash: "/a/" with "x" gives
// "/a/x".
bool FileUtils::renameFile(const std::string& dirPath, const std::string& oldname, const std::string& name) {
    return renameFile(dirPath + oldname, dirPath + name);
}

bool FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath) {
    return ::rename(getSuitableFOpen(oldfullpath).c_str(), getSuitableFOpen(newfullpath).c_str()) == 0;
}

// ---------------------------------------------------------------------------
// Writing

bool FileUtils::writeDataToFile(const Data& data, const std::string& fullPath) {
    // A null Data is written as zero bytes.
    const size_t size = data.isNull() ? 0 : static_cast<size_t>(data.getSize());
    return writeFileAtomically(getSuitableFOpen(fullPath), data.getBytes(), size);
}

bool FileUtils::writeStringToFile(const std::string& dataStr, const std::string& fullPath) {
    return writeFileAtomically(getSuitableFOpen(fullPath), dataStr.data(), dataStr.size());
}

void FileUtils::setWritablePath(const std::string& writablePath) {
    _writablePath = writablePath;
}

// ---------------------------------------------------------------------------
// Property lists

ValueMap FileUtils::getValueMapFromFile(const std::string& /*filename*/) {
    return ValueMap();
}

ValueMap FileUtils::getValueMapFromData(const char* /*filedata*/, int /*filesize*/) {
    return ValueMap();
}

ValueVector FileUtils::getValueVectorFromFile(const std::string& /*filename*/) {
    return ValueVector();
}

bool FileUtils::writeToFile(const ValueMap& /*dict*/, const std::string& /*fullPath*/) {
    return false;
}

void FileUtils::compactValueMap(ValueMap& /*valueMap*/) const {}

void FileUtils::compactValueVector(ValueVector& /*valueVector*/) const {}

bool FileUtils::writeValueMapToFile(const ValueMap& dict, const std::string& fullPath) {
    // Writing drops absent values from the caller's own map.
    compactValueMap(const_cast<ValueMap&>(dict));
    std::string xml;
    if (!PropertyList::writeXml(dict, &xml)) return false;
    return writeFileAtomically(getSuitableFOpen(fullPath), xml.data(), xml.size());
}

bool FileUtils::writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath) {
    std::string xml;
    if (!PropertyList::writeXml(vecData, &xml)) return false;
    return writeFileAtomically(getSuitableFOpen(fullPath), xml.data(), xml.size());
}

// ---------------------------------------------------------------------------
// Asynchronous forms

void FileUtils::runOffthread(const std::function<std::function<void()>()>& operation) {
    std::function<void()> completion;
    {
        std::lock_guard<std::recursive_mutex> lock(instanceMutex());
        // Gone only while the director resets: the pool is about to drop
        // whatever is still queued, and this operation goes with it rather
        // than bringing the file utilities back to life on this thread.
        if (!s_sharedFileUtils) return;
        completion = operation();
    }
    // Never creates a director off the main thread.
    if (!performInEngineThread(std::move(completion))) {
        engine::log("FileUtils: no director to hand a file operation's result to; the result is dropped");
    }
}

// Hands a task to the pool's IO queue. Without a pool the task runs before this function returns,
// so callers must be prepared for the work to block them.
void FileUtils::queueOffthread(std::function<void()> task) {
    TaskPool* pool = TaskPool::getInstance();
    if (!pool) {
        // No worker can be started: do the work here rather than lose a write.
        engine::log("FileUtils: no task pool; the file operation runs on the calling thread");
        task();
        return;
    }
    // The pool's own completion has nothing to do: the task posts the result itself.
    const TaskPool::TaskCallBack nothingMore = [](void*) {};
    pool->enqueue(TaskPool::TASK_IO, nothingMore, nullptr, std::move(task));
}

// Takes the text by value and moves it along, so the caller's string need not outlive the call.
// The operation captures only the path and receives the text as an argument.
void FileUtils::writeStringToFile(std::string dataStr, const std::string& fullPath,
                                  std::function<void(bool)> callback) {
    performOperationOffthread(
        [fullPath](const std::string& text) {
            return FileUtils::getInstance()->writeStringToFile(text, fullPath);
        },
        std::move(callback), std::move(dataStr));
}

void FileUtils::writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback) {
    performOperationOffthread(
        [fullPath](const Data& bytes) { return FileUtils::getInstance()->writeDataToFile(bytes, fullPath); },
        std::move(callback), std::move(data));
}

void FileUtils::getStringFromFile(const std::string& path, std::function<void(std::string)> callback) {
    // Resolved here: the worker never walks the search paths.
    const std::string fullPath = fullPathForFilename(path);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->getStringFromFile(fullPath); },
                              std::move(callback));
}

// If the name is not found, the captured path is empty; the worker's getContents then reports
// NotExists and the callback receives an empty Data.
void FileUtils::getDataFromFile(const std::string& path, std::function<void(Data)> callback) {
    const std::string fullPath = fullPathForFilename(path);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->getDataFromFile(fullPath); },
                              std::move(callback));
}

void FileUtils::writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                    std::function<void(bool)> callback) {
    performOperationOffthread(
        [fullPath](const ValueMap& map) {
            return FileUtils::getInstance()->writeValueMapToFile(map, fullPath);
        },
        std::move(callback), std::move(dict));
}

void FileUtils::writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                       std::function<void(bool)> callback) {
    performOperationOffthread(
        [fullPath](const ValueVector& vector) {
            return FileUtils::getInstance()->writeValueVectorToFile(vector, fullPath);
        },
        std::move(callback), std::move(vecData));
}

void FileUtils::isFileExist(const std::string& filename, std::function<void(bool)> callback) {
    const std::string fullPath = fullPathForFilename(filename);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->isFileExist(fullPath); },
                              std::move(callback));
}

// The name is passed on unresolved, so the search over paths and resolutions takes place inside
// the operation, unlike in the file overloads that resolve it first.
void FileUtils::isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback) {
    performOperationOffthread([dirPath]() { return FileUtils::getInstance()->isDirectoryExist(dirPath); },
                              std::move(callback));
}

void FileUtils::createDirectory(const std::string& dirPath, std::function<void(bool)> callback) {
    performOperationOffthread([dirPath]() { return FileUtils::getInstance()->createDirectory(dirPath); },
                              std::move(callback));
}

void FileUtils::removeDirectory(const std::string& dirPath, std::function<void(bool)> callback) {
    performOperationOffthread([dirPath]() { return FileUtils::getInstance()->removeDirectory(dirPath); },
                              std::move(callback));
}

// The name is looked up first, while the synchronous form hands its path to remove as given. A
// relative name that is not found becomes an empty path, for which remove fails, and the callback
// gets false.
void FileUtils::removeFile(const std::string& filepath, std::function<void(bool)> callback) {
    const std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->removeFile(fullPath); },
                              std::move(callback));
}

void FileUtils::renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                           std::function<void(bool)> callback) {
    performOperationOffthread(
        [path, oldname, name]() { return FileUtils::getInstance()->renameFile(path, oldname, name); },
        std::move(callback));
}

// Both paths are used exactly as given, with no lookup, because the target normally does not exist
// yet and could not be resolved.
void FileUtils::renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                           std::function<void(bool)> callback) {
    performOperationOffthread(
        [oldfullpath, newfullpath]() {
            return FileUtils::getInstance()->renameFile(oldfullpath, newfullpath);
        },
        std::move(callback));
}

// An unresolved relative name travels as an empty path, which the synchronous form also fails to
// resolve, so the callback still receives 0 as in a direct call.
void FileUtils::getFileSize(const std::string& filepath, std::function<void(long)> callback) {
    const std::string fullPath = fullPathForFilename(filepath);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->getFileSize(fullPath); },
                              std::move(callback));
}

void FileUtils::listFilesAsync(const std::string& dirPath,
                               std::function<void(std::vector<std::string>)> callback) const {
    const std::string fullPath = fullPathForFilename(dirPath);
    performOperationOffthread([fullPath]() { return FileUtils::getInstance()->listFiles(fullPath); },
                              std::move(callback));
}

void FileUtils::listFilesRecursivelyAsync(const std::string& dirPath,
                                          std::function<void(std::vector<std::string>)> callback) const {
    const std::string fullPath = fullPathForFilename(dirPath);
    // The synchronous form fills a vector through a pointer, so this wrapper collects into a local
    // one and returns it as the operation's result.
    performOperationOffthread(
        [fullPath]() {
            std::vector<std::string> files;
            FileUtils::getInstance()->listFilesRecursively(fullPath, &files);
            return files;
        },
        std::move(callback));
}

} // namespace engine
