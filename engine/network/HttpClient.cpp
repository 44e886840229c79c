#include "engine/network/HttpClient.h"

#include "engine/network/HttpCookie.h"
#include "engine/network/curl/HttpAsynConnection.h"
#include "engine/network/internal/Curl.h"
#include "engine/network/internal/MainThread.h"
#include "engine/platform/FileUtils.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <new>

namespace engine {
namespace network {

// One queued request: the response that will carry the answer, and a copy of
// what the worker needs, taken on the engine thread so that the worker never
// reads the caller's objects or touches reference counts.
struct HttpClient::Job {
    HttpResponse* response = nullptr;
    HttpRequest::Type type = HttpRequest::Type::UNKNOWN;
    std::string url;
    std::vector<char> data;
    std::vector<std::string> headers;
    // The trust anchor's file, found on the engine thread; empty for none.
    std::string certificatePath;
    // The client's time-out when the request was sent, and the moment past
    // which the request no longer waits for a free transfer.
    long timeoutSeconds = 30;
    std::chrono::steady_clock::time_point waitUntil;
};

struct HttpClient::Finished {
    HttpResponse* response = nullptr;
    bool succeed = false;
    int64_t code = -1;
    std::vector<char> header;
    std::vector<char> data;
    std::string error;
};

namespace {

HttpClient* s_sharedHttpClient = nullptr;

// The longest error text a response carries, with its terminating NUL.
constexpr size_t kErrorTextBytes = 256;

// The answer to a request that waited its whole time-out for a free transfer.
const char* const kTimedOutWaiting = "timed out: no transfer was free within the request's time-out";

// Stops the workers when the process ends, so that no thread outlives the
// objects it uses.
struct ExitReaper {
    ~ExitReaper() { HttpClient::destroyInstance(); }
};

bool lowerEquals(const std::string& a, const char* b) {
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != b[i]) return false;
    }
    return i == a.size() && b[i] == '\0';
}

std::string certificateBaseName(const std::string& fileName) {
    const size_t slash = fileName.rfind('/');
    const size_t dot = fileName.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return fileName;
    return fileName.substr(0, dot);
}

// Turns one cookie-file line from the transport into a cookie record.
bool parseCookieLine(const std::string& line, CookiesInfo* cookie) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (fields.size() < 6) {
        const size_t tab = line.find('\t', start);
        if (tab == std::string::npos) return false;
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
    fields.push_back(line.substr(start));
    std::string domain = fields[0];
    static const std::string httpOnly = "#HttpOnly_";
    if (domain.compare(0, httpOnly.size(), httpOnly) == 0) domain.erase(0, httpOnly.size());
    cookie->domain = domain;
    cookie->tailmatch = fields[1] == "TRUE";
    cookie->path = fields[2];
    cookie->secure = fields[3] == "TRUE";
    cookie->expires = fields[4];
    cookie->name = fields[5];
    cookie->value = fields[6];
    return true;
}

bool cookieTextFits(const std::string& text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f || c == ';') return false;
    }
    return true;
}

} // namespace

HttpClient* HttpClient::getInstance() {
    if (!s_sharedHttpClient) {
        static ExitReaper reaper;
        s_sharedHttpClient = new (std::nothrow) HttpClient();
    }
    return s_sharedHttpClient;
}

void HttpClient::destroyInstance() {
    HttpClient* client = s_sharedHttpClient;
    if (!client) return;
    s_sharedHttpClient = nullptr;
    client->stopWorkers();
    delete client;
}

HttpClient::HttpClient() : _alive(std::make_shared<HttpClient*>(this)) {
    internal::attachEngineScheduler();
}

HttpClient::~HttpClient() {
    stopWorkers();
    _alive.reset();
    for (auto& job : _requestQueue) {
        HttpRequest* request = job->response->getHttpRequest();
        job->response->release();
        request->release();
    }
    _requestQueue.clear();
    for (auto& finished : _responseQueue) {
        HttpRequest* request = finished->response->getHttpRequest();
        finished->response->release();
        request->release();
    }
    _responseQueue.clear();
    if (_cookie && !_cookieFileName.empty()) _cookie->writeFile();
}

