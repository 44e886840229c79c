/*
 * Lays out a centred row of power-up icons, each with a count label, on a window-sized node. init
 * walks the table of kinds and hands each to addIcon, which files the icon under its tag;
 * alignIconsToY finds the icons again by those same tags. init also registers for the count
 * notification, and onExit takes that registration back. The board is kept but not read in this
 * code.
 */
#include "game/levels/PowerUpPanel.h"

#include "engine/director/Director.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/app/IconWithText.h"
#include "game/app/LocalizationSystem.h"
#include "game/app/base/FrameInstance.h"

#include <cstdio>

namespace {

struct Kind {
    int tag;
    const char* icon;
};

constexpr Kind kKinds[] = {{PowerUpPanel::kSliceTag, "scissors"},
                           {PowerUpPanel::kJoinTag, "glue"},
                           {PowerUpPanel::kBalloonTag, "balloon"}};

std::string countText(int count) {
    // The longest 32-bit value, -2147483648, takes 11 characters and a terminator, so 16 hold it.
    char text[16];
    std::snprintf(text, sizeof(text), "%d", count);
    return text;
}

} // namespace

PowerUpPanel* PowerUpPanel::create(GameBoard* board) {
    PowerUpPanel* panel = createAutoreleased<PowerUpPanel>();
    if (panel) panel->_board.set(board);
    return panel;
}

bool PowerUpPanel::init() {
    if (!engine::Node::init()) return false;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    setPosition(engine::Vec2::ZERO);
    setContentSize(window);
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    setTag(kPanelTag);
    engine::__NotificationCenter::getInstance()->addObserver(
        this, ENG_CALLFUNCO_SELECTOR(PowerUpPanel::onPowerUpCountUpdated), kCountUpdatedNotification, nullptr);
    // Icons three icon heights' worth apart, centred on the panel; the
    // board's tile height takes this place once levels configure it.
    const float step = window.height / 10 * 1.5f;
    const int n = static_cast<int>(sizeof(kKinds) / sizeof(kKinds[0]));
    for (int i = 1; i <= n; ++i) {
        // The factor 2 * i - n - 1 runs -2, 0, 2 for three kinds, symmetric about the middle. In a
        // 1000 x 800 window step is 120, so the icons stand at x 260, 500 and 740.
        addIcon(kKinds[i - 1].tag, kKinds[i - 1].icon, 0,
                engine::Vec2(window.width / 2 + step * static_cast<float>(2 * i - n - 1), window.height / 2));
    }
    return true;
}

void PowerUpPanel::onExit() {
    engine::__NotificationCenter::getInstance()->removeAllObservers(this);
    engine::Node::onExit();
}

IconWithText* PowerUpPanel::addIcon(int tag, const char* name, int count, const engine::Vec2& position) {
    IconWithText* icon = IconWithText::create();
    if (!icon || !icon->initWithIconLabelAndColor(engine::__String::create(countText(count)), fontLatoBold(),
                                                  fontSizeSmall(), position, tag, engine::Color3B::WHITE,
                                                  engine::__String::create(name),
                                                  engine::__String::create("Assets/image/zorvanta/powerUpPanel/%s.png"))) {
        // init ignores this null, so the row keeps a gap there and alignIconsToY skips the tag.
        return nullptr;
    }
    engine::Label* label = icon->getLabel();
    if (label) label->enableOutline(engine::Color4B::BLACK, 1);
    engine::Sprite* picture = icon->getIconSprite();
    const float height = picture ? picture->getContentSize().height : 0.0f;
    const engine::Size window = engine::Director::getInstance()->getWinSize();
    // Brings the picture to a tenth of the window height: 160 high in an 800 window gives 80 / 160
    // = 0.5. A missing or zero-height picture gets 1, which avoids dividing by zero.
    icon->setScales(height > 0 ? window.height / 10 / height : 1.0f, 1.0f);
    const float labelWidth = label ? label->getContentSize().width : 0.0f;
    icon->setPositions(position, engine::Vec2(position.x + labelWidth, position.y));
    addChild(icon, kIconZ, tag);
    return icon;
}

// Only point.y is used; each x is read back from the sprite and label, so the row keeps its
// spacing.
void PowerUpPanel::alignIconsToY(const engine::Vec2& point) {
    for (const Kind& kind : kKinds) {
        auto* icon = dynamic_cast<IconWithText*>(getChildByTag(kind.tag));
        if (!icon) continue;
        const float iconX = icon->getIconSprite() ? icon->getIconSprite()->getPositionX() : icon->getIconPosition().x;
        const float labelX = icon->getLabel() ? icon->getLabel()->getPositionX() : iconX;
        icon->setPositions(engine::Vec2(iconX, point.y), engine::Vec2(labelX, point.y));
    }
}

void PowerUpPanel::onPowerUpCountUpdated(engine::Ref*) {
    // No power-up manager counts yet: the panel shows itself and keeps the
    // counts it was built with.
    setVisible(true);
}
