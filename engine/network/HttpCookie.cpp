/*
 * Keeps an in-memory list of cookies, picks the one that fits a request URL, and writes the list
 * out as tab-separated text. Entries come in through updateOrAddCookie, which rejects control
 * characters, so writeFile can join the fields with tabs and line breaks without escaping them.
 * The list is in insertion order and that order carries meaning: lookup returns the first fit, and
 * eviction treats the front as the oldest. Nothing here takes a lock, so a call that changes the
 * list must not overlap with another call.
 */
#include "engine/network/HttpCookie.h"

#include "engine/network/internal/Curl.h"

#include <unistd.h>

#include <cctype>
#include <cstddef>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace engine {
namespace network {

namespace {

// Gives the form used to compare domains: lower case, leading dots removed, one trailing dot
// removed. ".Example.COM." becomes "example.com".
std::string normalisedDomain(const std::string& domain) {
    std::string result;
    result.reserve(domain.size());
    for (char c : domain)
        result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!result.empty() && result[0] == '.')
        result.erase(0, 1);
    // "example.com." names the same host as "example.com", as URLs are read.
    if (!result.empty() && result.back() == '.') result.pop_back();
    return result;
}

bool domainMatches(const CookiesInfo& cookie, const std::string& host) {
    const std::string domain = normalisedDomain(cookie.domain);
    if (domain.empty()) return false;
    if (host == domain) return true;
    // An IP address has no parent domains, so it can match by equality alone.
    if (!cookie.tailmatch || internal::isIpAddress(host)) return false;
    // The character before the suffix must be a dot: "example.com" takes "a.example.com" (13 - 11
    // - 1 = 1, a dot) but not "badexample.com" (14 - 11 - 1 = 2, a letter).
    return host.size() > domain.size() &&
           host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

bool pathMatches(const std::string& cookiePath, const std::string& requestPath) {
    if (cookiePath.empty() || cookiePath == "/") return true;
    if (requestPath.compare(0, cookiePath.size(), cookiePath) != 0) return false;
    // A bare prefix is not enough: "/app" covers "/app" and "/app/x" but not "/apple". The size
    // test comes first and so guards the index in the last test.
    return requestPath.size() == cookiePath.size() || cookiePath.back() == '/' ||
           requestPath[cookiePath.size()] == '/';
}

// A session cookie ("0" or empty) never expires here; text that is not a
// plain number counts as already expired.
bool expired(const std::string& expires) {
    if (expires.empty()) return false;
    for (char c : expires) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return true;
    }
    // strtoull leaves errno alone on success, so an old ERANGE would be mistaken for an overflow.
    errno = 0;
    const unsigned long long when = std::strtoull(expires.c_str(), nullptr, 10);
    // A number too large for the type lies far in the future, so it counts as not expired.
    if (errno == ERANGE) return false;
    if (when == 0) return false;
    const std::time_t now = std::time(nullptr);
    return now >= 0 && when <= static_cast<unsigned long long>(now);
}

bool cleanField(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

// Whether a cookie's domain is `host` (a normalised domain), without copying.
bool hasDomain(const CookiesInfo& cookie, const std::string& host) {
    const std::string& domain = cookie.domain;
    size_t start = 0;
    while (start < domain.size() && domain[start] == '.')
        ++start;
    // Comparing the lengths without the leading dots also keeps start + i inside domain in the
    // loop below.
    if (domain.size() - start != host.size()) return false;
    for (size_t i = 0; i < host.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(domain[start + i])) != host[i]) return false;
    }
    return true;
}

// Drops one cookie among those `chosen` accepts: the oldest expired one, else
// the oldest one. The newest (last) cookie is never dropped for the others.
template <typename Chosen> void dropOldest(std::vector<CookiesInfo>& cookies, Chosen chosen) {
    // The list must not be empty, or size() - 1 wraps around. The index of the newest cookie
    // doubles as the mark for "no victim yet".
    const size_t candidates = cookies.size() - 1;
    size_t victim = candidates;
    for (size_t i = 0; i < candidates; ++i) {
        if (!chosen(cookies[i])) continue;
        if (expired(cookies[i].expires)) {
            victim = i;
            break;
        }
        if (victim == candidates) victim = i;
    }
    if (victim < candidates) cookies.erase(cookies.begin() + static_cast<std::ptrdiff_t>(victim));
}

} // namespace

