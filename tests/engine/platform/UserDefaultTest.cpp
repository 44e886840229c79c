/*
 * Runs UserDefault against real files in a scratch tree: the property-list store under config, and
 * an older XML file under cache whose values move into the store when they are read. The store is
 * loaded when the instance is created, so tests plant a store file while no instance exists; the
 * legacy file is consulted by later calls too and can be written at any time. reopened() replaces
 * the instance to show what was saved. Further tests make writes fail, plant unreadable stores and
 * leave interrupted writes behind, to check that no earlier data is lost.
 */
#include "engine/foundation/NestingLimit.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <set>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;
using testsupport::ScratchTree;

namespace {

// The legacy file's path is fixed for the life of the process, so the whole
// suite shares one scratch tree and each test empties its folders.
class UserDefaultTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { tree = new ScratchTree(); }
    // The instances go before the tree, because destroying UserDefault can still write pending
    // values into its folders.
    static void TearDownTestSuite() {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        delete tree;
        tree = nullptr;
    }

    // Destroying the instance must come before the files are removed: it saves pending values and
    // could otherwise create the store again. Tests with several cases may call this by hand to
    // start each one clean.
    void SetUp() override {
        UserDefault::destroyInstance();
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree->resources());
        // Most of these files are absent in a typical run; std::remove() then just fails, and its
        // result is not looked at.
        for (const char* file : {"config/orrinvale/UserDefault.plist",
                                 "config/orrinvale/UserDefault.plist.bad", "config/orrinvale/UserDefault.plist.bad-2",
                                 "cache/orrinvale/UserDefault.xml"})
            std::remove(tree->path(file).c_str());
        tree->makeDir("cache/orrinvale");
    }
    void TearDown() override {
        UserDefault::destroyInstance();
        FileUtils::setResourceRootPath("");
    }

    static std::string storePath() { return tree->path("config/orrinvale/UserDefault.plist"); }
    static std::string legacyPath() { return tree->path("cache/orrinvale/UserDefault.xml"); }
    static void writeLegacy(const std::string& elements) {
        tree->writeFile("cache/orrinvale/UserDefault.xml",
                        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<userDefaultRoot>" + elements +
                            "</userDefaultRoot>\n");
    }
    static std::string legacy() { return ScratchTree::readFile(legacyPath()); }

    // A fresh instance that sees only what reached the disk.
    static UserDefault* reopened() {
        // Destroying the instance saves what is pending, so a value seen after this is known to be
        // on disk, but not which call put it there.
        UserDefault::destroyInstance();
        return UserDefault::getInstance();
    }

    // Takes the length from the string, so zero bytes inside the text are kept.
    static Data bytes(const std::string& text) {
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(text.data()), static_cast<ssize_t>(text.size()));
        return data;
    }
    // A null buffer and an empty one both give "", so a test that must tell an empty value from a
    // default has to use a default that is not empty.
    static std::string text(const Data& data) {
        return data.isNull() ? std::string()
                             : std::string(reinterpret_cast<const char*>(data.getBytes()),
                                           static_cast<size_t>(data.getSize()));
    }

    static ScratchTree* tree;
};

ScratchTree* UserDefaultTest::tree = nullptr;

// lstat() does not follow symbolic links, so the name itself is what counts, whatever kind of file
// it stands for.
bool exists(const std::string& path) {
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

} // namespace

TEST_F(UserDefaultTest, PathsFollowTheXdgFolders) {
    UserDefault::getInstance();
    EXPECT_EQ(UserDefault::getXMLFilePath(), legacyPath());
    // Creating the instance must not create the legacy file. A file with an empty root element is
    // enough to count as existing.
    EXPECT_FALSE(UserDefault::isXMLFileExist());
    writeLegacy("");
    EXPECT_TRUE(UserDefault::isXMLFileExist());
}

