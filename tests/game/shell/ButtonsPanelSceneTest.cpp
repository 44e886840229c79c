/*
 * Tests where a buttons panel puts its controls in pause and settings mode, and what a tap on them
 * does. The fixture writes two small sprite sheets as resources, starts a view of a device
 * profile, builds a panel on its scene and hands the panel a counting owner as the target of its
 * actions. The layout tests repeat this for each profile and compare positions with fractions of
 * the panel's visible size. The tap tests send touches through the view, then check the owner's
 * counts, the sound and music switches, or the director's scenes.
 */
#include "game/shell/ButtonsPanelScene.h"

#include "engine/scene/Scene.h"
#include "engine/scene/SpriteFrameCache.h"
#include "engine/ui/Button.h"
#include "tests/game/shell/AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The owner of a panel: counts each action and flips the switches as the
// screens do.
class Owner : public engine::Ref {
public:
    void resume(engine::Ref*) { ++resumes; }
    void restart(engine::Ref*) { ++restarts; }
    void exit(engine::Ref*) { ++exits; }
    void sound(engine::Ref*) {
        ++sounds;
        // The switch is flipped here, in the owner's action, so a toggle whose action ran twice
        // would end in its old state as well as with a wrong count.
        ZorvantaUtil::getInstance()->toggleSound();
    }
    void music(engine::Ref*) {
        ++musics;
        ZorvantaUtil::getInstance()->toggleMusic(nullptr);
    }
    // Fills the action slots that the taps must not reach; its count has to stay 0.
    void never(engine::Ref*) { ++nevers; }
    int resumes = 0, restarts = 0, exits = 0, sounds = 0, musics = 0, nevers = 0;
};

class ButtonsPanelTest : public apptest::ShellViewTest {
protected:
    void SetUp() override {
        ShellViewTest::SetUp();
        // A skip or fatal failure in the base set-up returns only from that function, so it is
        // checked again before the scratch tree, made there, is written to.
        if (IsSkipped() || HasFatalFailure()) return;
        writeSheet("panel", {"play.png", "restart.png", "exit.png", "music_on.png", "music_off.png", "sound_on.png",
                             "sound_off.png", "red_back.png"},
                   48, 48, engine::Color4B(0, 0, 255, 255));
        writeSheet("popup", {"popup_background.png"}, 16, 16, engine::Color4B(0, 255, 0, 255));
        // The test holds this reference itself and gives it up in TearDown.
        owner = new Owner();
    }
    void TearDown() override {
        // Still null when the set-up was skipped, because TearDown runs even then.
        if (owner) owner->release();
        ShellViewTest::TearDown();
    }

    void start(const char* profile) {
        startView(profile);
        // Loaded on each start, since endView destroys the frame cache along with the view.
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("panel.plist");
        engine::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("popup.plist");
    }

    ButtonsPanelScene* pausePanel(engine::Node* parent) {
        ButtonsPanelScene* panel = ButtonsPanelScene::create();
        panel->initWithPauseSelectors(ENG_CALLFUNCO_SELECTOR(Owner::resume), ENG_CALLFUNCO_SELECTOR(Owner::exit),
                                      ENG_CALLFUNCO_SELECTOR(Owner::restart), ENG_CALLFUNCO_SELECTOR(Owner::sound),
                                      ENG_CALLFUNCO_SELECTOR(Owner::music), ENG_CALLFUNCO_SELECTOR(Owner::never),
                                      owner, 0);
        parent->addChild(panel, 1500, 9000);
        frame();
        return panel;
    }

    ButtonsPanelScene* settingsPanel(engine::Node* parent) {
        ButtonsPanelScene* panel = ButtonsPanelScene::create();
        panel->initWithSettingsSelectors(ENG_CALLFUNCO_SELECTOR(Owner::exit), ENG_CALLFUNCO_SELECTOR(Owner::sound),
                                         ENG_CALLFUNCO_SELECTOR(Owner::music), ENG_CALLFUNCO_SELECTOR(Owner::never),
                                         ENG_CALLFUNCO_SELECTOR(Owner::never), owner, 1);
        parent->addChild(panel, 1000, 9000);
        frame();
        return panel;
    }

