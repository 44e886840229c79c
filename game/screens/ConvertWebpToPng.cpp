#include "game/screens/ConvertWebpToPng.h"

#include "engine/scene/Scene.h"
#include "game/app/base/FrameInstance.h"
#include "game/screens/ScreenBackdrop.h"

engine::Scene* ConvertWebpToPng::createScene() {
    engine::Scene* scene = engine::Scene::create();
    ConvertWebpToPng* layer = ConvertWebpToPng::create();
    if (scene == nullptr || layer == nullptr) return nullptr;
    scene->addChild(layer);
    return scene;
}

ConvertWebpToPng* ConvertWebpToPng::create() {
    return createAutoreleased<ConvertWebpToPng>();
}

bool ConvertWebpToPng::init() {
    if (!ZorvantaLayerBase::init()) return false;
    setName("convertWebPToPngLayer");
    screenbackdrop::addBackdrop(this, 0.5f);
    return true;
}
