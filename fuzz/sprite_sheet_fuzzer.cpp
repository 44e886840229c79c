// Feeds arbitrary bytes to the sprite-sheet loader: the bytes are read as a
// property list and every frame they describe is built, looked up by name and
// alias, and removed again. The texture is an uninitialised texture object, so
// no GL context is needed; frame rectangles, meshes and aliases come from the
// input alone.

#include "engine/director/Director.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Value.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/Texture2D.h"
#include "engine/scene/SpriteFrame.h"
#include "engine/scene/SpriteFrameCache.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

volatile float sink;

// Reads every vertex and index of a frame's mesh, so that arrays shorter than
// their counts show up under AddressSanitizer.
void touch(engine::SpriteFrame* frame) {
    const engine::PolygonInfo& info = frame->getPolygonInfo();
    float sum = frame->getRect().size.width + frame->getOffset().x + frame->getOriginalSize().height;
    for (int i = 0; i < info.triangles.vertCount; ++i) {
        sum += info.triangles.verts[i].vertices.x + info.triangles.verts[i].texCoords.u;
    }
    for (int i = 0; i < info.triangles.indexCount; ++i) {
        sum += info.triangles.indices[i];
    }
    sink = sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) {
        return 0;
    }
    engine::ValueMap dictionary = engine::FileUtils::getInstance()->getValueMapFromData(
        reinterpret_cast<const char*>(data), static_cast<int>(size));

    // The cache looks its textures up in the engine's services, which the
    // director publishes; a program that never names the director would not
    // even link the function that starts one on demand.
    engine::Director::getInstance();
    auto* texture = new engine::Texture2D();
    engine::SpriteFrameCache* cache = engine::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(dictionary, texture);

    std::vector<std::string> names;
    auto frames = dictionary.find("frames");
    if (frames != dictionary.end() && frames->second.getType() == engine::Value::Type::MAP) {
        for (const auto& entry : frames->second.asValueMap()) {
            names.push_back(entry.first);
            if (entry.second.getType() != engine::Value::Type::MAP) {
                continue;
            }
            const engine::ValueMap& frameDict = entry.second.asValueMap();
            auto aliases = frameDict.find("aliases");
            if (aliases != frameDict.end() && aliases->second.getType() == engine::Value::Type::VECTOR) {
                for (const engine::Value& alias : aliases->second.asValueVector()) {
                    names.push_back(alias.asString());
                }
            }
        }
    }
    for (const std::string& name : names) {
        if (engine::SpriteFrame* frame = cache->getSpriteFrameByName(name)) {
            touch(frame);
        }
    }

    cache->removeSpriteFramesFromDictionary(dictionary);
    engine::SpriteFrameCache::destroyInstance();
    texture->release();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
    return 0;
}
