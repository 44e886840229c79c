/*
 * Builds a share record from JSON text. createFromJson parses the text, refuses anything but an
 * object, then reads each member through ZorvantaJson::getString, and the values bound for a URL
 * query also pass through percentEncode before the setters retain them. Parse and type failures
 * are logged and give null, so callers must check the result.
 */
#include "game/base/SocialShareInfo.h"

#include "game/base/FrameInstance.h"
#include "game/base/GameLog.h"
#include "game/base/Json.h"
#include "game/base/ZorvantaJson.h"

std::string percentEncode(const std::string& text) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(text.size());
    // Bytes are read as unsigned so that values from 0x80 up shift to a table index of 0 to 15; a
    // signed char could give a negative one. A space (0x20) becomes "%20" and byte 0xC3 becomes
    // "%c3".
    for (unsigned char c : text) {
        const bool kept = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~';
        if (kept) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        }
    }
    return out;
}

SocialShareInfo::~SocialShareInfo() {
    for (engine::__String** field : {&_serviceType, &_title, &_body, &_url, &_imageUrl, &_onlineImageUrl,
                                     &_cancelEvent, &_sharedEvent, &_hashtags, &_via, &_redirectUrl}) {
        // Assigning null releases the held string and clears the field; a field never set is
        // skipped.
        assign(*field, nullptr);
    }
}

SocialShareInfo* SocialShareInfo::create() {
    return createAutoreleased<SocialShareInfo>();
}

SocialShareInfo* SocialShareInfo::createFromJson(const std::string& text) {
    json::value root;
    try {
        root = json::parse(text.data(), text.data() + text.size(), "share record");
    } catch (const json::exception&) {
        gameLog("a share record is not valid JSON");
        return nullptr;
    }
    if (root.type != json::kind::object || !root.members) {
        gameLog("a share record is not a JSON object");
        return nullptr;
    }
    SocialShareInfo* info = create();
    if (info == nullptr) return nullptr;
    const auto raw = [&root](const char* key) { return ZorvantaJson::getString(root, key); };
    const auto encoded = [&root](const char* key) {
        return engine::__String::create(percentEncode(ZorvantaJson::getString(root, key)->_string));
    };
    // getString throws on an object or array member, so one catch covers all these reads. The
    // half-filled record is autoreleased and needs no release here.
    try {
        info->setServiceType(raw("serviceType"));
        info->setTitle(encoded("title"));
        info->setBody(encoded("body"));
        info->setUrl(encoded("url"));
        info->setImageUrl(raw("imageUrl"));
        info->setOnlineImageUrl(encoded("onlineImageUrl"));
        info->setCancelEvent(raw("cancelEvent"));
        info->setSharedEvent(raw("sharedEvent"));
        info->setHashtags(encoded("hashtags"));
        info->setVia(encoded("via"));
        info->setRedirectUrl(encoded("redirectUrl"));
    } catch (const json::exception&) {
        gameLog("a share record holds an object or an array where text belongs");
        return nullptr;
    }
    return info;
}
