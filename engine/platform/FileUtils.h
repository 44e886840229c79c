#pragma once

#include "engine/foundation/Data.h"
#include "engine/foundation/Value.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

// Output of a whole-file read: the reader sizes the buffer once and fills it.
class ResizableBuffer {
public:
    virtual ~ResizableBuffer() = default;
    // Makes the buffer exactly `size` bytes long. Returns false, leaving the
    // buffer as it was, when it cannot be made that long.
    virtual bool resize(size_t size) = 0;
    // The first byte, or null when the buffer is empty.
    virtual void* buffer() const = 0;
};

template <typename T> class ResizableBufferAdapter;

// Fills a caller's string; new bytes are zero.
template <> class ResizableBufferAdapter<std::string> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(std::string* string) : _string(string) {}
    bool resize(size_t size) override;
    void* buffer() const override { return _string->empty() ? nullptr : &(*_string)[0]; }

private:
    std::string* _string;
};

// Fills a caller's Data by reallocating its own block (no second copy).
template <> class ResizableBufferAdapter<Data> : public ResizableBuffer {
public:
    explicit ResizableBufferAdapter(Data* data) : _data(data) {}
    bool resize(size_t size) override;
    void* buffer() const override { return _data->getBytes(); }

private:
    Data* _data;
};

// The one entry through which the engine locates, reads and writes files.
//
// A relative name is looked up through an ordered list of search paths, each
// tried with an ordered list of resolution directories. A search path whose
// last folder carries a device tag ("ipadhd", "iphonehd", "hd", ...) makes the
// lookup try "<base>-<tag><ext>" and "<base>~<tag><ext>" next to the file
// itself. Successful answers are cached under the requested name.
//
// Relative names end up in the resource folder (see setResourceRootPath).
// A name (or its replacement from the lookup dictionary) is found under a
// search path only when the file, with ".." and symbolic links followed,
// lies inside that search path (inside the resource folder for relative
// search paths); a find outside it is logged and not used.
//
// Every operation that may block also has an asynchronous form taking a
// callback in place of returning its result. The form returns at once; the
// operation runs on the task pool's file worker, one at a time in the order
// queued, and the callback gets the result on the main thread during a later
// scheduler tick, in that same order. Forms that look a name up (reading,
// existence, size, listing) resolve it on the calling thread before queueing;
// the directory, renaming and writing forms take full paths. Data to write is
// copied or moved into the operation, so the caller may change it at once.
// Operations still queued when the director resets are dropped and never call
// back; one that is running finishes first.
class FileUtils {
public:
    enum class Status {
        OK = 0,
        NotExists = 1,  // empty name, or it does not resolve
        OpenFailed = 2, // the resolved file cannot be opened for reading
        ReadFailed = 3, // size unknown, too large, buffer cannot hold it, or short read
    };

    // Largest file a whole-file read accepts.
    static constexpr size_t kMaxReadSize = size_t(1) << 30;
    // Largest uncompressed zip entry read into memory.
    static constexpr size_t kMaxZipEntrySize = size_t(256) * 1024 * 1024;

    // The singleton: the platform's subclass, created and initialised on first use.
    static FileUtils* getInstance();
    static void destroyInstance();

    // Folder where relative names resolve (an option, the ENGINE_RESOURCE_ROOT
    // environment variable, or "Resources" next to the executable, in that
    // order). Setting it applies to the live instance too and empties the
    // full-path cache; an empty path goes back to the environment or default.
    static void setResourceRootPath(const std::string& path);
    // The resource folder in use, ending with "/".
    static std::string getResourceRootPath();

    // Name of the application's per-user folders (default "orrinvale").
    // Setting it moves the live instance's default writable folder.
    static void setApplicationName(const std::string& name);
    static std::string getApplicationName();

    // Whether a name read from a data file could lead out of the folders it is
    // looked up in: an absolute path, or one with a ".." component.
    static bool leavesResourceRoot(const std::string& name);

    // Callers that expect a lookup to fail save, clear and restore this flag.
    static void setPopupNotify(bool notify);
    static bool isPopupNotify();

    virtual ~FileUtils();

    // Empties the full-path cache; lists and dictionary stay.
    virtual void purgeCachedEntries();

    // Whole-file reads. The results are empty when nothing could be read and
    // hold the bytes read after a short read.
    virtual std::string getStringFromFile(const std::string& filename);
    // "" when the file cannot be read.
    virtual void getStringFromFile(const std::string& path, std::function<void(std::string)> callback);
    virtual Data getDataFromFile(const std::string& filename);
    // A null Data when the file cannot be read.
    virtual void getDataFromFile(const std::string& path, std::function<void(Data)> callback);

