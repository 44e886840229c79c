#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace network {

class HttpClient;
class HttpResponse;

// Callback method on a receiver object: called with the client and the response.
typedef void (Ref::*SEL_HttpResponse)(HttpClient* client, HttpResponse* response);
typedef std::function<void(HttpClient* client, HttpResponse* response)> HttpRequestCallback;

// What to fetch and whom to tell. Built on the engine thread and handed to
// HttpClient::send; the client keeps it alive until its callback has run.
class HttpRequest : public Ref {
public:
    enum class Type {
        GET = 0,
        POST = 1,
        PUT = 2,
        DELETE = 3,
        UNKNOWN = 4,
    };

    HttpRequest() = default;
    ~HttpRequest() override {
        if (_target) _target->release();
    }

    void setRequestType(Type type) { _requestType = type; }
    Type getRequestType() const { return _requestType; }

    void setUrl(const std::string& url) { _url = url; }
    const std::string& getUrl() const { return _url; }

    // Copies the bytes; they are sent as the body of POST and PUT requests only.
    void setRequestData(const char* buffer, size_t length) {
        if (buffer && length > 0) {
            _requestData.assign(buffer, buffer + length);
        } else {
            _requestData.clear();
        }
    }
    const std::vector<char>& getRequestData() const { return _requestData; }
    size_t getRequestDataSize() const { return _requestData.size(); }

    void setTag(const std::string& tag) { _tag = tag; }
    const std::string& getTag() const { return _tag; }

    // The receiver is retained until the request is destroyed or another
    // receiver replaces it.
    void setResponseCallback(Ref* target, SEL_HttpResponse selector) {
        if (target) target->retain();
        if (_target) _target->release();
        _target = target;
        _selector = selector;
    }
    void setResponseCallback(const HttpRequestCallback& callback) { _callback = callback; }

    Ref* getTarget() const { return _target; }
    SEL_HttpResponse getSelector() const { return _selector; }
    const HttpRequestCallback& getCallback() const { return _callback; }

    // Each entry is "Name: value". Names and values holding a carriage
    // return, line feed or NUL make the client refuse the request.
    void setHeaders(const std::vector<std::string>& headers) { _headers = headers; }
    const std::vector<std::string>& getHeaders() const { return _headers; }

    void setUserData(void* userData) { _userData = userData; }
    void* getUserData() const { return _userData; }

private:
    Type _requestType = Type::UNKNOWN;
    std::string _url;
    std::vector<char> _requestData;
    std::string _tag;
    Ref* _target = nullptr;
    SEL_HttpResponse _selector = nullptr;
    HttpRequestCallback _callback;
    std::vector<std::string> _headers;
    void* _userData = nullptr;
};

} // namespace network
} // namespace engine
