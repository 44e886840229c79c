#include "engine/network/HttpClient.h"

#include "engine/network/internal/Curl.h"
#include "engine/platform/FileUtils.h"

#include "tests/support/FileText.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;
using testnet::LoopbackServer;
using testnet::Reply;
using testnet::Request;

namespace {

// What a callback saw, copied out of the response.
struct Seen {
    std::string tag;
    bool succeed = false;
    int64_t code = 0;
    std::string header;
    std::string body;
    std::string error;
    std::thread::id thread;
};

class HttpClientTest : public ::testing::Test {
protected:
    void TearDown() override {
        HttpClient::destroyInstance();
        testnet::pumpFor(0.01);
    }

    // Sends a request whose callback records into `seen`; the caller keeps no reference.
    void send(HttpRequest::Type type, const std::string& url, const std::string& tag,
              const std::vector<std::string>& headers = {}, const std::string& data = std::string()) {
        auto* request = new HttpRequest();
        request->setRequestType(type);
        request->setUrl(url);
        request->setTag(tag);
        request->setHeaders(headers);
        if (!data.empty()) request->setRequestData(data.data(), data.size());
        request->setResponseCallback([this](HttpClient*, HttpResponse* response) {
            Seen s;
            s.tag = response->getHttpRequest()->getTag();
            s.succeed = response->isSucceed();
            s.code = response->getResponseCode();
            s.header.assign(response->getResponseHeader()->begin(), response->getResponseHeader()->end());
            s.body.assign(response->getResponseData()->begin(), response->getResponseData()->end());
            s.error = response->getErrorBuffer();
            s.thread = std::this_thread::get_id();
            seen.push_back(s);
        });
        HttpClient::getInstance()->send(request);
        request->release();
    }

    bool waitFor(size_t count) {
        return testnet::pumpUntil([this, count] { return seen.size() >= count; });
    }

    // The answer with this tag; answers come in the order their transfers end.
    const Seen* answer(const std::string& tag) const {
        for (const Seen& s : seen) {
            if (s.tag == tag) return &s;
        }
        return nullptr;
    }
    size_t answers(const std::string& tag) const {
        size_t count = 0;
        for (const Seen& s : seen)
            count += s.tag == tag;
        return count;
    }

    std::vector<Seen> seen;
};

Reply echoPath(const Request& request) {
    Reply reply;
    reply.body = "path " + request.target;
    return reply;
}

// The request the server received for this path; null when there is none.
// Requests run side by side and reach the server in any order.
const Request* requestTo(const std::vector<Request>& requests, const std::string& target) {
    for (const Request& r : requests) {
        if (r.target == target) return &r;
    }
    return nullptr;
}

std::set<std::string> targetsOf(const LoopbackServer& server) {
    std::set<std::string> targets;
    for (const Request& r : server.requests())
        targets.insert(r.target);
    return targets;
}

} // namespace

TEST_F(HttpClientTest, EachRequestIsAnsweredOnceOnTheEngineThread) {
    LoopbackServer server([](const Request& request) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return echoPath(request);
    });
    send(HttpRequest::Type::GET, server.url("/one"), "one");
    send(HttpRequest::Type::GET, server.url("/two"), "two");
    send(HttpRequest::Type::GET, server.url("/three"), "three");

    // Nothing is delivered until the engine thread runs its queue.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (server.requestCount() < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(seen.empty());

    ASSERT_TRUE(waitFor(3));
    testnet::pumpFor(0.05);
    ASSERT_EQ(seen.size(), 3u);
    const char* tags[] = {"one", "two", "three"};
    for (const char* tag : tags) {
        SCOPED_TRACE(tag);
        ASSERT_EQ(answers(tag), 1u);
        const Seen& s = *answer(tag);
        EXPECT_TRUE(s.succeed);
        EXPECT_EQ(s.code, 200);
        EXPECT_EQ(s.body, std::string("path /") + tag);
        EXPECT_EQ(s.thread, std::this_thread::get_id());
        EXPECT_EQ(s.header.rfind("HTTP/1.1 200 OK\n", 0), 0u) << s.header;
        EXPECT_NE(s.header.back(), '\n');
    }
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(targetsOf(server), (std::set<std::string>{"/one", "/two", "/three"}));
}

