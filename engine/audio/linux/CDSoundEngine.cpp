/*
 * Plays short effects through OpenAL: decoded files go into a table of AL buffers indexed by sound
 * id, and a pool of AL sources, split into groups, plays them. A slot must be loaded before
 * playSound accepts it; playSound then picks a source from the group and returns its AL name. A
 * CDSoundSource is a handle that locks one source out of that picking for as long as it lives. The
 * device and context are opened by init, or by a later load if that failed. By default, a machine
 * without output gets a loopback device that a thread keeps rendering.
 */
#include "engine/audio/linux/CDSoundEngine.h"

#include "engine/audio/linux/CDAudioFileData.h"
#include "engine/audio/linux/CDBufferManager.h"
#include "engine/audio/linux/CDWorkerThreads.h"
#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/foundation/__Array.h"
#include "engine/foundation/__Double.h"
#include "engine/foundation/__Float.h"
#include "engine/foundation/__Integer.h"

#define AL_ALEXT_PROTOTYPES
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <chrono>
#include <cstdlib>

namespace engine {

namespace {

constexpr float kDefaultMixerSampleRate = 44100.0f;

// Settings shared by all engines, guarded by the mutex. They are read when a device is opened, so
// a change does not affect an engine that already has one.
struct ClassState {
    std::mutex mutex;
    bool mixerSampleRateSet = false;
    float mixerSampleRate = kDefaultMixerSampleRate;
    CDDeviceOpener opener;
};

ClassState& classState() {
    // Never deleted, so it stays usable during process exit whatever the order in which statics
    // are destroyed.
    static ClassState* state = new ClassState;
    return *state;
}

ALCdevice* alDevice(void* device) { return static_cast<ALCdevice*>(device); }
ALCcontext* alContext(void* context) { return static_cast<ALCcontext*>(context); }

void postBadContext() {
    __NotificationCenter::getInstance()->postNotification(kCDN_BadAlContext, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Class-wide settings

void CDSoundEngine::setMixerSampleRate(float rate) {
    ClassState& state = classState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.mixerSampleRate = rate;
    state.mixerSampleRateSet = true;
}

void CDSoundEngine::setDeviceOpener(CDDeviceOpener opener) {
    ClassState& state = classState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.opener = std::move(opener);
}

CDOpenedDevice CDSoundEngine::openDefaultDevice(int mixerSampleRate) {
    CDOpenedDevice opened;
    // The null name asks OpenAL for its default device. The attribute list is left without a
    // terminator, which initOpenAL adds.
    if (ALCdevice* device = alcOpenDevice(nullptr)) {
        opened.device = device;
        opened.contextAttributes = {ALC_FREQUENCY, mixerSampleRate};
        return opened;
    }
    // No sound hardware: a device nobody listens to keeps the game's sounds
    // going through their motions in silence.
    ALCdevice* device = alcLoopbackOpenDeviceSOFT(nullptr);
    if (!device) return opened;
    // The format asked about here must agree with the context attributes below and with the sample
    // buffer of startSilentRenderer, which holds 16-bit stereo frames.
    if (!alcIsRenderFormatSupportedSOFT(device, mixerSampleRate, ALC_STEREO_SOFT, ALC_SHORT_SOFT)) {
        alcCloseDevice(device);
        return opened;
    }
    engine::log("Audio: no output device could be opened; sounds play silently");
    opened.device = device;
    opened.contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT,
                                ALC_SHORT_SOFT,           ALC_FREQUENCY,   mixerSampleRate};
    opened.renderSilently = true;
    return opened;
}

// ---------------------------------------------------------------------------
// Creation and teardown

CDSoundEngine::CDSoundEngine() = default;

bool CDSoundEngine::init() {
    _asynchLoadProgress = 0.0f;
    // The slots exist before OpenAL is opened because initOpenAL creates an AL buffer for each of
    // them.
    _buffers.assign(kInitialBufferTotal, BufferInfo());
    // A failure here does not fail init: the engine stays silent, and loadBufferFromData tries to
    // open OpenAL again.
    lazyInitOpenAL();
    return true;
}

CDSoundEngine::~CDSoundEngine() {
    ALCcontext* previous = alcGetCurrentContext();
    // Our names can only be deleted in our own context.
    if (_context) alcMakeContextCurrent(alContext(_context));
    stopAllSounds();
    _sourceGroups.clear();
    for (int i = 0; i < _sourceTotal; ++i) {
        // Sources let go of their buffers and are deleted first, since OpenAL refuses to delete a
        // buffer that is still attached to a source.
        alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        alDeleteSources(1, &_sources[i].sourceId);
        _lastErrorCode = alGetError();
    }
    for (BufferInfo& buffer : _buffers) {
        if (buffer.bufferId != 0) alDeleteBuffers(1, &buffer.bufferId);
    }
    alGetError();
    _buffers.clear();
    // The render thread uses the device and this object, so it must have ended before the context
    // and device go.
    stopSilentRenderer();
    if (_context) {
        // A context must not be current when it is destroyed. If ours was current on entry, none
        // is afterwards; otherwise the one found on entry is put back.
        alcMakeContextCurrent(previous == alContext(_context) ? nullptr : previous);
        alcDestroyContext(alContext(_context));
        _context = nullptr;
    }
    if (_device) {
        alcCloseDevice(alDevice(_device));
        _device = nullptr;
    }
}

void CDSoundEngine::lazyInitOpenAL() {
    if (_functioning) return;
    if (!initOpenAL()) return;
    // At first there is a single group, number 0, that owns every source.
    setUpSourceGroups({_sourceTotal});
    _functioning = true;
    _preMuteGain = masterGain();
    _mute = false;
    _enabled = true;
    testGetGain();
}

bool CDSoundEngine::initOpenAL() {
    CDDeviceOpener opener;
    float rate = kDefaultMixerSampleRate;
    {
        ClassState& state = classState();
        std::lock_guard<std::mutex> lock(state.mutex);
        if (!state.mixerSampleRateSet) state.mixerSampleRate = kDefaultMixerSampleRate;
        rate = state.mixerSampleRate;
        // Copied out so that the opener runs without the lock held and may itself call the
        // class-wide setters.
        opener = state.opener;
    }
    const int mixerRate = static_cast<int>(rate);
    CDOpenedDevice opened = opener ? opener(mixerRate) : openDefaultDevice(mixerRate);
    if (!opened.device) {
        engine::log("Audio: no OpenAL device could be opened");
        // This is the only failing return, and it leaves lazyInitOpenAL free to try again. With a
        // device but no context the result is still true, so the engine counts as initialised and
        // does not open a second device.
        return false;
    }
    _device = opened.device;
    _renderSilently = opened.renderSilently;
    std::vector<int> attributes = opened.contextAttributes;
    // ALC attribute lists end with a zero: {ALC_FREQUENCY, 44100} is passed as {ALC_FREQUENCY,
    // 44100, 0}.
    attributes.push_back(0);
    ALCcontext* context = alcCreateContext(alDevice(_device), attributes.data());
    if (context) {
        _context = context;
        // AL names are created in the current context, so this has to come before the buffers and
        // sources are generated.
        alcMakeContextCurrent(context);
        generateBuffers(0, static_cast<int>(_buffers.size()) - 1);
        generateSources();
        if (_renderSilently) startSilentRenderer();
    } else {
        engine::log("Audio: no OpenAL context could be created; nothing will sound");
    }
    alGetError();
    return true;
}

void CDSoundEngine::generateBuffers(int startIndex, int endIndex) {
    if (_buffers.empty() || endIndex < startIndex) return;
    // alGetError returns and clears a stored error, so a stale one would be blamed on the first
    // buffer made below.
    alGetError();
    for (int i = startIndex; i <= endIndex; ++i) {
        BufferInfo& buffer = _buffers[static_cast<size_t>(i)];
        buffer.bufferId = 0;
        alGenBuffers(1, &buffer.bufferId);
        // A slot whose name could not be made is marked failed rather than empty, which sends a
        // later load through unloadBuffer and its new attempt at a name.
        buffer.bufferState = alGetError() != AL_NO_ERROR ? CDBufferStateFailed : CDBufferStateEmpty;
    }
}

void CDSoundEngine::generateSources() {
    _sourceTotal = 0;
    alGetError();
    // The implementation may offer fewer sources than kMaxSources. Generation ends at the first
    // error, so the usable sources are exactly those at indices 0 to _sourceTotal - 1, the range
    // the other loops rely on.
    for (int i = 0; i < kMaxSources; ++i) {
        SourceInfo& source = _sources[i];
        alGenSources(1, &source.sourceId);
        if (alGetError() != AL_NO_ERROR) {
            source.usable = false;
            break;
        }
        alSourcei(source.sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) break;
        source.usable = true;
        source.attachedBufferId = 0;
        ++_sourceTotal;
    }
    for (int i = _sourceTotal; i < kMaxSources; ++i) _sources[i].usable = false;
}

void CDSoundEngine::testGetGain() {
    if (_sourceTotal == 0) return;
    const ALuint source = _sources[0].sourceId;
    // Two different values are written so that the value read back must come from the second call.
    // Source 0 is left at 0.7, which does no harm to later sounds because playSound and
    // soundSourceForSound set the gain themselves.
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat gain = 0.0f;
    alGetSourcef(source, AL_GAIN, &gain);
    _getGainWorks = gain == 0.7f;
}

void CDSoundEngine::startSilentRenderer() {
    // The rate is read back from the device because it need not be the one requested. Without a
    // valid rate there is no period to pace by, and no thread is started.
    ALCint rate = 0;
    alcGetIntegerv(alDevice(_device), ALC_FREQUENCY, 1, &rate);
    if (rate <= 0) return;
    // Cleared before the thread starts, as its loop tests this flag first.
    _silentRendererStop = false;
    ALCdevice* device = alDevice(_device);
    _silentRenderer = std::thread([this, device, rate]() {
        constexpr ALCsizei kFrames = 1024;
        // Two samples, left and right, for each frame.
        std::vector<ALshort> samples(kFrames * 2);
        // The playing time of one block: 1024 frames at 44100 Hz last about 23.2 ms. Rendering at
        // this pace makes sounds advance and finish as they would on real hardware.
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
            std::chrono::duration<double>(static_cast<double>(kFrames) / rate));
        auto next = std::chrono::steady_clock::now();
        while (!_silentRendererStop) {
            alcRenderSamplesSOFT(device, samples.data(), kFrames);
            // The deadline moves by whole periods rather than from the current time, so the time
            // spent rendering does not add up to a drift.
            next += period;
            const auto now = std::chrono::steady_clock::now();
            // After a long stall, carry on from now rather than catch up.
            if (now - next > std::chrono::seconds(1)) next = now;
            std::this_thread::sleep_until(next);
        }
    });
}

void CDSoundEngine::stopSilentRenderer() {
    // Nothing to join when a real output device is in use or the thread was never started.
    if (!_silentRenderer.joinable()) return;
    _silentRendererStop = true;
    _silentRenderer.join();
}

// ---------------------------------------------------------------------------
// Buffers

bool CDSoundEngine::resizeBuffers(int increment) {
    const int oldTotal = static_cast<int>(_buffers.size());
    try {
        _buffers.resize(static_cast<size_t>(oldTotal + increment));
    } catch (const std::bad_alloc&) {
        // The existing slots are unchanged when memory runs out, and the caller gives up the load.
        return false;
    }
    // Only the added slots get names; the old ones may hold loaded sounds.
    generateBuffers(oldTotal, oldTotal + increment - 1);
    return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, const void* soundData, int format, int size, int freq) {
    // Loads can come from the engine thread and from workers, and both the lazy opening and the
    // growth of the table must be done by one at a time. unloadBuffer does not take this mutex, so
    // it can be called below while it is held; std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(_mutexBufferLoad);
    lazyInitOpenAL();
    if (soundId < 0 || !_functioning) return false;
    const int total = static_cast<int>(_buffers.size());
    if (soundId >= total) {
        // Rounds the growth up to whole blocks so that soundId fits: an id equal to total adds one
        // block, and an id of total + kBufferGrowth adds two.
        const int increment = ((soundId - total) / kBufferGrowth + 1) * kBufferGrowth;
        if (!resizeBuffers(increment)) return false;
    }
    // Taken only after any growth, because resizing the vector can move its elements.
    BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    // loadBuffer passes null when the file gave no data, and the slot is then marked failed so
    // that playSound turns it away.
    if (!soundData) {
        buffer.bufferState = CDBufferStateFailed;
        return false;
    }
    // A loaded or failed slot is first given a fresh AL buffer, which also stops any source still
    // playing the old sound.
    if (buffer.bufferState != CDBufferStateEmpty && !unloadBuffer(soundId)) return false;
    alGetError();
    alBufferData(buffer.bufferId, format, soundData, size, freq);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = CDBufferStateFailed;
        return false;
    }
    buffer.format = format;
    buffer.sizeInBytes = size;
    buffer.frequencyInHz = freq;
    buffer.bufferState = CDBufferStateLoaded;
    return true;
}

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath) {
    const std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    if (path.empty()) return false;
    uint32_t size = 0;
    int format = 0;
    int rate = 0;
    unsigned char* data = CDLoadAudioFileData(path, &size, &format, &rate);
    const bool loaded = loadBufferFromData(soundId, data, format, static_cast<int>(size), rate);
    // Freed on success and failure alike: alBufferData has made its own copy by now, and free
    // accepts null.
    std::free(data);
    return loaded;
}