    // Gives null when the menu or the button is missing, or when the child is not a Button, so the
    // same lookup serves the checks for presence and for absence.
    static engine::ui::Button* button(ButtonsPanelScene* panel, int tag) {
        engine::Node* menu = panel->getChildByTag(ButtonsPanelScene::kMenuTag);
        return menu ? dynamic_cast<engine::ui::Button*>(menu->getChildByTag(tag)) : nullptr;
    }

    static engine::Node* caption(ButtonsPanelScene* panel, int tag) {
        engine::Node* menu = panel->getChildByTag(ButtonsPanelScene::kMenuTag);
        // A caption is a sibling of its button in the menu, under the button's tag plus 90.
        return menu ? menu->getChildByTag(tag + 90) : nullptr;
    }

    Owner* owner = nullptr;
};

const char* const kProfiles[] = {"phone", "phone-hd", "pad", "pad-hd"};

TEST_F(ButtonsPanelTest, PauseModeStandsItsFiveButtonsByTheDirectionTable) {
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        start(profile);
        ButtonsPanelScene* panel = pausePanel(scene);
        const float w = panel->getVisibleSize().width;
        const float h = panel->getVisibleSize().height;
        const float step = h / 6;  // every button is H / 6 high
        // On a 900 x 600 area step is 100 and resume stands at (450, 400). Restart and exit are
        // then 100 + 180 to either side, at x 170 and 730, and the lower row is at y 200.
        const engine::Vec2 resume(w / 2, h / 2 + step);
        struct Case {
            int tag;
            engine::Vec2 at;
        };
        const Case cases[] = {
            {ButtonsPanelScene::kResumeTag, resume},
            {ButtonsPanelScene::kRestartTag, {resume.x - (step + w / 5), resume.y}},
            {ButtonsPanelScene::kExitTag, {resume.x + step + w / 5, resume.y}},
            {ButtonsPanelScene::kMusicTag, {resume.x, h / 2 - step}},
            {ButtonsPanelScene::kSoundTag, {resume.x + step + w / 5, h / 2 - step}},
        };
        for (const Case& c : cases) {
            engine::ui::Button* b = button(panel, c.tag);
            ASSERT_NE(b, nullptr) << c.tag;
            EXPECT_NEAR(b->getPositionX(), c.at.x, 1e-3f) << c.tag;
            EXPECT_NEAR(b->getPositionY(), c.at.y, 1e-3f) << c.tag;
            // The content size is unscaled, so the scale is multiplied in to get the height as
            // shown.
            EXPECT_NEAR(b->getContentSize().height * b->getScale(), step, 1e-3f) << c.tag;
            engine::Node* text = caption(panel, c.tag);
            ASSERT_NE(text, nullptr) << c.tag;
            // The caption's position is one button height below the button's: for the lower row of
            // a 600 high area, 200 - 100 = 100.
            EXPECT_NEAR(text->getPositionY(), c.at.y - step, 1e-3f) << c.tag;
            EXPECT_EQ(text->getOpacity(), 127) << c.tag;
            // Inside the visible area.
            EXPECT_GE(c.at.x, 0);
            EXPECT_LE(c.at.x, w);
            EXPECT_GE(c.at.y - step, 0);
        }
        EXPECT_EQ(panel->getChildByTag(ButtonsPanelScene::kMenuTag)->getLocalZOrder(), 4);
        EXPECT_EQ(panel->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag), nullptr);
        // The next profile needs a new director and view, and start sets scene anew.
        endView();
    }
}

TEST_F(ButtonsPanelTest, SettingsModeShowsTheTwoTogglesAndABackButton) {
    for (const char* profile : kProfiles) {
        SCOPED_TRACE(profile);
        start(profile);
        ButtonsPanelScene* panel = settingsPanel(scene);
        const float w = panel->getVisibleSize().width;
        const float h = panel->getVisibleSize().height;
        for (int tag : {ButtonsPanelScene::kResumeTag, ButtonsPanelScene::kRestartTag, ButtonsPanelScene::kExitTag}) {
            EXPECT_EQ(button(panel, tag), nullptr) << tag;
        }
        struct Case {
            int tag;
            float x;
        };
        // On a 900 x 600 area the toggles stand at x 300 and 600, y 350, with their captions at y
        // 350 - 75 = 275.
        for (const Case& c : {Case{ButtonsPanelScene::kMusicTag, w / 3}, Case{ButtonsPanelScene::kSoundTag, 2 * w / 3}}) {
            engine::ui::Button* b = button(panel, c.tag);
            ASSERT_NE(b, nullptr);
            EXPECT_NEAR(b->getPositionX(), c.x, 1e-3f);
            EXPECT_NEAR(b->getPositionY(), 7 * h / 12, 1e-3f);
            EXPECT_NEAR(caption(panel, c.tag)->getPositionX(), c.x, 1e-3f);
            EXPECT_NEAR(caption(panel, c.tag)->getPositionY(), 7 * h / 12 - h / 8, 1e-3f);
        }
        EXPECT_NE(panel->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag), nullptr);
        endView();
    }
}

