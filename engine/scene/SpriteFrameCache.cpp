/*
 * Turns the property lists of sprite sheets into named sprite frames kept in one shared cache.
 * Loading runs in stages: the file methods find the list and its texture name, one dictionary
 * overload loads the texture, and the other builds a frame from each usable entry. List names are
 * remembered so that a sheet is not read twice, and init must have created that set before
 * anything is loaded. Lookup tries frame names first and aliases second. Removal works from a
 * list's contents, erasing the frames it names and letting the sheet be loaded again.
 */
#include "engine/scene/SpriteFrameCache.h"

#include "engine/renderer/EngineServices.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/Image.h"
#include "engine/renderer/NinePatchImageParser.h"
#include "engine/renderer/Texture2D.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/SpriteFrame.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <unordered_map>

namespace engine {

namespace {

// Holds the reference made by new in getInstance until destroyInstance gives it up.
SpriteFrameCache* s_sharedSpriteFrameCache = nullptr;

// A mesh is indexed with 16-bit numbers.
constexpr size_t kMaxMeshVertices = size_t(std::numeric_limits<unsigned short>::max()) + 1;

// The value under key, or the absent value (which reads as 0, false or "").
const Value& valueFor(const ValueMap& map, const std::string& key) {
    // Returns a reference, so nested maps are not copied. It points into the map and is good only
    // while that map lives and the entry stays in it.
    auto it = map.find(key);
    return it == map.end() ? Value::Null : it->second;
}

// List contents come from a file and may have any type, so this is tested before asValueMap is
// used.
bool isMap(const Value& value) {
    return value.getType() == Value::Type::MAP;
}

// Matches names exactly, including case. Several names may share a format: RGBA5551 and RGB5A1
// give the same one. An unknown or empty name returns false and leaves *format as it was.
bool pixelFormatFromName(const std::string& name, Texture2D::PixelFormat* format) {
    static const std::unordered_map<std::string, Texture2D::PixelFormat> kFormats = {
        {"RGBA8888", Texture2D::PixelFormat::RGBA8888}, {"RGBA4444", Texture2D::PixelFormat::RGBA4444},
        {"RGB5A1", Texture2D::PixelFormat::RGB5A1},     {"RGBA5551", Texture2D::PixelFormat::RGB5A1},
        {"RGB565", Texture2D::PixelFormat::RGB565},     {"A8", Texture2D::PixelFormat::A8},
        {"ALPHA", Texture2D::PixelFormat::A8},          {"I8", Texture2D::PixelFormat::I8},
        {"AI88", Texture2D::PixelFormat::AI88},         {"ALPHA_INTENSITY", Texture2D::PixelFormat::AI88},
        {"RGB888", Texture2D::PixelFormat::RGB888},
    };
    auto it = kFormats.find(name);
    if (it == kFormats.end()) {
        return false;
    }
    *format = it->second;
    return true;
}

// May be null, so callers test the result before using it.
TextureCache* textureCache() {
    return startedEngineServices().textureCache;
}

} // namespace

SpriteFrameCache* SpriteFrameCache::getInstance() {
    // The first call creates the cache, and so does the first call after destroyInstance. The
    // result is null when the allocation fails, and the next call tries again.
    if (!s_sharedSpriteFrameCache) {
        s_sharedSpriteFrameCache = new (std::nothrow) SpriteFrameCache();
        if (s_sharedSpriteFrameCache) {
            s_sharedSpriteFrameCache->init();
        }
    }
    return s_sharedSpriteFrameCache;
}

void SpriteFrameCache::destroyInstance() {
    if (s_sharedSpriteFrameCache) {
        // Gives up only the reference held here, so an object retained elsewhere survives.
        // Clearing the pointer makes the next getInstance start with an empty cache.
        s_sharedSpriteFrameCache->release();
        s_sharedSpriteFrameCache = nullptr;
    }
}

SpriteFrameCache::SpriteFrameCache() = default;

SpriteFrameCache::~SpriteFrameCache() {
    delete _loadedFileNames;
}

bool SpriteFrameCache::init() {
    _spriteFrames.reserve(20);
    _spriteFramesAliases.reserve(20);
    // Calling init again forgets which lists were loaded but keeps the frames. On the first call
    // the pointer is expected to be null, which delete ignores.
    delete _loadedFileNames;
    _loadedFileNames = new std::set<std::string>();
    return true;
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    // A list that cannot be found is not recorded as loaded, so a later call can try it again.
    if (fullPath.empty()) {
        return;
    }
    // The set holds names as the caller wrote them, not full paths; two spellings of one path
    // count as two sheets.
    if (_loadedFileNames->count(plist)) {
        return;
    }

    ValueMap dictionary = fileUtils->getValueMapFromFile(fullPath);
    std::string texturePath;
    const Value& metadata = valueFor(dictionary, "metadata");
    if (isMap(metadata)) {
        texturePath = valueFor(metadata.asValueMap(), "textureFileName").asString();
    }

    if (!texturePath.empty()) {
        // The texture name comes from the list itself, so one that leads out of the resource root
        // is refused. Clearing the path makes the test further down skip the sheet.
        if (FileUtils::leavesResourceRoot(texturePath)) {
            engine::log("SpriteFrameCache: %s names the texture %s outside its folder; sheet skipped",
                        plist.c_str(), texturePath.c_str());
            texturePath.clear();
        } else {
            // The name is taken relative to the list, not to the search paths, so a sheet and its
            // texture can move together.
            texturePath = fileUtils->fullPathFromRelativeFile(texturePath, plist);
        }
    } else {
        // No texture named: the list's own name with ".png" for its extension.
        const size_t dot = plist.rfind('.');
        const size_t slash = plist.rfind('/');
        // A dot before the last slash belongs to a folder. "ui/hero.plist" has its slash at 2 and
        // its dot at 7 and gives "ui/hero.png"; "a.b/hero" has its dot at 1 and its slash at 3, so
        // it has no extension.
        if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) {
            engine::log(
                "SpriteFrameCache: %s has no extension to derive its texture name from; sheet skipped",
                plist.c_str());
        } else {
            texturePath = plist.substr(0, dot) + ".png";
        }
    }

