/*
 * Lets network code be tested over real sockets inside the test process, with control over how
 * slowly, partially or oddly an answer arrives. An accepting thread gives each connection a thread
 * of its own, which does the TLS handshake if there is one, reads a single request, stores it,
 * asks the handler for a Reply and sends that. Meanwhile the test thread reads copies of the
 * stored requests, opens the gate that releases held replies, and pumps the engine's scheduler and
 * main-thread queue until a result shows. Handlers run on the connection threads, possibly several
 * at once, so whatever they share with the test needs its own locking.
 */
#pragma once

// A tiny HTTP/1.1 server for tests: it listens on 127.0.0.1 on a port the
// system picks, answers each connection once (optionally over TLS) and
// records what it was asked.

#include "engine/director/Director.h"
#include "engine/foundation/Scheduler.h"
#include "engine/network/internal/MainThread.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace testnet {

struct Request {
    std::string method;
    std::string target;
    std::vector<std::pair<std::string, std::string>> headers; // as received, value trimmed
    std::string rawHead;                                      // request line and header lines as sent
    std::string body;

    // The first value of a header, case-insensitive name; empty when absent.
    std::string header(const std::string& name) const {
        for (const auto& h : headers) {
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return h.second;
        }
        return std::string();
    }
    // Tells a header sent with an empty value from one not sent, which header() answers alike.
    bool hasHeader(const std::string& name) const {
        for (const auto& h : headers) {
            if (strcasecmp(h.first.c_str(), name.c_str()) == 0) return true;
        }
        return false;
    }
};

// What a handler wants sent. The fields rank in sendReply: a non-empty raw wins over everything
// else, then a drip interval, then holdAfter, so holdAfter has no effect on a dripped reply.
struct Reply {
    int status = 200;
    std::string reason = "OK";
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    // Send only this many body bytes, then wait until the gate opens (or the
    // server stops) before sending the rest.
    size_t holdAfter = std::string::npos;
    // With an interval, the body goes out dripBytes at a time, one step per
    // interval, until it is all sent, the client hangs up or the server stops.
    std::chrono::milliseconds dripInterval{0};
    // Zero counts as 1, so that the sending loop moves on.
    size_t dripBytes = 1;
    // When set, the text is sent as it is instead of a built answer.
    std::string raw;
};

// A self-signed certificate and key made for one test run.
struct TestCertificate {
    EVP_PKEY* key = nullptr;
    X509* cert = nullptr;

    explicit TestCertificate(const char* subjectAltName = "IP:127.0.0.1") {
        key = EVP_EC_gen("P-256");
        cert = X509_new();
        // The field counts from zero: 2 means X.509 version 3, the version that allows the
        // extensions added below.
        X509_set_version(cert, 2);
        // Masked to 31 bits and raised by one, the serial is positive and not zero. The cast to
        // long comes before the addition, since 0x7fffffff + 1 would overflow an int.
        ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::rand() & 0x7fffffff) + 1);
        // Valid from an hour ago, so a small difference between clocks does not make the
        // certificate look not yet valid.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
        // Issuer equal to subject, and signed below with its own key: that makes it self-signed.
        X509_set_issuer_name(cert, name);
        // Marked as an authority, so a client given this certificate as its trusted root can
        // verify the server with it.
        addExtension(NID_basic_constraints, "critical,CA:TRUE");
        addExtension(NID_key_usage, "critical,keyCertSign,digitalSignature");
        addExtension(NID_subject_alt_name, subjectAltName);
        // The identifier is a hash of the public key, so the key must have been set before this.
        addExtension(NID_subject_key_identifier, "hash");
        // Signing comes last because the signature covers the names, dates and extensions; a
        // change made after it would make the certificate fail verification.
        X509_sign(cert, key, EVP_sha256());
    }
    ~TestCertificate() {
        X509_free(cert);
        EVP_PKEY_free(key);
    }
    TestCertificate(const TestCertificate&) = delete;
    TestCertificate& operator=(const TestCertificate&) = delete;

    // Writes the certificate alone, without the key, in binary DER form; false when it cannot be
    // encoded, the file cannot be opened or the write falls short.
    bool writeDer(const std::string& path) const {
        unsigned char* der = nullptr;
        // Given a null pointer, i2d_X509 allocates the buffer itself, hence the OPENSSL_free
        // below.
        const int length = i2d_X509(cert, &der);
        if (length <= 0) return false;
        FILE* file = std::fopen(path.c_str(), "wb");
        bool ok =
            file && std::fwrite(der, 1, static_cast<size_t>(length), file) == static_cast<size_t>(length);
        if (file) std::fclose(file);
        OPENSSL_free(der);
        return ok;
    }

