/*
 * Exercises the callback forms of the file utilities against a scratch tree. An operation is
 * queued on the test's thread, runs on the pool's I/O worker, and hands its result to the callback
 * when a scheduler update runs on the main thread. Callbacks turn results into text in a log, so
 * tests can compare values and order together. Gates hold the worker where a test needs a known
 * state, and a journal keeps events that must be readable after the file utilities are gone. The
 * shutdown tests purge the director midway, so pointers taken before a purge must be fetched again
 * after it.
 */
#include "engine/director/Director.h"
#include "engine/foundation/AsyncTaskPool.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/posix/FileUtilsLinux.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/ThreadSync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace engine;
using testsupport::ScratchTree;
using namespace std::chrono_literals;

namespace {

using testsupport::Gate;
using testsupport::Journal;

// The text overloads turn a callback's result into log text, chosen by the result's type. A string
// literal would land in this one, because pointer to bool is a standard conversion and beats the
// one to std::string, so pass a real std::string.
std::string text(bool value) {
    return value ? "true" : "false";
}

// Works on its own copy and sorts it, because a folder listing has no set order. {"b", "a"}
// becomes "[a,b]" and an empty list "[]".
std::string text(std::vector<std::string> entries) {
    std::sort(entries.begin(), entries.end());
    std::string joined = "[";
    for (const std::string& entry : entries) {
        // A size of one means that only the bracket is there, so the first entry gets no comma.
        if (joined.size() > 1) joined += ",";
        joined += entry;
    }
    return joined + "]";
}

// Passes strings through so that record() can call text() for this result type as well.
std::string text(std::string value) {
    return value;
}

// Takes file sizes; a failure value of -1 stays visible as "-1".
std::string text(long value) {
    return std::to_string(value);
}

// Keeps a null result apart from a byte count: three bytes read as "3 bytes".
std::string text(const Data& value) {
    return value.isNull() ? "null" : std::to_string(value.getSize()) + " bytes";
}

// Reads the singleton pointer without creating an instance.
class InstancePeek : public FileUtilsLinux {
public:
    // getInstance() would make a new object when there is none, which would hide what the shutdown
    // tests look for. The pointer is reachable here through inheritance.
    static FileUtils* current() { return s_sharedFileUtils; }
};

// The platform's file utilities, installed as the singleton, that record where
// names are resolved and can hold a whole-file read on the worker.
class ProbeFileUtils : public FileUtilsLinux {
public:
    // One call to fullPathForFilename: the calling thread and the name as it was asked for, before
    // any resolution.
    struct Lookup {
        std::thread::id thread;
        std::string name;
    };

    // Replaces the current singleton, so a pointer taken earlier, such as the fixture's files,
    // must be reassigned to the result. The singleton then owns the probe, and destroying the
    // instance deletes it.
    static ProbeFileUtils* install(Journal* journal) {
        FileUtils::destroyInstance();
        auto* probe = new ProbeFileUtils(journal);
        probe->init();
        // The probe is published only once init() has run, and under the singleton's own mutex, so
        // a thread taking that mutex finds no half-built object.
        std::lock_guard<std::recursive_mutex> lock(instanceMutex());
        s_sharedFileUtils = probe;
        return probe;
    }

    // Journals the moment of destruction, so a test can compare it with the end of a held read.
    // The journal must therefore outlive this object.
    ~ProbeFileUtils() override {
        _alive = false;
        _journal->add("destroyed");
    }

    // Records the call, then resolves as the platform class does. Both the main thread and the
    // worker may come through here.
    std::string fullPathForFilename(const std::string& filename) const override {
        {
            // The inner block releases the lock before the real lookup, so a slow lookup does not
            // hold up lookups() or another thread's record.
            std::lock_guard<std::mutex> lock(_lookupMutex);
            _lookups.push_back({std::this_thread::get_id(), filename});
        }
        return FileUtilsLinux::fullPathForFilename(filename);
    }

    // With holdReads set, the worker announces itself through started and then blocks until finish
    // opens. With it clear, this is the plain platform read.
    std::string getStringFromFile(const std::string& filename) override {
        if (holdReads) {
            started.open();
            finish.wait();
            // Reads the object's own state: it must still exist.
            _journal->add(_alive ? "read finished on a live object" : "read finished on a dead object");
        }
        return FileUtilsLinux::getStringFromFile(filename);
    }
    using FileUtils::getStringFromFile;

