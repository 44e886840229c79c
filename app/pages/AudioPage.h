#pragma once

#include "engine/scene/Scene.h"

#include <string>
#include <vector>

namespace engine {
class LayerColor;
}

namespace demo {

struct PageContext;

// The "audio" page: background music loops while the page is shown, and
// every click plays an effect (a tap and a chime in turn, panned by where
// the click is) and leaves a square there that grows and fades. The bars at
// the bottom move while the music plays. Without sound hardware it all runs
// silently.
class AudioPage : public engine::Scene {
public:
    static const engine::Color4B kBackground;
    static const engine::Color4B kTapColour;
    static const engine::Color4B kChimeColour;

    // Autoreleased; the sounds are read from assetDir/audio.
    static AudioPage* create(const std::string& assetDir);

    // A click in scene points: plays the next effect and returns its sound id.
    unsigned int click(const engine::Vec2& location);

    void onEnter() override;
    void onExit() override;

protected:
    AudioPage() = default;
    bool initWithAssets(const std::string& assetDir);

private:
    void startBars();

    std::string _musicPath;
    std::string _effectPaths[2];
    int _clicks = 0;
    std::vector<engine::LayerColor*> _bars;
};

engine::Scene* createAudioPage(const PageContext& context);

} // namespace demo
