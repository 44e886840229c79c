/*
 * Loads image files into textures and shares them through a map that holds one reference to each
 * entry. A synchronous load does it in one call on the main thread. An asynchronous load creates a
 * request that passes through two mutex-guarded queues: the loader thread takes it from the
 * request queue, decodes it and puts it in the response queue, and a scheduled main-thread step
 * uploads it, caches the texture and runs the callback. The main thread also lists pending
 * requests in _asyncStructQueue, which owns them. The textures, that list and the request count
 * have no lock, so the loader must not touch them.
 */
#include "engine/renderer/TextureCache.h"

#include "engine/foundation/Scheduler.h"
#include "engine/foundation/StringUtils.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/EngineServices.h"
#include "engine/platform/Image.h"
#include "engine/renderer/NinePatchImageParser.h"

#include <cstdint>
#include <cstdio>
#include <new>

namespace engine {

namespace {

// The loader thread reads the suffix for each request while the main thread may be setting it.
std::mutex s_suffixMutex;
std::string s_etc1AlphaFileSuffix = "@alpha";

// The cap insets, in points, that the marker border of a ".9.png" image
// describes over the whole image, not rotated.
Rect parseNinePatchCapInsets(Image* image) {
    NinePatchImageParser parser(image, Rect(0, 0, image->getWidth(), image->getHeight()), false);
    return parser.parseCapInset();
}

} // namespace

// Created by addImageAsync and deleted by the main-thread step after its callback, or by the
// cache's destructor. Its images are plain members, so they go with the request and need no
// release.
struct TextureCache::AsyncStruct {
    AsyncStruct(const std::string& fn, const std::function<void(Texture2D*)>& f, const std::string& key)
        : filename(fn), callback(f), callbackKey(key), pixelFormat(Texture2D::getDefaultAlphaPixelFormat()) {}

    std::string filename;
    std::function<void(Texture2D*)> callback;
    std::string callbackKey;
    Image image;
    Image imageAlpha;
    // Taken on the main thread when the request is made, so a later change of the default does not
    // affect a pending request.
    Texture2D::PixelFormat pixelFormat;
    // Written by the loader before the request enters the response queue and read after it leaves;
    // the queue's mutex makes the value visible to the main thread.
    bool loadSuccess = false;
};

void TextureCache::setETC1AlphaFileSuffix(const std::string& suffix) {
    std::lock_guard<std::mutex> lock(s_suffixMutex);
    s_etc1AlphaFileSuffix = suffix;
}

std::string TextureCache::getETC1AlphaFileSuffix() {
    std::lock_guard<std::mutex> lock(s_suffixMutex);
    // A copy is made under the lock, so the caller can use it after another thread has set a new
    // suffix.
    return s_etc1AlphaFileSuffix;
}

TextureCache::TextureCache() {
    _textures.max_load_factor(1.0f);
}

TextureCache::~TextureCache() {
    // A joinable thread must never be destroyed: stop it here if the owner did not.
    if (_loadingThread) {
        waitForQuit();
    }
    if (_scheduler) {
        // The step must be unscheduled while the scheduler is still retained, or it could be
        // called on a destroyed cache.
        _scheduler->unschedule(ENG_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
        _scheduler->release();
        _scheduler = nullptr;
    }
    // Requests that were never answered: the loader thread is gone, so nothing
    // else can reach them.
    _requestQueue.clear();
    _responseQueue.clear();
    // This list owns the requests; the two queues hold the same pointers and are therefore only
    // cleared. The callbacks are dropped without being run.
    for (AsyncStruct* request : _asyncStructQueue) {
        delete request;
    }
    _asyncStructQueue.clear();

    for (auto& entry : _textures) {
        entry.second->release();
    }
    _textures.clear();
}

std::string TextureCache::getDescription() const {
    return StringUtils::format("<TextureCache | Number of textures = %d>",
                               static_cast<int>(_textures.size()));
}

// ---------------------------------------------------------------------------
// Synchronous loading

Texture2D* TextureCache::addImage(const std::string& path) {
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);
    if (fullpath.empty()) return nullptr;

    // A hit returns before the file is opened, so a file changed on disk is not read again until
    // its texture has been removed from the cache.
    auto it = _textures.find(fullpath);
    if (it != _textures.end()) return it->second;

    Image* image = new (std::nothrow) Image();
    if (!image) return nullptr;
    if (!image->initWithImageFile(fullpath)) {
        image->release();
        return nullptr;
    }

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture || !texture->initWithImage(image)) {
        if (texture) texture->release();
        image->release();
        return nullptr;
    }
    // The creation reference is the cache's.
    _textures.emplace(fullpath, texture);

