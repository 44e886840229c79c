#include "engine/network/HttpCookie.h"
#include "engine/network/internal/Curl.h"

#include <gtest/gtest.h>

#include <string>

using engine::network::CookiesInfo;
using engine::network::HttpCookie;
using engine::network::internal::parseHttpUrl;
using engine::network::internal::UrlParts;

namespace {

// A cookie the store keeps for exactly one host.
CookiesInfo cookieFor(const std::string& host) {
    CookiesInfo cookie;
    cookie.domain = host;
    cookie.path = "/";
    cookie.name = "sid";
    cookie.value = "1";
    cookie.expires = "0";
    return cookie;
}

} // namespace

TEST(UrlParts, EveryWayOfWritingAHostGivesTheCookieStoreTheHostTheRequestGoesTo) {
    struct Case {
        const char* url;
        const char* host; // the host both the cookie store and the request see
        const char* path;
        const char* requestUrl; // where the request is sent
    };
    const Case cases[] = {
        {"http://example.com/a", "example.com", "/a", "http://example.com/a"},
        {"http://user:secret@example.com/a", "example.com", "/a", "http://user:secret@example.com/a"},
        {"http://evil.org@example.com/", "example.com", "/", "http://evil.org@example.com/"},
        {"http://example.com:8080/a?q=1#f", "example.com", "/a", "http://example.com:8080/a?q=1#f"},
        {"HTTP://WWW.Example.COM/Path", "www.example.com", "/Path", "http://WWW.Example.COM/Path"},
        {"http://example.com./", "example.com", "/", "http://example.com./"},
        {"http://ex%61mple.com/p%20q", "example.com", "/p%20q", "http://example.com/p%20q"},
        {"http://%65vil.org%2eexample.com/", "evil.org.example.com", "/", "http://evil.org.example.com/"},
        {"http://[::1]:8080/x", "::1", "/x", "http://[::1]:8080/x"},
        {"http://[FE80::1%25eth0]/", "fe80::1", "/", "http://[FE80::1%25eth0]/"},
        {"https://127.0.0.1:8443", "127.0.0.1", "/", "https://127.0.0.1:8443/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        UrlParts parts;
        ASSERT_TRUE(parseHttpUrl(c.url, &parts));
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.url, c.requestUrl);
        // The request's own reading of where it goes names the same host.
        UrlParts request;
        ASSERT_TRUE(parseHttpUrl(parts.url, &request));
        EXPECT_EQ(request.host, parts.host);

        HttpCookie store;
        ASSERT_TRUE(store.updateOrAddCookie(cookieFor(c.host)));
        EXPECT_NE(store.getMatchCookie(c.url), nullptr);
        HttpCookie other;
        ASSERT_TRUE(other.updateOrAddCookie(cookieFor("example.org")));
        EXPECT_EQ(other.getMatchCookie(c.url), nullptr);
    }
}

TEST(UrlParts, WhatIsNoHttpUrlIsRefused) {
    for (const char* url : {"ftp://example.com/", "file:///etc/passwd", "example.com/a", "http://exa mple.com/",
                            "http://example.com/\n", "http://a@b@example.com/", "http://example.com:99999/",
                            "http://ex%2fample.com/", "http://[::1/", "https://", ""}) {
        EXPECT_FALSE(parseHttpUrl(url, nullptr)) << url;
    }
}
