/*
 * Exercises the synchronous file utilities on a scratch tree: name lookup with its search paths,
 * device tags, dictionary and cache, then reading, zip entries, listing, folder changes, writing
 * and the platform folders. The fixture gives each test a new singleton rooted in the tree's
 * resource folder and afterwards resets the static settings that outlive the object. Tests create
 * files first and then ask for names, so an empty answer can be told from a missing file where
 * that matters. Helper subclasses and buffers observe the steps in between, such as the order of
 * the candidates tried.
 */
#include "engine/platform/FileUtils.h"
#include "engine/platform/posix/FileUtilsLinux.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstring>
#include <minizip/zip.h>
#include <sys/resource.h>
#include <thread>

using namespace engine;
using testsupport::ScratchTree;

namespace {

// The order is part of what is tested: earlier tags win. Used as search paths, these names act as
// file name suffixes and not as folders.
const std::vector<std::string> kDeviceTags = {"ipadhd", "ipad", "iphone5hd", "iphonehd", "iphone", "hd"};

// The tree is a member, so its environment is in place before SetUp creates the singleton that
// reads it.
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Removes an instance left by another test, which would still hold that test's paths and
        // cache.
        FileUtils::destroyInstance();
        FileUtils::setResourceRootPath(tree.resources());
        files = FileUtils::getInstance();
        ASSERT_NE(files, nullptr);
    }
    void TearDown() override {
        FileUtils::destroyInstance();
        // The root path and the popup flag are static and would otherwise leak into the next test.
        FileUtils::setResourceRootPath("");
        FileUtils::setPopupNotify(true);
    }

    // Full path of a name under the resource folder, in the form in which lookups return it.
    std::string res(const std::string& relative) const { return tree.resources() + relative; }

    ScratchTree tree;
    FileUtils* files = nullptr;
};

// Records every candidate the lookup asks about, in order.
class ProbingFileUtils : public FileUtilsLinux {
public:
    // Mutable because the overridden lookup step is const.
    mutable std::vector<std::string> probes;

protected:
    // Records the candidate before trying it, so misses are kept too. The folder part and the file
    // name arrive separately and are joined for comparison.
    std::string getFullPathForDirectoryAndFilename(const std::string& directory,
                                                   const std::string& filename) const override {
        probes.push_back(directory + filename);
        return FileUtilsLinux::getFullPathForDirectoryAndFilename(directory, filename);
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Search paths and resolution orders

TEST_F(FileUtilsTest, StartsWithOneEmptySearchPathAndResolution) {
    // The single empty entry stands for the resource folder itself. It is a default and not
    // something a caller gave, so the list of original paths stays empty.
    EXPECT_EQ(files->getSearchPaths(), std::vector<std::string>{""});
    EXPECT_EQ(files->getSearchResolutionsOrder(), std::vector<std::string>{""});
    EXPECT_TRUE(files->getOriginalSearchPaths().empty());
}

TEST_F(FileUtilsTest, SetSearchPathsNormalisesEntries) {
    // The given list is compared as well, since the original paths must come back without added
    // slashes or the added root.
    struct Case {
        const char* label;
        std::vector<std::string> given;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"empty list keeps the root", {}, {""}},
        {"slash added where missing, root appended", {"ipadhd", "hd/"}, {"ipadhd/", "hd/", ""}},
        {"root given once is not added twice", {""}, {""}},
        {"root in the middle stays where it is", {"a", "", "b"}, {"a/", "", "b/"}},
        {"device tags", kDeviceTags, {"ipadhd/", "ipad/", "iphone5hd/", "iphonehd/", "iphone/", "hd/", ""}},
        {"absolute entry", {"/abs/dir"}, {"/abs/dir/", ""}},
    };
    // One object serves all cases, so each call must replace the previous list completely.
    for (const Case& c : cases) {
        files->setSearchPaths(c.given);
        EXPECT_EQ(files->getSearchPaths(), c.expected) << c.label;
        EXPECT_EQ(files->getOriginalSearchPaths(), c.given) << c.label;
    }
}

TEST_F(FileUtilsTest, AddSearchPathInsertsWithoutDuplicateTestAndKeepsCache) {
    // Puts a name in the cache first, so the last check can show that adding a path does not clear
    // it.
    tree.writeFile("res/a.png");
    ASSERT_FALSE(files->fullPathForFilename("a.png").empty());

    // Starting from the root alone, "x" goes to the end, "y/" to the front, and the second "x" to
    // the end again, giving y/, root, x/, x/. The original list keeps the spelling given and has
    // no root entry.
    files->addSearchPath("x");
    files->addSearchPath("y/", true);
    files->addSearchPath("x");
    EXPECT_EQ(files->getSearchPaths(), (std::vector<std::string>{"y/", "", "x/", "x/"}));
    EXPECT_EQ(files->getOriginalSearchPaths(), (std::vector<std::string>{"y/", "x", "x"}));
    EXPECT_EQ(files->getFullPathCache().count("a.png"), 1u);
}

TEST_F(FileUtilsTest, ResolutionOrderRules) {
    tree.writeFile("res/a.png");
    // Tells whether the cache survived a call. Each step that expects clearing must first fill the
    // cache with a lookup.
    auto cacheHolds = [&] { return files->getFullPathCache().count("a.png") == 1; };

    files->fullPathForFilename("a.png");
    files->setSearchResolutionsOrder({"hdr"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"hdr/", ""}));
    EXPECT_FALSE(cacheHolds());

