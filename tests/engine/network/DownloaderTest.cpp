/*
 * Runs a downloader against a loopback HTTP server and checks what its callbacks report, what
 * lands on disk and which range headers it sends. Most tests build a Recorder, which owns the
 * downloader and copies its reports into vectors, start tasks, and pump until enough finishes have
 * been recorded. File tasks are checked through three names: the destination, the destination plus
 * ".tmp" for partial data, and that plus ".resume" for the record that allows a later range
 * request. The server's gate and its held replies freeze a transfer at a known byte so that limits
 * and destruction can be tested midway. Two tests use DownloadTaskWrapper directly, without a
 * network.
 */
#include "engine/network/Downloader.h"

#include "engine/network/curl/DownloaderLinuxImpl.h"
#include "engine/platform/FileUtils.h"

#include "tests/support/FileText.h"
#include "tests/support/LoopbackServer.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using engine::network::Downloader;
using engine::network::DownloaderHints;
using engine::network::DownloadTask;
using engine::network::DownloadTaskWrapper;
using engine::network::TransferDataToBuffer;
using testnet::LoopbackServer;
using testnet::Reply;
using testnet::Request;

namespace {

// Makes a body in which a lost, repeated or swapped piece shows up in a plain comparison. Stepping
// by 7 visits all 26 letters, and i / 251 shifts the run every 251 bytes, so the text repeats
// after 26 * 251 = 6526 bytes instead of 26. For example, index 1 gives 'h', and index 251 gives
// (1757 + 1) % 26 = 16, which is 'q'.
std::string pattern(size_t size) {
    std::string text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>('a' + (i * 7 + i / 251) % 26);
    return text;
}

// Replaces the whole file, so each case starts from known content, and keeps bytes such as \x01
// unchanged. The stream closes on return, so the text is written out before a downloader looks at
// the file.
void writeFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

// Uses lstat so that a symbolic link counts as existing even when its target is gone; a leftover
// link would therefore be noticed too.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

// One progress report. The meaning of received depends on the task: for a data task it is the
// bytes still held and not yet taken, while for a file task it is the step since the last report,
// so the steps add up to the file size.
struct Progress {
    std::string url;
    int64_t received;
    int64_t total;
    int64_t expected;
};

// One finish report. The callback gets references, so text and data are copied here and can be
// checked after the task, or even the downloader, is gone.
struct Finish {
    std::string url;
    std::string storagePath;
    int code;
    int internalCode;
    std::string text;
    std::string data;
};

// A downloader whose reports are recorded.
struct Recorder {
    // Both callbacks capture this, so a Recorder has to stay where it was built. An empty folder
    // leaves the downloader's own default in place.
    explicit Recorder(const DownloaderHints& hints = DownloaderHints(),
                      const std::string& folder = std::string())
        : downloader(new Downloader(hints)) {
        if (!folder.empty()) downloader->setWritableFolder(folder);
        downloader->onTaskProgress = [this](const DownloadTask& task, int64_t received, int64_t total,
                                            int64_t expected, TransferDataToBuffer& transfer) {
            progress.push_back({task.requestURL, received, total, expected});
            // With takeEachTime at 0 nothing is taken, and the whole body arrives in the finish
            // report instead.
            if (takeEachTime > 0) {
                std::vector<unsigned char> buffer(takeEachTime);
                // The transfer hands out what fits and returns the count, which may be less than
                // the buffer, so just n bytes are appended.
                const int64_t n = transfer(buffer.data(), static_cast<int64_t>(buffer.size()));
                taken.append(reinterpret_cast<const char*>(buffer.data()), static_cast<size_t>(n));
            }
        };
        downloader->onTaskFinish = [this](const DownloadTask& task, int code, int internalCode,
                                          const std::string& text, std::vector<unsigned char>& data) {
            finishes.push_back({task.requestURL, task.storagePath, code, internalCode, text,
                                std::string(data.begin(), data.end())});
        };
    }

    // The count is the total recorded since construction, not a number of further finishes.
    bool waitFor(size_t count, double seconds = 10.0) {
        return testnet::pumpUntil([this, count] { return finishes.size() >= count; }, seconds);
    }

