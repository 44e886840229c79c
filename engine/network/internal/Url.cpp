/*
 * Splits http and https URLs by hand: the scheme up to "://", the authority up to the first '/',
 * '?' or '#', then the path. parseHttpUrl does the work and fills parts only once its checks have
 * passed; isHttpUrl runs the same checks without a result. isIpAddress expects a host without
 * brackets, as parseHttpUrl returns it.
 */
#include "engine/network/internal/Url.h"

#include <arpa/inet.h>

#include <cctype>

namespace engine {
namespace network {
namespace internal {

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

bool parseHttpUrl(const std::string& url, UrlParts* parts) {
    for (unsigned char c : url) {
        if (c <= 0x20 || c == 0x7f) return false;
    }
    const size_t schemeEnd = url.find("://");
    if (schemeEnd == std::string::npos) return false;
    const std::string scheme = lower(url.substr(0, schemeEnd));
    if (scheme != "http" && scheme != "https") return false;

    const size_t authorityStart = schemeEnd + 3;
    size_t authorityEnd = url.find_first_of("/?#", authorityStart);
    if (authorityEnd == std::string::npos) authorityEnd = url.size();
    std::string authority = url.substr(authorityStart, authorityEnd - authorityStart);
    // The last '@' ends the user info, so an earlier one counts as part of it.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);

    std::string host;
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos) return false;
        host = authority.substr(1, close - 1);
    } else {
        // Cuts the port: "example.com:80" gives "example.com". Without a colon the whole authority
        // is the host, and ":80" leaves an empty one, refused below.
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return false;

    std::string path = "/";
    if (authorityEnd < url.size() && url[authorityEnd] == '/') {
        const size_t pathEnd = url.find_first_of("?#", authorityEnd);
        path = url.substr(authorityEnd,
                          pathEnd == std::string::npos ? std::string::npos : pathEnd - authorityEnd);
    }
    if (parts) {
        parts->scheme = scheme;
        parts->host = lower(host);
        parts->path = path;
    }
    return true;
}

bool isHttpUrl(const std::string& url) {
    return parseHttpUrl(url, nullptr);
}

bool isIpAddress(const std::string& host) {
    unsigned char buffer[16];
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

} // namespace internal
} // namespace network
} // namespace engine
