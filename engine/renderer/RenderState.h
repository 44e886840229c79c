#pragma once

#include "engine/foundation/Ref.h"

namespace engine {

// Fixed-function GL state shared by materials; the process-wide default
// block exists between initialize and finalize.
class RenderState : public Ref {
public:
    // Creates the default state block once.
    static void initialize();
    // Releases the default state block.
    static void finalize();
};

} // namespace engine
