/*
 * Ties the input method to a node's time on stage: entering attaches it, leaving detaches it, and
 * in between typed text goes to one callback and Backspace to another, while empty input and line
 * breaks are dropped.
 */
#pragma once

// A node that takes the keyboard while its page is shown and hands on the
// typed text and Backspace.
#include "engine/events/IMEDelegate.h"
#include "engine/scene/Node.h"

#include <cstddef>
#include <functional>
#include <new>
#include <utility>

namespace demo {

class TypedKeys : public engine::Node, public engine::IMEDelegate {
public:
    using TextHandler = std::function<void(const char* text, size_t length)>;

    // Autoreleased; onBackspace may be empty.
    static TypedKeys* create(TextHandler onText, std::function<void()> onBackspace = {}) {
        auto* node = new (std::nothrow) TypedKeys(std::move(onText), std::move(onBackspace));
        if (node && node->init()) {
            node->autorelease();
            return node;
        }
        delete node;
        return nullptr;
    }

    void onEnter() override {
        engine::Node::onEnter();
        attachWithIME();
    }
    void onExit() override {
        detachWithIME();
        engine::Node::onExit();
    }

    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    void insertText(const char* text, size_t len) override {
        // Handlers may therefore read text[0] without checking. Only the first byte is compared,
        // so "\nab" is dropped whole while "a\nb" is passed on whole.
        if (len == 0 || text[0] == '\n') {
            return;
        }
        // Called without a check, unlike _onBackspace: an empty onText would throw
        // std::bad_function_call here.
        _onText(text, len);
    }
    void deleteBackward() override {
        if (_onBackspace) {
            _onBackspace();
        }
    }

private:
    TypedKeys(TextHandler onText, std::function<void()> onBackspace)
        : _onText(std::move(onText)), _onBackspace(std::move(onBackspace)) {}

    TextHandler _onText;
    std::function<void()> _onBackspace;
};

} // namespace demo