    // Held by pointer so that a test can destroy the downloader early with reset() and still read
    // the reports below.
    std::unique_ptr<Downloader> downloader;
    std::vector<Progress> progress;
    std::vector<Finish> finishes;
    // Bytes to ask for at each progress report; 0 leaves them with the downloader.
    size_t takeEachTime = 0;
    // The bytes taken during progress, in the order they came; together with the data of the
    // finish report they must rebuild the body.
    std::string taken;
};

// Serves `content` with an entity tag, honouring a range request when its
// If-Range matches the current tag.
LoopbackServer::Handler rangedHandler(const std::string& content, const std::string& etag) {
    // Content and tag are captured by value, so the handler stays valid after the arguments are
    // gone.
    return [content, etag](const Request& request) {
        Reply reply;
        reply.headers = {{"ETag", etag}};
        const std::string range = request.header("Range");
        // A range is honoured just when the client's tag is the current one. Otherwise the full
        // body goes out with the default status, which is how a client learns that its partial
        // file is stale.
        if (range.rfind("bytes=", 0) == 0 && request.header("If-Range") == etag) {
            // Skipping the six characters of "bytes=" leaves "1000-", and stoul stops at the dash,
            // giving 1000. An end position in the request would be ignored.
            const size_t from = std::stoul(range.substr(6));
            reply.status = 206;
            reply.reason = "Partial Content";
            // The last position is inclusive, hence the minus one: resuming a 51200-byte body at
            // 1000 answers "bytes 1000-51199/51200".
            reply.headers.push_back({"Content-Range", "bytes " + std::to_string(from) + "-" +
                                                          std::to_string(content.size() - 1) + "/" +
                                                          std::to_string(content.size())});
            reply.body = content.substr(from);
        } else {
            reply.body = content;
        }
        return reply;
    };
}

// Builds the text of a resume record. It serves both as input for resuming and as the exact text
// expected on disk, so the order of the lines and the empty last-modified value matter.
std::string recordText(const std::string& url, size_t size, const std::string& etag) {
    return "engine-download-resume 1\nurl " + url + "\nsize " + std::to_string(size) + "\netag " + etag +
           "\nlast-modified \n";
}

} // namespace

TEST(DownloadTaskWrapper, TransfersWholeChunksOldestFirst) {
    DownloadTaskWrapper wrapper(std::make_shared<DownloadTask>("http://127.0.0.1/", ""));
    wrapper.addData({'a', 'b', 'c'});
    wrapper.addData({'d', 'e'});
    wrapper.addData({'f', 'g', 'h', 'i'});
    EXPECT_EQ(wrapper.bytesReceived(), 9);
    EXPECT_EQ(wrapper.totalBytesReceived(), 9);

    char buffer[16] = {0};
    // The oldest chunk has 3 bytes and chunks are not split, so a 2-byte buffer gets nothing and
    // the chunk stays queued.
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 2), 0);
    EXPECT_EQ(wrapper.transferDataToBuffer(nullptr, 16), 0);
    // The first two chunks make 3 + 2 = 5 bytes; adding the third would need 9, so copying stops
    // with 2 bytes of room unused.
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 7), 5);
    EXPECT_EQ(std::string(buffer, 5), "abcde");
    // Taking data lowers the bytes held, 9 - 5 = 4, but not the running total, which counts
    // everything that was ever added.
    EXPECT_EQ(wrapper.bytesReceived(), 4);
    EXPECT_EQ(wrapper.totalBytesReceived(), 9);
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 16), 4);
    EXPECT_EQ(std::string(buffer, 4), "fghi");
    EXPECT_EQ(wrapper.bytesReceived(), 0);
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 16), 0);
}

TEST(Downloader, DataTaskReportsProgressAndFinishesWithTheBody) {
    const std::string content = pattern(300 * 1024);
    LoopbackServer server([&content](const Request&) {
        Reply reply;
        reply.body = content;
        return reply;
    });
    Recorder recorder;
    auto task = recorder.downloader->createDownloadDataTask(server.url("/data"));
    // An empty storage path is what tells a data task from a file task.
    EXPECT_TRUE(task->storagePath.empty());
    ASSERT_TRUE(recorder.waitFor(1));
    const Finish& finish = recorder.finishes[0];
    EXPECT_EQ(finish.code, Downloader::ERROR_NO_ERROR);
    EXPECT_EQ(finish.data, content);
    ASSERT_FALSE(recorder.progress.empty());
    int64_t last = 0;
    for (const Progress& p : recorder.progress) {
        // The total has to grow strictly, so a report without new bytes would fail here.
        EXPECT_GT(p.total, last);
        EXPECT_EQ(p.received, p.total); // nothing taken, everything held
        EXPECT_EQ(p.expected, static_cast<int64_t>(content.size()));
        last = p.total;
    }
    EXPECT_EQ(last, static_cast<int64_t>(content.size()));
}

TEST(Downloader, BytesTakenDuringProgressAreNotDeliveredAgain) {
    const std::string content = pattern(200 * 1024);
    LoopbackServer server([&content](const Request&) {
        Reply reply;
        reply.body = content;
        return reply;
    });
    Recorder recorder;
    // Less than the 200 KiB body, so it may take several reports to drain it, and whatever is left
    // has to come with the finish.
    recorder.takeEachTime = 64 * 1024;
    recorder.downloader->createDownloadDataTask(server.url("/data"));
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.finishes[0].code, Downloader::ERROR_NO_ERROR);
    EXPECT_FALSE(recorder.taken.empty());
    // Equality rules out both a byte delivered twice and a byte lost between the last progress
    // report and the finish.
    EXPECT_EQ(recorder.taken + recorder.finishes[0].data, content);
}

