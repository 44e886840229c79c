/*
 * Puts a plain background behind a node's children and the product's name on top as a title. Size
 * and position come from the director's visible area, including its origin, so both stay in place
 * where that area does not start at zero.
 */
#include "game/screens/ScreenBackdrop.h"

#include "engine/director/Director.h"
#include "engine/scene/Layer.h"
#include "engine/text/Label.h"
#include "game/app/base/GameLog.h"
#include "game/app/base/ProductVariant.h"

namespace screenbackdrop {

const engine::Color4B kBackground(250, 236, 204, 255);
const engine::Color4B kTitleColour(36, 52, 112, 255);
const char* const kTitleFont = "Lato-Black.ttf";

std::string productName() {
    const std::string& name = AppIdentity::getInstance().displayName;
    return name.empty() ? "Orrin Vale" : name;
}

bool addBackdrop(engine::Node* layer, float titleHeight) {
    engine::Director* director = engine::Director::getInstance();
    const engine::Size size = director->getVisibleSize();
    const engine::Vec2 origin = director->getVisibleOrigin();
    layer->addChild(engine::LayerColor::create(kBackground, size.width, size.height), -1);
    // addChild appends, so the last child is the colour layer just added.
    layer->getChildren().back()->setPosition(origin);

    // The title's size follows the screen's layout unit (a twelfth of its height).
    const float fontSize = static_cast<float>(static_cast<int>(size.height / 12)) * 1.5f;
    // The unit is cut to a whole number before it is scaled: a height of 750 gives 62, not 62.5,
    // and a font size of 93.
    engine::Label* title = engine::Label::createWithTTF(productName(), kTitleFont, fontSize);
    if (title == nullptr) {
        // The background has been added by now and stays, even though false is returned.
        gameLog("the title face %s is missing", kTitleFont);
        return false;
    }
    title->setTextColor(kTitleColour);
    title->setPosition(origin.x + size.width / 2, origin.y + size.height * titleHeight);
    title->setName("title");
    layer->addChild(title);
    return true;
}

} // namespace screenbackdrop
