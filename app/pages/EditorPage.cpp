// The editor page: a scene loaded from the scene file that the build
// converts from the project file assets/editor/editor-demo.esd
// (tools/esd_to_esb.cpp): sprites from a sheet and loose pictures, a project
// node embedding a second file, nine-sliced buttons (one titled from the
// localisation table the build writes), check boxes, an image view, a tab
// control, a particle system, and a sound that the wide button plays through
// the audio component loaded with the scene. Texts (TrueType, localised,
// bitmap font, character map), a text field, a loading bar and a slider are
// moved onto a stage widget, on which typing p plays the older-format action
// list editor/editor-actions.json.
// Three views open over the page, one at a time, by a typed key: c the
// containers of editor/editor-containers.esb (clipping panels with gradients
// and nine-sliced backgrounds, a bouncing scroll view, a page view and a list
// view); o the older UI export editor/editor-older.json beside its binary
// twin editor/editor-older.uib, each playing its action list; j the json
// scene editor/editor-scene.json (sprites, particles, a tile map and an
// audio component).
#include "app/DemoPages.h"
#include "app/pages/TypedKeys.h"

#include "engine/editor/ComAudio.h"
#include "engine/editor/LocalizationManager.h"
#include "engine/editor/SceneLoader.h"
#include "engine/editor/WidgetPropertiesReader.h"
#include "engine/editor/actions/ActionManagerEx.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widget.h"

#include <algorithm>
#include <string>