TEST_F(ButtonsPanelTest, AToggleShowsTheNewStateAndCallsItsActionOnce) {
    start("pad");
    ZorvantaUtil* util = ZorvantaUtil::getInstance();
    // Switched directly, not through the owner, so its counts still start at 0. It comes before
    // the panel is built, so the panel must take its first pictures from the stored state and not
    // from a tap.
    util->toggleMusic(nullptr);
    ASSERT_FALSE(util->isMusicOn());
    ASSERT_TRUE(util->isSoundOn());
    ButtonsPanelScene* panel = pausePanel(scene);
    engine::ui::Button* music = button(panel, ButtonsPanelScene::kMusicTag);
    engine::ui::Button* sound = button(panel, ButtonsPanelScene::kSoundTag);
    ASSERT_NE(music, nullptr);
    ASSERT_NE(sound, nullptr);
    // Off shows the "_off" picture (the highlighted look), on the "_on" one.
    EXPECT_TRUE(music->isHighlighted());
    EXPECT_FALSE(sound->isHighlighted());

    struct Case {
        engine::ui::Button* toggle;
        bool musicOn, soundOn;
        int musics, sounds;
    };
    // The rows build on each other and the counts add up: music goes from off to on, then sound
    // from on to off, then music off again for its second call. Reordering them changes the
    // expected values.
    const Case cases[] = {
        {music, true, true, 1, 0},
        {sound, true, false, 1, 1},
        {music, false, false, 2, 1},
    };
    for (const Case& c : cases) {
        // The position is relative to the menu but is used as a design point, which counts on the
        // menu and panel adding no offset that matters.
        tap(c.toggle->getPosition());
        EXPECT_EQ(util->isMusicOn(), c.musicOn);
        EXPECT_EQ(util->isSoundOn(), c.soundOn);
        EXPECT_EQ(owner->musics, c.musics);
        EXPECT_EQ(owner->sounds, c.sounds);
        // Read after the touch has ended, so the highlight here stands for the switch being off
        // and not for a finger held down.
        EXPECT_EQ(music->isHighlighted(), !c.musicOn);
        EXPECT_EQ(sound->isHighlighted(), !c.soundOn);
    }
    // The control buttons call their own actions; the unused ones never run.
    tap(button(panel, ButtonsPanelScene::kRestartTag)->getPosition());
    tap(button(panel, ButtonsPanelScene::kExitTag)->getPosition());
    tap(button(panel, ButtonsPanelScene::kResumeTag)->getPosition());
    EXPECT_EQ(owner->restarts, 1);
    EXPECT_EQ(owner->exits, 1);
    EXPECT_EQ(owner->resumes, 1);
    EXPECT_EQ(owner->nevers, 0);
}

TEST_F(ButtonsPanelTest, TheSettingsBackButtonPopsItsScene) {
    start("phone");
    engine::Scene* settings = engine::Scene::create();
    // A second scene on the stack gives the back button something to return to; the count of 2 is
    // asserted before the tap so that the later 1 proves a pop.
    director->pushScene(settings);
    frame();
    ButtonsPanelScene* panel = settingsPanel(settings);
    // The back button is a child of the panel itself, not of its menu, so the button helper would
    // not find it.
    engine::Node* back = panel->getChildByTag(ZorvantaLayerBase::kRedBackButtonTag);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(director->getSceneCount(), 2u);
    tap(back->getPosition());
    // The stack and the running scene are checked only after a few frames, which leaves the
    // director time to complete the change.
    for (int i = 0; i < 3; ++i) frame();
    EXPECT_EQ(director->getSceneCount(), 1u);
    EXPECT_EQ(director->getRunningScene(), scene);
    EXPECT_EQ(owner->nevers, 0);
}

} // namespace
