/*
 * Builds a row of counters over the window and keeps their figures in step with the board's
 * power-up manager. create sets the board before addIcons, which reads the counts and the tile
 * size from it. From then on the count notification drives the panel: its handler reads the counts
 * afresh from the board and ignores the object sent along. fitCountPlate has to follow each change
 * of a label's text or position, since the plate copies both.
 */
#include "game/levels/hud/PowerUpPanel.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/scene/Sprite.h"
#include "engine/text/Label.h"
#include "game/shell/IconWithText.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/levels/board/LevelConfiguration.h"
#include "game/levels/board/PowerUpManager.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

struct Kind {
    int tag;
    const char* icon;
};

constexpr const char* kCountPlatePicture = "Assets/image/zorvanta/powerUpPanel/count_plate.png";

// The order must match that of countsOf: addIcons and the count handler use one index for both, so
// a swapped row would show the glue count under the scissors.
constexpr Kind kKinds[] = {{PowerUpPanel::kSliceTag, "scissors"},
                           {PowerUpPanel::kJoinTag, "glue"},
                           {PowerUpPanel::kBalloonTag, "balloon"}};

std::string countText(int count) {
    char text[16];
    std::snprintf(text, sizeof(text), "%d", count);
    return text;
}

} // namespace

PowerUpPanel* PowerUpPanel::create(GameBoard* board) {
    PowerUpPanel* panel = createAutoreleased<PowerUpPanel>();
    if (!panel) return nullptr;
    panel->_board.set(board);
    panel->addIcons();
    return panel;
}

namespace {

// The counts of the board's manager by kind, in panel order; -1 (no icon)
// for every kind without a manager.
std::vector<int> countsOf(GameBoard* board) {
    PowerUpManager* manager = board ? board->getPowerUpManager() : nullptr;
    if (!manager) return {0, 0, 0};
    return {manager->getSliceCount(), manager->getJoinCount(), manager->getBalloonCount()};
}

} // namespace

// i counts from 1 to n, and the factor 2i - n - 1 is symmetric about 0, which centres the row.
// With n = 3, th = 64 and a window 1024 wide the factors -2, 0 and 2 give x = 320, 512 and 704.
engine::Vec2 PowerUpPanel::getIconPosition(int i, int n) {
    const engine::Size window = engine::services().winSize;
    LevelConfiguration* configuration = _board.get() ? _board.get()->getLevelConfiguration() : nullptr;
    // Without a configured level the icons keep a tenth of the window apart.
    const float th = configuration && configuration->getTileSize().height > 0
                         ? configuration->getTileSize().height / contentScale()
                         : window.height / 10;
    return engine::Vec2(window.width / 2 + 1.5f * th * static_cast<float>(2 * i - n - 1), window.height / 2);
}

bool PowerUpPanel::init() {
    if (!engine::Node::init()) return false;
    const engine::Size window = engine::services().winSize;
    // Centred on the window: with its anchor in its middle, a panel at (0, 0)
    // would put every icon half a window down and to the left, off screen.
    setContentSize(window);
    setAnchorPoint(engine::Vec2(0.5f, 0.5f));
    setPosition(engine::Vec2(window.width / 2, window.height / 2));
    setTag(kPanelTag);
    engine::__NotificationCenter::getInstance()->addObserver(
        this, ENG_CALLFUNCO_SELECTOR(PowerUpPanel::onPowerUpCountUpdated), kCountUpdatedNotification, nullptr);
    return true;
}

// k runs over the kinds and i only over those shown, so that an unused kind leaves no hole in the
// row. Counts of 5, -1 and 2 give n = 2: the scissors stand at place 1 and the balloon at place 2.
// A count of 0 still gets its icon.
void PowerUpPanel::addIcons() {
    const std::vector<int> counts = countsOf(_board.get());
    const int n = static_cast<int>(std::count_if(counts.begin(), counts.end(), [](int c) { return c >= 0; }));
    int i = 1;
    for (size_t k = 0; k < counts.size(); ++k) {
        if (counts[k] < 0) continue;
        addIcon(kKinds[k].tag, kKinds[k].icon, counts[k], getIconPosition(i, n));
        ++i;
    }
}

