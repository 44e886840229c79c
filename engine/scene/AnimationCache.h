#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

// Frame animations shared by name.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    // Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~AnimationCache() override;

protected:
    AnimationCache();
};

} // namespace engine
