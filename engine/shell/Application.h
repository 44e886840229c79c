#pragma once

#include "engine/foundation/Utils.h"

#include <cstdint>
#include <functional>
#include <string>

namespace engine {

enum class SetIntervalReason : uint8_t;

// The application interface: the game's application object supplies the
// launch and life-cycle handlers, the platform the rest.
class ApplicationProtocol {
public:
    // Platforms the game can be told it runs on.
    enum class Platform : int {
        OS_IPHONE = 4,
        OS_IPAD = 5,
    };

    // Destroys the script-engine holder, then the autorelease pools.
    virtual ~ApplicationProtocol();

    // True when the launch succeeded and frames should start.
    virtual bool applicationDidFinishLaunching() = 0;
    virtual void applicationDidEnterBackground() = 0;
    virtual void applicationWillEnterForeground() = 0;

    virtual void setAnimationInterval(float interval) = 0;
    virtual void setAnimationInterval(float interval, SetIntervalReason reason) = 0;

    // Where the game sets the GL context attributes; nothing by default.
    virtual void initGLContextAttrs() {}

    virtual LanguageType getCurrentLanguage() = 0;
    // The language's two-letter code (at most two characters).
    virtual const char* getCurrentLanguageCode() = 0;
    virtual Platform getTargetPlatform() = 0;
    virtual std::string getVersion() = 0;
    virtual bool openURL(const std::string& url) = 0;
};

// The platform part of the application object. The game derives its one
// application object from it; constructing it makes it the application
// singleton, destroying it clears the singleton.
class Application : public ApplicationProtocol {
public:
    Application();
    ~Application() override;

    // The application object, or null before one was constructed.
    static Application* getInstance();
    static Application* sharedApplication();

    // Calls the launch handler; when it succeeds, starts the frame driver,
    // runs frames until the director is purged (the window closed, the game
    // ended, a termination signal) and then calls applicationWillTerminate.
    // Returns 0 either way.
    int run();

    // The frames of a launch that succeeded have ended: the last moment for
    // what must outlast the process. Nothing by default.
    virtual void applicationWillTerminate() {}

    // The frame driver's interval: seconds rounded to whole refreshes of a
    // 60 Hz screen, at least one. Rebuilds the driver even when frames had
    // not been started.
    void setAnimationInterval(float interval) override;
    // The reason is ignored.
    void setAnimationInterval(float interval, SetIntervalReason reason) override;

    // From the locale environment (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, the
    // first one set), unless a language was chosen with
    // setPreferredLanguage; "C" and "POSIX" are English.
    LanguageType getCurrentLanguage() override;
    // A shared buffer, overwritten by each call.
    const char* getCurrentLanguageCode() override;
    // Pad or phone, from the device profile.
    Platform getTargetPlatform() override;
    std::string getVersion() override;
    // Opens http, https and mailto URLs with the desktop's opener (xdg-open,
    // started with an argument vector, never a shell). False for any other
    // URL, one with control characters or spaces, or when the opener cannot
    // be started.
    bool openURL(const std::string& url) override;

    // Runs on the engine thread when a URL could not be handed on.
    using OpenURLFailed = std::function<void()>;
    // openURL, and besides `failed` (when set) runs on the engine thread,
    // after this call has returned, when the URL was refused, the opener did
    // not start or it ended with a failure status (the desktop has no
    // program for the link). An opener still running, as one that waits for
    // the browser it started, has not failed. Without a published engine
    // scheduler (no director) a failure found during the call runs `failed`
    // in place and one found later is only logged. `failed` may be destroyed
    // on another thread: it holds plain values, no engine objects.
    bool openURL(const std::string& url, OpenURLFailed failed);

    // The window's pixel size changed; nothing by default.
    virtual void applicationScreenSizeChanged(int newWidth, int newHeight);

    // A language code ("fr", "pt-BR") taking the place of the locale
    // environment; empty text goes back to the environment.
    static void setPreferredLanguage(const std::string& code);

    // The two-letter language code a locale text names ("pt_BR.UTF-8" gives
    // "pt", "zh-Hans" gives "zh"); "en" for "C", "POSIX", empty or unreadable text.
    static std::string languageCodeFromLocale(const std::string& locale);

    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;
};

} // namespace engine
