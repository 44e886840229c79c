// The fifteen commands of the debug console and their handlers.

#include "engine/director/Console.h"
#include "engine/director/Director.h"
#include "engine/foundation/Base64.h"
#include "engine/foundation/Configuration.h"
#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Utils.h"
#include "engine/platform/FileUtils.h"
#include "engine/renderer/TextureCache.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/shell/GLView.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace engine {

namespace {

using Utility = Console::Utility;

// Truncates toward zero into an int; values an int cannot hold (and NaN)
// are clamped rather than left to undefined behaviour.
int truncateToInt(float value) {
    // NaN compares false with everything, so it would slip past both range checks below and has to
    // be caught first.
    if (std::isnan(value)) return 0;
    // INT_MAX has no exact float form and rounds up to 2147483648, so the test must be >= for that
    // value, which an int cannot hold, to be clamped too.
    if (value >= static_cast<float>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<float>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// One whole integer token, or 0 when the token is not one.
int parseIntToken(const std::string& token) {
    if (token.empty()) return 0;
    // strtol reports overflow only by setting errno and does not clear it on success, so an old
    // error would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    long value = std::strtol(token.c_str(), &end, 10);
    // The token must be used up to its end: "640" gives 640, but "640px" and "6.5" give 0. The
    // INT_MIN and INT_MAX tests matter where long is wider than int.
    if (errno != 0 || *end != '\0' || value < INT_MIN || value > INT_MAX) return 0;
    return static_cast<int>(value);
}

// Characters an uploaded file name may not contain.
bool isForbiddenNameCharacter(char c) {
    switch (c) {
    case ':':
    case '/':
    case '\\':
    case '?':
    case '%':
    case '*':
    case '<':
    case '>':
    case '"':
    case '|':
    case '\r':
    case '\n':
    case '\t':
    case '\0': // would cut the path short
        return true;
    default:
        return false;
    }
}

constexpr size_t kMaxUploadNameLength = 511;

// The writable folder is fetched at the first upload and kept from then on.
const std::string& uploadFolder() {
    // A local static is initialised once even when several threads arrive together. An empty
    // result is kept as well, and commandUpload refuses to write when the folder is empty.
    static const std::string folder = [] {
        FileUtils* fileUtils = FileUtils::getInstance();
        std::string path = fileUtils ? fileUtils->getWritablePath() : std::string();
        if (!path.empty() && path.back() != '/') path.push_back('/');
        return path;
    }();
    return folder;
}

// Writes until nothing is left, since write may accept only part of the data. An interrupted call
// is repeated; any other error, or a write that accepts nothing, ends with false, so the loop
// cannot spin without progress.
bool writeAllBytes(int fd, const unsigned char* bytes, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, bytes, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Makes temporary upload names differ within this process; atomic, so concurrent uploads draw
// different numbers.
std::atomic<unsigned> s_uploadCounter{0};

// The touch id: the C library's generator, seeded with the current second,
// so that two commands within one second draw the same id.
intptr_t drawTouchId() {
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return static_cast<intptr_t>(std::rand());
}

// Null when there is no director or it has no view. Callers ask again inside queued work instead
// of keeping the pointer, because the view can disappear in between.
GLView* currentGLView() {
    Director* director = Director::getInstance();
    return director ? director->getOpenGLView() : nullptr;
}

// One touch through the GL view's entry points; nothing when the view has
// gone since the command was queued.
void deliverTouch(Console::TouchStep::Phase phase, intptr_t id, float x, float y) {
    GLView* view = currentGLView();
    if (!view) return;
    switch (phase) {
    case Console::TouchStep::Phase::BEGIN:
        // One touch is passed as a count of 1 with the addresses of this function's own
        // parameters, which are valid only until it returns.
        view->handleTouchesBegin(1, &id, &x, &y);
        break;
    case Console::TouchStep::Phase::MOVE:
        view->handleTouchesMove(1, &id, &x, &y);
        break;
    case Console::TouchStep::Phase::END:
        view->handleTouchesEnd(1, &id, &x, &y);
        break;
    }
}

void sendText(int fd, const char* text) {
    Utility::sendToConsole(fd, text, std::strlen(text));
}

} // namespace

// --- registration ----------------------------------------------------------

void Console::createCommandAllocator() {
    // The handlers registered here and below capture this, so a copy of a Command must not be
    // called after the console is gone.
    addCommand({"allocator", "Display allocator diagnostics for all allocators. Args: [-h | help | ]",
                [this](int fd, const std::string& args) { commandAllocator(fd, args); }});
}

void Console::createCommandConfig() {
    addCommand({"config", "Print the Configuration object. Args: [-h | help | ]",
                [this](int fd, const std::string& args) { commandConfig(fd, args); }});
}

void Console::createCommandDebugMsg() {
    addCommand(
        {"debugmsg",
         "Whether or not to forward the debug messages on the console. Args: [-h | help | on | off | ]",
         [this](int fd, const std::string& args) { commandDebugMsg(fd, args); }});
    // Both sub-commands share one handler, which tells them apart by the argument text it
    // receives.
    auto onOff = [this](int fd, const std::string& args) { commandDebugMsgSubCommandOnOff(fd, args); };
    // The parent has to be registered first: addSubCommand ignores an unknown name, and a later
    // addCommand of the same name would replace the entry together with its sub-commands.
    addSubCommand("debugmsg", {"on", "enable debug logging", onOff});
    addSubCommand("debugmsg", {"off", "disable debug logging", onOff});
}

void Console::createCommandDirector() {
    // Registered without a handler, so getCallback() gives an empty std::function; calling it
    // would throw std::bad_function_call, and a caller has to test it first. "touch" is registered
    // the same way.
    addCommand({"director", "director commands, type -h or [director help] to list supported directives"});
    addSubCommand("director",
                  {"pause",
                   "pause all scheduled timers, the draw rate will be 4 FPS to reduce CPU consumption",
                   [this](int fd, const std::string& args) { commandDirectorSubCommandPause(fd, args); }});
    addSubCommand("director",
                  {"resume", "resume all scheduled timers",
                   [this](int fd, const std::string& args) { commandDirectorSubCommandResume(fd, args); }});
    addSubCommand("director",
                  {"stop", "Stops the animation. Nothing will be drawn.",
                   [this](int fd, const std::string& args) { commandDirectorSubCommandStop(fd, args); }});
    addSubCommand(
        "director",
        {"start",
         "Restart the animation again, Call this function only if [director stop] was called earlier",
         [this](int fd, const std::string& args) { commandDirectorSubCommandStart(fd, args); }});
    addSubCommand("director", {"end", "exit this app.", [this](int fd, const std::string& args) {
                                   commandDirectorSubCommandEnd(fd, args);
                               }});
}

void Console::createCommandExit() {
    addCommand({"exit", "Close connection to the console. Args: [-h | help | ]",
                [this](int fd, const std::string& args) { commandExit(fd, args); }});
}

void Console::createCommandFileUtils() {
    addCommand({"fileutils", "Flush or print the FileUtils info. Args: [-h | help | flush | ]",
                [this](int fd, const std::string& args) { commandFileUtils(fd, args); }});
    addSubCommand("fileutils",
                  {"flush", "Purges the file searching cache.",
                   [this](int fd, const std::string& args) { commandFileUtilsSubCommandFlush(fd, args); }});
}

void Console::createCommandFps() {
    addCommand({"fps", "Turn on / off the FPS. Args: [-h | help | on | off | ]",
                [this](int fd, const std::string& args) { commandFps(fd, args); }});
    auto onOff = [this](int fd, const std::string& args) { commandFpsSubCommandOnOff(fd, args); };
    addSubCommand("fps", {"on", "Display the FPS on the bottom-left corner.", onOff});
    addSubCommand("fps", {"off", "Hide the FPS on the bottom-left corner.", onOff});
}

void Console::createCommandHelp() {
    addCommand({"help", "Print this message. Args: [ ]",
                [this](int fd, const std::string& args) { commandHelp(fd, args); }});
}

void Console::createCommandProjection() {
    addCommand({"projection", "Change or print the current projection. Args: [-h | help | 2d | 3d | ]",
                [this](int fd, const std::string& args) { commandProjection(fd, args); }});
    addSubCommand("projection",
                  {"2d", "sets a 2D projection (orthogonal projection).",
                   [this](int fd, const std::string& args) { commandProjectionSubCommand2d(fd, args); }});
    addSubCommand("projection",
                  {"3d", "sets a 3D projection with a fovy=60, znear=0.5f and zfar=1500.",
                   [this](int fd, const std::string& args) { commandProjectionSubCommand3d(fd, args); }});
}

void Console::createCommandResolution() {
    addCommand(
        {"resolution",
         "Change or print the window resolution. Args: [-h | help | width height resolution_policy | ]",
         [this](int fd, const std::string& args) { commandResolution(fd, args); }});
    // Stored under the empty name, so getSubCommand("") finds the handler that prints the sizes,
    // while the parent's handler sets them.
    addSubCommand("resolution", {"", "", [this](int fd, const std::string& args) {
                                     commandResolutionSubCommandEmpty(fd, args);
                                 }});
}

void Console::createCommandSceneGraph() {
    addCommand({"scenegraph", "Print the scene graph",
                [this](int fd, const std::string& args) { commandSceneGraph(fd, args); }});
}

void Console::createCommandTexture() {
    addCommand({"texture", "Flush or print the TextureCache info. Args: [-h | help | flush | ] ",
                [this](int fd, const std::string& args) { commandTextures(fd, args); }});
    addSubCommand("texture",
                  {"flush", "Purges the dictionary of loaded textures.",
                   [this](int fd, const std::string& args) { commandTexturesSubCommandFlush(fd, args); }});
}

void Console::createCommandTouch() {
    addCommand(
        {"touch", "simulate touch event via console, type -h or [touch help] to list supported directives"});
    addSubCommand("touch",
                  {"tap", "touch tap x y: simulate touch tap at (x,y).",
                   [this](int fd, const std::string& args) { commandTouchSubCommandTap(fd, args); }});
    addSubCommand("touch",
                  {"swipe", "touch swipe x1 y1 x2 y2: simulate touch swipe from (x1,y1) to (x2,y2).",
                   [this](int fd, const std::string& args) { commandTouchSubCommandSwipe(fd, args); }});
}

void Console::createCommandUpload() {
    // The argument text is ignored: the handler reads the file name and the data from the
    // descriptor itself.
    addCommand({"upload", "upload file. Args: [filename base64_encoded_data]",
                [this](int fd, const std::string&) { commandUpload(fd); }});
}

void Console::createCommandVersion() {
    addCommand({"version", "print version string ",
                [this](int fd, const std::string& args) { commandVersion(fd, args); }});
}

// --- handlers --------------------------------------------------------------

void Console::commandAllocator(int fd, const std::string&) {
    sendText(fd, "allocator diagnostics not available. ENG_ENABLE_ALLOCATOR_DIAGNOSTICS must be set to 1 in "
                 "engConfig\n");
}

void Console::commandConfig(int fd, const std::string&) {
    // The descriptor is captured by value because the work may run after this handler has
    // returned; it has to be still open by then.
    performInEngineThread([fd] {
        Configuration* configuration = Configuration::getInstance();
        if (configuration) {
            Utility::mydprintf(fd, "%s", configuration->getInfo().c_str());
        } else {
            sendText(fd, "config: not available.\n");
        }
        // Sent from inside the queued work, so that the prompt comes after the output and not
        // before it.
        Utility::sendPrompt(fd);
    });
}

void Console::commandDebugMsg(int fd, const std::string&) {
    Utility::mydprintf(fd, "Debug message is: %s\n", _sendDebugStrings.load() ? "on" : "off");
}

void Console::commandDebugMsgSubCommandOnOff(int, const std::string& args) {
    // Only the exact text "on" enables forwarding; any other text turns it off. Lines already
    // collected stay in the queue.
    _sendDebugStrings.store(args == "on");
}

void Console::commandDirectorSubCommandPause(int, const std::string&) {
    // Queued so that the director is changed on the engine thread and not on the thread that runs
    // the command.
    performInEngineThread([] { Director::getInstance()->pause(); });
}

void Console::commandDirectorSubCommandResume(int, const std::string&) {
    Director::getInstance()->resume();
}

void Console::commandDirectorSubCommandStop(int, const std::string&) {
    performInEngineThread([] { Director::getInstance()->stopAnimation(); });
}

void Console::commandDirectorSubCommandStart(int, const std::string&) {
    Director::getInstance()->startAnimation();
}

void Console::commandDirectorSubCommandEnd(int, const std::string&) {
    Director::getInstance()->end();
}

void Console::commandExit(int fd, const std::string&) {
    // The read set only covers the descriptor numbers it has bits for.
    if (fd >= 0 && fd < FD_SETSIZE) FD_CLR(fd, &_read_set);
    // Both records of the descriptor are dropped before it is closed, because the system may give
    // the same number to a new descriptor straight after the close.
    _fds.erase(std::remove(_fds.begin(), _fds.end(), fd), _fds.end());
    ::close(fd);
}

void Console::commandFileUtils(int fd, const std::string&) {
    performInEngineThread([fd] { printFileUtils(fd); });
}

void Console::commandFileUtilsSubCommandFlush(int, const std::string&) {
    if (FileUtils* fileUtils = FileUtils::getInstance()) fileUtils->purgeCachedEntries();
}

void Console::commandFps(int fd, const std::string&) {
    Utility::mydprintf(fd, "FPS is: %s\n", Director::getInstance()->isDisplayStats() ? "on" : "off");
}

void Console::commandFpsSubCommandOnOff(int, const std::string& args) {
    // Reduced to a bool before queueing, so the queued work does not depend on the argument
    // string, which may be gone when it runs.
    const bool on = args == "on";
    performInEngineThread([on] { Director::getInstance()->setDisplayStats(on); });
}

void Console::commandHelp(int fd, const std::string&) {
    // Lists the top-level commands only, in the unspecified order of the hash map; sub-commands
    // are not shown.
    sendHelp(fd, _commands, "\nAvailable commands:\n");
}

void Console::commandProjection(int fd, const std::string&) {
    const char* name;
    // Switching on the number lets a value outside the named projections reach "unknown". The
    // cases depend on the numbering of Director::Projection and must follow it when it changes.
    switch (static_cast<int>(Director::getInstance()->getProjection())) {
    case 0:
        name = "2d";
        break;
    case 1:
        name = "3d";
        break;
    case 2:
        name = "custom";
        break;
    default:
        name = "unknown";
        break;
    }
    Utility::mydprintf(fd, "Current projection: %s\n", name);
}

void Console::commandProjectionSubCommand2d(int, const std::string&) {
    performInEngineThread([] { Director::getInstance()->setProjection(Director::Projection::_2D); });
}

void Console::commandProjectionSubCommand3d(int, const std::string&) {
    performInEngineThread([] { Director::getInstance()->setProjection(Director::Projection::_3D); });
}

void Console::commandResolution(int fd, const std::string& args) {
    std::istringstream stream(args);
    std::string tokens[3];
    // Tokens that are not there stay empty and parse to 0, so "960 640" asks for policy 0;
    // anything after the third token is ignored.
    stream >> tokens[0] >> tokens[1] >> tokens[2];
    const int width = parseIntToken(tokens[0]);
    const int height = parseIntToken(tokens[1]);
    const int policy = parseIntToken(tokens[2]);

    // Checked here so that the caller gets an answer at once, and again inside the queued work,
    // since the view may have gone by the time it runs.
    if (!currentGLView()) {
        sendText(fd, "resolution: no GL view.\n");
        return;
    }
    performInEngineThread([width, height, policy] {
        if (GLView* view = currentGLView()) {
            view->setDesignResolutionSize(static_cast<float>(width), static_cast<float>(height),
                                          static_cast<ResolutionPolicy>(policy));
        }
    });
}

void Console::commandResolutionSubCommandEmpty(int fd, const std::string&) {
    Director* director = Director::getInstance();
    GLView* view = director->getOpenGLView();
    if (!view) {
        sendText(fd, "resolution: no GL view.\n");
        return;
    }
    const Size points = director->getWinSize();
    const Size pixels = director->getWinSizeInPixels();
    const Size design = view->getDesignResolutionSize();
    const Rect visible = view->getVisibleRect();
    // The sizes are floats but the format uses %d, so each one has to be turned into an int first;
    // a width of 1136.5 prints as 1136.
    Utility::mydprintf(fd,
                       "Window Size:\n\t%d x %d (points)\n\t%d x %d (pixels)\n\t%d x %d (design resolution)\n"
                       "Resolution Policy: %d\nVisible Rect:\n\torigin: %d x %d\n\tsize: %d x %d\n",
                       truncateToInt(points.width), truncateToInt(points.height), truncateToInt(pixels.width),
                       truncateToInt(pixels.height), truncateToInt(design.width),
                       truncateToInt(design.height), static_cast<int>(view->getResolutionPolicy()),
                       truncateToInt(visible.origin.x), truncateToInt(visible.origin.y),
                       truncateToInt(visible.size.width), truncateToInt(visible.size.height));
}

void Console::commandSceneGraph(int fd, const std::string&) {
    // The node tree is walked on the engine thread, not on the one that runs the command.
    performInEngineThread([fd] { printSceneGraphBoot(fd); });
}

void Console::commandTextures(int fd, const std::string&) {
    performInEngineThread([fd] {
        // Looked up when the work runs and not when it is queued, so the cache in use at that
        // moment is the one reported.
        TextureCache* cache = Director::getInstance()->getTextureCache();
        if (cache) {
            Utility::mydprintf(fd, "%s", cache->getCachedTextureInfo().c_str());
        } else {
            sendText(fd, "texture: no texture cache.\n");
        }
        Utility::sendPrompt(fd);
    });
}

void Console::commandTexturesSubCommandFlush(int, const std::string&) {
    performInEngineThread([] {
        if (TextureCache* cache = Director::getInstance()->getTextureCache()) cache->removeAllTextures();
    });
}

void Console::commandTouchSubCommandTap(int fd, const std::string& args) {
    const std::vector<std::string> pieces = Utility::split(args, ' ');
    // The text includes the sub-command word: "tap 100 200" gives three pieces, with the
    // coordinates at 1 and 2. Two spaces in a row add an empty piece, so such a command is
    // refused.
    if (pieces.size() != 3 || !Utility::isFloat(pieces[1]) || !Utility::isFloat(pieces[2])) {
        sendText(fd, "touch: invalid arguments.\n");
        return;
    }
    if (!currentGLView()) {
        sendText(fd, "touch: no GL view.\n");
        return;
    }
    const float x = static_cast<float>(utils::atof(pieces[1].c_str()));
    const float y = static_cast<float>(utils::atof(pieces[2].c_str()));

    _touchId = drawTouchId();
    // The queued work gets its own copy of the id, because a later touch command overwrites the
    // member, possibly before this work has run.
    const intptr_t id = _touchId;
    // Begin and end travel in one piece of work, so no other queued work can run between them.
    performInEngineThread([id, x, y] {
        deliverTouch(TouchStep::Phase::BEGIN, id, x, y);
        deliverTouch(TouchStep::Phase::END, id, x, y);
    });
}

void Console::commandTouchSubCommandSwipe(int fd, const std::string& args) {
    const std::vector<std::string> pieces = Utility::split(args, ' ');
    // As with a tap, the sub-command word counts as a piece: "swipe 0 0 100 50" gives five.
    if (pieces.size() != 5 || !Utility::isFloat(pieces[1]) || !Utility::isFloat(pieces[2]) ||
        !Utility::isFloat(pieces[3]) || !Utility::isFloat(pieces[4])) {
        sendText(fd, "touch: invalid arguments.\n");
        return;
    }
    const float x1 = static_cast<float>(utils::atof(pieces[1].c_str()));
    const float y1 = static_cast<float>(utils::atof(pieces[2].c_str()));
    const float x2 = static_cast<float>(utils::atof(pieces[3].c_str()));
    const float y2 = static_cast<float>(utils::atof(pieces[4].c_str()));
    const std::vector<TouchStep> steps = swipeSteps(x1, y1, x2, y2);
    // An accepted swipe has at least a begin and an end, even when both points are the same, so an
    // empty list can only mean that the distance was refused.
    if (steps.empty()) {
        sendText(fd, "touch: invalid arguments.\n");
        return;
    }
    if (!currentGLView()) {
        sendText(fd, "touch: no GL view.\n");
        return;
    }

    _touchId = drawTouchId();
    const intptr_t id = _touchId;
    // Unlike a tap, each step is queued on its own, so other engine work can run between the
    // moves. All steps carry the same id, which ties them together as one touch. The longest
    // accepted swipe queues 65,535 moves plus the begin and the end.
    for (const TouchStep& step : steps) {
        performInEngineThread([id, step] { deliverTouch(step.phase, id, step.x, step.y); });
    }
}

// Pure calculation with no view or thread involved. From (0,0) to (3,0) it gives a begin at 0,
// moves at 1 and 2, and an end at 3: the loop stops once no more than one unit is left, and the
// end step covers the rest.
std::vector<Console::TouchStep> Console::swipeSteps(float x1, float y1, float x2, float y2) {
    std::vector<TouchStep> steps;
    float dx = std::fabs(x1 - x2);
    float dy = std::fabs(y1 - y2);
    // One move per unit of distance: a distance beyond any screen (or one
    // too large for a float to count down) would produce moves without end.
    if (!(dx <= kMaxSwipeDistance) || !(dy <= kMaxSwipeDistance)) return steps;

    steps.push_back({TouchStep::Phase::BEGIN, x1, y1});
    float x = x1;
    float y = y1;
    // The longer axis sets the number of moves. Equal distances take the second branch, where two
    // identical points give no move at all and the list holds just the begin and the end.
    if (dx > dy) {
        while (dx > 1) {
            if (x1 < x2) x += 1;
            if (x1 > x2) x -= 1;
            if (y1 < y2) y += dy / dx;
            if (y1 > y2) y -= dy / dx;
            steps.push_back({TouchStep::Phase::MOVE, x, y});
            dx -= 1;
        }
    } else {
        // With a vertical distance of 2.5 this runs twice, for 2.5 and 1.5, and stops at 0.5.
        while (dy > 1) {
            if (x1 < x2) x += dx / dy;
            if (x1 > x2) x -= dx / dy;
            if (y1 < y2) y += 1;
            if (y1 > y2) y -= 1;
            steps.push_back({TouchStep::Phase::MOVE, x, y});
            dy -= 1;
        }
    }
    // Uses the requested end point itself and not the running x and y, so the touch finishes
    // exactly there whatever the moves added up to.
    steps.push_back({TouchStep::Phase::END, x2, y2});
    return steps;
}

// Receives one file as a name, a space, base-64 text and a line feed, all read directly from the
// descriptor, so the caller must not have consumed any of that. It blocks the calling thread while
// it waits for data, and it replies only on failure; success sends nothing.
void Console::commandUpload(int fd) {
    // 1. The file name, one byte at a time, up to a space.
    std::string name;
    // Reading single bytes ensures that nothing behind the space is taken from the socket, so the
    // data is still there for readBytes. When the connection ends or fails, the characters
    // received so far are used as the name.
    for (size_t attempt = 0; attempt < kMaxUploadNameLength; ++attempt) {
        char c = 0;
        const ssize_t received = ::recv(fd, &c, 1, 0);
        if (received == 1) {
            if (c == ' ') break;
            if (isForbiddenNameCharacter(c)) {
                sendText(fd, "upload: invalid file name!\n");
                return;
            }
            name.push_back(c);
        } else if (received < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    // The name must stay a plain entry of the writable folder.
    if (name.empty() || name == "." || name == "..") {
        sendText(fd, "upload: invalid file name!\n");
        return;
    }

    // 2-3. Written beside the target and renamed over it at the end, so that
    // a cut connection never leaves a partial file under the name.
    const std::string& folder = uploadFolder();
    FileUtils* fileUtils = FileUtils::getInstance();
    if (folder.empty() || !fileUtils) {
        sendText(fd, "can't create file!\n");
        return;
    }
    const std::string target = fileUtils->getSuitableFOpen(folder + name);
    std::string tempPath;
    int out = -1;
    // O_EXCL makes open fail with EEXIST when the name is already taken, and only then is the next
    // counter value tried, up to 16 times. Any other error would come back for every name, so it
    // ends the search. Process 4321 starts with ".upload-4321-0".
    for (int attempt = 0; attempt < 16 && out < 0; ++attempt) {
        tempPath = folder + ".upload-" + std::to_string(::getpid()) + "-" + std::to_string(s_uploadCounter++);
        out = ::open(fileUtils->getSuitableFOpen(tempPath).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     0666);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        sendText(fd, "can't create file!\n");
        return;
    }

    // 4. Base-64 data in groups of four characters, up to a line feed or the end.
    bool ok = true;
    for (;;) {
        char group[4] = {'=', '=', '=', '='};
        bool more = false;
        readBytes(fd, group, sizeof(group), &more);
        // A group cut short by the line feed or the end is dropped without being decoded, so the
        // sender has to pad the text to a multiple of four characters. "SGVsbG8=" arrives as two
        // groups, giving "Hel" and "lo".
        if (!more) break;
        unsigned char* decoded = nullptr;
        const int length =
            Base64Utils::decode(reinterpret_cast<const unsigned char*>(group), sizeof(group), &decoded);
        if (decoded) {
            // After a failed write the loop keeps reading but writes no more, so the rest of the
            // data is still taken from the socket up to the line feed.
            if (length > 0 && ok) ok = writeAllBytes(out, decoded, static_cast<size_t>(length));
            // The decoder hands over a buffer that belongs to the caller, released here for every
            // group, including those not written.
            std::free(decoded);
        }
    }

    // 5. Into place.
    if (ok && ::fsync(out) != 0) ok = false;
    // Runs whether or not ok is still true, since the descriptor would leak otherwise. It comes
    // before the rename because close can still report a write error.
    if (::close(out) != 0) ok = false;
    // Both names lie in the writable folder, so the rename replaces an existing target in one
    // step, and other readers see either the old file or the new one.
    if (ok && ::rename(tempPath.c_str(), target.c_str()) != 0) ok = false;
    if (!ok) {
        ::unlink(tempPath.c_str());
        sendText(fd, "can't create file!\n");
    }
}

void Console::commandVersion(int fd, const std::string&) {
    Utility::mydprintf(fd, "%s\n", engineVersion());
}

// --- helpers ---------------------------------------------------------------

void Console::printFileUtils(int fd) {
    // Runs on the engine thread through commandFileUtils. Both ways out send the prompt, because
    // the handler has already returned and nobody else would send it.
    FileUtils* fileUtils = FileUtils::getInstance();
    if (!fileUtils) {
        sendText(fd, "fileutils: not available.\n");
        Utility::sendPrompt(fd);
        return;
    }

    Utility::mydprintf(fd, "\nSearch Paths:\n");
    for (const std::string& path : fileUtils->getSearchPaths()) {
        Utility::mydprintf(fd, "%s\n", path.c_str());
    }

    Utility::mydprintf(fd, "\nResolution Order:\n");
    for (const std::string& order : fileUtils->getSearchResolutionsOrder()) {
        Utility::mydprintf(fd, "%s\n", order.c_str());
    }

    Utility::mydprintf(fd, "\nWritable Path:\n");
    Utility::mydprintf(fd, "%s\n", fileUtils->getWritablePath().c_str());

    Utility::mydprintf(fd, "\nFull Path Cache:\n");
    for (const auto& entry : fileUtils->getFullPathCache()) {
        Utility::mydprintf(fd, "%s -> %s\n", entry.first.c_str(), entry.second.c_str());
    }

    Utility::sendPrompt(fd);
}

void Console::printSceneGraphBoot(int fd) {
    Utility::sendToConsole(fd, "\n", 1);
    Scene* scene = Director::getInstance()->getRunningScene();
    if (!scene) {
        sendText(fd, "scenegraph: no running scene.\n");
        Utility::sendPrompt(fd);
        return;
    }
    // The running scene is the root at level 0, so it is printed without dashes and is included in
    // the total.
    const int total = printSceneGraph(fd, scene, 0);
    Utility::mydprintf(fd, "Total Nodes: %d\n", total);
    Utility::sendPrompt(fd);
}

// Prints a node before its children, with one dash per level, and returns the size of its subtree.
// A scene with two children, one of which has a child of its own, returns 4. The node must not be
// null, and the recursion goes as deep as the tree.
int Console::printSceneGraph(int fd, Node* node, int level) {
    for (int i = 0; i < level; ++i) {
        Utility::sendToConsole(fd, "-", 1);
    }
    Utility::mydprintf(fd, " %s\n", node->getDescription().c_str());

    // Starts at 1 for the node itself; each child then adds its whole subtree.
    int total = 1;
    for (Node* child : node->getChildren()) {
        total += printSceneGraph(fd, child, level + 1);
    }
    return total;
}

// Reads one group for commandUpload, which looks only at the flag and not at the returned count.
// The flag is cleared first and set only when the loop runs to its end, so a line feed, a closed
// connection and a receive error all tell the caller to stop.
ssize_t Console::readBytes(int fd, char* buffer, size_t maxLength, bool* more) {
    *more = false;
    size_t stored = 0;
    size_t n = 0;
    for (n = 0; n < maxLength; ++n) {
        char c = 0;
        const ssize_t received = ::recv(fd, &c, 1, 0);
        if (received == 1) {
            // A line feed is stored as well before the return below, so after an early stop the
            // buffer can hold a character that is not data.
            buffer[stored++] = c;
            if (c == '\n') return static_cast<ssize_t>(n);
        } else if (received == 0) {
            return 0;
        } else if (errno == EINTR) {
            continue;
        } else {
            return -1;
        }
    }
    *more = true;
    return static_cast<ssize_t>(n);
}

} // namespace engine