    // The same single entry is not the stored list: rebuilt, cache cleared.
    files->fullPathForFilename("a.png");
    // The list is compared as given: {"hdr"} differs from the stored {"hdr/", ""}, so it counts as
    // a change although the result is the same.
    files->setSearchResolutionsOrder({"hdr"});
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"hdr/", ""}));
    EXPECT_FALSE(cacheHolds());

    // The stored list itself changes nothing.
    files->fullPathForFilename("a.png");
    files->setSearchResolutionsOrder({"hdr/", ""});
    EXPECT_TRUE(cacheHolds());

    // Adding works at either end and leaves the cache alone; only replacing the list clears it.
    files->addSearchResolutionsOrder("low", true);
    files->addSearchResolutionsOrder("mid/");
    EXPECT_EQ(files->getSearchResolutionsOrder(), (std::vector<std::string>{"low/", "hdr/", "", "mid/"}));
    EXPECT_TRUE(cacheHolds());
}

TEST_F(FileUtilsTest, ResolutionDirectoriesAreTriedInOrderWithinEachSearchPath) {
    // Both files exist and "big" has none, so the lookup falls through to "small" and stops before
    // the plain file. The resolution folder goes between the name's own folder and the file:
    // img/small/a.png.
    tree.writeFile("res/img/small/a.png");
    tree.writeFile("res/img/a.png");
    files->setSearchResolutionsOrder({"big", "small"});
    EXPECT_EQ(files->fullPathForFilename("img/a.png"), res("img/small/a.png"));
}

// ---------------------------------------------------------------------------
// Lookup with device tags

TEST_F(FileUtilsTest, DeviceTagCandidatesAreProbedInOrder) {
    // A separate object and not the singleton, so init() has to be called here.
    ProbingFileUtils probing;
    ASSERT_TRUE(probing.init());
    probing.setSearchPaths(kDeviceTags);
    // Only the plain file exists, so the lookup has to try each tagged candidate before it
    // succeeds.
    tree.writeFile("res/Game-Assets/levelObjects/GreenPipe.png");

    const std::string found = probing.fullPathForFilename("Game-Assets/levelObjects/GreenPipe.png");
    EXPECT_EQ(found, res("Game-Assets/levelObjects/GreenPipe.png"));

    // Six tags with a dash and a tilde form each, then the plain name: 13 probes in all. The tag
    // goes before the extension.
    std::vector<std::string> expected;
    for (const std::string& tag : kDeviceTags) {
        expected.push_back("Game-Assets/levelObjects/GreenPipe-" + tag + ".png");
        expected.push_back("Game-Assets/levelObjects/GreenPipe~" + tag + ".png");
    }
    expected.push_back("Game-Assets/levelObjects/GreenPipe.png");
    EXPECT_EQ(probing.probes, expected);
}

TEST_F(FileUtilsTest, DeviceTagVariantWinsByTagOrderThenDashBeforeTilde) {
    struct Case {
        const char* label;
        std::vector<std::string> present;
        // Null means that the lookup must find nothing.
        const char* expected;
    };
    const Case cases[] = {
        {"plain file only", {"pipe.png"}, "pipe.png"},
        {"tagged beats plain", {"pipe.png", "pipe-hd.png"}, "pipe-hd.png"},
        {"iphone is tried before hd", {"pipe-hd.png", "pipe~iphone.png"}, "pipe~iphone.png"},
        {"ipadhd first of all", {"pipe~ipadhd.png", "pipe-ipad.png"}, "pipe~ipadhd.png"},
        {"dash before tilde", {"pipe-ipadhd.png", "pipe~ipadhd.png"}, "pipe-ipadhd.png"},
        {"tag folder is never searched", {"../ipadhd/img/pipe.png"}, nullptr},
    };
    // Set once; the search paths stay in force while the root changes for each case.
    files->setSearchPaths(kDeviceTags);
    for (const Case& c : cases) {
        // A fresh tree per case, so a variant from an earlier case cannot win.
        ScratchTree local;
        // The same name is asked for in each round, so the expected paths also depend on the root
        // change dropping the cached answer.
        FileUtils::setResourceRootPath(local.resources());
        for (const std::string& name : c.present)
            local.writeFile("res/img/" + name);
        const std::string found = files->fullPathForFilename("img/pipe.png");
        EXPECT_EQ(found, c.expected ? local.resources() + "img/" + c.expected : std::string()) << c.label;
    }
}

TEST_F(FileUtilsTest, NamesWithoutExtensionOrWithDotInFolder) {
    files->setSearchPaths({"iphonehd"});
    // A name without an extension gets the tag at its very end.
    tree.writeFile("res/img/logo~iphonehd");
    // The dot belongs to the folder. Taking it for the start of an extension would put the tag
    // inside "pack.b" and miss this file.
    tree.writeFile("res/pack.b/img-iphonehd");
    EXPECT_EQ(files->fullPathForFilename("img/logo"), res("img/logo~iphonehd"));
    EXPECT_EQ(files->fullPathForFilename("pack.b/img"), res("pack.b/img-iphonehd"));
}

TEST_F(FileUtilsTest, OrdinarySearchPathSearchesItsOwnFolder) {
    tree.writeFile("res/armatures/bone.png");
    tree.writeFile("elsewhere/only.png");
    // "armatures" is no device tag, so it is searched as a folder under the resources. The second
    // entry is absolute and is searched where it stands, outside them.
    files->setSearchPaths({"armatures", tree.path("elsewhere")});
    EXPECT_EQ(files->fullPathForFilename("bone.png"), res("armatures/bone.png"));
    EXPECT_EQ(files->fullPathForFilename("only.png"), tree.path("elsewhere/only.png"));
}

TEST_F(FileUtilsTest, EmptyAndAbsoluteNames) {
    EXPECT_EQ(files->fullPathForFilename(""), "");
    // An absolute name is returned as given, without a test that the file exists. Neither it nor
    // the empty name enters the cache.
    EXPECT_EQ(files->fullPathForFilename("/no/such/file.png"), "/no/such/file.png");
    EXPECT_TRUE(files->getFullPathCache().empty());
}

