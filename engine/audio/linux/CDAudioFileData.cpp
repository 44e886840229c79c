/*
 * Turns sound files into interleaved PCM through FFmpeg libraries opened at run time, either whole
 * into one malloc'd block or piece by piece as a stream. Bytes come from a memory or file source,
 * pass through a demuxer limited to a few containers, and are either copied out as stored (plain
 * WAV) or decoded and resampled to 16-bit mono or stereo. The first decoded frame fixes the
 * channel count and rate, and later frames are converted to match it. Sources are borrowed by the
 * demuxer and decoder, so a source has to outlive whatever reads it. Failures are logged and
 * reported as null or false.
 */
#include "engine/audio/linux/CDAudioFileData.h"

#include "engine/audio/linux/CDAudioTypes.h"
#include "engine/foundation/Log.h"
#include "engine/platform/AtomicFile.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/mem.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <dlfcn.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

namespace {

// The decoding libraries are opened with the first sound decoded rather
// than with the program: they bring a hundred more shared libraries, whose
// loading and linking every start would otherwise wait for.
#define ENGINE_FFMPEG_FUNCTIONS(X) \
    X(av_channel_layout_compare) \
    X(av_channel_layout_copy) \
    X(av_channel_layout_default) \
    X(av_channel_layout_uninit) \
    X(av_frame_alloc) \
    X(av_frame_free) \
    X(av_frame_unref) \
    X(av_free) \
    X(av_freep) \
    X(av_log_set_level) \
    X(av_malloc) \
    X(av_max_alloc) \
    X(av_opt_set) \
    X(av_packet_alloc) \
    X(av_packet_free) \
    X(av_packet_unref) \
    X(av_read_frame) \
    X(avcodec_alloc_context3) \
    X(avcodec_descriptor_get) \
    X(avcodec_find_decoder) \
    X(avcodec_free_context) \
    X(avcodec_open2) \
    X(avcodec_parameters_to_context) \
    X(avcodec_receive_frame) \
    X(avcodec_send_packet) \
    X(avformat_alloc_context) \
    X(avformat_close_input) \
    X(avformat_open_input) \
    X(avio_alloc_context) \
    X(avio_context_free) \
    X(swr_alloc_set_opts2) \
    X(swr_convert) \
    X(swr_free) \
    X(swr_get_out_samples) \
    X(swr_init)
// One pointer per name in the list above, typed from the FFmpeg headers by decltype, so a call
// through it is checked like a direct one. The pointers may only be called once loaded is true.
struct FfmpegFunctions {
#define ENGINE_FFMPEG_POINTER(name) decltype(&::name) name = nullptr;
    ENGINE_FFMPEG_FUNCTIONS(ENGINE_FFMPEG_POINTER)
#undef ENGINE_FFMPEG_POINTER
    bool loaded = false;
};

// Opens the four libraries, then looks each listed name up in them. A library that won't open ends
// the work at once, while a missing symbol is logged and the search goes on, so the log names
// every missing one; either way loaded stays false.
FfmpegFunctions loadFfmpeg() {
    FfmpegFunctions functions;
    // The versions the headers were written for.
    const std::string names[] = {
        "libavutil.so." + std::to_string(LIBAVUTIL_VERSION_MAJOR),
        "libswresample.so." + std::to_string(LIBSWRESAMPLE_VERSION_MAJOR),
        "libavcodec.so." + std::to_string(LIBAVCODEC_VERSION_MAJOR),
        "libavformat.so." + std::to_string(LIBAVFORMAT_VERSION_MAJOR),
    };
    std::vector<void*> handles;
    // libavutil comes first because the other three are built on it, and libavformat last because
    // it needs libavcodec.
    for (const std::string& name : names) {
        // RTLD_NOW makes a library with unresolved symbols fail here, where it can be reported,
        // rather than at some later call. RTLD_LOCAL keeps its symbols out of the global scope,
        // which is why lookups go through the handles.
        void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char* why = ::dlerror();
            log("CDAudioFileData: the sound decoding library %s cannot be opened: %s", name.c_str(),
                why ? why : "unknown error");
            return functions;
        }
        handles.push_back(handle);
    }
    bool all = true;
    // Tries the handles in turn, since the list doesn't say which library holds a name. A miss
    // clears all, which becomes loaded below.
    const auto find = [&](const char* symbol) -> void* {
        for (void* handle : handles) {
            if (void* address = ::dlsym(handle, symbol)) return address;
        }
        log("CDAudioFileData: the sound decoding libraries lack %s", symbol);
        all = false;
        return nullptr;
    };
// The name serves twice: as the member to fill and, through #name, as the string given to dlsym.
#define ENGINE_FFMPEG_FIND(name) functions.name = reinterpret_cast<decltype(&::name)>(find(#name));
    ENGINE_FFMPEG_FUNCTIONS(ENGINE_FFMPEG_FIND)
#undef ENGINE_FFMPEG_FIND
    // The libraries stay open for the rest of the program.
    functions.loaded = all;
    return functions;
}

// The function-local static makes loading happen once, on the first call, even when several
// threads arrive together. A failed load is kept too, so it is neither retried nor logged again.
const FfmpegFunctions& ffmpeg() {
    static const FfmpegFunctions functions = loadFfmpeg();
    return functions;
}

} // namespace

