#include "game/shell/NativeAlertLayer.h"

#include "engine/renderer/EngineServices.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventKeyboard.h"
#include "engine/events/EventListenerKeyboard.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/events/EventTouch.h"
#include "engine/foundation/Scheduler.h"
#include "engine/foundation/StringUtils.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Touch.h"
#include "engine/shell/GLView.h"
#include "engine/text/Label.h"
#include "engine/ui/Widget.h"
#include "game/base/GameLog.h"
#include "game/shell/ZorvantaUtil.h"

#include <algorithm>
#include <new>
#include <string>
#include <vector>

namespace {

const char* const kFont = "DejaVu Sans";
const engine::Color4B kDim(0, 0, 0, 128);
const engine::Color4B kPanel(245, 245, 245, 255);
// Dark enough for the buttons' white titles to read on it.
const engine::Color4B kButton(40, 90, 180, 255);
const engine::Color3B kText(20, 20, 20);
// Below this a message is no longer readable; a word wider still is broken.
constexpr float kSmallestFontSize = 8.0f;

// The words of the text as the text renderer wraps it: the runs between
// white space, each ideograph and kana a word of its own (a line may break
// on either side of one, so Japanese and Chinese need no spaces).
std::vector<std::string> wordsOf(const std::string& text) {
    std::u32string chars;
    if (!engine::StringUtils::UTF8ToUTF32(text, chars)) return {text};
    std::vector<std::string> words;
    std::u32string word;
    const auto finish = [&words, &word] {
        std::string utf8;
        if (!word.empty() && engine::StringUtils::UTF32ToUTF8(word, utf8)) words.push_back(utf8);
        word.clear();
    };
    for (char32_t c : chars) {
        const bool ideograph = engine::StringUtils::isCJKUnicode(c);
        if (ideograph || engine::StringUtils::isUnicodeSpace(c)) finish();
        if (!engine::StringUtils::isUnicodeSpace(c)) word.push_back(c);
        if (ideograph) finish();
    }
    finish();
    return words;
}

// The largest size up to `fontSize` at which every word of the text fits in
// `width`: a long word (a file's path) is shown smaller rather than broken.
float sizeKeepingWordsWhole(const std::string& text, float fontSize, float width) {
    float widest = 0;
    for (const std::string& each : wordsOf(text)) {
        engine::Label* word = engine::Label::createWithSystemFont(each, kFont, fontSize);
        if (word) widest = std::max(widest, word->getContentSize().width);
    }
    if (widest <= width || widest <= 0) return fontSize;
    // Glyph widths do not scale exactly with the size: a little to spare.
    return std::max(kSmallestFontSize, fontSize * width / widest * 0.97f);
}

} // namespace

NativeAlertLayer* NativeAlertLayer::create(engine::NativeAlertView* alert) {
    auto* layer = new (std::nothrow) NativeAlertLayer();
    if (!layer || !layer->initWithAlert(alert)) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

NativeAlertLayer::~NativeAlertLayer() {
    if (_listener) _listener->release();
    if (_keys) _keys->release();
    // Gone without an answer: the view lets its delegate go.
    if (_alert) _alert->release();
}

bool NativeAlertLayer::initWithAlert(engine::NativeAlertView* alert) {
    if (!alert || !engine::LayerColor::initWithColor(kDim)) return false;
    _alert = alert;
    _alert->retain();

    const engine::Size window = engine::services().winSize;
    const float unit = std::min(window.width, window.height);
    const float fontSize = std::max(12.0f, unit / 24);
    const float panelWidth = std::max(window.width * 0.6f, std::min(window.width, unit * 0.9f));
    const float margin = fontSize;
    // Tall enough for a child's finger (Widget::getSmallestTouchPixels).
    const engine::GLView* view = engine::services().glView;
    const float smallestTouch =
        view && view->getScaleY() > 0 ? engine::ui::Widget::getSmallestTouchPixels() / view->getScaleY() : 0.0f;
    const float buttonHeight = std::max(fontSize * 2.2f, smallestTouch);

    _title = engine::Label::createWithSystemFont(alert->getTitle(), kFont, fontSize * 1.2f,
                                                 engine::Size(panelWidth - 2 * margin, 0),
                                                 engine::TextHAlignment::CENTER);
    const float messageSize = sizeKeepingWordsWhole(alert->getMessage(), fontSize, panelWidth - 2 * margin);
    _message = engine::Label::createWithSystemFont(alert->getMessage(), kFont, messageSize,
                                                   engine::Size(panelWidth - 2 * margin, 0),
                                                   engine::TextHAlignment::CENTER);
    const float titleHeight = alert->getTitle().empty() ? 0 : _title->getContentSize().height;
    const float messageHeight = alert->getMessage().empty() ? 0 : _message->getContentSize().height;
    const size_t buttons = alert->getButtonTitles().size();
    const float panelHeight =
        margin * 3 + titleHeight + messageHeight + (buttons ? buttonHeight + margin : 0);

    const engine::Vec2 panelOrigin((window.width - panelWidth) / 2, (window.height - panelHeight) / 2);
    auto* panel = engine::LayerColor::create(kPanel, panelWidth, panelHeight);
    panel->setPosition(panelOrigin);
    addChild(panel, 1);

    float top = panelOrigin.y + panelHeight - margin;
    for (engine::Label* label : {_title, _message}) {
        label->setColor(kText);
        label->setAnchorPoint(engine::Vec2(0.5f, 1.0f));
        label->setPosition(engine::Vec2(window.width / 2, top));
        addChild(label, 2);
        top -= (label == _title ? titleHeight : messageHeight) + margin;
    }
    _title->setVisible(titleHeight > 0);
    _message->setVisible(messageHeight > 0);

    // One row of equal buttons, in the alert's order, across the panel.
    const float gap = margin / 2;
    const float rowWidth = panelWidth - 2 * margin;
    const float buttonWidth = buttons ? (rowWidth - gap * (buttons - 1)) / buttons : 0;
    for (size_t i = 0; i < buttons; ++i) {
        const engine::Rect rect(panelOrigin.x + margin + i * (buttonWidth + gap), panelOrigin.y + margin,
                                buttonWidth, buttonHeight);
        _buttonRects.push_back(rect);
        auto* face = engine::LayerColor::create(kButton, rect.size.width, rect.size.height);
        face->setPosition(rect.origin);
        addChild(face, 2);
        auto* caption = engine::Label::createWithSystemFont(alert->getButtonTitles()[i], kFont, fontSize);
        caption->setColor(engine::Color3B::WHITE);
        caption->setPosition(engine::Vec2(rect.getMidX(), rect.getMidY()));
        addChild(caption, 3);
    }

    _listener = engine::EventListenerTouchOneByOne::create();
    _listener->retain();
    _listener->setSwallowTouches(true);
    _listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        _pressed = buttonAt(touch->getLocation());
        return true;
    };
    _listener->onTouchEnded = [this](engine::Touch* touch, engine::Event*) {
        const int pressed = _pressed;
        _pressed = -1;
        if (pressed < 0 || buttonAt(touch->getLocation()) != pressed) return;
        dismissWith(pressed);
    };
    _listener->onTouchCancelled = [this](engine::Touch*, engine::Event*) { _pressed = -1; };

    // The back key stops here, press and release alike, so that the screen
    // behind never acts on it. A listener of the scene graph: of two alerts
    // the one drawn on top hears it first (its z order is the highest).
    _keys = engine::EventListenerKeyboard::create();
    _keys->retain();
    _keys->onKeyPressed = [this](engine::EventKeyboard::KeyCode code, engine::Event* event) {
        if (code != engine::EventKeyboard::KeyCode::KEY_BACK) return;
        event->stopPropagation();
        _escapeDown = true;
    };
    _keys->onKeyReleased = [this](engine::EventKeyboard::KeyCode code, engine::Event* event) {
        if (code != engine::EventKeyboard::KeyCode::KEY_BACK) return;
        event->stopPropagation();
        // A release whose press came before the alert was up answers nothing.
        if (!_escapeDown) return;
        _escapeDown = false;
        const int button = getEscapeButtonIndex();
        if (button >= 0) dismissWith(button);
    };
    return true;
}