bool CDSoundEngine::unloadBuffer(int soundId) {
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    alGetError();
    if (buffer.bufferId != 0) {
        for (int i = 0; i < _sourceTotal; ++i) {
            SourceInfo& source = _sources[i];
            // attachedBufferId is recorded by playSound and by _soundSourceAttachToBuffer; it
            // tells which sources have to let go of this buffer before it can be deleted.
            if (source.attachedBufferId != buffer.bufferId) continue;
            alSourceStop(source.sourceId);
            alSourcei(source.sourceId, AL_BUFFER, 0);
            if (alGetError() == AL_NO_ERROR) source.attachedBufferId = 0;
        }
    }
    // Name 0, left by an earlier failure, is ignored by OpenAL, so such a slot goes on to get a
    // new name below.
    alDeleteBuffers(1, &buffer.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = CDBufferStateFailed;
        return false;
    }
    // The slot is not left without a name: an empty slot can take alBufferData directly.
    buffer.bufferId = 0;
    alGenBuffers(1, &buffer.bufferId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode != AL_NO_ERROR) {
        buffer.bufferState = CDBufferStateFailed;
        return false;
    }
    buffer.bufferState = CDBufferStateEmpty;
    return true;
}

bool CDSoundEngine::validateBufferId(int soundId) const {
    return soundId >= 0 && soundId < static_cast<int>(_buffers.size()) &&
           _buffers[static_cast<size_t>(soundId)].bufferState == CDBufferStateLoaded;
}

