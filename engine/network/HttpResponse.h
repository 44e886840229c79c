#pragma once

#include "engine/foundation/Ref.h"
#include "engine/network/HttpRequest.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
namespace network {

// The outcome of one request, handed to the request's callback on the engine thread.
class HttpResponse : public Ref {
public:
    explicit HttpResponse(HttpRequest* request) : _request(request) {
        if (_request) _request->retain();
    }
    ~HttpResponse() override {
        if (_request) _request->release();
    }

    HttpRequest* getHttpRequest() const { return _request; }

    // True when the exchange completed at the transport level, whatever the HTTP status.
    bool isSucceed() const { return _succeed; }
    void setSucceed(bool succeed) { _succeed = succeed; }

    std::vector<char>* getResponseData() { return &_responseData; }
    void setResponseData(const std::vector<char>& data) { _responseData = data; }

    // Status line and header lines, one per line break, without a final line
    // break and without a terminating zero.
    std::vector<char>* getResponseHeader() { return &_responseHeader; }
    void setResponseHeader(const std::vector<char>& header) { _responseHeader = header; }

    // The HTTP status, or -1 when no response arrived.
    int64_t getResponseCode() const { return _responseCode; }
    void setResponseCode(int64_t code) { _responseCode = code; }

    // Set only when the request failed.
    const char* getErrorBuffer() const { return _errorBuffer.c_str(); }
    void setErrorBuffer(const char* text) { _errorBuffer = text ? text : ""; }

private:
    HttpRequest* _request;
    bool _succeed = false;
    std::vector<char> _responseData;
    std::vector<char> _responseHeader;
    int64_t _responseCode = -1;
    std::string _errorBuffer;
};

} // namespace network
} // namespace engine
