/*
 * Synthesizes short sounds as interleaved float samples and encodes them in memory. The generators
 * start from a silent buffer of the right length and fill it frame by frame, shaping the ends with
 * a shared fade so that they do not click. WAV, AAC and MP3 go through one FFmpeg routine, told
 * apart by muxer, encoder and sample format, whose output lands in the caller's vector by way of a
 * small seekable sink. Big-endian WAV is laid out by hand instead. Saving the bytes to disk is a
 * separate last step.
 */
#include "tools/audio_clips/AudioClips.h"
#include "tools/ToolFiles.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace clips {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Linear gain at both ends, the lower ramp winning. With 1000 frames and a fade of 100, frame 50
// gets 0.5 and frame 990 gets 0.1. Frame 0 is silent, while the last frame gets 1/fadeFrames. A
// sound shorter than two fades does not reach full gain.
double fade(size_t frame, size_t frames, size_t fadeFrames) {
    if (fadeFrames == 0) return 1.0;
    const double in = std::min(1.0, static_cast<double>(frame) / static_cast<double>(fadeFrames));
    const double out = std::min(1.0, static_cast<double>(frames - frame) / static_cast<double>(fadeFrames));
    return std::min(in, out);
}

// The length is cut down to whole frames before it is multiplied by the channels, so a frame is
// never split: 0.15 s at 11025 Hz is 1653 frames. seconds must not be negative, as it is converted
// to an unsigned count.
Pcm silence(double seconds, int rate, int channels) {
    Pcm pcm;
    pcm.rate = rate;
    pcm.channels = channels;
    pcm.samples.assign(static_cast<size_t>(seconds * rate) * static_cast<size_t>(channels), 0.0f);
    return pcm;
}

// Grows the vector behind FFmpeg's output, with seeking (the MP3 muxer
// goes back to fill in its header).
struct Sink {
    // Borrowed from encode's caller. position may lie beyond the end after a seek; the next write
    // then fills the gap with zeros.
    std::vector<uint8_t>* bytes;
    size_t position = 0;
};

int writeSink(void* opaque, uint8_t* buffer, int size) {
    auto* sink = static_cast<Sink*>(opaque);
    // A write inside the existing bytes overwrites them and grows nothing: 4 bytes at position 10
    // of 100 leave the size at 100. That is how a header gets patched.
    const size_t end = sink->position + static_cast<size_t>(size);
    if (end > sink->bytes->size()) sink->bytes->resize(end);
    std::memcpy(sink->bytes->data() + sink->position, buffer, static_cast<size_t>(size));
    sink->position = end;
    return size;
}

int64_t seekSink(void* opaque, int64_t offset, int whence) {
    auto* sink = static_cast<Sink*>(opaque);
    // A question about the size, not a move, so position stays as it is.
    if (whence & AVSEEK_SIZE) return static_cast<int64_t>(sink->bytes->size());
    int64_t base = 0;
    // AVSEEK_FORCE is a flag that may be combined with the origin, so it is masked off before the
    // comparison.
    switch (whence & ~AVSEEK_FORCE) {
    case SEEK_SET: base = 0; break;
    case SEEK_CUR: base = static_cast<int64_t>(sink->position); break;
    case SEEK_END: base = static_cast<int64_t>(sink->bytes->size()); break;
    default: return -1;
    }
    if (base + offset < 0) return -1;
    sink->position = static_cast<size_t>(base + offset);
    return base + offset;
}

// Writes one sample of pcm (frame, channel) into frame data of the given format.
void storeSample(AVFrame* frame, AVSampleFormat format, int channels, int index, int channel, float value) {
    // Clamped first, because a value beyond full scale would overflow the integer formats below
    // and turn into a loud crack.
    const float v = std::max(-1.0f, std::min(1.0f, value));
    const bool planar = av_sample_fmt_is_planar(format);
    // Planar formats keep one plane per channel, packed ones interleave everything in plane 0. In
    // stereo, frame 3 of channel 1 is element 3 of plane 1, or element 7 of plane 0.
    const int slot = planar ? index : index * channels + channel;
    uint8_t* base = frame->extended_data[planar ? channel : 0];
    // Folding a planar format into its packed twin lets one case serve both; the slot above
    // already accounts for the layout.
    switch (av_get_packed_sample_fmt(format)) {
    // Unsigned 8-bit sound rests at 128: -1 becomes 1, 0 becomes 128 and 1 becomes 255.
    case AV_SAMPLE_FMT_U8: base[slot] = static_cast<uint8_t>(std::lround(v * 127.0f) + 128); break;
    case AV_SAMPLE_FMT_S16: reinterpret_cast<int16_t*>(base)[slot] = static_cast<int16_t>(std::lround(v * 32767.0f)); break;
    case AV_SAMPLE_FMT_S32:
        // The factor is 8388607 * 256, the largest 24-bit value in the upper three bytes. Full
        // scale thus fits both 32 bits and the 24 that encodeWav's S24 case keeps.
        reinterpret_cast<int32_t*>(base)[slot] = static_cast<int32_t>(std::lround(static_cast<double>(v) * 2147483392.0));
        break;
    case AV_SAMPLE_FMT_FLT: reinterpret_cast<float*>(base)[slot] = v; break;
    default: break;
    }
}