float CDSoundEngine::bufferDurationInSeconds(int soundId) const {
    if (!validateBufferId(soundId)) return -1.0f;
    const BufferInfo& buffer = _buffers[static_cast<size_t>(soundId)];
    // The factor is one over the bytes in a frame. For 16-bit stereo, 176400 bytes at 44100 Hz
    // give 0.25 * 176400 / 44100 = 1 second. An unlisted format gives 0.
    float factor = 0.0f;
    switch (buffer.format) {
    case CDFormatMono8: factor = 1.0f; break;
    case CDFormatMono16: factor = 0.5f; break;
    case CDFormatStereo8: factor = 0.5f; break;
    case CDFormatStereo16: factor = 0.25f; break;
    default: break;
    }
    return factor * static_cast<float>(buffer.sizeInBytes) / static_cast<float>(buffer.frequencyInHz);
}

int CDSoundEngine::bufferSizeInBytes(int soundId) const {
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].sizeInBytes : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId) const {
    return validateBufferId(soundId) ? _buffers[static_cast<size_t>(soundId)].frequencyInHz : -1;
}

int CDSoundEngine::bufferState(int soundId) const {
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return CDBufferStateFailed;
    return _buffers[static_cast<size_t>(soundId)].bufferState;
}

int CDSoundEngine::bufferTotal() const {
    return static_cast<int>(_buffers.size());
}

