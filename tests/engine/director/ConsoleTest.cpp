/*
 * Calls the handlers of the debug console directly, without a network connection: invoke finds a
 * command in the table and runs its callback on one end of a socket pair, and the test reads the
 * reply from the other end. Some handlers act or answer at once, while others queue their work on
 * the director's scheduler, where it waits until runQueuedWork or a frame of the director runs it;
 * many tests therefore check the state before and after that step. The director, the file
 * utilities and the console installed for the log are shared by the process, so several tests
 * purge the director first or put settings back. The last tests log from several threads while
 * consoles and directors come and go.
 */
#include "engine/director/Console.h"
#include "engine/director/Director.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/Scheduler.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/shell/GLView.h"

#include "tests/support/GLContext.h"
#include "tests/support/TestGLView.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

using engine::Console;
using engine::Director;

namespace {

using Utility = Console::Utility;

// Both ends of a connected stream socket pair: the handlers write to
// `console`, the test reads what arrived at `peer`.
class SocketPair {
public:
    // With SOCK_STREAM the sends run together into one stream; SOCK_SEQPACKET keeps them apart as
    // packets. If the pair cannot be made, the expectation fails but both descriptors stay -1,
    // which the destructor skips.
    explicit SocketPair(int type = SOCK_STREAM) {
        int fds[2] = {-1, -1};
        EXPECT_EQ(0, ::socketpair(AF_UNIX, type, 0, fds));
        console = fds[0];
        peer = fds[1];
    }
    // A descriptor closed by a test or a handler must be set to -1 before this runs. Otherwise it
    // would be closed twice, and by then its number may belong to another open file.
    ~SocketPair() {
        if (console >= 0) ::close(console);
        if (peer >= 0) ::close(peer);
    }
    // Two copies would close the same descriptors.
    SocketPair(const SocketPair&) = delete;
    SocketPair& operator=(const SocketPair&) = delete;

    // Everything that has arrived so far, without waiting.
    std::string drain() const {
        std::string text;
        char buffer[4096];
        for (;;) {
            // MSG_DONTWAIT makes recv return -1 when nothing is waiting, so the loop ends instead
            // of blocking. End of stream and errors end it too, so an empty result does not tell
            // silence from a closed connection.
            ssize_t n = ::recv(peer, buffer, sizeof(buffer), MSG_DONTWAIT);
            if (n <= 0) break;
            text.append(buffer, static_cast<size_t>(n));
        }
        return text;
    }

    // Writes input for the handler to read.
    void write(const std::string& text) const {
        // MSG_NOSIGNAL turns a write to a closed end into a failed assertion instead of a SIGPIPE
        // that would end the test run.
        ASSERT_EQ(static_cast<ssize_t>(text.size()), ::send(peer, text.data(), text.size(), MSG_NOSIGNAL));
    }

    // No more input: the handler's next read sees the end of the stream.
    void closeInput() const { ::shutdown(peer, SHUT_WR); }

