// Feeds arbitrary bytes to the codec helpers: base64 (and its round trip),
// zlib and gzip inflation, the engine's compressed container, and zip archive
// entries. Every helper must keep its contract (a length of 0 or -1 comes
// with no buffer; a buffer holds the length it claims) whatever the input.

#include "engine/foundation/Base64.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/ZipUtils.h"

#include <sys/types.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

volatile unsigned char sink;

void fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Reads every byte, so that a buffer shorter than its length shows up under
// AddressSanitizer.
void touch(const unsigned char* bytes, size_t size) {
    unsigned char sum = 0;
    for (size_t i = 0; i < size; ++i)
        sum ^= bytes[i];
    sink = sum;
}

std::string s_folder;
std::string s_archive;

void removeScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(s_folder, ignored);
}

void checkBase64(const uint8_t* data, size_t size) {
    const unsigned length = static_cast<unsigned>(size);
    unsigned char* decoded = nullptr;
    const int decodedLength = engine::Base64Utils::decode(data, length, &decoded);
    if ((decodedLength == 0) != (decoded == nullptr)) fail("base64: length and buffer disagree");
    if (decoded) {
        touch(decoded, static_cast<size_t>(decodedLength));
        std::free(decoded);
    }

    // Any bytes encode to text that decodes back to them.
    char* encoded = nullptr;
    const int encodedLength = engine::Base64Utils::encode(data, length, &encoded);
    if (!encoded) fail("base64: no encoding");
    if (std::strlen(encoded) != static_cast<size_t>(encodedLength)) fail("base64: encoded length");
    unsigned char* back = nullptr;
    const int backLength = engine::Base64Utils::decode(reinterpret_cast<unsigned char*>(encoded),
                                                       static_cast<unsigned>(encodedLength), &back);
    if (static_cast<size_t>(backLength) != size || (size > 0 && std::memcmp(back, data, size) != 0))
        fail("base64: encoded bytes decode differently");
    std::free(back);
    std::free(encoded);
}

void checkInflate(const uint8_t* data, size_t size) {
    // A small first guess and a small cap make growth and the cap easy to reach.
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const ssize_t length =
        engine::ZipUtils::inflateMemoryWithHint(data, static_cast<ssize_t>(size), &out, 64, 1u << 22);
    if ((length == 0) != (out == nullptr) || length < 0 || length > (1 << 22))
        fail("inflate: contract broken");
    if (out) {
        touch(out, static_cast<size_t>(length));
        std::free(out);
    }
    engine::ZipUtils::isGZipBuffer(data, static_cast<ssize_t>(size));
}

void checkContainer(const uint8_t* data, size_t size) {
    if (!engine::ZipUtils::isENZBuffer(data, static_cast<ssize_t>(size))) return;
    // Declared sizes between 16 MiB and the cap are legal but only slow the
    // run down; above the cap they are refused before any allocation.
    const uint32_t declared = (uint32_t(data[12]) << 24) | (uint32_t(data[13]) << 16) |
                              (uint32_t(data[14]) << 8) | uint32_t(data[15]);
    if (declared > (16u << 20) && declared <= engine::ZipUtils::kMaxInflatedSize) return;
    unsigned char* out = reinterpret_cast<unsigned char*>(1);
    const int length = engine::ZipUtils::inflateENZBuffer(data, static_cast<ssize_t>(size), &out);
    if ((length < 0) != (out == nullptr) || (length >= 0 && static_cast<uint32_t>(length) != declared))
        fail("container: contract broken");
    if (out) {
        touch(out, static_cast<size_t>(length));
        std::free(out);
    }
}

void checkZipEntries(const uint8_t* data, size_t size) {
    FILE* file = std::fopen(s_archive.c_str(), "wb");
    if (!file) fail("zip: cannot write the archive");
    if (size > 0 && std::fwrite(data, 1, size, file) != size) fail("zip: short write");
    std::fclose(file);
    engine::FileUtils* files = engine::FileUtils::getInstance();
    for (const char* name : {"a.txt", "dir/b.bin", "empty"}) {
        ssize_t length = -1;
        unsigned char* bytes = files->getFileDataFromZip(s_archive, name, &length);
        if (!bytes && length != 0) fail("zip: no bytes but a length");
        if (length < 0 || static_cast<size_t>(length) > engine::FileUtils::kMaxZipEntrySize)
            fail("zip: length out of range");
        if (bytes) {
            touch(bytes, static_cast<size_t>(length));
            std::free(bytes);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The file utilities make their per-user folders: keep them out of the
    // home folder. The archive is rewritten for every input: memory-backed
    // storage where there is some.
    char inMemory[] = "/dev/shm/codec-fuzzer-XXXXXX";
    char onDisk[] = "/tmp/codec-fuzzer-XXXXXX";
    const char* folder = ::mkdtemp(inMemory);
    if (!folder) folder = ::mkdtemp(onDisk);
    if (!folder) fail("no scratch folder");
    ::setenv("XDG_DATA_HOME", folder, 1);
    ::setenv("XDG_CONFIG_HOME", folder, 1);
    ::setenv("XDG_CACHE_HOME", folder, 1);
    s_folder = folder;
    s_archive = s_folder + "/input.zip";
    std::atexit(removeScratchFolder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    checkBase64(data, size);
    checkInflate(data, size);
    checkContainer(data, size);
    checkZipEntries(data, size);
    return 0;
}
