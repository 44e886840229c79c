/*
 * Runs one HTTP request to completion on the calling thread with libcurl and leaves the outcome in
 * the object's fields. startRequest clears the previous outcome, configures an easy handle and
 * drives it through a multi handle, so that between steps it can notice cancellation, check limits
 * and call the tick. Meanwhile libcurl calls onHeader and onData, which fill the header list and
 * body and count the bytes the limit check reads. A transfer that fails sets connError and keeps
 * no headers or body.
 */
#include "engine/network/curl/HttpAsynConnection.h"

#include "engine/network/internal/Curl.h"
#include "engine/network/internal/TransferWatch.h"

#include <curl/curl.h>

#include <cctype>
#include <cstdlib>

namespace engine {
namespace network {

namespace {

// Line endings are stripped only from the tail, blanks from both ends. Text made up of blanks
// gives an empty string, because the second loop stops at begin.
std::string trimmed(const std::string& text) {
    size_t begin = 0;
    size_t end = text.size();
    while (begin < end && (text[begin] == ' ' || text[begin] == '\t'))
        ++begin;
    while (end > begin &&
           (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == '\r' || text[end - 1] == '\n'))
        --end;
    return text.substr(begin, end - begin);
}

// Compares without regard to case. The casts matter because tolower is undefined for negative char
// values.
bool sameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace

// Called by libcurl for each header line. Returning a count other than length makes libcurl abort
// the transfer.
size_t HttpAsynConnection::onHeader(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<HttpAsynConnection*>(user);
    const size_t length = size * count;
    self->_received += length;
    self->_headerBytes += length;
    // The count is reset per request, not per response, so the limit covers a whole chain of
    // redirects.
    if (self->_headerBytes > kMaxHeaderBytes) {
        self->_tooLarge = true;
        return 0;
    }
    const std::string line(data, length);
    if (line.compare(0, 5, "HTTP/") == 0) {
        // A new response begins (a redirect or an interim answer came before it).
        self->responseHeader.clear();
        // Body bytes of the earlier response go too, so only the last response's body remains.
        self->responseData.clear();
        return length;
    }
    if (line == "\r\n" || line == "\n") return length;
    // A leading blank marks a continuation: "a" followed by a line " b" becomes "a b". With no
    // field stored yet, the line is dropped.
    if (!line.empty() && (line[0] == ' ' || line[0] == '\t')) {
        if (!self->responseHeader.empty()) {
            const std::string more = trimmed(line);
            if (!more.empty()) self->responseHeader.back().second += " " + more;
        }
        return length;
    }
    // Only the first colon splits the line, so "Host: a:80" gives "Host" and "a:80".
    const size_t colon = line.find(':');
    if (colon == std::string::npos) return length;
    const std::string name = trimmed(line.substr(0, colon));
    const std::string value = trimmed(line.substr(colon + 1));
    if (name.empty()) return length;
    // Repeated names share one entry under the first spelling: "Vary: Accept" then "vary: Origin"
    // is kept as "Vary" with "Accept, Origin".
    for (auto& field : self->responseHeader) {
        if (sameName(field.first, name)) {
            field.second += ", " + value;
            return length;
        }
    }
    self->responseHeader.emplace_back(name, value);
    return length;
}

size_t HttpAsynConnection::onData(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<HttpAsynConnection*>(user);
    const size_t length = size * count;
    self->_received += length;
    // Tested before the append, so the stored body never exceeds the limit; a body of exactly
    // kMaxBodyBytes passes.
    if (self->responseData.size() + length > kMaxBodyBytes) {
        self->_tooLarge = true;
        return 0;
    }
    self->responseData.insert(self->responseData.end(), data, data + length);
    // Counts delivered chunks, not elapsed time.
    ++self->getDataTime;
    return length;
}

void HttpAsynConnection::startRequest(const PlatformHttpRequest& request, const std::atomic<bool>* cancel,
                                      const std::function<void()>& onTick) {
    // The object can be used for several requests, so results and counters start afresh. sslFile
    // is a setting and stays.
    finish = false;
    responseData.clear();
    responseHeader.clear();
    receivedCookies.clear();
    getDataTime = 0;
    responseError.clear();
    connError.clear();
    _headerBytes = 0;
    _received = 0;
    _tooLarge = false;

    internal::ensureCurlGlobalInit();
    CURL* easy = curl_easy_init();
    CURLM* multi = curl_multi_init();
    if (!easy || !multi) {
        if (easy) curl_easy_cleanup(easy);
        if (multi) curl_multi_cleanup(multi);
        connError = "cannot start a transfer";
        finish = true;
        return;
    }

    // Must outlive the easy handle, which writes into it. An empty text at the end means libcurl
    // left no detail.
    char errorText[CURL_ERROR_SIZE] = {0};
    curl_slist* headers = nullptr;
    std::string anchorPem;
    std::string failure;

    internal::applyTransferDefaults(easy, request.timeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HttpAsynConnection::onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HttpAsynConnection::onData);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    if (!request.method.empty()) curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    if (request.hasBody) {
        curl_easy_setopt(easy, CURLOPT_POST, 1L);
        // The explicit size lets the body contain zero bytes. libcurl does not copy the POSTFIELDS
        // data, so request.body must stay unchanged until the transfer ends.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.data());
    }
    for (const std::string& line : request.headerLines) {
        // A failed append returns null and leaves the old list intact; the separate pointer keeps
        // that list reachable for freeing.
        curl_slist* grown = curl_slist_append(headers, line.c_str());
        if (!grown) {
            failure = "out of memory";
            break;
        }
        headers = grown;
    }
    if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    if (!request.cookie.empty()) curl_easy_setopt(easy, CURLOPT_COOKIE, request.cookie.c_str());
    // An empty file name turns on cookie parsing without reading any file.
    if (request.collectCookies) curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");
    if (!sslFile.empty()) {
        std::string reason;
        if (internal::loadDerCertificateAsPem(sslFile, &anchorPem, &reason)) {
            curl_blob blob;
            blob.data = &anchorPem[0];
            blob.len = anchorPem.size();
            blob.flags = CURL_BLOB_COPY;
            // The certificate is the only anchor: the system store is not consulted.
            curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
            curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
            curl_easy_setopt(easy, CURLOPT_CAINFO_BLOB, &blob);
        } else {
            // Setting failure skips the transfer, so an unreadable certificate never falls back to
            // the system store.
            failure = "the server cannot be trusted: " + reason;
        }
    }

    CURLcode result = CURLE_OK;
    bool cancelled = false;
    if (failure.empty()) {
        curl_multi_add_handle(multi, easy);
        internal::TransferWatch watch(request.limits, request.timeoutSeconds,
                                      internal::TransferWatch::Clock::now());
        int running = 1;
        bool done = false;
        // Each pass checks for cancellation, moves data, looks for completion, then checks limits
        // and ticks.
        while (!done) {
            if (cancel && cancel->load()) {
                cancelled = true;
                break;
            }
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                failure = "transfer error";
                break;
            }
            int queued = 0;
            while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
                if (message->msg == CURLMSG_DONE) {
                    result = message->data.result;
                    done = true;
                }
            }
            // Leaves before the limit check, so a transfer that has just completed is not reported
            // as a limit failure.
            if (done) break;
            failure = watch.check(_received, internal::TransferWatch::Clock::now());
            if (!failure.empty()) break;
            if (onTick) onTick();
            // Waits for network activity at most 100 ms, which bounds how long a cancellation goes
            // unnoticed here.
            if (running) curl_multi_poll(multi, nullptr, 0, 100, nullptr);
        }
        curl_multi_remove_handle(multi, easy);
    }

