/*
 * Shows the active learner's levels as pages of numbered buttons with stars, and opens the one
 * tapped. init builds the fixed parts: music, background, back button and title. addLevels, run on
 * every entry, builds the scroll view and page dots from the learner's stored levels, and onExit
 * takes them away again; in between they are looked up by name rather than held in fields.
 * Releasing a drag moves by one page through scrollToPercent, which also swaps the theme behind
 * the levels.
 */
#include "game/screens/LevelPickerScene.h"

#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInterval.h"
#include "engine/renderer/EngineServices.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Integer.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/ProductVariant.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentLevelFacade.h"
#include "game/data/StudentLevelModel.h"
#include "game/levels/hud/LevelBackground.h"
#include "game/levels/scenes/LevelSceneFactory.h"
#include "game/screens/CustomUIButton.h"
#include "game/screens/PageControl.h"
#include "game/screens/PagedGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const char* const kMusicCompensation =
    "Game-Assets/audio/music/background/01 - Adventure Kid Game Pack II - Strange Land 2.mp3";
const char* const kMusicFireWater = "Game-Assets/audio/music/background/05 - Adventure Kid Game Pack I - The Market.mp3";
const char* const kMusicOther = "Game-Assets/audio/music/background/01 - Adventure Kid Game Pack I - The Mystery.aac";

} // namespace

engine::Scene* LevelPickerScene::createScene() {
    engine::Scene* scene = engine::Scene::create();
    LevelPickerScene* layer = create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer, 1, kLayerTag);
    return scene;
}

LevelPickerScene* LevelPickerScene::create() { return createAutoreleased<LevelPickerScene>(); }

bool LevelPickerScene::init() {
    if (!ZorvantaLayerBase::init()) return false;
    const char* music = kMusicOther;
    // The compensation editions are asked for first, then the fire and water ones; any other
    // edition keeps kMusicOther. updateBackgroundTheme repeats the compensation check to pick its
    // theme.
    if (isCompensationFreeEdition() || isCompensationEdition()) {
        music = kMusicCompensation;
    } else if (isFireWaterFreeEdition() || isFireWaterEdition()) {
        music = kMusicFireWater;
    }
    playBackgroundMusic(engine::__String::create(music));
    addBackground();
    const float H = getVisibleSize().height;
    // Must come before addTitle, which copies this button's y. The button stands three fifths of
    // its scaled size from the left and top edges; with a centred anchor that leaves a tenth of
    // its size as margin.
    if (engine::ui::Button* back = addBackButton()) {
        const engine::Size natural = back->getContentSize();
        back->setPosition(engine::Vec2(natural.width * back->getScaleX() * 3 / 5,
                                       H - natural.height * back->getScaleY() * 3 / 5));
        back->setLocalZOrder(kBackButtonZ);
        _backButton = back;
    }
    addTitle(LocalizationSystem::localize("Levels"), 1, kTitleTag);
    return true;
}

void LevelPickerScene::addBackground() {
    // The sheet has to be in the cache before a sprite can be made from one of its frames.
    engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Game-Assets/image/zorvanta/result/outro.plist");
    engine::Sprite* sprite = engine::Sprite::createWithSpriteFrameName("OutroBackground.png");
    if (!sprite) {
        gameLog("The picker's background OutroBackground.png is missing");
        return;
    }
    const engine::Size size = getVisibleSize();
    const engine::Size own = sprite->getContentSize();
    if (own.width > 0 && own.height > 0) {
        sprite->setScaleX(size.width / own.width);
        // Each axis is stretched on its own, ignoring proportions: full width but 70% of the
        // height, so 15% stays open above and below.
        sprite->setScaleY(size.height * 7 / own.height / 10);
    }
    sprite->setPosition(engine::Vec2(size.width / 2, size.height / 2));
    addChild(sprite, 0);
}

void LevelPickerScene::addTitle(engine::__String* text, int z, int tag) {
    engine::Label* title = createGameLabel(text ? text->getCString() : "", fontFontdinerSwanky()->getCString(),
                                           static_cast<float>(fontSizeMedium()));
    if (!title) return;
    title->setTextColor(engine::Color4B(255, 255, 255, 255));
    title->enableOutline(engine::Color4B(0, 0, 0, 255), 2);
    title->setOpacity(255);
    const float y = _backButton ? _backButton->getPositionY() : getVisibleSize().height * 0.9f;
    title->setPosition(engine::Vec2(getVisibleSize().width / 2, y));
    addChild(title, z, tag);
}