    virtual Status getContents(const std::string& filename, ResizableBuffer* buffer);
    // Older form: malloc'ed bytes owned by the caller, or null with *size 0 on any failure.
    virtual unsigned char* getFileData(const std::string& filename, const char* mode, ssize_t* size);
    // One entry of a zip archive (the archive path is not looked up through the
    // search paths); malloc'ed bytes owned by the caller, or null with *size 0.
    virtual unsigned char* getFileDataFromZip(const std::string& zipFilePath, const std::string& filename,
                                              ssize_t* size);

    // The full path of a name, or "" when nothing is found. Absolute names come
    // back unchanged without a test.
    virtual std::string fullPathForFilename(const std::string& filename) const;
    virtual void loadFilenameLookupDictionaryFromFile(const std::string& filename);
    virtual void setFilenameLookupDictionary(const ValueMap& filenameLookupDict);
    // The folder part of relativeFile (through its last "/") followed by the
    // looked-up form of filename; no existence test.
    virtual std::string fullPathFromRelativeFile(const std::string& filename,
                                                 const std::string& relativeFile);

    virtual void setSearchResolutionsOrder(const std::vector<std::string>& searchResolutionsOrder);
    virtual void addSearchResolutionsOrder(const std::string& order, bool front = false);
    virtual const std::vector<std::string>& getSearchResolutionsOrder() const;
    virtual void setSearchPaths(const std::vector<std::string>& searchPaths);
    void addSearchPath(const std::string& path, bool front = false);
    virtual const std::vector<std::string>& getSearchPaths() const;
    virtual const std::vector<std::string>& getOriginalSearchPaths() const;

    virtual std::string getWritablePath() const = 0;
    virtual void setWritablePath(const std::string& writablePath);

    // Property lists (XML form). The base class has none: its readers give an
    // empty result, writeToFile is false and compaction does nothing.
    virtual ValueMap getValueMapFromFile(const std::string& filename);
    virtual ValueMap getValueMapFromData(const char* filedata, int filesize);
    virtual bool writeToFile(const ValueMap& dict, const std::string& fullPath);

    // Both writers replace the target atomically and report failure as false.
    virtual bool writeStringToFile(const std::string& dataStr, const std::string& fullPath);
    virtual void writeStringToFile(std::string dataStr, const std::string& fullPath,
                                   std::function<void(bool)> callback);
    virtual bool writeDataToFile(const Data& data, const std::string& fullPath);
    virtual void writeDataToFile(Data data, const std::string& fullPath, std::function<void(bool)> callback);
    // Removes NONE values from `dict` in place at every depth before writing,
    // although it is passed as a constant reference: never pass a const object.
    // A value that has no property-list form (INT_KEY_MAP) makes it fail.
    virtual bool writeValueMapToFile(const ValueMap& dict, const std::string& fullPath);
    // Compacts its own copy of the map; the caller's stays as it was.
    virtual void writeValueMapToFile(ValueMap dict, const std::string& fullPath,
                                     std::function<void(bool)> callback);
    // No compaction: a NONE or INT_KEY_MAP element makes it fail.
    virtual bool writeValueVectorToFile(const ValueVector& vecData, const std::string& fullPath);
    virtual void writeValueVectorToFile(ValueVector vecData, const std::string& fullPath,
                                        std::function<void(bool)> callback);

    // The form of a path to hand to the C library; the path unchanged here.
    virtual std::string getSuitableFOpen(const std::string& filenameUtf8) const;

    virtual ValueVector getValueVectorFromFile(const std::string& filename);

    virtual bool isFileExist(const std::string& filename) const;
    virtual void isFileExist(const std::string& filename, std::function<void(bool)> callback);
    // From the last "." of the whole path, lower-cased; "" without a dot.
    virtual std::string getFileExtension(const std::string& filePath) const;
    virtual bool isAbsolutePath(const std::string& path) const;