    const std::string suffix = getETC1AlphaFileSuffix();
    if (image->getFileType() == Image::Format::ETC && !suffix.empty()) {
        const std::string alphaPath = path + suffix;
        if (FileUtils::getInstance()->isFileExist(alphaPath)) {
            Image* alphaImage = new (std::nothrow) Image();
            if (alphaImage && alphaImage->initWithImageFile(alphaPath)) {
                Texture2D* alphaTexture = new (std::nothrow) Texture2D();
                if (alphaTexture) {
                    // The companion is optional: when it fails to decode or upload, the colour
                    // texture stays cached and is returned without alpha.
                    if (alphaTexture->initWithImage(alphaImage)) {
                        texture->setAlphaTexture(alphaTexture);
                    }
                    // Gives back only the creation reference made here, whether or not the texture
                    // was attached.
                    alphaTexture->release();
                }
            }
            if (alphaImage) alphaImage->release();
        }
    }

    // The parser works on the decoded image, so this has to come before the image is released.
    parseNinePatchImage(image, texture, path);
    image->release();
    return texture;
}

Texture2D* TextureCache::addImage(Image* image, const std::string& key) {
    if (!image) return nullptr;
    // The key alone decides: a second call with the same key and a different image returns the
    // first texture and ignores the new image.
    auto it = _textures.find(key);
    if (it != _textures.end()) return it->second;

    Texture2D* texture = new (std::nothrow) Texture2D();
    if (!texture) return nullptr;
    if (!texture->initWithImage(image)) {
        texture->release();
        return nullptr;
    }
    _textures.emplace(key, texture);
    return texture;
}

void TextureCache::parseNinePatchImage(Image* image, Texture2D* texture, const std::string& path) {
    if (!image || !texture || !NinePatchImageParser::isNinePatchImage(path)) return;
    texture->addSpriteFrameCapInset(nullptr, parseNinePatchCapInsets(image));
}

// ---------------------------------------------------------------------------
// Asynchronous loading

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback) {
    // The key is the path as the caller wrote it, not the full path, so unbindImageAsync needs the
    // same spelling.
    addImageAsync(path, callback, path);
}

void TextureCache::addImageAsync(const std::string& path, const std::function<void(Texture2D*)>& callback,
                                 const std::string& callbackKey) {
    // The callback may run before this function returns: at once with the texture when it is
    // cached, at once with null when the file is missing. Otherwise it runs later, from the
    // main-thread step.
    const std::string fullpath = FileUtils::getInstance()->fullPathForFilename(path);

    auto it = _textures.find(fullpath);
    // addImage with an image accepts an empty key, so a path that did not resolve must not be
    // answered with a texture stored under that key.
    if (!fullpath.empty() && it != _textures.end()) {
        if (callback) callback(it->second);
        return;
    }

    if (fullpath.empty() || !FileUtils::getInstance()->isFileExist(fullpath)) {
        if (callback) callback(nullptr);
        return;
    }

    if (!_loadingThread) {
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            // An earlier waitForQuit leaves the flag true; it must be cleared before the thread
            // starts, or the new loop would end at once.
            _needQuit = false;
        }
        _loadingThread = new std::thread(&TextureCache::loadImage, this);
    }

    // A count of 0 means the step is not scheduled, so this is also the one moment when the
    // scheduler can be exchanged without leaving the step behind on the old one.
    if (_asyncRefCount == 0) {
        Scheduler* scheduler = services().scheduler;
        if (scheduler != _scheduler) {
            if (scheduler) scheduler->retain();
            if (_scheduler) _scheduler->release();
            _scheduler = scheduler;
        }
        if (_scheduler) {
            _scheduler->schedule(ENG_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this, 0, false);
        }
    }
    ++_asyncRefCount;

    // The request stores the resolved path, which later becomes the texture's key in the cache.
    auto* request = new AsyncStruct(fullpath, callback, callbackKey);
    _asyncStructQueue.push_back(request);

    std::lock_guard<std::mutex> lock(_requestMutex);
    _requestQueue.push_back(request);
    // The loader tests the queue under this same mutex and gives it up only by waiting, so a
    // request added here is either seen by that test or wakes it.
    _sleepCondition.notify_one();
}