void CDSoundEngine::loadBuffersAsynchronously(const Vector<CDBufferLoadRequest*>& loadRequests) {
    std::lock_guard<std::mutex> lock(_mutexAsynchLoad);
    // Reset here as well as in the loader's main, so that a caller polling right after this call
    // does not read the 1.0 of an earlier load.
    setAsynchLoadProgress(0.0f);
    // The reference from new belongs to the worker's job, which gives it up once main has
    // returned.
    auto* loader = new CDAsynchBufferLoader(loadRequests, this);
    cdStartWorker([loader]() {
        loader->main();
        // The loader holds the engine and the requests: let go of them where
        // reference counts live.
        if (!performInEngineThread([loader]() { loader->release(); }))
            engine::log("Audio: the finished effect loader is kept, with its engine");
    });
}

// ---------------------------------------------------------------------------
// Source groups

bool CDSoundEngine::defineSourceGroups(__Array* sourceGroupDefinitions) {
    std::vector<int> counts;
    if (sourceGroupDefinitions) {
        for (ssize_t i = 0; i < sourceGroupDefinitions->count(); ++i) {
            Ref* element = sourceGroupDefinitions->getObjectAtIndex(i);
            // Fractions are cut off, so 2.9 becomes 2. An element of any other type counts as 0
            // and still makes a group, which keeps the numbers of the groups after it in place.
            int count = 0;
            if (auto* integer = dynamic_cast<__Integer*>(element)) count = integer->getValue();
            else if (auto* real = dynamic_cast<__Float*>(element)) count = static_cast<int>(real->getValue());
            else if (auto* wide = dynamic_cast<__Double*>(element)) count = static_cast<int>(wide->getValue());
            counts.push_back(count);
        }
    }
    return redefineSourceGroups(counts);
}

