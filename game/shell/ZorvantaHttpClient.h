#pragma once

#include "engine/foundation/Ref.h"

#include <functional>
#include <string>

// HTTP requests through the engine's HTTP client (whose
// rules stand: peers verified, http and https only, header lines with line
// breaks refused). One instance for the process.
class ZorvantaHttpClient : public engine::Ref {
public:
    static ZorvantaHttpClient* getInstance();

    // Sends the body to the URL with the engine's request type (GET 0, POST 1,
    // PUT 2, DELETE 3) and, when given, one header line. The answer is not
    // read. Another type is refused with a log line.
    void sendRequest(const std::string& url, const std::string& body, int requestType, const char* headerLine);

    // The HTTP status of the answer, or 0 when none came (refused, no
    // connection, time-out). Called once, on the engine thread.
    using Answer = std::function<void(int status)>;
    // As above, and the answer's status reaches onAnswer when it is set.
    void sendRequest(const std::string& url, const std::string& body, int requestType, const char* headerLine,
                     const Answer& onAnswer);

private:
    ZorvantaHttpClient() = default;
};