// The pointer refers to an element of _cookies, so it must not be kept across updateOrAddCookie:
// an append may move the elements and a drop shifts them.
const CookiesInfo* HttpCookie::getMatchCookie(const std::string& url) const {
    internal::UrlParts parts;
    if (!internal::parseHttpUrl(url, &parts)) return nullptr;
    for (const CookiesInfo& cookie : _cookies) {
        if (!domainMatches(cookie, parts.host)) continue;
        if (!pathMatches(cookie.path, parts.path)) continue;
        if (cookie.secure && parts.scheme != "https") continue;
        if (expired(cookie.expires)) continue;
        return &cookie;
    }
    return nullptr;
}

bool HttpCookie::updateOrAddCookie(const CookiesInfo& cookie) {
    if (cookie.name.empty() || cookie.name.size() + cookie.value.size() > kMaxCookieBytes) return false;
    for (const std::string* field :
         {&cookie.domain, &cookie.path, &cookie.name, &cookie.value, &cookie.expires}) {
        if (!cleanField(*field)) return false;
    }
    const std::string host = normalisedDomain(cookie.domain);
    size_t ofHost = 0;
    for (CookiesInfo& stored : _cookies) {
        if (!hasDomain(stored, host)) continue;
        if (stored.path == cookie.path && stored.name == cookie.name) {
            // Replacing in place leaves the counts unchanged, so no eviction is needed on this
            // path.
            stored = cookie;
            return true;
        }
        ++ofHost;
    }
    _cookies.push_back(cookie);

    // ofHost was counted before the append, hence the + 1: with 50 stored for the host, the new
    // one makes 51 and one is dropped. One drop is enough because a call adds at most one cookie.
    if (ofHost + 1 > kMaxCookiesPerHost)
        dropOldest(_cookies, [&host](const CookiesInfo& stored) { return hasDomain(stored, host); });
    if (_cookies.size() > kMaxCookies) dropOldest(_cookies, [](const CookiesInfo&) { return true; });
    return true;
}

bool HttpCookie::writeFile() const {
    if (_cookieFileName.empty()) return false;
    std::string text = "# Netscape HTTP Cookie File\n"
                       "# https://curl.se/docs/http-cookies.html\n"
                       "# This file was generated by the engine! Edit at your own risk.\n"
                       "# Test the engine cookie write.\n"
                       "\n";
    for (const CookiesInfo& cookie : _cookies) {
        text += cookie.domain;
        text += '\t';
        text += cookie.tailmatch ? "TRUE" : "FALSE";
        text += '\t';
        text += cookie.path;
        text += '\t';
        text += cookie.secure ? "TRUE" : "FALSE";
        text += '\t';
        text += cookie.expires;
        text += '\t';
        text += cookie.name;
        text += '\t';
        text += cookie.value;
        text += '\n';
    }

    // mkstemp creates the file readable and writable by its owner only.
    std::string temporary = _cookieFileName + ".XXXXXX";
    // mkstemp fills in the X characters in place, so it needs a writable buffer. The temporary
    // file sits beside the target because rename works within one file system.
    const int fd = mkstemp(&temporary[0]);
    if (fd < 0) return false;
    size_t written = 0;
    bool ok = true;
    while (written < text.size()) {
        const ssize_t n = ::write(fd, text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            ok = false;
            break;
        }
        written += static_cast<size_t>(n);
    }
    // close may be the first call to report a failed write, so its result is checked before the
    // rename.
    if (::close(fd) != 0) ok = false;
    if (ok && std::rename(temporary.c_str(), _cookieFileName.c_str()) != 0) ok = false;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

} // namespace network
} // namespace engine