// Completed is tested first, so it wins over not started; a null level gives the not-cleared
// picture. The names carry no extension: addLevels appends it.
engine::__String* LevelPickerScene::getLevelImageName(StudentLevelModel* level) {
    if (level && level->isCompleted()) return engine::__String::create("cleared_level");
    if (level && level->isNotStarted()) return engine::__String::create("locked_level");
    return engine::__String::create("not_cleared_level");
}

engine::__String* LevelPickerScene::copyString(engine::__String* text) {
    return engine::__String::create(text ? text->getCString() : "");
}

void LevelPickerScene::onEnter() {
    ZorvantaLayerBase::onEnter();
    // Built on each entry, not in init, so that stars won since the last visit show.
    addLevels();
    EventTracker::getInstance()->trackScreen(engine::__String::create("LevelPicker"), nullptr, nullptr);
    setTouchEnabled(true);
}

void LevelPickerScene::onExit() {
    ZorvantaLayerBase::onExit();
    // The views go first: textures they still use would survive removeUnusedTextures.
    removeLevelViews();
    engine::services().textureCache->removeUnusedTextures();
}

void LevelPickerScene::removeLevelViews() {
    for (const char* name : {kScrollViewName, kPageControlName}) {
        if (engine::Node* child = getChildByName(name)) child->removeFromParentAndCleanup(true);
    }
}

engine::ui::ScrollView* LevelPickerScene::scrollView() const {
    return dynamic_cast<engine::ui::ScrollView*>(getChildByName(kScrollViewName));
}

void LevelPickerScene::addLevels() {
    removeLevelViews();
    ZorvantaUtil* util = ZorvantaUtil::getInstance();
    const bool tablet = util->isTablet();
    const float contentScale = engine::services().contentScale;
    const int fontSize = util->getFontSize(tablet ? 1.2f / contentScale : 1.0f);
    const std::string font = fontCaveatBrush()->getCString();
    const engine::Size visible = getVisibleSize();
    const float W = visible.width;
    const float H = visible.height;

    engine::__Array* entries =
        StudentLevelFacade::getInstance()->fetchAllForStudent(Session::getInstance()->getActiveStudentId());
    _levelCount = entries ? static_cast<int>(entries->count()) : 0;
    _levelsPerPage = tablet ? 10 : 5;
    const float firstRowY = tablet ? H / 1.5f : H / 2;
    const float secondRowY = H / 2.5f;

    // Rounds up, so a part-filled last page counts: 12 levels at 5 a page give (12 + 4) / 5 = 3.
    // No entries give 0 pages.
    const int pages = (_levelCount + _levelsPerPage - 1) / _levelsPerPage;
    engine::ui::ScrollView* scroll = pagedgrid::createPages(engine::Vec2::ZERO, engine::Size(W, 0.9f * H), pages);
    if (!scroll) return;
    scroll->addEventListener([this](engine::Ref* sender, engine::ui::ScrollView::EventType type) {
        onScrollEvent(sender, static_cast<int>(type));
    });
    scroll->addTouchEventListener(
        [this](engine::Ref*, engine::ui::Widget::TouchEventType type) { onScrollTouchHandle(type); });

    PageControl* dots = pagedgrid::createDots(engine::Vec2(W / 2, H / 10), engine::Size(W, H / 15), pages);

    // S is an eighth of the width. With W = 1000, S is 125, lift 23 and frameHeight 187, as the
    // integer divisions drop fractions.
    const int S = static_cast<int>(W * 0.125f);
    const int lift = (3 * S) / 16;
    const int frameHeight = (3 * S) / 2;
    engine::Node* page = nullptr;
    for (int i = 0; i < _levelCount; ++i) {
        auto* entry = dynamic_cast<StudentLevelModel*>(entries->getObjectAtIndex(i));
        if (!entry) continue;
        const int pageIndex = i / _levelsPerPage;
        if (i % _levelsPerPage == 0 || !page) {
            page = engine::Node::create();
            page->setPosition(engine::Vec2(W * pageIndex, 0));
            page->setContentSize(engine::Size(W, 0.9f * H));
            scroll->addChild(page);
        }
        engine::__String* image = engine::__String::createWithFormat("%s.png", getLevelImageName(entry)->getCString());
        CustomUIButton* button = CustomUIButton::create(image);
        if (!button) {
            gameLog("The level button picture %s is missing", image->getCString());
            continue;
        }
        char text[16];
        // Shows the place in the list, not an id. Sixteen bytes hold any 32-bit int with its sign
        // and the closing zero.
        std::snprintf(text, sizeof(text), "%d", i + 1);
        // Places 0 to 4 fill the first row; 5 to 9 occur only at ten levels a page, on tablets,
        // and go to the lower row.
        const float y = (i % _levelsPerPage) < 5 ? firstRowY : secondRowY;
        // Columns are 1.5 S apart: with S = 125 the x values are 125, 312.5, 500, 687.5 and 875,
        // even about the middle of a page 1000 wide.
        button->setPosition(engine::Vec2((i % 5) * 1.5f * S + S, y));
        button->setFrameRect(engine::Rect(0, 0, static_cast<float>(S), static_cast<float>(frameHeight)));
        button->setupWithLabel(copyString(image), text, font, static_cast<float>(fontSize), engine::Color3B::WHITE,
                               engine::Color3B::BLACK, engine::Vec2(0, static_cast<float>(lift)),
                               [this, W](engine::Ref* sender, engine::ui::Widget::TouchEventType type) {
                                   if (type != engine::ui::Widget::TouchEventType::ENDED) return;
                                   // The same touch may be a drag that turns the page, so a
                                   // release opens a level only if endedAsTap accepts it.
                                   if (pagedgrid::endedAsTap(sender, W)) {
                                       onLevelTapped(dynamic_cast<engine::ui::Widget*>(sender));
                                   }
                               });
        // onLevelTapped reads the entry back from the button; without a model a tap does nothing.
        button->setModel(entry);
        addStars(button, entry);
        if (entry->isCurrentLevel()) {
            // Picks the page shown first. If several entries are current the last one wins; if
            // none is, the earlier value stays.
            _currentPage = static_cast<float>(pageIndex);
            auto held = holdReference(button);
            scheduleOnce(
                [held](float) {
                    const engine::Size size = held->getContentSize();
                    ZorvantaUtil::getInstance()->addStarParticles(held.get(), engine::Vec2(size.width, size.height),
                                                                  engine::Vec2(size.width / 2, size.height / 2),
                                                                  false);
                },
                0.5f, kSparkleKey);
        }
        page->addChild(button);
    }

    // One below the back button, so that the button stays drawn above the full-width scroll view.
    const int z = (_backButton ? _backButton->getLocalZOrder() : kBackButtonZ) - 1;
    addChild(scroll, z, kScrollViewName);
    if (dots) addChild(dots, z, kPageControlName);
    // Counted from the inner width: 3000 / 1000 = 3 pages. Page 1, counting from 0, then lies at 1
    // * 100 / 2 = 50%. A single page has nowhere to scroll, and the check below keeps it from
    // dividing by 0.
    _pageCount = scroll->getInnerContainerSize().width / W;
    const float percent = _pageCount <= 1.0f ? 0.0f : _currentPage * 100 / (_pageCount - 1);
    // Needs the scroll view to be a child already, since scrollToPercent finds it by name.
    scrollToPercent(0, percent);
}