TEST_F(FileUtilsTest, RelativeNamesNeverLeaveTheResourceFolder) {
    // The file really exists, so an empty answer below means a refusal and not a plain miss.
    tree.writeFile("outside.png");
    tree.writeFile("res/pipe.png");
    EXPECT_EQ(files->fullPathForFilename("../outside.png"), "");
    // One step down and two up ends outside, although the name begins with a folder.
    EXPECT_EQ(files->fullPathForFilename("img/../../outside.png"), "");
    EXPECT_FALSE(files->isFileExist("../outside.png"));
    // The folder has to exist, because the system follows "img" before it applies "..".
    tree.makeDir("res/img");
    // Going down and back up stays inside and is allowed. The path is returned as written, not
    // simplified.
    EXPECT_EQ(files->fullPathForFilename("img/../pipe.png"), res("img/../pipe.png"));
}

TEST_F(FileUtilsTest, NamesStayInsideTheFolderTheyAreFoundUnder) {
    // Absolute search paths: a plain folder, a tag folder (searched through
    // its parent) and the writable folder; outside all of them, a secret.
    tree.writeFile("secret.txt", "secret");
    tree.writeFile("extra/sub/dir/nested.txt", "nested");
    // Found through the entry "tagged/hd" below: "hd" is a tag, so its parent "tagged" is searched
    // for art/pic-hd.png.
    tree.writeFile("tagged/art/pic-hd.png");
    tree.writeFile("res/inside.txt");
    // The target of the inner link made below, whose relative text is followed from the folder
    // that holds the link.
    tree.writeFile("res/data/level.txt");
    // The same link name is placed in the search folder and in the resources, so "link.txt" must
    // be refused in both.
    ASSERT_EQ(::symlink(tree.path("secret.txt").c_str(), tree.path("extra/link.txt").c_str()), 0);
    ASSERT_EQ(::symlink(tree.path("secret.txt").c_str(), tree.path("res/link.txt").c_str()), 0);
    // A linked folder counts as well: the files behind it are real but lie outside the resources.
    ASSERT_EQ(::symlink(tree.path("extra").c_str(), tree.path("res/linked-folder").c_str()), 0);
    // A link that stays inside its folder is fine.
    ASSERT_EQ(::symlink("data/level.txt", tree.path("res/alias.txt").c_str()), 0);
    const std::string writable = files->getWritablePath();
    tree.writeFile("data/orrinvale/saves/slot1.txt");
    // The paths are tried in this order, and the resource root is added at the end.
    files->setSearchPaths({tree.path("extra"), tree.path("tagged/hd"), writable});

    struct Case {
        const char* name;
        std::string found; // "" when refused
    };
    const Case cases[] = {
        {"sub/dir/nested.txt", tree.path("extra") + "/sub/dir/nested.txt"},
        {"saves/slot1.txt", writable + "saves/slot1.txt"},
        {"art/pic.png", tree.path("tagged/") + "art/pic-hd.png"},
        {"inside.txt", res("inside.txt")},
        {"alias.txt", res("alias.txt")},
        {"sub/../sub/dir/nested.txt", tree.path("extra") + "/sub/../sub/dir/nested.txt"},
        // Refused: each of these names a file that exists, outside its folder.
        {"../secret.txt", ""},
        {"sub/../../secret.txt", ""},
        {"../../secret.txt", ""},         // from the writable folder
        {"../tagged/art/pic-hd.png", ""}, // outside the plain search path
        {"link.txt", ""},                 // a link out of an absolute search path, or of the resources
        {"linked-folder/sub/dir/nested.txt", ""},
    };
    for (const Case& c : cases) {
        // Makes each lookup go through the folder checks again instead of being answered from the
        // cache.
        files->purgeCachedEntries();
        // A refusal and a miss both return an empty path; the logged message is what tells them
        // apart.
        testing::internal::CaptureStdout();
        EXPECT_EQ(files->fullPathForFilename(c.name), c.found) << c.name;
        // Ends the capture before further checks, so their own output is not swallowed.
        const std::string logged = testing::internal::GetCapturedStdout();
        if (c.found.empty()) {
            EXPECT_NE(logged.find("leads outside"), std::string::npos) << c.name;
            // The calls built on the lookup must refuse the same names, not just the lookup
            // itself.
            EXPECT_FALSE(files->isFileExist(c.name)) << c.name;
            EXPECT_TRUE(files->getStringFromFile(c.name).empty()) << c.name;
        }
    }

    // The lookup dictionary's replacements are held to the same folders.
    files->setFilenameLookupDictionary({{"escape.txt", Value("../secret.txt")},
                                        {"linked.txt", Value("link.txt")},
                                        {"fine.txt", Value("sub/dir/nested.txt")}});
    // The name asked for is harmless; the check applies to the replacement that the dictionary
    // gives for it.
    EXPECT_EQ(files->fullPathForFilename("escape.txt"), "");
    EXPECT_EQ(files->fullPathForFilename("linked.txt"), "");
    EXPECT_EQ(files->getStringFromFile("fine.txt"), "nested");
}

// ---------------------------------------------------------------------------
// Lookup dictionary and cache

TEST_F(FileUtilsTest, LookupDictionaryRenamesAndCachesUnderRequestedName) {
    tree.writeFile("res/new.png");
    files->setFilenameLookupDictionary({{"old.png", Value("new.png")}});
    // This step only renames and does not look for a file, so an unlisted name comes back
    // unchanged.
    EXPECT_EQ(files->getNewFilename("old.png"), "new.png");
    EXPECT_EQ(files->getNewFilename("other.png"), "other.png");
    EXPECT_EQ(files->fullPathForFilename("old.png"), res("new.png"));
    // The cache key is the name asked for, so "old.png" hits directly next time and "new.png" gets
    // no entry of its own.
    ASSERT_EQ(files->getFullPathCache().count("old.png"), 1u);
    EXPECT_EQ(files->getFullPathCache().at("old.png"), res("new.png"));
    EXPECT_EQ(files->getFullPathCache().count("new.png"), 0u);

    // Cached paths were found through the old dictionary, so replacing it has to drop them.
    files->setFilenameLookupDictionary({});
    EXPECT_TRUE(files->getFullPathCache().empty());
}