void TextureCache::loadImage() {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            // Tested before the queue, so a quit leaves waiting requests untouched. A request
            // already being decoded is still finished and put in the response queue.
            if (_needQuit) break;
            if (_requestQueue.empty()) {
                // Woken by a new request or by waitForQuit; either way look again.
                _sleepCondition.wait(lock);
                continue;
            }
            // The lock covers only the removal; decoding runs without it, so the main thread can
            // go on adding requests.
            request = _requestQueue.front();
            _requestQueue.pop_front();
        }

        // Off the main thread: decoding only, no full-path cache, no GL.
        request->loadSuccess = request->image.initWithImageFileOnWorker(request->filename);

        const std::string suffix = getETC1AlphaFileSuffix();
        if (request->loadSuccess && request->image.getFileType() == Image::Format::ETC && !suffix.empty()) {
            const std::string alphaFile = request->filename + suffix;
            if (FileUtils::getInstance()->isFileExist(alphaFile)) {
                // The result is not recorded; the main-thread step decides by the file type of
                // imageAlpha whether there is an alpha texture to make.
                request->imageAlpha.initWithImageFileOnWorker(alphaFile);
            }
        }

        std::lock_guard<std::mutex> lock(_responseMutex);
        // From here the request belongs to the main thread, which may delete it at any moment, so
        // the loader must not use it again.
        _responseQueue.push_back(request);
    }
}

void TextureCache::addImageAsyncCallBack(float /*dt*/) {
    for (;;) {
        AsyncStruct* request = nullptr;
        {
            // Held only to take one request, so uploads and callbacks do not block the loader,
            // which needs this mutex to deliver its next result.
            std::lock_guard<std::mutex> lock(_responseMutex);
            if (_responseQueue.empty()) break;
            request = _responseQueue.front();
            _responseQueue.pop_front();
        }
        // The one loader thread answers in request order, so the oldest
        // pending request is this one.
        if (!_asyncStructQueue.empty() && _asyncStructQueue.front() == request) {
            // It leaves the list before its callback runs, so an unbind made inside the callback
            // cannot clear the function that is being executed.
            _asyncStructQueue.pop_front();
        } else {
            for (auto it = _asyncStructQueue.begin(); it != _asyncStructQueue.end(); ++it) {
                if (*it == request) {
                    _asyncStructQueue.erase(it);
                    break;
                }
            }
        }

        Texture2D* texture = nullptr;
        // Two requests for one file made before either is answered are both decoded; the second
        // finds the first one's texture here, and its own image is discarded with the request.
        auto found = _textures.find(request->filename);
        if (found != _textures.end()) {
            // Loaded meanwhile (synchronously or by an earlier request).
            texture = found->second;
        } else if (request->loadSuccess) {
            texture = new (std::nothrow) Texture2D();
            if (texture && texture->initWithImage(&request->image, request->pixelFormat)) {
                parseNinePatchImage(&request->image, texture, request->filename);
                _textures.emplace(request->filename, texture);
                // The cache's reference plus one for this frame: after the
                // frame the cache holds the only one.
                texture->retain();
                // Because of this second reference, a callback that removes the texture from the
                // cache does not destroy it while still using it.
                texture->autorelease();

                if (request->imageAlpha.getFileType() == Image::Format::ETC) {
                    Texture2D* alphaTexture = new (std::nothrow) Texture2D();
                    if (alphaTexture) {
                        if (alphaTexture->initWithImage(&request->imageAlpha, request->pixelFormat)) {
                            texture->setAlphaTexture(alphaTexture);
                        }
                        alphaTexture->release();
                    }
                }
            } else {
                // A texture without GL data is no texture: not cached, not handed on.
                if (texture) texture->release();
                texture = nullptr;
            }
        }

        // Empty when the caller gave none or it was unbound; the texture has been cached all the
        // same.
        if (request->callback) {
            request->callback(texture);
        }
        delete request;
        // Counted down after the callback so that a request made inside it does not schedule the
        // step again: with one pending, the count goes from 1 to 2 in the callback, then back to
        // 1, and the step stays scheduled.
        --_asyncRefCount;
    }

    // With nothing pending the step stops costing a call per frame; the next addImageAsync that
    // has to load a file schedules it again.
    if (_asyncRefCount == 0 && _scheduler) {
        _scheduler->unschedule(ENG_SCHEDULE_SELECTOR(TextureCache::addImageAsyncCallBack), this);
    }
}

void TextureCache::unbindImageAsync(const std::string& callbackKey) {
    // The list spans both queues, so requests already decoded but not yet answered are unbound
    // too. The loader never reads the callback, so no lock is needed.
    for (AsyncStruct* request : _asyncStructQueue) {
        if (request->callbackKey == callbackKey) {
            request->callback = nullptr;
        }
    }
}