TEST_F(HttpClientTest, NotFoundIsACompletedResponseWithItsHeaderText) {
    LoopbackServer server([](const Request&) {
        Reply reply;
        reply.status = 404;
        reply.reason = "Nope";
        reply.headers = {{"X-Test", "yes"}, {"Set-Thing", "a"}, {"set-thing", "b"}};
        reply.body = "not here";
        return reply;
    });
    send(HttpRequest::Type::GET, server.url("/missing"), "missing");
    ASSERT_TRUE(waitFor(1));
    EXPECT_TRUE(seen[0].succeed);
    EXPECT_EQ(seen[0].code, 404);
    EXPECT_EQ(seen[0].header, "HTTP/1.1 404 Not Found\n"
                              "X-Test: yes\n"
                              "Set-Thing: a, b\n"
                              "Content-Length: 8\n"
                              "Connection: close");
    EXPECT_EQ(seen[0].body, "not here");
    EXPECT_EQ(seen[0].error, "");
}

TEST_F(HttpClientTest, RefusedConnectionReportsFailure) {
    send(HttpRequest::Type::GET, "http://127.0.0.1:" + std::to_string(testnet::refusedPort()) + "/",
         "refused");
    ASSERT_TRUE(waitFor(1));
    EXPECT_FALSE(seen[0].succeed);
    EXPECT_EQ(seen[0].code, -1);
    EXPECT_FALSE(seen[0].error.empty());
    EXPECT_LT(seen[0].error.size(), 256u);
    EXPECT_TRUE(seen[0].header.empty());
    EXPECT_TRUE(seen[0].body.empty());
}

TEST_F(HttpClientTest, MethodsBodiesAndHeadersGoOutAsGiven) {
    LoopbackServer server(echoPath);
    struct Case {
        HttpRequest::Type type;
        std::string data;
        std::vector<std::string> headers;
        const char* method;
        bool hasBody;
    };
    const Case cases[] = {
        {HttpRequest::Type::POST, "a=1&b=2", {}, "POST", true},
        {HttpRequest::Type::PUT, "put body", {}, "PUT", true},
        {HttpRequest::Type::POST, "", {}, "POST", false},
        {HttpRequest::Type::GET, "ignored", {}, "GET", false},
        {HttpRequest::Type::DELETE, "ignored", {}, "DELETE", false},
        {HttpRequest::Type::POST, "{}", {"Content-Type: application/json"}, "POST", true},
    };
    // Each case has a path of its own.
    for (size_t i = 0; i < std::size(cases); ++i)
        send(cases[i].type, server.url("/m" + std::to_string(i)), std::to_string(i), cases[i].headers,
             cases[i].data);
    ASSERT_TRUE(waitFor(std::size(cases)));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(i);
        const Seen* seenHere = answer(std::to_string(i));
        ASSERT_NE(seenHere, nullptr);
        EXPECT_TRUE(seenHere->succeed);
        const Request* found = requestTo(requests, "/m" + std::to_string(i));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->method, c.method);
        EXPECT_EQ(found->body, c.hasBody ? c.data : std::string());
        EXPECT_FALSE(found->hasHeader("Expect"));
        const std::string length = found->header("Content-Length");
        EXPECT_TRUE(c.hasBody ? length == std::to_string(c.data.size()) : (length.empty() || length == "0"));
        if (c.headers.empty()) {
            EXPECT_FALSE(found->hasHeader("Content-Type"));
        } else {
            EXPECT_EQ(found->header("Content-Type"), "application/json");
        }
    }
}

