#pragma once

#include "engine/foundation/Ref.h"
#include "engine/renderer/Texture2D.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

namespace engine {

class Image;
class Scheduler;

// Shared textures under a key (normally the file's full path), so that every
// user of a file gets the same texture. Files load on the main thread
// (addImage) or asynchronously (addImageAsync): one loader thread reads and
// decodes, and a step that the scheduler runs every frame while requests are
// pending uploads the results and calls the requesters back, on the main
// thread and in request order.
//
// The director owns the one cache; before releasing it, it stops the loader
// thread with waitForQuit. All public operations are main-thread only.
class TextureCache : public Ref {
public:
    // One asynchronous request, from addImageAsync until its callback has run.
    struct AsyncStruct;

    // Suffix of the file that holds the alpha channel of an ETC1 image
    // ("@alpha": a/b.pkm has its alpha in a/b.pkm@alpha). Empty turns the
    // companion files off.
    static void setETC1AlphaFileSuffix(const std::string& suffix);
    static std::string getETC1AlphaFileSuffix();

    TextureCache();
    // Releases every cached texture. Stops the loader thread first when the
    // owner has not done so.
    ~TextureCache() override;

    virtual std::string getDescription() const;

    // Synchronous load keyed by the full path; null for a missing file, a file
    // that does not decode or a texture that cannot be made. The cache keeps
    // the only reference.
    Texture2D* addImage(const std::string& path);
    // The texture cached under `key` (verbatim), or a new one made from the
    // image and cached there; null when no texture can be made. The caller
    // keeps its own reference to the image.
    Texture2D* addImage(Image* image, const std::string& key);

    // Asynchronous load; the callback gets the cached texture, or null when the
    // file is missing, does not decode or cannot be uploaded. The callback key
    // is the path.
    virtual void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback);
    void addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                       const std::string& callbackKey);
    // Drops the callbacks of pending requests made with this key; the loads
    // still complete and their textures are still cached.
    virtual void unbindImageAsync(const std::string& callbackKey);
    virtual void unbindAllImageAsync();

    // The key verbatim, then its full path.
    Texture2D* getTextureForKey(const std::string& key) const;
    void removeTextureForKey(const std::string& key);
    // Releases every texture that only the cache still holds.
    void removeUnusedTextures();
    void removeAllTextures();
    // The key of a cached texture, "" when it is not cached.
    std::string getTextureFilePath(Texture2D* texture) const;
    // One line per cached texture, then a total line.
    std::string getCachedTextureInfo() const;

    // Stops and joins the loader thread. Requests it had not taken yet are
    // not answered; a later asynchronous request starts a new thread.
    void waitForQuit();

private:
    // The loader thread's body.
    void loadImage();
    // The main thread's per-frame step: finishes every decoded request.
    void addImageAsyncCallBack(float dt);
    // Runs the cap-inset parser on ".9.png" images.
    void parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path);

    std::thread* _loadingThread = nullptr;
    // The scheduler running the per-frame step, retained while the cache
    // knows it, so that the step can always be unscheduled.
    Scheduler* _scheduler = nullptr;

    std::deque<AsyncStruct*> _requestQueue;
    std::deque<AsyncStruct*> _responseQueue;
    std::mutex _requestMutex;
    std::mutex _responseMutex;
    std::condition_variable _sleepCondition;
    // Guarded by _requestMutex.
    bool _needQuit = false;

    // Main thread only: every request from queuing until its callback has run.
    std::deque<AsyncStruct*> _asyncStructQueue;
    int _asyncRefCount = 0;

    std::unordered_map<std::string, Texture2D*> _textures;
};

} // namespace engine