// Opens the encoder, writes header, packets and trailer into out, and returns false at the first
// failure, when out may hold a partial stream. format must be one the encoder accepts and
// storeSample handles.
bool encode(const Pcm& pcm, const char* muxer, const char* encoderName, AVSampleFormat format, int bitRate,
            std::vector<uint8_t>* out) {
    out->clear();
    // The encoders' own notes (rate-control figures) are not wanted.
    av_log_set_level(AV_LOG_ERROR);
    const AVCodec* codec = avcodec_find_encoder_by_name(encoderName);
    const AVOutputFormat* container = av_guess_format(muxer, nullptr, nullptr);
    // An encoder can be absent from the FFmpeg build, as libmp3lame often is; that ends here as an
    // ordinary false.
    if (!codec || !container || pcm.channels <= 0 || pcm.rate <= 0) return false;

    AVFormatContext* output = nullptr;
    if (avformat_alloc_output_context2(&output, container, nullptr, nullptr) < 0) return false;
    // Frees the I/O buffer through pb, since FFmpeg may have replaced the one allocated below. On
    // return this runs after sink's lifetime has ended, so it must not flush or write.
    std::unique_ptr<AVFormatContext, void (*)(AVFormatContext*)> outputGuard(output, [](AVFormatContext* context) {
        if (context->pb) {
            av_freep(&context->pb->buffer);
            avio_context_free(&context->pb);
        }
        avformat_free_context(context);
    });
    AVCodecContext* encoder = avcodec_alloc_context3(codec);
    std::unique_ptr<AVCodecContext, void (*)(AVCodecContext*)> encoderGuard(
        encoder, [](AVCodecContext* context) { avcodec_free_context(&context); });
    if (!encoder) return false;
    encoder->sample_fmt = format;
    encoder->sample_rate = pcm.rate;
    av_channel_layout_default(&encoder->ch_layout, pcm.channels);
    if (bitRate > 0) encoder->bit_rate = bitRate;
    // One tick per sample frame, so a frame's timestamp is simply the index of its first sample.
    encoder->time_base = AVRational{1, pcm.rate};
    // Such containers keep the codec's header in their own header instead of in the packets. The
    // encoder has to know this before it is opened.
    if (container->flags & AVFMT_GLOBALHEADER) encoder->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(encoder, codec, nullptr) < 0) return false;

    AVStream* stream = avformat_new_stream(output, nullptr);
    // Copied after opening, because opening is what fills in details such as the codec's header
    // data.
    if (!stream || avcodec_parameters_from_context(stream->codecpar, encoder) < 0) return false;
    stream->time_base = encoder->time_base;

    Sink sink{out};
    constexpr int kIoSize = 4096;
    // Has to come from av_malloc, as FFmpeg may free or reallocate it. Until avio_alloc_context
    // succeeds it is still ours to free.
    auto* ioBuffer = static_cast<unsigned char*>(av_malloc(kIoSize));
    output->pb = avio_alloc_context(ioBuffer, kIoSize, 1, &sink, nullptr, writeSink, seekSink);
    if (!output->pb) {
        av_free(ioBuffer);
        return false;
    }
    if (avformat_write_header(output, nullptr) < 0) return false;

    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    bool ok = packet && frame;
    // PCM encoders report 0 and take any length, so 1024 is just a convenient piece. AAC and MP3
    // state a size that each frame but the last must have.
    const int frameSize = encoder->frame_size > 0 ? encoder->frame_size : 1024;
    // Moves finished packets to the muxer until the encoder wants more input or has ended. Both
    // are normal outcomes, not errors; anything else negative clears ok, which also stops the loop
    // that feeds it.
    auto drain = [&]() {
        while (ok) {
            const int received = avcodec_receive_packet(encoder, packet);
            if (received == AVERROR(EAGAIN) || received == AVERROR_EOF) break;
            if (received < 0) {
                ok = false;
                break;
            }
            // Writing the header may have given the stream another time base than the one asked
            // for, so timestamps are converted from the encoder's.
            av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
            packet->stream_index = stream->index;
            // The muxer takes over the packet's data and leaves the packet blank, ready for the
            // next receive.
            if (av_interleaved_write_frame(output, packet) < 0) ok = false;
        }
    };
    const size_t frames = pcm.frames();
    for (size_t start = 0; ok && start < frames; start += static_cast<size_t>(frameSize)) {
        // 2500 frames in pieces of 1024 go out as 1024, 1024 and 452.
        const int count = static_cast<int>(std::min<size_t>(static_cast<size_t>(frameSize), frames - start));
        // The encoder may still hold the previous buffer, so each round takes a new one instead of
        // overwriting it. Unref also resets the fields, which is why they are set again.
        av_frame_unref(frame);
        frame->format = format;
        frame->sample_rate = pcm.rate;
        frame->nb_samples = count;
        av_channel_layout_default(&frame->ch_layout, pcm.channels);
        if (av_frame_get_buffer(frame, 0) < 0) {
            ok = false;
            break;
        }
        for (int i = 0; i < count; ++i)
            for (int c = 0; c < pcm.channels; ++c)
                storeSample(frame, format, pcm.channels, i, c,
                            pcm.samples[(start + static_cast<size_t>(i)) * static_cast<size_t>(pcm.channels) +
                                        static_cast<size_t>(c)]);
        frame->pts = static_cast<int64_t>(start);
        if (avcodec_send_frame(encoder, frame) < 0) ok = false;
        drain();
    }
    if (ok) {
        // A null frame tells the encoder that the input has ended. AAC and MP3 hold samples back,
        // and without this last drain the end of the sound would be lost.
        avcodec_send_frame(encoder, nullptr);
        drain();
    }
    if (ok && av_write_trailer(output) < 0) ok = false;
    av_frame_free(&frame);
    av_packet_free(&packet);
    // The last bytes can still be in the I/O buffer. They must reach the vector before it is
    // tested for being empty, and while sink still exists.
    avio_flush(output->pb);
    return ok && !out->empty();
}

} // namespace