TEST_F(HttpClientTest, HeaderStringsKeepTheirValueText) {
    LoopbackServer server(echoPath);
    send(HttpRequest::Type::GET, server.url("/h"), "h",
         {"X-Key: abc", "X-Spaced:   two", "X-Tight:x", "X-Empty:"});
    ASSERT_TRUE(waitFor(1));
    ASSERT_TRUE(seen[0].succeed);
    const std::string head = server.requests().at(0).rawHead;
    EXPECT_NE(head.find("\r\nX-Key: abc\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Spaced:   two\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Tight:x\r\n"), std::string::npos) << head;
    EXPECT_NE(head.find("\r\nX-Empty:"), std::string::npos) << head;
}

TEST_F(HttpClientTest, UnsafeHeadersAndSchemesAreRefusedBeforeAnythingIsSent) {
    LoopbackServer server(echoPath);
    struct Case {
        std::string url;
        std::vector<std::string> headers;
        const char* errorPart;
    };
    const std::string url = server.url("/x");
    const Case cases[] = {
        {url, {"X-Bad: a\r\nInjected: yes"}, "refused header"},
        {url, {"X-Bad: a\nInjected: yes"}, "refused header"},
        {url, {"X-Bad: a\rb"}, "refused header"},
        {url, {std::string("X-Bad: a\0b", 10)}, "refused header"},
        {url, {"X-Good: 1", std::string("X-\0Bad: 1", 9)}, "refused header"},
        {url, {"Bad Name: 1"}, "refused header"},
        {url, {": no name"}, "refused header"},
        {"ftp://127.0.0.1:" + std::to_string(server.port()) + "/x", {}, "only http and https"},
        {"file:///etc/passwd", {}, "only http and https"},
        {"gopher://127.0.0.1/", {}, "only http and https"},
        {"no scheme at all", {}, "only http and https"},
    };
    for (size_t i = 0; i < std::size(cases); ++i)
        send(HttpRequest::Type::GET, cases[i].url, std::to_string(i), cases[i].headers);
    ASSERT_TRUE(waitFor(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Seen* s = answer(std::to_string(i));
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->succeed);
        EXPECT_EQ(s->code, -1);
        EXPECT_NE(s->error.find(cases[i].errorPart), std::string::npos) << s->error;
    }
    EXPECT_EQ(server.connectionsAccepted(), 0);
}

TEST_F(HttpClientTest, RedirectsStayOnHttpAndAreLimited) {
    LoopbackServer server([](const Request& request) {
        Reply reply;
        if (request.target == "/hop") {
            reply.status = 302;
            reply.reason = "Found";
            reply.headers = {{"Location", "/final"}};
        } else if (request.target == "/to-file") {
            reply.status = 302;
            reply.reason = "Found";
            reply.headers = {{"Location", "file:///etc/passwd"}};
        } else if (request.target == "/loop") {
            reply.status = 302;
            reply.reason = "Found";
            reply.headers = {{"Location", "/loop"}};
        } else {
            reply.body = "arrived";
        }
        return reply;
    });
    send(HttpRequest::Type::GET, server.url("/hop"), "hop");
    send(HttpRequest::Type::GET, server.url("/to-file"), "to-file");
    send(HttpRequest::Type::GET, server.url("/loop"), "loop");
    ASSERT_TRUE(waitFor(3));
    const Seen* hop = answer("hop");
    const Seen* toFile = answer("to-file");
    const Seen* loop = answer("loop");
    ASSERT_TRUE(hop && toFile && loop);
    EXPECT_TRUE(hop->succeed);
    EXPECT_EQ(hop->code, 200);
    EXPECT_EQ(hop->body, "arrived");
    EXPECT_FALSE(toFile->succeed);
    EXPECT_EQ(toFile->code, -1);
    EXPECT_FALSE(loop->succeed);
    size_t loops = 0;
    for (const auto& r : server.requests())
        loops += r.target == "/loop";
    EXPECT_GE(loops, 2u);
    EXPECT_LE(loops, 11u);
}