bool CDSoundEngine::defineSourceGroups(const int* sourceGroupDefinitions, int total) {
    std::vector<int> counts;
    // Null or a total of 0 leaves the list empty, which defines no groups at all; playSound then
    // finds no source.
    if (sourceGroupDefinitions && total > 0) counts.assign(sourceGroupDefinitions, sourceGroupDefinitions + total);
    return redefineSourceGroups(counts);
}

bool CDSoundEngine::redefineSourceGroups(const std::vector<int>& counts) {
    // Everything is checked before anything changes, so a rejected definition leaves the current
    // groups and their sounds alone.
    long sum = 0;
    for (int count : counts) {
        if (count < 0) {
            engine::log("Audio: a source group cannot have %d sources", count);
            return false;
        }
        sum += count;
    }
    // Groups may use fewer sources than exist. With {4, 2}, sources 0 to 5 are dealt out and the
    // rest belong to no group, so no sound is given to them.
    if (sum > _sourceTotal) {
        engine::log("Audio: source groups of %ld sources in all, but there are only %d", sum, _sourceTotal);
        return false;
    }
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _sourceGroups.clear();
    }
    setUpSourceGroups(counts);
    return true;
}

void CDSoundEngine::setUpSourceGroups(const std::vector<int>& counts) {
    _sourceGroups.assign(counts.size(), SourceGroup());
    int nextSource = 0;
    for (size_t g = 0; g < counts.size(); ++g) {
        SourceGroup& group = _sourceGroups[g];
        group.totalSources = counts[g];
        group.sourceStatuses.resize(static_cast<size_t>(counts[g]));
        // A status holds the source index shifted left by one, with bit 0 as the lock. Counts {3,
        // 2} give the first group 0, 2, 4 and the second 6, 8. No source is in two groups.
        for (int i = 0; i < counts[g]; ++i) group.sourceStatuses[static_cast<size_t>(i)] = (nextSource++) << 1;
    }
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible) {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return;
    _sourceGroups[static_cast<size_t>(sourceGroupId)].nonInterruptible = isNonInterruptible;
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled) {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return;
    // True blocks the group: its sources stop at once and playSound answers CDSoundIdMuted for it
    // until false is passed. sourceGroupEnabled returns this same flag.
    _sourceGroups[static_cast<size_t>(sourceGroupId)].blocked = enabled;
    if (enabled) stopSourceGroup(sourceGroupId);
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return false;
    return _sourceGroups[static_cast<size_t>(sourceGroupId)].blocked;
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId) {
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return;
    // Locked sources are stopped too: the shift drops the lock bit and yields the index.
    for (int status : _sourceGroups[static_cast<size_t>(sourceGroupId)].sourceStatuses)
        alSourceStop(_sources[status >> 1].sourceId);
    alGetError();
}

