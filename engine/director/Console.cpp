/*
 * Builds the console's command table, frames its output for a socket, and buffers log lines. The
 * constructor runs one create function per command, and these fill the table through addCommand
 * and addSubCommand; both store deep copies, so a caller's Command can go away at once. Output
 * goes through sendToConsole, which mydprintf and sendHelp build on, while the prompt has its own
 * path because sendToConsole refuses it. Log lines arrive from any thread through the installed
 * sink, pass an atomic on/off flag and are appended under a mutex, so the destructor must detach
 * the sink before members are destroyed.
 */
#include "engine/director/Console.h"

#include "engine/foundation/Log.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace engine {

namespace {

// A peer that has gone away must not take the process down with SIGPIPE.
constexpr int kNoSignal = MSG_NOSIGNAL;

constexpr size_t kSendPieceSize = 512;
constexpr size_t kPrintfBufferSize = 16386;

} // namespace

// --- Utility ---------------------------------------------------------------

const std::string& Console::Utility::getPrompt() {
    static const std::string prompt("> ");
    return prompt;
}

std::vector<std::string>& Console::Utility::split(const std::string& text, char delimiter,
                                                  std::vector<std::string>& pieces) {
    std::stringstream stream(text);
    std::string piece;
    while (std::getline(stream, piece, delimiter)) {
        pieces.push_back(piece);
    }
    return pieces;
}

std::vector<std::string> Console::Utility::split(const std::string& text, char delimiter) {
    std::vector<std::string> pieces;
    split(text, delimiter, pieces);
    return pieces;
}

bool Console::Utility::isFloat(const std::string& text) {
    std::istringstream stream(text);
    float value = 0.0f;
    stream >> std::noskipws >> value;
    // Reaching the end proves that nothing follows the number, and noskipws makes a leading blank
    // fail: "1.5" passes, while "1.5x", " 1.5" and an empty text do not.
    return stream.eof() && !stream.fail();
}

ssize_t Console::Utility::sendToConsole(int fd, const void* buffer, size_t length, int flags) {
    const std::string& prompt = getPrompt();
    // The lengths are compared first, so memcmp reads no more bytes than the caller's buffer
    // holds.
    if (length == prompt.size() && buffer && std::memcmp(buffer, prompt.data(), length) == 0) {
        fprintf(stderr, "bad parameter error: a buffer is the prompt string.\n");
        return 0;
    }
    if (!buffer) return 0;

    const char* bytes = static_cast<const char*>(buffer);
    ssize_t total = 0;
    // 1200 bytes go out as pieces of 512, 512 and 176; a length of 0 sends nothing and returns 0.
    for (size_t position = 0; position < length; position += kSendPieceSize) {
        const size_t piece = std::min(kSendPieceSize, length - position);
        // A short or failed send is not retried: the position moves on regardless.
        total += ::send(fd, bytes + position, piece, flags | kNoSignal);
    }
    return total;
}

ssize_t Console::Utility::mydprintf(int fd, const char* format, ...) {
    char buffer[kPrintfBufferSize];
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, sizeof(buffer), format, args);
    va_end(args);
    if (length < 0) return 0;
    // vsnprintf returns the length the full text would have had, even when it cut it. A text of
    // 20,000 characters is therefore limited to the 16,385 in the buffer, leaving out the
    // terminating null.
    const size_t size = std::min(static_cast<size_t>(length), sizeof(buffer) - 1);
    return sendToConsole(fd, buffer, size);
}

void Console::Utility::sendPrompt(int fd) {
    const std::string& prompt = getPrompt();
    ::send(fd, prompt.data(), prompt.size(), kNoSignal);
}

// --- Command ---------------------------------------------------------------

Console::Command::Command(const std::string& name, const std::string& help) : _name(name), _help(help) {}

Console::Command::Command(const std::string& name, const std::string& help, const Callback& callback)
    : _name(name), _help(help), _callback(callback) {}

Console::Command::Command(const Command& other)
    : _name(other._name), _help(other._help), _callback(other._callback) {
    // The sub-commands are held by unique_ptr, so each is cloned; the copy constructor recurses
    // through every level below.
    for (const auto& entry : other._subCommands) {
        _subCommands[entry.first] = std::make_unique<Command>(*entry.second);
    }
}