TEST(Downloader, NoMoreThanTheTaskLimitRunAtOnce) {
    // The handler is needed to construct the server, so it reaches the server through this
    // pointer. It is set before the first task is created, so no request can find it null.
    LoopbackServer* self = nullptr;
    LoopbackServer server([&self](const Request& request) {
        // Each request waits here until the gate opens, which keeps the running transfers busy
        // while the limit is checked.
        self->waitGate();
        Reply reply;
        reply.body = "body of " + request.target;
        return reply;
    });
    self = &server;
    DownloaderHints hints;
    hints.countOfMaxProcessingTasks = 2;
    Recorder recorder(hints);
    recorder.downloader->createDownloadDataTask(server.url("/1"));
    recorder.downloader->createDownloadDataTask(server.url("/2"));
    recorder.downloader->createDownloadDataTask(server.url("/3"));
    recorder.downloader->createDownloadDataTask(server.url("/4"));
    ASSERT_TRUE(testnet::pumpUntil([&server] { return server.busy() == 2; }));
    // Two busy requests alone do not prove the limit; the extra time gives a third connection the
    // chance to show up.
    testnet::pumpFor(0.2);
    EXPECT_EQ(server.connectionsAccepted(), 2);
    EXPECT_TRUE(recorder.finishes.empty());

    server.openGate();
    ASSERT_TRUE(recorder.waitFor(4));
    EXPECT_EQ(server.maxBusy(), 2);
    // One connection for each task: the four requests do not share any.
    EXPECT_EQ(server.connectionsAccepted(), 4);
    std::vector<std::string> targets;
    for (const auto& r : server.requests())
        targets.push_back(r.target);
    // The first two made ran first; the waiting ones came after.
    std::sort(targets.begin(), targets.begin() + 2);
    // Two transfers run side by side, so the order within a pair is not fixed. Sorting each half
    // separately still fails if "/3" or "/4" got ahead of "/1" or "/2".
    std::sort(targets.begin() + 2, targets.end());
    EXPECT_EQ(targets, (std::vector<std::string>{"/1", "/2", "/3", "/4"}));
    for (const Finish& f : recorder.finishes) {
        EXPECT_EQ(f.code, Downloader::ERROR_NO_ERROR);
        // Cuts the target, such as "/3", out of the URL, so a body delivered to the wrong task is
        // caught whatever the finishing order.
        EXPECT_EQ(f.data, "body of " + f.url.substr(f.url.rfind('/')));
    }
}

TEST(Downloader, FileTaskWritesInsideTheWritableFolderWithProgress) {
    testnet::TempFolder folder;
    const std::string content = pattern(150 * 1024);
    LoopbackServer server([&content](const Request&) {
        Reply reply;
        reply.body = content;
        return reply;
    });
    Recorder recorder(DownloaderHints(), folder.path());
    EXPECT_EQ(recorder.downloader->getWritableFolder(), folder.path());
    // Four spellings that stay within the folder: relative, absolute, a file URL and one with dot
    // segments, where "./dot/./x.bin" ends up as "dot/x.bin". The subfolders do not exist
    // beforehand, so the downloader has to create them.
    const std::string paths[] = {"sub/dir/relative.bin", folder.path() + "/absolute.bin",
                                 "file://" + folder.path() + "/as-url.bin", "./dot/./x.bin"};
    for (const std::string& path : paths)
        recorder.downloader->createDownloadFileTask(server.url("/f"), path);
    ASSERT_TRUE(recorder.waitFor(std::size(paths)));
    for (const Finish& f : recorder.finishes)
        EXPECT_EQ(f.code, Downloader::ERROR_NO_ERROR) << f.text;
    for (const char* name : {"/sub/dir/relative.bin", "/absolute.bin", "/as-url.bin", "/dot/x.bin"}) {
        const std::string path = folder.path() + name;
        EXPECT_EQ(testsupport::readFileText(path), content) << name;
        // After success neither the partial file nor its resume record may remain.
        EXPECT_FALSE(exists(path + ".tmp")) << name;
        EXPECT_FALSE(exists(path + ".tmp.resume")) << name;
    }

    // Progress of one file: steps add up to the total on disk, out of the expected size.
    int64_t sum = 0;
    int64_t lastTotal = 0;
    size_t reports = 0;
    // Reports of the four tasks are mixed in this list. The steps sum to 4 * 153600 = 614400,
    // whereas the total counts one file and peaks at 153600.
    for (const Progress& p : recorder.progress) {
        EXPECT_EQ(p.expected, static_cast<int64_t>(content.size()));
        sum += p.received;
        lastTotal = std::max(lastTotal, p.total);
        ++reports;
    }
    EXPECT_GT(reports, 0u);
    EXPECT_EQ(sum, static_cast<int64_t>(content.size() * std::size(paths)));
    EXPECT_EQ(lastTotal, static_cast<int64_t>(content.size()));
}

