#pragma once

// Depends on: the screen base, icon widgets, alerts and the HTTP client
// (game/shell), the session and the parent user (game/data), the event tracker
// and the analytics events (game/analytics), the parents' area settings.

#include "engine/foundation/Ref.h"
#include "engine/foundation/__String.h"
#include "engine/math/Vec2.h"
#include "engine/ui/EditBox.h"
#include "game/shell/ZorvantaHttpClient.h"
#include "game/shell/ZorvantaLayerBase.h"

#include <string>

class CustomUIEditBox;
class UserModel;

// Stores the parent's e-mail for the progress reports and signs it up with
// the maker's mailing lists through one GET to the sign-up message queue.
class EmailSubscriptionManager : public engine::Ref {
public:
    // Created on the first call and kept for the process.
    static EmailSubscriptionManager* getInstance();

    // Stores the address and the news choice on the parent user, then sends
    // the sign-up when the stored address is a real one. onAnswer gets the
    // queue's HTTP status (0: no answer, or nothing was sent).
    virtual void subscribe(engine::__String* email, bool withNews,
                           const ZorvantaHttpClient::Answer& onAnswer = ZorvantaHttpClient::Answer());
    // The parent user's address back to its placeholder, news off.
    virtual bool unsubscribe();
    virtual bool init() { return true; }

    // The second half of subscribe: the sign-up of the stored parent user.
    void subscribeCurrentUser(const ZorvantaHttpClient::Answer& onAnswer = ZorvantaHttpClient::Answer());
    // Builds and sends the queue request for the user; false when the user
    // has no real address and nothing was sent.
    bool sendSubscription(UserModel* user, const ZorvantaHttpClient::Answer& onAnswer);
    // The same for an address and a news choice as given (an empty address
    // sends nothing and gives false).
    bool sendSubscriptionFor(const std::string& email, bool withOffers, const ZorvantaHttpClient::Answer& onAnswer);

    // The request URL for an address, a list name and a product name: the
    // queue URL with the Base64 of the message percent-encoded in the query.
    static std::string subscriptionUrl(const std::string& email, const std::string& list,
                                       const std::string& product);
    // Every occurrence of `from`, left to right, searching on after each insert.
    static std::string replaceAll(std::string text, const std::string& from, const std::string& to);

protected:
    EmailSubscriptionManager() = default;
    template <class T> friend T* createRetained();
};

// The report e-mail form: the address field (or the stored address with
// "Unsubscribe"), the submit button, the news option and, when the owner
// offers to skip, "Maybe Later".
class SubscribeMe : public ZorvantaLayerBase, public engine::ui::EditBoxDelegate {
public:
    static SubscribeMe* create();
    ~SubscribeMe() override;

    virtual SEL_CallFunc getOnSubscribed() const { return _onSubscribed; }
    virtual void setOnSubscribed(SEL_CallFunc selector) { _onSubscribed = selector; }
    virtual SEL_CallFunc getOnSkip() const { return _onSkip; }
    virtual void setOnSkip(SEL_CallFunc selector) { _onSkip = selector; }
    virtual bool isGateRequired() const { return _gateRequired; }
    virtual void setGateRequired(bool required) { _gateRequired = required; }
    virtual engine::__String* getButtonTitle() const { return _buttonTitle; }
    virtual void setButtonTitle(engine::__String* title);
    virtual void setFormOrigin(const engine::Vec2& origin) { _formOrigin = origin; }
    // The activity indicator goes and the owner hears of the finished sign-up.
    virtual void onSubscriptionFinished();

    void onEnter() override;
    void onExit() override;
    bool onTouchBegan(engine::Touch* touch, engine::Event* event) override;
    void enableTouchFor(engine::Ref* sender) override;
    void disableTouchFor(engine::Ref* sender) override;
    std::string getClassName() override { return "SubscribeMe"; }

    // Checks the box's address, then stores and sends it (behind the gate
    // when one is required); false when the address was refused.
    bool subscribeUser(CustomUIEditBox* box);
    bool unsubscribeUser();
    // Stores and sends the address as typed (lower-cased for the store and
    // the queue); the queue's answer decides the alert.
    bool confirmSubscription(engine::__String* email);
    // Rebuilds the form's face from the stored parent e-mail.
    void refresh();

    void onGetReportsTouched(engine::Ref* state);
    void onUnsubscribeTouched(engine::Ref* state);

    // The address pattern, tested as a whole on the lower-cased text.
    static bool isValidEmail(const std::string& lowerCased);
    static std::string toLower(const std::string& text);

    static constexpr int kContainerTag = 578361;
    static constexpr int kFieldTag = 59494;
    static constexpr int kOptionsTag = 59495;
    static constexpr int kNewsCheckBoxTag = 59493;
    static constexpr int kButtonTag = 38226;
    static constexpr int kMaybeLaterTag = 548463;

protected:
    SubscribeMe() = default;
    template <class T> friend T* createAutoreleased();

private:
    void addEditBox(engine::Node* container);
    void addOptions(engine::Node* container);
    void addButton(engine::__String* title, engine::SEL_CallFuncO handler);
    // Moves the form's origin left where its button would run past the window.
    void keepButtonInWindow();
    void openKeyboardLater();
    void onAnswer(int status);
    void callOnParent(SEL_CallFunc selector);
    ZorvantaLayerBase* parentLayer();

    engine::Vec2 _formOrigin;
    SEL_CallFunc _onSubscribed = nullptr;
    SEL_CallFunc _onSkip = nullptr;
    bool _gateRequired = false;
    engine::__String* _buttonTitle = nullptr;
};