    // Returns a copy made under the lock, so the caller can walk it while the worker is still
    // adding entries.
    std::vector<Lookup> lookups() const {
        std::lock_guard<std::mutex> lock(_lookupMutex);
        return _lookups;
    }

    // Atomic because the test's thread sets it while the worker may be reading it. Set it before
    // queueing the read that is to be held.
    std::atomic<bool> holdReads{false};
    // Opened by the worker once a held read has begun; the test waits on it.
    Gate started;
    // Opened by the test's side to let the held read go on.
    Gate finish;

private:
    explicit ProbeFileUtils(Journal* journal) : _journal(journal) {}

    // Borrowed from the fixture, whose member outlives the file utilities.
    Journal* _journal;
    bool _alive = true;
    // Mutable, like the list below, because lookups are recorded from a const method.
    mutable std::mutex _lookupMutex;
    mutable std::vector<Lookup> _lookups;
};

// Builds the scratch tree first, then the director and the file utilities on top of it. record()
// is public because the lambdas of the case table are not members and call it through a pointer.
class FileUtilsAsyncTest : public ::testing::Test {
public:
    // A callback that writes "<label>:<result>" and notes a call off the main thread.
    template <typename T> std::function<void(T)> record(const std::string& label) {
        // The label is copied since the callback runs after record() has returned. The fixture
        // itself is captured by pointer and must still exist at that time.
        return [this, label](T result) {
            // The extra entry makes a comparison of the whole log fail, so the tests need no
            // separate thread check.
            if (std::this_thread::get_id() != mainThread) log.push_back("off the main thread");
            // A label of "size" with the result 7 is logged as "size:7".
            log.push_back(label + ":" + text(std::move(result)));
        };
    }

protected:
    // The root path is set while no instance exists, so the new file utilities start on the
    // scratch tree and not on a folder left by another test.
    void SetUp() override {
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
        director = Director::getInstance();
        ASSERT_NE(director, nullptr);
        files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }

    void TearDown() override {
        // Stops the workers (dropping what is queued) and the file utilities.
        if (Director* current = Director::getInstanceIfExists()) current->purgeDirector();
        // Releases what is still waiting in the autorelease pool, so that nothing is carried over
        // into the next test.
        PoolManager::getInstance()->getCurrentPool()->clear();
        FileUtils::destroyInstance();
        // The root path is static and survives the instance, so it has to be reset separately.
        FileUtils::setResourceRootPath("");
    }

    // Runs frames until `done` holds; false when ten seconds pass first.
    bool runFramesUntil(const std::function<bool()>& done) {
        // A steady clock keeps the limit right even when the system time is changed during the
        // run.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        // The condition is tested before the first update, so a condition that already holds
        // returns without running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) return false;
            // A zero time step still runs the functions posted to the main thread. The director is
            // asked for on each pass because a test may have replaced it.
            Director::getInstance()->getScheduler()->update(0.0f);
            // Gives the worker time to finish instead of spinning on the scheduler.
            std::this_thread::sleep_for(1ms);
        }
        return true;
    }

    // Blocks the file worker until the returned gate opens.
    std::shared_ptr<Gate> holdFileWorker() {
        // Both gates are shared with the queued task, so they stay alive until the test and the
        // worker have let go of them.
        auto gate = std::make_shared<Gate>();
        auto running = std::make_shared<Gate>();
        TaskPool* pool = TaskPool::getInstance();
        EXPECT_NE(pool, nullptr);
        // The returned gate then has nobody waiting on it, and the caller can open it as usual.
        if (!pool) return gate;
        // Uses the I/O kind of task so that it occupies the worker that file operations queue for;
        // they then pile up behind it.
        pool->enqueue(TaskPool::TASK_IO, nullptr, nullptr, [gate, running] {
            running->open();
            gate->wait();
        });
        // Waits until the task is really running. A task that is merely queued would not yet be
        // holding the worker.
        EXPECT_TRUE(running->wait());
        return gate;
    }

