#pragma once

// Depends on: the screen base and alerts (game/shell), the engine's web view,
// the event tracker, the parents' area settings (the documents' folder).

#include "game/shell/ZorvantaLayerBase.h"

#include <string>

namespace engine {
class Scene;
}

// A published legal document in a web view under its title, with a back
// button; offline, an alert instead. The two documents differ only in the
// texts of their Document.
class LegalPageLayer : public ZorvantaLayerBase {
public:
    struct Document {
        const char* file;
        const char* title;
        const char* offlineMessageKey;
        const char* category;
        const char* className;
    };

    void onEnter() override;
    engine::ui::Button* createBackButton() override;
    engine::ui::Button* createRedBackButton() override;
    std::string getClassName() override { return document().className; }

    // The document's address in the maker's web-page folder.
    std::string documentUrl();

    virtual const Document& document() const = 0;

    static constexpr int kLayerTag = 8888;
    static constexpr int kWebViewTag = 100;
    static constexpr int kTitleTag = 101;

protected:
    LegalPageLayer() = default;
};

// The terms of use.
class TermsLayer : public LegalPageLayer {
public:
    static engine::Scene* createScene();
    static TermsLayer* create();
    const Document& document() const override;

protected:
    TermsLayer() = default;
    template <class T> friend T* createAutoreleased();
};

// The privacy policy.
class PrivacyPolicyLayer : public LegalPageLayer {
public:
    static engine::Scene* createScene();
    static PrivacyPolicyLayer* create();
    const Document& document() const override;

protected:
    PrivacyPolicyLayer() = default;
    template <class T> friend T* createAutoreleased();
};