namespace demo {

namespace {
constexpr float kDesignWidth = 480.0f;
constexpr float kDesignHeight = 320.0f;
// The action list's file and its one animation.
constexpr const char* kActionFile = "editor/editor-actions.json";
constexpr const char* kAnimation = "wave";
// The older export's two forms and their animation.
constexpr const char* kOlderJson = "editor/editor-older.json";
constexpr const char* kOlderBinary = "editor/editor-older.uib";
constexpr const char* kOlderAnimation = "slide";

// The widgets the action list animates (by action tag), moved from the
// loaded root onto a stage widget at the same place, since an action list
// finds its widgets in a widget tree.
engine::ui::Layout* buildActionStage(engine::Node* loaded) {
    engine::ui::Layout* stage = engine::ui::Layout::create();
    if (!stage) {
        return nullptr;
    }
    stage->setName("action-stage");
    stage->setContentSize(engine::Size(kDesignWidth, kDesignHeight));
    for (const char* name :
         {"text-outlined", "text-localised", "text-bitmap", "text-digits", "answer-field", "progress", "slider"}) {
        engine::Node* widget = loaded->getChildByName(name);
        if (!widget) {
            continue;
        }
        widget->retain();
        widget->removeFromParentAndCleanup(false);
        stage->addChild(widget);
        widget->release();
    }
    loaded->addChild(stage);
    const std::string text = engine::FileUtils::getInstance()->getStringFromFile(kActionFile);
    if (!editor::ActionManagerEx::getInstance()->loadJsonActionList(kActionFile, text, stage)) {
        engine::log("editor page: %s could not be loaded; typing p plays nothing", kActionFile);
    }
    return stage;
}

// The three views' names, by the key that opens them.
struct View {
    char key;
    const char* name;
};
constexpr View kViews[] = {{'c', "containers"}, {'o', "older-export"}, {'j', "json-scene"}};

// A hidden view: an opaque backdrop over the page and what it shows.
engine::Node* addView(engine::Node* views, const char* name, engine::Node* content) {
    engine::LayerColor* view = engine::LayerColor::create(engine::Color4B(24, 28, 36, 255), kDesignWidth, kDesignHeight);
    if (!view) {
        return nullptr;
    }
    view->setName(name);
    view->setVisible(false);
    if (content) {
        view->addChild(content);
    } else {
        engine::log("editor page: the %s view has nothing to show", name);
    }
    views->addChild(view);
    return view;
}

// The older export and its binary twin side by side, each 240 points wide.
engine::Node* buildOlderExport() {
    engine::Node* both = engine::Node::create();
    if (!both) {
        return nullptr;
    }
    const char* files[] = {kOlderJson, kOlderBinary};
    for (int i = 0; i < 2; ++i) {
        engine::ui::Widget* root = editor::WidgetPropertiesReader0300::widgetFromFile(files[i]);
        if (!root) {
            engine::log("editor page: %s could not be loaded", files[i]);
            continue;
        }
        root->setName(i == 0 ? "older-json" : "older-binary");
        root->setPosition(engine::Vec2(i * kDesignWidth / 2, 10));
        both->addChild(root);
    }
    return both;
}

// Shows the view of the key (hiding the others); its key again hides it.
void toggleView(engine::Node* views, char key) {
    for (const View& view : kViews) {
        engine::Node* node = views->getChildByName(view.name);
        if (!node) {
            continue;
        }
        const bool show = view.key == key && !node->isVisible();
        node->setVisible(show);
        if (show && key == 'o') {
            // Each document's action list, filed under its own file name.
            for (const char* file : {kOlderJson, kOlderBinary}) {
                if (editor::ActionObject* action =
                        editor::ActionManagerEx::getInstance()->getActionByName(file, kOlderAnimation)) {
                    action->play();
                }
            }
        }
    }
}

void playActions() {
    editor::ActionManagerEx* manager = editor::ActionManagerEx::getInstance();
    if (editor::ActionObject* action = manager->getActionByName(kActionFile, kAnimation)) {
        action->play();
    }
}
// The page's 3-D scene, seen through its own camera before the default one
// draws the 2-D file over it. Null (logged) when the file does not load.
engine::Node* load3DScene() {
    engine::Node* world = engine::SceneLoader::createNode("editor/editor-3d.esb");
    if (!world) {
        engine::log("editor page: editor/editor-3d.esb could not be loaded; no 3-D scene");
        return nullptr;
    }
    if (auto* camera = dynamic_cast<engine::Camera*>(world->getChildByName("camera-3d"))) {
        // Its sky box fills the page first; the default camera only clears depth.
        camera->setDepth(-2);
    }
    return world;
}
} // namespace

engine::Scene* createEditorPage(const PageContext& context) {
    // The file names its sheet and pictures relative to the demo's assets.
    addAssetSearchPath(context);
    // Titles marked as localised are looked up while the scene loads.
    if (!editor::BinLocalizationManager::getInstance()->loadTable("editor/editor-strings.elt")) {
        engine::log("editor page: editor/editor-strings.elt could not be loaded; titles show their keys");
    }
    engine::Node* loaded = engine::SceneLoader::createNode("editor/editor-demo.esb");
    if (!loaded) {
        engine::log("editor page: editor/editor-demo.esb could not be loaded");
        return nullptr;
    }
    engine::Scene* scene = engine::Scene::create();
    if (!scene) {
        return nullptr;
    }
    // The wide button plays the sound of the scene's audio node.
    engine::Node* sound = loaded->getChildByName("click-sound");
    auto* audio = sound ? dynamic_cast<editor::ComAudio*>(sound->getComponent(editor::kPlayableExtensionName))
                        : nullptr;
    auto* button = dynamic_cast<engine::ui::Widget*>(loaded->getChildByName("button-wide"));
    if (audio && button) {
        button->addClickEventListener([audio](engine::Ref*) { audio->start(); });
    }
    // The file is laid out for 480 x 320 points: scaled to fit the page and
    // centred on it.
    const engine::Size size = scene->getContentSize();
    const float scale = std::min(size.width / kDesignWidth, size.height / kDesignHeight);
    loaded->setScale(scale);
    loaded->setPosition((size.width - kDesignWidth * scale) / 2, (size.height - kDesignHeight * scale) / 2);
    buildActionStage(loaded);
    // The views, laid over the page at the same scale.
    engine::Node* views = engine::Node::create();
    if (!views) {
        return nullptr;
    }
    views->setName("editor-views");
    views->setScale(scale);
    views->setPosition(loaded->getPosition());
    addView(views, "containers", engine::SceneLoader::createNode("editor/editor-containers.esb"));
    addView(views, "older-export", buildOlderExport());
    addView(views, "json-scene", engine::SceneLoader::createNode("editor/editor-scene.json"));
    // The action lists hold the page's widgets: they go with the page.
    scene->setOnExitCallback([]() { editor::ActionManagerEx::getInstance()->releaseActions(); });
    if (TypedKeys* keys = TypedKeys::create([views](const char* text, size_t) {
            if (text[0] == 'p') {
                playActions();
            } else {
                toggleView(views, text[0]);
            }
        })) {
        scene->addChild(keys);
    }
    if (engine::Node* world = load3DScene()) {
        scene->addChild(world);
    }
    scene->addChild(loaded);
    scene->addChild(views);
    return scene;
}

} // namespace demo