    // Declared first of the members: its constructor sets the environment before SetUp creates
    // anything, and it is destroyed after the others.
    ScratchTree tree;
    Director* director = nullptr;
    // Borrowed from the singleton. It dangles once the instance is destroyed, so tests that
    // replace the instance assign it again.
    FileUtils* files = nullptr;
    // Taken while the fixture is constructed, on the same thread that runs the test body.
    const std::thread::id mainThread = std::this_thread::get_id();
    // Has no lock: it relies on callbacks running on the main thread, where the tests read it.
    std::vector<std::string> log;
    // Outlives the file utilities that TearDown destroys.
    Journal journal;
};

} // namespace

// ---------------------------------------------------------------------------
// Order and thread of the callbacks

TEST_F(FileUtilsAsyncTest, WritesThenReadQueuedInOneFrameCallBackInOrderOnTheMainThread) {
    // Both writes target one path, so the read shows the order: "first text" would mean that it
    // overtook the second write.
    const std::string path = tree.path("save.txt");
    files->writeStringToFile("first text", path, record<bool>("write 1"));
    files->writeStringToFile("second text", path, record<bool>("write 2"));
    files->getStringFromFile(path, record<std::string>("read"));
    // The caller's own string may change or go at once.
    std::string caller = "caller text";
    files->writeStringToFile(caller, tree.path("copy.txt"), record<bool>("write 3"));
    caller.assign("changed by the caller");
    EXPECT_TRUE(log.empty()) << "no callback may run before a scheduler tick";

    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // Runs whole frames through the main loop here, not just scheduler updates. On a timeout the
    // loop ends with a short log, and the comparison below fails.
    while (log.size() < 4 && std::chrono::steady_clock::now() < deadline) {
        director->mainLoop(1.0f / 60);
        std::this_thread::sleep_for(1ms);
    }

    const std::vector<std::string> expected = {"write 1:true", "write 2:true", "read:second text",
                                               "write 3:true"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(ScratchTree::readFile(path), "second text");
    // The content was taken when the write was queued, so the later assign() does not reach the
    // file.
    EXPECT_EQ(ScratchTree::readFile(tree.path("copy.txt")), "caller text");
}

TEST_F(FileUtilsAsyncTest, CallbacksOfManyOperationsKeepTheirQueueOrder) {
    // Forty files with one write and one read each give 80 callbacks, queued as w0, r0, w1, r1 and
    // so on.
    for (int i = 0; i < 40; ++i) {
        const std::string name = "n" + std::to_string(i) + ".txt";
        files->writeStringToFile(std::to_string(i), tree.path(name), record<bool>("w" + std::to_string(i)));
        files->getStringFromFile(tree.path(name), record<std::string>("r" + std::to_string(i)));
    }
    ASSERT_TRUE(runFramesUntil([this] { return log.size() >= 80; }));

    std::vector<std::string> expected;
    for (int i = 0; i < 40; ++i) {
        // For i = 7 the entries are "w7:true" and "r7:7". The read returns the digits written just
        // before it, so it must have run after its own write.
        expected.push_back("w" + std::to_string(i) + ":true");
        expected.push_back("r" + std::to_string(i) + ":" + std::to_string(i));
    }
    EXPECT_EQ(log, expected);
}

// ---------------------------------------------------------------------------
// Every form, on success and on failure

struct AsyncCase {
    // Also shown as the trace of a failure, which tells which case of the table went wrong.
    const char* name;
    // Prepares the tree and queues one operation whose callback writes its result.
    std::function<void(FileUtilsAsyncTest*, FileUtils*, const ScratchTree&)> queue;
    // The result written, given the tree.
    std::function<std::string(const ScratchTree&)> expected;
    // Checks the operation's effect on the tree, when it has one.
    std::function<void(const ScratchTree&)> verify;
};

// Makes an expected value that does not depend on the tree. The text is captured by value because
// the case outlives this call.
std::function<std::string(const ScratchTree&)> is(const std::string& result) {
    return [result](const ScratchTree&) { return result; };
}

TEST_F(FileUtilsAsyncTest, EachFormHandsItsResultToTheCallback) {
    // The cases run in order on one tree, and files from earlier cases stay there, so a new case
    // needs names that the others do not use.
    const std::vector<AsyncCase> cases = {
        {"writeStringToFile writes",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->writeStringToFile("hello", tr.path("w.txt"), t->record<bool>("result"));
         },
         is("true"),
         [](const ScratchTree& tr) { EXPECT_EQ(ScratchTree::readFile(tr.path("w.txt")), "hello"); }},
        {"writeStringToFile into a missing folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             // A write does not create missing folders, so it fails.
             f->writeStringToFile("hello", tr.path("no/such/w.txt"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"writeDataToFile writes",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             Data data;
             // The zero in the middle shows that the write goes by size and does not stop at a
             // terminator.
             const unsigned char bytes[] = {1, 0, 2};
             data.copy(bytes, 3);
             f->writeDataToFile(std::move(data), tr.path("d.bin"), t->record<bool>("result"));
         },
         is("true"),
         [](const ScratchTree& tr) {
             EXPECT_EQ(ScratchTree::readFile(tr.path("d.bin")), std::string("\1\0\2", 3));
         }},
        {"writeDataToFile into a missing folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             // Empty data can be written by itself, so the failure here comes from the missing
             // folder.
             f->writeDataToFile(Data(), tr.path("no/d.bin"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"getStringFromFile of a relative name",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("res/a.txt", "alpha");
             f->getStringFromFile("a.txt", t->record<std::string>("result"));
         },
         is("alpha"), nullptr},
        {"getStringFromFile of a missing file",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree&) {
             // A missing file gives an empty string, the same result as an empty file.
             f->getStringFromFile("missing.txt", t->record<std::string>("result"));
         },
         is(""), nullptr},
        {"getDataFromFile of a relative name",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("res/b.bin", "12345");
             f->getDataFromFile("b.bin", t->record<Data>("result"));
         },
         is("5 bytes"), nullptr},
        {"getDataFromFile of a missing file",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->getDataFromFile(tr.path("missing.bin"), t->record<Data>("result"));
         },
         is("null"), nullptr},
        {"writeValueMapToFile writes",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             ValueMap map;
             map["level"] = Value(3);
             // A null value is left out of the written map while the other keys are kept. In a
             // vector it makes the whole write fail, as a later case shows.
             map["gone"] = Value();
             f->writeValueMapToFile(std::move(map), tr.path("m.plist"), t->record<bool>("result"));
         },
         is("true"),
         [](const ScratchTree& tr) {
             const std::string xml = ScratchTree::readFile(tr.path("m.plist"));
             EXPECT_NE(xml.find("<key>level</key>"), std::string::npos) << xml;
             EXPECT_EQ(xml.find("gone"), std::string::npos) << xml;
         }},
        {"writeValueMapToFile of a map with no property-list form",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             ValueMap map;
             Value ids;
             // A property-list dictionary has string keys, so a map with integer keys cannot be
             // expressed. The write must then fail without leaving a file.
             ids.reset(Value::Type::INT_KEY_MAP);
             map["ids"] = ids;
             f->writeValueMapToFile(std::move(map), tr.path("bad.plist"), t->record<bool>("result"));
         },
         is("false"), [](const ScratchTree& tr) { EXPECT_FALSE(ScratchTree::exists(tr.path("bad.plist"))); }},
        {"writeValueVectorToFile writes",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->writeValueVectorToFile(ValueVector{Value("x"), Value(true)}, tr.path("v.plist"),
                                       t->record<bool>("result"));
         },
         is("true"),
         [](const ScratchTree& tr) {
             EXPECT_NE(ScratchTree::readFile(tr.path("v.plist")).find("<string>x</string>"),
                       std::string::npos);
         }},
        {"writeValueVectorToFile with an absent element",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             // Unlike a null value in a map, an absent element is not skipped.
             f->writeValueVectorToFile(ValueVector{Value()}, tr.path("v2.plist"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"isFileExist of a relative name",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             // Relative names resolve under the resource folder, which is why the file is made
             // under res/.
             tr.writeFile("res/here.txt");
             f->isFileExist("here.txt", t->record<bool>("result"));
         },
         is("true"), nullptr},
        {"isFileExist of a missing name",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree&) {
             f->isFileExist("nowhere.txt", t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"isDirectoryExist of a folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->isDirectoryExist(tr.path("data"), t->record<bool>("result"));
         },
         is("true"), nullptr},
        {"isDirectoryExist of a missing folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->isDirectoryExist(tr.path("nothing"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"createDirectory makes every level",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->createDirectory(tr.path("new/deep/er"), t->record<bool>("result"));
         },
         is("true"), [](const ScratchTree& tr) { EXPECT_TRUE(ScratchTree::exists(tr.path("new/deep/er"))); }},
        {"createDirectory under a file",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             // A regular file stands where a parent folder is needed, so the folder below it
             // cannot be made.
             tr.writeFile("plain.txt");
             f->createDirectory(tr.path("plain.txt/sub"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"removeDirectory removes a tree",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("old/inner/f.txt");
             f->removeDirectory(tr.path("old"), t->record<bool>("result"));
         },
         is("true"), [](const ScratchTree& tr) { EXPECT_FALSE(ScratchTree::exists(tr.path("old"))); }},
        {"removeDirectory of a missing folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->removeDirectory(tr.path("nothing"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"removeFile of a relative name",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("res/drop.txt");
             f->removeFile("drop.txt", t->record<bool>("result"));
         },
         is("true"),
         [](const ScratchTree& tr) { EXPECT_FALSE(ScratchTree::exists(tr.path("res/drop.txt"))); }},
        {"removeFile of a missing file",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->removeFile(tr.path("missing.txt"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"renameFile in a folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("ren/a.txt", "A");
             // Folder and names are joined as they are, so the caller supplies the trailing slash.
             f->renameFile(tr.path("ren") + "/", "a.txt", "b.txt", t->record<bool>("result"));
         },
         is("true"),
         [](const ScratchTree& tr) { EXPECT_EQ(ScratchTree::readFile(tr.path("ren/b.txt")), "A"); }},
        {"renameFile in a folder of a missing file",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->renameFile(tr.path() + "/", "none.txt", "b.txt", t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"renameFile by full paths",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("from.txt", "F");
             f->renameFile(tr.path("from.txt"), tr.path("to.txt"), t->record<bool>("result"));
         },
         is("true"), [](const ScratchTree& tr) { EXPECT_EQ(ScratchTree::readFile(tr.path("to.txt")), "F"); }},
        {"renameFile by full paths of a missing file",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->renameFile(tr.path("none.txt"), tr.path("to2.txt"), t->record<bool>("result"));
         },
         is("false"), nullptr},
        {"getFileSize of a relative name",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("res/seven.txt", "1234567");
             f->getFileSize("seven.txt", t->record<long>("result"));
         },
         is("7"), nullptr},
        {"getFileSize of a relative name that does not resolve",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree&) {
             // A relative name that is not found gives 0, while a full path to nothing gives -1,
             // as the next case shows.
             f->getFileSize("missing.txt", t->record<long>("result"));
         },
         is("0"), nullptr},
        {"getFileSize of a missing full path",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             f->getFileSize(tr.path("missing.txt"), t->record<long>("result"));
         },
         is("-1"), nullptr},
        {"listFilesAsync of a folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("res/list/one.txt");
             tr.makeDir("res/list/sub");
             f->listFilesAsync("list", t->record<std::vector<std::string>>("result"));
         },
         [](const ScratchTree& tr) {
             // The plain listing holds the two dot entries, and folders end in a slash. text()
             // sorts this list just as it sorts the result, so the order on disk does not matter.
             const std::string list = tr.resources() + "list/";
             return text(
                 std::vector<std::string>{list + "./", list + "../", list + "one.txt", list + "sub/"});
         },
         nullptr},
        {"listFilesAsync of a missing folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree&) {
             f->listFilesAsync("nolist", t->record<std::vector<std::string>>("result"));
         },
         is("[]"), nullptr},
        {"listFilesRecursivelyAsync of a tree",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.writeFile("res/deep/a/b.txt");
             f->listFilesRecursivelyAsync("deep", t->record<std::vector<std::string>>("result"));
         },
         [](const ScratchTree& tr) {
             // The recursive listing leaves the dot entries out but still names each folder.
             const std::string deep = tr.resources() + "deep/";
             return text(std::vector<std::string>{deep + "a/", deep + "a/b.txt"});
         },
         nullptr},
        {"listFilesRecursivelyAsync of an empty folder",
         [](FileUtilsAsyncTest* t, FileUtils* f, const ScratchTree& tr) {
             tr.makeDir("res/empty");
             f->listFilesRecursivelyAsync("empty", t->record<std::vector<std::string>>("result"));
         },
         is("[]"), nullptr},
    };

    for (const AsyncCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case must see its own result alone, since the wait below ends at the first entry.
        log.clear();
        c.queue(this, files, tree);
        ASSERT_TRUE(runFramesUntil([this] { return !log.empty(); }));
        EXPECT_EQ(log, std::vector<std::string>{"result:" + c.expected(tree)});
        // The effect is checked only after the callback, when the operation has finished. Cases
        // that pass nullptr have an empty function here.
        if (c.verify) c.verify(tree);
    }
}

