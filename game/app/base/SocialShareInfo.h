#pragma once

#include "engine/foundation/Ref.h"

#include <string>

// What a share on a social network carries: the service, the texts, the links
// and the analytics events of its outcome.
class SocialShareInfo : public engine::Ref {
public:
    // A new autoreleased record from a JSON object's text members
    // ("serviceType", "title", "body", "url", "imageUrl", "onlineImageUrl",
    // "cancelEvent", "sharedEvent", "hashtags", "via", "redirectUrl"). A member
    // that is absent, null or not text reads as empty. Null when the text is
    // not a JSON object.
    static SocialShareInfo* createFromJson(const std::string& json);

    std::string serviceType;
    std::string title;
    std::string body;
    std::string url;
    std::string imageUrl;
    std::string onlineImageUrl;
    std::string cancelEvent;
    std::string sharedEvent;
    std::string hashtags;
    std::string via;
    std::string redirectUrl;
};
