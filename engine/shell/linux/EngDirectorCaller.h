#pragma once

#include "engine/shell/linux/MonotonicClock.h"

#include <functional>
#include <memory>

namespace engine {

// The frame driver: calls the director's mainLoop once per frame interval
// with the seconds since the previous firing. It plays the part of a display
// link on a screen refreshing 60 times a second, but keeps its own time on a
// monotonic clock instead of following the monitor: firings fall on a grid of
// whole refreshes (the interval), the driver sleeps until the next one, and a
// firing that comes late reports the latest grid time it reached, skipping the
// ones it missed. Game speed therefore never depends on the monitor's rate or
// on vertical sync.
//
// One driver per process (sharedDirectorCaller). Main thread only.
class EngDirectorCaller {
public:
    // Seconds of one screen refresh.
    static constexpr double kRefreshPeriod = 1.0 / 60.0;
    // Longest frame interval, in refreshes (one minute).
    static constexpr int kMaxInterval = 3600;

    // The driver, made on first use.
    static EngDirectorCaller* sharedDirectorCaller();
    // The driver if one exists; never makes one.
    static EngDirectorCaller* getInstanceIfExists();
    // Stops the driver and deletes it; a later sharedDirectorCaller makes a
    // new one. Safe to call from inside a frame: the driver is then deleted
    // once that frame has returned.
    static void destroy();

    // Whole refreshes for an animation interval in seconds: rounded to the
    // nearest refresh, never less than one (so 1/60 s stored in single
    // precision gives 1, 1/30 s gives 2, 0.25 s gives 15, and anything just
    // under 1/60 s still gives 1), at most kMaxInterval. Zero, negative and
    // NaN intervals give 1.
    static int frameIntervalForSeconds(double seconds);

    // Runs the driver's firings until it is stopped or destroyed (the
    // director's purge ends the GL view, which destroys the driver). When a
    // firing draws no frame (the application inactive, the animation
    // stopped) the view's events are still polled, so the window can be
    // restored or closed. A view whose window was asked to close, or a quit
    // request, ends the director, and the purge follows at once.
    static void runMainLoop();

    // Asks the running (or next) main loop to end as a closed window ends it.
    // Async-signal-safe: it only sets a flag, which the loop takes at its next
    // turn, so the program ends through its normal path.
    static void requestQuit();
    // From now on SIGTERM, SIGINT and SIGHUP request the quit above instead
    // of killing the process, so what the program does as it ends (saving)
    // still runs. A second signal of the kind kills as before: a program
    // asked twice is not kept waiting for.
    static void quitOnTerminationSignals();

    // (Re)starts the firings at the current interval.
    void startMainLoop();
    // Stops the firings.
    void stopMainLoop();
    bool isMainLoopRunning() const { return _linked; }

    // Rebuilds the firings with the interval for these seconds; this starts
    // them even when the main loop had not been started.
    void setAnimationInterval(double seconds);
    // The frame interval in refreshes.
    int interval() const { return _interval; }
    void setInterval(int interval) { _interval = interval; }

    bool isAppActive() const { return _isAppActive; }
    // The application became active again: the next firing reports about one
    // frame, not the time spent inactive.
    void appDidBecomeActive();
    void appDidBecomeInactive();

    // The previous firing's time is taken as one frame interval before now.
    void initLastDisplayTime();
    double lastDisplayTime() const { return _lastDisplayTime; }
    // When the next firing is due, on the driver's clock.
    double nextFiringTime() const { return _nextFiringTime; }

    // Waits until the next firing is due and makes it. False (and no wait)
    // when the firings are stopped.
    bool waitAndFire();
    // One firing at `timestamp`: unless the application is inactive, makes
    // the GL view's context current and runs the director's frame with the
    // seconds since the previous firing.
    void doCaller(double timestamp);

    // The clock to pace by (the system's monotonic clock until another is
    // set). The previous firing's time is set afresh from the new clock, and
    // running firings are rebuilt on it.
    void setClock(std::shared_ptr<MonotonicClock> clock);
    MonotonicClock& clock() { return *_clock; }

    // Receives each firing's delta time in place of the director (null puts
    // the director back).
    void setFrameHandler(std::function<void(float)> handler) { _frameHandler = std::move(handler); }

    EngDirectorCaller(const EngDirectorCaller&) = delete;
    EngDirectorCaller& operator=(const EngDirectorCaller&) = delete;

private:
    EngDirectorCaller();
    ~EngDirectorCaller() = default;

    double period() const { return _interval * kRefreshPeriod; }
    // The display-link creation: the first firing one interval from now.
    void createLink();

    std::shared_ptr<MonotonicClock> _clock;
    std::function<void(float)> _frameHandler;
    bool _linked = false;
    int _interval = 1;
    bool _isAppActive = true;
    double _lastDisplayTime = 0.0;
    double _nextFiringTime = 0.0;
};

} // namespace engine
