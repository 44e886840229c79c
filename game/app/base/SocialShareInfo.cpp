/*
 * Parses a share record and copies its text members into a new autoreleased object. The parsed
 * tree lives only during the call.
 */
#include "game/app/base/SocialShareInfo.h"

#include "game/app/base/GameLog.h"
#include "game/app/base/Json.h"

#include <new>

SocialShareInfo* SocialShareInfo::createFromJson(const std::string& text) {
    json::value root;
    try {
        root = json::parse(text.data(), text.data() + text.size());
    } catch (const json::exception&) {
        gameLog("a share record is not valid JSON");
        return nullptr;
    }
    // The members pointer is tested too, because the lookup below dereferences it.
    if (root.type != json::kind::object || !root.members) {
        gameLog("a share record is not a JSON object");
        return nullptr;
    }
    // Allocated only after the text has passed its checks, so the earlier returns have nothing to
    // free.
    auto* info = new (std::nothrow) SocialShareInfo();
    if (info == nullptr) return nullptr;
    // Looks a key up without adding it: {"title": 5, "url": "x"} gives an empty title and the url
    // "x".
    const auto member = [&root](const char* key) {
        const auto found = root.members->find(key);
        return found != root.members->end() && found->second.type == json::kind::string ? found->second.text
                                                                                        : std::string();
    };
    info->serviceType = member("serviceType");
    info->title = member("title");
    info->body = member("body");
    info->url = member("url");
    info->imageUrl = member("imageUrl");
    info->onlineImageUrl = member("onlineImageUrl");
    info->cancelEvent = member("cancelEvent");
    info->sharedEvent = member("sharedEvent");
    info->hashtags = member("hashtags");
    info->via = member("via");
    info->redirectUrl = member("redirectUrl");
    info->autorelease();
    return info;
}
