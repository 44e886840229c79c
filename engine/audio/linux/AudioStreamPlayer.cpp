/*
 * Plays an audio file by decoding it block by block into a small fixed set of OpenAL buffers. The
 * buffers circulate: fillQueue moves them from _freeBuffers to _queue, reclaimPlayed moves them
 * back, and update runs both each frame while playing. _queue mirrors the source's own queue in
 * order and remembers where in the file each block began, which the position and loop logic rely
 * on. _decodedAll says only that decoding is over; playback has ended once the queue has run empty
 * as well.
 */
#include "engine/audio/linux/AudioStreamPlayer.h"

#include "engine/audio/linux/CDAudioFileData.h"
#include "engine/foundation/EngineThread.h"
#include "engine/foundation/Scheduler.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <cmath>

namespace engine {

AudioStreamPlayer* AudioStreamPlayer::createWithContentsOfFile(const std::string& path, std::string* error) {
    // The stream is opened before the player is built, so a player made here has a stream and the
    // other methods use it without a check.
    std::unique_ptr<CDAudioStream> stream = CDAudioStream::open(path);
    if (!stream) {
        if (error) *error = "cannot decode " + path;
        return nullptr;
    }
    if (error) error->clear();
    return new AudioStreamPlayer(std::move(stream));
}

AudioStreamPlayer::AudioStreamPlayer(std::unique_ptr<CDAudioStream> stream) : _stream(std::move(stream)) {}

AudioStreamPlayer::~AudioStreamPlayer() {
    // The scheduled function captures this player, so it has to go before anything else is torn
    // down.
    if (_scheduler) {
        _scheduler->unscheduleUpdate(this);
        _scheduler->release();
    }
    // OpenAL refuses to delete buffers still attached to a source, so the source is stopped,
    // detached and deleted before them.
    if (_source != 0) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    for (const Queued& queued : _queue) _freeBuffers.push_back(queued.buffer);
    if (!_freeBuffers.empty()) alDeleteBuffers(static_cast<ALsizei>(_freeBuffers.size()), _freeBuffers.data());
    alGetError();
}

int AudioStreamPlayer::channels() const { return _stream->channels(); }
int AudioStreamPlayer::sampleRate() const { return _stream->sampleRate(); }

// Creates the source and buffers on first need, all or nothing: the members are set only after
// both calls succeed, so a failed attempt leaves _source at 0 and a later call can try again.
bool AudioStreamPlayer::makeSource() {
    if (_source != 0) return true;
    // Clears any error left by earlier calls, which would otherwise be taken for a failure of
    // alGenSources.
    alGetError();
    ALuint source = 0;
    alGenSources(1, &source);
    if (alGetError() != AL_NO_ERROR) return false;
    ALuint buffers[kBuffersAhead] = {};
    alGenBuffers(kBuffersAhead, buffers);
    if (alGetError() != AL_NO_ERROR) {
        alDeleteSources(1, &source);
        alGetError();
        return false;
    }
    _source = source;
    _freeBuffers.assign(buffers, buffers + kBuffersAhead);
    _queue.reserve(kBuffersAhead);
    alSourcef(_source, AL_GAIN, _volume);
    // Music is not placed in space.
    alSourcei(_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alGetError();
    return true;
}

// Decodes and queues the first blocks without starting the source. The answer is also false when
// the stream gave nothing to queue.
bool AudioStreamPlayer::prepareToPlay() {
    if (!makeSource()) return false;
    reclaimPlayed();
    fillQueue();
    return !_queue.empty();
}

void AudioStreamPlayer::scheduleUpdates() {
    // A held scheduler doubles as the sign that update is registered, so repeated plays register
    // it once. It stays registered through a pause, when update returns at once.
    if (_scheduler) return;
    _scheduler = retainEngineScheduler();
    if (_scheduler) _scheduler->schedulePerFrame([this](float) { update(); }, this, 0, false);
}

bool AudioStreamPlayer::play() {
    if (!makeSource()) return false;
    reclaimPlayed();
    // An empty queue alone does not mean the end. After setCurrentTime on a paused player the
    // queue is empty but _decodedAll is false, and decoding carries on from the new position.
    if (_queue.empty() && _decodedAll) {
        // Played through while nobody was looking: start again.
        _stream->rewind();
        _decodedAll = false;
        _loopsLeft = _numberOfLoops;
    }
    fillQueue();
    if (_queue.empty()) return false;
    alSourcePlay(_source);
    alGetError();
    _playing = true;
    scheduleUpdates();
    return true;
}

void AudioStreamPlayer::pause() {
    if (_source != 0) {
        alSourcePause(_source);
        alGetError();
    }
    _playing = false;
}

void AudioStreamPlayer::stop() {
    // The position is kept: a later play carries on from it.
    pause();
}

void AudioStreamPlayer::setVolume(float volume) {
    // Kept so that makeSource can apply it when there is no source yet.
    _volume = volume;
    if (_source != 0) {
        alSourcef(_source, AL_GAIN, volume);
        alGetError();
    }
}

void AudioStreamPlayer::setNumberOfLoops(int64_t loops) {
    // The count is of extra passes: 0 plays the file once and 2 plays it three times. A negative
    // count is never lowered, so it loops without end.
    _numberOfLoops = loops;
    _loopsLeft = loops;
    // Blocks already played are dropped first, or the check below could take a finished pass for
    // the current one.
    reclaimPlayed();
    if (decodedIntoLaterPass()) {
        // The old count let decoding run on past the end of the pass being
        // played; what it queued there would play whatever the new count
        // says. Decoding starts again where playback is.
        setCurrentTime(currentTime());
        return;
    }
    if (_decodedAll && loops != 0 && _stream->rewind()) {
        // The rest of this pass is queued already: decoding goes on with
        // the next one.
        _decodedAll = false;
        // The rewind has used up one of the new loops, so it is counted here just as fillQueue
        // counts its own.
        if (_loopsLeft > 0) --_loopsLeft;
    }
}

// Tells whether decoding has run past the pass being played. With blocks of 1000 frames, starts of
// 0, 1000 and 2000 and the decoder at 3000 are one pass; starts of 2000 and 0 are two. Equal
// starts count as well, since a file shorter than one block is queued from 0 each time.
bool AudioStreamPlayer::decodedIntoLaterPass() const {
    if (_queue.empty()) return false;
    // Within one pass every buffer starts after the one before it.
    for (size_t i = 1; i < _queue.size(); ++i) {
        if (_queue[i].startFrame <= _queue[i - 1].startFrame) return true;
    }
    // The decoder went back to the start after the last buffer was queued.
    const Queued& last = _queue.back();
    return _stream->position() != last.startFrame + last.frames;
}

double AudioStreamPlayer::currentTime() const {
    const double rate = static_cast<double>(_stream->sampleRate());
    if (_queue.empty()) {
        return _decodedAll ? 0.0 : static_cast<double>(_stream->position()) / rate;
    }
    // The offset counts from the front of the queue, so it is walked block by block. With 500
    // frames from frame 2000 followed by 1000 frames from frame 0, an offset of 700 lies 200
    // frames into the second block: the time is that of frame 200, in the new pass.
    ALint offset = 0;
    alGetSourcei(_source, AL_SAMPLE_OFFSET, &offset);
    alGetError();
    size_t remaining = offset > 0 ? static_cast<size_t>(offset) : 0;
    for (const Queued& queued : _queue) {
        if (remaining < queued.frames) return static_cast<double>(queued.startFrame + remaining) / rate;
        remaining -= queued.frames;
    }
    const Queued& last = _queue.back();
    return static_cast<double>(last.startFrame + last.frames) / rate;
}

void AudioStreamPlayer::setCurrentTime(double seconds) {
    const bool playing = _playing;
    flushQueue();
    _stream->rewind();
    _decodedAll = false;
    // Gets there by rewinding, then decoding and discarding: 1.5 seconds at 44100 Hz skips 66150
    // frames. Zero or negative times mean the start, and a time past the end stops where the
    // stream runs out.
    uint64_t skip = seconds > 0.0 ? static_cast<uint64_t>(std::floor(seconds * _stream->sampleRate())) : 0;
    while (skip > 0) {
        _scratch.clear();
        const size_t got = _stream->read(&_scratch, static_cast<size_t>(std::min<uint64_t>(skip, kFramesPerBuffer)));
        if (got == 0) break;
        skip -= got;
    }
    // A paused player keeps its empty queue, and the next play or prepareToPlay fills it from the
    // new position.
    if (playing && _source != 0) {
        fillQueue();
        if (!_queue.empty()) alSourcePlay(_source);
        alGetError();
    }
}

void AudioStreamPlayer::flushQueue() {
    if (_source == 0) return;
    alSourceStop(_source);
    // Stopping marks every queued buffer played; take them all back.
    reclaimPlayed();
    // Takes back what reclaimPlayed left, such as the blocks of a source that was prepared but
    // never started. Detaching the buffer below then empties the source's own queue to match.
    for (const Queued& queued : _queue) _freeBuffers.push_back(queued.buffer);
    _queue.clear();
    alSourcei(_source, AL_BUFFER, 0);
    alGetError();
}

void AudioStreamPlayer::reclaimPlayed() {
    if (_source == 0) return;
    ALint played = 0;
    alGetSourcei(_source, AL_BUFFERS_PROCESSED, &played);
    while (played-- > 0 && !_queue.empty()) {
        ALuint buffer = 0;
        // OpenAL hands back the oldest buffer first, which is why the front entry of _queue is the
        // one to erase.
        alSourceUnqueueBuffers(_source, 1, &buffer);
        if (alGetError() != AL_NO_ERROR) break;
        _queue.erase(_queue.begin());
        _freeBuffers.push_back(buffer);
    }
    alGetError();
}

void AudioStreamPlayer::fillQueue() {
    const int channels = _stream->channels();
    const ALenum format = channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    bool rewound = false;
    while (!_freeBuffers.empty() && !_decodedAll) {
        _scratch.clear();
        const uint64_t startFrame = _stream->position();
        size_t frames = _stream->read(&_scratch, kFramesPerBuffer);
        // A short read is still queued. If the last read gives 300 frames with one loop left, the
        // stream rewinds, the count drops to 0 and the 300 frames are queued before decoding goes
        // on from the start; with no loops left they are queued as the final block.
        if (frames < kFramesPerBuffer) {
            // The end of the file: go round again while loops are left (a
            // file that gives nothing right after its start never will).
            if (_loopsLeft != 0 && !(rewound && frames == 0) && _stream->rewind()) {
                if (_loopsLeft > 0) --_loopsLeft;
                rewound = true;
                if (frames == 0) continue;
            } else {
                _decodedAll = true;
                if (frames == 0) break;
            }
        }
        const ALuint buffer = _freeBuffers.back();
        alBufferData(buffer, format, _scratch.data(),
                     static_cast<ALsizei>(frames * static_cast<size_t>(channels) * sizeof(int16_t)),
                     _stream->sampleRate());
        alSourceQueueBuffers(_source, 1, &buffer);
        // The buffer leaves _freeBuffers only after it has been queued, so a failure does not lose
        // it. Marking the decoding as over lets update finish once the blocks already queued have
        // played.
        if (alGetError() != AL_NO_ERROR) {
            _decodedAll = true;
            break;
        }
        _freeBuffers.pop_back();
        _queue.push_back(Queued{buffer, startFrame, frames});
        // Sound was queued since the rewind, so a later empty read counts as an ordinary end of
        // file and may loop again.
        if (frames > 0) rewound = false;
    }
}

void AudioStreamPlayer::update() {
    if (!_playing || _source == 0) return;
    reclaimPlayed();
    fillQueue();
    ALint state = 0;
    alGetSourcei(_source, AL_SOURCE_STATE, &state);
    alGetError();
    // A source stops by itself when it runs out of buffers, so any other state needs a closer
    // look: the queue, just refilled, tells a brief gap from the real end.
    if (state == AL_PLAYING) return;
    if (!_queue.empty()) {
        // Starved for a moment (a long frame): carry on.
        if (state != AL_PAUSED) alSourcePlay(_source);
        alGetError();
        return;
    }
    if (_decodedAll) finish();
}

void AudioStreamPlayer::finish() {
    // Everything is put back to the start before the callback runs, so the callback can call play
    // again and hear the file from its beginning.
    _playing = false;
    _stream->rewind();
    _decodedAll = false;
    _loopsLeft = _numberOfLoops;
    alSourcei(_source, AL_BUFFER, 0);
    alGetError();
    if (!_finishCallback) return;
    // The callback may let go of this player.
    retain();
    // The copy keeps the function alive while it runs, even if it sets a different finish callback
    // on this player.
    auto callback = _finishCallback;
    callback(this, true);
    release();
}

} // namespace engine
