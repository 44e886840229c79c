#include "app/pages/ParticleScriptsPage.h"

#include "app/DemoPages.h"
#include "app/pages/TypedKeys.h"
#include "engine/director/Director.h"
#include "engine/platform/FileUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/text/Label.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

namespace demo {

using namespace engine;

const std::vector<std::string>& particleScriptNames() {
    static const std::vector<std::string> names = {"fountain.pss", "flame.pss", "sparks.pss", "vortex.pss",
                                                   "smoke.pss",    "bounce.pss", "fade.pss",   "cells.pss",
                                                   "path.pss",     "motes.pss",  "flock.pss"};
    return names;
}

const std::vector<std::string>& particleShapeScriptNames() {
    static const std::vector<std::string> names = {"comets.pss", "beam.pss", "boxes.pss", "spheres.pss",
                                                   "models.pss"};
    return names;
}

namespace {

// The systems of the solid and strip renderers, in a column at the right
// of the page, from the foot up,
// named "shapes:" and the script's file name.
bool addShapeScripts(Scene* scene, const PageContext& context, const std::string& folder, const Size& window) {
    // The model particles' mesh names are looked up from the asset folder.
    addAssetSearchPath(context);
    const std::vector<std::string>& names = particleShapeScriptNames();
    const float row = window.height / static_cast<float>(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = folder + "/scripts/" + names[i];
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        if (!system || !system->initWithFilePath(path)) {
            std::fprintf(stderr, "engine-demo: particle scripts: %s does not load\n", path.c_str());
            return false;
        }
        system->setName("shapes:" + names[i]);
        // The beam reaches 120 to the right of its system: it starts further left.
        const float shift = names[i] == "beam.pss" ? -110.0f : 0.0f;
        system->setPosition3D(Vec3(window.width * 0.94f + shift, row * (static_cast<float>(i) + 0.3f), 0.0f));
        scene->addChild(system);
        system->startParticleSystem();
    }
    return true;
}

} // namespace

ParticleScriptsControl::ParticleScriptsControl(std::vector<PSParticleSystem3D*> systems,
                                               std::vector<Label*> texts)
    : _systems(std::move(systems)), _texts(std::move(texts)) {}

ParticleScriptsControl* ParticleScriptsControl::create(std::vector<PSParticleSystem3D*> systems,
                                                       std::vector<Label*> texts) {
    auto* node = new (std::nothrow) ParticleScriptsControl(std::move(systems), std::move(texts));
    if (!node || !node->init()) {
        delete node;
        return nullptr;
    }
    node->autorelease();
    // The keys node is a child: it never outlives the control it calls.
    TypedKeys* keys = TypedKeys::create([node](const char* text, size_t) { node->handleKey(text[0]); });
    if (!keys) {
        return nullptr;
    }
    node->addChild(keys);
    return node;
}

void ParticleScriptsControl::handleKey(char key) {
    if (key == 'n' && !_systems.empty()) {
        select((_selected + 1) % _systems.size());
        std::printf("engine-demo: particle scripts: %s\n", _systems[_selected]->getName().c_str());
    }
}

void ParticleScriptsControl::select(size_t index) {
    _selected = index;
    for (size_t i = 0; i < _texts.size(); ++i) {
        const uint8_t level = i == index ? 255 : 120;
        _texts[i]->setTextColor(Color4B(level, level, level, 255));
        // The texts share one place: only the selected script's shows.
        _texts[i]->setVisible(i == index);
    }
    if (index < _systems.size()) {
        _systems[index]->startParticleSystem();
    }
}

Scene* createParticleScriptsPage(const PageContext& context) {
    Scene* scene = Scene::create();
    if (!scene) {
        return nullptr;
    }
    // The page's folder is a resource root of its own: the material folder
    // beside the scripts is read only inside one.
    const std::string folder = context.assetDir + "/particle-scripts";
    FileUtils* files = FileUtils::getInstance();
    const auto& searchPaths = files->getSearchPaths();
    if (std::find(searchPaths.begin(), searchPaths.end(), folder + "/") == searchPaths.end()) {
        files->addSearchPath(folder);
    }

    const Size window = Director::getInstance()->getWinSize();
    const std::vector<std::string>& names = particleScriptNames();
    const float column = window.width / static_cast<float>(names.size());
    std::vector<PSParticleSystem3D*> systems;
    std::vector<Label*> texts;
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string path = folder + "/scripts/" + names[i];
        PSParticleSystem3D* system = PSParticleSystem3D::create();
        if (!system) {
            return nullptr;
        }
        // Placed before loading: colliders fix their planes where the
        // system stands when the script is read.
        const float x = column * (static_cast<float>(i) + 0.5f);
        system->setPosition3D(Vec3(x, window.height * 0.62f, 0.0f));
        if (!system->initWithFilePath(path)) {
            std::fprintf(stderr, "engine-demo: particle scripts: %s does not load\n", path.c_str());
            return nullptr;
        }
        scene->addChild(system);
        systems.push_back(system);

        Label* text = Label::createWithSystemFont(files->getStringFromFile(path), "sans", 9);
        if (!text) {
            return nullptr;
        }
        text->setName(names[i]);
        text->setAnchorPoint(Vec2(0, 1));
        text->setPosition(6.0f, window.height * 0.5f);
        scene->addChild(text);
        texts.push_back(text);
    }

    ParticleScriptsControl* control = ParticleScriptsControl::create(systems, texts);
    if (!control) {
        return nullptr;
    }
    scene->addChild(control);
    for (PSParticleSystem3D* system : systems) {
        system->startParticleSystem();
    }
    control->select(0);
    if (!addShapeScripts(scene, context, folder, window)) {
        return nullptr;
    }
    return scene;
}

} // namespace demo