Console::Command& Console::Command::operator=(const Command& other) {
    if (this == &other) return *this;
    // Copy first: `other` may be one of our own sub-commands.
    std::unordered_map<std::string, std::unique_ptr<Command>> copies;
    for (const auto& entry : other._subCommands) {
        copies[entry.first] = std::make_unique<Command>(*entry.second);
    }
    _name = other._name;
    _help = other._help;
    _callback = other._callback;
    _subCommands.swap(copies);
    return *this;
}

Console::Command::~Command() = default;

void Console::Command::addSubCommand(const Command& subCommand) {
    // The copy is made before the erase, so the argument may be the very entry that is about to be
    // replaced.
    auto copy = std::make_unique<Command>(subCommand);
    const std::string name = copy->getName();
    _subCommands.erase(name);
    _subCommands[name] = std::move(copy);
}

const Console::Command* Console::Command::getSubCommand(const std::string& name) const {
    auto it = _subCommands.find(name);
    return it == _subCommands.end() ? nullptr : it->second.get();
}

// --- Console ---------------------------------------------------------------

Console::Console() {
    // An fd_set has no constructor of its own, so its bits are undefined until cleared.
    FD_ZERO(&_read_set);
    createCommandAllocator();
    createCommandConfig();
    createCommandDebugMsg();
    createCommandDirector();
    createCommandExit();
    createCommandFileUtils();
    createCommandFps();
    createCommandHelp();
    createCommandProjection();
    createCommandResolution();
    createCommandSceneGraph();
    createCommandTexture();
    createCommandTouch();
    createCommandUpload();
    createCommandVersion();
}

namespace {

// The log sink is a plain function plus an untyped pointer; this turns that pointer back into the
// Console given to setLogConsole.
void logToConsole(void* console, const char* line) {
    static_cast<Console*>(console)->log(line);
}

} // namespace

void setLogConsole(Console* console) {
    setLogSink(console, logToConsole);
}

void clearLogConsole(const Console* console) {
    clearLogSink(console);
}

Console::~Console() {
    // No logging thread may still be handing us a line once we go.
    clearLogConsole(this);
    _commands.clear();
}

void Console::addCommand(const Command& command) {
    auto copy = std::make_unique<Command>(command);
    const std::string name = copy->getName();
    _commands.erase(name);
    _commands[name] = std::move(copy);
}

void Console::addSubCommand(const std::string& commandName, const Command& subCommand) {
    auto it = _commands.find(commandName);
    if (it != _commands.end()) {
        it->second->addSubCommand(subCommand);
    }
}

const Console::Command* Console::getCommand(const std::string& name) const {
    auto it = _commands.find(name);
    return it == _commands.end() ? nullptr : it->second.get();
}

void Console::log(const char* line) {
    // Tested before locking, so logging costs no mutex while forwarding is off; lines logged in
    // that state are not kept.
    if (!_sendDebugStrings.load()) return;
    if (!line) return;
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    _debugStrings.emplace_back(line);
}

std::vector<std::string> Console::getDebugLines() const {
    std::lock_guard<std::mutex> lock(_debugStringsMutex);
    // The returned copy is complete before the lock is released, so writers cannot disturb it.
    return _debugStrings;
}

void Console::sendHelp(int fd, const CommandMap& commands, const char* message) {
    Utility::sendToConsole(fd, message, std::strlen(message));
    for (const auto& entry : commands) {
        const Command& command = *entry.second;
        if (command.getHelp().empty()) continue;
        Utility::mydprintf(fd, "\t%s", command.getName().c_str());
        // Lines up the help texts by assuming tab stops of 8: "help" gets 3 tabs, "debugmsg" (8
        // characters) gets 2. The signed type matters for names of 32 characters or more, where
        // the count goes negative and the loop simply does not run.
        const long tabs = 3 - static_cast<long>(command.getName().length() / 8);
        for (long i = 0; i < tabs; ++i) {
            Utility::mydprintf(fd, "\t");
        }
        Utility::mydprintf(fd, "%s\n", command.getHelp().c_str());
    }
}

} // namespace engine