TEST_F(UserDefaultTest, MissingKeysGiveTheDefault) {
    UserDefault* settings = UserDefault::getInstance();
    EXPECT_TRUE(settings->getBoolForKey("k", true));
    settings->setBoolForKey("k", false);
    // A stored false has to win over a default of true; a getter that took false for "not set"
    // would fail here.
    EXPECT_FALSE(settings->getBoolForKey("k", true));

    EXPECT_EQ(settings->getIntegerForKey("none"), 0);
    EXPECT_EQ(settings->getIntegerForKey("none", 9), 9);
    EXPECT_EQ(settings->getFloatForKey("none", 1.5f), 1.5f);
    EXPECT_EQ(settings->getDoubleForKey("none", 2.5), 2.5);
    EXPECT_EQ(settings->getStringForKey("none"), "");
    EXPECT_EQ(settings->getStringForKey("none", "dflt"), "dflt");
    EXPECT_EQ(text(settings->getDataForKey("none", bytes("dd"))), "dd");
}

TEST_F(UserDefaultTest, EveryKindSurvivesAFlushAndAReload) {
    UserDefault* settings = UserDefault::getInstance();
    settings->setBoolForKey("bool", true);
    settings->setIntegerForKey("int", -123456);
    // 0.1 has no exact binary form, and the float and double nearest to it differ. Both are
    // compared exactly after the reload, so the file must hold enough digits to give back the same
    // bits.
    settings->setFloatForKey("float", 0.1f);
    settings->setDoubleForKey("double", 0.1);
    // Outer spaces, markup characters and a carriage return are what an XML round trip loses most
    // easily: a parser turns a bare "\r\n" into "\n" unless the carriage return is written as a
    // character reference.
    settings->setStringForKey("string", "  <learner & \"name\">\r\n");
    // The length of 3 is needed because the literal begins with a zero byte; without it the string
    // would be empty.
    settings->setDataForKey("bytes", bytes(std::string("\0\x01\xFF", 3)));
    settings->setDataForKey("noBytes", Data());
    settings->setStringForKey("key with spaces", "x");
    settings->flush();

    struct stat info;
    ASSERT_EQ(::stat(storePath().c_str(), &info), 0);
    // The mask leaves just the permission bits: the owner may read and write, others have no
    // access.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    settings = reopened();
    EXPECT_TRUE(settings->getBoolForKey("bool", false));
    EXPECT_EQ(settings->getIntegerForKey("int", 0), -123456);
    EXPECT_EQ(settings->getFloatForKey("float", 0.0f), 0.1f);
    EXPECT_EQ(settings->getDoubleForKey("double", 0.0), 0.1);
    EXPECT_EQ(settings->getStringForKey("string"), "  <learner & \"name\">\r\n");
    EXPECT_EQ(text(settings->getDataForKey("bytes", Data())), std::string("\0\x01\xFF", 3));
    Data empty = settings->getDataForKey("noBytes", bytes("default"));
    EXPECT_EQ(empty.getSize(), 0) << "an empty stored buffer, not the default";
    EXPECT_EQ(settings->getStringForKey("key with spaces"), "x");
}

TEST_F(UserDefaultTest, DestroyingTheInstanceWritesPendingValues) {
    UserDefault::getInstance()->setIntegerForKey("coins", 40);
    EXPECT_EQ(reopened()->getIntegerForKey("coins"), 40);
}

TEST_F(UserDefaultTest, GettersConvertBetweenKinds) {
    UserDefault* settings = UserDefault::getInstance();
    settings->setStringForKey("s", "42");
    settings->setIntegerForKey("i", 3);
    settings->setDoubleForKey("d", 2.75);
    settings->setBoolForKey("b", true);
    EXPECT_EQ(settings->getIntegerForKey("s"), 42);
    // Any default would hide a failed conversion if it matched the result, so false is passed here
    // and the text "42" has to be read as true.
    EXPECT_TRUE(settings->getBoolForKey("s", false));
    EXPECT_EQ(settings->getStringForKey("i"), "3");
    // The fraction is cut off: 2.75 gives 2, where rounding would give 3.
    EXPECT_EQ(settings->getIntegerForKey("d"), 2);
    EXPECT_EQ(settings->getDoubleForKey("b", 0.0), 1.0);
    EXPECT_EQ(text(settings->getDataForKey("s", bytes("d"))), "d") << "text is not bytes";
    EXPECT_FALSE(settings->getBoolForKey("s2", false));
}

