#pragma once

// Shared by the widget tests: a widget with a fixed natural size that logs
// its looks and what its descendants' touches tell it; a fixture with a
// fresh director and a running root for tests without GL; and a fixture
// with a headless view of the phone profile running a scene, touched
// through the view in view pixels (y down) as the window delivers them.

#include "engine/director/Director.h"
#include "engine/scene/EventDispatcher.h"
#include "engine/events/EventFocus.h"
#include "engine/events/EventListener.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/scene/Scene.h"
#include "engine/ui/Layout.h"
#include "engine/ui/Widget.h"
#include "tests/app/HeadlessDemoTest.h"
#include "tests/support/ImageFixtures.h"
#include "tests/support/ManualClock.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <vector>

namespace engine {
namespace uitest {

using Log = std::vector<std::string>;

inline const char* phaseName(ui::Widget::TouchEventType type) {
    switch (type) {
    case ui::Widget::TouchEventType::BEGAN: return "began";
    case ui::Widget::TouchEventType::MOVED: return "moved";
    case ui::Widget::TouchEventType::ENDED: return "ended";
    case ui::Widget::TouchEventType::CANCELED: return "cancelled";
    }
    return "?";
}

// A control whose renderer has a fixed natural size. With a log it writes
// "<name> pressed|normal|disabled" for its looks and "<name> intercept
// <phase> <sender>" for touches on its descendants.
class TestWidget : public ui::Widget {
public:
    static TestWidget* create(const std::string& name = "", Log* log = nullptr,
                              const Size& natural = Size(30.0f, 30.0f)) {
        auto* widget = new (std::nothrow) TestWidget(log, natural);
        if (!widget || !widget->init()) {
            delete widget;
            return nullptr;
        }
        widget->setName(name);
        widget->autorelease();
        return widget;
    }

    ~TestWidget() override {
        if (onDestroy) {
            onDestroy();
        }
    }

    Size getVirtualRendererSize() const override { return _natural; }
    void interceptTouchEvent(TouchEventType type, ui::Widget* sender, Touch* touch) override {
        add(std::string("intercept ") + phaseName(type) + " " + sender->getName());
        ui::Widget::interceptTouchEvent(type, sender, touch);
    }
    // What a release inside does: focus, the ended touch callback, the click.
    void fireRelease() { releaseUpEvent(); }

    std::function<void()> onDestroy;

protected:
    TestWidget(Log* log, const Size& natural) : _log(log), _natural(natural) {}

    ui::Widget* createCloneInstance() override { return TestWidget::create("", _log, _natural); }
    void onPressStateChangedToNormal() override { add("normal"); }
    void onPressStateChangedToPressed() override { add("pressed"); }
    void onPressStateChangedToDisabled() override { add("disabled"); }

    void add(const std::string& what) {
        if (_log) {
            _log->push_back(getName() + " " + what);
        }
    }

    Log* _log;
    Size _natural;
};

// The name of a widget for logs, "-" for none.
inline std::string nameOf(const ui::Widget* widget) {
    return widget ? widget->getName() : "-";
}

// Writes "event <losing> <getting>" for every focus event the director's
// dispatcher sends.
class FocusRecorder : public EventListener {
public:
    static FocusRecorder* attach(Log* log) {
        auto* recorder = new (std::nothrow) FocusRecorder();
        recorder->init(Type::UNKNOWN, "__eng_focus_event", [log](Event* event) {
            auto* focus = static_cast<EventFocus*>(event);
            log->push_back("event " + nameOf(focus->getWidgetLoseFocus()) + " " + nameOf(focus->getWidgetGetFocus()));
        });
        recorder->autorelease();
        Director::getInstance()->getEventDispatcher()->addEventListenerWithFixedPriority(recorder, 1);
        return recorder;
    }
    bool checkAvailable() override { return true; }
    FocusRecorder* clone() override { return nullptr; }
};

// Logs "<name> focus <losing> <getting>" for the widget's focus-changed
// callback, then runs the default one.
inline void recordFocusChanges(ui::Widget* widget, Log* log) {
    widget->onFocusChanged = [widget, log](ui::Widget* losing, ui::Widget* getting) {
        log->push_back(widget->getName() + " focus " + nameOf(losing) + " " + nameOf(getting));
        widget->onFocusChange(losing, getting);
    };
}

// A fresh director and a root node that runs (entered by hand), so that
// widgets added under it behave as in a running scene, without GL.
class UiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        director = Director::getInstance();
        director->getEventDispatcher()->setEnabled(true);
        root = Node::create();
        root->retain();
        root->onEnter();
    }

