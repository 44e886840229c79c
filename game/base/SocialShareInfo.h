#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__String.h"

#include <string>

// Every byte but the ASCII letters, digits and "-", ".", "_", "~" as "%" and
// two lower-case hexadecimal digits, high nibble first; a multi-byte
// character is encoded byte by byte.
std::string percentEncode(const std::string& text);

// What a share on a social network carries: the service, the texts, the links
// and the analytics events of its outcome. The texts that go into a share
// URL's query are kept percent-encoded; the service, the local picture and
// the two event names are kept as read.
class SocialShareInfo : public engine::Ref {
public:
    ~SocialShareInfo() override;

    // A new autoreleased record from a JSON object's members ("serviceType",
    // "title", "body", "url", "imageUrl", "onlineImageUrl", "cancelEvent",
    // "sharedEvent", "hashtags", "via", "redirectUrl"), each read as the
    // scalar's text: a missing member reads as "null". Null, with a log line,
    // when the text is not a JSON object or a member is an object or array.
    static SocialShareInfo* createFromJson(const std::string& json);
    static SocialShareInfo* create();

    virtual engine::__String* getServiceType() const { return _serviceType; }
    virtual void setServiceType(engine::__String* value) { assign(_serviceType, value); }
    virtual engine::__String* getTitle() const { return _title; }
    virtual void setTitle(engine::__String* value) { assign(_title, value); }
    virtual engine::__String* getBody() const { return _body; }
    virtual void setBody(engine::__String* value) { assign(_body, value); }
    virtual engine::__String* getUrl() const { return _url; }
    virtual void setUrl(engine::__String* value) { assign(_url, value); }
    virtual engine::__String* getImageUrl() const { return _imageUrl; }
    virtual void setImageUrl(engine::__String* value) { assign(_imageUrl, value); }
    virtual engine::__String* getOnlineImageUrl() const { return _onlineImageUrl; }
    virtual void setOnlineImageUrl(engine::__String* value) { assign(_onlineImageUrl, value); }
    virtual engine::__String* getCancelEvent() const { return _cancelEvent; }
    virtual void setCancelEvent(engine::__String* value) { assign(_cancelEvent, value); }
    virtual engine::__String* getSharedEvent() const { return _sharedEvent; }
    virtual void setSharedEvent(engine::__String* value) { assign(_sharedEvent, value); }
    virtual engine::__String* getHashtags() const { return _hashtags; }
    virtual void setHashtags(engine::__String* value) { assign(_hashtags, value); }
    virtual engine::__String* getVia() const { return _via; }
    virtual void setVia(engine::__String* value) { assign(_via, value); }
    virtual engine::__String* getRedirectUrl() const { return _redirectUrl; }
    virtual void setRedirectUrl(engine::__String* value) { assign(_redirectUrl, value); }
    virtual bool init() { return true; }

    // The text of a field, empty for one never set.
    static std::string text(const engine::__String* value) { return value ? value->_string : std::string(); }

protected:
    SocialShareInfo() = default;
    template <class T> friend T* createAutoreleased();

private:
    static void assign(engine::__String*& field, engine::__String* value) {
        if (value) value->retain();
        if (field) field->release();
        field = value;
    }

    engine::__String* _serviceType = nullptr;
    engine::__String* _title = nullptr;
    engine::__String* _body = nullptr;
    engine::__String* _url = nullptr;
    engine::__String* _imageUrl = nullptr;
    engine::__String* _onlineImageUrl = nullptr;
    engine::__String* _cancelEvent = nullptr;
    engine::__String* _sharedEvent = nullptr;
    engine::__String* _hashtags = nullptr;
    engine::__String* _via = nullptr;
    engine::__String* _redirectUrl = nullptr;
};
