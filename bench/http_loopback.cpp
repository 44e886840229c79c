// Round trip of one HTTP request through the client's worker thread on
// 127.0.0.1, until its callback has run during the engine thread's next tick;
// and how long a request waits behind transfers that drip at 48 bytes a
// second, with the threads and memory the client holds meanwhile.

#include "engine/director/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"

#include "tests/support/LoopbackServer.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <thread>

using engine::network::HttpClient;
using engine::network::HttpRequest;
using engine::network::HttpResponse;

namespace {

// Answers every connection with a fixed small body and closes it.
class TinyServer {
public:
    TinyServer() {
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 64);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        _thread = std::thread([this] { run(); });
    }
    ~TinyServer() {
        _stop = true;
        _thread.join();
        ::close(_listener);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(_port) + "/ping"; }

private:
    void run() {
        static const std::string reply =
            "HTTP/1.1 200 OK\r\nContent-Length: 4\r\nConnection: close\r\n\r\npong";
        while (!_stop) {
            pollfd p{_listener, POLLIN, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            char buffer[4096];
            std::string request;
            while (request.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) break;
                request.append(buffer, static_cast<size_t>(n));
            }
            ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
            ::close(fd);
        }
    }

    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _thread;
};

void BM_HttpLoopbackRoundTrip(benchmark::State& state) {
    TinyServer server;
    const std::string url = server.url();
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    bool done = false;
    for (auto _ : state) {
        done = false;
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(url);
        request->setResponseCallback([&done](HttpClient*, HttpResponse* response) {
            benchmark::DoNotOptimize(response->getResponseCode());
            done = true;
        });
        HttpClient::getInstance()->send(request);
        request->release();
        // The engine thread's ticks: run what the worker handed over.
        while (!done) {
            scheduler->update(1.0f / 60.0f);
            if (!done) std::this_thread::yield();
        }
    }
    HttpClient::destroyInstance();
}
BENCHMARK(BM_HttpLoopbackRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One field of /proc/self/status ("Threads", "VmRSS" in KiB).
long statusField(const char* name) {
    FILE* file = std::fopen("/proc/self/status", "r");
    if (!file) return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(name);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, name, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// The drip server runs in a child process, so that the threads and memory
// counted here are the client's alone. "/slow" drips 12 bytes every 250 ms
// (48 a second, above the default speed floor) for ten minutes; anything
// else is answered at once.
class DripServerProcess {
public:
    DripServerProcess() {
        void* shared =
            ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        _shared = new (shared) Shared();
        int ready[2];
        if (::pipe(ready) != 0) return;
        _child = ::fork();
        if (_child == 0) {
            ::close(ready[0]);
            Shared* counts = _shared;
            testnet::LoopbackServer server([counts](const testnet::Request& request) {
                testnet::Reply reply;
                if (request.target == "/slow") {
                    ++counts->slowStarted;
                    reply.body = std::string(48 * 600, 's');
                    reply.dripInterval = std::chrono::milliseconds(250);
                    reply.dripBytes = 12;
                } else {
                    reply.body = "quick";
                }
                return reply;
            });
            const int port = server.port();
            if (::write(ready[1], &port, sizeof port) != sizeof port) ::_exit(1);
            while (!counts->stop.load())
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            server.stop();
            ::_exit(0);
        }
        ::close(ready[1]);
        if (::read(ready[0], &_port, sizeof _port) != sizeof _port) _port = 0;
        ::close(ready[0]);
    }
    ~DripServerProcess() {
        _shared->stop = true;
        if (_child > 0) ::waitpid(_child, nullptr, 0);
        ::munmap(_shared, sizeof(Shared));
    }
    std::string url(const char* path) const { return "http://127.0.0.1:" + std::to_string(_port) + path; }
    int slowStarted() const { return _shared->slowStarted.load(); }

private:
    struct Shared {
        std::atomic<int> slowStarted{0};
        std::atomic<bool> stop{false};
    };
    Shared* _shared = nullptr;
    pid_t _child = -1;
    int _port = 0;
};

// Arguments: how many slow transfers are sent, and the longest wait measured
// in seconds. The queued request, under the client's default time-out, is
// sent once the slow ones that can start have; its wait ends when its
// answer reaches the engine thread. docs/network.md keeps the figures.
void BM_HttpRequestQueuedBehindSlowTransfers(benchmark::State& state) {
    const int slow = static_cast<int>(state.range(0));
    const auto longest = std::chrono::seconds(state.range(1));
    engine::Scheduler* scheduler = engine::Director::getInstance()->getScheduler();
    for (auto _ : state) {
        DripServerProcess server;
        // One quick round trip first, so that what libcurl sets up once per
        // process is not counted as the slow transfers' cost. Figures are
        // cleanest with one case per process (--benchmark_filter).
        bool warmed = false;
        auto* warmUp = new HttpRequest();
        warmUp->setRequestType(HttpRequest::Type::GET);
        warmUp->setUrl(server.url("/quick"));
        warmUp->setResponseCallback([&warmed](HttpClient*, HttpResponse*) { warmed = true; });
        HttpClient::getInstance()->send(warmUp);
        warmUp->release();
        while (!warmed) {
            scheduler->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        HttpClient::destroyInstance();
        const long threadsBefore = statusField("Threads");
        const long rssBefore = statusField("VmRSS");
        const long virtualBefore = statusField("VmSize");
        int slowFailed = 0;
        for (int i = 0; i < slow; ++i) {
            auto* request = new HttpRequest();
            request->setRequestType(HttpRequest::Type::GET);
            request->setUrl(server.url("/slow"));
            request->setResponseCallback([&slowFailed](HttpClient*, HttpResponse* response) {
                if (!response->isSucceed()) ++slowFailed;
            });
            HttpClient::getInstance()->send(request);
            request->release();
        }
        const int running = std::min<int>(slow, static_cast<int>(HttpClient::kMaxTransfers));
        const auto started = std::chrono::steady_clock::now();
        while (server.slowStarted() < running && std::chrono::steady_clock::now() - started < longest) {
            scheduler->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        state.counters["client_threads"] = static_cast<double>(statusField("Threads") - threadsBefore);
        state.counters["client_rss_kib"] = static_cast<double>(statusField("VmRSS") - rssBefore);
        state.counters["client_virtual_kib"] = static_cast<double>(statusField("VmSize") - virtualBefore);

        bool answered = false;
        bool succeed = false;
        auto* request = new HttpRequest();
        request->setRequestType(HttpRequest::Type::GET);
        request->setUrl(server.url("/quick"));
        request->setResponseCallback([&](HttpClient*, HttpResponse* response) {
            answered = true;
            succeed = response->isSucceed();
        });
        const auto sent = std::chrono::steady_clock::now();
        HttpClient::getInstance()->send(request);
        request->release();
        while (!answered && std::chrono::steady_clock::now() - sent < longest) {
            scheduler->update(1.0f / 60.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        const double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
        state.SetIterationTime(waited);
        state.counters["queued_wait_s"] = waited;
        state.counters["queued_answered"] = answered ? 1 : 0;
        state.counters["queued_succeeded"] = succeed ? 1 : 0;
        state.counters["slow_failed"] = slowFailed;
        HttpClient::destroyInstance();
    }
}
BENCHMARK(BM_HttpRequestQueuedBehindSlowTransfers)
    ->Args({3, 40})
    ->Args({5, 40})
    ->Args({16, 40})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