Pcm tone(double seconds, int rate, int channels, double frequency) {
    Pcm pcm = silence(seconds, rate, channels);
    const size_t frames = pcm.frames();
    // A fade of 5 ms, 220 frames at 44100 Hz.
    const size_t fadeFrames = static_cast<size_t>(rate) / 200;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        for (int c = 0; c < channels; ++c) {
            // Each further channel sounds a quarter of the base frequency higher, so channels can
            // be told apart: 440 Hz on the first gives 550 Hz on the second.
            const double f = frequency * (1.0 + 0.25 * c);
            pcm.samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(0.5 * fade(i, frames, fadeFrames) * std::sin(2.0 * kPi * f * t));
        }
    }
    return pcm;
}

Pcm pop(int rate, int channels) {
    Pcm pcm = silence(0.15, rate, channels);
    const size_t frames = pcm.frames();
    double phase = 0.0;
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const double frequency = 900.0 - 2400.0 * t;
        // The pitch falls from 900 Hz to 540 Hz over 0.15 s, so the phase is summed step by step.
        // Using sin(2 * pi * frequency * t) instead would make the pitch fall twice as fast.
        phase += 2.0 * kPi * frequency / rate;
        const double envelope = std::exp(-t * 30.0) * fade(i, frames, static_cast<size_t>(rate) / 500);
        for (int c = 0; c < channels; ++c)
            pcm.samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(0.7 * envelope * std::sin(phase));
    }
    return pcm;
}

Pcm chime(int rate, int channels) {
    Pcm pcm = silence(0.45, rate, channels);
    const size_t frames = pcm.frames();
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        // The second note enters 0.12 s after the first and decays at the same rate, so the two
        // overlap.
        const double second = t > 0.12 ? std::exp(-(t - 0.12) * 9.0) * std::sin(2.0 * kPi * 1318.5 * t) : 0.0;
        const double first = std::exp(-t * 9.0) * std::sin(2.0 * kPi * 987.77 * t);
        const double envelope = fade(i, frames, static_cast<size_t>(rate) / 100);
        for (int c = 0; c < channels; ++c) {
            // The second note leans to the right.
            const double mix = channels == 1 ? 0.5 : (c == 0 ? 0.35 : 0.65);
            pcm.samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(0.4 * envelope * ((1.0 - mix) * first * 2.0 + mix * second * 2.0) * 0.5);
        }
    }
    return pcm;
}

