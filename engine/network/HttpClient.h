#pragma once

#include "engine/network/HttpRequest.h"
#include "engine/network/HttpResponse.h"
#include "engine/network/TransferLimits.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace network {

class HttpCookie;
struct PlatformHttpRequest;

// The process-wide asynchronous HTTP client. Requests are sent from the
// engine thread and performed side by side on a small pool of worker
// threads, at most kMaxTransfers at once, each transfer under its own limits;
// further requests wait their turn in sending order, each no longer than its
// own time-out: one still waiting then is answered as timed out, without
// a transfer, however long the transfers ahead of it go on. Each answer comes
// back to the engine thread through the request's callback, once, in the
// order the requests finish, so a quick answer is not held behind a slow one.
class HttpClient {
public:
    // The most transfers that run at once. Workers are started as requests
    // need them, up to this many. Kept small on purpose: a waiting request is
    // bounded by its time-out instead (docs/network.md has the measurements).
    static constexpr size_t kMaxTransfers = 4;

    // The client, made on first use.
    static HttpClient* getInstance();

    // Stops every running transfer and joins the workers, drops every request
    // not yet answered (their callbacks never run), writes the cookie file
    // when cookies are kept, and deletes the client. A later getInstance makes a new one. Also done at
    // process exit. Engine thread only.
    static void destroyInstance();

    // Queues the request and starts a worker for it when none is free and
    // fewer than kMaxTransfers run. A null request only starts the first
    // worker. The caller may release its reference at once.
    void send(HttpRequest* request);

    // Keeps cookies: received cookies are stored and the matching one is sent
    // with later requests; the file is written when the client is destroyed.
    // An empty name turns cookies off.
    void setCookieFileName(const std::string& fileName);
    std::string getCookieFileName();

    // A DER certificate that becomes the only trust anchor for https: the
    // name's extension is replaced by "der" and a relative name is looked up
    // among the resources. Verification of the peer and the host name stays
    // on, and a certificate that cannot be read fails every https request.
    // Empty: the system's anchors. Applies to requests sent afterwards.
    void setCertificateFileName(const std::string& fileName);
    std::string getCertificateFileName();

    // The time-out of the requests sent afterwards, in seconds (30 to begin
    // with; less than one counts as one). A request may wait this long for a
    // free transfer, and its transfer may take this long to connect and stay
    // this long without a byte from the server.
    void setTimeoutForConnect(int seconds);
    int getTimeoutForConnect();

    // The speed floor and the overall deadline of every transfer; a zero
    // deadline is the connection time-out times TransferLimits::kDeadlineFactor.
    // A transfer past either fails, and its worker takes the next queued request.
    // Applies to requests that start afterwards.
    void setTransferLimits(const TransferLimits& limits);
    TransferLimits getTransferLimits();

    virtual ~HttpClient();

private:
    HttpClient();

    struct Job;
    struct Finished;

    void startWorkers(bool forNullRequest);
    void workerLoop();
    void perform(Job& job, Finished& finished);
    // Answers, as timed out, every queued request past its time-out. Any thread.
    void expireWaitingRequests();
    // Hands an answer to the engine thread.
    void deliver(std::unique_ptr<Finished> finished);
    void dispatchResponseCallbacks();
    void stopWorkers();

    // Engine thread only: the workers started so far.
    std::vector<std::thread> _workers;
    // Every running transfer watches this and stops when it turns true.
    std::atomic<bool> _stopping{false};

    std::mutex _timeoutMutex;
    int _timeoutForConnect = 30;
    TransferLimits _transferLimits;

    std::mutex _requestMutex;
    std::condition_variable _sleepCondition;
    std::deque<std::unique_ptr<Job>> _requestQueue;
    // Workers started but not performing a transfer; under _requestMutex.
    size_t _freeWorkers = 0;

    std::mutex _responseMutex;
    std::deque<std::unique_ptr<Finished>> _responseQueue;

    std::mutex _cookieMutex;
    std::string _cookieFileName;
    std::unique_ptr<HttpCookie> _cookie;

    std::mutex _certificateMutex;
    std::string _certificateFileName;

    // Functions queued for the engine thread hold a weak reference to this;
    // once the client is gone they do nothing.
    std::shared_ptr<HttpClient*> _alive;
};

} // namespace network
} // namespace engine