TEST_F(FileUtilsTest, LookupDictionaryFileNeedsVersionOneAndBothDictionaries) {
    tree.writeFile("res/new.png");
    // Wraps the two parts in a property list, so each case can damage one part and keep the other
    // good.
    auto lookupFile = [](const std::string& metadata, const std::string& filenames) {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + metadata +
               filenames + "</dict></plist>";
    };
    const std::string goodMeta = "<key>metadata</key><dict><key>version</key><integer>1</integer></dict>";
    // The second entry points to an absolute path and must be ignored even when the rest of the
    // file is applied.
    const std::string goodNames = "<key>filenames</key><dict><key>old.png</key><string>new.png</string>"
                                  "<key>abs.png</key><string>/etc/hostname</string></dict>";
    struct Case {
        const char* label;
        std::string content;
        bool applied;
    };
    const Case cases[] = {
        {"version 1", lookupFile(goodMeta, goodNames), true},
        {"version 2",
         lookupFile("<key>metadata</key><dict><key>version</key><integer>2</integer></dict>", goodNames),
         false},
        {"no metadata", lookupFile("", goodNames), false},
        {"filenames not a dictionary", lookupFile(goodMeta, "<key>filenames</key><string>x</string>"), false},
        {"not a property list", "garbage", false},
    };
    for (const Case& c : cases) {
        // Starts each case with no renames, so one applied earlier cannot make a rejected file
        // look accepted.
        files->setFilenameLookupDictionary({});
        tree.writeFile("res/lookup.plist", c.content);
        files->loadFilenameLookupDictionaryFromFile("lookup.plist");
        EXPECT_EQ(files->getNewFilename("old.png"), c.applied ? "new.png" : "old.png") << c.label;
        // Replacements from a file stay inside the resource folder.
        EXPECT_EQ(files->getNewFilename("abs.png"), "abs.png") << c.label;
    }
    // A file that cannot be loaded leaves the current dictionary in place.
    files->setFilenameLookupDictionary({{"keep", Value("kept")}});
    files->loadFilenameLookupDictionaryFromFile("missing.plist");
    EXPECT_EQ(files->getNewFilename("keep"), "kept");
}

TEST_F(FileUtilsTest, CacheServesFoundNamesUntilCleared) {
    const std::string file = tree.writeFile("res/a.png");
    EXPECT_EQ(files->fullPathForFilename("a.png"), file);
    // Removed behind the lookup's back. The cache does not notice this, so code that deletes files
    // by other means must purge it.
    std::remove(file.c_str());
    EXPECT_EQ(files->fullPathForFilename("a.png"), file) << "served from the cache";
    files->purgeCachedEntries();
    EXPECT_EQ(files->fullPathForFilename("a.png"), "");
}

TEST_F(FileUtilsTest, MissesAreNotCached) {
    // If this miss were stored, the file created next would stay invisible until a purge.
    EXPECT_EQ(files->fullPathForFilename("late.png"), "");
    const std::string file = tree.writeFile("res/late.png");
    EXPECT_EQ(files->fullPathForFilename("late.png"), file);
}

TEST_F(FileUtilsTest, SetSearchPathsClearsTheCache) {
    tree.writeFile("res/a.png");
    // Fills the cache; the new paths could give another answer, so setting them must drop the
    // entry.
    files->fullPathForFilename("a.png");
    files->setSearchPaths({"hd"});
    EXPECT_TRUE(files->getFullPathCache().empty());
}

TEST_F(FileUtilsTest, CacheIsSafeAcrossThreads) {
    for (int i = 0; i < 8; ++i)
        tree.writeFile("res/f" + std::to_string(i) + ".png");
    std::atomic<bool> stop{false};
    // Threads only count wrong answers, and the main thread checks the total after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        workers.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                // The offset makes the threads ask for different names at the same time: in round
                // 7 thread 2 asks for f1, since (7 + 2) % 8 = 1.
                const std::string name = "f" + std::to_string((round + t) % 8) + ".png";
                if (files->fullPathForFilename(name) != res(name)) ++wrong;
                // Folder checks go through the same cache, so they are mixed in.
                files->isDirectoryExist("f0.png");
            }
        });
    }
    // Clears without pause, so lookups meet the cache in all its states: filled, empty and being
    // cleared.
    std::thread purger([&] {
        while (!stop)
            files->purgeCachedEntries();
    });
    // The workers are joined before the purger is told to stop, so the purging covers their whole
    // run.
    for (auto& worker : workers)
        worker.join();
    stop = true;
    purger.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST_F(FileUtilsTest, ResolvesNothingWhateverThePopupFlag) {
    // Expects the flag to be on at the start, which is why TearDown turns it on again.
    EXPECT_TRUE(FileUtils::isPopupNotify());
    FileUtils::setPopupNotify(false);
    EXPECT_FALSE(FileUtils::isPopupNotify());
    EXPECT_EQ(files->fullPathForFilename("nothing.png"), "");
}

// ---------------------------------------------------------------------------
// Small path helpers