void HttpClient::setCookieFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(_cookieMutex);
    _cookieFileName = fileName;
    if (fileName.empty()) {
        _cookie.reset();
        return;
    }
    if (!_cookie) _cookie.reset(new HttpCookie());
    _cookie->setCookieFileName(fileName);
}

std::string HttpClient::getCookieFileName() {
    std::lock_guard<std::mutex> lock(_cookieMutex);
    return _cookieFileName;
}

void HttpClient::setCertificateFileName(const std::string& fileName) {
    std::lock_guard<std::mutex> lock(_certificateMutex);
    _certificateFileName = fileName;
}

std::string HttpClient::getCertificateFileName() {
    std::lock_guard<std::mutex> lock(_certificateMutex);
    return _certificateFileName;
}

void HttpClient::setTimeoutForConnect(int seconds) {
    std::lock_guard<std::mutex> lock(_timeoutMutex);
    _timeoutForConnect = seconds < 1 ? 1 : seconds;
}

int HttpClient::getTimeoutForConnect() {
    std::lock_guard<std::mutex> lock(_timeoutMutex);
    return _timeoutForConnect;
}

void HttpClient::setTransferLimits(const TransferLimits& limits) {
    std::lock_guard<std::mutex> lock(_timeoutMutex);
    _transferLimits = limits;
}

TransferLimits HttpClient::getTransferLimits() {
    std::lock_guard<std::mutex> lock(_timeoutMutex);
    return _transferLimits;
}

void HttpClient::startWorkers(bool forNullRequest) {
    size_t wanted = 0;
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        if (forNullRequest) {
            wanted = _workers.empty() ? 1 : 0;
        } else if (_requestQueue.size() > _freeWorkers) {
            wanted = _requestQueue.size() - _freeWorkers;
        }
        if (wanted > kMaxTransfers - _workers.size()) wanted = kMaxTransfers - _workers.size();
        // A worker counts as free from its start, so that requests sent before
        // it first looks at the queue do not start more workers than needed.
        _freeWorkers += wanted;
    }
    for (size_t i = 0; i < wanted; ++i)
        _workers.emplace_back(&HttpClient::workerLoop, this);
}

void HttpClient::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _stopping = true;
    }
    _sleepCondition.notify_all();
    for (std::thread& worker : _workers) {
        if (worker.joinable()) worker.join();
    }
    _workers.clear();
}

void HttpClient::send(HttpRequest* request) {
    // Answers go to the scheduler of the director that runs now.
    internal::attachEngineScheduler();
    if (!request) {
        startWorkers(true);
        return;
    }

    request->retain();
    auto job = std::make_unique<Job>();
    job->response = new HttpResponse(request);
    job->type = request->getRequestType();
    job->url = request->getUrl();
    job->data = request->getRequestData();
    job->headers = request->getHeaders();
    {
        std::lock_guard<std::mutex> lock(_timeoutMutex);
        job->timeoutSeconds = _timeoutForConnect;
    }
    job->waitUntil = std::chrono::steady_clock::now() + std::chrono::seconds(job->timeoutSeconds);
    {
        std::lock_guard<std::mutex> lock(_certificateMutex);
        if (!_certificateFileName.empty()) {
            // The certificate is a resource: "name.anything" names "name.der".
            const std::string name = certificateBaseName(_certificateFileName) + ".der";
            std::string path = name;
            if (name[0] != '/') {
                FileUtils* files = FileUtils::getInstance();
                if (files) path = files->fullPathForFilename(name);
                if (path.empty()) path = name;
            }
            job->certificatePath = path;
        }
    }
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        _requestQueue.push_back(std::move(job));
    }
    _sleepCondition.notify_one();
    startWorkers(false);
}

