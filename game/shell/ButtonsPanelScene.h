#pragma once

#include "engine/foundation/NotificationCenter.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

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

    // The actions on the target; any may be empty (never called then).
    // The click-sound and rate actions are kept for the owner, not called.
    virtual engine::SEL_CallFuncO getResumeSelector() const { return _resumeSelector; }
    virtual void setResumeSelector(engine::SEL_CallFuncO selector) { _resumeSelector = selector; }
    virtual engine::SEL_CallFuncO getExitSelector() const { return _exitSelector; }
    virtual void setExitSelector(engine::SEL_CallFuncO selector) { _exitSelector = selector; }
    virtual engine::SEL_CallFuncO getRestartSelector() const { return _restartSelector; }
    virtual void setRestartSelector(engine::SEL_CallFuncO selector) { _restartSelector = selector; }
    virtual engine::SEL_CallFuncO getSoundSelector() const { return _soundSelector; }
    virtual void setSoundSelector(engine::SEL_CallFuncO selector) { _soundSelector = selector; }
    virtual engine::SEL_CallFuncO getMusicSelector() const { return _musicSelector; }
    virtual void setMusicSelector(engine::SEL_CallFuncO selector) { _musicSelector = selector; }
    virtual engine::SEL_CallFuncO getClickSoundSelector() const { return _clickSoundSelector; }
    virtual void setClickSoundSelector(engine::SEL_CallFuncO selector) { _clickSoundSelector = selector; }
    virtual engine::SEL_CallFuncO getRateSelector() const { return _rateSelector; }
    virtual void setRateSelector(engine::SEL_CallFuncO selector) { _rateSelector = selector; }
    // Not retained: the owner outlives its panel.
    virtual engine::Ref* getButtonsTarget() const { return _buttonsTarget; }
    virtual void setButtonsTarget(engine::Ref* target) { _buttonsTarget = target; }
    // 0 the pause menu, 1 the settings panel.
    virtual const int& getPanelMode() const { return _panelMode; }
    virtual void setPanelMode(const int& mode) { _panelMode = mode; }

    virtual void initWithSettingsSelectors(engine::SEL_CallFuncO exit, engine::SEL_CallFuncO sound,
                                           engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                           engine::SEL_CallFuncO rate, engine::Ref* target, int mode);
    virtual void initWithPauseSelectors(engine::SEL_CallFuncO resume, engine::SEL_CallFuncO exit,
                                        engine::SEL_CallFuncO restart, engine::SEL_CallFuncO sound,
                                        engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                        engine::Ref* target, int mode);
    virtual void initWithSelectors(engine::SEL_CallFuncO resume, engine::SEL_CallFuncO exit,
                                   engine::SEL_CallFuncO restart, engine::SEL_CallFuncO sound,
                                   engine::SEL_CallFuncO music, engine::SEL_CallFuncO click,
                                   engine::SEL_CallFuncO rate, engine::Ref* target, int mode);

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
    // A button of the pictures scaled to H / 6, placed by the direction
    // table, with its caption H / 6 below it; both on the menu.
    engine::ui::Button* addButton(engine::Node* menu, int tag, const std::string& normal, const std::string& pressed,
                                  engine::ui::Button* reference, int direction, const char* caption);
    engine::ui::Button* addControlButton(engine::Node* menu, int tag, const char* prefix,
                                         engine::SEL_CallFuncO action, engine::ui::Button* reference,
                                         int direction, const char* caption);
    engine::ui::Button* addToggleButton(engine::Node* menu, int tag, const char* prefix, bool on,
                                        engine::SEL_CallFuncO action, engine::ui::Button* reference, int direction,
                                        const char* caption);
    engine::Vec2 placeFrom(engine::ui::Button* reference, engine::ui::Button* button, int direction);
    void onToggleClicked(engine::ui::Button* button, bool wasOn, engine::SEL_CallFuncO action);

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