TEST_F(FileUtilsTest, FileExtension) {
    // The extension runs from the last dot to the end and is lower-cased, so "a/b.tar.GZ" gives
    // ".gz".
    const std::pair<const char*, const char*> cases[] = {
        {"A.PNG", ".png"}, {"noext", ""}, {"dir.old/file", ".old/file"}, {"a/b.tar.GZ", ".gz"}, {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(files->getFileExtension(c.first), c.second) << c.first;
}

TEST_F(FileUtilsTest, AbsolutePathAndRelativeFile) {
    EXPECT_TRUE(files->isAbsolutePath("/x"));
    EXPECT_FALSE(files->isAbsolutePath("x/y"));
    EXPECT_FALSE(files->isAbsolutePath(""));

    files->setFilenameLookupDictionary({{"b.png", Value("c.png")}});
    // The first name goes through the lookup dictionary and is then put in the folder of the
    // second: "maps/" and "c.png". None of these files exist, so nothing is checked on disk.
    EXPECT_EQ(files->fullPathFromRelativeFile("b.png", "maps/level.tmx"), "maps/c.png");
    // With no folder in the second name, there is nothing to put in front.
    EXPECT_EQ(files->fullPathFromRelativeFile("a.png", "level.tmx"), "a.png");
}

// ---------------------------------------------------------------------------
// Reading

TEST_F(FileUtilsTest, GetContentsStatuses) {
    tree.writeFile("res/empty.txt", "");
    tree.writeFile("res/text.txt", "hello");
    tree.makeDir("res/folder");
    std::string out;
    ResizableBufferAdapter<std::string> adapter(&out);

    // A name that resolves to nothing is reported before any file is opened.
    EXPECT_EQ(files->getContents("", &adapter), FileUtils::Status::NotExists);
    EXPECT_EQ(files->getContents("missing.txt", &adapter), FileUtils::Status::NotExists);
    // Absolute names are not checked by the lookup, so the failure only shows when the file is
    // opened and the status differs from the one above.
    EXPECT_EQ(files->getContents(tree.path("dangling/file"), &adapter), FileUtils::Status::OpenFailed);
    // The folder is found by the lookup but has no contents to read.
    EXPECT_EQ(files->getContents("folder", &adapter), FileUtils::Status::ReadFailed);
    // An empty file is a success with an empty buffer, not a failure.
    EXPECT_EQ(files->getContents("empty.txt", &adapter), FileUtils::Status::OK);
    EXPECT_EQ(out, "");
    EXPECT_EQ(files->getContents("text.txt", &adapter), FileUtils::Status::OK);
    EXPECT_EQ(out, "hello");
}

TEST_F(FileUtilsTest, ANamedPipeOrADeviceIsRefusedAtOnceNotWaitedOn) {
    // A plain open of a pipe waits for a writer: a hang here ends the run.
    ::alarm(60);
    ASSERT_EQ(::mkfifo(res("pipe.plist").c_str(), 0600), 0);
    std::string out;
    ResizableBufferAdapter<std::string> adapter(&out);
    // The pipe has no writer, and the device never comes to an end, so reading either one in the
    // usual way would not return.
    for (const std::string& name : {std::string("pipe.plist"), std::string("/dev/zero")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(files->getContents(name, &adapter), FileUtils::Status::ReadFailed);
        EXPECT_TRUE(files->getDataFromFile(name).isNull());
        EXPECT_EQ(files->getStringFromFile(name), "");
    }
    ssize_t size = 0;
    // The archive reader opens files by another route and must refuse the pipe as well.
    EXPECT_EQ(files->getFileDataFromZip(res("pipe.plist"), "a.txt", &size), nullptr);
    ::alarm(0);
}

TEST_F(FileUtilsTest, BufferThatCannotGrowFailsBeforeReading) {
    // A buffer of four bytes that notes whether its memory was asked for. resize() only says
    // whether the size would fit.
    struct FixedBuffer : ResizableBuffer {
        char bytes[4] = {0, 0, 0, 0};
        mutable bool handedOut = false;
        bool resize(size_t size) override { return size <= sizeof(bytes); }
        void* buffer() const override {
            handedOut = true;
            return const_cast<char*>(bytes);
        }
    };
    // Twenty bytes, so the buffer has to refuse.
    tree.writeFile("res/big.txt", "more than four bytes");
    FixedBuffer buffer;
    EXPECT_EQ(files->getContents("big.txt", &buffer), FileUtils::Status::ReadFailed);
    // Shows that the failure came before the reader had a place to write to.
    EXPECT_FALSE(buffer.handedOut);

    tree.writeFile("res/small.txt", "abc");
    // The same buffer works after a failed call, as three bytes fit in four.
    EXPECT_EQ(files->getContents("small.txt", &buffer), FileUtils::Status::OK);
    EXPECT_EQ(std::string(buffer.bytes, 3), "abc");
}

TEST_F(FileUtilsTest, DataAdapterResizesTheDataItself) {
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>("abcdef"), 6);
    ResizableBufferAdapter<Data> adapter(&data);
    // Shrinking keeps the leading bytes of the data.
    ASSERT_TRUE(adapter.resize(3));
    EXPECT_EQ(data.getSize(), 3);
    EXPECT_EQ(std::memcmp(data.getBytes(), "abc", 3), 0);
    // A size of zero leaves the data null, so the buffer pointer is null too and must not be
    // written through.
    ASSERT_TRUE(adapter.resize(0));
    EXPECT_TRUE(data.isNull());
    EXPECT_EQ(adapter.buffer(), nullptr);
}

TEST_F(FileUtilsTest, WholeFileConvenienceForms) {
    tree.writeFile("res/empty.txt", "");
    // The length is given because a plain literal would end at the zero byte. The reads below must
    // return all three bytes.
    tree.writeFile("res/bytes.bin", std::string("a\0b", 3));

    // An empty file and a missing file both come back as null data; getContents() and its status
    // can tell them apart.
    EXPECT_TRUE(files->getDataFromFile("empty.txt").isNull());
    EXPECT_EQ(files->getStringFromFile("empty.txt"), "");
    EXPECT_TRUE(files->getDataFromFile("missing").isNull());
    EXPECT_EQ(files->getStringFromFile("bytes.bin"), std::string("a\0b", 3));

    Data data = files->getDataFromFile("bytes.bin");
    ASSERT_EQ(data.getSize(), 3);
    EXPECT_EQ(std::memcmp(data.getBytes(), "a\0b", 3), 0);

    // A value that no result here has, so the check proves that the call set the size.
    ssize_t size = 99;
    unsigned char* bytes = files->getFileData("bytes.bin", "rb", &size);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(size, 3);
    // The caller owns the returned block and has to free it with std::free, not delete.
    std::free(bytes);

    size = 99;
    EXPECT_EQ(files->getFileData("missing", "rb", &size), nullptr);
    // On failure the size is set to 0 and does not keep its old value.
    EXPECT_EQ(size, 0);
}

namespace {

// One file for makeZip(). Entries with claimedSize at its default go through the normal writer;
// others get a header that states that size.
struct ZipEntry {
    std::string name;
    std::string content;
    int method;            // 0 stored, Z_DEFLATED
    long claimedSize = -1; // rewrites the header's uncompressed size (stored entries only)
};

// Returns void because the ASSERT macros leave the function by a bare return. A failure here ends
// only this function, not the test that called it.
void makeZip(const std::string& path, const std::vector<ZipEntry>& entries) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const ZipEntry& entry : entries) {
        zip_fileinfo info{};
        if (entry.claimedSize < 0) {
            ASSERT_EQ(zipOpenNewFileInZip(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr,
                                          entry.method, entry.method ? Z_DEFAULT_COMPRESSION : 0),
                      ZIP_OK);
            ASSERT_EQ(
                zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())),
                ZIP_OK);
            ASSERT_EQ(zipCloseFileInZip(zip), ZIP_OK);
        } else {
            // The last argument selects raw mode: the bytes go in unchanged, and the caller states
            // the size and checksum when closing the entry.
            ASSERT_EQ(zipOpenNewFileInZip2(zip, entry.name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, 0,
                                           0, 1),
                      ZIP_OK);
            ASSERT_EQ(
                zipWriteInFileInZip(zip, entry.content.data(), static_cast<unsigned>(entry.content.size())),
                ZIP_OK);
            // The checksum is the true one for the content, so the size is the only false part of
            // the entry.
            uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(entry.content.data()),
                              static_cast<uInt>(entry.content.size()));
            ASSERT_EQ(zipCloseFileInZipRaw(zip, static_cast<uLong>(entry.claimedSize), crc), ZIP_OK);
        }
    }
    ASSERT_EQ(zipClose(zip, nullptr), ZIP_OK);
}

} // namespace