    if (cancelled) {
        connError = "cancelled";
    } else if (!failure.empty()) {
        connError = failure;
    } else if (result != CURLE_OK) {
        // A callback that refused data shows up as a generic libcurl write error; the flag
        // recovers the real reason.
        if (_tooLarge) {
            connError = "the response is too large";
        } else {
            connError = errorText[0] ? errorText : curl_easy_strerror(result);
        }
    } else {
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        responseCode = code;
        statusString = code == 200 ? "OK" : internal::statusText(code);
        // A 404 still counts as a completed transfer: responseError is set, connError stays empty,
        // and headers and body are kept.
        if (code < 200 || code >= 300) responseError = "Bad HTTP Response Code";
        if (request.collectCookies) {
            curl_slist* cookies = nullptr;
            // Has to run before the easy handle is cleaned up. The returned list belongs to the
            // caller.
            if (curl_easy_getinfo(easy, CURLINFO_COOKIELIST, &cookies) == CURLE_OK) {
                for (curl_slist* item = cookies; item; item = item->next)
                    receivedCookies.emplace_back(item->data);
                curl_slist_free_all(cookies);
            }
        }
    }
    // Drops whatever arrived before the failure, so a partial body cannot pass for a full one.
    if (!connError.empty()) {
        responseHeader.clear();
        responseData.clear();
    }

    // libcurl uses the header list without copying it, so it is freed only once the transfer is
    // over.
    curl_slist_free_all(headers);
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    // Set last, after every result field has been filled in.
    finish = true;
}

} // namespace network
} // namespace engine
