/*
 * Hands one request to the engine's HTTP client and reports back no more than a status number. The
 * short form passes an empty callback to the long one, so both take the same path.
 */
#include "game/shell/ZorvantaHttpClient.h"

#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "game/base/GameLog.h"

ZorvantaHttpClient* ZorvantaHttpClient::getInstance() {
    static ZorvantaHttpClient* instance = new ZorvantaHttpClient();
    return instance;
}

void ZorvantaHttpClient::sendRequest(const std::string& url, const std::string& body, int requestType,
                                     const char* headerLine) {
    sendRequest(url, body, requestType, headerLine, Answer());
}

void ZorvantaHttpClient::sendRequest(const std::string& url, const std::string& body, int requestType,
                                     const char* headerLine, const Answer& onAnswer) {
    using Type = engine::network::HttpRequest::Type;
    // Checked before the cast to the enum: -1 or 4 stops here, and the callback gets its 0 before
    // this method returns.
    if (requestType < static_cast<int>(Type::GET) || requestType > static_cast<int>(Type::DELETE)) {
        gameLog("HTTP request type %d is none of GET, POST, PUT and DELETE; not sent", requestType);
        if (onAnswer) onAnswer(0);
        return;
    }
    auto* request = new engine::network::HttpRequest();
    request->setUrl(url);
    request->setRequestType(static_cast<Type>(requestType));
    // The size is passed along, so a body may contain zero bytes.
    request->setRequestData(body.data(), body.size());
    if (headerLine) request->setHeaders({headerLine});
    if (onAnswer) {
        request->setResponseCallback([onAnswer](engine::network::HttpClient*,
                                                engine::network::HttpResponse* response) {
            // A missing response and a code of 0 or less both become 0.
            const bool answered = response && response->getResponseCode() > 0;
            onAnswer(answered ? static_cast<int>(response->getResponseCode()) : 0);
        });
    }
    engine::network::HttpClient::getInstance()->send(request);
    // Gives up the reference that new created, now that the request has been handed over.
    request->release();
}
