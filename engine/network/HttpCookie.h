#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace engine {
namespace network {

// One stored cookie, in the order of the fields of a cookie-file line.
struct CookiesInfo {
    std::string domain;
    bool tailmatch = false;
    std::string path;
    bool secure = false;
    std::string name;
    std::string value;
    // Decimal seconds since 1970; "0" or empty for a cookie that lasts the session.
    std::string expires;
};

// The HTTP client's cookie jar: cookies taken from responses, offered again
// to later requests, and written out as a cookie file in the classic
// tab-separated layout.
class HttpCookie {
public:
    HttpCookie() = default;
    explicit HttpCookie(const std::string& cookieFileName) : _cookieFileName(cookieFileName) {}

    void setCookieFileName(const std::string& fileName) { _cookieFileName = fileName; }
    const std::string& getCookieFileName() const { return _cookieFileName; }

    // The first cookie, in insertion order, that belongs to the URL: the host
    // equals the cookie's domain or (with tailmatch) ends with it on a dot
    // boundary, the URL's path lies under the cookie's path, a secure cookie
    // needs an https URL, and the cookie has not expired. Null when none fits.
    const CookiesInfo* getMatchCookie(const std::string& url) const;

    // Replaces the cookie with the same domain, path and name (it keeps its
    // place), or appends a copy. Cookies whose text would break the cookie
    // file (tab, line break, NUL or another control character), that have no
    // name, or whose name and value together pass kMaxCookieBytes are
    // refused; returns whether the cookie was stored. Past kMaxCookiesPerHost
    // for its domain, or kMaxCookies in all, an appended cookie drops the
    // oldest one of that domain, or of all, expired cookies first.
    bool updateOrAddCookie(const CookiesInfo& cookie);

    static constexpr size_t kMaxCookiesPerHost = 50;
    static constexpr size_t kMaxCookies = 3000;
    static constexpr size_t kMaxCookieBytes = 4096;

    const std::vector<CookiesInfo>& getCookies() const { return _cookies; }

    // Writes the header and one line per cookie, replacing the file's content.
    // The file is readable by its owner only and is replaced in one step, so
    // a failed write leaves the previous file. Returns false on failure.
    bool writeFile() const;

private:
    std::string _cookieFileName;
    std::vector<CookiesInfo> _cookies;
};

} // namespace network
} // namespace engine