private:
    void addExtension(int nid, const char* value) {
        X509V3_CTX context;
        X509V3_set_ctx_nodb(&context);
        // The certificate stands as both issuer and subject; the subject key identifier is
        // computed from the subject given here.
        X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        if (extension) {
            // X509_add_ext stores a copy, so the extension made here is still ours to free; -1
            // appends it.
            X509_add_ext(cert, extension, -1);
            X509_EXTENSION_free(extension);
        }
    }
};

class LoopbackServer {
public:
    using Handler = std::function<Reply(const Request&)>;

    // With a certificate, connections are TLS.
    explicit LoopbackServer(Handler handler, const TestCertificate* tls = nullptr)
        : _handler(std::move(handler)) {
        if (tls) {
            // The context takes its own references to certificate and key, so the TestCertificate
            // need not outlive this constructor.
            _tls = SSL_CTX_new(TLS_server_method());
            SSL_CTX_use_certificate(_tls, tls->cert);
            SSL_CTX_use_PrivateKey(_tls, tls->key);
        }
        _listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int yes = 1;
        ::setsockopt(_listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port; getsockname below reads back which one it
        // was.
        address.sin_port = 0;
        ::bind(_listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(_listener, 16);
        socklen_t length = sizeof address;
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&address), &length);
        _port = ntohs(address.sin_port);
        // Started last: the thread uses the listener and the TLS context at once, without a lock,
        // so both must be ready.
        _acceptor = std::thread([this] { acceptLoop(); });
    }

    ~LoopbackServer() { stop(); }

    // Ends the threads, then frees what they use; calls after the first return at once. It waits
    // for running handlers and replies, and a connection silent in mid-read can hold it up until
    // its 5 second timeout.
    void stop() {
        if (_stopped.exchange(true)) return;
        // Frees threads waiting on the gate, which could otherwise delay the joins below. Opening
        // it takes the gate's mutex after the flag is set, so no waiter misses the change.
        openGate();
        // The acceptor goes first: once it has ended, no connection thread can be added behind the
        // swap below.
        if (_acceptor.joinable()) _acceptor.join();
        std::vector<std::thread> connections;
        {
            std::lock_guard<std::mutex> lock(_mutex);
            // Moved out so that the joins run without the lock; a connection thread needs the same
            // mutex to store its request, and joining it while holding the lock would deadlock.
            connections.swap(_connections);
        }
        for (auto& t : connections)
            t.join();
        ::close(_listener);
        if (_tls) SSL_CTX_free(_tls);
    }

    int port() const { return _port; }
    std::string url(const std::string& path = "/") const {
        return std::string(_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(_port) + path;
    }

    // Returns a copy, so the caller can go through it while further requests come in.
    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests;
    }
    size_t requestCount() const {
        std::lock_guard<std::mutex> lock(_mutex);
        return _requests.size();
    }
    // Counted on accept, so it includes connections whose handshake or request then fails;
    // requestCount() does not.
    int connectionsAccepted() const { return _accepted.load(); }
    // Requests being handled or answered right now; one held at the gate or still dripping counts.
    int busy() const { return _busy.load(); }
    int maxBusy() const { return _maxBusy.load(); }

    // Handlers may wait on the gate; it starts closed.
    void waitGate() {
        // Gives up after 20 seconds, so a test that forgets the gate goes on instead of hanging.
        std::unique_lock<std::mutex> lock(_gateMutex);
        _gateCondition.wait_for(lock, std::chrono::seconds(20),
                                [this] { return _gateOpen || _stopped.load(); });
    }
    // Opens it for good: nothing closes the gate again, and later waiters pass straight through.
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(_gateMutex);
            _gateOpen = true;
        }
        _gateCondition.notify_all();
    }

