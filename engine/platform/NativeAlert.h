#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {

class NativeAlertView;

// A modal alert box with up to three buttons: cancel, return and other.
// Shown by the installed presenter (the in-window modal layer); the pressed
// button comes back through an optional callback with the alert's tag.
class NativeAlert {
public:
    // The pressed button: the cancel button, another button, the return button.
    enum ButtonType : int { CANCEL = -1, OTHER = 0, RETURN = 1 };
    using Callback = std::function<void(int tag, ButtonType button)>;

    // An alert with one cancel button and no callback.
    static void show(const std::string& title, const std::string& message, const std::string& cancelButtonTitle);

    // An alert with a button for each title that is not empty, in the order
    // cancel, return, other. When the callback is set it gets the tag and the
    // type of the pressed button once the alert is dismissed.
    static void showWithCallback(const std::string& title, const std::string& message,
                                 const std::string& cancelButtonTitle, const std::string& returnButtonTitle,
                                 const std::string& otherButtonTitle, int tag, const Callback& callback);
};

// Shows alerts. A presenter keeps the view (retain) while it is on screen and
// calls NativeAlertView::dismissWithButtonIndex once when a button is pressed.
class NativeAlertPresenter {
public:
    virtual ~NativeAlertPresenter() = default;
    virtual void present(NativeAlertView* alert) = 0;

    // The presenter in use; null when alerts cannot be shown. The caller
    // keeps the presenter alive while it is installed.
    static NativeAlertPresenter* get();
    static void set(NativeAlertPresenter* presenter);
};

// Owns the callback of one alert; it releases itself once the alert is
// dismissed, after the callback has run.
class NativeAlertDelegate : public Ref {
public:
    explicit NativeAlertDelegate(const NativeAlert::Callback& callback) : _didDismiss(callback) {}

    void alertDidDismiss(NativeAlertView* alert, int buttonIndex);

private:
    NativeAlert::Callback _didDismiss;
};

// One alert as the presenter sees it: the texts, the buttons in order and
// which of them is the cancel button.
class NativeAlertView : public Ref {
public:
    ~NativeAlertView() override;

    const std::string& getTitle() const { return _title; }
    const std::string& getMessage() const { return _message; }
    const std::vector<std::string>& getButtonTitles() const { return _buttonTitles; }
    // The index of the cancel button; -1 when there is none.
    int getCancelButtonIndex() const { return _cancelButtonIndex; }
    int getTag() const { return _tag; }
    // The type the button at this index stands for.
    NativeAlert::ButtonType getButtonType(int buttonIndex) const;
    bool isDismissed() const { return _dismissed; }

    // The button at this index was pressed: the delegate hears of it once;
    // later calls and indices outside the buttons change nothing.
    void dismissWithButtonIndex(int buttonIndex);

private:
    friend class NativeAlert;
    NativeAlertView() = default;

    std::string _title;
    std::string _message;
    std::vector<std::string> _buttonTitles;
    std::vector<NativeAlert::ButtonType> _buttonTypes;
    int _cancelButtonIndex = -1;
    int _tag = 0;
    NativeAlertDelegate* _delegate = nullptr;
    bool _dismissed = false;
};

} // namespace engine
