/*
 * Shows a published document in a web view under its title. TermsLayer and PrivacyPolicyLayer
 * supply only a Document and a scene; onEnter in the shared base builds the rest from document(),
 * so the page is loaded anew on every entry with a connection. Without one, the visitor gets the
 * back button and an alert.
 */
#include "game/screens/LegalPages.h"

#include "engine/platform/NativeAlert.h"
#include "engine/scene/Scene.h"
#include "engine/text/Label.h"
#include "engine/ui/Button.h"
#include "engine/ui/WebView.h"
#include "game/analytics/EventTracker.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"
#include "game/base/FrameInstance.h"
#include "game/base/PlatformQueries.h"
#include "game/screens/ParentAreaSettings.h"

#include <cmath>

namespace {

// File names, titles and keys kept word for word: the documents are
// published under these names.
const LegalPageLayer::Document kTerms = {"ZORVANTATERMSOFUSEpublished.html", "Terms Of Use",
                                         "Connect to internet to see the latest terms", "Terms", "TermsLayer"};
const LegalPageLayer::Document kPrivacy = {"PrivacyPolicy.html", "Privacy Policy",
                                           "Connect to internet to see the latest Privacy Policy", "PrivacyPolicy",
                                           "PrivacyPolicyLayer"};

// The layer is already made when this runs. If it or the scene is null the result is null, so
// callers must check before showing it.
template <class T> engine::Scene* sceneWith(T* layer) {
    engine::Scene* scene = engine::Scene::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer, 0, LegalPageLayer::kLayerTag);
    return scene;
}

} // namespace

std::string LegalPageLayer::documentUrl() {
    std::string folder = parentarea::legalPagesFolderUrl();
    // The slash is added just when it is missing: "pages" gives "pages/PrivacyPolicy.html". An
    // empty folder leaves the bare file name, not a path from the root.
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + document().file;
}

void LegalPageLayer::onEnter() {
    ZorvantaLayerBase::onEnter();
    setTouchEnabled(true);
    const Document& doc = document();
    // Tracked ahead of the connection check, so an offline visit counts as a start too.
    EventTracker::getInstance()->trackEvent(engine::__String::create(doc.category), engine::__String::create("Start"),
                                            nullptr);
    // Added before the early return below, so that there is a way out when offline.
    addBackButton();
    if (!isInternetReachable()) {
        // The title is not localised; kept word for word.
        engine::NativeAlert::show("No Internet Connectivity",
                                  LocalizationSystem::localize(doc.offlineMessageKey)->getCString(), "Ok");
        return;
    }
    const engine::Size visible = getVisibleSize();
    // onEnter can run again on the same layer; without these removals a second web view and title
    // would lie over the first.
    removeChildByTag(kWebViewTag);
    removeChildByTag(kTitleTag);
    auto* page = engine::experimental::ui::WebView::create();
    if (page) {
        page->loadURL(documentUrl());
        page->setColor(engine::Color3B::BLACK);
        page->setAnchorPoint(engine::Vec2::ZERO);
        page->setPosition(engine::Vec2::ZERO);
        // On a screen 1000 high the page covers 0 to 900 from the bottom, and the title is centred
        // at 950 in the strip left over.
        page->setContentSize(engine::Size(visible.width, visible.height * 0.9f));
        page->setTag(kWebViewTag);
        addChild(page);
    }
    engine::Label* title =
        createGameLabel(doc.title, fontFontdinerSwanky()->getCString(), static_cast<float>(fontSizeNormal()));
    if (title) {
        title->setTag(kTitleTag);
        title->setTextColor(engine::Color4B(255, 255, 255, 255));
        title->setAnchorPoint(engine::Vec2(0.5f, 0.5f));
        title->setPosition(engine::Vec2(visible.width * 0.5f, visible.height * 0.95f));
        addChild(title);
    }
}

engine::ui::Button* LegalPageLayer::createBackButton() {
    engine::ui::Button* button = ZorvantaLayerBase::createBackButton();
    if (!button) return nullptr;
    const float height = getVisibleSize().height;
    button->setPositionY(std::trunc(height * 0.95f));
    const float own = button->getContentSize().height;
    // Scales the button to a tenth of the screen's height: 1000 / 10 / 50 = 2 for a picture 50
    // high. A height of 0 keeps the scale, as it cannot be divided by.
    if (own > 0) button->setScale(height / 10 / own);
    return button;
}

engine::ui::Button* LegalPageLayer::createRedBackButton() {
    return engine::ui::Button::create("Assets/image/zorvanta/subscription/back.png", "", "",
                                      engine::ui::Widget::TextureResType::LOCAL);
}

TermsLayer* TermsLayer::create() {
    return createAutoreleased<TermsLayer>();
}

engine::Scene* TermsLayer::createScene() {
    return sceneWith(create());
}

const LegalPageLayer::Document& TermsLayer::document() const {
    return kTerms;
}

PrivacyPolicyLayer* PrivacyPolicyLayer::create() {
    return createAutoreleased<PrivacyPolicyLayer>();
}

engine::Scene* PrivacyPolicyLayer::createScene() {
    return sceneWith(create());
}

const LegalPageLayer::Document& PrivacyPolicyLayer::document() const {
    return kPrivacy;
}