// Each case reads a legacy value twice: first from the XML file, then from the store after that
// file is gone. The defaults differ from the expected values, so a fallback shows up as a failure.
// An element that is present but makes no sense still counts as a value: "yes" reads as false
// despite the default true, and "abc" as 0 despite the default 7.
TEST_F(UserDefaultTest, LegacyValuesMoveIntoTheStoreWhenRead) {
    struct Case {
        const char* label;
        const char* element;
        // Called with two different instances, so it must use the one it is given.
        std::function<void(UserDefault*)> check;
    };
    const Case cases[] = {
        {"bool", "<k>true</k>", [](UserDefault* s) { EXPECT_TRUE(s->getBoolForKey("k", false)); }},
        {"bool other text", "<k>yes</k>", [](UserDefault* s) { EXPECT_FALSE(s->getBoolForKey("k", true)); }},
        {"integer", "<k>42</k>", [](UserDefault* s) { EXPECT_EQ(s->getIntegerForKey("k", 7), 42); }},
        {"integer from junk", "<k>abc</k>",
         [](UserDefault* s) { EXPECT_EQ(s->getIntegerForKey("k", 7), 0); }},
        {"float", "<k>1.5</k>", [](UserDefault* s) { EXPECT_EQ(s->getFloatForKey("k", 0.0f), 1.5f); }},
        {"double", "<k>2.25</k>", [](UserDefault* s) { EXPECT_EQ(s->getDoubleForKey("k", 0.0), 2.25); }},
        {"string", "<k>Ada &amp; Bo</k>",
         [](UserDefault* s) { EXPECT_EQ(s->getStringForKey("k"), "Ada & Bo"); }},
        {"bytes", "<k>AQID</k>",
         [](UserDefault* s) { EXPECT_EQ(text(s->getDataForKey("k", Data())), std::string("\x01\x02\x03")); }},
    };
    for (const Case& c : cases) {
        // Without a fresh start the store would still hold "k" from the previous case, which had
        // another kind of value.
        SetUp();
        writeLegacy(std::string(c.element) + "<other>5</other>");
        UserDefault* settings = UserDefault::getInstance();
        c.check(settings);
        EXPECT_EQ(legacy().find("<k>"), std::string::npos) << c.label << ": element removed";
        EXPECT_NE(legacy().find("<other>5</other>"), std::string::npos) << c.label << ": others stay";
        // The value now comes from the store on disk, not from the old file.
        std::remove(legacyPath().c_str());
        // With the legacy file deleted, the value can come only from what the first read saved.
        c.check(reopened());
    }
}

// An element without text must not hide or replace the value 8 already in the store, whether it is
// written as <k/> or as <k></k>.
TEST_F(UserDefaultTest, LegacyElementWithoutValueIsDropped) {
    UserDefault::getInstance()->setIntegerForKey("k", 8);
    writeLegacy("<k/><other>1</other>");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("k", 0), 8);
    // The search text has no closing bracket, so it would find both "<k>" and "<k/>".
    EXPECT_EQ(legacy().find("<k"), std::string::npos);
    writeLegacy("<k></k><other>1</other>");
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("none", 4), 4);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("k", 0), 8);
}

TEST_F(UserDefaultTest, LegacyFileWithoutElementsIsDeleted) {
    writeLegacy("");
    // Reading a key that is in neither file is enough to make the legacy file, with nothing left
    // to move, go away.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("anything", 3), 3);
    EXPECT_FALSE(ScratchTree::exists(legacyPath()));
}

