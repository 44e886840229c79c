/*
 * Checks how audio files become PCM: by the plain WAV reader, by the converting reader, by the
 * loader that picks one of them from the file's name, and by the stream that decodes in pieces.
 * Clips writes the sample files into a scratch folder, read() runs a reader and takes over its
 * buffer, and the tests compare format, rate and size. Most clips are half-second tones, so the
 * expected sizes follow from rate, channels and sample width.
 */
#include "engine/audio/linux/CDAudioFileData.h"
#include "engine/audio/linux/CDAudioTypes.h"
#include "tests/engine/audio/AudioTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <unistd.h>

using namespace engine;

namespace {

struct Decoded {
    // The tests treat the buffer as malloc memory and hand it to std::free, not delete[].
    std::unique_ptr<unsigned char, decltype(&std::free)> data{nullptr, &std::free};
    uint32_t size = 0;
    int format = 0;
    int rate = 0;
};

using Reader = unsigned char* (*)(const std::string&, uint32_t*, int*, int*);

// A refused file shows up as null data, so callers assert on data before they look at the samples.
Decoded read(Reader reader, const std::string& path) {
    Decoded decoded;
    decoded.data.reset(reader(path, &decoded.size, &decoded.format, &decoded.rate));
    return decoded;
}

class AudioFileDataTest : public ::testing::Test {
protected:
    testsupport::ScratchTree tree;
    // Declared after tree because it keeps a reference to it; members are built in this order and
    // destroyed in reverse.
    audiotest::Clips clips{tree};

    // The clip's bytes under another name.
    std::string copy(const std::string& clip, const std::string& name) {
        return clips.write(name, clips.bytes(clip));
    }
};

} // namespace

// The reader is chosen by name: "wav" in any case, or no extension, keeps the
// samples as stored (8-bit stays 8-bit); any other extension converts to
// 16-bit, whatever the content.
TEST_F(AudioFileDataTest, NameChoosesTheReader) {
    struct Case {
        const char* name;
        int format;
    } cases[] = {
        {"effect.wav", CDFormatMono8},  {"effect.WAV", CDFormatMono8},     {"effect.Wav", CDFormatMono8},
        {"effect", CDFormatMono8},      {"dotted.dir/effect", CDFormatMono8}, {"effect.caf", CDFormatMono16},
        {"effect.mp3", CDFormatMono16}, {"effect.wave", CDFormatMono16},
    };
    for (const Case& c : cases) {
        // Writing a clip creates just the clips folder, so the deeper one has to exist first. The
        // name in it has a dot in the folder and none in the file, which must count as having no
        // extension.
        tree.makeDir("clips/dotted.dir");
        // Every case gets the same bytes, so any difference in the result comes from the name.
        const Decoded decoded = read(CDLoadAudioFileData, copy("mono8.wav", c.name));
        ASSERT_TRUE(decoded.data) << c.name;
        EXPECT_EQ(decoded.format, c.format) << c.name;
        EXPECT_EQ(decoded.rate, 22050) << c.name;
        // Half a second at 22050 Hz is 11025 frames: 11025 bytes at one byte a frame, 22050 once
        // converted to 16-bit.
        EXPECT_EQ(decoded.size, c.format == CDFormatMono8 ? 11025u : 22050u) << c.name;
    }
}

// The plain reader hands back the stored sample bytes themselves.
TEST_F(AudioFileDataTest, PlainReaderKeepsSamplesAsStored) {
    struct Case {
        const char* clip;
        int format;
        int rate;
        uint32_t size;
    } cases[] = {
        {"mono8.wav", CDFormatMono8, 22050, 11025},
        {"mono16.wav", CDFormatMono16, 22050, 22050},
        {"stereo16.wav", CDFormatStereo16, 44100, 88200},
    };
    for (const Case& c : cases) {
        const Decoded decoded = read(CDLoadWaveFileData, clips.path(c.clip));
        ASSERT_TRUE(decoded.data) << c.clip;
        EXPECT_EQ(decoded.format, c.format) << c.clip;
        EXPECT_EQ(decoded.rate, c.rate) << c.clip;
        ASSERT_EQ(decoded.size, c.size) << c.clip;
        const std::vector<uint8_t> file = clips.bytes(c.clip);
        // Finding the whole result as one unbroken run in the file shows that no sample was
        // changed, dropped or reordered. For stereo16.wav that run is 0.5 * 44100 frames * 4 bytes
        // = 88200 bytes.
        EXPECT_NE(std::search(file.begin(), file.end(), decoded.data.get(), decoded.data.get() + decoded.size),
                  file.end())
            << c.clip << ": the samples are not the file's bytes";
    }
}

