/*
 * Builds an alert view from the texts given, hands it to the one installed presenter and routes
 * the pressed button back to the caller's callback. The view and its delegate are reference
 * counted: the creating code gives up its own reference at the end, so a presenter that shows the
 * alert later must have retained it. A dismissal travels from the view to the delegate, which runs
 * the callback and then releases itself.
 */
#include "engine/platform/NativeAlert.h"

#include "engine/foundation/Log.h"

#include <atomic>

namespace engine {

namespace {

// Atomic, so get and set may run on different threads; it holds no reference to the presenter.
std::atomic<NativeAlertPresenter*> s_presenter{nullptr};

} // namespace

NativeAlertPresenter* NativeAlertPresenter::get() { return s_presenter.load(); }

void NativeAlertPresenter::set(NativeAlertPresenter* presenter) { s_presenter.store(presenter); }

void NativeAlert::show(const std::string& title, const std::string& message, const std::string& cancelButtonTitle) {
    showWithCallback(title, message, cancelButtonTitle, "", "", 0, nullptr);
}

void NativeAlert::showWithCallback(const std::string& title, const std::string& message,
                                   const std::string& cancelButtonTitle, const std::string& returnButtonTitle,
                                   const std::string& otherButtonTitle, int tag, const Callback& callback) {
    // The constructor is private to the view and its friend; the reference made here is dropped by
    // the last line of this method.
    auto* alert = new NativeAlertView();
    alert->_title = title;
    alert->_message = message;
    auto addButton = [alert](const std::string& buttonTitle, ButtonType type) {
        if (buttonTitle.empty()) return;
        // The index is taken before the push, so it names the slot the title is about to fill.
        // Titles "", "OK", "More" give the types RETURN, OTHER and leave the cancel index at -1.
        if (type == CANCEL) alert->_cancelButtonIndex = static_cast<int>(alert->_buttonTitles.size());
        alert->_buttonTitles.push_back(buttonTitle);
        alert->_buttonTypes.push_back(type);
    };
    addButton(cancelButtonTitle, CANCEL);
    addButton(returnButtonTitle, RETURN);
    addButton(otherButtonTitle, OTHER);
    // Without a callback the tag is not stored and stays 0, and no delegate exists.
    if (callback) {
        alert->_tag = tag;
        alert->_delegate = new NativeAlertDelegate(callback);
    }

    NativeAlertPresenter* presenter = NativeAlertPresenter::get();
    if (presenter) {
        presenter->present(alert);
    } else {
        log("An alert cannot be shown here: \"%s\"", title.c_str());
        // Nobody will answer: the delegate goes without a callback.
        if (alert->_delegate) alert->_delegate->release();
        // Cleared so that the destructor does not release the delegate a second time.
        alert->_delegate = nullptr;
    }
    alert->release();
}

void NativeAlertDelegate::alertDidDismiss(NativeAlertView* alert, int buttonIndex) {
    if (_didDismiss) _didDismiss(alert->getTag(), alert->getButtonType(buttonIndex));
    release();
}

NativeAlertView::~NativeAlertView() {
    // Taken off screen without an answer: the delegate still goes.
    if (_delegate) _delegate->release();
}

NativeAlert::ButtonType NativeAlertView::getButtonType(int buttonIndex) const {
    // Checked while still signed: a negative index cast to size_t would become a huge one.
    if (buttonIndex < 0 || buttonIndex >= static_cast<int>(_buttonTypes.size())) return NativeAlert::OTHER;
    return _buttonTypes[static_cast<size_t>(buttonIndex)];
}

void NativeAlertView::dismissWithButtonIndex(int buttonIndex) {
    if (_dismissed || buttonIndex < 0 || buttonIndex >= static_cast<int>(_buttonTitles.size())) return;
    // Both the flag and the pointer change before the callback runs, so a nested call returns at
    // once and the destructor leaves alone a delegate that releases itself.
    _dismissed = true;
    NativeAlertDelegate* delegate = _delegate;
    _delegate = nullptr;
    if (delegate) delegate->alertDidDismiss(this, buttonIndex);
}

} // namespace engine