    int console = -1;
    int peer = -1;
};

// Ends the director, if there is one, the way a frame does after "end".
void purgeDirectorIfAny() {
    // Asks for an existing director, because getInstance would create one just to end it.
    if (Director* existing = Director::getInstanceIfExists()) {
        existing->end();
        // end() only requests the end; the instance is deleted in the next frame, so this one call
        // of mainLoop is what removes it.
        existing->mainLoop(1.0f / 60.0f);
    }
}

// Runs the functions queued on the director's scheduler.
void runQueuedWork() {
    // A step of zero seconds runs the queued functions without letting time pass for timers.
    // getInstance creates a director if none is left, so this also makes one available to queue
    // on.
    Director::getInstance()->getScheduler()->update(0.0f);
}

// A console of its own per test; the handlers reach the director through its singleton.
struct ConsoleDeleter {
    void operator()(Console* console) const { delete console; }
};
using ConsolePtr = std::unique_ptr<Console, ConsoleDeleter>;

ConsolePtr makeConsole() {
    return ConsolePtr(new Console());
}

// Calls the handler of a command (and sub-command) as a transport would.
void invoke(const Console& console, const std::string& command, const std::string& subCommand, int fd,
            const std::string& args) {
    // These assertions return from invoke, not from the calling test, which carries on with its
    // own checks after a failure.
    const Console::Command* entry = console.getCommand(command);
    ASSERT_NE(nullptr, entry) << command;
    // The entry that prints the window is a sub-command of resolution with an empty name, so an
    // empty subCommand cannot tell it from the command itself. The arguments decide: none selects
    // the entry "", while "240 160 2" goes to the callback of resolution.
    if (!subCommand.empty() || (command == "resolution" && args.empty())) {
        entry = entry->getSubCommand(subCommand);
        ASSERT_NE(nullptr, entry) << command << " " << subCommand;
    }
    // director and touch have no callback of their own, and calling an empty std::function would
    // throw.
    ASSERT_TRUE(static_cast<bool>(entry->getCallback())) << command << " " << subCommand;
    entry->getCallback()(fd, args);
}

// Replies written by queued work (config, texture, scenegraph and fileutils) end with this prompt;
// direct replies do not carry it.
const std::string kPrompt = "> ";

// --- utility operations ------------------------------------------------------

TEST(ConsoleUtilityTest, SplitKeepsInnerEmptyPiecesAndDropsATrailingOne) {
    struct Case {
        std::string text;
        std::vector<std::string> pieces;
    };
    // Each separator closes a piece, and text after the last one counts only if it is not empty.
    // So "a  " with its two separators gives "a" and "", and the empty rest is dropped, while a
    // leading separator yields an empty first piece.
    const std::vector<Case> cases = {
        {"tap 10 20", {"tap", "10", "20"}},
        {"tap  10", {"tap", "", "10"}},
        {"t ", {"t"}},
        {" t", {"", "t"}},
        {"", {}},
        {"a  ", {"a", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.pieces, Utility::split(c.text, ' ')) << "'" << c.text << "'";
    }
}

TEST(ConsoleUtilityTest, SplitAppendsToTheCallersVector) {
    std::vector<std::string> pieces = {"first"};
    // The result is the caller's own vector, and what it held before the call stays in front.
    std::vector<std::string>& result = Utility::split("a|b", '|', pieces);
    EXPECT_EQ(&pieces, &result);
    EXPECT_EQ((std::vector<std::string>{"first", "a", "b"}), pieces);
}

TEST(ConsoleUtilityTest, IsFloatNeedsTheWholeTextToBeOneNumber) {
    struct Case {
        const char* text;
        bool isFloat;
    };
    // Blanks on either side are refused, and so is 1e40: it is well formed but above the largest
    // float, about 3.4e38.
    const Case cases[] = {
        {"1.5", true},   {"-3", true}, {"2e3", true}, {" 1.5", false}, {"1.5 ", false},
        {"1.5a", false}, {"", false},  {"a", false},  {"1e40", false}, {".", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.isFloat, Utility::isFloat(c.text)) << "'" << c.text << "'";
    }
}

TEST(ConsoleUtilityTest, SendToConsoleRefusesThePrompt) {
    SocketPair pair;
    testing::internal::CaptureStderr();
    EXPECT_EQ(0, Utility::sendToConsole(pair.console, "> ", 2));
    EXPECT_EQ("bad parameter error: a buffer is the prompt string.\n",
              testing::internal::GetCapturedStderr());
    EXPECT_EQ("", pair.drain());

    // Only the full two-character prompt is refused; its first character alone goes through.
    EXPECT_EQ(1, Utility::sendToConsole(pair.console, ">", 1));
    EXPECT_EQ(">", pair.drain());
    EXPECT_EQ(0, Utility::sendToConsole(pair.console, "x", 0));
    EXPECT_EQ("", pair.drain());
}

TEST(ConsoleUtilityTest, SendToConsoleSendsPiecesOfAtMost512Bytes) {
    // Packets keep the boundaries of each send call visible.
    SocketPair pair(SOCK_SEQPACKET);
    // The letters repeat every 26 bytes and 512 is not a multiple of 26, so a lost, repeated or
    // swapped piece would change the received text.
    std::string data(1200, 'x');
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('a' + i % 26);
    // The result is the total over all pieces, not the size of the last one.
    EXPECT_EQ(1200, Utility::sendToConsole(pair.console, data.data(), data.size()));

    std::vector<size_t> sizes;
    std::string received;
    char buffer[2048];
    // Reads packet by packet instead of using drain, which would join them. The buffer is larger
    // than the biggest expected piece, because a packet longer than the buffer would be cut by
    // recv and its size misread.
    for (;;) {
        ssize_t n = ::recv(pair.peer, buffer, sizeof(buffer), MSG_DONTWAIT);
        if (n <= 0) break;
        sizes.push_back(static_cast<size_t>(n));
        received.append(buffer, static_cast<size_t>(n));
    }
    // 1200 bytes go out as 512 + 512 + 176.
    EXPECT_EQ((std::vector<size_t>{512, 512, 176}), sizes);
    EXPECT_EQ(data, received);
}

TEST(ConsoleUtilityTest, SendToAClosedPeerReportsFailureInsteadOfKillingTheProcess) {
    SocketPair pair;
    ::close(pair.peer);
    // Already closed on the line above, so the destructor must not close it again.
    pair.peer = -1;
    EXPECT_EQ(-1, Utility::sendToConsole(pair.console, "abc", 3));
    Utility::sendPrompt(pair.console); // no SIGPIPE either
}

TEST(ConsoleUtilityTest, MydprintfCutsLongOutput) {
    SocketPair pair;
    // The result counts the bytes sent: 6 for the word, 1 for the equals sign, 2 for the digits
    // and 1 for the newline.
    EXPECT_EQ(10, Utility::mydprintf(pair.console, "%s=%d\n", "answer", 42));
    EXPECT_EQ("answer=42\n", pair.drain());

    const std::string longText(20000, 'q');
    // Of the 20000 characters the first 16385 are sent and the rest is dropped; the return value
    // tells the shortened length, not the formatted one. The config test below relies on the same
    // limit.
    EXPECT_EQ(16385, Utility::mydprintf(pair.console, "%s", longText.c_str()));
    EXPECT_EQ(std::string(16385, 'q'), pair.drain());
}

TEST(ConsoleUtilityTest, SendPromptSendsGreaterThanAndSpace) {
    SocketPair pair;
    Utility::sendPrompt(pair.console);
    EXPECT_EQ("> ", pair.drain());
    EXPECT_EQ("> ", Utility::getPrompt());
}

// --- log -------------------------------------------------------------------

TEST(LogTest, WritesLongMessagesWholeWithOneNewline) {
    // Longer than the limit at which mydprintf cuts; the log has to write it in full.
    const std::string text(20000, 'z');
    testing::internal::CaptureStdout();
    engine::log("%s", text.c_str());
    EXPECT_EQ(text + "\n", testing::internal::GetCapturedStdout());
}

TEST(LogTest, EmptyFormatWritesANewline) {
    const char* empty = "";
    testing::internal::CaptureStdout();
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-zero-length"
#pragma GCC diagnostic ignored "-Wformat-security"
    engine::log(empty);
#pragma GCC diagnostic pop
    EXPECT_EQ("\n", testing::internal::GetCapturedStdout());
}

TEST(LogTest, MessagesAroundTheFirstBufferSizeAreWhole) {
    // With its newline and terminating zero, a message of 16382 characters takes 16384 bytes and
    // one of 16383 takes 16385. The lengths run across that border one by one, so a character or
    // newline lost at the edge shows up.
    for (size_t length : {16379u, 16380u, 16381u, 16382u, 16383u, 16384u, 16385u}) {
        const std::string text(length, 'w');
        testing::internal::CaptureStdout();
        engine::log("%s", text.c_str());
        EXPECT_EQ(text + "\n", testing::internal::GetCapturedStdout()) << length;
    }
}

// --- command table ----------------------------------------------------------

TEST(ConsoleTableTest, HoldsTheFifteenCommandsWithTheirHelpTexts) {
    ConsolePtr console = makeConsole();
    // The texts are compared exactly, including the blank at the end of those for texture and
    // version.
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]"},
        {"config", "Print the Configuration object. Args: [-h | help | ]"},
        {"debugmsg",
         "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]"},
        {"director", "director commands, type -h or [director help] to list supported directives"},
        {"exit", "Close connection to the console. Args: [-h | help | ]"},
        {"fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]"},
        {"fps", "Turn on / off the FPS. Args: [-h | help | on | off | ]"},
        {"help", "Print this message. Args: [ ]"},
        {"projection", "Change or print the current projection. Args: [-h | help | 2d | 3d | ]"},
        {"resolution",
         "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]"},
        {"scenegraph", "Print the scene graph"},
        {"texture", "Flush or print the TextureCache info. Args: [-h | help | flush | ] "},
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives"},
        {"upload", "upload file. Args: [filename base64_encoded_data]"},
        {"version", "print version string "},
    };
    // The loop below checks the listed names only; the count is what catches an extra command.
    EXPECT_EQ(expected.size(), console->getCommands().size());
    for (const auto& entry : expected) {
        const Console::Command* command = console->getCommand(entry.first);
        ASSERT_NE(nullptr, command) << entry.first;
        EXPECT_EQ(entry.first, command->getName());
        EXPECT_EQ(entry.second, command->getHelp());
        // These two merely group sub-commands, so their entries have a help text but an empty
        // callback.
        const bool noHandler = entry.first == "director" || entry.first == "touch";
        EXPECT_EQ(noHandler, !command->getCallback()) << entry.first;
    }
}

TEST(ConsoleTableTest, HoldsTheSubCommandsWithTheirHelpTexts) {
    ConsolePtr console = makeConsole();
    struct Sub {
        const char* command;
        const char* name;
        const char* help;
    };
    const Sub subs[] = {
        {"debugmsg", "on", "enable debug logging"},
        {"debugmsg", "off", "disable debug logging"},
        {"director", "pause",
         "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption"},
        {"director", "resume", "resume all scheduled timers"},
        {"director", "stop", "Stops the animation. Nothing will be drawn."},
        {"director", "start",
         "Restart the animation again, Call this function only if [director stop] was called earlier"},
        {"director", "end", "exit this app."},
        {"fileutils", "flush", "Purges the file searching cache."},
        {"fps", "on", "Display the FPS on the bottom-left corner."},
        {"fps", "off", "Hide the FPS on the bottom-left corner."},
        {"projection", "2d", "sets a 2D projection (orthogonal projection)."},
        {"projection", "3d", "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500."},
        {"resolution", "", ""},
        {"texture", "flush", "Purges the dictionary of loaded textures."},
        {"touch", "tap", "touch tap x y: simulate touch tap at (x,y)."},
        {"touch", "swipe", "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2)."},
    };
    std::map<std::string, size_t> counts;
    for (const Sub& sub : subs) {
        const Console::Command* command = console->getCommand(sub.command);
        ASSERT_NE(nullptr, command);
        const Console::Command* entry = command->getSubCommand(sub.name);
        ASSERT_NE(nullptr, entry) << sub.command << " " << sub.name;
        EXPECT_EQ(sub.help, entry->getHelp());
        EXPECT_TRUE(static_cast<bool>(entry->getCallback()));
        ++counts[sub.command];
    }
    for (const auto& entry : console->getCommands()) {
        // Looking up a name missing from counts yields 0, so a command without a line in the table
        // above must have no sub-commands, and a listed one must have exactly as many as were
        // counted, such as 5 for director.
        EXPECT_EQ(counts[entry.first], entry.second->getSubCommands().size()) << entry.first;
    }
}

TEST(ConsoleTableTest, AddCommandReplacesACommandOfTheSameName) {
    ConsolePtr console = makeConsole();
    int calls = 0;
    Console::Command replacement("version", "mine", [&calls](int, const std::string&) { ++calls; });
    console->addCommand(replacement);
    const Console::Command* command = console->getCommand("version");
    ASSERT_NE(nullptr, command);
    EXPECT_EQ("mine", command->getHelp());
    // The replacement ignores its arguments, so no real descriptor is needed.
    command->getCallback()(-1, "");
    EXPECT_EQ(1, calls);

    // The old "director" goes with its five sub-commands.
    console->addCommand(Console::Command("director", "bare"));
    EXPECT_TRUE(console->getCommand("director")->getSubCommands().empty());
    // Both additions reused existing names, so the table keeps its size.
    EXPECT_EQ(15u, console->getCommands().size());
}