unsigned int CDSoundEngine::getSourceIndexForSourceGroup(int sourceGroupId) {
    if (sourceGroupId < 0 || sourceGroupId >= static_cast<int>(_sourceGroups.size())) return CDSoundIdNoSource;
    SourceGroup& group = _sourceGroups[static_cast<size_t>(sourceGroupId)];
    // A group without sources has no status to look at.
    if (group.totalSources <= 0) return CDSoundIdNoSource;
    // Picks in rotation, starting after the last source taken. With 3 sources and startIndex 2,
    // slots 2, 0 and 1 are looked at in that order, and taking slot 2 makes the next search begin
    // at 0.
    if (group.startIndex >= group.totalSources) group.startIndex = 0;
    int i = group.startIndex;
    group.currentIndex = i;
    unsigned int chosen = CDSoundIdNoSource;
    for (;;) {
        const int status = group.sourceStatuses[static_cast<size_t>(i)];
        if ((status & 1) == 0) {
            const int sourceIndex = status >> 1;
            bool take = true;
            // Only a non-interruptible group asks whether the source is playing. In other groups
            // the next unlocked source is taken even in mid-sound, so a new effect cuts off an
            // earlier one when the group is full.
            if (group.nonInterruptible) {
                ALint state = 0;
                alGetSourcei(_sources[sourceIndex].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                chosen = static_cast<unsigned int>(sourceIndex);
                group.startIndex = i + 1;
                break;
            }
        }
        i = (i + 1) % group.totalSources;
        group.currentIndex = i;
        // Back at the starting slot: every source was locked or busy, and chosen still says there
        // is none.
        if (i == group.startIndex) break;
    }
    if (group.startIndex >= group.totalSources) group.startIndex = 0;
    return chosen;
}

// ---------------------------------------------------------------------------
// Playing

unsigned int CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop) {
    // A muted engine still plays: setMute only silences the listener, so sounds started while
    // muted become audible on unmuting. Being disabled is what refuses new sounds here.
    if (!_enabled || !_functioning || !validateBufferId(soundId)) return CDSoundIdMuted;
    if (sourceGroupId >= 0 && sourceGroupId < static_cast<int>(_sourceGroups.size()) &&
        _sourceGroups[static_cast<size_t>(sourceGroupId)].blocked)
        return CDSoundIdMuted;
    const unsigned int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == CDSoundIdNoSource) return CDSoundIdNoSource;

    SourceInfo& source = _sources[sourceIndex];
    const ALuint bufferName = _buffers[static_cast<size_t>(soundId)].bufferId;
    alGetError();
    ALint state = 0;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourceStop(source.sourceId);
    alSourcei(source.sourceId, AL_BUFFER, static_cast<ALint>(bufferName));
    // A source keeps the settings of its previous sound, so each one is set anew for every play.
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.sourceId, AL_GAIN, gain);
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    // Drops errors from the settings above, so the success reported below rests on alSourcePlay
    // alone.
    alGetError();
    alSourcePlay(source.sourceId);
    _lastErrorCode = alGetError();
    if (_lastErrorCode == AL_NO_ERROR) {
        // Lets unloadBuffer find and stop this source.
        source.attachedBufferId = bufferName;
        // This is the AL name, not the index in _sources; stopSound, pauseSound and resumeSound
        // expect it.
        return source.sourceId;
    }
    if (!alcGetCurrentContext()) postBadContext();
    return CDSoundIdNoSource;
}