TEST_F(FileUtilsTest, ZipEntries) {
    const std::string archive = tree.path("pack.zip");
    // A long run of one character shrinks greatly when deflated, so the unpacked length differs
    // clearly from the stored one.
    const std::string big(10000, 'z');
    makeZip(archive, {{"a.txt", "alpha", 0}, {"dir/b.txt", big, Z_DEFLATED}, {"empty", "", 0}});

    struct Case {
        const char* label;
        std::string archive;
        std::string entry;
        // Null means that the read must fail, while a pointer to an empty string means success
        // with no bytes.
        const std::string* expected;
    };
    const std::string alpha = "alpha";
    const std::string none;
    const Case cases[] = {
        {"stored entry", archive, "a.txt", &alpha},
        {"deflated entry", archive, "dir/b.txt", &big},
        {"empty entry", archive, "empty", &none},
        {"names compare case-sensitively", archive, "A.TXT", nullptr},
        {"missing entry", archive, "nope", nullptr},
        {"missing archive", tree.path("none.zip"), "a.txt", nullptr},
        {"empty archive path", "", "a.txt", nullptr},
        {"not an archive", tree.writeFile("fake.zip", "PK not really"), "a.txt", nullptr},
    };
    for (const Case& c : cases) {
        // Any leftover of this value would show that a call did not set the size.
        ssize_t size = 77;
        unsigned char* bytes = files->getFileDataFromZip(c.archive, c.entry, &size);
        if (c.expected) {
            // Also holds for the empty entry: success returns a block even when the size is 0, so
            // null stays the sign of failure.
            ASSERT_NE(bytes, nullptr) << c.label;
            // Built from the reported size, since the block holds raw bytes and need not end in a
            // zero.
            EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), static_cast<size_t>(size)), *c.expected)
                << c.label;
        } else {
            EXPECT_EQ(bytes, nullptr) << c.label;
            EXPECT_EQ(size, 0) << c.label;
        }
        // Freeing null does nothing, so the failing cases need no branch.
        std::free(bytes);
    }
}

TEST_F(FileUtilsTest, ZipEntryWithLyingSizeIsRefused) {
    const std::string archive = tree.path("lying.zip");
    // Both entries hold five bytes. One claims 1000, the other 2147483647, the largest signed
    // 32-bit value.
    makeZip(archive, {{"short", "12345", 0, 1000}, {"huge", "12345", 0, 0x7FFFFFFF}});
    ssize_t size = 5;
    // The reader must compare what it unpacked with the header and not return a block that is only
    // partly filled.
    EXPECT_EQ(files->getFileDataFromZip(archive, "short", &size), nullptr)
        << "fewer bytes than the header claims";
    EXPECT_EQ(size, 0);
    EXPECT_EQ(files->getFileDataFromZip(archive, "huge", &size), nullptr) << "size above the cap";
    EXPECT_EQ(size, 0);
}

// ---------------------------------------------------------------------------
// Existence, sizes and listing