// AAC and MP3, mono and stereo, and WAV layouts the plain reader refuses,
// all become 16-bit PCM at the file's rate.
TEST_F(AudioFileDataTest, ConvertingReaderDecodesToSixteenBit) {
    struct Case {
        const char* clip;
        int format;
        int rate;
        double seconds;
    } cases[] = {
        {"mono.aac", CDFormatMono16, 44100, 0.5},   {"stereo.aac", CDFormatStereo16, 44100, 0.5},
        {"mono.mp3", CDFormatMono16, 44100, 0.5},   {"stereo.mp3", CDFormatStereo16, 44100, 0.5},
        {"deep24.wav", CDFormatStereo16, 44100, 0.5}, {"float.wav", CDFormatMono16, 44100, 0.5},
        {"big.wav", CDFormatMono16, 44100, 0.5},    {"mono8.wav", CDFormatMono16, 22050, 0.5},
    };
    for (const Case& c : cases) {
        const Decoded decoded = read(CDLoadConvertedFileData, clips.path(c.clip));
        ASSERT_TRUE(decoded.data) << c.clip;
        EXPECT_EQ(decoded.format, c.format) << c.clip;
        EXPECT_EQ(decoded.rate, c.rate) << c.clip;
        // Two bytes a sample, so 2 for mono and 4 for stereo. As an example, 88200 bytes of stereo
        // at 44100 Hz give 88200 / 4 / 44100 = 0.5 seconds.
        const int frameBytes = c.format == CDFormatMono16 ? 2 : 4;
        EXPECT_EQ(decoded.size % frameBytes, 0u) << c.clip;
        const double seconds = static_cast<double>(decoded.size) / frameBytes / c.rate;
        // Compressed files carry the encoder's start-up and end padding.
        EXPECT_GE(seconds, c.seconds) << c.clip;
        // Leaves room for up to 0.1 s of padding, which is 4410 frames at 44.1 kHz.
        EXPECT_LT(seconds, c.seconds + 0.1) << c.clip;
    }
}

TEST_F(AudioFileDataTest, UnsupportedAndBrokenFilesFailCleanly) {
    struct Case {
        const char* clip;
        Reader reader;
        const char* reader_name;
    } cases[] = {
        {"deep24.wav", CDLoadWaveFileData, "plain"},   {"three.wav", CDLoadWaveFileData, "plain"},
        {"big.wav", CDLoadWaveFileData, "plain"},      {"float.wav", CDLoadWaveFileData, "plain"},
        {"stereo.mp3", CDLoadWaveFileData, "plain"},   {"noise.wav", CDLoadWaveFileData, "plain"},
        {"empty.wav", CDLoadWaveFileData, "plain"},    {"three.wav", CDLoadConvertedFileData, "converting"},
        {"noise.mp3", CDLoadConvertedFileData, "converting"}, {"empty.wav", CDLoadConvertedFileData, "converting"},
    };
    for (const Case& c : cases) {
        // The outputs start with a value but are not checked afterwards: the null return is the
        // sign of failure a caller goes by.
        uint32_t size = 7;
        int format = 7;
        int rate = 7;
        unsigned char* data = c.reader(clips.path(c.clip), &size, &format, &rate);
        EXPECT_EQ(data, nullptr) << c.clip << " through the " << c.reader_name << " reader";
        // Does nothing for the expected null; it frees the buffer when the expectation above has
        // failed.
        std::free(data);
    }
    // The .wav and .mp3 names send the loader down both of its ways, to the plain and to the
    // converting reader.
    for (const char* missing : {"missing.wav", "missing.mp3", "", "/"}) {
        uint32_t size = 0;
        int format = 0;
        int rate = 0;
        EXPECT_EQ(CDLoadAudioFileData(tree.path(missing), &size, &format, &rate), nullptr) << missing;
    }
}

// A big-endian WAV is converted with its bytes in the right order: the same
// samples as the little-endian file of the same tone.
TEST_F(AudioFileDataTest, BigEndianWavConvertsToTheSameSamples) {
    const Decoded big = read(CDLoadConvertedFileData, clips.path("big.wav"));
    const Decoded little = read(CDLoadWaveFileData, clips.path("little.wav"));
    ASSERT_TRUE(big.data);
    ASSERT_TRUE(little.data);
    // Has to stop the test on a mismatch, because the memcmp below reads big.size bytes from both
    // buffers.
    ASSERT_EQ(big.size, little.size);
    EXPECT_EQ(big.format, little.format);
    EXPECT_EQ(std::memcmp(big.data.get(), little.data.get(), big.size), 0);
}