TEST_F(UserDefaultTest, UnreadableLegacyFilesAreLoggedAndKept) {
    struct Case {
        const char* label;
        std::string content;
        const char* message;
    };
    const Case cases[] = {
        {"empty", "", "can not read xml file"},
        {"no root", "this is not xml", "read root node error"},
        {"broken", "<root><k>1</k>", "read root node error"},
    };
    // The same instance serves all three cases, so each read has to look at the legacy file again
    // instead of remembering the first failure.
    for (const Case& c : cases) {
        tree->writeFile("cache/orrinvale/UserDefault.xml", c.content);
        // The capture starts before getInstance(), so messages from creating the instance are
        // caught along with those from the read.
        testing::internal::CaptureStdout();
        EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("k", 6), 6) << c.label;
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_NE(logged.find(c.message), std::string::npos) << c.label << ": " << logged;
        EXPECT_EQ(legacy(), c.content) << c.label;
    }
}

TEST_F(UserDefaultTest, WritingAKeyDropsItsLegacyElement) {
    writeLegacy("<k>1</k><other>2</other>");
    UserDefault* settings = UserDefault::getInstance();
    // The setter alone must remove the old element; the check below comes before any flush() made
    // by the test. Were it left, the file would go on holding the outdated value 1.
    settings->setIntegerForKey("k", 9);
    EXPECT_EQ(legacy().find("<k>"), std::string::npos);
    EXPECT_EQ(settings->getIntegerForKey("k"), 9);
}

TEST_F(UserDefaultTest, DeletedValueDoesNotComeBackFromTheLegacyFile) {
    writeLegacy("<k>1</k><other>2</other>");
    UserDefault* settings = UserDefault::getInstance();
    settings->setIntegerForKey("j", 5);
    // "k" exists only in the legacy file here, so deleting it from the store would not be enough:
    // the next read would move the old 1 back in.
    settings->deleteValueForKey("k");
    EXPECT_EQ(settings->getIntegerForKey("k", -1), -1);
    EXPECT_EQ(reopened()->getIntegerForKey("k", -1), -1);
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("j"), 5);

    // The second half covers the plain case, a key that is held by the store and not by the legacy
    // file.
    UserDefault::getInstance()->deleteValueForKey("j");
    EXPECT_EQ(reopened()->getIntegerForKey("j", -1), -1);
}

// "!!!!" has no Base64 characters, so the default is returned and the element stays. This differs
// from integers, where junk text is read as 0 and moved.
TEST_F(UserDefaultTest, UndecodableLegacyBytesStayInTheFile) {
    writeLegacy("<k>!!!!</k>");
    EXPECT_EQ(text(UserDefault::getInstance()->getDataForKey("k", bytes("dflt"))), "dflt");
    EXPECT_NE(legacy().find("<k>!!!!</k>"), std::string::npos);
}

TEST_F(UserDefaultTest, FailedFlushKeepsTheOldStoreAndRetriesLater) {
    UserDefault* settings = UserDefault::getInstance();
    settings->setStringForKey("name", "Ada");
    settings->flush();
    // The first flush has put "Ada" on disk; these bytes are what the failed flush must leave
    // unchanged.
    const std::string before = ScratchTree::readFile(storePath());

    // 8192 characters cannot fit under the 512-byte file limit set below, so the write is certain
    // to fail partway.
    settings->setStringForKey("name", std::string(8192, 'z'));
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write past the
    // limit returns an error instead, which flush() can handle. The setting stays in force for the
    // rest of the process.
    std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered. A process without privileges cannot raise its hard limit
    // again, so lowering that too would make it impossible to restore.
    limited.rlim_cur = 512;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    settings->flush();
    // Restored before anything else is checked, since the limit applies to every file the test
    // process writes.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(ScratchTree::readFile(storePath()), before);

    // No setter is called in between, so the new value must still be marked as unsaved after the
    // failure for this flush to write it.
    settings->flush();
    EXPECT_EQ(reopened()->getStringForKey("name"), std::string(8192, 'z'));
}