TEST(ConsoleTableTest, AddSubCommandToAnUnknownCommandIsIgnored) {
    ConsolePtr console = makeConsole();
    // A sub-command does not bring its parent into being: the name stays unknown and the table
    // keeps its fifteen entries.
    console->addSubCommand("nosuch", Console::Command("x", "y"));
    EXPECT_EQ(nullptr, console->getCommand("nosuch"));
    EXPECT_EQ(15u, console->getCommands().size());
}

TEST(ConsoleCommandTest, CopiesAreDeepAndIndependent) {
    Console::Command root("root", "help");
    Console::Command child("child", "child help");
    child.addSubCommand(Console::Command("leaf", "leaf help"));
    // The leaf was added to child before this call, so root receives child together with it.
    root.addSubCommand(child);

    Console::Command copy(root);
    // Replaces the child in root after the copy was taken. If both commands shared their
    // sub-commands, the copy would now show "replaced" and have lost the leaf.
    root.addSubCommand(Console::Command("child", "replaced"));
    ASSERT_NE(nullptr, copy.getSubCommand("child"));
    EXPECT_EQ("child help", copy.getSubCommand("child")->getHelp());
    ASSERT_NE(nullptr, copy.getSubCommand("child")->getSubCommand("leaf"));
    EXPECT_EQ(nullptr, root.getSubCommand("child")->getSubCommand("leaf"));

    Console::Command assigned("other", "other help");
    assigned.addSubCommand(Console::Command("gone", ""));
    // Assignment replaces the sub-commands rather than merging them, so "gone" disappears and the
    // whole tree of copy arrives, down to the leaf.
    assigned = copy;
    EXPECT_EQ("root", assigned.getName());
    EXPECT_EQ(nullptr, assigned.getSubCommand("gone"));
    EXPECT_NE(nullptr, assigned.getSubCommand("child")->getSubCommand("leaf"));

    Console::Command& self = assigned;
    // A self-assignment: code that cleared the target before copying would lose the name and the
    // child here.
    assigned = self;
    EXPECT_EQ("root", assigned.getName());
    EXPECT_NE(nullptr, assigned.getSubCommand("child"));

    // Assigning one of its own sub-commands to a command is safe.
    Console::Command parent("parent", "");
    parent.addSubCommand(Console::Command("kid", "kid help"));
    // The right-hand side lives among the sub-commands of the left. It must be copied before those
    // are dropped, or it would be destroyed while being read.
    parent = *parent.getSubCommand("kid");
    EXPECT_EQ("kid", parent.getName());
    EXPECT_EQ("kid help", parent.getHelp());
}

TEST(ConsoleTableTest, CommandSeparatorIsTheVerticalBar) {
    ConsolePtr console = makeConsole();
    EXPECT_EQ('|', console->getCommandSeparator());
    console->setCommandSeparator(';');
    EXPECT_EQ(';', console->getCommandSeparator());
}

// --- help --------------------------------------------------------------------

TEST(ConsoleHelpTest, PadsNamesWithTabsByTheirLength) {
    Console::CommandMap commands;
    auto add = [&commands](const std::string& name, const std::string& help) {
        commands[name] = std::make_unique<Console::Command>(name, help);
    };
    // The number of tabs after a name is 3 minus a third to be found from its length divided by 8,
    // rounded down: 10 characters give 3 - 1 = 2 tabs, 16 give 1 and 24 give none. With tab stops
    // of 8 the help texts all start in column 32.
    add(std::string(10, 'a'), "ten");
    add(std::string(16, 'b'), "sixteen");
    add(std::string(24, 'c'), "twenty-four");
    // A command with an empty help text is left out of the listing.
    add("hidden", "");

    SocketPair pair;
    Console::sendHelp(pair.console, commands, "head\n");
    const std::string out = pair.drain();
    ASSERT_EQ(0u, out.find("head\n"));
    EXPECT_NE(std::string::npos, out.find("\t" + std::string(10, 'a') + "\t\tten\n"));
    EXPECT_NE(std::string::npos, out.find("\t" + std::string(16, 'b') + "\tsixteen\n"));
    EXPECT_NE(std::string::npos, out.find("\t" + std::string(24, 'c') + "twenty-four\n"));
    EXPECT_EQ(std::string::npos, out.find("hidden"));
    // The searches above would miss surplus output, so the length is checked as well: 5 for the
    // heading, then 17, 26 and 37 for the three lines, 85 in all.
    EXPECT_EQ(std::string("head\n").size() + 1 + 10 + 2 + 4 + 1 + 16 + 1 + 8 + 1 + 24 + 12, out.size());
}

TEST(ConsoleHelpTest, HelpListsTheFifteenTopLevelCommandsInTableOrder) {
    ConsolePtr console = makeConsole();
    SocketPair pair;
    invoke(*console, "help", "", pair.console, "");

    std::string expected = "\nAvailable commands:\n";
    for (const auto& entry : console->getCommands()) {
        const std::string& name = entry.second->getName();
        expected += "\t" + name;
        // The count is signed on purpose of the loop condition: a name of 32 characters or more
        // gives zero or less and adds no tab, whereas an unsigned difference could wrap to a huge
        // count.
        for (long tabs = 3 - static_cast<long>(name.size() / 8); tabs > 0; --tabs)
            expected += "\t";
        expected += entry.second->getHelp() + "\n";
    }
    EXPECT_EQ(expected, pair.drain());
    // The expected text is built from the table itself, so these literal lines anchor it: director
    // has 8 characters and gets 2 tabs, touch has 5 and gets 3. Sub-commands such as pause do not
    // appear.
    EXPECT_NE(std::string::npos, expected.find("\tdirector\t\tdirector commands"));
    EXPECT_NE(std::string::npos, expected.find("\ttouch\t\t\tsimulate touch"));
    EXPECT_EQ(std::string::npos, expected.find("\tpause"));
}

// --- simple direct replies --------------------------------------------------

TEST(ConsoleHandlersTest, AllocatorAndVersionReplies) {
    ConsolePtr console = makeConsole();
    SocketPair pair;
    invoke(*console, "allocator", "", pair.console, "");
    EXPECT_EQ("allocator diagnostics not available. ENG_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
              "engConfig\n",
              pair.drain());
    invoke(*console, "version", "", pair.console, "");
    EXPECT_EQ("engine-1.0\n", pair.drain());
}

TEST(ConsoleHandlersTest, DebugMsgSwitchesForwardingOnlyForExactlyOn) {
    ConsolePtr console = makeConsole();
    SocketPair pair;
    invoke(*console, "debugmsg", "", pair.console, "");
    EXPECT_EQ("Debug message is: off\n", pair.drain());

    struct Case {
        const char* sub;
        const char* args;
        bool on;
    };
    // The handler of "on" compares its whole argument text, so "on more" switches forwarding off.
    // The state carries over from case to case, and that line follows an "on" so that the switch
    // is a visible change.
    const Case cases[] = {
        {"on", "on", true},       {"off", "off", false}, {"on", "on", true},
        {"on", "on more", false}, {"on", "on", true},    {"off", "anything", false},
    };
    for (const Case& c : cases) {
        invoke(*console, "debugmsg", c.sub, pair.console, c.args);
        EXPECT_EQ("", pair.drain()) << c.args;
        EXPECT_EQ(c.on, console->isForwardingDebugMessages()) << c.args;
        invoke(*console, "debugmsg", "", pair.console, "");
        EXPECT_EQ(std::string("Debug message is: ") + (c.on ? "on" : "off") + "\n", pair.drain());
    }
}