void TextureCache::unbindAllImageAsync() {
    for (AsyncStruct* request : _asyncStructQueue) {
        request->callback = nullptr;
    }
}

void TextureCache::waitForQuit() {
    {
        // The lock must be released before the join below, because the loader needs this mutex to
        // see the flag.
        std::lock_guard<std::mutex> lock(_requestMutex);
        _needQuit = true;
        _sleepCondition.notify_one();
    }
    if (_loadingThread) {
        if (_loadingThread->joinable()) {
            // Blocks until an image that is being decoded is finished.
            _loadingThread->join();
        }
        delete _loadingThread;
        // Null makes the next asynchronous load start a new thread, which also takes up what is
        // still in the request queue.
        _loadingThread = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Look-up and removal

Texture2D* TextureCache::getTextureForKey(const std::string& key) const {
    auto it = _textures.find(key);
    if (it == _textures.end()) {
        it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    return it != _textures.end() ? it->second : nullptr;
}

void TextureCache::removeTextureForKey(const std::string& key) {
    auto it = _textures.find(key);
    if (it == _textures.end()) {
        it = _textures.find(FileUtils::getInstance()->fullPathForFilename(key));
    }
    if (it != _textures.end()) {
        Texture2D* texture = it->second;
        // Erased before the release, so a look-up during the texture's destruction cannot find it.
        // Users with their own reference keep the texture, but a later addImage makes a new one.
        _textures.erase(it);
        texture->release();
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = _textures.begin(); it != _textures.end();) {
        Texture2D* texture = it->second;
        // A count of 1 is the cache's own reference. A texture uploaded by the asynchronous step
        // stands at 2 until its autorelease takes effect, so it survives a call made in that
        // frame.
        if (texture->getReferenceCount() == 1) {
            it = _textures.erase(it);
            texture->release();
        } else {
            ++it;
        }
    }
}

void TextureCache::removeAllTextures() {
    // Emptied first, so that nothing a texture's destruction reaches finds a
    // half-released map.
    std::unordered_map<std::string, Texture2D*> textures;
    textures.swap(_textures);
    // Swapping also exchanges the maps' load factors, so the cache's setting is made again.
    _textures.max_load_factor(1.0f);
    for (auto& entry : textures) {
        entry.second->release();
    }
}

std::string TextureCache::getTextureFilePath(Texture2D* texture) const {
    for (const auto& entry : _textures) {
        // Only the pointer is compared, so the argument is not dereferenced and may be null.
        if (entry.second == texture) return entry.first;
    }
    return "";
}

std::string TextureCache::getCachedTextureInfo() const {
    std::string info;
    char buffer[4096];
    uint32_t count = 0;
    uint32_t totalBytes = 0;

    for (const auto& entry : _textures) {
        Texture2D* texture = entry.second;
        const uint32_t bpp = texture->getBitsPerPixelForFormat();
        // Bits are turned into bytes last: 512 x 256 at 16 bpp is 2097152 bits, 262144 bytes,
        // printed as 256 KB. Alpha textures are not map entries and are not counted.
        const uint32_t bytes = static_cast<uint32_t>(texture->getPixelsWide()) *
                               static_cast<uint32_t>(texture->getPixelsHigh()) * bpp / 8;
        totalBytes += bytes;
        ++count;
        // A key too long for the buffer is cut, and the line then loses its numbers and line
        // break; the text still ends in a null.
        std::snprintf(buffer, sizeof(buffer) - 1, "\"%s\" rc=%lu id=%lu %lu x %lu @ %ld bpp => %lu KB\n",
                      entry.first.c_str(), static_cast<unsigned long>(texture->getReferenceCount()),
                      static_cast<unsigned long>(texture->getName()),
                      static_cast<unsigned long>(texture->getPixelsWide()),
                      static_cast<unsigned long>(texture->getPixelsHigh()), static_cast<long>(bpp),
                      static_cast<unsigned long>(bytes / 1024));
        info += buffer;
    }

    std::snprintf(buffer, sizeof(buffer) - 1,
                  "TextureCache dumpDebugInfo: %ld textures, for %lu KB (%.2f MB)\n",
                  static_cast<long>(count), static_cast<unsigned long>(totalBytes / 1024),
                  static_cast<double>(static_cast<float>(totalBytes) / (1024.0f * 1024.0f)));
    info += buffer;
    return info;
}

} // namespace engine