CDSoundSource* CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId) {
    if (!_functioning) return nullptr;
    const unsigned int sourceIndex = getSourceIndexForSourceGroup(sourceGroupId);
    if (sourceIndex == CDSoundIdNoSource) return nullptr;
    auto* handle = new CDSoundSource(_sources[sourceIndex].sourceId, static_cast<int>(sourceIndex), this);
    // Locked before the attach, so that the release on failure undoes it: the handle's destructor
    // unlocks the source through _soundSourcePreRelease.
    _lockSource(static_cast<int>(sourceIndex), true);
    if (!_soundSourceAttachToBuffer(handle, soundId)) {
        handle->release();
        return nullptr;
    }
    // Clears what the source's previous user left behind.
    handle->setPitch(1.0f);
    handle->setPan(0.0f);
    handle->setGain(1.0f);
    handle->setLooping(false);
    // The caller gets no reference of its own and must retain the handle to keep it. Once the
    // handle is deleted, its source goes back to the group.
    handle->autorelease();
    return handle;
}

void CDSoundEngine::stopSound(unsigned int sourceId) {
    if (!_functioning) return;
    alSourceStop(sourceId);
    alGetError();
}

void CDSoundEngine::pauseSound(unsigned int sourceId) {
    if (!_functioning) return;
    alSourcePause(sourceId);
    alGetError();
}

void CDSoundEngine::resumeSound(unsigned int sourceId) {
    if (!_functioning) return;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source is started. alSourcePlay would restart one that is playing and would
    // start one that is stopped.
    if (state == AL_PAUSED) alSourcePlay(sourceId);
    alGetError();
}

void CDSoundEngine::stopAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) alSourceStop(_sources[i].sourceId);
    alGetError();
}

void CDSoundEngine::pauseAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) pauseSound(_sources[i].sourceId);
    alGetError();
}

void CDSoundEngine::resumeAllSounds() {
    for (int i = 0; i < _sourceTotal; ++i) resumeSound(_sources[i].sourceId);
    alGetError();
}

// ---------------------------------------------------------------------------
// Gain, mute, enable

float CDSoundEngine::masterGain() const {
    // While muted the listener's gain is 0, so the remembered value is the one to report.
    if (_mute) return _preMuteGain;
    ALfloat gain = 0.0f;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alListenerf(AL_GAIN, gain);
}

void CDSoundEngine::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        // Read before _mute is set, since masterGain would then return the old remembered value.
        _preMuteGain = masterGain();
        _mute = true;
        // Written straight to the listener: setMasterGain would only store it now that _mute is
        // set.
        alListenerf(AL_GAIN, 0.0f);
    } else {
        // Cleared first so that setMasterGain reaches the listener. With gain 0.8, muting, setting
        // 0.5 and unmuting gives 0.5.
        _mute = false;
        setMasterGain(_preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Enabling again restarts nothing; sounds stopped here have to be played anew.
    if (!enabled) stopAllSounds();
}

// ---------------------------------------------------------------------------
// Handles

void CDSoundEngine::_lockSource(int sourceIndex, bool lock) {
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            // Changes bit 0 and keeps the index: source 5 is 10 when free and 11 when locked. A
            // source that is in no group is left without a lock.
            if ((status >> 1) != sourceIndex) continue;
            status = lock ? (status | 1) : (status & ~1);
            return;
        }
    }
}

void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* soundSource) {
    _lockSource(soundSource->_sourceIndex, false);
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* soundSource, int soundId) {
    if (soundId < 0 || soundId >= static_cast<int>(_buffers.size())) return false;
    const ALuint source = soundSource->_sourceId;
    ALint state = 0;
    alGetSourcei(source, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) alSourceStop(source);
    alGetError();
    const ALuint bufferName = _buffers[static_cast<size_t>(soundId)].bufferId;
    alSourcei(source, AL_BUFFER, static_cast<ALint>(bufferName));
    soundSource->_lastError = alGetError();
    if (soundSource->_lastError != AL_NO_ERROR) return false;
    // Recorded only once OpenAL has accepted the buffer, so that unloadBuffer finds the handle's
    // source too. On failure the handle keeps its earlier sound id.
    _sources[soundSource->_sourceIndex].attachedBufferId = bufferName;
    soundSource->_soundId = soundId;
    return true;
}

// ---------------------------------------------------------------------------
// CDSoundSource

