/*
 * Builds an alert out of ordinary scene nodes and returns at once, leaving the answer to a touch
 * listener. The nodes nest as scene, dim layer, panel, then labels and buttons, so each position
 * below is relative to its parent. Sizes derive from the director's visible area. The listener's
 * lambda carries the alert, the layer and the button nodes, so the presenter keeps no record of
 * what it shows.
 */
#include "app/WindowAlertPresenter.h"

#include "engine/director/Director.h"
#include "engine/director/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Scene.h"
#include "engine/shell/Touch.h"
#include "engine/text/Label.h"

#include <string>
#include <vector>

const char* const WindowAlertPresenter::kLayerName = "nativeAlert";

const engine::Color4B WindowAlertPresenter::kButtonColour(48, 112, 200, 255);

namespace {

const engine::Color4B kDim(0, 0, 0, 160);
const engine::Color4B kPanel(250, 246, 236, 255);
const engine::Color4B& kButton = WindowAlertPresenter::kButtonColour;
const engine::Color4B kText(30, 30, 40, 255);
const engine::Color4B kButtonText(255, 255, 255, 255);
// The system face (DejaVu Sans through fontconfig), so that an alert shows
// even when the bundle does not.
const char* const kFace = "DejaVu Sans";

} // namespace

void WindowAlertPresenter::present(engine::NativeAlertView* alert) {
    engine::Scene* scene = _director->getRunningScene();
    if (scene == nullptr) {
        scene = engine::Scene::create();
        _director->runWithScene(scene);
    }
    const engine::Size size = _director->getVisibleSize();
    const engine::Vec2 origin = _director->getVisibleOrigin();
    // A twelfth of the visible height scales text, margins and buttons alike; the panel, at half
    // that height, is 6 units tall.
    const float unit = size.height / 12;

    auto* layer = engine::LayerColor::create(kDim, size.width, size.height);
    layer->setName(kLayerName);
    layer->setPosition(origin);
    const float panelWidth = size.width * 0.7f;
    const float panelHeight = size.height * 0.5f;
    auto* panel = engine::LayerColor::create(kPanel, panelWidth, panelHeight);
    panel->setName("panel");
    panel->setPosition((size.width - panelWidth) / 2, (size.height - panelHeight) / 2);
    layer->addChild(panel);

    engine::Label* title = engine::Label::createWithSystemFont(alert->getTitle(), kFace, unit * 0.6f);
    title->setTextColor(kText);
    title->setPosition(panelWidth / 2, panelHeight - unit * 0.8f);
    panel->addChild(title);
    // The wrapping box is one unit narrower than the panel and 3 units tall, leaving the other 3
    // for title and buttons.
    engine::Label* message = engine::Label::createWithSystemFont(
        alert->getMessage(), kFace, unit * 0.35f, engine::Size(panelWidth - unit, panelHeight - unit * 3),
        engine::TextHAlignment::CENTER, engine::TextVAlignment::TOP);
    message->setTextColor(kText);
    message->setPosition(panelWidth / 2, panelHeight / 2 - unit * 0.1f);
    panel->addChild(message);

    const std::vector<std::string>& titles = alert->getButtonTitles();
    std::vector<engine::Node*> buttons;
    // Each button gives up a quarter unit for the gap after it, and the empty case avoids dividing
    // by zero. For a 1280 by 720 area, unit is 60 and the panel 896 wide, so two buttons are (896
    // - 60) / 2 - 15 = 403 wide, at x = 30 and 448.
    const float buttonWidth = titles.empty() ? 0 : (panelWidth - unit) / titles.size() - unit * 0.25f;
    for (size_t i = 0; i < titles.size(); ++i) {
        auto* button = engine::LayerColor::create(kButton, buttonWidth, unit);
        button->setName("button" + std::to_string(i));
        button->setPosition(unit / 2 + i * (buttonWidth + unit * 0.25f), unit * 0.4f);
        engine::Label* text = engine::Label::createWithSystemFont(titles[i], kFace, unit * 0.4f);
        text->setTextColor(kButtonText);
        text->setPosition(buttonWidth / 2, unit / 2);
        button->addChild(text);
        panel->addChild(button);
        buttons.push_back(button);
    }
    scene->addChild(layer, 100000);

    // The alert is modal: every touch stops here, and a touch that ends on a
    // button dismisses it.
    alert->retain();
    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(true);
    listener->onTouchBegan = [](engine::Touch*, engine::Event*) { return true; };
    listener->onTouchEnded = [alert, buttons, layer](engine::Touch* touch, engine::Event*) {
        for (size_t i = 0; i < buttons.size(); ++i) {
            // Only the end point is tested, in the button's own coordinates, with its edges
            // counting as inside. A touch ending elsewhere leaves the alert up.
            const engine::Vec2 point = buttons[i]->convertToNodeSpace(touch->getLocation());
            const engine::Size box = buttons[i]->getContentSize();
            if (point.x < 0 || point.y < 0 || point.x > box.width || point.y > box.height) continue;
            // The layer leaves the scene before the dismissal runs, and the release waits until
            // the alert has been used.
            layer->removeFromParent();
            alert->dismissWithButtonIndex(static_cast<int>(i));
            alert->release();
            return;
        }
    };
    _director->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, layer);
}