TEST_F(HttpClientTest, TlsNeedsTheConfiguredAnchorAndTheRightHost) {
    testnet::TempFolder folder;
    testnet::TestCertificate serverCertificate;
    testnet::TestCertificate otherCertificate;
    testnet::TestCertificate wrongHost("DNS:elsewhere.invalid");
    ASSERT_TRUE(serverCertificate.writeDer(folder.path() + "/anchor.der"));
    ASSERT_TRUE(otherCertificate.writeDer(folder.path() + "/other.der"));
    ASSERT_TRUE(wrongHost.writeDer(folder.path() + "/wronghost.der"));
    {
        std::ofstream junk(folder.path() + "/junk.der");
        junk << "this is not a certificate";
    }
    LoopbackServer server(echoPath, &serverCertificate);
    LoopbackServer misnamed(echoPath, &wrongHost);

    struct Case {
        std::string certificate;
        std::string url;
        bool accepted;
    };
    const Case cases[] = {
        {"", server.url("/none"), false},
        {folder.path() + "/other.der", server.url("/other"), false},
        {folder.path() + "/missing.der", server.url("/missing"), false},
        {folder.path() + "/junk.der", server.url("/junk"), false},
        {folder.path() + "/anchor.der", server.url("/anchor"), true},
        // The extension is replaced by "der".
        {folder.path() + "/anchor.pem", server.url("/anchor-named-pem"), true},
        {folder.path() + "/wronghost.der", misnamed.url("/host"), false},
        // A relative name is a resource.
        {"anchor.cer", server.url("/anchor-as-resource"), true},
        {"absent.der", server.url("/absent-resource"), false},
    };
    engine::FileUtils::setResourceRootPath(folder.path());
    for (const Case& c : cases) {
        HttpClient::getInstance()->setCertificateFileName(c.certificate);
        send(HttpRequest::Type::GET, c.url, c.certificate);
        ASSERT_TRUE(waitFor(seen.size() + 1));
        const Seen& s = seen.back();
        EXPECT_EQ(s.succeed, c.accepted) << c.certificate << ": " << s.error;
        if (c.accepted) {
            EXPECT_EQ(s.code, 200);
            EXPECT_EQ(s.body, "path " + c.url.substr(c.url.rfind('/')));
        } else {
            EXPECT_EQ(s.code, -1);
            EXPECT_FALSE(s.error.empty());
        }
    }
    engine::FileUtils::setResourceRootPath("");
    engine::FileUtils::destroyInstance();
    size_t served = 0;
    for (const auto& r : server.requests())
        served += r.target.rfind("/anchor", 0) == 0;
    EXPECT_EQ(served, 3u);
    EXPECT_EQ(server.requestCount(), 3u);
    EXPECT_EQ(misnamed.requestCount(), 0u);
}