    virtual bool isDirectoryExist(const std::string& dirPath) const;
    virtual void isDirectoryExist(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool createDirectory(const std::string& dirPath);
    virtual void createDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeDirectory(const std::string& dirPath);
    virtual void removeDirectory(const std::string& dirPath, std::function<void(bool)> callback);
    virtual bool removeFile(const std::string& filepath);
    // Resolves filepath like a read does (the synchronous form takes it as given).
    virtual void removeFile(const std::string& filepath, std::function<void(bool)> callback);
    // Joins dirPath and each name without a separator: give dirPath its trailing "/".
    virtual bool renameFile(const std::string& dirPath, const std::string& oldname, const std::string& name);
    virtual void renameFile(const std::string& path, const std::string& oldname, const std::string& name,
                            std::function<void(bool)> callback);
    virtual bool renameFile(const std::string& oldfullpath, const std::string& newfullpath);
    virtual void renameFile(const std::string& oldfullpath, const std::string& newfullpath,
                            std::function<void(bool)> callback);

    // -1 when the file cannot be measured; 0 when a relative name does not resolve.
    virtual long getFileSize(const std::string& filepath);
    virtual void getFileSize(const std::string& filepath, std::function<void(long)> callback);
    // Entries in file-system order, "." and ".." included; folders end with "/".
    virtual std::vector<std::string> listFiles(const std::string& dirPath) const;
    virtual void listFilesAsync(const std::string& dirPath,
                                std::function<void(std::vector<std::string>)> callback) const;
    // Files and folders below dirPath, each folder before its contents.
    virtual void listFilesRecursively(const std::string& dirPath, std::vector<std::string>* files) const;
    virtual void listFilesRecursivelyAsync(const std::string& dirPath,
                                           std::function<void(std::vector<std::string>)> callback) const;

    // Runs action(args...) on the task pool's file worker and hands its result
    // to callback(result) on the main thread during a later scheduler tick.
    // The action, the callback and the arguments are moved (lvalues copied)
    // into the operation, which owns them alone. The action should reach the file utilities through
    // getInstance. Without a task pool the action runs at once on the calling
    // thread; the callback still waits for the next tick. An empty callback is
    // not called.
    template <typename T, typename R, typename... ARGS>
    static void performOperationOffthread(T&& action, R&& callback, ARGS&&... args) {
        auto task = [action = std::forward<T>(action), callback = std::forward<R>(callback),
                     bound = std::make_tuple(std::forward<ARGS>(args)...)]() mutable {
            runOffthread([&]() -> std::function<void()> {
                auto result = std::apply(action, bound);
                return [callback, result = std::move(result)]() mutable {
                    if (isCallable(callback)) callback(std::move(result));
                };
            });
        };
        queueOffthread(std::move(task));
    }

    // The requested name's replacement from the lookup dictionary, or the name itself.
    virtual std::string getNewFilename(const std::string& filename) const;
    virtual bool init();

    // Diagnostics: requested name to full path. Read it on the main thread only.
    const std::unordered_map<std::string, std::string>& getFullPathCache() const { return _fullPathCache; }

protected:
    FileUtils();

    virtual bool isFileExistInternal(const std::string& filePath) const = 0;
    virtual bool isDirectoryExistInternal(const std::string& dirPath) const;
    // One combination of search path and resolution directory, device tags included.
    virtual std::string getPathForFilename(const std::string& filename,
                                           const std::string& resolutionDirectory,
                                           const std::string& searchPath) const;
    // The test of one candidate: its full path, or "" when it does not exist.
    virtual std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                           const std::string& filename) const;

    virtual void compactValueMap(ValueMap& valueMap) const;
    virtual void compactValueVector(ValueVector& valueVector) const;

    // Called with the new folder when setResourceRootPath changes it.
    virtual void onResourceRootChanged() {}
    // Called when setApplicationName changes the name.
    virtual void onApplicationNameChanged() {}

    // Guards the singleton's life and the lookup state (search paths,
    // resolution orders, lookup dictionary, resource folder) against an
    // operation running on the file worker: the worker holds it while an
    // operation runs; the main thread takes it to change any of these, to
    // create the instance and to destroy it. Readers on the main thread need
    // no lock, since only the main thread writes.
    static std::recursive_mutex& instanceMutex();

    std::string cachedFullPath(const std::string& name) const;
    void storeCachedFullPath(const std::string& name, const std::string& fullPath) const;
    void clearFullPathCache() const;

    ValueMap _filenameLookupDict;
    std::vector<std::string> _searchResolutionsOrderArray;
    std::vector<std::string> _searchPathArray;
    std::vector<std::string> _originalSearchPaths;
    // Prefix of relative search paths; empty, so that relative search paths
    // stay relative and resolve in the resource folder.
    std::string _defaultResRootPath;
    // Worker threads resolve relative names too, so the cache has its own lock.
    mutable std::mutex _fullPathCacheMutex;
    mutable std::unordered_map<std::string, std::string> _fullPathCache;
    std::string _writablePath;

    static FileUtils* s_sharedFileUtils;

private:
    template <typename F> static bool isCallable(const F&) { return true; }
    template <typename S> static bool isCallable(const std::function<S>& function) {
        return static_cast<bool>(function);
    }

    // Worker side of an operation: with the instance lock held, runs
    // `operation` unless the file utilities are gone (the director is
    // resetting), then queues the completion it returns on the scheduler.
    static void runOffthread(const std::function<std::function<void()>()>& operation);
    // Queues a task on the file worker, or runs it at once without a pool.
    static void queueOffthread(std::function<void()> task);
};

} // namespace engine
