#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

// The shared shader programs, found by name.
class GLProgramCache : public Ref {
public:
    static GLProgramCache* getInstance();
    // Releases the cache; the next getInstance makes a new one.
    static void destroyInstance();

    ~GLProgramCache() override;

protected:
    GLProgramCache();
};

} // namespace engine