    if (!texturePath.empty()) {
        addSpriteFramesWithDictionary(dictionary, texturePath);
    }
    // Recorded even when the sheet was skipped above, so repeated calls do not read the list and
    // log the same message again.
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName) {
    // Here the check comes before the path lookup, so a sheet already loaded costs no file access.
    if (_loadedFileNames->count(plist)) {
        return;
    }
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    // A list that cannot be found acts as an empty dictionary: the texture is still requested, but
    // there are no frames to add.
    ValueMap dictionary = fullPath.empty() ? ValueMap() : fileUtils->getValueMapFromFile(fullPath);
    addSpriteFramesWithDictionary(dictionary, textureFileName);
    _loadedFileNames->insert(plist);
}

void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath) {
    std::string pixelFormatName;
    const Value& metadata = valueFor(dictionary, "metadata");
    if (isMap(metadata)) {
        // Stays empty when there is no metadata, which matches no format and leads to the plain
        // load below.
        pixelFormatName = valueFor(metadata.asValueMap(), "pixelFormat").asString();
    }

    TextureCache* cache = textureCache();
    if (!cache) {
        return;
    }
    Texture2D* texture = nullptr;
    Texture2D::PixelFormat pixelFormat = Texture2D::PixelFormat::NONE;
    if (pixelFormatFromName(pixelFormatName, &pixelFormat)) {
        // The default format is static state shared by all texture loading. It is changed for this
        // one load and put back at once; otherwise later, unrelated textures would take on this
        // sheet's format.
        const Texture2D::PixelFormat saved = Texture2D::getDefaultAlphaPixelFormat();
        Texture2D::setDefaultAlphaPixelFormat(pixelFormat);
        texture = cache->addImage(texturePath);
        Texture2D::setDefaultAlphaPixelFormat(saved);
    } else {
        texture = cache->addImage(texturePath);
    }

    // Without a texture no frames are made, because they would have nothing to refer to.
    if (texture) {
        addSpriteFramesWithDictionary(dictionary, texture);
    }
}

