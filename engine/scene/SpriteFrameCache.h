#pragma once

#include "engine/foundation/Map.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Value.h"
#include "engine/math/Geometry.h"

#include <set>
#include <string>
#include <vector>

namespace engine {

class PolygonInfo;
class SpriteFrame;
class Texture2D;

// The sprite frames of every loaded sheet, by name and by alias. A sheet is
// a property list: a texture file plus a dictionary of named rectangles in
// one of four layouts ("metadata"."format" 0 to 3). The first sheet that
// defines a name wins. Main thread only.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    // Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~SpriteFrameCache() override;

    bool init();

    // Loads the frames of a sheet once; the texture is "metadata"."textureFileName"
    // next to the list, else the list's name with ".png" for its extension.
    void addSpriteFramesWithFile(const std::string& plist);
    // The same with the texture named by the caller.
    void addSpriteFramesWithFile(const std::string& plist, const std::string& textureFileName);
    // Loads the texture (in the sheet's pixel format, if it names one) and adds the frames.
    void addSpriteFramesWithDictionary(ValueMap& dictionary, const std::string& texturePath);
    void addSpriteFramesWithDictionary(ValueMap& dictionary, Texture2D* texture);

    // Drops the frames a sheet defines (aliases stay).
    void removeSpriteFramesFromFile(const std::string& plist);
    void removeSpriteFramesFromDictionary(ValueMap& dictionary);

    // The frame under the name, else under the frame name the alias names; null otherwise.
    SpriteFrame* getSpriteFrameByName(const std::string& name);

    // Splits at single spaces and converts each field like atoi.
    void parseIntegerList(const std::string& string, std::vector<int>& res);
    // Builds a sheet mesh: positions in points with y upward from the bottom
    // of the untrimmed image, texture coordinates over the sheet's size.
    // False (and the info left empty) when the lists do not fit together.
    bool initializePolygonInfo(const Size& textureSize, const Size& spriteSize,
                               const std::vector<int>& vertices, const std::vector<int>& verticesUV,
                               const std::vector<int>& triangleIndices, PolygonInfo& polygonInfo);

protected:
    SpriteFrameCache();

    Map<std::string, SpriteFrame*> _spriteFrames;
    ValueMap _spriteFramesAliases;
    std::set<std::string>* _loadedFileNames = nullptr;
};

} // namespace engine