private:
    // One way to read and write for plain and TLS connections. It owns neither handle; serve()
    // frees both.
    struct Stream {
        int fd;
        SSL* ssl;
        int read(char* buffer, int size) {
            return ssl ? SSL_read(ssl, buffer, size)
                       : static_cast<int>(::recv(fd, buffer, static_cast<size_t>(size), 0));
        }
        // Repeats until the whole text is out, since a send may take just part of it; false once
        // the client is gone or the send timeout passes.
        bool write(const std::string& text) {
            size_t sent = 0;
            while (sent < text.size()) {
                const int n =
                    ssl ? SSL_write(ssl, text.data() + sent, static_cast<int>(text.size() - sent))
                        : static_cast<int>(::send(fd, text.data() + sent, text.size() - sent, MSG_NOSIGNAL));
                if (n <= 0) return false;
                sent += static_cast<size_t>(n);
            }
            return true;
        }
    };

    void acceptLoop() {
        while (!_stopped.load()) {
            pollfd p{_listener, POLLIN, 0};
            // Waits at most 20 ms at a time, so the loop notices the stop flag soon even when no
            // client comes.
            if (::poll(&p, 1, 20) <= 0) continue;
            const int fd = ::accept4(_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            ++_accepted;
            std::lock_guard<std::mutex> lock(_mutex);
            // Finished threads stay in the list until stop() joins them.
            _connections.emplace_back([this, fd] { serve(fd); });
        }
    }

    void serve(int fd) {
        // A client that hangs up early must not end the test program.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // Plain sends pass MSG_NOSIGNAL, but SSL_write offers no such flag, so the signal is
        // blocked for this whole thread.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        // Five seconds for a read or write that makes no progress; this also bounds how long
        // stop() waits on a silent client.
        timeval timeout{5, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
        Stream stream{fd, nullptr};
        if (_tls) {
            stream.ssl = SSL_new(_tls);
            SSL_set_fd(stream.ssl, fd);
            if (SSL_accept(stream.ssl) != 1) {
                SSL_free(stream.ssl);
                ::close(fd);
                return;
            }
        }
        Request request;
        // An incomplete request is neither stored nor answered; the connection is just closed.
        if (readRequest(stream, &request)) {
            {
                std::lock_guard<std::mutex> lock(_mutex);
                // Stored before the handler runs, so a test can see a request whose reply is still
                // being held.
                _requests.push_back(request);
            }
            const int now = ++_busy;
            int seen = _maxBusy.load();
            // Raises the maximum without a lock. A failed exchange loads the current value into
            // seen: with now 2 and seen 1, if another thread has just stored 3, seen becomes 3 and
            // the loop ends with 3 kept.
            while (now > seen && !_maxBusy.compare_exchange_weak(seen, now)) {
            }
            Reply reply = _handler(request);
            sendReply(stream, reply);
            --_busy;
        }
        if (stream.ssl) {
            // Sends the TLS closing notice, by which a client tells a finished answer from a cut
            // connection.
            SSL_shutdown(stream.ssl);
            SSL_free(stream.ssl);
        }
        ::close(fd);
    }

    bool readRequest(Stream& stream, Request* request) {
        std::string data;
        char buffer[4096];
        size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const int n = stream.read(buffer, sizeof buffer);
            // Ends on hang-up, error or timeout, and keeps a head without a blank line from
            // growing much beyond 1 MiB.
            if (n <= 0 || data.size() > 1 << 20) return false;
            data.append(buffer, static_cast<size_t>(n));
        }
        // Two bytes more than headEnd keep the line break of the last line; the blank line is left
        // out.
        request->rawHead = data.substr(0, headEnd + 2);
        size_t lineEnd = data.find("\r\n");
        const std::string requestLine = data.substr(0, lineEnd);
        // For "GET /drip HTTP/1.1" the spaces are at 3 and 9, so the target is the 5 characters
        // from 4: "/drip".
        const size_t space1 = requestLine.find(' ');
        const size_t space2 = requestLine.find(' ', space1 + 1);
        request->method = requestLine.substr(0, space1);
        request->target = requestLine.substr(space1 + 1, space2 - space1 - 1);
        size_t position = lineEnd + 2;
        // The last header's line break starts at headEnd itself, so after that line position is
        // headEnd + 2 and the loop ends; with no headers it starts there.
        while (position < headEnd) {
            lineEnd = data.find("\r\n", position);
            const std::string line = data.substr(position, lineEnd - position);
            position = lineEnd + 2;
            const size_t colon = line.find(':');
            // A line without a colon is left out of headers but can still be seen in rawHead.
            if (colon == std::string::npos) continue;
            std::string value = line.substr(colon + 1);
            while (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            request->headers.emplace_back(line.substr(0, colon), value);
        }
        size_t contentLength = 0;
        const std::string lengthText = request->header("Content-Length");
        if (!lengthText.empty()) contentLength = std::stoul(lengthText);
        // Reads on the head may already have brought in part or all of the body.
        std::string body = data.substr(headEnd + 4);
        while (body.size() < contentLength) {
            const int n = stream.read(buffer, sizeof buffer);
            if (n <= 0) return false;
            body.append(buffer, static_cast<size_t>(n));
        }
        request->body = body;
        return true;
    }

    void sendReply(Stream& stream, const Reply& reply) {
        if (!reply.raw.empty()) {
            stream.write(reply.raw);
            return;
        }
        std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reply.reason + "\r\n";
        bool hasLength = false;
        for (const auto& h : reply.headers) {
            head += h.first + ": " + h.second + "\r\n";
            // A length given by the handler is kept, so a reply can declare another size than it
            // sends.
            if (strcasecmp(h.first.c_str(), "Content-Length") == 0) hasLength = true;
        }
        // The full body size, even when the body is held or dripped, so the client knows that more
        // is to come.
        if (!hasLength) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
        // Matches serve(), which takes one request a connection and then closes it.
        head += "Connection: close\r\n\r\n";
        if (reply.dripInterval.count() > 0) {
            if (!stream.write(head)) return;
            const size_t step = reply.dripBytes > 0 ? reply.dripBytes : 1;
            // substr stops at the end of the body: 25 bytes in steps of 10 go out as 10, 10 and 5.
            for (size_t sent = 0; sent < reply.body.size() && !_stopped.load(); sent += step) {
                if (!stream.write(reply.body.substr(sent, step))) return;
                std::this_thread::sleep_for(reply.dripInterval);
            }
            return;
        }
        // With nothing left to hold back, head and body go out together.
        if (reply.holdAfter == std::string::npos || reply.holdAfter >= reply.body.size()) {
            stream.write(head + reply.body);
            return;
        }
        // A holdAfter of 0 sends the head alone, then waits.
        if (!stream.write(head + reply.body.substr(0, reply.holdAfter))) return;
        waitGate();
        stream.write(reply.body.substr(reply.holdAfter));
    }

    Handler _handler;
    SSL_CTX* _tls = nullptr;
    int _listener = -1;
    int _port = 0;
    std::atomic<bool> _stopped{false};
    std::thread _acceptor;
    // Guards _connections and _requests; mutable so that the const readers can lock it.
    mutable std::mutex _mutex;
    std::vector<std::thread> _connections;
    std::vector<Request> _requests;
    std::atomic<int> _accepted{0};
    std::atomic<int> _busy{0};
    std::atomic<int> _maxBusy{0};
    // Guards _gateOpen. Separate from _mutex, so a reply waiting at the gate does not block
    // accepting or recording.
    std::mutex _gateMutex;
    std::condition_variable _gateCondition;
    bool _gateOpen = false;
};

// Answers for tests of the transfer limits: "/drip" sends 60 bytes at 10 a
// second, "/steady" 2000 bytes at 200 a second, "/trickle" a minute of 48
// bytes a second (12 every quarter second, just above the default speed
// floor), anything else "quick" at once.
inline Reply pacedReply(const Request& request) {
    Reply reply;
    if (request.target == "/trickle") {
        // 2880 bytes in steps of 12 make 240 steps of 250 ms: 60 seconds.
        reply.body = std::string(48 * 60, 't');
        reply.dripInterval = std::chrono::milliseconds(250);
        reply.dripBytes = 12;
    } else if (request.target == "/drip") {
        reply.body = std::string(60, 'd');
        // One byte a step, the default: 60 steps of 100 ms, about 6 seconds.
        reply.dripInterval = std::chrono::milliseconds(100);
    } else if (request.target == "/steady") {
        reply.body = std::string(2000, 's');
        // 200 steps of 10 bytes, about 10 seconds in all.
        reply.dripInterval = std::chrono::milliseconds(50);
        reply.dripBytes = 10;
    } else {
        reply.body = "quick";
    }
    return reply;
}

// A port on 127.0.0.1 where nothing listens: bound, then closed.
inline int refusedPort() {
    // Binding to port 0 picks a free port; without a listen call it takes no connections, and
    // closing gives it back.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// A fresh folder under the system's temporary folder, removed with its content.
class TempFolder {
public:
    TempFolder() {
        // A writable array, because mkdtemp puts the real name in place of the X's.
        char pattern[] = "/tmp/engine-network-test-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        // Left empty when the folder could not be made; the destructor then removes nothing.
        _path = made ? made : "";
    }
    ~TempFolder() {
        // The overload with an error code does not throw on a failed removal, which in a
        // destructor would end the program.
        std::error_code ignored;
        if (!_path.empty()) std::filesystem::remove_all(_path, ignored);
    }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// Runs the functions handed to the engine thread until the condition holds
// or the time is up. Returns whether the condition held.
template <typename Condition> bool pumpUntil(Condition condition, double seconds = 10.0) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    // The condition is tested after each pump and before the deadline, so it gets at least one try
    // even with 0 seconds. A round sleeps about 2 ms but moves the scheduler on by 1/60 second, so
    // scheduled time can run several times faster than the clock.
    for (;;) {
        // One engine tick, then anything posted before a scheduler was attached.
        engine::Director::getInstance()->getScheduler()->update(1.0f / 60.0f);
        engine::network::internal::drainMainThreadQueue();
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs the queued engine-thread functions for a while without a condition.
inline void pumpFor(double seconds) {
    // The condition does not come true, so this runs until the deadline.
    pumpUntil([] { return false; }, seconds);
}

} // namespace testnet
