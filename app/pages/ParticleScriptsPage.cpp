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
    // The one-technique scripts first (the affectors' among them), then the
    // scripts whose techniques emit or watch one another.
    static const std::vector<std::string> names = {
        "fountain.pss", "flame.pss", "sparks.pss", "vortex.pss", "smoke.pss",     "bounce.pss",
        "fade.pss",     "cells.pss", "path.pss",   "motes.pss",  "flock.pss",     "star.pss",
        "fireworks.pss", "trails.pss", "cascade.pss", "burst.pss"};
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
    // The texts share one place: only the selected system's shows; the
    // others are drawn fully transparent.
    for (size_t i = 0; i < _texts.size(); ++i) {
        _texts[i]->setTextColor(i == index ? Color4B(255, 255, 255, 255) : Color4B(120, 120, 120, 0));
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
    // Six to a row, left of the renderers' column, the selected script's
    // text below them.
    const size_t perRow = std::min<size_t>(names.size(), 6);
    const size_t rows = (names.size() + perRow - 1) / perRow;
    const float column = window.width * 0.88f / static_cast<float>(perRow);
    const float rowHeight = window.height * 0.62f / static_cast<float>(rows);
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
        const auto place = static_cast<float>(i % perRow);
        const auto row = static_cast<float>(i / perRow);
        system->setPosition3D(Vec3(column * (place + 0.5f), window.height * 0.96f - rowHeight * (row + 0.75f), 0.0f));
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
        text->setPosition(6.0f, window.height * 0.28f);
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
