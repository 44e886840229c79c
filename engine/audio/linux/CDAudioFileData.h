#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

// Decoding sound files into PCM for OpenAL buffers.
//
// Every reader returns a block allocated with malloc (the caller frees it
// with std::free) together with its size in bytes, its OpenAL format (see
// CDAudioTypes.h) and its sample rate, or null after a log line. Files are
// outside input: only the WAV, ADTS AAC and MP3 demuxers are tried, nothing
// is allocated from sizes a header states, and neither a file read nor its
// decoded output may exceed kCDMaxAudioBytes.
constexpr size_t kCDMaxAudioBytes = size_t(64) * 1024 * 1024;

// Chooses the reader by the path's extension: "wav" in any case, or none,
// goes to the plain reader, anything else to the converting one.
unsigned char* CDLoadAudioFileData(const std::string& filePath, uint32_t* outDataSize, int* outFormat,
                                   int* outSampleRate);

// PCM WAV as stored: 8-bit unsigned or 16-bit little-endian, one or two
// channels. Anything else (more channels, 24-bit, float, big-endian, other
// codecs) fails.
unsigned char* CDLoadWaveFileData(const std::string& filePath, uint32_t* outDataSize, int* outFormat,
                                  int* outSampleRate);

// Any readable file of at most two channels, decoded and converted to
// interleaved signed 16-bit at its own rate.
unsigned char* CDLoadConvertedFileData(const std::string& filePath, uint32_t* outDataSize, int* outFormat,
                                       int* outSampleRate);

// The two readers over bytes already in memory (the file readers read the
// file, then call these).
unsigned char* CDDecodeWaveData(const unsigned char* bytes, size_t size, uint32_t* outDataSize, int* outFormat,
                                int* outSampleRate);
unsigned char* CDDecodeConvertedData(const unsigned char* bytes, size_t size, uint32_t* outDataSize,
                                     int* outFormat, int* outSampleRate);

// Incremental decoding of a sound file into interleaved signed 16-bit PCM of
// one or two channels (more are mixed down to two), for music that plays
// while it decodes.
class CDAudioStream {
public:
    ~CDAudioStream();
    CDAudioStream(const CDAudioStream&) = delete;
    CDAudioStream& operator=(const CDAudioStream&) = delete;

    // Opens the file and decodes far enough to know its layout; null (after a
    // log line) when it cannot be read.
    static std::unique_ptr<CDAudioStream> open(const std::string& filePath);

    int channels() const;
    int sampleRate() const;

    // Appends up to maxFrames decoded frames to out; returns how many were
    // appended, 0 at the end of the file (or on a decoding error, which ends
    // the stream).
    size_t read(std::vector<int16_t>* out, size_t maxFrames);

    // Back to the first frame. False when the file can no longer be read.
    bool rewind();

    // Frames handed out since the start (or the last rewind).
    uint64_t position() const;

private:
    struct Impl;
    explicit CDAudioStream(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> _impl;
};

} // namespace engine