void LevelPickerScene::addStars(CustomUIButton* button, StudentLevelModel* level) {
    if (!button) return;
    engine::__Integer* best = level ? level->getMaxNumberOfStars() : nullptr;
    // A level without a best result shows three blank stars.
    const int stars = best ? best->getValue() : 0;
    const engine::Size size = button->getContentSize();
    for (int k = 0; k < 3; ++k) {
        engine::Sprite* star = engine::Sprite::createWithSpriteFrameName(k < stars ? "star.png" : "star_blank.png");
        if (!star) continue;
        const float own = star->getContentSize().width;
        if (own > 0) star->setScale(size.width / 5 / own);
        // Each star is a fifth of the button wide, with centres at 0.2, 0.5 and 0.8 of its width.
        star->setPosition(engine::Vec2((1.5f * k + 1) * size.width / 5, size.height * 0.25f));
        button->addChild(star, 1);
    }
}

void LevelPickerScene::scrollToPercent(float seconds, float percent) {
    engine::ui::ScrollView* scroll = scrollView();
    if (!scroll) return;
    gameLog("Actual Move with percentage: %f", percent);
    scroll->scrollToPercentHorizontal(percent, seconds, true);
    updateBackgroundTheme(seconds);
}

int LevelPickerScene::getNearestPage() {
    return pagedgrid::nearestPage(scrollView(), getVisibleSize().width);
}

