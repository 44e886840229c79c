#pragma once

#include "engine/audio/linux/CDAudioTypes.h"
#include "engine/foundation/Ref.h"
#include "engine/foundation/Vector.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class __Array;
class CDBufferLoadRequest;
class CDSoundSource;

// An output device as the sound engine opens it.
struct CDOpenedDevice {
    // The OpenAL device (an ALCdevice*), or null when none could be opened.
    void* device = nullptr;
    // Attribute pairs for its context, without the closing zero.
    std::vector<int> contextAttributes;
    // A loopback device with nobody rendering it: the engine renders and
    // drops its samples in real time, as a null output would.
    bool renderSilently = false;
};

// Opens the output device for a new engine, given the mixer sample rate.
using CDDeviceOpener = std::function<CDOpenedDevice(int mixerSampleRate)>;

// Plays short sounds through OpenAL: owns the device and context, a table of
// buffers addressed by sound id (64 at first, grown in steps of 16), at most
// 32 sources and the source groups that share them out. Main thread only,
// except loadBufferFromData, which the asynchronous loader calls from its
// thread under the buffer-load lock.
class CDSoundEngine : public Ref, public CDAudioInterruptProtocol {
public:
    enum BufferState { CDBufferStateEmpty = 0, CDBufferStateLoaded = 1, CDBufferStateFailed = 2 };

    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowth = 16;
    static constexpr int kMaxSources = 32;

    // The rate engines created from now on mix at (44100 until set).
    static void setMixerSampleRate(float rate);
    // Replaces how engines open their device; an empty opener restores the
    // default: the default output device, or, when there is none, a silent
    // loopback device rendered in real time.
    static void setDeviceOpener(CDDeviceOpener opener);
    static CDOpenedDevice openDefaultDevice(int mixerSampleRate);

    CDSoundEngine();
    ~CDSoundEngine() override;
    CDSoundEngine(const CDSoundEngine&) = delete;
    CDSoundEngine& operator=(const CDSoundEngine&) = delete;

    // Opens OpenAL with its buffers and sources and one group of all sources.
    // A failure leaves the engine not functioning; buffer loads retry it.
    bool init();

    // --- buffers -------------------------------------------------------
    bool loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq);
    // Decodes the file (a relative path resolves in the resource folder).
    virtual bool loadBuffer(int soundId, const std::string& filePath);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId) const;
    float bufferDurationInSeconds(int soundId) const;
    int bufferSizeInBytes(int soundId) const;
    int bufferFrequencyInHertz(int soundId) const;
    // The buffer's state; CDBufferStateFailed for an id outside the table.
    int bufferState(int soundId) const;
    int bufferTotal() const;
    // Loads the files on a worker thread; "kCDN_AsynchLoadComplete" follows
    // on the engine thread.
    void loadBuffersAsynchronously(const Vector<CDBufferLoadRequest*>& loadRequests);
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }

    // --- source groups -------------------------------------------------
    // Each number in the array gives a group's source count; anything else
    // counts 0. Counts that are negative or add up to more than the sources
    // there are refuse the definition and keep the groups as they were.
    bool defineSourceGroups(__Array* sourceGroupDefinitions);
    bool defineSourceGroups(const int* sourceGroupDefinitions, int total);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // true blocks the group (and stops its sounds); false lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    // Whether the group is blocked.
    bool sourceGroupEnabled(int sourceGroupId) const;
    void stopSourceGroup(int sourceGroupId);
    uint64_t sourceGroupTotal() const { return _sourceGroups.size(); }

    // --- playing -------------------------------------------------------
    // The OpenAL name of the source now playing the sound, CDSoundIdMuted or
    // CDSoundIdNoSource.
    unsigned int playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    // A handle that keeps one source of the group for its owner, autoreleased;
    // null when there is none to give.
    CDSoundSource* soundSourceForSound(int soundId, int sourceGroupId);
    void stopSound(unsigned int sourceId);
    void pauseSound(unsigned int sourceId);
    void resumeSound(unsigned int sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    // --- gain, mute, enable --------------------------------------------
    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // The OpenAL context (an ALCcontext*), or null.
    void* openALContext() const { return _context; }
    int lastErrorCode() const { return _lastErrorCode; }
    bool functioning() const { return _functioning; }
    bool getGainWorks() const { return _getGainWorks; }
    int sourceTotal() const { return _sourceTotal; }

    // --- for CDSoundSource ---------------------------------------------
    void _lockSource(int sourceIndex, bool lock);
    void _soundSourcePreRelease(CDSoundSource* soundSource);
    bool _soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId);

private:
    struct BufferInfo {
        unsigned int bufferId = 0;
        int bufferState = CDBufferStateFailed;
        int format = 0;
        int sizeInBytes = 0;
        int frequencyInHz = 0;
    };
    struct SourceInfo {
        bool usable = false;
        unsigned int sourceId = 0;
        unsigned int attachedBufferId = 0;
    };
    struct SourceGroup {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool blocked = false;
        bool nonInterruptible = false;
        // Source index × 2, plus 1 while a CDSoundSource holds the source.
        std::vector<int> sourceStatuses;
    };

    void lazyInitOpenAL();
    bool initOpenAL();
    void generateBuffers(int startIndex, int endIndex);
    void generateSources();
    void testGetGain();
    bool resizeBuffers(int increment);
    bool redefineSourceGroups(const std::vector<int>& counts);
    void setUpSourceGroups(const std::vector<int>& counts);
    // The index of the source to play on, or CDSoundIdNoSource.
    unsigned int getSourceIndexForSourceGroup(int sourceGroupId);
    void startSilentRenderer();
    void stopSilentRenderer();

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kMaxSources];
    int _sourceTotal = 0;
    std::vector<SourceGroup> _sourceGroups;

    void* _device = nullptr;
    void* _context = nullptr;
    bool _renderSilently = false;
    std::thread _silentRenderer;
    std::atomic<bool> _silentRendererStop{false};

    float _preMuteGain = 1.0f;
    bool _mute = false;
    bool _enabled = true;
    int _lastErrorCode = 0;
    bool _functioning = false;
    bool _getGainWorks = false;
    std::atomic<float> _asynchLoadProgress{0.0f};

    std::mutex _mutexBufferLoad;
    std::mutex _mutexAsynchLoad;
};

// A source kept for one owner, who drives it directly. It holds its source
// from creation until it is released; the engine must outlive it.
class CDSoundSource : public Ref, public CDAudioInterruptProtocol, public CDAudioTransportProtocol {
public:
    CDSoundSource(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine);
    ~CDSoundSource() override;

    float pitch();
    void setPitch(float pitch);
    float gain();
    void setGain(float gain);
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    bool isPlaying();
    int soundId() const { return _soundId; }
    // Attaches the loaded buffer of that id.
    void setSoundId(int soundId);
    float durationInSeconds() const;
    int lastError() const { return _lastError; }
    unsigned int sourceId() const { return _sourceId; }
    int sourceIndex() const { return _sourceIndex; }

    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

private:
    friend class CDSoundEngine;
    void recordError();

    unsigned int _sourceId;
    int _sourceIndex;
    CDSoundEngine* _engine;
    int _soundId = -1;
    float _preMuteGain = 1.0f;
    bool _enabled = true;
    bool _mute = false;
    int _lastError = 0;
};

} // namespace engine
