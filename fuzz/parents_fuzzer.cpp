// Feeds arbitrary bytes to the parents' area's readers of outside text: as a
// share description (the settings' JSON of a social network), as a message
// of the page of the other apps (decoded, split and dispatched), and as an
// address typed into the report form (lower-cased and checked).
//
// Input: [mode][text]; mode % 3 is 0 share description, 1 message, 2 address.

#include "engine/foundation/AutoreleasePool.h"
#include "game/base/SocialShareInfo.h"
#include "game/base/StoreReview.h"
#include "game/screens/CrossPromotionLayer.h"
#include "game/screens/SubscribeMe.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

bool unreserved(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
           c == '_' || c == '~' || c == '%';
}

void checkShareDescription(const std::string& text) {
    SocialShareInfo* info = SocialShareInfo::createFromJson(text);
    if (info) {
        // The link texts are ready for a query: nothing but unreserved bytes and escapes.
        for (engine::__String* value : {info->getTitle(), info->getBody(), info->getUrl(), info->getOnlineImageUrl(),
                                        info->getHashtags(), info->getVia(), info->getRedirectUrl()}) {
            require(value != nullptr);
            for (char c : value->_string) require(unreserved(c));
        }
    }
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

void checkMessage(const std::string& text) {
    using zorvanta::crosspromotion::CrossPromotionLayer;
    const std::string decoded = CrossPromotionLayer::percentDecode(text);
    require(decoded.size() <= text.size());
    const auto fields = CrossPromotionLayer::messageFields(text);
    for (const std::string& field : fields) require(field.find('|') == std::string::npos);
    (void)CrossPromotionLayer::isTrustedPage(text);
    (void)CrossPromotionLayer::hideScript(text);
    // Going back needs a scene stack; every other message is dispatched on
    // the maker's page (phones: no application here, so nothing is opened).
    if (fields.size() == 1 && fields[0] == "goBack") return;
    CrossPromotionLayer* layer = CrossPromotionLayer::create();
    layer->retain();
    layer->onPageFinished(nullptr, CrossPromotionLayer::pageUrl());
    layer->onPageMessage(text);
    layer->release();
    StoreReview::clear();
    engine::PoolManager::getInstance()->getCurrentPool()->clear();
}

void checkAddress(const std::string& text) {
    const std::string lower = SubscribeMe::toLower(text);
    require(lower.size() == text.size());
    if (SubscribeMe::isValidEmail(lower)) {
        require(lower.find('@') != std::string::npos);
        require(lower.find("..") == std::string::npos);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 4096) return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: checkShareDescription(text); break;
    case 1: checkMessage(text); break;
    default: checkAddress(text); break;
    }
    return 0;
}
