#pragma once
// Depends on: the screen base and localisation (game/shell), the event tracker
// (game/analytics) and the report subscription form of this folder.

#include "game/shell/ZorvantaLayerBase.h"

#include <string>

// What an e-mail page says and does; the onboarding has its own.
class EmailCaptureStrategy : public engine::Ref {
public:
    ~EmailCaptureStrategy() override = default;
    virtual bool init() { return true; }

    virtual std::string getName() { return "EmailCaptureStrategy"; }
    // Whether the form asks the parental gate before it submits.
    virtual bool shouldUseParentalGate() { return false; }
    // The localisation key of the text at the top of the page.
    virtual std::string getMessage() { return ""; }
    // A title for the form's submit button; empty keeps the form's own.
    virtual std::string getButtonTitle() { return ""; }
};

// A full-screen page asking a parent for an e-mail address for progress
// reports: the strategy's message, the report subscription form and a
// privacy note. It tells its owner (the completion target) when the parent
// has subscribed or skipped, and never removes itself.
class EmailCaptureLayer : public ZorvantaLayerBase {
public:
    // A new page with the strategy (retained); null when it cannot be made.
    static EmailCaptureLayer* create(EmailCaptureStrategy* strategy);
    ~EmailCaptureLayer() override;

    virtual SEL_CallFunc getCompletionSelector() const { return _completionSelector; }
    virtual void setCompletionSelector(SEL_CallFunc selector) { _completionSelector = selector; }
    virtual engine::Ref* getCompletionTarget() const { return _completionTarget; }
    // Retained until the page leaves the stage (or is destroyed unentered).
    virtual void setCompletionTarget(engine::Ref* target);
    virtual EmailCaptureStrategy* getStrategy() const { return _strategy; }
    virtual void setStrategy(EmailCaptureStrategy* strategy);
    virtual void addBackground();
    virtual void addSubscribeForm();
    virtual void setPageTouchEnabled(bool enabled) { setTouchEnabled(enabled); }
    virtual void addFormAndMessage();
    // The form's two outcomes: completion 0.25 s after a subscription, at
    // once after a skip.
    virtual void onSubscribed();
    virtual void complete();
    virtual void onSkipped();

    bool init() override;
    void onEnter() override;
    void onExit() override;
    void onBeforePause() override {}
    std::string getClassName() override { return "EmailCaptureLayer"; }

    static constexpr int kFormTag = 39292;
    static constexpr int kMessageTag = 49395;
    static constexpr int kPrivacyNoteTag = 49396;
    static constexpr float kCompletionDelay = 0.25f;

protected:
    EmailCaptureLayer() = default;
    template <class T> friend T* createAutoreleased();

private:
    void releaseHeld();

    SEL_CallFunc _completionSelector = nullptr;
    engine::Ref* _completionTarget = nullptr;
    EmailCaptureStrategy* _strategy = nullptr;
};