TEST_F(FileUtilsTest, ExistenceAndSize) {
    tree.writeFile("res/five.txt", "12345");
    tree.makeDir("res/sub/inner");
    EXPECT_TRUE(files->isFileExist("five.txt"));
    // Full paths are accepted next to relative names; both are tried for each kind of answer.
    EXPECT_TRUE(files->isFileExist(res("five.txt")));
    EXPECT_FALSE(files->isFileExist("six.txt"));
    EXPECT_FALSE(files->isFileExist(res("six.txt")));

    EXPECT_EQ(files->getFileSize("five.txt"), 5);
    EXPECT_EQ(files->getFileSize(res("five.txt")), 5);
    // An unresolved relative name gives 0, a full path to nothing -1, so 0 alone does not prove
    // that a file is there.
    EXPECT_EQ(files->getFileSize("missing.txt"), 0);
    EXPECT_EQ(files->getFileSize(res("missing.txt")), -1);

    EXPECT_TRUE(files->isDirectoryExist("sub/inner"));
    // Found folders share the cache of the file lookup, under the name asked for.
    EXPECT_EQ(files->getFullPathCache().count("sub/inner"), 1u);
    EXPECT_TRUE(files->isDirectoryExist(res("sub")));
    // The name exists but is a file, which does not count as a folder.
    EXPECT_FALSE(files->isDirectoryExist("five.txt"));
    EXPECT_FALSE(files->isDirectoryExist("nothing"));
    EXPECT_FALSE(files->isDirectoryExist(""));
}

TEST_F(FileUtilsTest, ListFilesIncludesDotEntries) {
    tree.writeFile("res/one/file.txt");
    std::vector<std::string> listed = files->listFiles("one");
    std::sort(listed.begin(), listed.end());
    const std::string dir = res("one");
    // Sorted order puts "/../" before "/./" because a dot compares lower than a slash, and both
    // come before "/file.txt".
    EXPECT_EQ(listed, (std::vector<std::string>{dir + "/../", dir + "/./", dir + "/file.txt"}));

    std::vector<std::string> recursive;
    files->listFilesRecursively("one", &recursive);
    // Dot entries are left out here; following them would lead back up the tree.
    EXPECT_EQ(recursive, std::vector<std::string>{dir + "/file.txt"});

    EXPECT_TRUE(files->listFiles("missing").empty());
    // Asking a file for its entries gives an empty list, the same as a missing folder.
    EXPECT_TRUE(files->listFiles("one/file.txt").empty());
}

TEST_F(FileUtilsTest, ListFilesRecursivelyPutsEachFolderBeforeItsContents) {
    tree.writeFile("res/top/a.txt");
    tree.writeFile("res/top/sub/b.txt");
    tree.writeFile("res/top/sub/deeper/c.txt");
    // The call adds to the caller's list, so an existing entry must stay at the front.
    std::vector<std::string> listed{"kept"};
    // Given with a trailing slash, yet the entries must have no doubled one.
    files->listFilesRecursively(res("top/"), &listed);
    // One entry from before and five found: three files and two folders.
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0], "kept");
    // A name that is not in the list gets the position 6, the size of the list, which is why the
    // loop below asks for less than 6.
    auto position = [&](const std::string& relative) {
        return std::find(listed.begin(), listed.end(), res(relative)) - listed.begin();
    };
    for (const char* entry :
         {"top/a.txt", "top/sub/", "top/sub/b.txt", "top/sub/deeper/", "top/sub/deeper/c.txt"})
        EXPECT_LT(position(entry), 6) << entry;
    // Only a folder against its own contents is compared, because the order of siblings depends on
    // the file system.
    EXPECT_LT(position("top/sub/"), position("top/sub/b.txt"));
    EXPECT_LT(position("top/sub/"), position("top/sub/deeper/"));
    EXPECT_LT(position("top/sub/deeper/"), position("top/sub/deeper/c.txt"));
}

// ---------------------------------------------------------------------------
// Directories, removal and renaming

TEST_F(FileUtilsTest, CreateAndRemoveDirectories) {
    const std::string nested = tree.path("made/a/b");
    EXPECT_TRUE(files->createDirectory(nested));
    EXPECT_TRUE(files->isDirectoryExist(tree.path("made/a")));
    EXPECT_TRUE(files->isDirectoryExist(nested));
    EXPECT_TRUE(files->createDirectory(nested)) << "already there";

    tree.writeFile("made/a/b/file.txt");
    // A link inside the doomed folder that points to the resources. Following it would empty them.
    ASSERT_EQ(::symlink(tree.resources().c_str(), tree.path("made/a/link").c_str()), 0);
    EXPECT_TRUE(files->removeDirectory(tree.path("made")));
    EXPECT_FALSE(ScratchTree::exists(tree.path("made")));
    EXPECT_TRUE(ScratchTree::exists(tree.resources())) << "links are removed, not followed";

    // An empty path must fail and not be taken for some default folder.
    EXPECT_FALSE(files->removeDirectory(""));
    EXPECT_FALSE(files->removeDirectory(tree.path("never")));

    // A regular file in the way makes the creation fail, since no folder can be made below it.
    tree.writeFile("blocker");
    EXPECT_FALSE(files->createDirectory(tree.path("blocker/inside")));
}

TEST_F(FileUtilsTest, RemoveAndRenameFiles) {
    // The folder argument is used as a plain prefix: "dir" with "a" and "b" renames "dira" to
    // "dirb". A caller who means a folder adds the slash, as further down.
    tree.writeFile("dira", "content");
    EXPECT_TRUE(files->renameFile(tree.path("dir"), "a", "b"));
    EXPECT_EQ(ScratchTree::readFile(tree.path("dirb")), "content");

    tree.makeDir("d");
    EXPECT_TRUE(files->renameFile(tree.path("dirb"), tree.path("d/c")));
    EXPECT_TRUE(files->renameFile(tree.path("d/"), "c", "e"));
    EXPECT_TRUE(ScratchTree::exists(tree.path("d/e")));
    EXPECT_FALSE(files->renameFile(tree.path("d/missing"), tree.path("d/f")));

    EXPECT_TRUE(files->removeFile(tree.path("d/e")));
    // The file is gone after the first call, so the same call now fails.
    EXPECT_FALSE(files->removeFile(tree.path("d/e")));
    // The folder is empty by now, as its only file was removed above.
    EXPECT_TRUE(files->removeFile(tree.path("d"))) << "an empty folder goes too";
}

// ---------------------------------------------------------------------------
// Writing