TEST_F(UserDefaultTest, MigrationWaitsUntilTheStoreIsOnDisk) {
    // A file stands where the store's folder should be, so the store cannot be written.
    const std::string configApp = tree->path("config/orrinvale");
    // rmdir() works only on an empty folder, so the store has to go first; the plain file can then
    // take the folder's name.
    std::remove(storePath().c_str());
    ::rmdir(configApp.c_str());
    tree->writeFile("config/orrinvale", "not a folder");

    writeLegacy("<k>11</k>");
    // The value is still returned to the caller; what has to wait is the removal of the legacy
    // element.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("k", 0), 11);
    EXPECT_NE(legacy().find("<k>11</k>"), std::string::npos) << "the only copy on disk is kept";

    UserDefault::destroyInstance();
    // The blocking file must go, or later tests could not create the store's folder.
    std::remove(configApp.c_str());
}

TEST_F(UserDefaultTest, UnreadableStoreIsSetAsideNotOverwritten) {
    // The document breaks off after a key, so it cannot be read as a property list.
    tree->writeFile("config/orrinvale/UserDefault.plist", "<plist><dict><key>a</key>");
    testing::internal::CaptureStdout();
    UserDefault* settings = UserDefault::getInstance();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("cannot read settings file"), std::string::npos) << logged;
    EXPECT_EQ(settings->getIntegerForKey("a", 2), 2);
    // The broken bytes are moved as they are. After that the store's own path is free, and the
    // write below can create a good file there.
    EXPECT_EQ(ScratchTree::readFile(storePath() + ".bad"), "<plist><dict><key>a</key>");
    settings->setIntegerForKey("a", 1);
    settings->flush();
    EXPECT_EQ(reopened()->getIntegerForKey("a", 2), 1);
}

TEST_F(UserDefaultTest, AStoreNestedDeeperThanTheEngineLimitIsKeptAsideBeforeAWriteReplacesIt) {
    // The store's entry "a" and an entry whose value is dictionaries one
    // inside the other, so that the file's XML elements nest `levels` deep.
    auto store = [](int levels) {
        // With 64 levels, <plist> and the outer <dict> take two and 62 dictionaries remain: 61
        // opened by the loop and the innermost <dict/>. That one sits at level 64.
        const int dicts = levels - 2; // below <plist> and the store's <dict>
        std::string text = "<plist version=\"1.0\"><dict><key>a</key><integer>1</integer><key>deep</key>";
        for (int i = 1; i < dicts; ++i)
            text += "<dict><key>inner</key>";
        text += "<dict/>";
        for (int i = 1; i < dicts; ++i)
            text += "</dict>";
        return text + "</dict></plist>";
    };
    // The expected text comes from the engine's own nestingRefusal(). It is later compared for
    // equality, not searched for, so a second message from the XML parser would fail the test.
    const std::string line = "UserDefault: " + nestingRefusal("settings file", storePath()) + "; it is kept as " +
                             storePath() + ".bad\n";
    struct Case {
        int levels;
        bool read;
    };
    // 101 is deeper than the XML parser itself goes.
    for (const Case& c : {Case{64, true}, Case{65, false}, Case{101, false}}) {
        SCOPED_TRACE(c.levels);
        // The instance of the previous round must be gone before the file is planted, as
        // destroying it could save over the new file.
        UserDefault::destroyInstance();
        // A ".bad" file left by the previous round would push this one to ".bad-2" and break the
        // expected message.
        std::remove((storePath() + ".bad").c_str());
        const std::string text = store(c.levels);
        tree->writeFile("config/orrinvale/UserDefault.plist", text);
        testing::internal::CaptureStdout();
        UserDefault* settings = UserDefault::getInstance();
        const std::string logged = testing::internal::GetCapturedStdout();
        // The store holds 1 for "a", so 2 can only be the default, meaning that nothing was
        // loaded.
        EXPECT_EQ(settings->getIntegerForKey("a", 2), c.read ? 1 : 2);
        // One line, the limit's refusal and where the file went.
        EXPECT_EQ(logged, c.read ? "" : line);
        EXPECT_EQ(exists(storePath() + ".bad"), !c.read);
        // A write replaces the store, never the learner's only copy of it.
        settings->setIntegerForKey("b", 3);
        settings->flush();
        if (!c.read) EXPECT_EQ(ScratchTree::readFile(storePath() + ".bad"), text);
        EXPECT_EQ(reopened()->getIntegerForKey("b", 0), 3);
    }
}