TEST(Downloader, FailuresReportTheirCodeAndKeepThePreviousFile) {
    testnet::TempFolder folder;
    testnet::TempFolder outside;
    // A link inside the folder that points out of it: "link/through.bin" looks harmless as text,
    // so the refusal depends on resolving the link.
    ASSERT_EQ(::symlink(outside.path().c_str(), (folder.path() + "/link").c_str()), 0);
    LoopbackServer server([](const Request& request) {
        Reply reply;
        if (request.target == "/missing") {
            reply.status = 404;
            reply.reason = "Not Found";
            reply.body = "error page";
        } else if (request.target == "/cut") {
            // Promises 5000 bytes but sends 13 and closes, so the transfer breaks after the status
            // was already accepted.
            reply.raw = "HTTP/1.1 200 OK\r\nContent-Length: 5000\r\nConnection: close\r\n\r\nonly a little";
        } else {
            reply.body = "fine";
        }
        return reply;
    });
    const std::string refused = "http://127.0.0.1:" + std::to_string(testnet::refusedPort()) + "/";

    struct Case {
        std::string url;
        std::string path; // empty: a data task
        int code;
        // Must occur in the error text. An empty string is found in any text, so those rows check
        // the codes alone.
        const char* textPart;
    };
    // Paths that leave the folder, name no file or need a file as a folder report a file error.
    // Bad statuses, broken transfers and schemes other than http and https report an internal one.
    // "keep.bin/inside" fails because keep.bin is a regular file in every round.
    const Case cases[] = {
        {server.url("/missing"), "keep.bin", Downloader::ERROR_IMPL_INTERNAL, "with status code (404)"},
        {server.url("/missing"), "", Downloader::ERROR_IMPL_INTERNAL, "with status code (404)"},
        {refused, "keep.bin", Downloader::ERROR_IMPL_INTERNAL, ""},
        {server.url("/cut"), "keep.bin", Downloader::ERROR_IMPL_INTERNAL, ""},
        {server.url("/ok"), "../escape.bin", Downloader::ERROR_FILE_OP_FAILED, "leaves the writable folder"},
        {server.url("/ok"), "sub/../../escape.bin", Downloader::ERROR_FILE_OP_FAILED,
         "leaves the writable folder"},
        {server.url("/ok"), outside.path() + "/abs.bin", Downloader::ERROR_FILE_OP_FAILED,
         "leaves the writable"},
        {server.url("/ok"), "link/through.bin", Downloader::ERROR_FILE_OP_FAILED,
         "leaves the writable folder"},
        {server.url("/ok"), "keep.bin/", Downloader::ERROR_FILE_OP_FAILED, "names no file"},
        {server.url("/ok"), "keep.bin/inside", Downloader::ERROR_FILE_OP_FAILED, "cannot create the folder"},
        {"ftp://127.0.0.1/x", "keep.bin", Downloader::ERROR_IMPL_INTERNAL, "only http and https"},
        {"file:///etc/passwd", "", Downloader::ERROR_IMPL_INTERNAL, "only http and https"},
    };
    const std::string keep = folder.path() + "/keep.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url + " -> " + c.path);
        // Written anew for each case, so the later check proves that this very task left the old
        // file alone.
        writeFile(keep, "previous");
        Recorder recorder(DownloaderHints(), folder.path());
        if (c.path.empty()) {
            recorder.downloader->createDownloadDataTask(c.url);
        } else {
            recorder.downloader->createDownloadFileTask(c.url, c.path);
        }
        ASSERT_TRUE(recorder.waitFor(1));
        const Finish& f = recorder.finishes[0];
        EXPECT_EQ(f.code, c.code);
        EXPECT_NE(f.text.find(c.textPart), std::string::npos) << f.text;
        EXPECT_TRUE(f.data.empty());
        EXPECT_EQ(testsupport::readFileText(keep), "previous");
        // Holds for the cut transfer too: its reply carries no entity tag, so the partial data is
        // not kept for resuming.
        EXPECT_FALSE(exists(keep + ".tmp"));
        // Just the cut transfer delivers usable body bytes before failing. The text of the 404
        // page in particular must not be reported as progress.
        EXPECT_TRUE(recorder.progress.empty() || c.url.find("/cut") != std::string::npos);
    }
    EXPECT_FALSE(exists(outside.path() + "/abs.bin"));
    EXPECT_FALSE(exists(outside.path() + "/through.bin"));
    EXPECT_FALSE(exists(folder.path() + "/../escape.bin"));
}

TEST(Downloader, RefusedConnectionCarriesTheTransportCode) {
    testnet::TempFolder folder;
    Recorder recorder(DownloaderHints(), folder.path());
    recorder.downloader->createDownloadFileTask(
        "http://127.0.0.1:" + std::to_string(testnet::refusedPort()) + "/", "x.bin");
    ASSERT_TRUE(recorder.waitFor(1));
    EXPECT_EQ(recorder.finishes[0].code, Downloader::ERROR_IMPL_INTERNAL);
    // The general code says that the transfer failed; the internal code passes on curl's own
    // result, so a caller can tell a refused connection from other failures.
    EXPECT_EQ(recorder.finishes[0].internalCode, static_cast<int>(CURLE_COULDNT_CONNECT));
    EXPECT_FALSE(recorder.finishes[0].text.empty());
}

