#pragma once

#include <string>

namespace engine {
namespace network {
namespace internal {

// The pieces of an http or https URL that cookies and checks need.
struct UrlParts {
    std::string scheme; // lower case
    std::string host;   // lower case, without brackets for IPv6
    std::string path;   // from the first '/' up to '?' or '#'; "/" when absent
};

// Splits an absolute http or https URL. Returns false for any other scheme,
// for a missing host and for text with control characters or spaces.
bool parseHttpUrl(const std::string& url, UrlParts* parts);

// True when the text is an http or https URL that parseHttpUrl accepts.
bool isHttpUrl(const std::string& url);

// True when the host is written as an IPv4 or IPv6 address.
bool isIpAddress(const std::string& host);

} // namespace internal
} // namespace network
} // namespace engine