TEST_F(UserDefaultTest, ALegacyFileNestedTooDeepIsLoggedReadAsEmptyAndKept) {
    std::string deep;
    // The root element is one level by itself, so kMaxNesting elements inside it go one past the
    // limit.
    for (int i = 0; i < kMaxNesting; ++i)
        deep += "<d>";
    for (int i = 0; i < kMaxNesting; ++i)
        deep += "</d>";
    writeLegacy("<k>1</k>" + deep);
    const std::string before = legacy();
    testing::internal::CaptureStdout();
    // "k" itself is not deep, yet it is not read: the refusal covers the whole document, and the
    // default 6 comes back.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("k", 6), 6);
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find(nestingRefusal("legacy settings file", legacyPath())), std::string::npos) << logged;
    EXPECT_EQ(legacy(), before);
    // Writes go to the store alone: the legacy file is never written over.
    UserDefault::getInstance()->setIntegerForKey("k", 7);
    UserDefault::getInstance()->flush();
    EXPECT_EQ(legacy(), before);
    EXPECT_EQ(reopened()->getIntegerForKey("k", 6), 7);
}

TEST_F(UserDefaultTest, ASecondUnreadableStoreIsKeptBesideTheFirstNotOverIt) {
    tree->writeFile("config/orrinvale/UserDefault.plist", "first broken");
    // Creating the instance moves the first broken file to ".bad"; destroying it then saves a good
    // store, which the second broken file replaces.
    UserDefault::getInstance()->setIntegerForKey("a", 1);
    UserDefault::destroyInstance();
    tree->writeFile("config/orrinvale/UserDefault.plist", "second broken");
    testing::internal::CaptureStdout();
    UserDefault* settings = UserDefault::getInstance();
    const std::string logged = testing::internal::GetCapturedStdout();
    EXPECT_NE(logged.find("it is kept as " + storePath() + ".bad-2"), std::string::npos) << logged;
    EXPECT_EQ(ScratchTree::readFile(storePath() + ".bad"), "first broken");
    EXPECT_EQ(ScratchTree::readFile(storePath() + ".bad-2"), "second broken");
    // The 1 set earlier was in the store that "second broken" replaced, so the default is all that
    // can be returned.
    EXPECT_EQ(settings->getIntegerForKey("a", 2), 2);
}