TEST(ConsoleHandlersTest, ExitClosesTheDescriptorAndSendsNothing) {
    ConsolePtr console = makeConsole();
    SocketPair pair;
    invoke(*console, "exit", "", pair.console, "");
    // F_GETFD fails with EBADF on a number that is not open, which shows that the handler closed
    // the descriptor itself.
    EXPECT_EQ(-1, ::fcntl(pair.console, F_GETFD));
    EXPECT_EQ(EBADF, errno);
    char byte = 0;
    // This read has no MSG_DONTWAIT: it returns 0 because the other end is closed, and would wait
    // if that end were still open.
    EXPECT_EQ(0, ::recv(pair.peer, &byte, 1, 0)); // end of stream, nothing sent
    // The handler has closed it, so the destructor must leave it alone.
    pair.console = -1;

    // Descriptors beyond the read set's bits are closed without touching it.
    int high = ::fcntl(pair.peer, F_DUPFD, 1100);
    // Duplicating to 1100 or above fails where the process may not open that many descriptors, and
    // the check is then skipped. An fd_set on Linux has 1024 bits, so such a number has no bit in
    // it.
    if (high >= 0) {
        invoke(*console, "exit", "", high, "");
        EXPECT_EQ(-1, ::fcntl(high, F_GETFD));
    }
}

TEST(ConsoleHandlersTest, ConfigIsQueuedAndEndsWithThePrompt) {
    ConsolePtr console = makeConsole();
    // Runs what earlier tests left in the queue, so that it cannot mix with the work queued below,
    // and makes sure a director exists.
    runQueuedWork();
    SocketPair pair;
    invoke(*console, "config", "", pair.console, "");
    EXPECT_EQ("", pair.drain());
    runQueuedWork();
    std::string info = engine::Configuration::getInstance()->getInfo();
    // The reply is cut at the limit of mydprintf, so the expected text is cut the same way. The
    // prompt is sent separately and follows even a shortened text.
    if (info.size() > 16385) info.resize(16385);
    EXPECT_EQ(info + kPrompt, pair.drain());
    EXPECT_NE(std::string::npos, info.find("engine-1.0"));
}

// --- director ---------------------------------------------------------------

TEST(ConsoleDirectorTest, PauseIsQueuedAndResumeIsDirect) {
    ConsolePtr console = makeConsole();
    Director* director = Director::getInstance();
    // The director is shared, and an earlier test may have left it paused.
    director->resume();
    SocketPair pair;

    invoke(*console, "director", "pause", pair.console, "pause");
    // The handler has only queued the pause; nothing changes until the scheduler runs it.
    EXPECT_FALSE(director->isPaused());
    runQueuedWork();
    EXPECT_TRUE(director->isPaused());

    invoke(*console, "director", "resume", pair.console, "resume");
    // No queued work runs in between: the resume has taken effect inside the handler.
    EXPECT_FALSE(director->isPaused());
    EXPECT_EQ("", pair.drain());
}

TEST(ConsoleDirectorTest, FpsReportsAndQueuesTheStatisticsSwitch) {
    ConsolePtr console = makeConsole();
    Director* director = Director::getInstance();
    director->setDisplayStats(false);
    SocketPair pair;

    invoke(*console, "fps", "", pair.console, "");
    EXPECT_EQ("FPS is: off\n", pair.drain());

    invoke(*console, "fps", "on", pair.console, "on");
    EXPECT_FALSE(director->isDisplayStats());
    runQueuedWork();
    EXPECT_TRUE(director->isDisplayStats());
    invoke(*console, "fps", "", pair.console, "");
    EXPECT_EQ("FPS is: on\n", pair.drain());

    // As with debugmsg, the whole argument is compared, so "on please" sent to the "on" entry
    // switches the display off.
    invoke(*console, "fps", "on", pair.console, "on please");
    runQueuedWork();
    EXPECT_FALSE(director->isDisplayStats());

    // The display is off at this point, so it is switched on again to make the following "off" a
    // real change.
    invoke(*console, "fps", "on", pair.console, "on");
    runQueuedWork();
    invoke(*console, "fps", "off", pair.console, "off");
    runQueuedWork();
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ("", pair.drain());
}

TEST(ConsoleDirectorTest, ProjectionNamesEveryValue) {
    ConsolePtr console = makeConsole();
    Director* director = Director::getInstance();
    director->setWinSizeInPoints(engine::Size(1024, 768));
    SocketPair pair;

    struct Case {
        int value;
        const char* name;
    };
    // The value 5 is outside the named projections and reaches the fallback name. It also stays in
    // place as the starting value for the queued switch below.
    const Case cases[] = {{0, "2d"}, {1, "3d"}, {2, "custom"}, {5, "unknown"}};
    for (const Case& c : cases) {
        director->setProjection(static_cast<Director::Projection>(c.value));
        invoke(*console, "projection", "", pair.console, "");
        EXPECT_EQ(std::string("Current projection: ") + c.name + "\n", pair.drain());
    }

    invoke(*console, "projection", "2d", pair.console, "2d");
    // Still the last value of the loop, because the switch to 2d waits in the queue.
    EXPECT_EQ(5, static_cast<int>(director->getProjection()));
    runQueuedWork();
    EXPECT_EQ(Director::Projection::_2D, director->getProjection());
    invoke(*console, "projection", "3d", pair.console, "3d");
    runQueuedWork();
    EXPECT_EQ(Director::Projection::_3D, director->getProjection());
    EXPECT_EQ("", pair.drain());
}

TEST(ConsoleDirectorTest, EndPurgesTheDirectorAtTheNextFrame) {
    ConsolePtr console = makeConsole();
    Director* director = Director::getInstance();
    SocketPair pair;
    invoke(*console, "director", "end", pair.console, "end");
    EXPECT_EQ("", pair.drain());
    // The handler has requested the end, but the instance lives on until a frame runs.
    EXPECT_EQ(director, Director::getInstanceIfExists());
    director->mainLoop(1.0f / 60.0f);
    // From here on the director pointer dangles. getInstance would create a new director, so the
    // check has to use the call that does not.
    EXPECT_EQ(nullptr, Director::getInstanceIfExists());
}

TEST(ConsoleDirectorTest, StopIsQueuedAndStartIsDirect) {
    ConsolePtr console = makeConsole();
    Director* director = Director::getInstance();
    // An earlier stop would keep the frame counter from moving, so the animation is started before
    // counting.
    director->startAnimation();
    SocketPair pair;

    const unsigned before = director->getTotalFrames();
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(before + 1, director->getTotalFrames());

    invoke(*console, "director", "stop", pair.console, "stop");
    director->mainLoop(1.0f / 60.0f); // the stop runs at the end of this frame's update
    // Read after the frame in which the stop runs, so it does not matter whether that frame was
    // still counted. The next one must leave the number alone.
    const unsigned stopped = director->getTotalFrames();
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(stopped, director->getTotalFrames());

    invoke(*console, "director", "start", pair.console, "start");
    director->mainLoop(1.0f / 60.0f);
    EXPECT_EQ(stopped + 1, director->getTotalFrames());
    EXPECT_EQ("", pair.drain());
}

TEST(ConsoleDirectorTest, TextureListsTheCacheAndFlushIsQueued) {
    ConsolePtr console = makeConsole();
    engine::TextureCache* cache = Director::getInstance()->getTextureCache();
    ASSERT_NE(nullptr, cache);
    SocketPair pair;
    invoke(*console, "texture", "", pair.console, "");
    EXPECT_EQ("", pair.drain());
    runQueuedWork();
    EXPECT_EQ(cache->getCachedTextureInfo() + kPrompt, pair.drain());

    // Unlike the listing, the flush sends no prompt even after its queued work has run.
    invoke(*console, "texture", "flush", pair.console, "flush");
    runQueuedWork();
    EXPECT_EQ("", pair.drain());
}

// --- GL view: resolution and touches ----------------------------------------

// A view that records the touches it is handed.
class RecordingGLView : public testsupport::TestGLView {
public:
    struct Call {
        char kind; // 'B'egin, 'M'ove, 'E'nd
        intptr_t id;
        float x;
        float y;
    };