void HttpClient::workerLoop() {
    internal::blockBrokenPipeSignal();
    for (;;) {
        std::unique_ptr<Job> job;
        {
            std::unique_lock<std::mutex> lock(_requestMutex);
            _sleepCondition.wait(lock, [this] { return _stopping || !_requestQueue.empty(); });
            if (_stopping) break;
            job = std::move(_requestQueue.front());
            _requestQueue.pop_front();
            --_freeWorkers;
        }

        auto finished = std::make_unique<Finished>();
        finished->response = job->response;
        if (std::chrono::steady_clock::now() >= job->waitUntil) {
            // It waited its whole time-out; it gets no transfer now.
            finished->error = kTimedOutWaiting;
        } else {
            perform(*job, *finished);
        }
        deliver(std::move(finished));
        {
            std::lock_guard<std::mutex> lock(_requestMutex);
            ++_freeWorkers;
        }
    }
}

void HttpClient::deliver(std::unique_ptr<Finished> finished) {
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        _responseQueue.push_back(std::move(finished));
    }
    std::weak_ptr<HttpClient*> alive = _alive;
    internal::postToMainThread([alive] {
        if (auto client = alive.lock()) (*client)->dispatchResponseCallbacks();
    });
}

void HttpClient::expireWaitingRequests() {
    std::vector<std::unique_ptr<Job>> expired;
    {
        std::lock_guard<std::mutex> lock(_requestMutex);
        if (_requestQueue.empty()) return;
        const auto now = std::chrono::steady_clock::now();
        // Time-outs may differ between requests, so the whole queue is looked at.
        for (auto it = _requestQueue.begin(); it != _requestQueue.end();) {
            if (now >= (*it)->waitUntil) {
                expired.push_back(std::move(*it));
                it = _requestQueue.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& job : expired) {
        auto finished = std::make_unique<Finished>();
        finished->response = job->response;
        finished->error = kTimedOutWaiting;
        deliver(std::move(finished));
    }
}

void HttpClient::perform(Job& job, Finished& finished) {
    PlatformHttpRequest platform;
    std::string refusal;

    switch (job.type) {
    case HttpRequest::Type::GET:
        platform.method = "GET";
        break;
    case HttpRequest::Type::POST:
        platform.method = "POST";
        break;
    case HttpRequest::Type::PUT:
        platform.method = "PUT";
        break;
    case HttpRequest::Type::DELETE:
        platform.method = "DELETE";
        break;
    case HttpRequest::Type::UNKNOWN:
        break;
    }

    // The request goes to the URL as the one parser read it, the same reading
    // the cookie store matches on.
    internal::UrlParts parts;
    if (internal::parseHttpUrl(job.url, &parts)) {
        platform.url = parts.url;
    } else {
        refusal = "unsupported URL: only http and https URLs are loaded";
    }

    platform.timeoutSeconds = job.timeoutSeconds;
    {
        std::lock_guard<std::mutex> lock(_timeoutMutex);
        platform.limits = _transferLimits;
    }

    bool hasContentType = false;
    bool hasExpect = false;
    for (const std::string& header : job.headers) {
        if (!refusal.empty()) break;
        if (!internal::isCleanHeaderText(header)) {
            refusal = "refused header: a header holds a line break or NUL";
            break;
        }
        const size_t colon = header.find(':');
        const std::string name = colon == std::string::npos ? header : header.substr(0, colon);
        const std::string value = colon == std::string::npos ? header : header.substr(colon + 1);
        if (!internal::isHeaderName(name)) {
            refusal = "refused header: bad field name";
            break;
        }
        if (lowerEquals(name, "content-type")) hasContentType = true;
        if (lowerEquals(name, "expect")) hasExpect = true;
        // A field with nothing after the colon is sent empty rather than dropped.
        platform.headerLines.push_back(
            value.find_first_not_of(" \t") == std::string::npos ? name + ";" : name + ":" + value);
    }

    const bool mayHaveBody = job.type == HttpRequest::Type::POST || job.type == HttpRequest::Type::PUT;
    if (mayHaveBody && !job.data.empty()) {
        platform.hasBody = true;
        platform.body = std::move(job.data);
        // The body goes out exactly as given: no content type of our own and
        // no wait for an interim answer.
        if (!hasContentType) platform.headerLines.push_back("Content-Type:");
        if (!hasExpect) platform.headerLines.push_back("Expect:");
    }

    {
        std::lock_guard<std::mutex> lock(_cookieMutex);
        if (_cookie && !_cookieFileName.empty()) {
            platform.collectCookies = true;
            if (const CookiesInfo* match = _cookie->getMatchCookie(job.url)) {
                if (cookieTextFits(match->name) && cookieTextFits(match->value) &&
                    match->name.find('=') == std::string::npos) {
                    platform.cookie = match->name + "=" + match->value;
                }
            }
        }
    }

    HttpAsynConnection connection;
    connection.srcURL = job.url;
    connection.sslFile = job.certificatePath;

    if (refusal.empty()) {
        // A request waits for a free transfer no longer than its time-out,
        // however slow the transfers ahead of it. While requests wait, every
        // worker is inside a transfer like this one, whose loop comes round
        // at least every 100 ms: the running transfers answer the waiting
        // requests whose time is up, and no thread of its own watches the
        // queue. Chosen by measurement over more transfers side by side and
        // over a speed floor that rises while requests wait: see
        // docs/network.md.
        connection.startRequest(platform, &_stopping, [this] { expireWaitingRequests(); });
    } else {
        connection.connError = refusal;
        connection.finish = true;
    }

    if (!connection.connError.empty()) {
        // Each transfer bounds its own error text; workers share no buffer.
        char message[kErrorTextBytes] = {0};
        internal::copyBounded(message, sizeof message, connection.connError);
        finished.succeed = false;
        finished.code = -1;
        finished.error = message;
        return;
    }

    finished.code = connection.responseCode;

    if (platform.collectCookies && !connection.receivedCookies.empty()) {
        std::lock_guard<std::mutex> lock(_cookieMutex);
        if (_cookie) {
            for (const std::string& line : connection.receivedCookies) {
                CookiesInfo cookie;
                if (parseCookieLine(line, &cookie)) _cookie->updateOrAddCookie(cookie);
            }
        }
    }

    char statusLine[64];
    std::snprintf(statusLine, sizeof statusLine, "HTTP/1.1 %ld ", static_cast<long>(connection.responseCode));
    std::string header = statusLine;
    header += connection.statusString;
    header += '\n';
    for (const auto& field : connection.responseHeader) {
        header += field.first;
        header += ": ";
        header += field.second;
        header += '\n';
    }
    header.pop_back();
    finished.header.assign(header.begin(), header.end());
    finished.data = std::move(connection.responseData);
    finished.succeed = true;
}

void HttpClient::dispatchResponseCallbacks() {
    std::unique_ptr<Finished> finished;
    {
        std::lock_guard<std::mutex> lock(_responseMutex);
        if (_responseQueue.empty()) return;
        finished = std::move(_responseQueue.front());
        _responseQueue.pop_front();
    }

    HttpResponse* response = finished->response;
    HttpRequest* request = response->getHttpRequest();
    response->setResponseCode(finished->code);
    response->setResponseHeader(finished->header);
    response->setResponseData(finished->data);
    response->setSucceed(finished->succeed);
    if (!finished->succeed) response->setErrorBuffer(finished->error.c_str());

    // The callback may destroy the client; nothing below touches it.
    if (request->getCallback()) {
        request->getCallback()(this, response);
    } else if (request->getTarget() && request->getSelector()) {
        (request->getTarget()->*request->getSelector())(this, response);
    }

    response->release();
    request->release();
}

} // namespace network
} // namespace engine
