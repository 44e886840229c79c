#pragma once

// The particle-scripts page: systems compiled from our own scripts
// (particle-scripts/scripts/ in the demo's assets, with their materials and
// textures beside them) run side by side, each with its script text below
// it. The typed key n steps the selection: the chosen system starts again
// and its text is shown bright.

#include "engine/scene/Node.h"

#include <string>
#include <vector>

namespace engine {
class Label;
class PSParticleSystem3D;
class Scene;
} // namespace engine

namespace demo {

struct PageContext;

// The script files the page shows, in order, under particle-scripts/scripts/.
const std::vector<std::string>& particleScriptNames();

// The scripts of the solid and strip renderers (comets with ribbon trails,
// a beam, boxes, spheres and model particles), shown in a column of their
// own at the right of the page, each system named "shapes:" and its file name.
const std::vector<std::string>& particleShapeScriptNames();

// Holds the page's systems and texts; a typed-keys child hands it the keyboard.
class ParticleScriptsControl : public engine::Node {
public:
    static ParticleScriptsControl* create(std::vector<engine::PSParticleSystem3D*> systems,
                                          std::vector<engine::Label*> texts);

    // 'n' selects the next system; other keys do nothing.
    void handleKey(char key);
    // Shows the text of the system at index bright and starts the system again.
    void select(size_t index);
    size_t selected() const { return _selected; }
    const std::vector<engine::PSParticleSystem3D*>& systems() const { return _systems; }
    const std::vector<engine::Label*>& texts() const { return _texts; }

private:
    ParticleScriptsControl(std::vector<engine::PSParticleSystem3D*> systems,
                           std::vector<engine::Label*> texts);

    // Children of the same scene, which outlives this node's calls.
    std::vector<engine::PSParticleSystem3D*> _systems;
    std::vector<engine::Label*> _texts;
    size_t _selected = 0;
};

engine::Scene* createParticleScriptsPage(const PageContext& context);

} // namespace demo