Pcm melody(double seconds, int rate, int channels) {
    Pcm pcm = silence(seconds, rate, channels);
    // A C major arpeggio, then A minor, F major and G major, eighth notes at 120 bpm.
    static const double kNotes[] = {261.63, 329.63, 392.00, 523.25, 220.00, 261.63, 329.63, 440.00,
                                    174.61, 220.00, 261.63, 349.23, 196.00, 246.94, 293.66, 392.00};
    const double noteLength = 0.25;
    const size_t frames = pcm.frames();
    for (size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / rate;
        const size_t note = static_cast<size_t>(t / noteLength);
        // At 4.3 s the note count is 17, which wraps to the second entry of the table, 0.05 s into
        // the note. The sixteen notes repeat every 4 seconds.
        const double local = t - static_cast<double>(note) * noteLength;
        const double frequency = kNotes[note % (sizeof(kNotes) / sizeof(kNotes[0]))];
        // Rises over the first 5 ms of each note, then decays to about 0.22 by its end, so that
        // repeated notes stay distinct.
        const double envelope = std::min(1.0, local * 200.0) * std::exp(-local * 6.0);
        // Rounding the note down to a multiple of 4 picks the first note of its chord, and the
        // half drops it an octave: note 6 uses entry 4, 220 Hz, and sounds 110 Hz.
        const double bass = 0.15 * std::sin(2.0 * kPi * kNotes[(note / 4 * 4) % 16] * 0.5 * t);
        const double voice = envelope * (std::sin(2.0 * kPi * frequency * t) +
                                         0.3 * std::sin(2.0 * kPi * 2.0 * frequency * t));
        for (int c = 0; c < channels; ++c) {
            const double pan = channels == 1 ? 0.5 : (c == 0 ? 0.6 : 0.4);
            pcm.samples[i * static_cast<size_t>(channels) + static_cast<size_t>(c)] =
                static_cast<float>(0.3 * (pan * voice + bass) * fade(i, frames, static_cast<size_t>(rate) / 400));
        }
    }
    return pcm;
}

// The sample type picks encoder and input format together. 24-bit goes in as 32-bit samples, the
// form pcm_s24le takes. A bit rate of 0 leaves the encoder's setting alone, and a value outside
// the enum gives false.
bool encodeWav(const Pcm& pcm, WavSample sample, std::vector<uint8_t>* out) {
    switch (sample) {
    case WavSample::U8: return encode(pcm, "wav", "pcm_u8", AV_SAMPLE_FMT_U8, 0, out);
    case WavSample::S16: return encode(pcm, "wav", "pcm_s16le", AV_SAMPLE_FMT_S16, 0, out);
    case WavSample::S24: return encode(pcm, "wav", "pcm_s24le", AV_SAMPLE_FMT_S32, 0, out);
    case WavSample::F32: return encode(pcm, "wav", "pcm_f32le", AV_SAMPLE_FMT_FLT, 0, out);
    }
    return false;
}

std::vector<uint8_t> bigEndianWav16(const Pcm& pcm) {
    std::vector<uint8_t> bytes;
    auto put32 = [&](uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<uint8_t>(v >> shift));
    };
    auto put16 = [&](uint16_t v) {
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        bytes.push_back(static_cast<uint8_t>(v));
    };
    auto tag = [&](const char* text) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(text[i]));
    };
    // Two bytes per sample over all channels. The total has to fit the header's 32-bit size
    // fields.
    const uint32_t dataSize = static_cast<uint32_t>(pcm.samples.size() * 2);
    bytes.reserve(44 + dataSize);
    tag("RIFX");
    // The size counts what follows this field: the 44-byte header less its first 8 bytes, plus the
    // data.
    put32(36 + dataSize);
    tag("WAVE");
    tag("fmt ");
    put32(16);
    put16(1);
    put16(static_cast<uint16_t>(pcm.channels));
    put32(static_cast<uint32_t>(pcm.rate));
    // Bytes per second, then bytes per frame: 176400 and 4 for 16-bit stereo at 44100 Hz.
    put32(static_cast<uint32_t>(pcm.rate * pcm.channels * 2));
    put16(static_cast<uint16_t>(pcm.channels * 2));
    put16(16);
    tag("data");
    put32(dataSize);
    // Clamped as in storeSample. Going through int16_t keeps the two's complement bits, so -1
    // becomes -32767 and is stored as 80 01.
    for (float value : pcm.samples)
        put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::max(-1.0f, std::min(1.0f, value)) * 32767.0f))));
    return bytes;
}

bool encodeAdtsAac(const Pcm& pcm, int bitRate, std::vector<uint8_t>* out) {
    return encode(pcm, "adts", "aac", AV_SAMPLE_FMT_FLTP, bitRate, out);
}

bool encodeMp3(const Pcm& pcm, int bitRate, std::vector<uint8_t>* out) {
    return encode(pcm, "mp3", "libmp3lame", AV_SAMPLE_FMT_FLTP, bitRate, out);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    // An empty vector may have a null data pointer, so fwrite is skipped and an empty file counts
    // as written.
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // Buffered bytes can still fail to reach the disk at close, so its result counts too. fclose
    // stands first in the condition so that the file is closed even after a short write.
    if (std::fclose(file) == 0 && written) return true;
    tools::removeCutOffFile(path);
    return false;
}

} // namespace clips
