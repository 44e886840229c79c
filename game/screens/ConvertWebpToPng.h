#pragma once

#include "engine/scene/Node.h"

namespace engine {
class Scene;
}

// The onboarding intro that greets a new family.
class ConvertWebpToPng : public engine::Node {
public:
    // A new scene holding the intro layer, named "convertWebPToPngLayer".
    static engine::Scene* createScene();
    static ConvertWebpToPng* create();

    bool init() override;
};