TEST(Downloader, FileTasksDefaultToTheWritableFolderOfTheFileUtilities) {
    testnet::TempFolder folder;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the string that getenv returned. Afterwards the
    // old pointer serves just to tell whether the variable was set.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", folder.path().c_str(), 1);
    // Drops the current instance so that the next use works out its folder from the changed
    // variable.
    engine::FileUtils::destroyInstance();
    LoopbackServer server([](const Request&) {
        Reply reply;
        reply.body = "default folder";
        return reply;
    });
    {
        Recorder recorder;
        const std::string writable = recorder.downloader->getWritableFolder();
        // rfind with position 0 matches at the start or not at all, so this is a prefix test; the
        // slash keeps a sibling folder with a longer name from passing.
        EXPECT_EQ(writable.rfind(folder.path() + "/", 0), 0u) << writable;
        recorder.downloader->createDownloadFileTask(server.url("/d"), "fromdefault.bin");
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_EQ(recorder.finishes[0].code, Downloader::ERROR_NO_ERROR) << recorder.finishes[0].text;
        EXPECT_EQ(testsupport::readFileText(writable + "/fromdefault.bin"), "default folder");
    }
    {
        // A relative writable folder is not rejected up front; the file task created with it fails
        // with a file error.
        Recorder recorder(DownloaderHints(), "not/absolute");
        recorder.downloader->createDownloadFileTask(server.url("/d"), "x.bin");
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_EQ(recorder.finishes[0].code, Downloader::ERROR_FILE_OP_FAILED);
    }
    // Repeated here so that later tests do not inherit a path inside the temporary folder, which
    // is about to go away.
    engine::FileUtils::destroyInstance();
    if (previous) {
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_DATA_HOME");
    }
}

