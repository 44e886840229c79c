/*
 * Sets up libcurl for the engine's transfers and does the text work around them: URL splitting,
 * header checks, certificate conversion and reason phrases. parseHttpUrl gives URLs their one
 * reading; it starts the library itself before it touches the URL parser, and isHttpUrl is the
 * same check with the result thrown away. applyTransferDefaults works on an easy handle that
 * already exists and leaves the caller to add what belongs to one request. The start-up flag is
 * the only state that changes, so the other functions depend on nothing but their arguments.
 */
#include "engine/network/internal/Curl.h"

#include "engine/foundation/Base64.h"
#include "engine/platform/AtomicFile.h"

#include <arpa/inet.h>
#include <pthread.h>
#include <signal.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {
namespace network {
namespace internal {

namespace {

// The eleventh redirect in a row fails the transfer, which also ends redirect loops.
constexpr long kMaxRedirects = 10;
// A certificate is a few kilobytes; anything far larger is not one.
constexpr long kMaxCertificateBytes = 64 * 1024;

} // namespace

void ensureCurlGlobalInit() {
    static std::once_flag once;
    // Threads that arrive while the first is still inside wait for it, so none goes on with a
    // half-initialised library.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void blockBrokenPipeSignal() {
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    // SIG_BLOCK adds to the mask and leaves other signals as they were. Only the calling thread
    // changes, along with threads it starts later, which inherit the mask.
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
}

void applyTransferDefaults(CURL* easy, long timeoutSeconds) {
    // Without this libcurl may time name lookups with SIGALRM, and signals do not mix with
    // transfers on several threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeoutSeconds);
    // The time-out is for silence, not for the whole transfer.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    // With 30 seconds, an hour-long download goes on while bytes keep coming, but an average below
    // one byte a second over 30 seconds ends it.
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirect targets are held against a list of their own, so a response cannot lead the
    // transfer to another scheme.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // The value 2 demands that the certificate names the host. The line above checks only the
    // chain, so both are needed.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
}

void copyBounded(char* buffer, size_t bufferSize, const std::string& text) {
    if (!buffer || bufferSize == 0) return;
    size_t length = text.size();
    if (length > bufferSize - 1) {
        length = bufferSize - 1;
        // Step back over continuation bytes so no character is cut in half.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0) == 0x80)
            --length;
    }
    // text[length] was the first byte left out. With a 4-byte buffer and "ab" plus a two-byte
    // character, length starts at 3, that byte is a continuation byte, and one step back leaves
    // "ab".
    text.copy(buffer, length);
    buffer[length] = '\0';
}

bool isCleanHeaderText(const std::string& text) {
    for (char c : text) {
        // A line break would begin a new header line and a NUL would cut the line short in C
        // string calls. Empty text passes.
        if (c == '\r' || c == '\n' || c == '\0') return false;
    }
    return true;
}

bool isHeaderName(const std::string& text) {
    if (text.empty()) return false;
    static const std::string separators = "()<>@,;:\\\"/[]?={} \t";
    for (unsigned char c : text) {
        // Bytes from 0x80 up fail the second test, so the name is plain printable ASCII: "X-Id"
        // passes, "X Id" and "X:Id" do not.
        if (c <= 0x20 || c >= 0x7f || separators.find(static_cast<char>(c)) != std::string::npos)
            return false;
    }
    return true;
}

namespace {

std::string lower(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// One part of a parsed URL; empty when the URL has none.
std::string urlPart(CURLU* handle, CURLUPart part, unsigned flags = 0) {
    char* text = nullptr;
    if (curl_url_get(handle, part, &text, flags) != CURLUE_OK || !text) return std::string();
    // libcurl allocated the text, so it is copied and then given back with curl_free.
    std::string result = text;
    curl_free(text);
    return result;
}

} // namespace

bool parseHttpUrl(const std::string& url, UrlParts* parts) {
    for (unsigned char c : url) {
        // Also keeps out an embedded NUL, at which the c_str() below would end while the caller's
        // string goes on.
        if (c <= 0x20 || c == 0x7f) return false;
    }
    ensureCurlGlobalInit();
    std::unique_ptr<CURLU, void (*)(CURLU*)> handle(curl_url(), curl_url_cleanup);
    // The flag makes the parser accept schemes that this libcurl cannot transfer, so the scheme
    // test below decides, not the way the library was built.
    if (!handle || curl_url_set(handle.get(), CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    const std::string scheme = lower(urlPart(handle.get(), CURLUPART_SCHEME));
    if (scheme != "http" && scheme != "https") return false;
    std::string host = lower(urlPart(handle.get(), CURLUPART_HOST, CURLU_URLDECODE));
    // An IPv6 host comes with its brackets; "[::1]" becomes "::1", the form isIpAddress can read.
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
    // One dot goes; a host of "." is empty after this and is refused by the next line.
    if (!host.empty() && host.back() == '.') host.pop_back();
    if (host.empty()) return false;
    // Written only after the last check, so a refused URL leaves the caller's parts untouched.
    if (parts) {
        parts->url = urlPart(handle.get(), CURLUPART_URL);
        parts->scheme = scheme;
        parts->host = host;
        parts->path = urlPart(handle.get(), CURLUPART_PATH);
        if (parts->path.empty()) parts->path = "/";
    }
    return true;
}

bool isHttpUrl(const std::string& url) {
    return parseHttpUrl(url, nullptr);
}

bool isIpAddress(const std::string& host) {
    unsigned char buffer[16];
    // The buffer fits the larger, 16-byte IPv6 form. A result of 1 means that the whole text was
    // an address.
    return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

bool loadDerCertificateAsPem(const std::string& path, std::string* pem, std::string* error) {
    FILE* file = engine::fopenRegularFile(path);
    if (!file) {
        *error = "cannot open the certificate file " + path + (errno == EINVAL ? " (not a regular file)" : "");
        return false;
    }
    std::vector<unsigned char> der;
    unsigned char chunk[4096];
    size_t n;
    bool tooLarge = false;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0) {
        // Tested before the append, so der stays within 65536 bytes; a file of exactly that size
        // still passes.
        if (der.size() + n > static_cast<size_t>(kMaxCertificateBytes)) {
            tooLarge = true;
            break;
        }
        der.insert(der.end(), chunk, chunk + n);
    }
    std::fclose(file);
    // A DER certificate is one ASN.1 SEQUENCE.
    if (tooLarge || der.size() < 2 || der[0] != 0x30) {
        *error = "not a DER certificate: " + path;
        return false;
    }
    // Four characters for each started group of three bytes and one more for the final zero: 1000
    // bytes need 334 * 4 + 1 = 1337.
    std::vector<char> encoded((der.size() + 2) / 3 * 4 + 1);
    base64Encode(der.data(), static_cast<unsigned int>(der.size()), encoded.data());
    const std::string body(encoded.data());
    pem->assign("-----BEGIN CERTIFICATE-----\n");
    for (size_t i = 0; i < body.size(); i += 64) {
        // append stops at the end of the text, so the last line may be shorter: 1336 characters
        // make 20 lines of 64 and one of 56.
        pem->append(body, i, 64);
        pem->push_back('\n');
    }
    pem->append("-----END CERTIFICATE-----\n");
    return true;
}

const char* statusText(long code) {
    switch (code) {
    case 100:
        return "Continue";
    case 101:
        return "Switching Protocols";
    case 200:
        return "OK";
    case 201:
        return "Created";
    case 202:
        return "Accepted";
    case 203:
        return "Non-Authoritative Information";
    case 204:
        return "No Content";
    case 205:
        return "Reset Content";
    case 206:
        return "Partial Content";
    case 300:
        return "Multiple Choices";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 304:
        return "Not Modified";
    case 305:
        return "Use Proxy";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 402:
        return "Payment Required";
    case 403:
        return "Forbidden";
    case 404:
        return "Not Found";
    case 405:
        return "Method Not Allowed";
    case 406:
        return "Not Acceptable";
    case 407:
        return "Proxy Authentication Required";
    case 408:
        return "Request Timeout";
    case 409:
        return "Conflict";
    case 410:
        return "Gone";
    case 411:
        return "Length Required";
    case 412:
        return "Precondition Failed";
    case 413:
        return "Payload Too Large";
    case 414:
        return "URI Too Long";
    case 415:
        return "Unsupported Media Type";
    case 416:
        return "Range Not Satisfiable";
    case 417:
        return "Expectation Failed";
    case 429:
        return "Too Many Requests";
    case 500:
        return "Internal Server Error";
    case 501:
        return "Not Implemented";
    case 502:
        return "Bad Gateway";
    case 503:
        return "Service Unavailable";
    case 504:
        return "Gateway Timeout";
    case 505:
        return "HTTP Version Not Supported";
    default:
        break;
    }
    // Codes without a phrase of their own get the name of their class: 418 gives "Client Error",
    // while 0 and 600 give "Unknown".
    if (code >= 100 && code < 200) return "Informational";
    if (code >= 200 && code < 300) return "Success";
    if (code >= 300 && code < 400) return "Redirection";
    if (code >= 400 && code < 500) return "Client Error";
    if (code >= 500 && code < 600) return "Server Error";
    return "Unknown";
}

} // namespace internal
} // namespace network
} // namespace engine