// Faults that concern the whole sheet are found before the loop and return with the cache
// unchanged. Faults in one entry skip just that entry, so the rest of the sheet still loads.
void SpriteFrameCache::addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture) {
    const Value& framesValue = valueFor(dictionary, "frames");
    if (!isMap(framesValue)) {
        // A missing "frames" key returns silently; only a value of the wrong type is logged.
        if (framesValue.getType() != Value::Type::NONE) {
            engine::log("SpriteFrameCache: \"frames\" is not a dictionary; sheet skipped");
        }
        return;
    }
    const ValueMap& frames = framesValue.asValueMap();

    // Remains 0 when the sheet has no metadata or no "format" key, which selects the layout with
    // separate number keys.
    int format = 0;
    Size textureSize;
    bool hasTextureSize = false;
    auto metadataIt = dictionary.find("metadata");
    if (metadataIt != dictionary.end()) {
        if (!isMap(metadataIt->second)) {
            engine::log("SpriteFrameCache: \"metadata\" is not a dictionary; sheet skipped");
            return;
        }
        const ValueMap& metadata = metadataIt->second.asValueMap();
        format = valueFor(metadata, "format").asInt();
        auto sizeIt = metadata.find("size");
        if (sizeIt != metadata.end()) {
            textureSize = SizeFromString(sizeIt->second.asString());
            // Noted rather than required, because only frames with a mesh need the sheet size.
            hasTextureSize = true;
        }
    }
    if (format < 0 || format > 3) {
        engine::log("SpriteFrameCache: sheet format %d is not supported; sheet skipped", format);
        return;
    }

    TextureCache* cache = textureCache();
    // Nine-patch frames need the pixels in an Image, so the file behind the texture is looked up
    // for loading it again.
    const std::string textureFileName = cache ? cache->getTextureFilePath(texture) : std::string();
    Image* ninePatchImage = nullptr;
    // Kept apart from the pointer, so that an image that failed to load is not tried again for
    // each nine-patch frame.
    bool ninePatchImageTried = false;

    for (const auto& entry : frames) {
        const std::string& frameName = entry.first;
        // The first frame under a name stays. A later sheet using the same name neither replaces
        // it nor registers aliases for its own entry.
        if (_spriteFrames.at(frameName)) {
            continue;
        }
        if (!isMap(entry.second)) {
            engine::log("SpriteFrameCache: frame %s is not a dictionary; skipped", frameName.c_str());
            continue;
        }
        const ValueMap& frameDict = entry.second.asValueMap();

        SpriteFrame* spriteFrame = nullptr;
        // This layout stores each measure under its own key and has no rotation; absent keys read
        // as 0.
        if (format == 0) {
            const float x = valueFor(frameDict, "x").asFloat();
            const float y = valueFor(frameDict, "y").asFloat();
            const float w = valueFor(frameDict, "width").asFloat();
            const float h = valueFor(frameDict, "height").asFloat();
            const float ox = valueFor(frameDict, "offsetX").asFloat();
            const float oy = valueFor(frameDict, "offsetY").asFloat();
            // Taken through float: the absolute value of the smallest int does not fit an int.
            const float ow = std::fabs(static_cast<float>(valueFor(frameDict, "originalWidth").asInt()));
            const float oh = std::fabs(static_cast<float>(valueFor(frameDict, "originalHeight").asInt()));
            spriteFrame =
                SpriteFrame::createWithTexture(texture, Rect(x, y, w, h), false, Vec2(ox, oy), Size(ow, oh));
        } else if (format == 1 || format == 2) {
            const Rect frame = RectFromString(valueFor(frameDict, "frame").asString());
            // Format 1 ignores a "rotated" key; only format 2 honours it.
            const bool rotated = format == 2 && valueFor(frameDict, "rotated").asBool();
            const Vec2 offset = PointFromString(valueFor(frameDict, "offset").asString());
            const Size sourceSize = SizeFromString(valueFor(frameDict, "sourceSize").asString());
            spriteFrame = SpriteFrame::createWithTexture(texture, frame, rotated, offset, sourceSize);
        } else {
            // In format 3 the position comes from textureRect but the width and height from
            // spriteSize. A textureRect at (64, 0) with a spriteSize of 40 x 20 gives the
            // rectangle (64, 0, 40, 20), whatever size textureRect states.
            const Size spriteSize = SizeFromString(valueFor(frameDict, "spriteSize").asString());
            const Vec2 spriteOffset = PointFromString(valueFor(frameDict, "spriteOffset").asString());
            const Size spriteSourceSize = SizeFromString(valueFor(frameDict, "spriteSourceSize").asString());
            const Rect textureRect = RectFromString(valueFor(frameDict, "textureRect").asString());
            const bool textureRotated = valueFor(frameDict, "textureRotated").asBool();

            // The mesh is checked before anything is registered, so that a
            // broken entry leaves neither a frame nor aliases behind.
            PolygonInfo polygonInfo;
            bool hasMesh = false;
            if (frameDict.find("vertices") != frameDict.end()) {
                // Mesh texture coordinates are divided by the sheet size, so a mesh cannot be used
                // when that size is missing or zero.
                if (!hasTextureSize || textureSize.width == 0.0f || textureSize.height == 0.0f) {
                    engine::log(
                        "SpriteFrameCache: frame %s has a mesh but the sheet has no \"size\"; skipped",
                        frameName.c_str());
                    continue;
                }
                std::vector<int> vertices;
                std::vector<int> verticesUV;
                std::vector<int> indices;
                parseIntegerList(valueFor(frameDict, "vertices").asString(), vertices);
                parseIntegerList(valueFor(frameDict, "verticesUV").asString(), verticesUV);
                parseIntegerList(valueFor(frameDict, "triangles").asString(), indices);
                // Passes the untrimmed size, since its height is what the vertices' y values are
                // flipped against.
                if (!initializePolygonInfo(textureSize, spriteSourceSize, vertices, verticesUV, indices,
                                           polygonInfo)) {
                    engine::log("SpriteFrameCache: frame %s has a malformed mesh; skipped",
                                frameName.c_str());
                    continue;
                }
                hasMesh = true;
            }

            const Value& aliases = valueFor(frameDict, "aliases");
            if (aliases.getType() == Value::Type::VECTOR) {
                for (const Value& alias : aliases.asValueVector()) {
                    const std::string aliasName = alias.asString();
                    // Unlike frame names, the latest alias wins: a second frame claiming the same
                    // alias takes it over.
                    _spriteFramesAliases[aliasName] = Value(frameName);
                }
            } else if (aliases.getType() != Value::Type::NONE) {
                engine::log("SpriteFrameCache: \"aliases\" of frame %s is not a list; ignored",
                            frameName.c_str());
            }

            spriteFrame = SpriteFrame::createWithTexture(
                texture,
                Rect(textureRect.origin.x, textureRect.origin.y, spriteSize.width, spriteSize.height),
                textureRotated, spriteOffset, spriteSourceSize);
            if (spriteFrame && hasMesh) {
                // Stores a deep copy. The local mesh still owns its arrays and frees them at the
                // end of this iteration.
                spriteFrame->setPolygonInfo(polygonInfo);
            }
            auto anchorIt = frameDict.find("anchor");
            // Without an "anchor" key the frame keeps the NaN anchor from initialisation, so
            // hasAnchorPoint stays false.
            if (spriteFrame && anchorIt != frameDict.end()) {
                spriteFrame->setAnchorPoint(PointFromString(anchorIt->second.asString()));
            }
        }
        if (!spriteFrame) {
            continue;
        }

        if (NinePatchImageParser::isNinePatchImage(frameName)) {
            // The image is loaded at the first nine-patch frame and shared by the later ones;
            // sheets without any never load it.
            if (!ninePatchImageTried) {
                ninePatchImageTried = true;
                ninePatchImage = new (std::nothrow) Image();
                if (ninePatchImage && !ninePatchImage->initWithImageFile(textureFileName)) {
                    ninePatchImage->release();
                    ninePatchImage = nullptr;
                }
            }
            // When the image is unavailable the frame is still cached below, only without a cap
            // inset.
            if (ninePatchImage) {
                NinePatchImageParser parser(ninePatchImage, spriteFrame->getRectInPixels(),
                                            spriteFrame->isRotated());
                // The texture keeps the inset under this frame, and the frame's destructor removes
                // it again.
                texture->addSpriteFrameCapInset(spriteFrame, parser.parseCapInset());
            }
        }

        // Done last, so a frame enters the cache only with its mesh, anchor and cap inset already
        // in place.
        _spriteFrames.insert(frameName, spriteFrame);
    }

    // Matches the new above; the parsers that used the image have gone out of scope by now.
    if (ninePatchImage) {
        ninePatchImage->release();
    }
}