int NativeAlertLayer::getEscapeButtonIndex() const {
    const int cancel = _alert->getCancelButtonIndex();
    if (cancel >= 0) return cancel;
    return _alert->getButtonTitles().size() == 1 ? 0 : -1;
}

void NativeAlertLayer::dismissWith(int button) {
    // The callback may show another alert or change scenes: the layer is
    // off the scene first, and lives until the answer has been given.
    retain();
    removeFromParentAndCleanup(true);
    _alert->dismissWithButtonIndex(button);
    release();
}

int NativeAlertLayer::buttonAt(const engine::Vec2& point) const {
    for (size_t i = 0; i < _buttonRects.size(); ++i) {
        if (_buttonRects[i].containsPoint(point)) return static_cast<int>(i);
    }
    return -1;
}

void NativeAlertLayer::onEnter() {
    engine::LayerColor::onEnter();
    engine::EventDispatcher* dispatcher = getEventDispatcher();
    dispatcher->addEventListenerWithFixedPriority(_listener, kTouchPriority);
    dispatcher->addEventListenerWithSceneGraphPriority(_keys, this);
    _escapeDown = false;
}

void NativeAlertLayer::onExit() {
    engine::EventDispatcher* dispatcher = getEventDispatcher();
    dispatcher->removeEventListener(_listener);
    dispatcher->removeEventListener(_keys);
    engine::LayerColor::onExit();
    // A parent that still runs took the layer off itself (an answer does);
    // one that stopped is a scene leaving the stage with the alert unanswered.
    engine::Node* parent = getParent();
    if (parent && !parent->isRunning() && !_alert->isDismissed()) followRunningScene();
}

void NativeAlertLayer::followRunningScene() {
    engine::Scheduler* scheduler = getScheduler();
    if (!scheduler) return;
    // Keyed on the alert, not on the layer, whose own timers pause while it is
    // off the stage; the holder keeps the layer until the timer has run or
    // is dropped.
    auto held = holdReference(this);
    scheduler->schedule(
        [held](float) {
            NativeAlertLayer* layer = held.get();
            engine::Scene* running = engine::hasEngineServices() ? engine::services().runningScene : nullptr;
            if (!running || layer->_alert->isDismissed() || layer->getParent() == running) return;
            layer->removeFromParentAndCleanup(false);
            running->addChild(layer, kZOrder);
        },
        _alert, 0.0f, 0, 0.0f, false, "alert follows the running scene");
}

void NativeAlertLayerPresenter::present(engine::NativeAlertView* alert) {
    // An alert may be asked for after the last scene has gone and the
    // director with it: then it goes unanswered like any without a scene.
    engine::Scene* scene = engine::hasEngineServices() ? engine::services().runningScene : nullptr;
    NativeAlertLayer* layer = scene ? NativeAlertLayer::create(alert) : nullptr;
    if (!layer) {
        gameLog("An alert cannot be shown without a running scene: \"%s\"", alert->getTitle().c_str());
        return;
    }
    scene->addChild(layer, NativeAlertLayer::kZOrder);
}
