// The demo's first page: the scene of app/DemoScene.h, with typed keys
// picking its background colour and Backspace going back to the one before.
#include "app/DemoPages.h"
#include "app/DemoScene.h"

#include "engine/events/IMEDelegate.h"
#include "engine/scene/Node.h"

#include <cstdio>
#include <new>

namespace demo {

namespace {

// Takes the keyboard while its scene is shown.
class KeyboardColours : public engine::Node, public engine::IMEDelegate {
public:
    static KeyboardColours* create(DemoScene* scene) {
        auto* node = new (std::nothrow) KeyboardColours(scene);
        if (node && node->init()) {
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }

    void onEnter() override {
        engine::Node::onEnter();
        attachWithIME();
    }
    void onExit() override {
        detachWithIME();
        engine::Node::onExit();
    }

    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override {
        if (len == 0 || text[0] == '\n') {
            return;
        }
        _scene->chooseColour(static_cast<unsigned char>(text[0]));
        std::printf("engine-demo: typed \"%.*s\": colour %zu\n", static_cast<int>(len), text,
                    _scene->palette().index());
    }
    void deleteBackward() override {
        _scene->previousColour();
        std::printf("engine-demo: back to colour %zu\n", _scene->palette().index());
    }

private:
    // The scene owns this node, so it outlives every call.
    explicit KeyboardColours(DemoScene* scene) : _scene(scene) {}

    DemoScene* _scene;
};

} // namespace

engine::Scene* createMainPage(const PageContext& context) {
    DemoScene* scene = DemoScene::create(context.assetDir);
    if (!scene) {
        return nullptr;
    }
    if (KeyboardColours* keyboard = KeyboardColours::create(scene)) {
        scene->addChild(keyboard);
    }
    return scene;
}

} // namespace demo