TEST(Downloader, ResumesFromItsRecordWithARangeRequest) {
    testnet::TempFolder folder;
    const std::string content = pattern(50 * 1024);
    const std::string etag = "\"v1\"";

    struct Case {
        const char* name;
        std::string record; // written beside the partial file; empty: none
        std::string partial;
        // Whether the downloader should trust the record enough to ask for a range; if not, it has
        // to fetch the whole file.
        bool expectRange;
    };
    LoopbackServer server(rangedHandler(content, etag));
    const std::string url = server.url("/file");
    // A record counts when its URL matches, its size is covered by the partial file and its tag is
    // strong, since If-Range does not accept weak tags. With 1004 bytes on disk and 1000 recorded,
    // the request starts at 1000 and the 4 extra bytes must vanish. With an old tag the range is
    // still asked for, but the server sends the full body, which must replace the partial data.
    const Case cases[] = {
        {"matching record", recordText(url, 1000, etag), content.substr(0, 1000), true},
        {"partial longer than recorded", recordText(url, 1000, etag), content.substr(0, 1000) + "junk", true},
        {"changed on the server", recordText(url, 1000, "\"old\""), content.substr(0, 1000), true},
        {"record for another URL", recordText(url + "?other", 1000, etag), content.substr(0, 1000), false},
        {"record larger than the partial", recordText(url, 5000, etag), content.substr(0, 1000), false},
        {"weak tag only", recordText(url, 1000, "W/\"v1\""), content.substr(0, 1000), false},
        {"garbage record", "not a record at all\n\x01\x02", content.substr(0, 1000), false},
        {"no record", "", content.substr(0, 1000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dest = folder.path() + "/resume.bin";
        writeFile(dest, "previous");
        writeFile(dest + ".tmp", c.partial);
        ::unlink((dest + ".tmp.resume").c_str());
        if (!c.record.empty()) writeFile(dest + ".tmp.resume", c.record);
        // Taken before the task starts, so the check below shows that one request was enough,
        // without a second try after an unusable record.
        const size_t before = server.requestCount();

        Recorder recorder(DownloaderHints(), folder.path());
        recorder.downloader->createDownloadFileTask(url, "resume.bin");
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_EQ(recorder.finishes[0].code, Downloader::ERROR_NO_ERROR) << recorder.finishes[0].text;
        EXPECT_EQ(testsupport::readFileText(dest), content);
        EXPECT_FALSE(exists(dest + ".tmp"));
        EXPECT_FALSE(exists(dest + ".tmp.resume"));

        ASSERT_EQ(server.requestCount(), before + 1);
        const Request request = server.requests().back();
        EXPECT_EQ(request.hasHeader("Range"), c.expectRange);
        if (c.expectRange) {
            EXPECT_EQ(request.header("Range"), "bytes=1000-");
            EXPECT_FALSE(request.header("If-Range").empty());
        }
        ASSERT_FALSE(recorder.progress.empty());
        // Bytes already on disk count as well: a task resumed at 1000 still ends at 51200 of
        // 51200, not at the 50200 it fetched.
        EXPECT_EQ(recorder.progress.back().total, static_cast<int64_t>(content.size()));
        EXPECT_EQ(recorder.progress.back().expected, static_cast<int64_t>(content.size()));
    }
}

TEST(Downloader, ARecordOutlivesATransportFailureButNotARefusedRange) {
    testnet::TempFolder folder;
    const std::string content = pattern(5000);
    const std::string etag = "\"v1\"";
    LoopbackServer server([&content, &etag](const Request& request) {
        Reply reply;
        if (request.target == "/cut") {
            // Announces bytes 1000 to 4999, 4000 in all, but sends 500 and closes. The range was
            // accepted, so the record is still good for another try.
            reply.raw = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 1000-4999/5000\r\n"
                        "Content-Length: 4000\r\nETag: " +
                        etag + "\r\nConnection: close\r\n\r\n" + content.substr(1000, 500);
        } else {
            // The server refuses the range itself, so keeping the record would repeat the same
            // failing request; both files have to go.
            reply.status = 416;
            reply.reason = "Range Not Satisfiable";
        }
        return reply;
    });
    struct Case {
        const char* path;
        bool keeps;
    };
    for (const Case& c : {Case{"/cut", true}, Case{"/refuse", false}}) {
        SCOPED_TRACE(c.path);
        const std::string dest = folder.path() + "/r.bin";
        const std::string url = server.url(c.path);
        writeFile(dest + ".tmp", content.substr(0, 1000));
        writeFile(dest + ".tmp.resume", recordText(url, 1000, etag));
        Recorder recorder(DownloaderHints(), folder.path());
        recorder.downloader->createDownloadFileTask(url, "r.bin");
        ASSERT_TRUE(recorder.waitFor(1));
        EXPECT_EQ(recorder.finishes[0].code, Downloader::ERROR_IMPL_INTERNAL);
        EXPECT_EQ(server.requests().back().header("Range"), "bytes=1000-");
        EXPECT_FALSE(exists(dest));
        EXPECT_EQ(exists(dest + ".tmp"), c.keeps);
        EXPECT_EQ(exists(dest + ".tmp.resume"), c.keeps);
        if (c.keeps) {
            // Some of the 500 new bytes may have been appended, so just the first 1000 are
            // compared, while the record must still state 1000.
            EXPECT_EQ(testsupport::readFileText(dest + ".tmp").substr(0, 1000), content.substr(0, 1000));
            EXPECT_EQ(testsupport::readFileText(dest + ".tmp.resume"), recordText(url, 1000, etag));
        }
    }
}

TEST(Downloader, DestroyMidTransferKeepsAResumableRecord) {
    testnet::TempFolder folder;
    const std::string content = pattern(8000);
    const std::string etag = "\"abc\"";
    auto ranged = rangedHandler(content, etag);
    LoopbackServer server([&ranged](const Request& request) {
        Reply reply = ranged(request);
        // The first request gets 3000 bytes and then stalls until the gate opens. The resuming
        // request has a Range header and is not held.
        if (!request.hasHeader("Range")) reply.holdAfter = 3000;
        return reply;
    });
    const std::string url = server.url("/big");
    const std::string dest = folder.path() + "/big.bin";
    {
        Recorder recorder(DownloaderHints(), folder.path());
        recorder.downloader->createDownloadFileTask(url, "big.bin");
        // Waiting for exactly 3000 makes the later checks of the partial file and the record
        // exact, since the server sends nothing beyond that point.
        ASSERT_TRUE(testnet::pumpUntil(
            [&recorder] { return !recorder.progress.empty() && recorder.progress.back().total == 3000; }));
        recorder.downloader.reset();
        // Gives a late callback the chance to appear; destroying the downloader must not report
        // the task as finished.
        testnet::pumpFor(0.05);
        EXPECT_TRUE(recorder.finishes.empty());
    }
    EXPECT_EQ(testsupport::readFileText(dest + ".tmp"), content.substr(0, 3000));
    EXPECT_EQ(testsupport::readFileText(dest + ".tmp.resume"), recordText(url, 3000, etag));
    struct stat info;
    ASSERT_EQ(::stat((dest + ".tmp.resume").c_str(), &info), 0);
    // The record may be read and written by its owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_FALSE(exists(dest));

    // Frees the first reply, which is still stalled at 3000 bytes.
    server.openGate();
    Recorder again(DownloaderHints(), folder.path());
    again.downloader->createDownloadFileTask(url, "big.bin");
    ASSERT_TRUE(again.waitFor(1));
    EXPECT_EQ(again.finishes[0].code, Downloader::ERROR_NO_ERROR);
    EXPECT_EQ(testsupport::readFileText(dest), content);
    // The second downloader knows the offset just from the files left by the first, so this shows
    // that the record alone is enough to go on.
    EXPECT_EQ(server.requests().back().header("Range"), "bytes=3000-");
    EXPECT_FALSE(exists(dest + ".tmp"));
    EXPECT_FALSE(exists(dest + ".tmp.resume"));
}

TEST(Downloader, DestroyWithoutAValidatorOrSuffixLeavesNoPartialFile) {
    testnet::TempFolder folder;
    const std::string content = pattern(8000);
    LoopbackServer server([&content](const Request&) {
        Reply reply;
        reply.body = content;
        // Stalls at 2000 bytes with no entity tag. Without a validator a later range request could
        // not be checked against the file on the server, so nothing is worth keeping.
        reply.holdAfter = 2000;
        return reply;
    });
    for (const char* suffix : {".tmp", ""}) {
        SCOPED_TRACE(suffix);
        DownloaderHints hints;
        hints.tempFileNameSuffix = suffix;
        const std::string dest = folder.path() + "/plain.bin";
        writeFile(dest, "previous");
        Recorder recorder(hints, folder.path());
        recorder.downloader->createDownloadFileTask(server.url("/plain"), "plain.bin");
        // Destroying before any byte had arrived would prove little, so the test waits for the
        // first report.
        ASSERT_TRUE(testnet::pumpUntil([&recorder] { return !recorder.progress.empty(); }));
        recorder.downloader.reset();
        EXPECT_EQ(testsupport::readFileText(dest), "previous");
        EXPECT_FALSE(exists(dest + ".tmp"));
        EXPECT_FALSE(exists(dest + ".tmp.resume"));
        EXPECT_FALSE(exists(dest + ".part"));
    }
    // The gate stays open once opened, so this has to come after both rounds; earlier, the second
    // transfer could have run to its end.
    server.openGate();
}

TEST(Downloader, AFinishCallbackMayDestroyTheDownloader) {
    LoopbackServer server([](const Request&) {
        Reply reply;
        reply.body = "x";
        return reply;
    });
    DownloaderHints hints;
    // With one slot "/b" is still waiting when "/a" finishes, so the callback destroys a
    // downloader that has work queued.
    hints.countOfMaxProcessingTasks = 1;
    Recorder recorder(hints);
    int finishes = 0;
    // Replaces the recorder's own callback, so finishes are counted in the local variable and not
    // in recorder.finishes.
    recorder.downloader->onTaskFinish = [&](const DownloadTask&, int, int, const std::string&,
                                            std::vector<unsigned char>&) {
        ++finishes;
        // Destroys the downloader from inside its own callback. It is the last statement, so
        // nothing captured is used after the callback object may be gone.
        recorder.downloader.reset();
    };
    recorder.downloader->createDownloadDataTask(server.url("/a"));
    recorder.downloader->createDownloadDataTask(server.url("/b"));
    ASSERT_TRUE(testnet::pumpUntil([&finishes] { return finishes == 1; }));
    // Time for a wrongly started "/b" to report, which would raise the count to 2.
    testnet::pumpFor(0.1);
    EXPECT_EQ(finishes, 1);
    EXPECT_EQ(recorder.downloader, nullptr);
}

namespace {

// The limit for both kinds of task, 65536 bytes. A body of exactly this size still passes; one
// byte more fails.
constexpr int64_t kSmallCap = 64 * 1024;

// Answers "/fit", "/over" and "/over-unsized" (no length: it runs until the
// connection closes) with bodies at and one past kSmallCap, and "/huge"
// with a declared length no disk holds, followed by a few bytes.
LoopbackServer::Handler sizedHandler() {
    return [](const Request& request) {
        Reply reply;
        if (request.target == "/fit") {
            reply.body = pattern(kSmallCap);
        } else if (request.target == "/over") {
            reply.body = pattern(kSmallCap + 1);
        } else if (request.target == "/over-unsized") {
            // With no declared length the excess cannot be known from the headers, so the limit
            // has to be enforced by counting what arrives.
            reply.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + pattern(kSmallCap + 1);
        } else if (request.target == "/huge") {
            reply.raw = "HTTP/1.1 200 OK\r\nContent-Length: 900000000000000000\r\nConnection: close\r\n\r\n" +
                        pattern(1000);
        }
        return reply;
    };
}

} // namespace

TEST(Downloader, TasksPastTheirSizeLimitFailAndLeaveNothingBehind) {
    testnet::TempFolder folder;
    LoopbackServer server(sizedHandler());
    DownloaderHints hints;
    hints.maxDataBytes = kSmallCap;
    hints.maxFileBytes = kSmallCap;
    DownloaderHints unlimited;
    unlimited.maxFileBytes = INT64_MAX; // the free space is the only limit left

    struct Case {
        const char* target;
        bool file;
        // Points at one of the two hint sets above, which outlive the table.
        const DownloaderHints* hints;
        bool fits;
    };
    const Case cases[] = {
        {"/fit", false, &hints, true},           {"/over", false, &hints, false},
        {"/over-unsized", false, &hints, false}, {"/fit", true, &hints, true},
        {"/over", true, &hints, false},          {"/over-unsized", true, &hints, false},
        {"/huge", true, &unlimited, false},
    };
    const std::string destination = folder.path() + "/file.bin";
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.file ? " to a file" : " to memory"));
        writeFile(destination, "previous");
        Recorder recorder(*c.hints, folder.path());
        if (c.file)
            recorder.downloader->createDownloadFileTask(server.url(c.target), "file.bin");
        else
            recorder.downloader->createDownloadDataTask(server.url(c.target));
        ASSERT_TRUE(recorder.waitFor(1));
        const Finish& f = recorder.finishes[0];
        if (c.fits) {
            EXPECT_EQ(f.code, Downloader::ERROR_NO_ERROR) << f.text;
            EXPECT_EQ(c.file ? testsupport::readFileText(destination) : f.data, pattern(kSmallCap));
            continue;
        }
        EXPECT_EQ(f.code, Downloader::ERROR_IMPL_INTERNAL);
        // The code is the same whether the excess was declared, counted or caused by too little
        // free space.
        EXPECT_EQ(f.internalCode, static_cast<int>(CURLE_FILESIZE_EXCEEDED));
        EXPECT_NE(f.text.find("bytes allowed"), std::string::npos) << f.text;
        EXPECT_TRUE(f.data.empty());
        // The largest total reported must stay within the limit, so the byte that goes past it is
        // refused before it is reported as held.
        int64_t held = 0;
        for (const Progress& p : recorder.progress)
            held = std::max(held, p.total);
        EXPECT_LE(held, kSmallCap);
        EXPECT_EQ(testsupport::readFileText(destination), "previous");
        EXPECT_FALSE(exists(destination + ".tmp"));
        EXPECT_FALSE(exists(destination + ".tmp.resume"));
    }
}

