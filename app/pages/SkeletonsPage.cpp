#include "app/pages/SkeletonsPage.h"

#include "app/DemoPages.h"
#include "engine/skeleton/SkeletonAnimation.h"
#include "engine/skeleton/SkeletonTwoColorBatch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"

#include <string>

namespace demo {

namespace {

// The walker stands about this many units tall.
constexpr float kWalkerHeight = 112.0f;

skeleton::SkeletonAnimation* walker(const std::string& folder, float x, float y, float scale) {
    auto* node = skeleton::SkeletonAnimation::createWithJsonFile(folder + "walker.json", folder + "walker.atlas");
    if (!node) {
        return nullptr;
    }
    node->setPosition(x, y);
    node->setScale(scale);
    node->setAnimation(0, "walk", true);
    node->updateWorldTransform();
    return node;
}

} // namespace

engine::Scene* createSkeletonsPage(const PageContext& context) {
    std::string folder = context.assetDir;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    folder += "skeletons/";

    engine::Scene* scene = engine::Scene::create();
    if (!scene) {
        return nullptr;
    }
    const engine::Size size = scene->getContentSize();
    const float scale = size.height * 0.5f / kWalkerHeight;
    const float ground = size.height * 0.2f;

    skeleton::SkeletonAnimation* plain = walker(folder, size.width * 0.3f, ground, scale);
    skeleton::SkeletonAnimation* tinted = walker(folder, size.width * 0.7f, ground, scale);
    if (!plain || !tinted) {
        return nullptr;
    }
    // The copy shows the plain shirt: one lens on the page is enough to see
    // what the clip does. Its parts' dark outlines take on a colour that
    // comes and goes (track 1), while its light parts are tinted a little green.
    tinted->setAttachment("lens", nullptr);
    tinted->setAttachment("stripes", nullptr);
    if (engine::GLProgramState* twoColor = skeleton::SkeletonTwoColorBatch::getInstance()->getTwoColorGLProgramState()) {
        tinted->setGLProgramState(twoColor);
    }
    tinted->setAnimation(1, "tint", true);
    tinted->setColor(engine::Color3B(200, 255, 210));

    scene->addChild(engine::LayerColor::create(engine::Color4B(38, 42, 58, 255)));
    scene->addChild(plain);
    scene->addChild(tinted);
    return scene;
}

} // namespace demo