namespace {

// The demuxers a sound file may be read with.
constexpr const char* kAllowedDemuxers = "wav,aac,mp3";
constexpr int kIoBufferSize = 4096;
// Rates outside this range are not sound files we can play.
constexpr int kMinSampleRate = 1;
constexpr int kMaxSampleRate = 384000;
// Decoded frames are a few thousand samples; far more is a damaged stream.
constexpr int kMaxFrameSamples = 1 << 18;
// The most a frame at another rate than the first is brought up.
constexpr int64_t kMaxUpsampling = 8;

// False when the libraries cannot be opened: nothing can be decoded then.
bool setUpLibraries() {
    // Both the demuxer and the decoder pass through here before their first real FFmpeg call, so
    // the settings below are in place before any input is parsed. They are process-wide in FFmpeg,
    // hence once only.
    const FfmpegFunctions& libraries = ffmpeg();
    if (!libraries.loaded) return false;
    static std::once_flag once;
    std::call_once(once, [&libraries] {
        // Our own log lines say what failed; the libraries' notes on damaged
        // input would only repeat it, frame by frame.
        libraries.av_log_set_level(AV_LOG_FATAL);
        // Sizes in a damaged header reach the libraries' allocations (a
        // metadata chunk claiming a gigabyte, say): no single block a sound
        // needs comes near this.
        libraries.av_max_alloc(kCDMaxAudioBytes);
    });
    return true;
}

// ---------------------------------------------------------------------------
// Byte sources behind FFmpeg's I/O

class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Returns the bytes read, which may be fewer than asked, or AVERROR_EOF when there are none
    // left. FFmpeg expects that code at the end rather than a plain 0.
    virtual int read(uint8_t* buffer, int size) = 0;
    // fseek-style; AVSEEK_SIZE asks for the total size.
    virtual int64_t seek(int64_t offset, int whence) = 0;
};

// Reads from a block owned by the caller. The bytes aren't copied, so they have to stay in place
// as long as the source is used.
class MemorySource : public ByteSource {
public:
    MemorySource(const unsigned char* bytes, size_t size) : _bytes(bytes), _size(size) {}

    int read(uint8_t* buffer, int size) override {
        if (size <= 0) return 0;
        // Never underflows, because both read and seek keep _position between 0 and _size.
        const size_t left = _size - _position;
        if (left == 0) return AVERROR_EOF;
        const size_t count = std::min(left, static_cast<size_t>(size));
        std::memcpy(buffer, _bytes + _position, count);
        _position += count;
        return static_cast<int>(count);
    }

    int64_t seek(int64_t offset, int whence) override {
        // A size query moves nothing. It is tested as a flag before the switch, as it isn't one of
        // the SEEK_ values.
        if (whence & AVSEEK_SIZE) return static_cast<int64_t>(_size);
        int64_t base = 0;
        // AVSEEK_FORCE is only a hint that may be combined with the origin; left in, it would send
        // a valid seek to the default case.
        switch (whence & ~AVSEEK_FORCE) {
        case SEEK_SET: base = 0; break;
        case SEEK_CUR: base = static_cast<int64_t>(_position); break;
        case SEEK_END: base = static_cast<int64_t>(_size); break;
        default: return -1;
        }
        // Bounding the offset by the size in both directions first keeps base + offset from
        // overflowing, however wild the offset a damaged header leads to.
        if (offset > static_cast<int64_t>(_size) || offset < -static_cast<int64_t>(_size)) return -1;
        const int64_t target = base + offset;
        // Landing exactly on the end is allowed; the next read then reports the end. With 100
        // bytes, SEEK_END with 0 gives 100, while SEEK_END with 1 is refused and the position
        // stays as it was.
        if (target < 0 || target > static_cast<int64_t>(_size)) return -1;
        _position = static_cast<size_t>(target);
        return target;
    }

private:
    const unsigned char* _bytes;
    size_t _size;
    size_t _position = 0;
};

class FileSource : public ByteSource {
public:
    // A regular file opened for reading, or null.
    static std::unique_ptr<FileSource> open(const std::string& path) {
        // A pipe in place of the file is refused, not waited on.
        FILE* file = fopenRegularFile(path);
        if (!file) return nullptr;
        struct stat info {};
        // Checks the descriptor that was opened, not the path again, so the type and size belong
        // to the very file that will be read.
        if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
            std::fclose(file);
            return nullptr;
        }
        return std::unique_ptr<FileSource>(new FileSource(file, static_cast<int64_t>(info.st_size)));
    }

    // The constructor is private and open() passes it only an opened file, so _file is never null
    // here.
    ~FileSource() override { std::fclose(_file); }

    // The size when the file was opened; it isn't updated if the file changes later.
    int64_t size() const { return _size; }

    int read(uint8_t* buffer, int size) override {
        if (size <= 0) return 0;
        const size_t count = std::fread(buffer, 1, static_cast<size_t>(size), _file);
        // A read error also yields a count of 0 and so looks like the end of the file.
        if (count == 0) return AVERROR_EOF;
        return static_cast<int>(count);
    }

    int64_t seek(int64_t offset, int whence) override {
        if (whence & AVSEEK_SIZE) return _size;
        // The flag is stripped because fseeko knows only the plain origins. FFmpeg wants the new
        // absolute position back, which fseeko doesn't return, so ftello supplies it.
        if (fseeko(_file, static_cast<off_t>(offset), whence & ~AVSEEK_FORCE) != 0) return -1;
        return static_cast<int64_t>(ftello(_file));
    }

private:
    FileSource(FILE* file, int64_t size) : _file(file), _size(size) {}
    FILE* _file;
    int64_t _size;
};

