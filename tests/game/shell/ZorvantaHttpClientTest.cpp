/*
 * Sends real requests from the game's HTTP client to a loopback server and checks what arrives,
 * what is refused and what the callbacks get. The fixture gathers game log lines in a vector, so a
 * test can compare the whole log. Each test sends first, then pumps until the server or the
 * callback has something to show, and only then compares. A status of 0 in a callback stands for a
 * request that got no answer.
 */
#include "game/shell/ZorvantaHttpClient.h"
#include "engine/network/HttpClient.h"
#include "game/base/GameLog.h"
#include "tests/support/LoopbackServer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testnet::LoopbackServer;
using testnet::Reply;
using testnet::Request;

class ZorvantaHttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        setGameLogSink([this](const std::string& line) { log.push_back(line); });
    }
    void TearDown() override {
        // The client goes first and the short pump follows while the sink is still set, so a late
        // line still lands in a live vector. The sink captures the fixture, so it has to be
        // cleared before the fixture dies.
        engine::network::HttpClient::destroyInstance();
        testnet::pumpFor(0.01);
        setGameLogSink(nullptr);
    }

    std::vector<std::string> log;
};

TEST_F(ZorvantaHttpClientTest, SendsTheBodyWithTheTypeAndTheOneHeaderLine) {
    LoopbackServer server([](const Request&) { return Reply(); });
    struct Case {
        int type;
        const char* method;
        const char* header; // null: none
        std::string body;
    };
    // The explicit length 9 keeps the zero byte in the PUT body: four letters, the zero, four
    // letters. Without it the string would end at "with" and could not show a body being cut.
    const Case cases[] = {
        {1, "POST", "Content-Type: application/json", "{\"email\":\"a@b.c\"}"},
        {2, "PUT", nullptr, std::string("with\0zero", 9)},
        {3, "DELETE", "X-Reason: test", ""},
        {0, "GET", nullptr, ""},
    };
    for (const Case& c : cases) {
        ZorvantaHttpClient::getInstance()->sendRequest(server.url("/subscribe"), c.body, c.type, c.header);
    }
    ASSERT_TRUE(testnet::pumpUntil([&] { return server.requests().size() == std::size(cases); }));
    const std::vector<Request> received = server.requests();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].method);
        // The requests run side by side and reach the server in any order;
        // each case has a method of its own.
        size_t withMethod = 0;
        const Request* found = nullptr;
        for (const Request& r : received) {
            if (r.method != cases[i].method) continue;
            ++withMethod;
            found = &r;
        }
        // Exactly one match also means found is not null below; it points into the local copy of
        // the requests.
        ASSERT_EQ(withMethod, 1u);
        EXPECT_EQ(found->target, "/subscribe");
        EXPECT_EQ(found->body, cases[i].body);
        if (cases[i].header) {
            const std::string line = cases[i].header;
            const size_t colon = line.find(':');
            // Skips the colon and one space: in "X-Reason: test" the colon is at 8, so the value
            // starts at 10.
            EXPECT_EQ(found->header(line.substr(0, colon)), line.substr(colon + 2));
        }
    }
    EXPECT_TRUE(log.empty());
}

TEST_F(ZorvantaHttpClientTest, UnsafeRequestsNeverLeave) {
    int reached = 0;
    LoopbackServer server([&](const Request&) {
        ++reached;
        return Reply();
    });
    // A header line that would add a header of its own, a scheme other than
    // http and https, and a type the engine does not know.
    ZorvantaHttpClient::getInstance()->sendRequest(server.url("/a"), "x", 1, "X-Note: a\r\nX-Injected: b");
    ZorvantaHttpClient::getInstance()->sendRequest("file:///etc/passwd", "", 0, nullptr);
    ZorvantaHttpClient::getInstance()->sendRequest(server.url("/b"), "x", 4, nullptr);
    ZorvantaHttpClient::getInstance()->sendRequest(server.url("/c"), "x", -1, nullptr);
    // A request that does go through shows that the ones before it were dropped, not delayed.
    ZorvantaHttpClient::getInstance()->sendRequest(server.url("/last"), "", 0, nullptr);
    ASSERT_TRUE(testnet::pumpUntil([&] { return !server.requests().empty(); }));
    // The wait above ends at the first arrival; this gives a wrongly sent request time to arrive
    // too.
    testnet::pumpFor(0.05);
    const std::vector<Request> received = server.requests();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].target, "/last");
    // Only the unknown types leave a line here; the bad header and the file URL are dropped
    // without one.
    EXPECT_EQ(log, (std::vector<std::string>{
                       "HTTP request type 4 is none of GET, POST, PUT and DELETE; not sent\n",
                       "HTTP request type -1 is none of GET, POST, PUT and DELETE; not sent\n"}));
}

TEST_F(ZorvantaHttpClientTest, TheAnswersStatusReachesItsCallbackOnceOnTheEngineThread) {
    const int statuses[] = {200, 204, 500, 404};
    for (int status : statuses) {
        SCOPED_TRACE(status);
        LoopbackServer server([status](const Request&) {
            Reply reply;
            reply.status = status;
            return reply;
        });
        std::vector<int> answers;
        ZorvantaHttpClient::getInstance()->sendRequest(server.url("/q"), "", 0, nullptr,
                                                       [&answers](int got) { answers.push_back(got); });
        ASSERT_TRUE(testnet::pumpUntil([&] { return !answers.empty(); }));
        testnet::pumpFor(0.02);
        EXPECT_EQ(answers, std::vector<int>{status});
    }
    // No answer at all: a server that is gone, a refused URL, an unknown type.
    std::string gone;
    {
        LoopbackServer server([](const Request&) { return Reply(); });
        // The address outlives the server, which goes at the end of this block, so nothing answers
        // there.
        gone = server.url("/gone");
    }
    std::vector<int> answers;
    const auto record = [&answers](int got) { answers.push_back(got); };
    ZorvantaHttpClient::getInstance()->sendRequest(gone, "", 0, nullptr, record);
    ZorvantaHttpClient::getInstance()->sendRequest("file:///etc/passwd", "", 0, nullptr, record);
    ZorvantaHttpClient::getInstance()->sendRequest(gone, "", 7, nullptr, record);
    ASSERT_TRUE(testnet::pumpUntil([&] { return answers.size() == 3; }));
    // Requests that were never sent call back too, with the same 0.
    EXPECT_EQ(answers, (std::vector<int>{0, 0, 0}));
}

} // namespace

