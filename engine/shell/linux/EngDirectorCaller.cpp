#include "engine/shell/linux/EngDirectorCaller.h"

#include "engine/director/Director.h"
#include "engine/shell/linux/EngEGLView.h"
#include "engine/shell/linux/GLViewImpl.h"
#include "engine/shell/GLView.h"

#include <cmath>
#include <csignal>
#include <new>

#include <signal.h>

namespace engine {

namespace {

EngDirectorCaller* s_sharedDirectorCaller = nullptr;
// The driver whose firing is running, and one destroyed during that firing,
// which is deleted once the firing has returned.
EngDirectorCaller* s_firingCaller = nullptr;
EngDirectorCaller* s_destroyedWhileFiring = nullptr;

// Set by requestQuit, which a signal handler may call: a lock-free store of
// this type is all such a handler may do.
volatile std::sig_atomic_t s_quitRequested = 0;

void onTerminationSignal(int) {
    EngDirectorCaller::requestQuit();
}

} // namespace

void EngDirectorCaller::requestQuit() {
    s_quitRequested = 1;
}

void EngDirectorCaller::quitOnTerminationSignals() {
    struct sigaction action = {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    // Reset to the default after one delivery (a second signal kills); calls
    // the signal interrupts are restarted rather than failed.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

EngDirectorCaller* EngDirectorCaller::sharedDirectorCaller() {
    if (!s_sharedDirectorCaller) {
        s_sharedDirectorCaller = new (std::nothrow) EngDirectorCaller();
    }
    return s_sharedDirectorCaller;
}

EngDirectorCaller* EngDirectorCaller::getInstanceIfExists() {
    return s_sharedDirectorCaller;
}

void EngDirectorCaller::destroy() {
    EngDirectorCaller* caller = s_sharedDirectorCaller;
    if (!caller) {
        return;
    }
    s_sharedDirectorCaller = nullptr;
    caller->stopMainLoop();
    if (caller == s_firingCaller) {
        s_destroyedWhileFiring = caller;
    } else {
        delete caller;
    }
}

int EngDirectorCaller::frameIntervalForSeconds(double seconds) {
    if (!(seconds > 0.0)) {
        return 1;
    }
    const double refreshes = seconds * 60.0;
    if (refreshes >= kMaxInterval) {
        return kMaxInterval;
    }
    const long rounded = std::lround(refreshes);
    return rounded < 1 ? 1 : static_cast<int>(rounded);
}

EngDirectorCaller::EngDirectorCaller() : _clock(std::make_shared<SystemMonotonicClock>()) {
    // The process is in the foreground from its start.
    _isAppActive = true;
    _interval = 1;
    initLastDisplayTime();
}

void EngDirectorCaller::startMainLoop() {
    stopMainLoop();
    createLink();
}

void EngDirectorCaller::stopMainLoop() {
    _linked = false;
}

void EngDirectorCaller::setAnimationInterval(double seconds) {
    stopMainLoop();
    _interval = frameIntervalForSeconds(seconds);
    createLink();
}

void EngDirectorCaller::createLink() {
    _linked = true;
    _nextFiringTime = _clock->now() + period();
}

void EngDirectorCaller::appDidBecomeActive() {
    initLastDisplayTime();
    _isAppActive = true;
}

void EngDirectorCaller::appDidBecomeInactive() {
    _isAppActive = false;
}

void EngDirectorCaller::initLastDisplayTime() {
    _lastDisplayTime = _clock->now() - kRefreshPeriod * _interval;
}

void EngDirectorCaller::setClock(std::shared_ptr<MonotonicClock> clock) {
    if (!clock) {
        return;
    }
    _clock = std::move(clock);
    initLastDisplayTime();
    if (_linked) {
        createLink();
    }
}

bool EngDirectorCaller::waitAndFire() {
    if (!_linked) {
        return false;
    }
    double now = _clock->now();
    while (now < _nextFiringTime) {
        _clock->sleepUntil(_nextFiringTime);
        now = _clock->now();
    }
    // The latest grid time reached: firings missed while a frame ran long
    // are skipped, and the delta time then spans them.
    const double step = period();
    const double missed = std::floor((now - _nextFiringTime) / step);
    const double timestamp = _nextFiringTime + missed * step;
    _nextFiringTime = timestamp + step;

    EngDirectorCaller* outer = s_firingCaller;
    s_firingCaller = this;
    doCaller(timestamp);
    s_firingCaller = outer;
    if (s_destroyedWhileFiring == this) {
        s_destroyedWhileFiring = nullptr;
        delete this;
    }
    return true;
}

void EngDirectorCaller::doCaller(double timestamp) {
    if (!_isAppActive) {
        return;
    }
    Director* director = Director::getInstanceIfExists();
    if (director) {
        if (auto* glview = dynamic_cast<GLViewImpl*>(director->getOpenGLView())) {
            if (EngEGLView* view = glview->getPlatformView()) {
                view->makeContextCurrent();
            }
        }
    }
    const double dt = timestamp - _lastDisplayTime;
    _lastDisplayTime = timestamp;
    if (_frameHandler) {
        _frameHandler(static_cast<float>(dt));
    } else if (director) {
        director->mainLoop(static_cast<float>(dt));
    }
}

namespace {

EngEGLView* platformViewOf(GLView* view) {
    auto* impl = dynamic_cast<GLViewImpl*>(view);
    return impl ? impl->getPlatformView() : nullptr;
}

} // namespace

void EngDirectorCaller::runMainLoop() {
    for (;;) {
        EngDirectorCaller* caller = s_sharedDirectorCaller;
        if (!caller || !caller->_linked) {
            break;
        }
        Director* director = Director::getInstanceIfExists();
        if (!director && !caller->_frameHandler) {
            // The director was purged: nothing is left to draw.
            break;
        }
        GLView* view = director ? director->getOpenGLView() : nullptr;
        const bool quit = s_quitRequested != 0;
        if (quit) s_quitRequested = 0;
        if (quit && !director) break;
        if (quit || (view && view->windowShouldClose())) {
            director->end();
            director->mainLoop();
            continue;
        }
        EngEGLView* surface = platformViewOf(view);
        const unsigned long polls = surface ? surface->pollCount() : 0;
        caller->waitAndFire();
        // A firing that drew no frame (the application inactive, the
        // animation stopped) took no events: they are taken here, so that
        // the window can still be restored or closed.
        director = Director::getInstanceIfExists();
        if (surface && director && platformViewOf(director->getOpenGLView()) == surface &&
            surface->pollCount() == polls) {
            surface->pollEvents();
        }
    }
}

} // namespace engine
