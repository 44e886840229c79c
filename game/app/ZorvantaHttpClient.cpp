/*
 * Turns a URL, a body and a plain integer type into an engine request and hands it to the engine's
 * HTTP client, with no result for the caller.
 */
#include "game/app/ZorvantaHttpClient.h"

#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "game/app/base/GameLog.h"

ZorvantaHttpClient* ZorvantaHttpClient::getInstance() {
    static ZorvantaHttpClient* instance = new ZorvantaHttpClient();
    return instance;
}

void ZorvantaHttpClient::sendRequest(const std::string& url, const std::string& body, int requestType,
                                     const char* headerLine) {
    using Type = engine::network::HttpRequest::Type;
    // Checked before the cast below, so that no integer outside GET to DELETE becomes a Type.
    if (requestType < static_cast<int>(Type::GET) || requestType > static_cast<int>(Type::DELETE)) {
        gameLog("HTTP request type %d is none of GET, POST, PUT and DELETE; not sent", requestType);
        return;
    }
    auto* request = new engine::network::HttpRequest();
    request->setUrl(url);
    request->setRequestType(static_cast<Type>(requestType));
    request->setRequestData(body.data(), body.size());
    if (headerLine) request->setHeaders({headerLine});
    engine::network::HttpClient::getInstance()->send(request);
    // Gives up the reference that new gave this function.
    request->release();
}