TEST_F(HttpClientTest, CookiesAreKeptSentBackAndWrittenToTheirFile) {
    testnet::TempFolder folder;
    const std::string cookieFile = folder.path() + "/cookies.txt";
    LoopbackServer server([](const Request& request) {
        Reply reply;
        if (request.target == "/login") reply.headers = {{"Set-Cookie", "sid=abc123; Path=/"}};
        reply.body = "ok";
        return reply;
    });
    HttpClient::getInstance()->setCookieFileName(cookieFile);
    EXPECT_EQ(HttpClient::getInstance()->getCookieFileName(), cookieFile);
    send(HttpRequest::Type::GET, server.url("/login"), "login");
    ASSERT_TRUE(waitFor(1));
    send(HttpRequest::Type::GET, server.url("/me"), "me");
    ASSERT_TRUE(waitFor(2));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_FALSE(requests[0].hasHeader("Cookie"));
    EXPECT_EQ(requests[1].header("Cookie"), "sid=abc123");

    HttpClient::destroyInstance();
    EXPECT_EQ(testsupport::readFileText(cookieFile), "# Netscape HTTP Cookie File\n"
                                    "# https://curl.se/docs/http-cookies.html\n"
                                    "# This file was generated by the engine! Edit at your own risk.\n"
                                    "# Test the engine cookie write.\n"
                                    "\n"
                                    "127.0.0.1\tFALSE\t/\tFALSE\t0\tsid\tabc123\n");
    struct stat info;
    ASSERT_EQ(::stat(cookieFile.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(HttpClientTest, ACookieGoesBackToItsHostHoweverTheUrlWritesIt) {
    testnet::TempFolder folder;
    LoopbackServer server([](const Request& request) {
        Reply reply;
        if (request.target == "/login") reply.headers = {{"Set-Cookie", "sid=abc123; Path=/"}};
        reply.body = "ok";
        return reply;
    });
    HttpClient::getInstance()->setCookieFileName(folder.path() + "/cookies.txt");
    const std::string port = std::to_string(server.port());
    send(HttpRequest::Type::GET, "http://LocalHost:" + port + "/login", "login");
    ASSERT_TRUE(waitFor(1));
    const std::string urls[] = {
        "http://localhost:" + port + "/a",
        "http://user:secret@LOCALHOST:" + port + "/b",
        "http://%6cocalhost:" + port + "/c",
        // Another host, although the same server: no cookie.
        "http://127.0.0.1:" + port + "/d",
    };
    for (const std::string& url : urls) send(HttpRequest::Type::GET, url, url);
    ASSERT_TRUE(waitFor(1 + std::size(urls)));
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1 + std::size(urls));
    for (size_t i = 0; i < std::size(urls); ++i) {
        SCOPED_TRACE(urls[i]);
        const Seen* s = answer(urls[i]);
        ASSERT_NE(s, nullptr);
        EXPECT_TRUE(s->succeed) << s->error;
        // Each URL has a path of its own.
        const Request* found = requestTo(requests, urls[i].substr(urls[i].rfind('/')));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(found->header("Cookie"), i + 1 < std::size(urls) ? "sid=abc123" : "");
    }
}

TEST_F(HttpClientTest, CookiesAreCappedPerHostAcrossAnswersAndInTheirFile) {
    testnet::TempFolder folder;
    const std::string cookieFile = folder.path() + "/cookies.txt";
    // Each answer sets 40 new cookies, named after the answer.
    LoopbackServer server([](const Request& request) {
        Reply reply;
        for (int i = 0; i < 40; ++i)
            reply.headers.emplace_back("Set-Cookie", "a" + request.target.substr(1) + "_" +
                                                         std::to_string(i) + "=v; Path=/");
        return reply;
    });
    HttpClient::getInstance()->setCookieFileName(cookieFile);
    for (int answer = 1; answer <= 3; ++answer) {
        send(HttpRequest::Type::GET, server.url("/" + std::to_string(answer)), "answer");
        ASSERT_TRUE(waitFor(static_cast<size_t>(answer)));
        ASSERT_TRUE(seen.back().succeed) << seen.back().error;
    }
    HttpClient::destroyInstance();

    // The newest 50 are kept: the last answer's 40 and 10 of the one before.
    std::istringstream file(testsupport::readFileText(cookieFile));
    std::string line;
    int perAnswer[4] = {0, 0, 0, 0};
    int lines = 0;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++lines;
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');)
            fields.push_back(field);
        ASSERT_EQ(fields.size(), 7u) << line;
        ASSERT_EQ(fields[5].substr(0, 1), "a") << line;
        ++perAnswer[fields[5][1] - '0'];
    }
    EXPECT_EQ(lines, 50);
    EXPECT_EQ(perAnswer[1], 0);
    EXPECT_EQ(perAnswer[2], 10);
    EXPECT_EQ(perAnswer[3], 40);
}

TEST_F(HttpClientTest, ATransferBelowTheSpeedFloorOrPastItsDeadlineFailsAndTheOtherOneIsAnswered) {
    LoopbackServer server(testnet::pacedReply);
    struct Case {
        const char* target;
        std::chrono::milliseconds deadline;
        const char* reason;
    };
    const Case cases[] = {
        {"/drip", std::chrono::milliseconds(0), "too slow"},
        {"/steady", std::chrono::milliseconds(500), "deadline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        seen.clear();
        engine::network::TransferLimits limits;
        limits.speedWindow = std::chrono::milliseconds(300);
        limits.deadline = c.deadline;
        HttpClient::getInstance()->setTransferLimits(limits);
        EXPECT_EQ(HttpClient::getInstance()->getTransferLimits().speedWindow, limits.speedWindow);
        send(HttpRequest::Type::GET, server.url(c.target), "slow");
        send(HttpRequest::Type::GET, server.url("/quick"), "quick");
        ASSERT_TRUE(testnet::pumpUntil([this] { return seen.size() >= 2; }, 5.0));
        const Seen* slow = answer("slow");
        const Seen* quick = answer("quick");
        ASSERT_TRUE(slow && quick);
        EXPECT_FALSE(slow->succeed);
        EXPECT_NE(slow->error.find(c.reason), std::string::npos) << slow->error;
        EXPECT_TRUE(slow->body.empty());
        EXPECT_TRUE(quick->succeed) << quick->error;
        EXPECT_EQ(quick->body, "quick");
        HttpClient::destroyInstance();
    }
}

TEST_F(HttpClientTest, AQuickRequestIsAnsweredWhileATrickleAboveTheSpeedFloorGoesOn) {
    LoopbackServer server(testnet::pacedReply);
    engine::network::TransferLimits limits;
    limits.minBytesPerSecond = 32;
    limits.speedWindow = std::chrono::milliseconds(2000);
    HttpClient::getInstance()->setTransferLimits(limits);
    // 48 bytes a second passes every check of the floor and would hold a
    // transfer until the deadline, many times the quick request's time-out.
    send(HttpRequest::Type::GET, server.url("/trickle"), "trickle");
    ASSERT_TRUE(testnet::pumpUntil([&server] { return server.requestCount() == 1; }));
    send(HttpRequest::Type::GET, server.url("/quick"), "quick");

    // Far less than the request's own 30 s time-out.
    ASSERT_TRUE(testnet::pumpUntil([this] { return answer("quick") != nullptr; }, 10.0));
    EXPECT_TRUE(answer("quick")->succeed) << answer("quick")->error;
    EXPECT_EQ(answer("quick")->body, "quick");
    // The trickle is still going.
    EXPECT_EQ(answer("trickle"), nullptr);
    EXPECT_GE(server.busy(), 1);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(HttpClientTest, ARequestQueuedBehindSlowTransfersIsAnsweredAsTimedOutAfterItsOwnTimeOut) {
    LoopbackServer server(testnet::pacedReply);
    // Below a second counts as one: the shortest time-out there is.
    HttpClient::getInstance()->setTimeoutForConnect(0);
    ASSERT_EQ(HttpClient::getInstance()->getTimeoutForConnect(), 1);
    // Five trickles at 48 bytes a second, above the speed floor: four hold
    // every transfer for a minute, the fifth waits, and so does the quick one.
    for (size_t i = 0; i < HttpClient::kMaxTransfers; ++i)
        send(HttpRequest::Type::GET, server.url("/trickle"), "trickle" + std::to_string(i));
    ASSERT_TRUE(testnet::pumpUntil([&server] { return server.requestCount() == HttpClient::kMaxTransfers; }));
    send(HttpRequest::Type::GET, server.url("/trickle"), "trickle4");
    send(HttpRequest::Type::GET, server.url("/quick"), "quick");

    ASSERT_TRUE(testnet::pumpUntil([this] { return answer("quick") != nullptr; }));
    // Both waiting requests are answered once their second is up, while the
    // four trickles still run: the ones that hold the transfers cannot delay them.
    EXPECT_EQ(server.busy(), static_cast<int>(HttpClient::kMaxTransfers));
    ASSERT_EQ(seen.size(), 2u);
    for (const char* tag : {"trickle4", "quick"}) {
        SCOPED_TRACE(tag);
        const Seen* waited = answer(tag);
        ASSERT_NE(waited, nullptr);
        EXPECT_FALSE(waited->succeed);
        EXPECT_EQ(waited->code, -1);
        EXPECT_NE(waited->error.find("timed out"), std::string::npos) << waited->error;
        EXPECT_TRUE(waited->header.empty());
        EXPECT_TRUE(waited->body.empty());
    }
    // They never reached the server.
    EXPECT_EQ(server.requestCount(), HttpClient::kMaxTransfers);
    EXPECT_EQ(requestTo(server.requests(), "/quick"), nullptr);
}

namespace {

// Holds each answer until the test lets one go, and counts how many answers
// are being held at once.
class HeldAnswers {
public:
    Reply operator()(const Request& request) {
        std::unique_lock<std::mutex> lock(_mutex);
        ++_holding;
        if (_holding > _mostHeld) _mostHeld = _holding;
        _condition.wait_for(lock, std::chrono::seconds(20), [this] { return _releases > 0; });
        if (_releases > 0) --_releases;
        // Let go before the answer is written: the client cannot start another
        // transfer in its place before this.
        --_holding;
        return echoPath(request);
    }
    void release(int count) {
        {
            std::lock_guard<std::mutex> lock(_mutex);
            _releases += count;
        }
        _condition.notify_all();
    }
    int mostHeld() {
        std::lock_guard<std::mutex> lock(_mutex);
        return _mostHeld;
    }

private:
    std::mutex _mutex;
    std::condition_variable _condition;
    int _holding = 0;
    int _mostHeld = 0;
    int _releases = 0;
};

} // namespace

TEST_F(HttpClientTest, AtMostTheMaximumTransfersRunAtOnceAndAWaitingOneStartsWhenOneEnds) {
    HeldAnswers held;
    LoopbackServer server([&held](const Request& request) { return held(request); });
    const int sent = 6;
    for (int i = 0; i < sent; ++i)
        send(HttpRequest::Type::GET, server.url("/held" + std::to_string(i)), std::to_string(i));
    ASSERT_EQ(HttpClient::kMaxTransfers, 4u);
    ASSERT_TRUE(testnet::pumpUntil([&server] { return server.requestCount() == 4; }));
    testnet::pumpFor(0.1);
    EXPECT_EQ(server.requestCount(), 4u);
    EXPECT_EQ(server.maxBusy(), 4);
    EXPECT_TRUE(seen.empty());
    // The first four sent run; the others wait their turn.
    EXPECT_EQ(targetsOf(server), (std::set<std::string>{"/held0", "/held1", "/held2", "/held3"}));

    held.release(1);
    ASSERT_TRUE(
        testnet::pumpUntil([this, &server] { return seen.size() == 1 && server.requestCount() == 5; }));
    EXPECT_EQ(server.requests().back().target, "/held4");

    held.release(sent);
    ASSERT_TRUE(waitFor(sent));
    testnet::pumpFor(0.05);
    ASSERT_EQ(seen.size(), static_cast<size_t>(sent));
    for (int i = 0; i < sent; ++i) {
        SCOPED_TRACE(i);
        const std::string tag = std::to_string(i);
        EXPECT_EQ(answers(tag), 1u);
        ASSERT_NE(answer(tag), nullptr);
        EXPECT_TRUE(answer(tag)->succeed) << answer(tag)->error;
        EXPECT_EQ(answer(tag)->body, "path /held" + tag);
    }
    EXPECT_EQ(held.mostHeld(), 4);
}

namespace {

class Receiver : public engine::Ref {
public:
    void onResponse(HttpClient*, HttpResponse* response) {
        ++calls;
        lastCode = response->getResponseCode();
    }
    int calls = 0;
    int64_t lastCode = 0;
};

} // namespace

TEST_F(HttpClientTest, TargetAndSelectorReceiveTheResponseAndAreHeldUntilThen) {
    LoopbackServer server(echoPath);
    auto* receiver = new Receiver();
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(server.url("/target"));
    request->setResponseCallback(receiver,
                                 static_cast<engine::network::SEL_HttpResponse>(&Receiver::onResponse));
    EXPECT_EQ(receiver->getReferenceCount(), 2u);
    HttpClient::getInstance()->send(request);
    request->release();
    EXPECT_EQ(receiver->getReferenceCount(), 2u);

    ASSERT_TRUE(testnet::pumpUntil([receiver] { return receiver->calls == 1; }));
    EXPECT_EQ(receiver->lastCode, 200);
    // The request is gone with its hold on the receiver.
    EXPECT_EQ(receiver->getReferenceCount(), 1u);
    receiver->release();
}

TEST_F(HttpClientTest, RequestsWithoutCallbackAndNullRequestsCompleteSilently) {
    LoopbackServer server(echoPath);
    HttpClient::getInstance()->send(nullptr);
    auto* request = new HttpRequest();
    request->setRequestType(HttpRequest::Type::GET);
    request->setUrl(server.url("/quiet"));
    HttpClient::getInstance()->send(request);
    request->release();
    send(HttpRequest::Type::GET, server.url("/after"), "after");
    ASSERT_TRUE(waitFor(1));
    // The quiet request runs beside the other one and may reach the server last.
    ASSERT_TRUE(testnet::pumpUntil([&server] { return server.requestCount() >= 2; }));
    testnet::pumpFor(0.05);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].tag, "after");
    EXPECT_EQ(server.requestCount(), 2u);
}

TEST_F(HttpClientTest, DestroyStopsEveryTransferMidwayAndDropsPendingRequests) {
    LoopbackServer server([&](const Request& request) {
        Reply reply = echoPath(request);
        reply.body = std::string(1000, 'x');
        reply.holdAfter = 10;
        return reply;
    });
    // Every worker holds a transfer, and one more request waits for a worker.
    for (size_t i = 0; i < HttpClient::kMaxTransfers; ++i)
        send(HttpRequest::Type::GET, server.url("/slow" + std::to_string(i)), "slow");
    send(HttpRequest::Type::GET, server.url("/never"), "never");
    ASSERT_TRUE(testnet::pumpUntil([&server] { return server.requestCount() == HttpClient::kMaxTransfers; }));

    const auto start = std::chrono::steady_clock::now();
    HttpClient::destroyInstance();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    testnet::pumpFor(0.05);
    EXPECT_TRUE(seen.empty());
    server.openGate();
    server.stop();
    EXPECT_EQ(server.requestCount(), HttpClient::kMaxTransfers);
    for (const Request& r : server.requests())
        EXPECT_NE(r.target, "/never");

    // A new client works as before.
    LoopbackServer again(echoPath);
    send(HttpRequest::Type::GET, again.url("/again"), "again");
    ASSERT_TRUE(waitFor(1));
    EXPECT_EQ(seen[0].tag, "again");
    EXPECT_TRUE(seen[0].succeed);
}

TEST(HttpErrorText, IsCutToTheBufferAtACharacterBoundary) {
    struct Case {
        std::string text;
        std::string expected;
    };
    const std::string euro = "\xE2\x82\xAC"; // three bytes
    const Case cases[] = {
        {"short", "short"},
        {std::string(255, 'a'), std::string(255, 'a')},
        {std::string(400, 'b'), std::string(255, 'b')},
        {std::string(254, 'c') + euro, std::string(254, 'c')},
        {std::string(252, 'd') + euro + "e", std::string(252, 'd') + euro},
    };
    for (const Case& c : cases) {
        char buffer[256];
        std::memset(buffer, 'z', sizeof buffer);
        engine::network::internal::copyBounded(buffer, sizeof buffer, c.text);
        EXPECT_EQ(std::string(buffer), c.expected);
    }
}

TEST_F(HttpClientTest, AnswersReachTheSchedulerOfTheDirectorThatRunsNow) {
    LoopbackServer server(echoPath);
    send(HttpRequest::Type::GET, server.url("/before"), "before");
    ASSERT_TRUE(waitFor(1));

    // A reset director comes back with a new scheduler; answers follow it.
    engine::Director::getInstance()->purgeDirector();
    engine::Scheduler* fresh = engine::Director::getInstance()->getScheduler();
    send(HttpRequest::Type::GET, server.url("/after"), "after");
    ASSERT_TRUE(testnet::pumpUntil([&server] { return server.requestCount() == 2; }));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (seen.size() < 2 && std::chrono::steady_clock::now() < deadline) {
        fresh->update(1.0f / 60.0f);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[1].tag, "after");
    EXPECT_TRUE(seen[1].succeed);
}