TEST_F(FileUtilsAsyncTest, AnEmptyCallbackStillWritesAndIsNotCalled) {
    const std::string path = tree.path("quiet.txt");
    // With no callback there is nothing to wait for, so the second operation on the same file
    // serves as the marker: once it reports, the write before it is done.
    files->writeStringToFile("kept", path, nullptr);
    files->isFileExist(path, record<bool>("exists"));
    ASSERT_TRUE(runFramesUntil([this] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"exists:true"});
    EXPECT_EQ(ScratchTree::readFile(path), "kept");
}

TEST_F(FileUtilsAsyncTest, OperationTemplateRunsAnyActionOffTheMainThread) {
    std::thread::id ranOn;
    // The trailing arguments are handed to the action on the worker: a = 42 and b = "answer " give
    // "answer 42". The reference to ranOn holds because the test waits for the callback before
    // leaving.
    FileUtils::performOperationOffthread(
        [&ranOn](int a, const std::string& b) {
            ranOn = std::this_thread::get_id();
            return b + std::to_string(a);
        },
        [this](std::string result) { log.push_back(result); }, 42, std::string("answer "));
    ASSERT_TRUE(runFramesUntil([this] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"answer 42"});
    EXPECT_NE(ranOn, mainThread);
}

// ---------------------------------------------------------------------------
// Names are resolved on the calling thread

