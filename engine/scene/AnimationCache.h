#pragma once

#include "engine/foundation/Map.h"
#include "engine/foundation/Ref.h"

#include <string>

namespace engine {

class Animation;

// Frame animations shared by name across the process.
class AnimationCache : public Ref {
public:
    static AnimationCache* getInstance();
    // Releases the cache and every animation in it; the next getInstance makes a new one.
    static void destroyInstance();

    ~AnimationCache() override;

    // The animation stored under name, or null.
    Animation* getAnimation(const std::string& name);

    // Stores (retains) the animation under name, replacing any other there;
    // null changes nothing.
    void addAnimation(Animation* animation, const std::string& name);
    // Drops the animation under name; an unknown name changes nothing.
    void removeAnimation(const std::string& name);

protected:
    AnimationCache();

    Map<std::string, Animation*> _animations;
};

} // namespace engine
