#pragma once

// The scripted-particles page: five effects built in code (a fountain from a
// point, a ring from a stepping circle, sparks from a box, bursts on a
// sphere's surface and a spray along a line) and a row of billboards in
// every billboard type, all drawn from one atlas whose cells follow each
// particle's age. Typed keys: s starts, x stops (particles finish their
// lives), p pauses, r resumes.

#include "engine/events/IMEDelegate.h"
#include "engine/scene/Node.h"

#include <vector>

namespace engine {
class PSParticleSystem3D;
class Scene;
} // namespace engine

namespace demo {

struct PageContext;

// Takes the keyboard while the page is shown and drives its systems.
class ScriptedParticlesControl : public engine::Node, public engine::IMEDelegate {
public:
    static ScriptedParticlesControl* create(std::vector<engine::PSParticleSystem3D*> systems);

    // 's', 'x', 'p' or 'r'; other keys do nothing.
    void handleKey(char key);
    // The root systems, effects first, then the billboard row.
    const std::vector<engine::PSParticleSystem3D*>& systems() const { return _systems; }

    void onEnter() override;
    void onExit() override;
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override;

private:
    explicit ScriptedParticlesControl(std::vector<engine::PSParticleSystem3D*> systems);

    // Children of the same scene, which outlives this node's calls.
    std::vector<engine::PSParticleSystem3D*> _systems;
};

engine::Scene* createScriptedParticlesPage(const PageContext& context);

} // namespace demo