void SpriteFrameCache::removeSpriteFramesFromFile(const std::string& plist) {
    FileUtils* fileUtils = FileUtils::getInstance();
    const std::string fullPath = fileUtils->fullPathForFilename(plist);
    ValueMap dictionary = fullPath.empty() ? ValueMap() : fileUtils->getValueMapFromFile(fullPath);
    // When the list cannot be found or is empty, there are no names to go by, so both the frames
    // and the loaded mark stay.
    if (dictionary.empty()) {
        return;
    }
    removeSpriteFramesFromDictionary(dictionary);
    // Clearing the mark lets the same list be added again; otherwise addSpriteFramesWithFile would
    // return early.
    _loadedFileNames->erase(plist);
}

void SpriteFrameCache::removeSpriteFramesFromDictionary(ValueMap& dictionary) {
    const Value& framesValue = valueFor(dictionary, "frames");
    if (!isMap(framesValue)) {
        return;
    }
    std::vector<std::string> keysToRemove;
    for (const auto& entry : framesValue.asValueMap()) {
        // Keeps only the names cached at present, since entries may have been skipped while
        // loading or removed earlier. Matching is by name alone, whichever sheet the cached frame
        // came from.
        if (_spriteFrames.at(entry.first)) {
            keysToRemove.push_back(entry.first);
        }
    }
    _spriteFrames.erase(keysToRemove);
}

