#pragma once

#include "game/app/ZorvantaLayerBase.h"

namespace engine {
class Scene;
}

// The onboarding intro that greets a new family.
class ConvertWebpToPng : public ZorvantaLayerBase {
public:
    // A new scene holding the intro layer, named "convertWebPToPngLayer".
    static engine::Scene* createScene();
    static ConvertWebpToPng* create();

    bool init() override;
};