TEST_F(UserDefaultTest, ANamedPipeInPlaceOfTheStoreIsMovedAsideWithoutWaiting) {
    // Reading the pipe would wait for a writer for ever: a hang ends the run.
    ::alarm(60);
    ASSERT_EQ(::mkfifo(storePath().c_str(), 0600), 0);
    testing::internal::CaptureStdout();
    UserDefault* settings = UserDefault::getInstance();
    const std::string logged = testing::internal::GetCapturedStdout();
    ::alarm(0);
    EXPECT_NE(logged.find("the settings file is not a regular file: " + storePath() + "; it is kept as " +
                          storePath() + ".bad"),
              std::string::npos)
        << logged;
    // stat() asks about the pipe without opening it, so the check cannot block. The pipe itself
    // must have been moved, not copied.
    struct stat info;
    ASSERT_EQ(::stat((storePath() + ".bad").c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    settings->setIntegerForKey("a", 1);
    settings->flush();
    EXPECT_EQ(reopened()->getIntegerForKey("a", 2), 1);
}

namespace {

// Runs an atomic write of `path` in a child process that the file-size limit
// kills in the middle of it; returns the child's process id.
pid_t killedWhileWriting(const std::string& path) {
    // The child gets its own copy of the process, so neither its file limit nor its death touches
    // the test run.
    const pid_t child = ::fork();
    if (child == 0) {
        // FailedFlushKeepsTheOldStoreAndRetriesLater leaves this signal ignored, and a forked
        // child inherits that. The default action has to be restored, or the write would return an
        // error and the child would live on.
        std::signal(SIGXFSZ, SIG_DFL);
        struct rlimit limited = {512, 512};
        ::setrlimit(RLIMIT_FSIZE, &limited);
        // Much larger than the 512-byte limit, so the signal comes after part of the temporary
        // file is written and before it can take its final name.
        const std::string big(8192, 'x');
        writeFileAtomically(path, big.data(), big.size(), 0600);
        ::_exit(0); // not reached: the write is cut off by SIGXFSZ
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    // Waiting also reaps the child, so the returned id belongs to a process that has ended;
    // callers use it as the id of a dead writer.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the write was not interrupted";
    return child;
}

// Returns the entry names without the folder; a folder that cannot be opened gives an empty set.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    if (DIR* directory = ::opendir(folder.c_str())) {
        while (const dirent* entry = ::readdir(directory)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.insert(entry->d_name);
        }
        ::closedir(directory);
    }
    return names;
}

} // namespace

TEST_F(UserDefaultTest, StartUpRemovesOnlyStaleWritesOfItsOwnNaming) {
    // A real store is saved first, to prove that the cleaning at start-up leaves it alone.
    UserDefault::getInstance()->setIntegerForKey("kept", 4);
    UserDefault::destroyInstance();
    const std::string config = tree->path("config/orrinvale/");
    const std::string cache = tree->path("cache/orrinvale/");

    // Real leftovers: writes of both settings files cut off in other processes.
    const std::string dead = std::to_string(killedWhileWriting(storePath()));
    killedWhileWriting(legacyPath());
    std::set<std::string> leftovers;
    for (const std::string& folder : {config, cache}) {
        for (const std::string& name : namesIn(folder)) {
            // Stores full paths, because the two folders are searched together.
            if (name.find(".tmp-") != std::string::npos) leftovers.insert(folder + name);
        }
    }
    // One leftover per settings file. If the temporary files were named differently, the test
    // would stop here instead of passing without having checked anything.
    ASSERT_EQ(leftovers.size(), 2u);

    const std::string self = std::to_string(::getpid());
    // The parent process serves as a writer that is certainly not this process and is expected to
    // be running during the test.
    const std::string live = std::to_string(::getppid());
    struct Case {
        std::string name; // in the store's folder
        bool removed;
    };
    // A file is removed only if its whole name fits: the settings file's name, ".tmp-", a process
    // number, "-", a counter and nothing after it. The process must also be dead or be this one.
    // The rows that stay each break one of these conditions.
    const Case cases[] = {
        {"UserDefault.plist.tmp-" + self + "-7", true}, // this process writes nothing yet
        {"UserDefault.plist.tmp-" + dead + "-3", true},
        {"UserDefault.plist.tmp-" + live + "-1", false}, // another live process may be writing
        {"UserDefault.plist.tmp-12x-3", false},
        {"UserDefault.plist.tmp-" + dead + "-3.bak", false},
        {"UserDefault.plist.tmp-" + dead + "-", false},
        {"UserDefault.plist.tmp-", false},
        {"UserDefault.plist.bad", false},
        {"Other.plist.tmp-" + dead + "-1", false},
        {"notes.txt", false},
    };
    for (const Case& c : cases)
        tree->writeFile("config/orrinvale/" + c.name, "x");
    // The name fits the pattern fully and its process is dead, but it is a folder, so it must
    // stay.
    const std::string folderNamedLikeOne = config + "UserDefault.plist.tmp-" + dead + "-9";
    ::mkdir(folderNamedLikeOne.c_str(), 0755);

    // Creating the instance does the cleaning; the value shows that the store was still loaded.
    EXPECT_EQ(UserDefault::getInstance()->getIntegerForKey("kept", 0), 4);

    for (const std::string& path : leftovers)
        EXPECT_FALSE(exists(path)) << path;
    for (const Case& c : cases)
        EXPECT_EQ(exists(config + c.name), !c.removed) << c.name;
    EXPECT_TRUE(exists(folderNamedLikeOne));

    // SetUp() does not know these names, and MigrationWaitsUntilTheStoreIsOnDisk needs a folder
    // that it can empty and remove.
    for (const Case& c : cases)
        std::remove((config + c.name).c_str());
    ::rmdir(folderNamedLikeOne.c_str());
}
