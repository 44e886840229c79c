#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

// The program states shared by nodes that draw alike.
class GLProgramStateCache : public Ref {
public:
    static GLProgramStateCache* getInstance();
    // Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~GLProgramStateCache() override;

protected:
    GLProgramStateCache();
};

} // namespace engine