TEST_F(FileUtilsAsyncTest, NameFoundOnlyThroughASearchPathExists) {
    // There is no res/map.txt, so both operations succeed only if the search path is applied.
    tree.writeFile("res/levels/map.txt", "M");
    files->setSearchPaths({"levels"});
    files->isFileExist("map.txt", record<bool>("exists"));
    files->getStringFromFile("map.txt", record<std::string>("read"));
    ASSERT_TRUE(runFramesUntil([this] { return log.size() >= 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"exists:true", "read:M"}));
}

TEST_F(FileUtilsAsyncTest, NameIsResolvedWhenQueuedNotWhenRun) {
    tree.writeFile("res/levels/map.txt", "M");
    files->setSearchPaths({"levels"});
    // Keeps both operations in the queue while the search paths are changed under them.
    std::shared_ptr<Gate> worker = holdFileWorker();

    files->getStringFromFile("map.txt", record<std::string>("read"));
    files->getFileSize("map.txt", record<long>("size"));
    // Once queued, later changes to the lookup do not reach the operation.
    files->setSearchPaths({});
    // Without this the cached path could still answer the check below.
    files->purgeCachedEntries();
    // Proves that the name no longer resolves now, so the results below can only come from paths
    // fixed at queueing time.
    ASSERT_FALSE(files->isFileExist("map.txt"));
    worker->open();

    ASSERT_TRUE(runFramesUntil([this] { return log.size() >= 2; }));
    EXPECT_EQ(log, (std::vector<std::string>{"read:M", "size:1"}));
}