CDSoundSource::CDSoundSource(unsigned int sourceId, int sourceIndex, CDSoundEngine* engine)
    : _sourceId(sourceId), _sourceIndex(sourceIndex), _engine(engine) {
    ALfloat gain = 1.0f;
    alGetSourcef(_sourceId, AL_GAIN, &gain);
    alGetError();
    _preMuteGain = gain;
}

CDSoundSource::~CDSoundSource() {
    // Calls into the engine to unlock the source, so the engine must still exist when a handle
    // goes.
    _engine->_soundSourcePreRelease(this);
}

void CDSoundSource::recordError() {
    // Reading the error also clears it, so _lastError describes the calls made since the previous
    // read.
    _lastError = alGetError();
}

float CDSoundSource::pitch() {
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_PITCH, &value);
    recordError();
    return value;
}

void CDSoundSource::setPitch(float pitch) {
    alSourcef(_sourceId, AL_PITCH, pitch);
    recordError();
}

float CDSoundSource::gain() {
    // The source itself is at 0 while muted, so the gain to be restored is reported instead.
    if (_mute) return _preMuteGain;
    ALfloat value = 0.0f;
    alGetSourcef(_sourceId, AL_GAIN, &value);
    recordError();
    return value;
}

void CDSoundSource::setGain(float gain) {
    if (_mute) {
        _preMuteGain = gain;
        return;
    }
    alSourcef(_sourceId, AL_GAIN, gain);
    recordError();
}

float CDSoundSource::pan() {
    ALfloat x = 0.0f, y = 0.0f, z = 0.0f;
    alGetSource3f(_sourceId, AL_POSITION, &x, &y, &z);
    recordError();
    // Pan is stored as the x coordinate of the source's position, with y and z at 0 as setPan
    // writes them.
    return x;
}

void CDSoundSource::setPan(float pan) {
    alSource3f(_sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    recordError();
}

bool CDSoundSource::looping() {
    ALint value = 0;
    alGetSourcei(_sourceId, AL_LOOPING, &value);
    recordError();
    return value != 0;
}

void CDSoundSource::setLooping(bool looping) {
    alSourcei(_sourceId, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    recordError();
}

bool CDSoundSource::isPlaying() {
    ALint state = 0;
    alGetSourcei(_sourceId, AL_SOURCE_STATE, &state);
    recordError();
    return state == AL_PLAYING;
}

void CDSoundSource::setSoundId(int soundId) {
    _engine->_soundSourceAttachToBuffer(this, soundId);
}

float CDSoundSource::durationInSeconds() const {
    // -1 when the buffer is not loaded, for instance after it was unloaded under this handle.
    return _engine->bufferDurationInSeconds(_soundId);
}

bool CDSoundSource::play() {
    if (!_enabled) return false;
    alSourcePlay(_sourceId);
    recordError();
    if (_lastError == AL_NO_ERROR) return true;
    // A failed play without a current context is announced, so that listeners can tell a lost
    // context from an ordinary error.
    if (!alcGetCurrentContext()) postBadContext();
    return false;
}

bool CDSoundSource::pause() {
    alSourcePause(_sourceId);
    recordError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::stop() {
    alSourceStop(_sourceId);
    recordError();
    return _lastError == AL_NO_ERROR;
}

bool CDSoundSource::rewind() {
    alSourceRewind(_sourceId);
    recordError();
    return _lastError == AL_NO_ERROR;
}

void CDSoundSource::setMute(bool mute) {
    if (mute == _mute) return;
    if (mute) {
        // The order matters: the gain is read and the 0 written while _mute is still false,
        // because afterwards gain and setGain deal only with the remembered value.
        _preMuteGain = gain();
        setGain(0.0f);
        _mute = true;
    } else {
        // Cleared first for the same reason, so that setGain reaches the source. A gain set while
        // muted takes effect here.
        _mute = false;
        setGain(_preMuteGain);
    }
}

void CDSoundSource::setEnabled(bool enabled) {
    if (enabled == _enabled) return;
    _enabled = enabled;
    // Disabling stops the sound, and play then returns false until the handle is enabled; enabling
    // does not resume it.
    if (!enabled) stop();
}

} // namespace engine