    using engine::GLView::handleTouchesMove;
    void handleTouchesBegin(int num, intptr_t ids[], float xs[], float ys[]) override {
        record('B', num, ids, xs, ys);
    }
    // Takes the overload with two further arrays and ignores both. The using declaration above
    // keeps the other overloads visible, which this override would otherwise hide.
    void handleTouchesMove(int num, intptr_t ids[], float xs[], float ys[], float*, float*) override {
        record('M', num, ids, xs, ys);
    }
    void handleTouchesEnd(int num, intptr_t ids[], float xs[], float ys[]) override {
        record('E', num, ids, xs, ys);
    }

    std::vector<Call> calls;
    int lastCount = 0;

private:
    // Flattens a call for several touches into one entry per touch; lastCount keeps how many came
    // together in the latest call.
    void record(char kind, int num, intptr_t ids[], float xs[], float ys[]) {
        lastCount = num;
        for (int i = 0; i < num; ++i)
            calls.push_back({kind, ids[i], xs[i], ys[i]});
    }
};

class ConsoleGLViewTest : public testing::Test {
protected:
    void SetUp() override {
        ENGINE_REQUIRE_GL_CONTEXT(gl);
        console = makeConsole();
        view = new RecordingGLView();
        view->setFrameSize(480, 320);
        Director::getInstance()->setOpenGLView(view);
        view->release(); // the director holds it
        // Work left over from earlier tests runs now, before a test starts counting the touches
        // that reach the view.
        runQueuedWork();
    }

    // Purging the director lets go of the view, so the view pointer must not be used afterwards.
    void TearDown() override { purgeDirectorIfAny(); }

    // Members are destroyed after TearDown, so the GL context is still there while the director
    // and its view are taken down.
    testsupport::GLContext gl;
    ConsolePtr console;
    RecordingGLView* view = nullptr;
    SocketPair pair;
};

TEST_F(ConsoleGLViewTest, WindowReportTruncatesEveryValue) {
    view->setFrameSize(500, 301);
    // NO_BORDER scales by the larger ratio: 500 / 200 = 2.5 against 301 / 200 = 1.505. The width
    // then fits exactly and the height is cropped equally at top and bottom, (200 - 120.4) / 2 =
    // 39.8, which the report prints as 39.
    view->setDesignResolutionSize(200, 200, engine::ResolutionPolicy::NO_BORDER);
    invoke(*console, "resolution", "", pair.console, "");
    // Scale 2.5 both ways: 500 x 301 pixels show 200 x 120.4 design units, 39.8 from the bottom.
    EXPECT_EQ("Window Size:\n\t200 x 200 (points)\n\t200 x 200 (pixels)\n\t200 x 200 (design resolution)\n"
              "Resolution Policy: 1\nVisible Rect:\n\torigin: 0 x 39\n\tsize: 200 x 120\n",
              pair.drain());
}

TEST_F(ConsoleGLViewTest, ResolutionIsQueuedAndZerosAreIgnored) {
    view->setDesignResolutionSize(480, 320, engine::ResolutionPolicy::EXACT_FIT);
    struct Case {
        const char* args;
        float width;
        float height;
        engine::ResolutionPolicy policy;
    };
    // The cases build on one another: an ignored line must leave the size and policy of the line
    // before it. Words in place of numbers and a missing height count as zero and are ignored,
    // whereas an unreadable policy counts as 0, EXACT_FIT, and the new size still applies. Blanks
    // and tabs separate the values alike, and "100.5 200 1" changes nothing.
    const Case cases[] = {
        {"240 160 2", 240, 160, engine::ResolutionPolicy::SHOW_ALL},
        {"abc def 1", 240, 160, engine::ResolutionPolicy::SHOW_ALL},
        {"300", 240, 160, engine::ResolutionPolicy::SHOW_ALL},
        {"  300\t200   0 ", 300, 200, engine::ResolutionPolicy::EXACT_FIT},
        {"100.5 200 1", 300, 200, engine::ResolutionPolicy::EXACT_FIT},
        {"480 320 x", 480, 320, engine::ResolutionPolicy::EXACT_FIT},
    };
    for (const Case& c : cases) {
        invoke(*console, "resolution", "", pair.console, c.args);
        EXPECT_EQ("", pair.drain()) << c.args;
        runQueuedWork();
        EXPECT_EQ(c.width, view->getDesignResolutionSize().width) << c.args;
        EXPECT_EQ(c.height, view->getDesignResolutionSize().height) << c.args;
        EXPECT_EQ(c.policy, view->getResolutionPolicy()) << c.args;
    }
}

TEST_F(ConsoleGLViewTest, TapDeliversABeginAndAnEndWithOneId) {
    const time_t before = std::time(nullptr);
    invoke(*console, "touch", "tap", pair.console, "tap 10 20");
    // The handler has only queued the tap; the view hears of it when the scheduler runs.
    EXPECT_TRUE(view->calls.empty());
    runQueuedWork();
    ASSERT_EQ(2u, view->calls.size());
    EXPECT_EQ('B', view->calls[0].kind);
    EXPECT_EQ('E', view->calls[1].kind);
    EXPECT_EQ(1, view->lastCount);
    for (const auto& call : view->calls) {
        // Begin and end must carry the same id, or the view could not match them as one touch.
        EXPECT_EQ(console->getTouchId(), call.id);
        EXPECT_EQ(10.0f, call.x);
        EXPECT_EQ(20.0f, call.y);
    }
    EXPECT_EQ("", pair.drain());

    // A second tap within the same second draws the same id.
    const intptr_t first = console->getTouchId();
    invoke(*console, "touch", "tap", pair.console, "tap 1.5 -2");
    runQueuedWork();
    ASSERT_EQ(4u, view->calls.size());
    EXPECT_EQ(1.5f, view->calls[2].x);
    EXPECT_EQ(-2.0f, view->calls[2].y);
    // The start time was taken before the first tap, so an equal second now means that both taps
    // fell within it. If the clock moved on meanwhile, the ids may differ and are not compared.
    if (std::time(nullptr) == before) {
        EXPECT_EQ(first, console->getTouchId());
    }
}

TEST_F(ConsoleGLViewTest, BadTouchArgumentsQueueNothing) {
    // A valid tap first gives the console a touch id; the end of the test checks that refused
    // arguments do not replace it.
    invoke(*console, "touch", "tap", pair.console, "tap 10 20");
    runQueuedWork();
    view->calls.clear();
    const intptr_t id = console->getTouchId();

    struct Case {
        const char* sub;
        const char* args;
    };
    // The argument text is split at single blanks, so "tap  10" has three pieces but an empty one
    // that is no number, and "tap 10  20" has four. Swipes are also limited in length: 70000 and
    // 1e30 are too long, and the distance from -3e38 to 3e38 overflows a float.
    const Case cases[] = {
        {"tap", "tap 10"},
        {"tap", "tap 10 20 30"},
        {"tap", "tap a 20"},
        {"tap", "tap  10"},
        {"tap", "tap 10  20"},
        {"tap", ""},
        {"swipe", "swipe 0 0 10"},
        {"swipe", "swipe 0 0 10 x"},
        {"swipe", "swipe 0 0 10 5 6"},
        {"swipe", "swipe 0 0 1e30 0"},
        {"swipe", "swipe -3e38 0 3e38 0"},
        {"swipe", "swipe 0 0 0 70000"},
    };
    for (const Case& c : cases) {
        invoke(*console, "touch", c.sub, pair.console, c.args);
        EXPECT_EQ("touch: invalid arguments.\n", pair.drain()) << c.args;
    }
    // Runs the scheduler to show that the refused commands left nothing in it.
    runQueuedWork();
    EXPECT_TRUE(view->calls.empty());
    EXPECT_EQ(id, console->getTouchId());
}

