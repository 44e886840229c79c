/*
 * Drives a movie player on behalf of a video widget and reports the player's changes back to it as
 * events. setURL replaces the player; until it is called, the playback controls do nothing. Frame
 * and keep-ratio settings are stored here and so outlast a change of player, while full screen,
 * position and visibility go to the current player alone. The wrapper owns the movie player but
 * not the widget it reports to.
 */
#include "engine/ui/UIVideoViewWrapperLinux.h"

#include "engine/ui/VideoPlayer.h"

#include <new>

namespace engine {
namespace experimental {
namespace ui {

UIVideoViewWrapperLinux::UIVideoViewWrapperLinux(VideoPlayer* videoPlayer) : _videoPlayer(videoPlayer) {}

UIVideoViewWrapperLinux::~UIVideoViewWrapperLinux() {
    clean();
    _videoPlayer = nullptr;
}

void UIVideoViewWrapperLinux::clean() {
    if (!_moviePlayer) {
        return;
    }
    // The callbacks hold a plain pointer to this wrapper. They are dropped before stop, so that
    // stopping an old player cannot send the widget a STOPPED event while the video is being
    // replaced or the wrapper destroyed.
    _moviePlayer->onPlaybackDidFinish = nullptr;
    _moviePlayer->onWillExitFullscreen = nullptr;
    _moviePlayer->onPlaybackStateDidChange = nullptr;
    _moviePlayer->stop();
    delete _moviePlayer;
    _moviePlayer = nullptr;
}

void UIVideoViewWrapperLinux::setFrame(int left, int top, int width, int height) {
    _left = left;
    _top = top;
    _width = width;
    _height = height;
    if (_moviePlayer) {
        _moviePlayer->frame = Rect(left, top, width, height);
    }
}

void UIVideoViewWrapperLinux::setURL(int videoSource, const std::string& videoUrl) {
    clean();
    const auto source = videoSource == 1 ? EngMoviePlayer::SOURCE_STREAMING : EngMoviePlayer::SOURCE_FILE;
    _moviePlayer = new EngMoviePlayer(videoSource == 1 ? videoUrl : "file://" + videoUrl, source);
    _moviePlayer->allowsAirPlay = false;
    _moviePlayer->controlStyle = EngMoviePlayer::CONTROL_EMBEDDED;
    _moviePlayer->userInteractionEnabled = true;
    _moviePlayer->scalingMode = _keepRatioEnabled ? EngMoviePlayer::SCALING_ASPECT_FIT : EngMoviePlayer::SCALING_FILL;
    _moviePlayer->onPlaybackDidFinish = [this] { videoFinished(); };
    _moviePlayer->onWillExitFullscreen = [this] { videoExited(); };
    _moviePlayer->onPlaybackStateDidChange = [this] { playStateChange(); };
}

void UIVideoViewWrapperLinux::setFullScreenEnabled(bool enabled) {
    if (_moviePlayer) {
        _moviePlayer->setFullscreen(enabled, true);
    }
}

bool UIVideoViewWrapperLinux::isFullScreenEnabled() const {
    return _moviePlayer && _moviePlayer->fullscreen;
}

void UIVideoViewWrapperLinux::play() {
    if (_moviePlayer) {
        // A new player has not been given the stored frame by setURL, so it is applied here before
        // playback starts.
        _moviePlayer->frame = Rect(_left, _top, _width, _height);
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperLinux::pause() {
    if (_moviePlayer) {
        _moviePlayer->pause();
    }
}

void UIVideoViewWrapperLinux::resume() {
    // Continues a paused video only; one that is stopped or was not started stays as it is, and
    // play is the call for those.
    if (_moviePlayer && _moviePlayer->playbackState == EngMoviePlayer::PAUSED) {
        _moviePlayer->play();
    }
}

void UIVideoViewWrapperLinux::stop() {
    if (_moviePlayer) {
        _moviePlayer->stop();
    }
}

void UIVideoViewWrapperLinux::seekTo(float seconds) {
    if (_moviePlayer) {
        _moviePlayer->currentPlaybackTime = seconds;
    }
}

void UIVideoViewWrapperLinux::setVisible(bool visible) {
    if (_moviePlayer) {
        _moviePlayer->hidden = !visible;
    }
}

void UIVideoViewWrapperLinux::setKeepRatioEnabled(bool enabled) {
    _keepRatioEnabled = enabled;
    if (_moviePlayer) {
        _moviePlayer->scalingMode = enabled ? EngMoviePlayer::SCALING_ASPECT_FIT : EngMoviePlayer::SCALING_FILL;
    }
}

void UIVideoViewWrapperLinux::videoFinished() {
    // The end counts as COMPLETED only if the player is neither playing nor stopped, so a finish
    // signal that arrives after stop is not taken for a video watched to its end. The movie player
    // exists here because clean removes this callback before deleting it.
    if (_videoPlayer && _moviePlayer->playbackState != EngMoviePlayer::PLAYING &&
        _moviePlayer->playbackState != EngMoviePlayer::STOPPED) {
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::COMPLETED));
    }
}

void UIVideoViewWrapperLinux::videoExited() {
    if (_videoPlayer) {
        // Leaving full screen is reported as STOPPED, whatever the playback state is at that
        // moment.
        _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED));
    }
}

void UIVideoViewWrapperLinux::playStateChange() {
    if (!_videoPlayer) {
        return;
    }
    switch (_moviePlayer->playbackState) {
    case EngMoviePlayer::STOPPED: _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::STOPPED)); break;
    case EngMoviePlayer::PLAYING: _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PLAYING)); break;
    case EngMoviePlayer::PAUSED: _videoPlayer->onPlayEvent(static_cast<int>(VideoPlayer::EventType::PAUSED)); break;
    // Other playback states are not passed on to the widget.
    default: break;
    }
}

} // namespace ui
} // namespace experimental
} // namespace engine
