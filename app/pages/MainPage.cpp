// The demo's first page: the scene of app/DemoScene.h, with typed keys
// picking its background colour and Backspace going back to the one before.
#include "app/DemoPages.h"
#include "app/DemoScene.h"
#include "app/pages/TypedKeys.h"

#include <cstdio>

namespace demo {

engine::Scene* createMainPage(const PageContext& context) {
    DemoScene* scene = DemoScene::create(context.assetDir);
    if (!scene) {
        return nullptr;
    }
    // The scene owns the keys node, so it outlives every call.
    TypedKeys* keyboard = TypedKeys::create(
        [scene](const char* text, size_t len) {
            scene->chooseColour(static_cast<unsigned char>(text[0]));
            std::printf("engine-demo: typed \"%.*s\": colour %zu\n", static_cast<int>(len), text,
                        scene->palette().index());
        },
        [scene]() {
            scene->previousColour();
            std::printf("engine-demo: back to colour %zu\n", scene->palette().index());
        });
    if (keyboard) {
        scene->addChild(keyboard);
    }
    return scene;
}

} // namespace demo