TEST_F(ConsoleGLViewTest, SwipeMovesOneUnitAlongTheLongerAxis) {
    invoke(*console, "touch", "swipe", pair.console, "swipe 0 0 10 5");
    runQueuedWork();
    // x is the longer axis and moves by 1. y moves each time by the full height divided by the x
    // distance still left: 5/10 = 0.5, then 5/9 gives 1.0556, then 5/8 gives 1.6806, up to 5/2 for
    // the last value. The moves are therefore not on a straight line, and the end event is sent at
    // the exact target.
    const float ys[] = {0.5f, 1.0556f, 1.6806f, 2.3948f, 3.2282f, 4.2282f, 5.4782f, 7.1448f, 9.6448f};
    // One begin, nine moves for x from 1 to 9, and one end at x = 10.
    ASSERT_EQ(11u, view->calls.size());
    EXPECT_EQ('B', view->calls[0].kind);
    EXPECT_EQ(0.0f, view->calls[0].x);
    EXPECT_EQ(0.0f, view->calls[0].y);
    for (int i = 0; i < 9; ++i) {
        const auto& call = view->calls[static_cast<size_t>(i) + 1];
        EXPECT_EQ('M', call.kind);
        EXPECT_EQ(static_cast<float>(i + 1), call.x);
        EXPECT_NEAR(ys[i], call.y, 1e-4f) << i;
    }
    EXPECT_EQ('E', view->calls[10].kind);
    EXPECT_EQ(10.0f, view->calls[10].x);
    EXPECT_EQ(5.0f, view->calls[10].y);
    for (const auto& call : view->calls)
        EXPECT_EQ(console->getTouchId(), call.id);
    EXPECT_EQ("", pair.drain());
}

TEST(ConsoleSwipeTest, StepsForEqualShortAndReversedSwipes) {
    using Phase = Console::TouchStep::Phase;
    struct Expected {
        Phase phase;
        float x;
        float y;
    };
    struct Case {
        float x1, y1, x2, y2;
        std::vector<Expected> steps;
    };
    // For equal distances y is the axis that moves by 1: from (0,0) to (3,3) x gains 3/3 = 1 and
    // then 3/2 = 1.5, which gives 2.5 beside y = 2. A swipe of length 1 or 0 has no moves between
    // begin and end, and negative directions step by -1.
    const std::vector<Case> cases = {
        {0, 0, 3, 3, {{Phase::BEGIN, 0, 0}, {Phase::MOVE, 1, 1}, {Phase::MOVE, 2.5f, 2}, {Phase::END, 3, 3}}},
        {0, 0, 1, 0, {{Phase::BEGIN, 0, 0}, {Phase::END, 1, 0}}},
        {4, 4, 4, 4, {{Phase::BEGIN, 4, 4}, {Phase::END, 4, 4}}},
        {3,
         2,
         0,
         0,
         {{Phase::BEGIN, 3, 2},
          {Phase::MOVE, 2, 2 - 2.0f / 3},
          {Phase::MOVE, 1, 2 - 2.0f / 3 - 1},
          {Phase::END, 0, 0}}},
        {0,
         0,
         0,
         -3,
         {{Phase::BEGIN, 0, 0}, {Phase::MOVE, 0, -1}, {Phase::MOVE, 0, -2}, {Phase::END, 0, -3}}},
    };
    for (const Case& c : cases) {
        const auto steps = Console::swipeSteps(c.x1, c.y1, c.x2, c.y2);
        ASSERT_EQ(c.steps.size(), steps.size()) << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
        for (size_t i = 0; i < steps.size(); ++i) {
            EXPECT_EQ(c.steps[i].phase, steps[i].phase) << i;
            // The positions are running sums of float fractions, so they are compared with a
            // tolerance.
            EXPECT_NEAR(c.steps[i].x, steps[i].x, 1e-5f) << i;
            EXPECT_NEAR(c.steps[i].y, steps[i].y, 1e-5f) << i;
        }
    }
    // A distance that is not a number yields no steps at all, not even a begin.
    EXPECT_TRUE(Console::swipeSteps(0, 0, std::nanf(""), 0).empty());
    EXPECT_TRUE(Console::swipeSteps(0, 0, 0, 1e30f).empty());
    // A length of 65536 is still accepted: one begin, 65535 moves and one end.
    EXPECT_EQ(65537u, Console::swipeSteps(0, 0, 65536, 0).size());
}

TEST(ConsoleNoGLViewTest, TouchAndResolutionSaySoWithoutAView) {
    // An earlier test may have given the director a view; a fresh director has none, as the
    // assertion below confirms.
    purgeDirectorIfAny();
    ConsolePtr console = makeConsole();
    ASSERT_EQ(nullptr, Director::getInstance()->getOpenGLView());
    SocketPair pair;
    const intptr_t id = console->getTouchId();
    invoke(*console, "touch", "tap", pair.console, "tap 10 20");
    EXPECT_EQ("touch: no GL view.\n", pair.drain());
    invoke(*console, "touch", "swipe", pair.console, "swipe 0 0 10 20");
    EXPECT_EQ("touch: no GL view.\n", pair.drain());
    invoke(*console, "resolution", "", pair.console, "100 100 1");
    EXPECT_EQ("resolution: no GL view.\n", pair.drain());
    invoke(*console, "resolution", "", pair.console, "");
    EXPECT_EQ("resolution: no GL view.\n", pair.drain());
    // The refusals were sent straight from the handlers, and nothing was queued behind them.
    runQueuedWork();
    EXPECT_EQ("", pair.drain());
    EXPECT_EQ(id, console->getTouchId());
}

// --- scene graph --------------------------------------------------------------

TEST(ConsoleSceneGraphTest, WithoutARunningSceneItSaysSo) {
    // A director from an earlier test could still have a scene running.
    purgeDirectorIfAny();
    ConsolePtr console = makeConsole();
    ASSERT_EQ(nullptr, Director::getInstance()->getRunningScene());
    SocketPair pair;
    invoke(*console, "scenegraph", "", pair.console, "");
    EXPECT_EQ("", pair.drain());
    runQueuedWork();
    EXPECT_EQ("\nscenegraph: no running scene.\n" + kPrompt, pair.drain());
}

TEST(ConsoleSceneGraphTest, ListsEveryNodeIndentedByDepth) {
    ConsolePtr console = makeConsole();
    Director* director = Director::getInstance();
    engine::Scene* scene = engine::Scene::create();
    ASSERT_NE(nullptr, scene);
    engine::Node* a = engine::Node::create();
    engine::Node* b = engine::Node::create();
    engine::Node* c = engine::Node::create();
    a->setTag(1);
    b->setTag(2);
    c->setTag(3);
    scene->addChild(a);
    scene->addChild(c);
    a->addChild(b);
    director->runWithScene(scene);
    // Makes the scene the running one right away, without going through a frame.
    director->setNextScene();
    ASSERT_EQ(scene, director->getRunningScene());

    SocketPair pair;
    invoke(*console, "scenegraph", "", pair.console, "");
    runQueuedWork();

    std::string expected = "\n";
    expected += " " + scene->getDescription() + "\n";
    // The number of dashes is the depth: none for the scene, one for its children, two for their
    // children. Two nested loops suffice because b, the deepest node, is a grandchild of the
    // scene.
    for (engine::Node* child : scene->getChildren()) {
        expected += "- " + child->getDescription() + "\n";
        for (engine::Node* grandChild : child->getChildren()) {
            expected += "-- " + grandChild->getDescription() + "\n";
        }
    }
    // The scene's own children (its default camera) are listed too.
    const int total = 1 + static_cast<int>(scene->getChildrenCount()) + 1;
    // The total is the scene itself, its direct children and the single grandchild b.
    expected += "Total Nodes: " + std::to_string(total) + "\n" + kPrompt;
    EXPECT_EQ(expected, pair.drain());
    EXPECT_NE(std::string::npos, expected.find("\n- <Node | Tag = 1"));
    EXPECT_NE(std::string::npos, expected.find("\n-- <Node | Tag = 2"));
    EXPECT_NE(std::string::npos, expected.find("\n- <Node | Tag = 3"));
    // The scene and a, b and c already make 4; the default camera comes on top of them.
    EXPECT_GE(total, 4);
}

// --- file utilities ---------------------------------------------------------