    void TearDown() override {
        root->onExit();
        root->release();
        PoolManager::getInstance()->getCurrentPool()->clear();
        Director::getInstance()->purgeDirector();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // A running layout of that size under the root.
    ui::Layout* runningLayout(const Size& size, ui::Layout::Type type = ui::Layout::Type::ABSOLUTE) {
        ui::Layout* layout = ui::Layout::create();
        layout->setContentSize(size);
        layout->setLayoutType(type);
        root->addChild(layout);
        return layout;
    }

    Director* director = nullptr;
    Node* root = nullptr;
};

// A running scene on a headless 480 x 320 view (one design unit per pixel)
// and touches through the view.
class UiViewFixture : public demotest::HeadlessDemoTest {
protected:
    void SetUp() override {
        demotest::HeadlessDemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        scene = Scene::create();
        director->runWithScene(scene);
        director->mainLoop(1.0f / 60);
    }

    void TearDown() override {
        if (view && _down) {
            touch(Phase::Cancel, _last);
        }
        demotest::HeadlessDemoTest::TearDown();
    }

    enum class Phase { Begin, Move, End, Cancel };

    // One finger at a design point (origin bottom left).
    void touch(Phase phase, const Vec2& point, intptr_t id = 0) {
        float x = point.x;
        float y = director->getWinSize().height - point.y;
        switch (phase) {
        case Phase::Begin: view->handleTouchesBegin(1, &id, &x, &y); break;
        case Phase::Move: view->handleTouchesMove(1, &id, &x, &y); break;
        case Phase::End: view->handleTouchesEnd(1, &id, &x, &y); break;
        case Phase::Cancel: view->handleTouchesCancel(1, &id, &x, &y); break;
        }
        _down = phase == Phase::Begin || phase == Phase::Move;
        _last = point;
    }

    void tap(const Vec2& point) {
        touch(Phase::Begin, point);
        touch(Phase::End, point);
    }

    Scene* scene = nullptr;

private:
    bool _down = false;
    Vec2 _last;
};

using testsupport::ManualClock;

// One frame of the clocked view tests.
constexpr float kTick = 1.0f / 60;

// A scrolling view with its bottom-left corner at kCorner on the running
// scene, touched in its own space on a clock the test sets.
class ClockedViewFixture : public UiViewFixture {
protected:
    // A finger at a point of the view's own space, at time ms.
    void at(Phase phase, const Vec2& local, int64_t ms) {
        clock.set(ms);
        touch(phase, kCorner + local);
    }

    // Presses at `from` at time `start` and moves by `step` `count` times,
    // `interval` ms apart; releases where it is, `releaseAfter` ms after the
    // last move.
    void drag(const Vec2& from, const Vec2& step, int count, int64_t start, int64_t interval,
              int64_t releaseAfter = 0) {
        at(Phase::Begin, from, start);
        Vec2 point = from;
        int64_t ms = start;
        for (int i = 0; i < count; ++i) {
            point += step;
            ms += interval;
            at(Phase::Move, point, ms);
        }
        at(Phase::End, point, ms + releaseAfter);
    }

    // Ticks until the view's automatic scroll ends; the number of ticks it took.
    template <typename View> int settle(View* view, int limit = 1200) {
        int ticks = 0;
        while (view->isAutoScrolling() && ticks < limit) {
            director->mainLoop(kTick);
            ++ticks;
        }
        return ticks;
    }

    const Vec2 kCorner{100, 60};
    ManualClock clock;
};

// Writes a PNG of width x height whose pixel (x, y), y counted down from the
// top row, is colour(x, y), under the test temporary folder with name (made
// unique to the process); returns its path. Removed by removeWrittenPictures.
class PictureWriter {
public:
    ~PictureWriter() { removeWrittenPictures(); }

    template <typename Colour> std::string write(const std::string& name, int width, int height, Colour colour) {
        fixtures::Bytes rgba;
        rgba.reserve(static_cast<size_t>(width) * height * 4);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Color4B c = colour(x, y);
                rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
            }
        }
        const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
        const fixtures::Bytes png = fixtures::encodeRgbaPng(width, height, rgba);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), png.size());
        _paths.push_back(path);
        return path;
    }

    // One colour all over.
    std::string solid(const std::string& name, int width, int height, const Color4B& colour) {
        return write(name, width, height, [colour](int, int) { return colour; });
    }

    void removeWrittenPictures() {
        for (const std::string& path : _paths) {
            std::remove(path.c_str());
        }
        _paths.clear();
    }

private:
    std::vector<std::string> _paths;
};

// Whether two colours' channels differ by at most tolerance each (alpha aside).
inline ::testing::AssertionResult sameColour(const Color4B& got, const Color4B& expected, int tolerance = 2) {
    const auto near = [tolerance](int a, int b) { return a - b <= tolerance && b - a <= tolerance; };
    if (near(got.r, expected.r) && near(got.g, expected.g) && near(got.b, expected.b)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "(" << int(got.r) << ", " << int(got.g) << ", " << int(got.b)
                                         << ") instead of (" << int(expected.r) << ", " << int(expected.g) << ", "
                                         << int(expected.b) << ")";
}

// Grey: red, green and blue within 3 of one another.
inline bool isGrey(const Color4B& c) {
    return std::abs(c.r - c.g) <= 3 && std::abs(c.g - c.b) <= 3;
}

} // namespace uitest
} // namespace engine