TEST_F(FileUtilsAsyncTest, TheWorkerOnlyEverSeesFullPaths) {
    // Destroys the instance made by SetUp, so files must be pointed at the probe.
    ProbeFileUtils* probe = ProbeFileUtils::install(&journal);
    files = probe;
    tree.writeFile("res/a.txt", "alpha");
    tree.writeFile("res/dir/b.txt", "beta");

    files->getStringFromFile("a.txt", record<std::string>("string"));
    files->getDataFromFile("a.txt", record<Data>("data"));
    files->isFileExist("a.txt", record<bool>("exists"));
    files->getFileSize("a.txt", record<long>("size"));
    files->listFilesAsync("dir", record<std::vector<std::string>>("list"));
    files->listFilesRecursivelyAsync("dir", record<std::vector<std::string>>("tree"));
    files->getStringFromFile("missing.txt", record<std::string>("missing"));
    ASSERT_TRUE(runFramesUntil([this] { return log.size() >= 7; }));

    bool resolvedOnMain = false;
    for (const ProbeFileUtils::Lookup& lookup : probe->lookups()) {
        // Relative names are expected on the main thread. One lookup of "a.txt" must be seen
        // there, or the test could pass without having observed any resolution.
        if (lookup.thread == mainThread) {
            resolvedOnMain = resolvedOnMain || lookup.name == "a.txt";
            continue;
        }
        // An empty name is allowed because that is what a missing file resolves to. It is tested
        // first, so the first character is not read from an empty string.
        EXPECT_TRUE(lookup.name.empty() || lookup.name[0] == '/')
            << "the worker looked up the relative name " << lookup.name;
    }
    EXPECT_TRUE(resolvedOnMain);
    // The fixed positions rely on callbacks arriving in the order of the seven calls.
    EXPECT_EQ(log[0], "string:alpha");
    EXPECT_EQ(log[6], "missing:");
}

