/*
 * Declares a panel whose buttons are wired by the caller: an initialiser receives member function
 * pointers, one target to call them on and the mode. The settings and pause initialisers each take
 * a subset of what initWithSelectors takes, and the selectors, target and mode have fields to hold
 * them for the panel's lifetime.
 */
#pragma once

#include "engine/foundation/NotificationCenter.h"
#include "game/app/ZorvantaLayerBase.h"

namespace engine {
namespace ui {
class Button;
}
} // namespace engine

// The full-screen panel of big picture buttons: in its pause form (mode 0)
// Resume, Restart and Exit with the Music and Sound toggles under them, in
// its settings form (mode 1) the two toggles and a back button. Every
// button calls an action on the target; the panel does no work of its own.
class ButtonsPanelScene : public ZorvantaLayerBase {
public:
    static ButtonsPanelScene* create();

    std::string getClassName() override { return "ButtonsPanelScene"; }
    void onEnter() override;
    void onExit() override;

    // Has no resume or restart parameter. All selectors share one type, so a swapped pair compiles
    // without complaint; note that exit comes first here but second in the pause form.
    virtual void initWithSettingsSelectors(engine::SEL_CallFuncO exit, engine::SEL_CallFuncO sound,
                                           engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                           engine::SEL_CallFuncO rate, engine::Ref* target, int mode);
    // Has no rate parameter. The mode is passed separately, so choosing this initialiser doesn't
    // by itself fix it to 0.
    virtual void initWithPauseSelectors(engine::SEL_CallFuncO resume, engine::SEL_CallFuncO exit,
                                        engine::SEL_CallFuncO restart, engine::SEL_CallFuncO sound,
                                        engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                        engine::Ref* target, int mode);
    virtual void initWithSelectors(engine::SEL_CallFuncO resume, engine::SEL_CallFuncO exit,
                                   engine::SEL_CallFuncO restart, engine::SEL_CallFuncO sound,
                                   engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                   engine::SEL_CallFuncO rate, engine::Ref* target, int mode);

    int getPanelMode() const { return _panelMode; }
    engine::Ref* getButtonsTarget() const { return _buttonsTarget; }

    // The menu and button tags must stay distinct, or a lookup by tag could return the wrong node.
    static constexpr int kMenuTag = 2000;
    static constexpr int kResumeTag = 1002;
    static constexpr int kRestartTag = 1003;
    static constexpr int kExitTag = 1004;
    static constexpr int kMusicTag = 1005;
    static constexpr int kSoundTag = 1006;

protected:
    ButtonsPanelScene() = default;
    template <class T> friend T* createAutoreleased();

private:
    engine::ui::Button* addControlButton(engine::Node* menu, int tag, const char* prefix,
                                         engine::SEL_CallFuncO action, engine::ui::Button* reference,
                                         int direction, const char* caption);
    engine::ui::Button* addToggleButton(engine::Node* menu, int tag, const char* prefix, bool on,
                                        engine::SEL_CallFuncO action, engine::ui::Button* reference, int direction,
                                        const char* caption);
    engine::Vec2 placeFrom(engine::ui::Button* reference, engine::ui::Button* button, int direction);
    // Its three parameters don't fit SEL_CallFuncO, so it can't be registered as a selector itself
    // and has to be called from a handler that supplies them.
    void onToggleClicked(engine::ui::Button* button, bool wasOn, engine::SEL_CallFuncO action);

    // These are member function pointers and can be called only on an object, here _buttonsTarget,
    // whose class must really have the function. Null means that no action was set.
    engine::SEL_CallFuncO _resumeSelector = nullptr;
    engine::SEL_CallFuncO _exitSelector = nullptr;
    engine::SEL_CallFuncO _restartSelector = nullptr;
    engine::SEL_CallFuncO _soundSelector = nullptr;
    engine::SEL_CallFuncO _musicSelector = nullptr;
    engine::SEL_CallFuncO _clickSoundSelector = nullptr;
    engine::SEL_CallFuncO _rateSelector = nullptr;
    engine::Ref* _buttonsTarget = nullptr;
    int _panelMode = 0;
};