TEST(Downloader, ATransferBelowTheSpeedFloorOrPastItsDeadlineFailsAndTheNextOneRuns) {
    testnet::TempFolder folder;
    LoopbackServer server(testnet::pacedReply);
    struct Case {
        const char* target;
        bool file;
        // Zero sets no deadline: the two drip cases use it and must fail for their speed instead.
        std::chrono::milliseconds deadline;
        const char* reason;
    };
    const Case cases[] = {
        {"/drip", false, std::chrono::milliseconds(0), "too slow"},
        {"/drip", true, std::chrono::milliseconds(0), "too slow"},
        {"/steady", false, std::chrono::milliseconds(500), "deadline"},
        {"/steady", true, std::chrono::milliseconds(500), "deadline"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.target) + (c.file ? " to a file" : " to memory"));
        DownloaderHints hints;
        // With one slot "/quick" cannot start until the slow task has ended. That fixes the order
        // of the two finishes and shows that a failed transfer gives its slot back.
        hints.countOfMaxProcessingTasks = 1;
        // A short window, so that the speed check can decide well within the 5 seconds allowed for
        // both tasks.
        hints.transferLimits.speedWindow = std::chrono::milliseconds(300);
        hints.transferLimits.deadline = c.deadline;
        Recorder recorder(hints, folder.path());
        if (c.file)
            recorder.downloader->createDownloadFileTask(server.url(c.target), "slow.bin");
        else
            recorder.downloader->createDownloadDataTask(server.url(c.target));
        recorder.downloader->createDownloadDataTask(server.url("/quick"));
        ASSERT_TRUE(recorder.waitFor(2, 5.0));
        const Finish& slow = recorder.finishes[0];
        EXPECT_EQ(slow.url, server.url(c.target));
        EXPECT_EQ(slow.code, Downloader::ERROR_IMPL_INTERNAL);
        EXPECT_EQ(slow.internalCode, static_cast<int>(CURLE_OPERATION_TIMEDOUT));
        EXPECT_NE(slow.text.find(c.reason), std::string::npos) << slow.text;
        EXPECT_FALSE(exists(folder.path() + "/slow.bin"));
        EXPECT_FALSE(exists(folder.path() + "/slow.bin.tmp"));
        EXPECT_EQ(recorder.finishes[1].code, Downloader::ERROR_NO_ERROR);
        EXPECT_EQ(recorder.finishes[1].data, "quick");
    }
}