TEST(ConsoleFileUtilsTest, PrintsPathsOrderWritablePathAndCache) {
    // The listing is queued onto the engine thread, which exists only once a
    // director does (whatever ran before in this process).
    Director::getInstance();
    ConsolePtr console = makeConsole();
    engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
    SocketPair pair;
    invoke(*console, "fileutils", "", pair.console, "");
    EXPECT_EQ("", pair.drain());
    runQueuedWork();

    std::string expected = "\nSearch Paths:\n";
    for (const auto& path : fileUtils->getSearchPaths())
        expected += path + "\n";
    expected += "\nResolution Order:\n";
    for (const auto& order : fileUtils->getSearchResolutionsOrder())
        expected += order + "\n";
    expected += "\nWritable Path:\n" + fileUtils->getWritablePath() + "\n";
    expected += "\nFull Path Cache:\n";
    // The cache is read from the same place as the listing with no lookup in between, so its
    // entries come in the same order, whatever that order is.
    for (const auto& entry : fileUtils->getFullPathCache())
        expected += entry.first + " -> " + entry.second + "\n";
    expected += kPrompt;
    EXPECT_EQ(expected, pair.drain());
}

TEST(ConsoleFileUtilsTest, FlushEmptiesTheFullPathCache) {
    ConsolePtr console = makeConsole();
    engine::FileUtils* fileUtils = engine::FileUtils::getInstance();
    char folder[] = "/tmp/console-fileutils-XXXXXX";
    // mkdtemp writes the final name over the X characters, which is why folder is a writable array
    // and not a pointer to a literal.
    ASSERT_NE(nullptr, ::mkdtemp(folder));
    const std::string file = std::string(folder) + "/present.txt";
    // The temporary stream is destroyed at the end of this statement, so the file is written and
    // closed before the lookup.
    std::ofstream(file) << "x";
    const std::vector<std::string> savedPaths = fileUtils->getSearchPaths();
    fileUtils->setSearchPaths({std::string(folder) + "/"});
    // This lookup puts an entry into the cache; without one the flush would have nothing to remove
    // and the check would prove nothing.
    ASSERT_FALSE(fileUtils->fullPathForFilename("present.txt").empty());
    ASSERT_FALSE(fileUtils->getFullPathCache().empty());

    SocketPair pair;
    invoke(*console, "fileutils", "flush", pair.console, "flush");
    // Checked without running the scheduler: unlike the listing, the flush works inside the
    // handler.
    EXPECT_TRUE(fileUtils->getFullPathCache().empty());
    EXPECT_EQ("", pair.drain());

    // The file utilities are shared by the process, and the folder searched so far is about to be
    // deleted.
    fileUtils->setSearchPaths(savedPaths);
    ::unlink(file.c_str());
    ::rmdir(folder);
}

// --- upload -------------------------------------------------------------------

// The folder every upload of this process goes to (the console fetches the
// writable path once, at the first upload).
const std::string& uploadFolder() {
    // A static local is initialised once, so later calls return the same folder. A test has to
    // call this before its first upload, because a writable path set after that would no longer be
    // picked up.
    static const std::string folder = [] {
        char path[] = "/tmp/console-upload-XXXXXX";
        const char* made = ::mkdtemp(path);
        std::string result = made ? std::string(made) + "/" : std::string();
        engine::FileUtils::getInstance()->setWritablePath(result);
        return result;
    }();
    return folder;
}

// Returns false if the file cannot be opened and leaves contents as they were. Binary mode keeps
// the bytes unchanged for the comparison.
bool readFile(const std::string& path, std::string* contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *contents = text.str();
    return true;
}

std::vector<std::string> folderEntries(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& entry : engine::FileUtils::getInstance()->listFiles(folder)) {
        // Leaves out the entries for the folder itself and its parent, with or without a slash at
        // the end.
        if (entry != "./" && entry != "../" && entry != "." && entry != "..") names.push_back(entry);
    }
    return names;
}

// The handler reads from the socket on this same thread, so the whole input has to be waiting
// before it is called. Input that does not end its data with a newline needs closeAfter, or the
// handler would wait for more.
void runUpload(Console& console, const std::string& input, bool closeAfter, std::string* reply) {
    SocketPair pair;
    pair.write(input);
    // This shuts the writing direction only, so the reply can still be read from the same end.
    if (closeAfter) pair.closeInput();
    // The name and the data come through the socket; the argument text must have no influence.
    invoke(console, "upload", "", pair.console, "upload ignored arguments");
    *reply = pair.drain();
}

TEST(ConsoleUploadTest, WritesTheDecodedBytesIntoTheWritableFolder) {
    const std::string& folder = uploadFolder();
    ASSERT_FALSE(folder.empty());
    ConsolePtr console = makeConsole();

    struct Case {
        const char* name;
        const char* data;
        bool closeAfter;
        std::string contents;
    };
    // Base64 is decoded in groups of four characters: "aGVs" gives "hel" and "bG8=" gives "lo".
    // Without its padding "bG8" is an incomplete group and is dropped, so cut.txt holds "hel". A
    // newline or the end of the stream finishes the data, and a newline straight away makes an
    // empty file.
    const Case cases[] = {
        {"a.txt", "aGVsbG8=\n", false, "hello"},
        {"cut.txt", "aGVsbG8\n", false, "hel"},
        {"eof.bin", "aGVsbG8=", true, "hello"},
        {"nodata", "\n", false, ""},
        {"skip.txt", "aGVs*!*!bG8=\n", false, "hello"}, // a bad group is skipped
        {"a.txt", "d29ybGQ=\n", false, "world"},        // replaces the earlier upload
        {".hidden", "eA==\n", false, "x"},
    };
    for (const Case& c : cases) {
        std::string reply;
        runUpload(*console, std::string(c.name) + " " + c.data, c.closeAfter, &reply);
        // A successful upload sends no reply at all.
        EXPECT_EQ("", reply) << c.name;
        std::string contents;
        ASSERT_TRUE(readFile(folder + c.name, &contents)) << c.name;
        EXPECT_EQ(c.contents, contents) << c.name;
    }
    // Nothing is left behind next to the uploads.
    for (const std::string& entry : folderEntries(folder)) {
        EXPECT_EQ(std::string::npos, entry.find(".upload-")) << entry;
    }
}

TEST(ConsoleUploadTest, RefusesNamesThatLeaveTheFolderOrAreNotPlainNames) {
    const std::string& folder = uploadFolder();
    ASSERT_FALSE(folder.empty());
    ConsolePtr console = makeConsole();
    const std::vector<std::string> before = folderEntries(folder);

    // Besides path separators and the two dot names, the list covers an empty name, once before a
    // blank and once as empty input, then reserved punctuation and control characters. The last
    // entry states its length because a literal alone would end at the zero byte: 3 + 1 + 4 + 1 +
    // 8 + 1 = 18.
    const std::vector<std::string> inputs = {
        "../escape.txt aGVsbG8=\n",
        "sub/dir.txt aGVsbG8=\n",
        "back\\slash aGVsbG8=\n",
        ". aGVsbG8=\n",
        ".. aGVsbG8=\n",
        " aGVsbG8=\n",
        "",
        "colon:name aGVsbG8=\n",
        "ask? aGVsbG8=\n",
        "per%cent aGVsbG8=\n",
        "star* aGVsbG8=\n",
        "less< aGVsbG8=\n",
        "more> aGVsbG8=\n",
        "quo\"te aGVsbG8=\n",
        "pi|pe aGVsbG8=\n",
        "cr\rname aGVsbG8=\n",
        "lf\nname aGVsbG8=\n",
        "tab\tname aGVsbG8=\n",
        std::string("nul\0name aGVsbG8=\n", 18),
    };
    for (const std::string& input : inputs) {
        std::string reply;
        // The input is closed in each case, so that the handler does not wait for a name that does
        // not come, as with the empty input.
        runUpload(*console, input, true, &reply);
        EXPECT_EQ("upload: invalid file name!\n", reply) << input;
    }
    EXPECT_EQ(before, folderEntries(folder));
    struct stat info;
    // The refused name would have landed next to the upload folder, where the listing above does
    // not look.
    EXPECT_NE(0, ::stat((folder + "../escape.txt").c_str(), &info));
}

