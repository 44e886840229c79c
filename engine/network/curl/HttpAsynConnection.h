#pragma once

#include "engine/network/TransferLimits.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace network {

// The request as the HTTP client hands it to the transport.
struct PlatformHttpRequest {
    std::string url;
    // Empty for a request without a method of its own (sent as GET).
    std::string method;
    // Header lines exactly as they go on the wire, already checked.
    std::vector<std::string> headerLines;
    bool hasBody = false;
    std::vector<char> body;
    long timeoutSeconds = 30;
    // The speed floor and the deadline; a zero deadline comes from timeoutSeconds.
    TransferLimits limits;
    // "name=value" for the Cookie header, or empty.
    std::string cookie;
    // Whether cookies set by the response are to be collected.
    bool collectCookies = false;
};

// Drives one transfer with libcurl on the calling (worker) thread and keeps
// what came back.
class HttpAsynConnection {
public:
    std::string srcURL;
    // Path of a DER certificate file; when set it is the only trust anchor
    // of the transfer, and a file that cannot be read fails the transfer.
    // Verification of the peer and the host stays on either way.
    std::string sslFile;
    // Header fields of the final response in order of arrival; repeated
    // fields are joined with ", ".
    std::vector<std::pair<std::string, std::string>> responseHeader;
    std::vector<char> responseData;
    int64_t getDataTime = 0;
    int64_t responseCode = 0;
    std::string statusString;
    // Set when the status is outside 200-299.
    std::string responseError;
    // Set when the transfer failed.
    std::string connError;
    bool finish = false;
    // Cookies the response set, one cookie-file line each.
    std::vector<std::string> receivedCookies;

    // Runs the transfer to its end. A true `cancel` flag stops it early with
    // connError set. `onTick`, when set, is called on this thread at least
    // every 100 ms while the transfer runs.
    void startRequest(const PlatformHttpRequest& request, const std::atomic<bool>* cancel,
                      const std::function<void()>& onTick = std::function<void()>());

    // Largest body kept in memory; a longer one fails the transfer.
    static constexpr size_t kMaxBodyBytes = 128u * 1024u * 1024u;
    // Largest total of header bytes of one response.
    static constexpr size_t kMaxHeaderBytes = 256u * 1024u;

private:
    static size_t onHeader(char* data, size_t size, size_t count, void* user);
    static size_t onData(char* data, size_t size, size_t count, void* user);

    size_t _headerBytes = 0;
    // Header and body bytes of every response so far, for the speed floor.
    uint64_t _received = 0;
    bool _tooLarge = false;
};

} // namespace network
} // namespace engine