// The C callback FFmpeg calls for more bytes. The opaque pointer was a ByteSource* when
// Demuxer::open handed it over, so it must be cast back to exactly that type and not to a derived
// one.
int readPacket(void* opaque, uint8_t* buffer, int size) {
    return static_cast<ByteSource*>(opaque)->read(buffer, size);
}

int64_t seekSource(void* opaque, int64_t offset, int whence) {
    return static_cast<ByteSource*>(opaque)->seek(offset, whence);
}

// Reads a whole regular file of at most kCDMaxAudioBytes.
bool readWholeFile(const std::string& path, std::vector<unsigned char>* bytes) {
    std::unique_ptr<FileSource> file = FileSource::open(path);
    if (!file) {
        engine::log("Audio: cannot open the sound file %s", path.c_str());
        return false;
    }
    // The size is checked before the resize below, so an oversized file costs no memory. The sign
    // is tested first, as a negative value cast to unsigned would be huge.
    if (file->size() <= 0 || static_cast<uint64_t>(file->size()) > kCDMaxAudioBytes) {
        engine::log("Audio: the sound file %s is empty or larger than %zu bytes", path.c_str(), kCDMaxAudioBytes);
        return false;
    }
    bytes->resize(static_cast<size_t>(file->size()));
    size_t done = 0;
    while (done < bytes->size()) {
        // Asks for at most 1 MiB at a time, which keeps the count well within the int that read()
        // takes.
        const int want = static_cast<int>(std::min<size_t>(bytes->size() - done, 1 << 20));
        const int got = file->read(bytes->data() + done, want);
        // Covers the end of the file too, since AVERROR_EOF is negative.
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    // If the file shrank after it was opened, only the bytes that really arrived are kept, and the
    // zeros that resize() put after them are dropped.
    bytes->resize(done);
    return done > 0;
}

// ---------------------------------------------------------------------------
// A malloc'd block that grows as data really arrives.

class GrowingBlock {
public:
    // The block comes from realloc, so it is released with free. This covers the early returns of
    // the decoding functions, which leave without calling release().
    ~GrowingBlock() { std::free(_data); }

    // Room for `more` bytes past the end; false when that would pass the cap
    // or memory runs out.
    bool reserve(size_t more) {
        // Written as a subtraction so that a huge count can't overflow a sum. _size never passes
        // the cap, so the difference can't wrap.
        if (more > kCDMaxAudioBytes - _size) return false;
        const size_t needed = _size + more;
        if (needed <= _capacity) return true;
        // Doubling keeps the number of reallocations small, with 64 KiB as the first step. A first
        // request for 3000 bytes gives 65536; when 65536 are full and one more is needed, the
        // block becomes 131072, as far as the cap allows.
        size_t capacity = std::max<size_t>(_capacity * 2, 64 * 1024);
        capacity = std::min(std::max(capacity, needed), kCDMaxAudioBytes);
        void* grown = std::realloc(_data, capacity);
        // A failed realloc leaves the old block valid, so _data is left alone and the destructor
        // still frees it.
        if (!grown) return false;
        _data = static_cast<unsigned char*>(grown);
        _capacity = capacity;
        return true;
    }

    bool append(const void* bytes, size_t count) {
        if (!reserve(count)) return false;
        std::memcpy(_data + _size, bytes, count);
        _size += count;
        return true;
    }

    // For writing straight into the block: reserve() first, write at tail(), then grow() by what
    // was written. The pointer goes stale at the next reserve(), which may move the block, and
    // grow() itself checks nothing.
    unsigned char* tail() { return _data + _size; }
    void grow(size_t count) { _size += count; }
    size_t size() const { return _size; }
    void truncate(size_t size) { _size = std::min(_size, size); }

    // Hands the block over, trimmed to its size.
    unsigned char* release() {
        unsigned char* data = _data;
        if (_size > 0 && _size < _capacity) {
            // If trimming fails, the untrimmed block is still valid and is returned instead.
            if (void* trimmed = std::realloc(_data, _size)) data = static_cast<unsigned char*>(trimmed);
        }
        _data = nullptr;
        _size = _capacity = 0;
        return data;
    }

private:
    unsigned char* _data = nullptr;
    size_t _size = 0;
    size_t _capacity = 0;
};

// ---------------------------------------------------------------------------
// Demuxing

class Demuxer {
public:
    ~Demuxer() { close(); }

    // Opens the source with one of the allowed demuxers and picks its audio
    // stream.
    bool open(ByteSource* source) {
        close();
        if (!setUpLibraries()) return false;
        // The WAV demuxer reads a big-endian ("RIFX") file's samples as
        // little-endian ones: note it to set that right.
        uint8_t magic[4] = {};
        // A source of fewer than four bytes counts as not RIFX. The read moves the source, so it
        // has to be wound back before the demuxer probes it.
        _bigEndianWav = source->read(magic, 4) == 4 && std::memcmp(magic, "RIFX", 4) == 0;
        if (source->seek(0, SEEK_SET) != 0) return false;
        unsigned char* buffer = static_cast<unsigned char*>(ffmpeg().av_malloc(kIoBufferSize));
        if (!buffer) return false;
        _io = ffmpeg().avio_alloc_context(buffer, kIoBufferSize, 0, source, readPacket, nullptr, seekSource);
        // Until the I/O context exists the buffer belongs to this function. Afterwards close()
        // frees it through the context, which is why the later failures can simply return.
        if (!_io) {
            ffmpeg().av_free(buffer);
            return false;
        }
        _format = ffmpeg().avformat_alloc_context();
        if (!_format) return false;
        _format->pb = _io;
        // Tells FFmpeg that the I/O context is ours, so closing the format leaves _io for close()
        // to free.
        _format->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Has to be set before the open, which is where the container is probed: any format
        // outside the list is then refused, whatever the bytes look like.
        if (ffmpeg().av_opt_set(_format, "format_whitelist", kAllowedDemuxers, 0) < 0) return false;
        if (ffmpeg().avformat_open_input(&_format, nullptr, nullptr, nullptr) < 0) {
            // avformat_open_input frees the context on failure.
            _format = nullptr;
            return false;
        }
        // The first audio stream. Its layout may not be known before its
        // first frame is decoded (raw AAC and MP3 say nothing up front).
        for (unsigned int i = 0; i < _format->nb_streams; ++i) {
            if (_format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
                _stream = static_cast<int>(i);
                return true;
            }
        }
        // Without an audio stream the format stays open until close(), which the destructor or the
        // next open() calls.
        return false;
    }

    // May be called at any time and more than once, as each pointer is null after it is freed. The
    // format goes first because it still refers to _io.
    void close() {
        if (_format) ffmpeg().avformat_close_input(&_format);
        if (_io) {
            // Frees the buffer the context holds now, not the one first allocated, since FFmpeg
            // may have replaced it with another. avio_context_free doesn't free the buffer itself.
            ffmpeg().av_freep(&_io->buffer);
            ffmpeg().avio_context_free(&_io);
        }
        _stream = -1;
    }

    const char* formatName() const { return _format && _format->iformat ? _format->iformat->name : ""; }
    // The first four bytes alone could be chance, so the probed format has to be WAV as well.
    bool isBigEndianWav() const { return _bigEndianWav && std::strcmp(formatName(), "wav") == 0; }
    // Valid only after open() has returned true; before that there is no format and _stream is -1.
    // The result belongs to the format and dies with close().
    AVCodecParameters* parameters() const { return _format->streams[_stream]->codecpar; }

    // The next packet of the audio stream; false at the end or on a read error.
    bool next(AVPacket* packet) {
        while (ffmpeg().av_read_frame(_format, packet) >= 0) {
            if (packet->stream_index == _stream) return true;
            ffmpeg().av_packet_unref(packet);
        }
        return false;
    }

private:
    AVIOContext* _io = nullptr;
    AVFormatContext* _format = nullptr;
    int _stream = -1;
    bool _bigEndianWav = false;
};

// The big-endian twin of a little-endian PCM codec (others unchanged).
AVCodecID bigEndianTwin(AVCodecID id) {
    switch (id) {
    case AV_CODEC_ID_PCM_S16LE: return AV_CODEC_ID_PCM_S16BE;
    case AV_CODEC_ID_PCM_S24LE: return AV_CODEC_ID_PCM_S24BE;
    case AV_CODEC_ID_PCM_S32LE: return AV_CODEC_ID_PCM_S32BE;
    case AV_CODEC_ID_PCM_F32LE: return AV_CODEC_ID_PCM_F32BE;
    case AV_CODEC_ID_PCM_F64LE: return AV_CODEC_ID_PCM_F64BE;
    // 8-bit PCM has no byte order and passes through unchanged, as do codecs that aren't PCM.
    default: return id;
    }
}

// Codecs the converting reader decodes: what the allowed demuxers carry for
// the formats we ship (PCM, AAC, MPEG audio).
bool isDecodableCodec(AVCodecID id) {
    const AVCodecDescriptor* descriptor = ffmpeg().avcodec_descriptor_get(id);
    // The prefix admits every plain PCM variant without listing them. Compressed kinds that a WAV
    // may carry, such as adpcm_ms, don't start with it and are refused.
    if (descriptor && std::strncmp(descriptor->name, "pcm_", 4) == 0) return true;
    return id == AV_CODEC_ID_AAC || id == AV_CODEC_ID_MP3 || id == AV_CODEC_ID_MP2 || id == AV_CODEC_ID_MP1;
}

// ---------------------------------------------------------------------------
// Decoding to interleaved signed 16-bit

// Converted samples waiting to be handed out. Its storage only grows, and
// is not cleared first: every sample is written before it is read.
class PendingSamples {
public:
    size_t size() const { return _size; }
    bool empty() const { return _size == 0; }
    void clear() { _size = 0; }
    const int16_t* data() const { return _data.get(); }

    // Where `more` samples past the end go.
    int16_t* extend(size_t more) {
        // Grows to at least double, moving only the samples committed so far. The pointer returned
        // below is good until the next extend(), and the samples written there count only once
        // commit() is called.
        if (_size + more > _capacity) {
            const size_t capacity = std::max(_size + more, _capacity * 2);
            std::unique_ptr<int16_t[]> grown(new int16_t[capacity]);
            if (_size > 0) std::memcpy(grown.get(), _data.get(), _size * sizeof(int16_t));
            _data = std::move(grown);
            _capacity = capacity;
        }
        return _data.get() + _size;
    }
    void commit(size_t count) { _size += count; }

private:
    std::unique_ptr<int16_t[]> _data;
    size_t _size = 0;
    size_t _capacity = 0;
};

// Pulls packets from the demuxer, decodes them and converts every frame to 16-bit samples in
// _pending, from which read() copies. The source is borrowed and has to outlive the decoder.
class Decoder {
public:
    Decoder() {
        // Without the libraries the packet and frame stay null, and reopen() fails on that.
        if (!setUpLibraries()) return;
        _packet = ffmpeg().av_packet_alloc();
        _frame = ffmpeg().av_frame_alloc();
    }
    ~Decoder() {
        closeCodec();
        // With no libraries loaded the free functions are null pointers and there is nothing to
        // free.
        if (!ffmpeg().loaded) return;
        ffmpeg().av_packet_free(&_packet);
        ffmpeg().av_frame_free(&_frame);
    }

    // Opens the source and decodes until the first frame shows the layout.
    // With downmix false, a stream of more than two channels fails.
    bool open(ByteSource* source, bool downmix) {
        _source = source;
        _downmix = downmix;
        return reopen();
    }

    // Starts again from the first byte with a new demuxer, codec and resampler, so nothing of the
    // previous pass remains. It serves both the first open and every later rewind.
    bool reopen() {
        closeCodec();
        _pending.clear();
        _pendingRead = 0;
        _ended = false;
        _flushing = false;
        if (!_packet || !_frame || _source->seek(0, SEEK_SET) < 0) return false;
        if (!_demuxer.open(_source)) return false;
        AVCodecParameters* parameters = _demuxer.parameters();
        // The codec id is corrected before the codec is looked up and before the parameters are
        // copied into its context; any later and the samples would be read with their bytes
        // swapped.
        if (_demuxer.isBigEndianWav()) parameters->codec_id = bigEndianTwin(parameters->codec_id);
        if (!isDecodableCodec(parameters->codec_id)) return false;
        // An early refusal when the header already tells the channel count. Raw AAC and MP3 may
        // show 0 here, so convert() checks again on the first frame.
        if (!_downmix && parameters->ch_layout.nb_channels > 2) return false;
        const AVCodec* codec = ffmpeg().avcodec_find_decoder(parameters->codec_id);
        if (!codec) return false;
        _codec = ffmpeg().avcodec_alloc_context3(codec);
        if (!_codec || ffmpeg().avcodec_parameters_to_context(_codec, parameters) < 0) return false;
        if (ffmpeg().avcodec_open2(_codec, codec, nullptr) < 0) return false;
        // The layout of the output is the first frame's.
        _channels = 0;
        _sampleRate = 0;
        return decodeFrame() && _pending.size() > 0;
    }

    int channels() const { return _channels; }
    int sampleRate() const { return _sampleRate; }

    // Copies up to maxFrames frames into out (room for maxFrames × channels
    // samples); returns the frames copied, 0 at the end.
    size_t read(int16_t* out, size_t maxFrames) {
        // Fewer frames than asked means the end of the stream, not a pause: decodeFrame() has set
        // _ended whenever it returns false, so later calls return 0. Callers use this to know when
        // to stop.
        size_t done = 0;
        while (done < maxFrames) {
            if (_pendingRead == _pending.size()) {
                _pending.clear();
                _pendingRead = 0;
                if (!decodeFrame()) break;
                continue;
            }
            // _channels is 1 or 2 after a successful open, so the division is valid. _pending
            // always holds whole frames: 2048 stereo samples are 1024 frames.
            const size_t available = (_pending.size() - _pendingRead) / static_cast<size_t>(_channels);
            const size_t count = std::min(available, maxFrames - done);
            std::memcpy(out + done * _channels, _pending.data() + _pendingRead,
                        count * static_cast<size_t>(_channels) * sizeof(int16_t));
            _pendingRead += count * static_cast<size_t>(_channels);
            done += count;
        }
        return done;
    }

private:
    void closeCodec() {
        // Nothing was made without the libraries.
        if (!ffmpeg().loaded) return;
        // These FFmpeg calls accept null and leave null behind, so closing twice, or before
        // anything was opened, does no harm. Clearing _inFormat and _inRate forgets the old input
        // along with its resampler.
        ffmpeg().avcodec_free_context(&_codec);
        ffmpeg().swr_free(&_resampler);
        ffmpeg().av_channel_layout_uninit(&_inLayout);
        _inFormat = -1;
        _inRate = 0;
        _demuxer.close();
    }

    // Decodes the next frame into _pending. False at the end of the stream.
    bool decodeFrame() {
        // Asks the codec for a frame first and feeds it a packet only when it has none, because
        // one packet can yield several frames. Every way out that returns false leaves _ended set.
        while (!_ended) {
            const int received = ffmpeg().avcodec_receive_frame(_codec, _frame);
            if (received == 0) {
                const bool converted = convert(_frame);
                ffmpeg().av_frame_unref(_frame);
                // A failed conversion ends the stream, unlike a damaged packet, which is passed
                // over.
                if (!converted) {
                    _ended = true;
                    return false;
                }
                if (!_pending.empty()) return true;
                // The frame gave no samples, being unplayable or still held inside the resampler,
                // so the next one is tried; true is returned only with something to read.
                continue;
            }
            if (received == AVERROR_EOF) {
                // The codec is empty, but the resampler may still hold the last few samples, so
                // these are handed out as one final piece.
                _ended = true;
                return drainResampler();
            }
            if (received != AVERROR(EAGAIN)) {
                // A damaged frame: skip it; the decoder carries on with the next packet.
                if (received == AVERROR(ENOMEM)) {
                    _ended = true;
                    return false;
                }
            }
            if (_flushing) {
                // Nothing more will come out.
                _ended = true;
                return drainResampler();
            }
            if (_demuxer.next(_packet)) {
                const int sent = ffmpeg().avcodec_send_packet(_codec, _packet);
                ffmpeg().av_packet_unref(_packet);
                // Only running out of memory stops the decoding. After any other refusal the loop
                // asks for a frame again and then goes on to the next packet.
                if (sent == AVERROR(ENOMEM)) {
                    _ended = true;
                    return false;
                }
            } else {
                // A null packet tells the codec that no more input follows, so it gives out the
                // frames it was holding back. The loop then goes on receiving until the codec
                // reports its end.
                _flushing = true;
                ffmpeg().avcodec_send_packet(_codec, nullptr);
            }
        }
        return false;
    }

    // Converts one decoded frame, setting up (or redoing) the conversion when
    // its layout, format or rate differs from the frame before.
    bool convert(const AVFrame* frame) {
        const int inChannels = frame->ch_layout.nb_channels;
        if (inChannels <= 0 || frame->sample_rate < kMinSampleRate || frame->sample_rate > kMaxSampleRate ||
            frame->nb_samples <= 0)
            return true; // nothing playable in this frame
        if (_channels == 0) {
            if (inChannels > 2 && !_downmix) return false;
            // Mono stays mono and anything wider becomes stereo: a 6-channel first frame gives 2.
            // This and the rate stay fixed until reopen(), whatever later frames carry.
            _channels = std::min(inChannels, 2);
            _sampleRate = frame->sample_rate;
        }
        // A damaged stream may claim a far lower rate mid-way; bringing it
        // up to the first frame's would make a small frame enormous.
        if (static_cast<int64_t>(frame->sample_rate) * kMaxUpsampling < _sampleRate) return true;
        // The resampler is kept from frame to frame while the input stays the same. Rebuilding it
        // each time would lose the samples it holds between frames and be heard as gaps.
        if (!_resampler || frame->format != _inFormat || frame->sample_rate != _inRate ||
            ffmpeg().av_channel_layout_compare(&frame->ch_layout, &_inLayout) != 0) {
            if (!setUpResampler(frame)) return false;
        }
        // An upper bound in samples per channel that includes what the resampler still holds, so
        // the space taken below is enough for all of it.
        const int capacity = ffmpeg().swr_get_out_samples(_resampler, frame->nb_samples);
        if (capacity <= 0) return true;
        if (capacity > kMaxFrameSamples) return false;
        uint8_t* target = reinterpret_cast<uint8_t*>(
            _pending.extend(static_cast<size_t>(capacity) * static_cast<size_t>(_channels)));
        const int converted = ffmpeg().swr_convert(_resampler, &target, capacity,
                                          const_cast<const uint8_t**>(frame->extended_data), frame->nb_samples);
        if (converted < 0) return false;
        // Only what was really written counts, which is often less than the capacity.
        _pending.commit(static_cast<size_t>(converted) * static_cast<size_t>(_channels));
        return true;
    }

    bool setUpResampler(const AVFrame* frame) {
        // Samples still inside the old converter are dropped with it: a
        // stream that changes layout mid-way is damaged anyway.
        ffmpeg().swr_free(&_resampler);
        ffmpeg().av_channel_layout_uninit(&_inLayout);
        AVChannelLayout in{};
        // Some streams give only a number of channels and no order. The resampler needs a real
        // layout to mix from, so the usual one for that count is assumed.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) {
            ffmpeg().av_channel_layout_default(&in, frame->ch_layout.nb_channels);
        } else if (ffmpeg().av_channel_layout_copy(&in, &frame->ch_layout) < 0) {
            return false;
        }
        AVChannelLayout out{};
        ffmpeg().av_channel_layout_default(&out, _channels);
        const int made = ffmpeg().swr_alloc_set_opts2(&_resampler, &out, AV_SAMPLE_FMT_S16, _sampleRate, &in,
                                             static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
                                             nullptr);
        // The resampler has its own copies of both layouts by now, so they are freed here, before
        // the result is tested, to cover success and failure alike.
        ffmpeg().av_channel_layout_uninit(&in);
        ffmpeg().av_channel_layout_uninit(&out);
        if (made < 0 || ffmpeg().swr_init(_resampler) < 0) {
            ffmpeg().swr_free(&_resampler);
            return false;
        }
        // Keeps the frame's own layout, not the assumed one in `in`. convert() compares against
        // the next frame as it comes; an unspecified layout would never match the assumed one, and
        // the resampler would be rebuilt for every frame.
        ffmpeg().av_channel_layout_copy(&_inLayout, &frame->ch_layout);
        _inFormat = frame->format;
        _inRate = frame->sample_rate;
        return true;
    }

    // What the converter still holds after the last frame.
    bool drainResampler() {
        // No resampler means no frame was ever converted, so nothing is held back.
        if (!_resampler || _channels == 0) return false;
        const int capacity = ffmpeg().swr_get_out_samples(_resampler, 0);
        if (capacity <= 0) return false;
        _pending.clear();
        _pendingRead = 0;
        uint8_t* target = reinterpret_cast<uint8_t*>(
            _pending.extend(static_cast<size_t>(capacity) * static_cast<size_t>(_channels)));
        // A null input asks the resampler to give out its remaining samples rather than to convert
        // new ones.
        const int converted = ffmpeg().swr_convert(_resampler, &target, capacity, nullptr, 0);
        if (converted > 0) _pending.commit(static_cast<size_t>(converted) * static_cast<size_t>(_channels));
        return !_pending.empty();
    }

    ByteSource* _source = nullptr;
    bool _downmix = false;
    Demuxer _demuxer;
    AVCodecContext* _codec = nullptr;
    SwrContext* _resampler = nullptr;
    AVChannelLayout _inLayout{};
    int _inFormat = -1;
    int _inRate = 0;
    AVPacket* _packet = nullptr;
    AVFrame* _frame = nullptr;
    // _flushing means the demuxer is through but the codec may still give frames; _ended means
    // nothing more will come at all, by end or by failure.
    bool _ended = false;
    bool _flushing = false;
    int _channels = 0;
    int _sampleRate = 0;
    PendingSamples _pending;
    // Counts samples, not frames, from the start of _pending; equal to its size when all has been
    // read.
    size_t _pendingRead = 0;
};