TEST(ConsoleUploadTest, NamesLongerThan511BytesAreCutAndTheRestIsData) {
    const std::string& folder = uploadFolder();
    ASSERT_FALSE(folder.empty());
    ConsolePtr console = makeConsole();
    // The first 511 bytes are the name; the bytes after it are read as data.
    // A name of that length cannot exist on the file system, so the upload
    // fails cleanly after reading.
    std::string reply;
    runUpload(*console, std::string(511, 'n') + "aGVsbG8=\n", false, &reply);
    // This is not the reply for an invalid name: the 511 characters pass the name check, and it is
    // creating the file that fails.
    EXPECT_EQ("can't create file!\n", reply);
    for (const std::string& entry : folderEntries(folder)) {
        // A failed upload must not leave its temporary file behind either.
        EXPECT_EQ(std::string::npos, entry.find(".upload-")) << entry;
    }
}

TEST(ConsoleUploadTest, ATargetThatIsAFolderIsNotReplaced) {
    const std::string& folder = uploadFolder();
    ASSERT_FALSE(folder.empty());
    ConsolePtr console = makeConsole();
    ASSERT_EQ(0, ::mkdir((folder + "taken").c_str(), 0700));
    std::string reply;
    // The name itself is acceptable, so the upload gets as far as putting the file in place and is
    // refused there by the existing folder.
    runUpload(*console, "taken aGVsbG8=\n", false, &reply);
    EXPECT_EQ("can't create file!\n", reply);
    struct stat info;
    ASSERT_EQ(0, ::stat((folder + "taken").c_str(), &info));
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    ::rmdir((folder + "taken").c_str());
}

// --- forwarding of log lines --------------------------------------------------

TEST(ConsoleForwardingTest, LinesReachTheDirectorsConsoleOnlyWhileForwardingIsOn) {
    // The console of a fresh director starts with forwarding off and no stored lines, so the
    // comparison at the end sees the lines of this test alone.
    purgeDirectorIfAny();
    Director* director = Director::getInstance();
    Console* console = director->getConsole();
    ASSERT_NE(nullptr, console);
    SocketPair pair;

    testing::internal::CaptureStdout();
    engine::log("before %d", 1);
    invoke(*console, "debugmsg", "on", pair.console, "on");
    engine::log("during %d", 2);
    invoke(*console, "debugmsg", "off", pair.console, "off");
    engine::log("after %d", 3);
    // Standard output receives the three lines in either state; forwarding adds a second
    // destination and does not divert them.
    EXPECT_EQ("before 1\nduring 2\nafter 3\n", testing::internal::GetCapturedStdout());

    // The stored line includes the newline that the log appends.
    EXPECT_EQ((std::vector<std::string>{"during 2\n"}), console->getDebugLines());
}

TEST(ConsoleForwardingTest, LoggingFromWorkerThreadsNeverCreatesTheDirector) {
    purgeDirectorIfAny();
    ASSERT_EQ(nullptr, Director::getInstanceIfExists());

    // A console is installed, but without a director nothing is forwarded.
    ConsolePtr standalone = makeConsole();
    SocketPair pair;
    invoke(*standalone, "debugmsg", "on", pair.console, "on");
    // Installed by hand, since there is no director here to do it. Forwarding is on as well, so
    // the missing director is the one thing that holds the lines back.
    engine::setLogConsole(standalone.get());

    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value, because the loop changes it while the thread is already running.
        threads.emplace_back([t] {
            for (int i = 0; i < 50; ++i)
                engine::log("worker %d line %d", t, i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(nullptr, Director::getInstanceIfExists());
    EXPECT_TRUE(standalone->getDebugLines().empty());
    EXPECT_NE(std::string::npos, out.find("worker 5 line 49\n"));
    // The log must not keep pointing at the standalone console, which is destroyed when the test
    // ends.
    engine::setLogConsole(nullptr);
}

TEST(ConsoleForwardingTest, LinesFromSeveralThreadsAreAllForwarded) {
    // A director made afresh installs its console for the log.
    purgeDirectorIfAny();
    Director* director = Director::getInstance();
    Console* console = director->getConsole();
    ASSERT_NE(nullptr, console);
    SocketPair pair;
    invoke(*console, "debugmsg", "on", pair.console, "on");

    testing::internal::CaptureStdout();
    constexpr int kThreads = 8;
    constexpr int kLines = 100;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                engine::log("t%d-%d", t, i);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // The text is not needed; the call ends the capture.
    testing::internal::GetCapturedStdout();

    const std::vector<std::string> lines = console->getDebugLines();
    std::set<std::string> unique(lines.begin(), lines.end());
    // 8 threads with 100 lines each make 800. The total shows that no line was lost, and the equal
    // number of distinct lines shows that none was doubled or mixed with another.
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), lines.size());
    EXPECT_EQ(static_cast<size_t>(kThreads * kLines), unique.size());
    EXPECT_EQ(1u, unique.count("t7-99\n"));
    // The director keeps this console, which would otherwise go on collecting the log lines of
    // later tests.
    invoke(*console, "debugmsg", "off", pair.console, "off");
}

// Threads that log without pause from construction to destruction, with
// standard output captured meanwhile.
class BusyLoggers {
public:
    explicit BusyLoggers(int count) {
        // Started before the threads, so their flood of lines stays out of the test report.
        // GoogleTest allows one capture of standard output at a time, so a test must not start its
        // own while this object lives.
        testing::internal::CaptureStdout();
        for (int t = 0; t < count; ++t) {
            _threads.emplace_back([this, t] {
                while (!_stop.load())
                    engine::log("busy %d", t);
            });
        }
    }
    ~BusyLoggers() {
        // The order matters: the threads are told to stop, then joined, and the capture ends once
        // none of them can write any more.
        _stop.store(true);
        for (std::thread& thread : _threads)
            thread.join();
        testing::internal::GetCapturedStdout();
    }
    // The threads hold a pointer to this object, so it must stay where it was built.
    BusyLoggers(const BusyLoggers&) = delete;
    BusyLoggers& operator=(const BusyLoggers&) = delete;

private:
    // Atomic because the logging threads read it while the destructor writes it.
    std::atomic<bool> _stop{false};
    std::vector<std::thread> _threads;
};

// Waits until the loggers' lines reach the console, so that what follows
// happens while lines are being handed to it.
void awaitForwardedLine(const Console& console) {
    // There is no time limit: the caller must have the console installed, forwarding switched on,
    // a director in place and a thread logging, or this does not return.
    while (console.getDebugLines().empty())
        std::this_thread::yield();
}

TEST(ConsoleForwardingTest, DeletingTheConsoleWhileThreadsLogIsSafe) {
    // Nothing is forwarded without a director, and awaitForwardedLine would then wait for ever.
    Director::getInstance();
    {
        // The inner block ends the loggers before the closing log call, so that line is written
        // with no other thread running.
        BusyLoggers loggers(4);
        for (int round = 0; round < 50; ++round) {
            Console* console = new Console();
            SocketPair pair;
            // Forwarding is switched on before the console is installed, so it takes lines as soon
            // as the log knows it.
            invoke(*console, "debugmsg", "on", pair.console, "on");
            engine::setLogConsole(console);
            awaitForwardedLine(*console);
            delete console; // takes itself out of the log first
        }
    }
    // The log must no longer refer to the last deleted console.
    engine::log("after the consoles are gone");
}

TEST(ConsoleForwardingTest, DirectorsComingAndGoingWhileThreadsLogIsSafe) {
    purgeDirectorIfAny();
    {
        BusyLoggers loggers(4);
        for (int round = 0; round < 20; ++round) {
            // Each round needs a new director, which brings its own console and installs it for
            // the log.
            Director* director = Director::getInstance();
            SocketPair pair;
            invoke(*director->getConsole(), "debugmsg", "on", pair.console, "on");
            // Ensures that the threads are handing lines to this very console when it is deleted
            // below.
            awaitForwardedLine(*director->getConsole());
            director->end();
            director->mainLoop(1.0f / 60.0f); // deletes the console while the threads log
            // The threads keep logging at this moment, so this also shows that a log call does not
            // bring a director back.
            EXPECT_EQ(nullptr, Director::getInstanceIfExists());
        }
    }
    EXPECT_EQ(nullptr, Director::getInstanceIfExists());
}

} // namespace
