#pragma once

#include "engine/foundation/Ref.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/select.h>
#include <sys/types.h>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;

// The debug console: a table of named commands with help texts and handlers,
// plus the queue that logged lines are forwarded into when forwarding is on.
//
// The console has no transport of its own: nothing listens, accepts a
// connection or reads command lines, and it starts no thread. Its handlers
// only write to (and, for "upload", read from) a connected stream descriptor
// that their caller hands them. The director creates the console in its
// initialisation and deletes it in its destructor.
class Console : public Ref {
public:
    // Text helpers and socket writers; static and usable from any thread.
    class Utility {
    public:
        // The pieces between delimiters, in order. Adjacent delimiters give an
        // empty piece, a leading delimiter an empty first piece; a trailing
        // delimiter adds nothing and an empty text gives no pieces.
        static std::vector<std::string> split(const std::string& text, char delimiter);
        // The same, appended to the caller's vector, which is returned.
        static std::vector<std::string>& split(const std::string& text, char delimiter,
                                               std::vector<std::string>& pieces);

        // True when the whole text reads as one float, with nothing before or after it.
        static bool isFloat(const std::string& text);

        // Sends the buffer in pieces of at most 512 bytes and returns the sum of
        // what the send calls returned. A buffer equal to the prompt is refused
        // (0, and a message on standard error): the prompt goes through sendPrompt.
        static ssize_t sendToConsole(int fd, const void* buffer, size_t length, int flags = 0);

        // printf to the descriptor; output beyond 16,385 characters is cut.
        static ssize_t mydprintf(int fd, const char* format, ...) __attribute__((format(printf, 2, 3)));

        // Sends the prompt, "> ".
        static void sendPrompt(int fd);

        // The prompt text.
        static const std::string& getPrompt();
    };

    // One entry of the command table, owning its sub-commands.
    class Command {
    public:
        using Callback = std::function<void(int fd, const std::string& args)>;

        Command() = default;
        Command(const std::string& name, const std::string& help);
        Command(const std::string& name, const std::string& help, const Callback& callback);
        Command(const Command& other);
        Command& operator=(const Command& other);
        ~Command();

        // Stores a copy of the sub-command, replacing one of the same name.
        void addSubCommand(const Command& subCommand);
        // The sub-command of that name, or null.
        const Command* getSubCommand(const std::string& name) const;

        const std::string& getName() const { return _name; }
        const std::string& getHelp() const { return _help; }
        const Callback& getCallback() const { return _callback; }
        const std::unordered_map<std::string, std::unique_ptr<Command>>& getSubCommands() const {
            return _subCommands;
        }

    private:
        std::string _name;
        std::string _help;
        Callback _callback;
        std::unordered_map<std::string, std::unique_ptr<Command>> _subCommands;
    };

    using CommandMap = std::unordered_map<std::string, std::unique_ptr<Command>>;

    // Builds the full command table.
    Console();
    ~Console() override;

    virtual char getCommandSeparator() const { return _commandSeparator; }
    virtual void setCommandSeparator(char separator) { _commandSeparator = separator; }

    // Stores a copy of the command, replacing (and deleting) one of the same name.
    void addCommand(const Command& command);
    // Adds a sub-command to the named command; nothing when the name is unknown.
    void addSubCommand(const std::string& commandName, const Command& subCommand);

    // The command of that name, or null.
    const Command* getCommand(const std::string& name) const;
    const CommandMap& getCommands() const { return _commands; }

    // Keeps a copy of a finished log line when forwarding is on; any thread.
    void log(const char* line);

    bool isForwardingDebugMessages() const { return _sendDebugStrings.load(); }
    // A copy of the forwarded lines, taken under their lock.
    std::vector<std::string> getDebugLines() const;

    // The help listing: the message, then one line per command with a help text.
    static void sendHelp(int fd, const CommandMap& commands, const char* message);

    // --- handlers -------------------------------------------------------
    void commandAllocator(int fd, const std::string& args);
    void commandConfig(int fd, const std::string& args);
    void commandDebugMsg(int fd, const std::string& args);
    void commandDebugMsgSubCommandOnOff(int fd, const std::string& args);
    void commandDirectorSubCommandPause(int fd, const std::string& args);
    void commandDirectorSubCommandResume(int fd, const std::string& args);
    void commandDirectorSubCommandStop(int fd, const std::string& args);
    void commandDirectorSubCommandStart(int fd, const std::string& args);
    void commandDirectorSubCommandEnd(int fd, const std::string& args);
    void commandExit(int fd, const std::string& args);
    void commandFileUtils(int fd, const std::string& args);
    void commandFileUtilsSubCommandFlush(int fd, const std::string& args);
    void commandFps(int fd, const std::string& args);
    void commandFpsSubCommandOnOff(int fd, const std::string& args);
    void commandHelp(int fd, const std::string& args);
    void commandProjection(int fd, const std::string& args);
    void commandProjectionSubCommand2d(int fd, const std::string& args);
    void commandProjectionSubCommand3d(int fd, const std::string& args);
    void commandResolution(int fd, const std::string& args);
    void commandResolutionSubCommandEmpty(int fd, const std::string& args);
    void commandSceneGraph(int fd, const std::string& args);
    void commandTextures(int fd, const std::string& args);
    void commandTexturesSubCommandFlush(int fd, const std::string& args);
    void commandTouchSubCommandTap(int fd, const std::string& args);
    void commandTouchSubCommandSwipe(int fd, const std::string& args);
    void commandUpload(int fd);
    void commandVersion(int fd, const std::string& args);

    // The id the last touch command drew.
    intptr_t getTouchId() const { return _touchId; }

    // One step of a simulated touch, in the coordinates the GL view's touch
    // entry points take.
    struct TouchStep {
        enum class Phase { BEGIN, MOVE, END };
        Phase phase;
        float x;
        float y;
    };
    // The steps of a swipe from (x1, y1) to (x2, y2): a begin, one move per
    // unit along the longer axis (the other axis following in proportion),
    // and an end. Empty when either distance exceeds kMaxSwipeDistance or is
    // not a number, since such a swipe would never finish.
    static std::vector<TouchStep> swipeSteps(float x1, float y1, float x2, float y2);
    static constexpr float kMaxSwipeDistance = 65536.0f;

private:
    void createCommandAllocator();
    void createCommandConfig();
    void createCommandDebugMsg();
    void createCommandDirector();
    void createCommandExit();
    void createCommandFileUtils();
    void createCommandFps();
    void createCommandHelp();
    void createCommandProjection();
    void createCommandResolution();
    void createCommandSceneGraph();
    void createCommandTexture();
    void createCommandTouch();
    void createCommandUpload();
    void createCommandVersion();

    static void printFileUtils(int fd);
    static void printSceneGraphBoot(int fd);
    static int printSceneGraph(int fd, Node* node, int level);
    static ssize_t readBytes(int fd, char* buffer, size_t maxLength, bool* more);

    char _commandSeparator = '|';
    std::vector<int> _fds;
    fd_set _read_set;
    CommandMap _commands;
    std::atomic<bool> _sendDebugStrings{false};
    mutable std::mutex _debugStringsMutex;
    std::vector<std::string> _debugStrings;
    intptr_t _touchId = 0;
};

// Installs the console that log lines are handed to (null: none). The
// director installs its console once it has built it and removes it before
// deleting it; the console's destructor also removes itself. Once this call
// returns, no thread is still inside the previous console's log.
void setLogConsole(Console* console);

// Removes `console` when it is the installed one; otherwise nothing.
void clearLogConsole(const Console* console);

} // namespace engine
