#pragma once

// Shared names of the effect-and-music back end: result codes, notification
// names and the two small interfaces its objects implement.

namespace engine {

// playSound results that are not source names.
constexpr unsigned int CDSoundIdMuted = 0x0FEEDBAB;
constexpr unsigned int CDSoundIdNoSource = 0x0FEEDFAC;

// Notifications, posted without an object on the engine thread.
constexpr const char* kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";
constexpr const char* kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";
constexpr const char* kCDN_BadAlContext = "kCDN_BadAlContext";

// OpenAL sample formats of decoded effects.
constexpr int CDFormatMono8 = 0x1100;
constexpr int CDFormatMono16 = 0x1101;
constexpr int CDFormatStereo8 = 0x1102;
constexpr int CDFormatStereo16 = 0x1103;

// Something that can be muted and disabled along with a group of others.
class CDAudioInterruptProtocol {
public:
    virtual ~CDAudioInterruptProtocol() = default;
    virtual bool mute() const = 0;
    virtual void setMute(bool mute) = 0;
    virtual bool enabled() const = 0;
    virtual void setEnabled(bool enabled) = 0;
};

// Play, pause, stop and rewind, each reporting success.
class CDAudioTransportProtocol {
public:
    virtual ~CDAudioTransportProtocol() = default;
    virtual bool play() = 0;
    virtual bool pause() = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;
};

} // namespace engine