TEST(DownloadTaskWrapper, HandsTheWholeBodyOverAndHoldsNothingAfterwards) {
    DownloadTaskWrapper wrapper(std::make_shared<DownloadTask>("http://127.0.0.1/", ""));
    // Room for all three chunks, 3 + 2 + 4; reserving must not count as received data.
    wrapper.reserve(9);
    wrapper.addData({'a', 'b', 'c'});
    wrapper.addData({'d', 'e'});
    char buffer[4];
    // The first chunk fits in 4 bytes but 3 + 2 = 5 does not, so "de" stays queued ahead of the
    // chunk added next.
    EXPECT_EQ(wrapper.transferDataToBuffer(buffer, 4), 3);
    wrapper.addData({'f', 'g', 'h', 'i'});
    // Joins what is left, "de" and "fghi", in order of arrival. The 3 bytes taken earlier are not
    // returned again, yet the running total stays at 9.
    const std::vector<unsigned char> all = wrapper.takeAll();
    EXPECT_EQ(std::string(all.begin(), all.end()), "defghi");
    EXPECT_EQ(wrapper.bytesReceived(), 0);
    EXPECT_EQ(wrapper.totalBytesReceived(), 9);
    // The first call emptied the queue, so a second one has nothing to hand over.
    EXPECT_TRUE(wrapper.takeAll().empty());
}
