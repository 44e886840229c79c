// Writes the seed corpus of the codec fuzzer: base64 text, zlib and gzip
// streams (one of them empty), compressed containers and a zip archive with
// a deflated, a stored and an empty entry, made with the map writer's
// encoders (tools/tilemap) and minizip.
//
// Usage: make_codec_corpus <directory>

#include "fuzz/SeedFolder.h"
#include "tools/tilemap/TileMapWriter.h"

#include <minizip/zip.h>
#include <zlib.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::string;

// Gives the same bytes on every run. In each block of 64, the first 32 cycle through a to g and
// the other 32 take the low byte of i * 131 / 8: at i = 32 that is 4192 >> 3 = 524, stored as 12.
Bytes sample(size_t size) {
    Bytes text(size, '\0');
    for (size_t i = 0; i < size; ++i)
        text[i] = static_cast<char>((i % 64 < 32) ? 'a' + i % 7 : (i * 131) >> 3);
    return text;
}

std::vector<uint8_t> asVector(const Bytes& data) {
    return std::vector<uint8_t>(data.begin(), data.end());
}

// A zlib stream, or with gzip a gzip one.
Bytes deflated(const Bytes& data, bool gzip) {
    const std::vector<uint8_t> stream = tilemapwriter::compress(asVector(data), gzip);
    return Bytes(stream.begin(), stream.end());
}

Bytes base64(const Bytes& data) {
    return tilemapwriter::base64(asVector(data));
}

// Lays out 12 fixed bytes, the uncompressed size in four bytes, then the zlib stream. The explicit
// length 12 is needed because the literal holds NULs and would otherwise end after "ENZ!".
Bytes container(const Bytes& data) {
    Bytes header("ENZ!\0\0\0\2\0\0\0\0", 12);
    const uint32_t size = static_cast<uint32_t>(data.size());
    // Highest byte first: 4000 is 0x0FA0 and is written as 00 00 0F A0.
    for (int shift = 24; shift >= 0; shift -= 8)
        header += static_cast<char>((size >> shift) & 0xFF);
    return header + deflated(data, false);
}

bool writeArchive(const std::string& path) {
    zipFile zip = zipOpen(path.c_str(), APPEND_STATUS_CREATE);
    if (!zip) return false;
    const std::pair<const char*, Bytes> entries[] = {
        {"a.txt", sample(3000)}, {"dir/b.bin", sample(100)}, {"empty", Bytes()}};
    bool ok = true;
    for (const auto& entry : entries) {
        zip_fileinfo info{};
        // Only the 3000-byte entry passes the threshold and is deflated; the 100-byte and the
        // empty one are stored with method 0.
        const int method = entry.second.size() > 1000 ? Z_DEFLATED : 0;
        // The chain opens, writes and closes one entry in that order. Once a step fails, ok stays
        // false and the remaining entries are skipped.
        ok = ok &&
             zipOpenNewFileInZip(zip, entry.first, &info, nullptr, 0, nullptr, 0, nullptr, method,
                                 method ? Z_DEFAULT_COMPRESSION : 0) == ZIP_OK &&
             zipWriteInFileInZip(zip, entry.second.data(), static_cast<unsigned>(entry.second.size())) ==
                 ZIP_OK &&
             zipCloseFileInZip(zip) == ZIP_OK;
    }
    // zipClose stands before ok so that it runs even after a failed entry; with the operands
    // swapped, a failure would leave the archive open.
    return zipClose(zip, nullptr) == ZIP_OK && ok;
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    const seeds::Seeds list = {
        {"text.b64", base64("The codec helpers read this back.")},
        {"binary.b64", base64(sample(200))},
        {"stream.zlib", deflated(sample(5000), false)},
        {"stream.gz", deflated(sample(5000), true)},
        {"empty.zlib", deflated(Bytes(), false)},
        {"empty.gz", deflated(Bytes(), true)},
        {"data.enz", container(sample(4000))},
        {"empty.enz", container(Bytes())},
    };
    if (!seeds::writeAll(folder, list)) return 1;
    // minizip writes straight to a path, so the archive cannot join the in-memory list and is made
    // separately.
    if (!writeArchive(folder + "/entries.zip")) {
        std::fprintf(stderr, "cannot write %s/entries.zip\n", folder.c_str());
        return 1;
    }
    return 0;
}
