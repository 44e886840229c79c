/*
 * Builds a scene that ties looping music, moving bars and click sounds to the time it is on
 * screen. Creation works out the sound paths, lays out the bars and adds a touch listener that
 * passes each touch to click. Entering the scene preloads the effects and starts the music, and
 * the bars move only if the engine then reports it as playing; leaving stops all sound. A click
 * counter picks both the effect and the square's colour, so the two always match. The audio engine
 * is fetched anew at each use, and a null one is passed over.
 */
#include "app/pages/AudioPage.h"

#include "app/DemoPages.h"

#include "engine/actions/ActionComposite.h"
#include "engine/actions/ActionInstant.h"
#include "engine/actions/ActionInterval.h"
#include "engine/audio/SimpleAudioEngine.h"
#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventListenerTouch.h"
#include "engine/scene/Layer.h"
#include "engine/scene/Touch.h"

#include <algorithm>
#include <cstdio>
#include <new>

namespace demo {

namespace {

constexpr int kBars = 8;
constexpr float kBarWidth = 18.0f;
constexpr float kSquare = 48.0f;
// Growing and fading share this time, so a square is gone from view just as it is removed.
constexpr float kFadeSeconds = 0.6f;

// The order matters: click uses one index for this table, for _effectPaths and for the colour,
// with 0 the tap and 1 the chime.
const char* kEffectNames[2] = {"demo-pop.wav", "demo-chime.aac"};

} // namespace

const engine::Color4B AudioPage::kBackground(24, 30, 52, 255);
const engine::Color4B AudioPage::kTapColour(255, 150, 40, 255);
const engine::Color4B AudioPage::kChimeColour(60, 210, 190, 255);

AudioPage* AudioPage::create(const std::string& assetDir) {
    auto* page = new (std::nothrow) AudioPage();
    if (page && page->initWithAssets(assetDir)) {
        page->autorelease();
        return page;
    }
    // A page that failed to initialise was never autoreleased, so it is deleted here; a null page
    // is harmless.
    delete page;
    return nullptr;
}

bool AudioPage::initWithAssets(const std::string& assetDir) {
    if (!engine::Scene::init()) return false;
    const std::string folder = assetDir + "/audio/";
    _musicPath = folder + "demo-music.mp3";
    for (int i = 0; i < 2; ++i) _effectPaths[i] = folder + kEffectNames[i];

    const engine::Size size = engine::Director::getInstance()->getWinSize();
    engine::LayerColor* background = engine::LayerColor::create(kBackground, size.width, size.height);
    if (!background) return false;
    addChild(background, -1);

    // Bars along the bottom, in shades of the two effect colours.
    const float gap = (size.width - kBars * kBarWidth) / (kBars + 1);
    for (int i = 0; i < kBars; ++i) {
        const engine::Color4B& colour = i % 2 == 0 ? kTapColour : kChimeColour;
        engine::LayerColor* bar = engine::LayerColor::create(colour, kBarWidth, size.height * 0.2f);
        if (!bar) return false;
        // With the anchor on the bottom edge, scaling in y stretches a bar upwards and leaves its
        // foot in place.
        bar->setAnchorPoint(engine::Vec2(0.5f, 0.0f));
        // Eight bars leave nine equal gaps. At a width of 480 the gap is (480 - 144) / 9 = 37.3,
        // so the first bar is at 37.3 and the second at 92.7.
        bar->setPosition(engine::Vec2(gap + i * (kBarWidth + gap), 0.0f));
        bar->setScaleY(0.3f);
        addChild(bar);
        _bars.push_back(bar);
    }

    auto* listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        click(touch->getLocation());
        return true;
    };
    engine::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, this);
    return true;
}

void AudioPage::onEnter() {
    engine::Scene::onEnter();
    sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance();
    if (!audio) return;
    audio->preloadEffect(_effectPaths[0].c_str());
    audio->preloadEffect(_effectPaths[1].c_str());
    audio->playBackgroundMusic(_musicPath.c_str(), true);
    // If the music did not start, the bars rest at the 0.3 height they were given on creation.
    if (audio->isBackgroundMusicPlaying()) startBars();
}

void AudioPage::onExit() {
    if (sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance()) {
        audio->stopBackgroundMusic();
        audio->stopAllEffects();
    }
    engine::Scene::onExit();
}

void AudioPage::startBars() {
    for (size_t i = 0; i < _bars.size(); ++i) {
        const float beat = 0.25f + 0.05f * static_cast<float>(i % 3);
        // As 5 and 8 share no factor, (i * 5) % 8 runs through 0, 5, 2, 7, 4, 1, 6, 3 and no two
        // bars get the same height. Bar 1 reaches 0.6 + 0.4 * 5 / 8 = 0.85; the tallest, bar 3,
        // reaches 0.95.
        const float high = 0.6f + 0.4f * static_cast<float>((i * 5) % kBars) / kBars;
        // Entering the page again calls this again, so the old endless action must go before a new
        // one is added.
        _bars[i]->stopAllActions();
        _bars[i]->runAction(engine::RepeatForever::create(engine::Sequence::create(
            engine::ScaleTo::create(beat, 1.0f, high), engine::ScaleTo::create(beat, 1.0f, 0.3f), nullptr)));
    }
}

unsigned int AudioPage::click(const engine::Vec2& location) {
    const int which = _clicks++ % 2;
    // The pan runs from -1 at the left edge to 1 at the right: at a width of 480, x = 360 gives
    // 0.5. A width of zero would divide by zero, so it gives the centre.
    const engine::Size size = engine::Director::getInstance()->getWinSize();
    // Left of the middle sounds from the left, right of it from the right.
    const float pan = size.width > 0 ? std::max(-1.0f, std::min(1.0f, location.x / size.width * 2.0f - 1.0f)) : 0.0f;
    // This stays the result when there is no audio engine; the square below is drawn all the same.
    unsigned int id = sound::SimpleAudioEngine::kSoundIdMuted;
    if (sound::SimpleAudioEngine* audio = sound::SimpleAudioEngine::getInstance())
        id = audio->playEffect(_effectPaths[which].c_str(), false, 1.0f, pan, 1.0f);
    std::printf("engine-demo: played %s as sound %u\n", kEffectNames[which], id);

    engine::LayerColor* square =
        engine::LayerColor::create(which == 0 ? kTapColour : kChimeColour, kSquare, kSquare);
    if (square) {
        // Half a side is taken off so that the square's middle, not its corner, lies under the
        // click.
        square->setPosition(location - engine::Vec2(kSquare / 2, kSquare / 2));
        addChild(square);
        square->runAction(engine::Sequence::create(
            engine::Spawn::create(engine::ScaleTo::create(kFadeSeconds, 2.5f), engine::FadeOut::create(kFadeSeconds),
                                  nullptr),
            engine::CallFunc::create([square] { square->removeFromParent(); }), nullptr));
    }
    return id;
}

engine::Scene* createAudioPage(const PageContext& context) {
    return AudioPage::create(context.assetDir);
}

} // namespace demo
