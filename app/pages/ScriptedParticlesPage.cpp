#include "app/pages/ScriptedParticlesPage.h"

#include "app/DemoPages.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"
#include "engine/scripted-particles/PSParticleSystem3D.h"
#include "engine/scripted-particles/PSRender.h"
#include "engine/scripted-particles/PSShapeEmitters.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <utility>

namespace demo {

using namespace engine;

namespace {

using Type = PSParticle3DQuadRender::BillboardType;
using Origin = PSParticle3DQuadRender::BillboardOrigin;

// What each effect's emitter and billboards are set to.
struct Look {
    float rate;
    float life;
    float speed;
    float angle;
    float size;
    Type type;
    Origin origin;
};

PSDynamicAttribute* fixed(float value) {
    return new PSDynamicAttributeFixed(value);
}

// A root system at the origin holding one technique with the emitter and a
// billboard renderer over the atlas; the emitter is placed in the view.
PSParticleSystem3D* effect(const std::string& name, PSEmitter* emitter, const Vec3& at, const Look& look,
                           const std::string& atlas) {
    PSParticleSystem3D* root = PSParticleSystem3D::create();
    PSParticleSystem3D* technique = PSParticleSystem3D::create();
    PSParticle3DQuadRender* render = PSParticle3DQuadRender::create(atlas);
    if (!root || !technique || !emitter || !render) {
        return nullptr;
    }
    root->setName(name);
    // The root only holds the technique: it needs no particles of its own.
    root->setParticleQuota(0);
    technique->setName(name + "-technique");
    technique->setParticleQuota(400);
    render->setTextureCoordsRows(2);
    render->setTextureCoordsColumns(2);
    render->setBillboardType(look.type);
    render->setOrigin(look.origin);
    if (look.type == Type::ORIENTED_COMMON) {
        // These quads stand along the common direction, whose default, the z
        // axis, is this page's line of sight: they would have no width and
        // show nothing. A slant in the view's plane shows them, turned.
        render->setCommonDirection(Vec3(1, 2, 0));
    }
    technique->setRender(render);
    emitter->setName(name + "-emitter");
    emitter->setLocalPosition(at);
    emitter->setEmissionRate(fixed(look.rate));
    emitter->setTotalTimeToLive(fixed(look.life));
    emitter->setVelocity(fixed(look.speed));
    emitter->setAngle(fixed(look.angle));
    emitter->setParticleAllDimensions(fixed(look.size));
    technique->addEmitter(emitter);
    root->addChild(technique);
    return root;
}

// Every technique under the roots.
template <class F> void forEachTechnique(const std::vector<PSParticleSystem3D*>& roots, F f) {
    for (PSParticleSystem3D* root : roots) {
        for (Node* child : root->getChildren()) {
            if (auto* technique = dynamic_cast<PSParticleSystem3D*>(child)) {
                f(technique);
            }
        }
    }
}

} // namespace

ScriptedParticlesControl::ScriptedParticlesControl(std::vector<PSParticleSystem3D*> systems)
    : _systems(std::move(systems)) {}

ScriptedParticlesControl* ScriptedParticlesControl::create(std::vector<PSParticleSystem3D*> systems) {
    auto* node = new (std::nothrow) ScriptedParticlesControl(std::move(systems));
    if (node && node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void ScriptedParticlesControl::onEnter() {
    Node::onEnter();
    attachWithIME();
}

void ScriptedParticlesControl::onExit() {
    detachWithIME();
    Node::onExit();
}

void ScriptedParticlesControl::insertText(const char* text, size_t len) {
    if (len > 0) {
        handleKey(text[0]);
    }
}

void ScriptedParticlesControl::handleKey(char key) {
    const char* what = nullptr;
    for (PSParticleSystem3D* system : _systems) {
        switch (key) {
        case 's': system->startParticleSystem(); what = "start"; break;
        case 'x': system->stopParticleSystem(); what = "stop"; break;
        case 'p': system->pauseParticleSystem(); what = "pause"; break;
        case 'r': system->resumeParticleSystem(); what = "resume"; break;
        default: break;
        }
    }
    if (what) {
        std::printf("engine-demo: scripted particles: %s\n", what);
    }
}

Scene* createScriptedParticlesPage(const PageContext& context) {
    Scene* scene = Scene::create();
    if (!scene) {
        return nullptr;
    }
    const std::string atlas = context.assetDir + "/particles/spark-atlas.png";
    const Size window = Director::getInstance()->getWinSize();
    auto at = [&window](float x, float y) { return Vec3(window.width * x, window.height * y, 0.0f); };
    const float unit = std::min(window.width, window.height) / 320.0f;

    std::vector<PSParticleSystem3D*> systems;
    auto add = [&systems, scene](PSParticleSystem3D* system) {
        if (system) {
            scene->addChild(system);
            systems.push_back(system);
        }
    };

    // A fountain: straight up from a point, spreading a little, billboards
    // stretched along their motion.
    PSPointEmitter* fountain = PSPointEmitter::create();
    add(effect("fountain", fountain, at(0.1f, 0.45f), {40, 1.4f, 110 * unit, 12, 14 * unit, Type::ORIENTED_SELF, Origin::CENTER},
               atlas));

    // A ring: a circle in the view's plane, stepping round, each particle
    // sent outward.
    PSCircleEmitter* ring = PSCircleEmitter::create();
    ring->setRadius(36 * unit);
    ring->setRandom(false);
    ring->setStep(0.3f);
    ring->setNormal(Vec3(0, 0, 1));
    ring->setAutoDirection(true);
    add(effect("ring", ring, at(0.3f, 0.62f), {30, 1.5f, 20 * unit, 0, 12 * unit, Type::POINT, Origin::CENTER}, atlas));

    // Sparks from anywhere in a flat box, flying every way.
    PSBoxEmitter* box = PSBoxEmitter::create();
    box->setWidth(70 * unit);
    box->setHeight(24 * unit);
    box->setDepth(1);
    add(effect("sparks", box, at(0.5f, 0.62f),
               {50, 0.8f, 45 * unit, 180, 9 * unit, Type::ORIENTED_COMMON, Origin::BOTTOM_LEFT}, atlas));

    // Bursts on a sphere's surface: a tenth of a second of emission every
    // 1.2 seconds, each particle flying outward.
    PSSphereSurfaceEmitter* sphere = PSSphereSurfaceEmitter::create();
    sphere->setRadius(8 * unit);
    sphere->setAutoDirection(true);
    sphere->setDuration(fixed(0.1f));
    sphere->setRepeatDelay(fixed(1.2f));
    add(effect("burst", sphere, at(0.72f, 0.62f), {250, 1.0f, 70 * unit, 0, 11 * unit, Type::POINT, Origin::TOP_RIGHT},
               atlas));

    // A spray rising along a line.
    PSLineEmitter* line = PSLineEmitter::create();
    line->setEnd(Vec3(window.width * 0.16f, 0, 0));
    line->setMaxDeviation(4 * unit);
    add(effect("spray", line, at(0.8f, 0.3f),
               {40, 1.0f, 55 * unit, 20, 10 * unit, Type::PERPENDICULAR_COMMON, Origin::BOTTOM_CENTER}, atlas));
    if (PSParticleSystem3D* spray = systems.empty() ? nullptr : systems.back()) {
        forEachTechnique({spray}, [](PSParticleSystem3D* technique) {
            auto* render = static_cast<PSParticle3DQuadRender*>(technique->getRender());
            render->setCommonDirection(Vec3(0, 0, 1));
        });
    }

    // The billboard row: one slow emitter per billboard type, with the
    // origins the effects above do not show.
    const std::pair<Type, Origin> row[] = {
        {Type::POINT, Origin::TOP_LEFT},
        {Type::ORIENTED_COMMON, Origin::TOP_CENTER},
        {Type::ORIENTED_SELF, Origin::CENTER_LEFT},
        {Type::ORIENTED_SHAPE, Origin::CENTER_RIGHT},
        {Type::PERPENDICULAR_COMMON, Origin::BOTTOM_RIGHT},
        {Type::PERPENDICULAR_SELF, Origin::CENTER},
    };
    for (size_t i = 0; i < 6; ++i) {
        PSPointEmitter* point = PSPointEmitter::create();
        const bool facing = row[i].first == Type::PERPENDICULAR_SELF;
        point->setParticleDirection(facing ? Vec3(0.2f, 0.2f, 1) : Vec3(1, 1, 0));
        point->setParticleOrientationRangeStart(Quaternion(0, 1, 0, 1));
        point->setParticleOrientationRangeEnd(Quaternion(1, 0, 0, 1));
        add(effect("billboard-" + std::to_string(i), point, at(0.1f + 0.15f * static_cast<float>(i), 0.15f),
                   {3, 2.0f, 14 * unit, 10, 16 * unit, row[i].first, row[i].second}, atlas));
        if (facing) {
            forEachTechnique({systems.back()}, [](PSParticleSystem3D* technique) {
                static_cast<PSParticle3DQuadRender*>(technique->getRender())->setCommonDirection(Vec3(0, 0, 1));
            });
        }
    }

    // Each particle shows the atlas cells in turn as it ages.
    scene->schedule(
        [systems](float) {
            forEachTechnique(systems, [](PSParticleSystem3D* technique) {
                for (Particle3D* item : technique->getParticlePool().getActiveDataList()) {
                    auto* particle = static_cast<PSParticle3D*>(item);
                    particle->textureCoordIndex =
                        static_cast<uint16_t>(std::min(3.0f, particle->timeFraction * 4.0f));
                }
            });
        },
        "scripted-particles.cells");

    ScriptedParticlesControl* control = ScriptedParticlesControl::create(systems);
    if (!control) {
        return nullptr;
    }
    scene->addChild(control);
    control->handleKey('s');
    return scene;
}

} // namespace demo
