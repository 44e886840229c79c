// Round trip of one HTTP request through the client's worker thread on
// 127.0.0.1, until its callback has run during the engine thread's next tick.

#include "engine/director/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/network/HttpClient.h"
#include "engine/network/HttpRequest.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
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

} // namespace
