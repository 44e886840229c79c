#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

// The sprite frames of every loaded sheet, by name.
class SpriteFrameCache : public Ref {
public:
    static SpriteFrameCache* getInstance();
    // Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~SpriteFrameCache() override;

protected:
    SpriteFrameCache();
};

} // namespace engine