bool hasWavExtensionOrNone(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    // A dot before the last slash belongs to a directory, so "sounds.v2/click" has no extension
    // and counts as WAV. "click.WAV" matches in any case, while "click." has an empty extension
    // and doesn't.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return true;
    const std::string extension = path.substr(dot + 1);
    if (extension.size() != 3) return false;
    return std::tolower(static_cast<unsigned char>(extension[0])) == 'w' &&
           std::tolower(static_cast<unsigned char>(extension[1])) == 'a' &&
           std::tolower(static_cast<unsigned char>(extension[2])) == 'v';
}

// Logs the reason and returns null, so that a failing check can be a single return statement.
unsigned char* fail(const char* why) {
    engine::log("Audio: %s", why);
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------------------

unsigned char* CDDecodeWaveData(const unsigned char* bytes, size_t size, uint32_t* outDataSize, int* outFormat,
                                int* outSampleRate) {
    if (!bytes || size == 0 || size > kCDMaxAudioBytes) return fail("no sound data to read");
    MemorySource source(bytes, size);
    Demuxer demuxer;
    // The demuxer also accepts AAC and MP3, so the format name is compared to let only WAV
    // through.
    if (!demuxer.open(&source) || std::strcmp(demuxer.formatName(), "wav") != 0)
        return fail("not a WAV file");
    const AVCodecParameters* parameters = demuxer.parameters();
    // Has to come before the switch on the codec, because a RIFX file is reported there with a
    // little-endian id and would pass as ordinary 16-bit data.
    if (demuxer.isBigEndianWav()) return fail("a big-endian WAV file is not supported");
    const int channels = parameters->ch_layout.nb_channels;
    if (channels < 1 || channels > 2) return fail("a WAV file of more than two channels is not supported");
    // The bits per sample give both the frame size for the trimming below and the format code.
    // That code is CDFormatMono8 plus 2 for stereo plus 1 for 16 bits, so it depends on the order
    // of those enum values.
    int bits = 0;
    switch (parameters->codec_id) {
    case AV_CODEC_ID_PCM_U8: bits = 8; break;
    case AV_CODEC_ID_PCM_S16LE: bits = 16; break;
    case AV_CODEC_ID_PCM_S16BE:
    case AV_CODEC_ID_PCM_S24BE:
    case AV_CODEC_ID_PCM_S32BE:
    case AV_CODEC_ID_PCM_F32BE:
    case AV_CODEC_ID_PCM_F64BE: return fail("a big-endian WAV file is not supported");
    default: return fail("only 8- and 16-bit integer PCM WAV files are read as stored");
    }
    const int rate = parameters->sample_rate;
    if (rate < kMinSampleRate || rate > kMaxSampleRate) return fail("the WAV file has no usable sample rate");

    GrowingBlock block;
    AVPacket* packet = ffmpeg().av_packet_alloc();
    if (!packet) return fail("out of memory");
    bool overflow = false;
    while (demuxer.next(packet)) {
        // Packets of a PCM stream already hold the samples as stored, so they are joined without a
        // decoder.
        const bool appended = block.append(packet->data, static_cast<size_t>(packet->size));
        ffmpeg().av_packet_unref(packet);
        if (!appended) {
            overflow = true;
            break;
        }
    }
    ffmpeg().av_packet_free(&packet);
    // Reached only after the packet has been freed, so this way out leaks nothing. The block frees
    // itself.
    if (overflow) return fail("the WAV data is too large");
    // Only whole frames: a cut-off file ends on a part of one.
    const size_t frameBytes = static_cast<size_t>(channels) * static_cast<size_t>(bits / 8);
    // For 16-bit stereo a frame is 4 bytes, so 1003 bytes are cut to 1000.
    block.truncate(block.size() - block.size() % frameBytes);
    if (block.size() == 0) return fail("the WAV file holds no samples");

    *outDataSize = static_cast<uint32_t>(block.size());
    *outFormat = CDFormatMono8 + (channels > 1 ? 2 : 0) + (bits == 16 ? 1 : 0);
    *outSampleRate = rate;
    return block.release();
}

unsigned char* CDDecodeConvertedData(const unsigned char* bytes, size_t size, uint32_t* outDataSize,
                                     int* outFormat, int* outSampleRate) {
    if (!bytes || size == 0 || size > kCDMaxAudioBytes) return fail("no sound data to read");
    MemorySource source(bytes, size);
    Decoder decoder;
    // Passing false refuses sounds of more than two channels instead of mixing them down.
    if (!decoder.open(&source, false)) return fail("the sound data cannot be decoded to one or two channels");
    const size_t frameBytes = static_cast<size_t>(decoder.channels()) * sizeof(int16_t);
    constexpr size_t kChunkFrames = 16384;
    GrowingBlock block;
    for (;;) {
        // Room for a whole chunk is made first, so that the decoder can write straight into the
        // block. A stereo chunk is 16384 × 4 = 65536 bytes.
        if (!block.reserve(kChunkFrames * frameBytes)) return fail("the decoded sound is too large");
        const size_t got = decoder.read(reinterpret_cast<int16_t*>(block.tail()), kChunkFrames);
        block.grow(got * frameBytes);
        // A short chunk means the end. A sound that fills its last chunk exactly takes one more
        // round, which reads 0 frames.
        if (got < kChunkFrames) break;
    }
    if (block.size() == 0) return fail("the sound data holds no samples");
    *outDataSize = static_cast<uint32_t>(block.size());
    *outFormat = decoder.channels() == 1 ? CDFormatMono16 : CDFormatStereo16;
    *outSampleRate = decoder.sampleRate();
    return block.release();
}

namespace {

using MemoryReader = unsigned char* (*)(const unsigned char*, size_t, uint32_t*, int*, int*);

// Loads the whole file, then runs the given reader over it. The reader logs the reason for a
// failure but doesn't know the path, so that is logged here. The file's bytes are freed on return;
// the result is a separate block for the caller to free.
unsigned char* readFileWith(MemoryReader reader, const std::string& filePath, uint32_t* outDataSize,
                            int* outFormat, int* outSampleRate) {
    std::vector<unsigned char> bytes;
    if (!readWholeFile(filePath, &bytes)) return nullptr;
    unsigned char* data = reader(bytes.data(), bytes.size(), outDataSize, outFormat, outSampleRate);
    if (!data) engine::log("Audio: cannot decode %s", filePath.c_str());
    return data;
}

} // namespace

unsigned char* CDLoadWaveFileData(const std::string& filePath, uint32_t* outDataSize, int* outFormat,
                                  int* outSampleRate) {
    return readFileWith(CDDecodeWaveData, filePath, outDataSize, outFormat, outSampleRate);
}

unsigned char* CDLoadConvertedFileData(const std::string& filePath, uint32_t* outDataSize, int* outFormat,
                                       int* outSampleRate) {
    return readFileWith(CDDecodeConvertedData, filePath, outDataSize, outFormat, outSampleRate);
}

unsigned char* CDLoadAudioFileData(const std::string& filePath, uint32_t* outDataSize, int* outFormat,
                                   int* outSampleRate) {
    // The name alone decides: a .wav file that the plain reader refuses, such as a 24-bit one,
    // isn't tried again with the converting reader.
    if (hasWavExtensionOrNone(filePath)) return CDLoadWaveFileData(filePath, outDataSize, outFormat, outSampleRate);
    return CDLoadConvertedFileData(filePath, outDataSize, outFormat, outSampleRate);
}

// ---------------------------------------------------------------------------

struct CDAudioStream::Impl {
    // Declared before the decoder so that it is destroyed after it, since the decoder keeps a
    // plain pointer to this source.
    std::unique_ptr<FileSource> file;
    Decoder decoder;
    // Frames handed out since the start of the file or the last rewind, not samples.
    uint64_t position = 0;
};

CDAudioStream::CDAudioStream(std::unique_ptr<Impl> impl) : _impl(std::move(impl)) {}
CDAudioStream::~CDAudioStream() = default;

std::unique_ptr<CDAudioStream> CDAudioStream::open(const std::string& filePath) {
    auto impl = std::make_unique<Impl>();
    impl->file = FileSource::open(filePath);
    if (!impl->file) {
        engine::log("Audio: cannot open the music file %s", filePath.c_str());
        return nullptr;
    }
    // Unlike the loaders above, music of more than two channels is mixed down to stereo rather
    // than refused.
    if (!impl->decoder.open(impl->file.get(), true)) {
        engine::log("Audio: cannot decode the music file %s", filePath.c_str());
        return nullptr;
    }
    return std::unique_ptr<CDAudioStream>(new CDAudioStream(std::move(impl)));
}

int CDAudioStream::channels() const { return _impl->decoder.channels(); }
int CDAudioStream::sampleRate() const { return _impl->decoder.sampleRate(); }
uint64_t CDAudioStream::position() const { return _impl->position; }

// Appends to whatever out already holds. The vector is enlarged for the full request and then cut
// to what came: asking for 8192 stereo frames adds 16384 samples, and if only 5000 frames are
// left, 10000 of them stay.
size_t CDAudioStream::read(std::vector<int16_t>* out, size_t maxFrames) {
    const size_t base = out->size();
    out->resize(base + maxFrames * static_cast<size_t>(channels()));
    const size_t got = _impl->decoder.read(out->data() + base, maxFrames);
    out->resize(base + got * static_cast<size_t>(channels()));
    _impl->position += got;
    return got;
}

bool CDAudioStream::rewind() {
    const int channelsBefore = channels();
    const int rateBefore = sampleRate();
    _impl->position = 0;
    // Reopening is the one way back that every demuxer supports.
    if (!_impl->decoder.reopen()) return false;
    // The decoder takes its layout anew from the first frame, so a file changed in the meantime
    // could come back different. That counts as a failure, as the caller may have set itself up
    // for the earlier channel count and rate.
    return channels() == channelsBefore && sampleRate() == rateBefore;
}

} // namespace engine