// BEGAN stores the page and the container's x, and ENDED compares with them, so a release moves
// one page from where the touch began, however far it was dragged. Other touch types change
// nothing.
void LevelPickerScene::onScrollTouchHandle(engine::ui::Widget::TouchEventType type) {
    engine::ui::ScrollView* scroll = scrollView();
    if (!scroll) return;
    if (type == engine::ui::Widget::TouchEventType::BEGAN) {
        _currentPage = static_cast<float>(getNearestPage());
        _touchStartX = scroll->getInnerContainerPosition().x;
        return;
    }
    if (type != engine::ui::Widget::TouchEventType::ENDED) return;
    float percent = 0;
    if (_pageCount != 1.0f) {
        // A release with no movement counts as a move back.
        const float direction = _touchStartX > scroll->getInnerContainerPosition().x ? 1.0f : -1.0f;
        // With 3 pages, from page 1: dragging left lowers x, so direction is 1 and (1 + 1) / 2 *
        // 100 = 100%; dragging right gives 0%. Going back from page 0 gives -50, which the clamp
        // below turns into 0.
        percent = (_currentPage + direction) / (_pageCount - 1) * 100;
    }
    auto self = holdReference(this);
    runAction(engine::Sequence::createWithTwoActions(engine::DelayTime::create(0.01f),
                                                     engine::CallFunc::create([self, percent]() {
                                                         self->scrollToPercent(1.0f, std::clamp(percent, 0.0f, 100.0f));
                                                     })));
}

void LevelPickerScene::updateBackgroundTheme(float seconds) {
    auto self = holdReference(this);
    // Waits half the scroll time, at least 0.01 s, so that the nearest page is read once the move
    // is under way: 0.5 s into a scroll of 1 s.
    runAction(engine::Sequence::createWithTwoActions(
        engine::DelayTime::create(std::max(seconds * 0.5f, 0.01f)), engine::CallFunc::create([self]() {
            if (engine::Node* old = self->getChildByTag(kThemeTag)) old->removeFromParentAndCleanup(true);
            const int page = self->getNearestPage();
            // Divides the index of the page's last level by 10, so both layouts change theme every
            // ten levels. At 5 a page, page 1 gives 9 / 10 = 0 and page 2 gives 14 / 10 = 1; at 10
            // a page, page 1 gives 19 / 10 = 1.
            const int theme = ((page + 1) * self->_levelsPerPage - 1) / 10;
            engine::Node* layer = nullptr;
            if (isCompensationFreeEdition() || isCompensationEdition()) {
                layer = MansionTheme::create(theme);
            } else {
                layer = BridgingTheme::create(theme);
            }
            if (layer) self->addChild(layer, kThemeZ, kThemeTag);
        })));
}

void LevelPickerScene::onScrollEvent(engine::Ref*, int) {
    // Runs for every event whatever its type, so the dots follow a drag as it happens. They can be
    // absent, as addLevels adds them only when createDots succeeds.
    if (auto* dots = dynamic_cast<PageControl*>(getChildByName(kPageControlName))) {
        dots->setCurrentPage(getNearestPage());
    }
}

void LevelPickerScene::onLevelTapped(engine::ui::Widget* widget) {
    // The touch arrives from a child widget of the CustomUIButton, and the model is on the button,
    // hence the parent.
    auto* button = widget ? dynamic_cast<CustomUIButton*>(widget->getParent()) : nullptr;
    auto* entry = button ? dynamic_cast<StudentLevelModel*>(button->getModel()) : nullptr;
    if (!entry || entry->isNotStarted()) return;
    ZorvantaUtil::getInstance()->playClickSound();
    // Looked up at each tap: with no learner to play as, the picker is left instead of a level
    // being opened.
    StudentModel* learner = StudentFacade::getInstance()->findByEntityId(Session::getInstance()->getActiveStudentId());
    if (learner) {
        if (engine::Scene* scene = buildLevelScene(entry)) engine::services().pushScene(scene);
        return;
    }
    // Popping needs another scene beneath, so the last one on the stack stays.
    if (engine::services().sceneCount() > 1) engine::services().popScene();
}

void LevelPickerScene::onExitButtonClicked(engine::Ref*, engine::ui::Widget::TouchEventType type) {
    // Acts as the finger goes down; the release of the same touch is ignored, so one press leaves
    // the screen once.
    if (type != engine::ui::Widget::TouchEventType::BEGAN) return;
    ZorvantaUtil::getInstance()->playClickSound();
    leaveScreen();
}

void LevelPickerScene::leaveScreen() {
    // Pausing and resuming makes the next frame's delta 0.
    engine::services().pause();
    engine::services().resume();
    if (engine::services().sceneCount() > 1) engine::services().popScene();
}