TEST_F(FileUtilsTest, WriteResults) {
    const std::string target = tree.path("out/file.bin");
    tree.makeDir("out");
    // Writing no bytes still creates the file, with size 0.
    EXPECT_TRUE(files->writeDataToFile(Data(), target));
    EXPECT_TRUE(ScratchTree::exists(target));
    EXPECT_EQ(files->getFileSize(target), 0);

    EXPECT_TRUE(files->writeStringToFile(std::string("a\0b", 3), target));
    EXPECT_EQ(ScratchTree::readFile(target), std::string("a\0b", 3));
    // Two bytes over three: nothing of the longer content may remain at the end.
    EXPECT_TRUE(files->writeStringToFile("xy", target));
    EXPECT_EQ(ScratchTree::readFile(target), "xy");

    EXPECT_FALSE(files->writeStringToFile("x", tree.path("no-folder/file")));
    // The target itself is a folder, which must neither be replaced nor written to.
    EXPECT_FALSE(files->writeStringToFile("x", tree.path("out")));

    // Nothing but the target is left in the folder.
    std::vector<std::string> listed;
    files->listFilesRecursively(tree.path("out"), &listed);
    // An exact match also shows that no helper file stays behind, even after the failed write onto
    // the folder.
    EXPECT_EQ(listed, std::vector<std::string>{target});
}

TEST_F(FileUtilsTest, FailedWriteLeavesTheOldFileIntact) {
    const std::string target = tree.writeFile("keep/settings.txt", "the good old contents");

    // A file-size limit makes the write fail part-way, as a full disk would.
    std::signal(SIGXFSZ, SIG_IGN);
    // The limit applies to the whole process, so the old value is kept and put back right after
    // the write. The signal is ignored because by default it would end the process instead of
    // letting the write fail.
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    struct rlimit limited = saved;
    // Only the soft limit is lowered, so it can be raised again afterwards. The 4096 bytes go past
    // the 64 allowed.
    limited.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // The result is kept and checked later, when test output is no longer subject to the limit.
    const bool written = files->writeStringToFile(std::string(4096, 'n'), target);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &saved), 0);

    EXPECT_FALSE(written);
    // The target may not be cut short before the new content is complete, or the old text would be
    // lost here.
    EXPECT_EQ(ScratchTree::readFile(target), "the good old contents");
    std::vector<std::string> listed;
    files->listFilesRecursively(tree.path("keep"), &listed);
    EXPECT_EQ(listed, std::vector<std::string>{target}) << "the partial file is removed";
}

// ---------------------------------------------------------------------------
// Folders of the platform

TEST_F(FileUtilsTest, WritableFolderFollowsXdgDataHome) {
    const std::string expected = tree.path("data") + "/orrinvale/";
    EXPECT_EQ(files->getWritablePath(), expected);
    EXPECT_TRUE(files->isDirectoryExist(expected)) << "created at start";

    files->setWritablePath(tree.path("mine"));
    EXPECT_EQ(files->getWritablePath(), tree.path("mine")) << "no slash added";
    // An empty path takes the override away and brings back the platform's folder.
    files->setWritablePath("");
    EXPECT_EQ(files->getWritablePath(), expected);

    // The name is the last part of the folder, so changing it moves the writable path and creates
    // the new folder at once.
    FileUtils::setApplicationName("other-app");
    EXPECT_EQ(files->getWritablePath(), tree.path("data") + "/other-app/");
    EXPECT_TRUE(files->isDirectoryExist(tree.path("data") + "/other-app"));
    // A name that would step out of the data folder is refused, and the one before it stays in
    // force.
    FileUtils::setApplicationName("../escape");
    EXPECT_EQ(FileUtils::getApplicationName(), "other-app");
    // The name is static and TearDown does not reset it, so the test has to put it back.
    FileUtils::setApplicationName("orrinvale");
}

TEST_F(FileUtilsTest, WritableFolderDefaultsUnderHome) {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
    // The environment was changed after SetUp, so a new instance is needed to work out its folders
    // from it.
    FileUtils::destroyInstance();
    files = FileUtils::getInstance();
    EXPECT_EQ(files->getWritablePath(), tree.path("home") + "/.local/share/orrinvale/");
    // The variable holds a relative path, which the XDG rules say to ignore, so the default under
    // HOME applies.
    EXPECT_EQ(FileUtilsLinux::userConfigFolder(), tree.path("home") + "/.config/orrinvale/");
    // The scratch tree still sets an absolute path for this one, so that path is used.
    EXPECT_EQ(FileUtilsLinux::userCacheFolder(), tree.path("cache") + "/orrinvale/");
}

TEST_F(FileUtilsTest, ResourceFolderComesFromOptionThenEnvironmentThenExecutable) {
    tree.writeFile("env/from-env.png");
    // The path set in SetUp is the first choice and hides the other two sources.
    EXPECT_EQ(FileUtils::getResourceRootPath(), tree.resources());

    ::setenv("ENGINE_RESOURCE_ROOT", tree.path("env").c_str(), 1);
    // With the explicit path cleared, the environment variable decides. Its value has no trailing
    // slash, and one is added.
    FileUtils::setResourceRootPath("");
    EXPECT_EQ(FileUtils::getResourceRootPath(), tree.path("env") + "/");
    EXPECT_EQ(files->fullPathForFilename("from-env.png"), tree.path("env/from-env.png"));

    ::unsetenv("ENGINE_RESOURCE_ROOT");
    // Filled with zeros and read one byte short, because readlink does not end its result with a
    // zero.
    char self[4096] = {};
    ASSERT_GT(::readlink("/proc/self/exe", self, sizeof(self) - 1), 0);
    std::string folder(self);
    // Cuts the program's own name off: "/a/b/prog" becomes "/a/b".
    folder = folder.substr(0, folder.find_last_of('/'));
    EXPECT_EQ(FileUtils::getResourceRootPath(), folder + "/Resources/");
}
