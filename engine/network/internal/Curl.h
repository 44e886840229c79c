#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <string>

namespace engine {
namespace network {
namespace internal {

// Initialises libcurl once per process, from whichever thread comes first.
void ensureCurlGlobalInit();

// Blocks SIGPIPE on the calling thread: a peer that hangs up must fail the
// transfer, not end the process. Called first thing on each worker thread.
void blockBrokenPipeSignal();

// Settings every transfer of the engine shares: only http and https, for the
// first URL and for every redirect, a bounded number of redirects, peer and
// host verification on, no signals; connecting, and any silence of the peer
// afterwards, may last `timeoutSeconds` (TransferWatch holds the rest).
void applyTransferDefaults(CURL* easy, long timeoutSeconds);

// Copies text into a fixed buffer, cut at a UTF-8 character boundary so that
// it always ends with a zero byte inside the buffer.
void copyBounded(char* buffer, size_t bufferSize, const std::string& text);

// True when a header name or value may go on the wire: no carriage return,
// line feed or NUL.
bool isCleanHeaderText(const std::string& text);

// True when the text is a header field name (an HTTP token).
bool isHeaderName(const std::string& text);

// Reads a DER certificate file and returns it in PEM form. Returns false, with
// a reason, when the file cannot be read or is not a DER certificate.
bool loadDerCertificateAsPem(const std::string& path, std::string* pem, std::string* error);

// An http or https URL as libcurl's URL parser splits it: the one reading of
// a URL that requests, cookies and checks all share.
struct UrlParts {
    std::string url;    // the whole URL as libcurl puts it back together; requests go to it
    std::string scheme; // lower case
    // Lower case, without brackets for IPv6 and without the final dot of a
    // fully written name ("example.com." is "example.com"); percent-encoding
    // decoded, user info and port left out.
    std::string host;
    std::string path; // as written, from the first '/' up to '?' or '#'; "/" when absent
};

// Splits an absolute http or https URL. Returns false for any other scheme,
// for a missing host, for what libcurl refuses and for text with control
// characters or spaces.
bool parseHttpUrl(const std::string& url, UrlParts* parts);

// True when the text is an http or https URL that parseHttpUrl accepts.
bool isHttpUrl(const std::string& url);

// True when the host is written as an IPv4 or IPv6 address.
bool isIpAddress(const std::string& host);

// The customary reason phrase for an HTTP status code.
const char* statusText(long code);

} // namespace internal
} // namespace network
} // namespace engine
