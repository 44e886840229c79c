/*
 * Checks what the shell reports about the system and what its pasteboard remembers. Kernel facts
 * are compared with uname() on the running machine, while distribution names are read from
 * os-release files written into a scratch tree. The pasteboard's history is static, so its test
 * clears it before and after use.
 */
#include "engine/shell/linux/Pasteboard.h"
#include "engine/shell/linux/SystemInfo.h"
#include "tests/engine/platform/FileTestSupport.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <string>
#include <vector>

namespace engine {
namespace {

TEST(SystemInfoTest, TheKernelReleaseAndMachineAreUnames) {
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(SystemInfo::kernelRelease(), names.release);
    EXPECT_EQ(SystemInfo::machine(), names.machine);
    EXPECT_EQ(SystemInfo::systemName(), "Linux");
}

TEST(SystemInfoTest, TheDistributionNameComesFromTheOsReleaseFile) {
    testsupport::ScratchTree tree;
    struct Case {
        const char* what;
        std::string content;
        const char* name;
    };
    // A non-empty PRETTY_NAME wins over NAME even when it comes later in the file. Single and
    // double quotes are both stripped, and the last line needs no newline. With neither name the
    // answer is "Linux".
    const Case cases[] = {
        {"pretty name first", "NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
         "Debian GNU/Linux 12 (bookworm)"},
        {"name when there is no pretty name", "ID=alpine\nNAME='Alpine Linux'\n", "Alpine Linux"},
        {"unquoted, escapes undone", "PRETTY_NAME=My\\ \\\"own\\\"\\ system\n", "My \"own\" system"},
        {"comments and junk lines", "# PRETTY_NAME=Commented\njunk\nPRETTY_NAME=\"Real\"", "Real"},
        {"empty pretty name", "PRETTY_NAME=\"\"\nNAME=Fallback\n", "Fallback"},
        {"neither", "ID=x\n", "Linux"},
        {"empty file", "", "Linux"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SystemInfo::osReleaseName(tree.writeFile("os-release", c.content)), c.name) << c.what;
    }
    // A file that can't be opened gives the same fallback as one without a name.
    EXPECT_EQ(SystemInfo::osReleaseName(tree.path("missing")), "Linux");
    // A huge file is read no further than its first 64 KiB.
    EXPECT_EQ(SystemInfo::osReleaseName(tree.writeFile("big", "NAME=Early\n" + std::string(200000, '#') +
                                                                     "\nPRETTY_NAME=Late\n")),
              "Early");
}

TEST(SystemInfoTest, ThePasteboardRecordsTextsAndKeepsTheLatestSixteen) {
    Pasteboard::clear();
    EXPECT_EQ(Pasteboard::getString(), "");
    // Twenty texts go in, "text 0" to "text 19". The oldest four are dropped, so the sixteen kept
    // run from "text 4" to "text 19", oldest first.
    for (int i = 0; i < 20; ++i) Pasteboard::setString("text " + std::to_string(i));
    EXPECT_EQ(Pasteboard::getString(), "text 19");
    const std::vector<std::string> history = Pasteboard::history();
    ASSERT_EQ(history.size(), 16u);
    EXPECT_EQ(history.front(), "text 4");
    Pasteboard::clear();
    EXPECT_TRUE(Pasteboard::history().empty());
}

} // namespace
} // namespace engine
