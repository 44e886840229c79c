// The video view wrapper over its player-state object: the play events it
// reports and the calls it ignores.

#include "UiTestSupport.h"

#include "engine/ui/UIVideoViewWrapperLinux.h"
#include "engine/ui/VideoPlayer.h"

#include <gtest/gtest.h>

#include <vector>

namespace engine {
namespace uitest {
namespace {

using experimental::ui::EngMoviePlayer;
using experimental::ui::UIVideoViewWrapperLinux;
using experimental::ui::VideoPlayer;

class VideoViewWrapperTest : public UiFixture {
protected:
    void SetUp() override {
        UiFixture::SetUp();
        player = VideoPlayer::create();
        player->addEventListener(
            [this](Ref*, VideoPlayer::EventType type) { events.push_back(static_cast<int>(type)); });
    }

    VideoPlayer* player = nullptr;
    std::vector<int> events;
};

TEST_F(VideoViewWrapperTest, NoticesBecomePlayEventsByPlaybackState) {
    enum class Notice { Finished, ExitFullScreen };
    struct Case {
        const char* what;
        EngMoviePlayer::PlaybackState state;
        Notice notice;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"finished while paused", EngMoviePlayer::PAUSED, Notice::Finished, {3}},
        {"finished while interrupted", EngMoviePlayer::INTERRUPTED, Notice::Finished, {3}},
        {"finished while stopped", EngMoviePlayer::STOPPED, Notice::Finished, {}},
        {"finished while playing", EngMoviePlayer::PLAYING, Notice::Finished, {}},
        {"leaving full screen", EngMoviePlayer::PLAYING, Notice::ExitFullScreen, {2}},
    };
    for (const Case& c : cases) {
        UIVideoViewWrapperLinux wrapper(player);
        wrapper.setURL(1, "https://example.org/clip.mp4");
        wrapper.getMoviePlayer()->playbackState = c.state;
        events.clear();
        if (c.notice == Notice::Finished) {
            wrapper.getMoviePlayer()->postPlaybackDidFinish();
        } else {
            wrapper.getMoviePlayer()->postWillExitFullscreen();
        }
        EXPECT_EQ(events, c.expected) << c.what;
    }
}

TEST_F(VideoViewWrapperTest, PlaybackCallsReportTheirStatesAndResumeOnlyFromPause) {
    UIVideoViewWrapperLinux wrapper(player);
    wrapper.setURL(0, "/videos/intro.mp4");
    EXPECT_EQ(wrapper.getMoviePlayer()->sourceType, EngMoviePlayer::SOURCE_FILE);
    EXPECT_EQ(wrapper.getMoviePlayer()->contentURL, "file:///videos/intro.mp4");
    wrapper.play();
    wrapper.resume(); // playing: nothing
    wrapper.pause();
    wrapper.resume();
    wrapper.stop();
    wrapper.resume(); // stopped: nothing
    EXPECT_EQ(events, std::vector<int>({0, 1, 0, 2}));
    wrapper.seekTo(12.5f);
    EXPECT_EQ(wrapper.getMoviePlayer()->currentPlaybackTime, 12.5f);
}

TEST_F(VideoViewWrapperTest, CallsBeforeAURLDoNothing) {
    UIVideoViewWrapperLinux wrapper(player);
    wrapper.play();
    wrapper.pause();
    wrapper.resume();
    wrapper.stop();
    wrapper.seekTo(3.0f);
    wrapper.setVisible(false);
    wrapper.setFullScreenEnabled(true);
    EXPECT_EQ(wrapper.getMoviePlayer(), nullptr);
    EXPECT_FALSE(wrapper.isFullScreenEnabled());
    EXPECT_TRUE(events.empty());
}

TEST_F(VideoViewWrapperTest, SettingsMadeEarlyApplyToTheLaterPlayer) {
    UIVideoViewWrapperLinux wrapper(player);
    wrapper.setKeepRatioEnabled(true);
    wrapper.setFrame(10, 20, 300, 200);
    wrapper.setURL(1, "https://example.org/a.mp4");
    EngMoviePlayer* first = wrapper.getMoviePlayer();
    EXPECT_EQ(first->scalingMode, EngMoviePlayer::SCALING_ASPECT_FIT);
    EXPECT_EQ(first->sourceType, EngMoviePlayer::SOURCE_STREAMING);
    EXPECT_FALSE(first->allowsAirPlay);
    EXPECT_EQ(first->controlStyle, EngMoviePlayer::CONTROL_EMBEDDED);
    wrapper.setKeepRatioEnabled(false);
    EXPECT_EQ(first->scalingMode, EngMoviePlayer::SCALING_FILL);

    // A new URL replaces the player quietly; play gives it the stored frame.
    wrapper.play();
    events.clear();
    wrapper.setURL(1, "https://example.org/b.mp4");
    EXPECT_TRUE(events.empty());
    wrapper.play();
    EXPECT_EQ(wrapper.getMoviePlayer()->frame, Rect(10, 20, 300, 200));
    EXPECT_EQ(wrapper.getMoviePlayer()->scalingMode, EngMoviePlayer::SCALING_FILL);
    wrapper.setFullScreenEnabled(true);
    EXPECT_TRUE(wrapper.isFullScreenEnabled());
}

} // namespace
} // namespace uitest
} // namespace engine