// ---------------------------------------------------------------------------
// Shutdown

TEST_F(FileUtilsAsyncTest, PurgingTheDirectorWithQueuedOperationsDropsThem) {
    // Shared with the callbacks by value, so the counter exists for as long as any of them does,
    // on whichever thread it is released.
    auto calls = std::make_shared<std::atomic<int>>(0);
    // Holds the worker so that all 60 operations, three for each of 20 files, are queued before
    // the purge.
    std::shared_ptr<Gate> worker = holdFileWorker();
    for (int i = 0; i < 20; ++i) {
        const std::string path = tree.path("p" + std::to_string(i) + ".txt");
        files->writeStringToFile("x", path, [calls](bool) { ++*calls; });
        files->getStringFromFile(path, [calls](std::string) { ++*calls; });
        files->listFilesRecursivelyAsync(tree.path(), [calls](std::vector<std::string>) { ++*calls; });
    }
    // Some may start before the purge reaches the pool; none may outlive it.
    worker->open();
    // The gate has to be open by now: the purge waits for the running task, which would otherwise
    // wait for this thread.
    director->purgeDirector();
    director = nullptr;
    PoolManager::getInstance()->getCurrentPool()->clear();
    // A task that asked for the singleton after its destruction would have created a new one.
    EXPECT_EQ(InstancePeek::current(), nullptr) << "a worker brought the file utilities back";

    director = Director::getInstance();
    // Gives a callback that slipped through several frames in which to show itself.
    for (int i = 0; i < 5; ++i)
        director->mainLoop(1.0f / 60);
    EXPECT_EQ(calls->load(), 0);

    // A new director and pool serve new operations.
    files = FileUtils::getInstance();
    files->isFileExist(tree.path("home"), record<bool>("after"));
    ASSERT_TRUE(runFramesUntil([this] { return !log.empty(); }));
    EXPECT_EQ(log, std::vector<std::string>{"after:true"});
}

TEST_F(FileUtilsAsyncTest, PurgeWaitsForTheRunningOperationBeforeDestroyingTheFileUtilities) {
    // The journal, unlike the log, can be written from the worker, the opener thread and the
    // destructor alike.
    ProbeFileUtils* probe = ProbeFileUtils::install(&journal);
    files = probe;
    tree.writeFile("res/a.txt", "alpha");
    probe->holdReads = true;

    // Neither callback may run. An entry "callback" would break the exact comparison at the end.
    files->getStringFromFile("a.txt", [this](std::string) { journal.add("callback"); });
    // Queued behind the running read; finds the file utilities gone.
    files->isFileExist("a.txt", [this](bool) { journal.add("callback"); });
    // The read must be under way before the purge; while only queued, it could be dropped and
    // nothing would be tested.
    ASSERT_TRUE(probe->started.wait());

    // The purge blocks this thread until the read ends, so another thread has to open the gate.
    // The delay gives the purge time to be waiting, and the journal entry comes before the opening
    // so that it precedes the read's own.
    std::thread opener([probe, this] {
        std::this_thread::sleep_for(200ms);
        journal.add("read released");
        probe->finish.open();
    });
    director->purgeDirector();
    director = nullptr;
    opener.join();
    PoolManager::getInstance()->getCurrentPool()->clear();

    // The read ends between its release and the destruction, which shows that the purge waited for
    // it.
    const std::vector<std::string> expected = {"read released", "read finished on a live object",
                                               "destroyed"};
    EXPECT_EQ(journal.entries(), expected);
    EXPECT_EQ(InstancePeek::current(), nullptr) << "a worker brought the file utilities back";
}