// A file cut off in the middle gives what it holds, in whole frames.
TEST_F(AudioFileDataTest, TruncatedFilesGiveWhatTheyHold) {
    const Decoded wav = read(CDLoadAudioFileData, clips.path("cut.wav"));
    ASSERT_TRUE(wav.data);
    EXPECT_EQ(wav.format, CDFormatStereo16);
    // The clip is cut at half its length plus one byte, so the end need not fall on a frame; a
    // started four-byte stereo frame must be left out.
    EXPECT_EQ(wav.size % 4, 0u);
    EXPECT_GT(wav.size, 0u);
    EXPECT_LT(wav.size, 88200u);

    const Decoded mp3 = read(CDLoadAudioFileData, clips.path("cut.mp3"));
    ASSERT_TRUE(mp3.data);
    EXPECT_EQ(mp3.format, CDFormatStereo16);
    EXPECT_GT(mp3.size, 0u);
    // 88200 bytes is the full half second, so even with the encoder's padding half the file must
    // give less than that.
    EXPECT_LT(mp3.size, 88200u);
}

// What a header states is never believed: a WAV whose data chunk claims
// 2 GiB but holds 1000 bytes gives 1000 bytes.
TEST_F(AudioFileDataTest, HeaderSizesAreNotBelieved) {
    std::vector<uint8_t> bytes = clips.bytes("mono8.wav");
    const uint8_t tag[] = {'d', 'a', 't', 'a'};
    auto data = std::search(bytes.begin(), bytes.end(), tag, tag + 4);
    ASSERT_NE(data, bytes.end());
    // The chunk's size field comes right after its four-letter tag.
    const size_t sizeAt = static_cast<size_t>(data - bytes.begin()) + 4;
    // Keeps everything up to and including the size field, then 1000 of the 11025 sample bytes.
    bytes.resize(sizeAt + 4 + 1000);
    const uint32_t claimed = 0x7FFFFFF0u;
    // WAV stores sizes with the low byte first, so 0x7FFFFFF0 is written as F0 FF FF 7F.
    for (int i = 0; i < 4; ++i) bytes[sizeAt + static_cast<size_t>(i)] = static_cast<uint8_t>(claimed >> (8 * i));

    uint32_t size = 0;
    int format = 0;
    int rate = 0;
    std::unique_ptr<unsigned char, decltype(&std::free)> decoded(
        CDDecodeWaveData(bytes.data(), bytes.size(), &size, &format, &rate), &std::free);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(size, 1000u);
    EXPECT_EQ(format, CDFormatMono8);
}

// Files beyond the size limit are refused before they are read.
TEST_F(AudioFileDataTest, OversizedFilesAreRefused) {
    const std::string path = copy("mono8.wav", "huge.wav");
    // Here truncate makes the file longer, to one byte past the limit. The WAV header at its start
    // is still valid, so the length is the reason left for a refusal.
    ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(kCDMaxAudioBytes + 1)), 0);
    uint32_t size = 0;
    int format = 0;
    int rate = 0;
    EXPECT_EQ(CDLoadAudioFileData(path, &size, &format, &rate), nullptr);
    EXPECT_EQ(CDLoadConvertedFileData(path, &size, &format, &rate), nullptr);
}

// Music decodes piece by piece, mixes more than two channels down to two,
// and starts again from its first frame after a rewind.
TEST_F(AudioFileDataTest, StreamsDecodePieceByPieceAndRewind) {
    struct Case {
        const char* clip;
        int channels;
        int rate;
    } cases[] = {
        {"stereo.mp3", 2, 44100}, {"mono.aac", 1, 44100}, {"three.wav", 2, 44100}, {"mono8.wav", 1, 22050},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDAudioStream> stream = CDAudioStream::open(clips.path(c.clip));
        ASSERT_TRUE(stream) << c.clip;
        EXPECT_EQ(stream->channels(), c.channels) << c.clip;
        EXPECT_EQ(stream->sampleRate(), c.rate) << c.clip;
        std::vector<int16_t> first;
        size_t total = 0;
        // read() appends at most 1000 frames and returns how many it added; 0 means the end.
        // Frames are counted once for all channels, so a stereo clip adds two values to the vector
        // for each.
        for (size_t got; (got = stream->read(&first, 1000)) > 0;) total += got;
        EXPECT_EQ(stream->position(), total) << c.clip;
        // At least the tone's half second, 22050 frames at 44.1 kHz; compressed clips may give
        // more because of padding.
        EXPECT_GE(total, static_cast<size_t>(c.rate / 2)) << c.clip;
        EXPECT_EQ(first.size(), total * static_cast<size_t>(c.channels)) << c.clip;

        ASSERT_TRUE(stream->rewind()) << c.clip;
        EXPECT_EQ(stream->position(), 0u);
        // Read in pieces of another size, so the comparison also shows that the samples do not
        // depend on how many frames are asked for at a time.
        std::vector<int16_t> again;
        while (stream->read(&again, 4096) > 0) {
        }
        EXPECT_EQ(again, first) << c.clip << ": a rewound stream decodes the same samples";
    }
    EXPECT_EQ(CDAudioStream::open(clips.path("noise.mp3")), nullptr);
}
