#pragma once

// The GL view stand-in of tests and benchmarks: a view with no surface behind
// it, so only the base class's frame, design resolution and touch table. It
// counts swaps and polls and, when given a call log, writes "view.swap",
// "view.poll" and "view.end" into it.

#include "engine/shell/GLView.h"

#include <new>
#include <string>
#include <vector>

namespace testsupport {

class TestGLView : public engine::GLView {
public:
    using CallLog = std::vector<std::string>;

    // Autoreleased, with the given frame (which also becomes the design size).
    static TestGLView* create(float width, float height, CallLog* log = nullptr) {
        auto* view = new (std::nothrow) TestGLView(log);
        view->setFrameSize(width, height);
        view->autorelease();
        return view;
    }

    // The director's reference goes with the end of the view.
    void end() override {
        add("view.end");
        release();
    }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {
        ++swaps;
        add("view.swap");
    }
    void pollEvents() override {
        ++polls;
        add("view.poll");
    }

    using engine::GLView::handleTouchesMove;

    int swaps = 0;
    int polls = 0;

protected:
    explicit TestGLView(CallLog* log = nullptr) : _log(log) {}

private:
    void add(const char* what) {
        if (_log) {
            _log->push_back(what);
        }
    }

    CallLog* _log;
};

} // namespace testsupport