SpriteFrame* SpriteFrameCache::getSpriteFrameByName(const std::string& name) {
    // A real frame name takes precedence over an alias spelled the same.
    if (SpriteFrame* frame = _spriteFrames.at(name)) {
        return frame;
    }
    auto alias = _spriteFramesAliases.find(name);
    if (alias != _spriteFramesAliases.end()) {
        const std::string key = alias->second.asString();
        if (!key.empty()) {
            // Follows a single step: the alias target is looked up as a frame name, not as another
            // alias. If that frame has been removed, the result is null.
            return _spriteFrames.at(key);
        }
    }
    return nullptr;
}

// Yields one number more than there are spaces. "3 14 15" has two spaces and gives 3, 14 and 15.
// An empty string gives a single 0, and a doubled space gives an extra 0, because atoi reads an
// empty piece as 0.
void SpriteFrameCache::parseIntegerList(const std::string& string, std::vector<int>& res) {
    size_t spaces = 0;
    for (char c : string) {
        if (c == ' ') {
            ++spaces;
        }
    }
    res.resize(spaces + 1);
    size_t start = 0;
    for (size_t i = 0; i <= spaces; ++i) {
        size_t end = string.find(' ', start);
        // The last piece has no space after it and runs to the end of the string. After a trailing
        // space start equals the size, which substr still accepts and answers with an empty piece.
        if (end == std::string::npos) {
            end = string.size();
        }
        res[i] = std::atoi(string.substr(start, end - start).c_str());
        start = end + 1;
    }
}

