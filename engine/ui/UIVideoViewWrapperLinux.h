#pragma once

#include "engine/math/Geometry.h"

#include <functional>
#include <string>

namespace engine {
namespace experimental {
namespace ui {

class VideoPlayer;

// The state of a movie player as its wrapper sees it: source, playback
// state, time, full screen, scaling and its view's frame. It decodes and
// draws nothing. Playback state changes, the end of playback and leaving full
// screen are announced to the observer functions.
class EngMoviePlayer {
public:
    enum PlaybackState { STOPPED = 0, PLAYING = 1, PAUSED = 2, INTERRUPTED = 3 };
    enum SourceType { SOURCE_UNKNOWN = 0, SOURCE_FILE = 1, SOURCE_STREAMING = 2 };
    enum ScalingMode { SCALING_NONE = 0, SCALING_ASPECT_FIT = 1, SCALING_ASPECT_FILL = 2, SCALING_FILL = 3 };
    enum ControlStyle { CONTROL_NONE = 0, CONTROL_EMBEDDED = 1, CONTROL_FULLSCREEN = 2 };

    EngMoviePlayer(const std::string& contentURL, SourceType sourceType)
        : contentURL(contentURL), sourceType(sourceType) {}

    void play() { changeState(PLAYING); }
    void pause() { changeState(PAUSED); }
    void stop() { changeState(STOPPED); }
    void setFullscreen(bool fullscreen, bool animated) {
        (void)animated;
        this->fullscreen = fullscreen;
    }

    // What the platform player would post.
    void postPlaybackDidFinish() {
        if (onPlaybackDidFinish) {
            onPlaybackDidFinish();
        }
    }
    void postWillExitFullscreen() {
        fullscreen = false;
        if (onWillExitFullscreen) {
            onWillExitFullscreen();
        }
    }
    void changeState(PlaybackState state) {
        playbackState = state;
        if (onPlaybackStateDidChange) {
            onPlaybackStateDidChange();
        }
    }

    const std::string contentURL;
    const SourceType sourceType;
    PlaybackState playbackState = STOPPED;
    bool fullscreen = false;
    float currentPlaybackTime = 0.0f;
    ScalingMode scalingMode = SCALING_ASPECT_FIT;
    ControlStyle controlStyle = CONTROL_NONE;
    bool allowsAirPlay = true;
    bool userInteractionEnabled = false;
    bool hidden = false;
    Rect frame;

    std::function<void()> onPlaybackDidFinish;
    std::function<void()> onWillExitFullscreen;
    std::function<void()> onPlaybackStateDidChange;
};

// The platform half of a video player widget: keeps one movie player per
// URL at a frame in points of the view, drives its playback and reports play
// events (0 playing, 1 paused, 2 stopped, 3 completed) to the widget.
class UIVideoViewWrapperLinux {
public:
    explicit UIVideoViewWrapperLinux(VideoPlayer* videoPlayer);
    ~UIVideoViewWrapperLinux();

    UIVideoViewWrapperLinux(const UIVideoViewWrapperLinux&) = delete;
    UIVideoViewWrapperLinux& operator=(const UIVideoViewWrapperLinux&) = delete;

    void setFrame(int left, int top, int width, int height);
    // Source 1 is a network URL, anything else a local file path.
    void setURL(int videoSource, const std::string& videoUrl);
    void setFullScreenEnabled(bool enabled);
    bool isFullScreenEnabled() const;
    void play();
    void pause();
    void resume();
    void stop();
    void seekTo(float seconds);
    void setVisible(bool visible);
    void setKeepRatioEnabled(bool enabled);

    EngMoviePlayer* getMoviePlayer() const { return _moviePlayer; }

private:
    void clean();
    void videoFinished();
    void videoExited();
    void playStateChange();

    int _left = 0;
    int _top = 0;
    int _width = 0;
    int _height = 0;
    bool _keepRatioEnabled = false;
    VideoPlayer* _videoPlayer;
    EngMoviePlayer* _moviePlayer = nullptr;
};

} // namespace ui
} // namespace experimental
} // namespace engine