// Takes back the observer added in init, so that no count change calls a panel that has left the
// scene.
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
        return nullptr;
    }
    engine::Label* label = icon->getLabel();
    if (label) label->enableOutline(engine::Color4B::BLACK, 1);
    engine::Sprite* picture = icon->getIconSprite();
    const float height = picture ? picture->getContentSize().height : 0.0f;
    const engine::Size window = engine::services().winSize;
    // The picture is brought to a tenth of the window's height: 64 of 640, for a picture 128 high,
    // means a scale of 0.5. Without a picture the scale stays 1 and nothing is divided by 0.
    icon->setScales(height > 0 ? window.height / 10 / height : 1.0f, 1.0f);
    const float labelWidth = label ? label->getContentSize().width : 0.0f;
    // The count moves right by its own width, so a longer number stands further from the picture's
    // middle. The width is that of the first text; later counts keep the place.
    icon->setPositions(position, engine::Vec2(position.x + labelWidth, position.y));
    // Above the icon's picture (same z, added after it), under the count.
    if (engine::Sprite* plate = engine::Sprite::create(kCountPlatePicture)) {
        plate->setName(kCountPlateName);
        icon->addChild(plate, 0);
        fitCountPlate(icon);
    }
    addChild(icon, kIconZ, tag);
    return icon;
}

void PowerUpPanel::fitCountPlate(IconWithText* icon) {
    engine::Label* label = icon ? icon->getLabel() : nullptr;
    engine::Node* plate = icon ? icon->getChildByName(kCountPlateName) : nullptr;
    if (!label || !plate) return;
    const engine::Size own = plate->getContentSize();
    const engine::Size text = label->getContentSize();
    // An empty size would divide by 0 below or squash the plate to nothing; the plate then keeps
    // its last scale and place.
    if (own.width <= 0.0f || own.height <= 0.0f || text.height <= 0.0f) return;
    // The label's line holds its digits with room above and below; a
    // little more at the sides, and never narrower than high. (The panel
    // writes its counts at scale 1; a pulse only swells them for a moment.)
    const float height = text.height;
    // A text of 40 by 24 gets a plate 48 by 24; a digit of 12 by 24 would need 20 and is widened
    // to 24, a square.
    const float width = std::max(height, text.width + height / 3);
    plate->setScaleX(width / own.width);
    plate->setScaleY(height / own.height);
    plate->setPosition(label->getPosition());
}

// Only y changes: each x is read back from the part on screen, or from the stored icon position
// where the picture is missing.
void PowerUpPanel::alignIconsToY(const engine::Vec2& point) {
    for (const Kind& kind : kKinds) {
        auto* icon = dynamic_cast<IconWithText*>(getChildByTag(kind.tag));
        if (!icon) continue;
        const float iconX = icon->getIconSprite() ? icon->getIconSprite()->getPositionX() : icon->getIconPosition().x;
        const float labelX = icon->getLabel() ? icon->getLabel()->getPositionX() : iconX;
        icon->setPositions(engine::Vec2(iconX, point.y), engine::Vec2(labelX, point.y));
        fitCountPlate(icon);
    }
}

void PowerUpPanel::onPowerUpCountUpdated(engine::Ref*) {
    LevelConfiguration* configuration = _board.get() ? _board.get()->getLevelConfiguration() : nullptr;
    setVisible(!(configuration && configuration->isPowerUpPanelNotShown()));
    const std::vector<int> counts = countsOf(_board.get());
    for (size_t k = 0; k < counts.size(); ++k) updateIconCount(kKinds[k].tag, counts[k]);
}

void PowerUpPanel::updateIconCount(int tag, int count) {
    auto* icon = dynamic_cast<IconWithText*>(getChildByTag(tag));
    if (!icon) return;
    engine::Label* label = icon->getLabel();
    // The text is set before the plate is fitted, because the plate takes its width from the
    // label's new size.
    if (label) label->setString(countText(count));
    fitCountPlate(icon);
    // The icon settles half see-through; its count stays whole on its dark
    // plate: white at 120 / 255 reads under 3:1 once its edges blend, even
    // on the plate.
    icon->setOpacities(120 / 255.0f, 1.0f);
    auto swell = [](engine::Node* part) {
        const float scale = part->getScale();
        return engine::Sequence::createWithTwoActions(engine::ScaleTo::create(0.3f, scale * 1.08f),
                                                      engine::ScaleTo::create(0.3f, scale));
    };
    if (engine::Sprite* picture = icon->getIconSprite()) {
        // Swelling and fading run side by side: up to 240 in 0.3 seconds, then in 1 second down to
        // 120, the value set above as 120 / 255.
        picture->runAction(engine::Spawn::createWithTwoActions(
            swell(picture),
            engine::Sequence::createWithTwoActions(engine::FadeTo::create(0.3f, 240), engine::FadeTo::create(1.0f, 120))));
    }
    if (label) label->runAction(swell(label));
}