// Makes all its checks before allocating or touching polygonInfo, so a refused mesh leaves the
// caller's object unchanged and leaks nothing.
bool SpriteFrameCache::initializePolygonInfo(const Size& textureSize, const Size& spriteSize,
                                             const std::vector<int>& vertices,
                                             const std::vector<int>& verticesUV,
                                             const std::vector<int>& triangleIndices,
                                             PolygonInfo& polygonInfo) {
    // Vertices are x, y pairs; an odd number at the end is dropped, so 9 numbers make 4 vertices.
    const size_t vertexCount = vertices.size() / 2;
    const size_t indexCount = triangleIndices.size();
    // A 16-bit index reaches 65535, hence at most 65536 vertices. Each vertex needs its own
    // texture coordinate pair, though surplus pairs are ignored. The index count must fit the int
    // it is stored in.
    if (vertexCount == 0 || vertexCount > kMaxMeshVertices || verticesUV.size() < vertexCount * 2 ||
        indexCount > size_t(std::numeric_limits<int>::max())) {
        return false;
    }
    // Both sizes are divisors below. The finite test also catches NaN, which passes the comparison
    // with 0.
    if (!(textureSize.width != 0.0f && textureSize.height != 0.0f) || !std::isfinite(textureSize.width) ||
        !std::isfinite(textureSize.height)) {
        return false;
    }
    for (int index : triangleIndices) {
        // Keeps indices inside the vertex array, and with the vertex limit above ensures that the
        // narrowing to unsigned short below loses nothing.
        if (index < 0 || static_cast<size_t>(index) >= vertexCount) {
            return false;
        }
    }

    const float factor = startedEngineServices().contentScale;

    auto* verts = new V3F_C4B_T2F[vertexCount];
    for (size_t i = 0; i < vertexCount; ++i) {
        verts[i].colors = Color4B(255, 255, 255, 255);
        // Flips y, which is measured from the top in the list and from the bottom in the mesh,
        // then converts to points. With a height of 100, a y of 30 and a factor of 2 the result is
        // (100 - 30) / 2 = 35.
        verts[i].vertices =
            Vec3(static_cast<float>(vertices[2 * i]) / factor,
                 (spriteSize.height - static_cast<float>(vertices[2 * i + 1])) / factor, 0.0f);
        // Both numbers are in sheet pixels, so the content scale plays no part: 128 on a sheet 512
        // wide gives 0.25.
        verts[i].texCoords = Tex2F(static_cast<float>(verticesUV[2 * i]) / textureSize.width,
                                   static_cast<float>(verticesUV[2 * i + 1]) / textureSize.height);
    }
    auto* indices = new unsigned short[indexCount];
    for (size_t i = 0; i < indexCount; ++i) {
        indices[i] = static_cast<unsigned short>(triangleIndices[i]);
    }

    // Frees arrays the object already owned before their pointers are overwritten. Ownership is
    // then claimed for the new ones, which came from new[] as the release requires.
    polygonInfo.releaseVertsAndIndices();
    polygonInfo.isVertsOwner = true;
    polygonInfo.triangles.verts = verts;
    polygonInfo.triangles.indices = indices;
    polygonInfo.triangles.vertCount = static_cast<int>(vertexCount);
    polygonInfo.triangles.indexCount = static_cast<int>(indexCount);
    polygonInfo.rect = Rect(0.0f, 0.0f, spriteSize.width, spriteSize.height);
    return true;
}

} // namespace engine
