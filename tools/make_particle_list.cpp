// Turns a particle effect description into a particle property list.
//
//   make_particle_list --description FX.particle --texture PICTURE.png
//                      [--texture-name NAME.png | --embed gzip|zlib] --output FX.plist
//
// A description holds one property a line, "key value", in the property
// list's own key names; blank lines and lines starting with '#' are skipped.
// A value reads as an integer when it is one, as a real when it is a decimal
// number, as a boolean for "true" and "false", and otherwise as text.
//
// The texture is either named ("textureFileName", the picture being shipped
// beside the list under that name) or embedded ("textureImageData": the PNG
// compressed as a gzip or zlib stream, then base64).

#include "engine/foundation/Base64.h"
#include "engine/foundation/Value.h"
#include "engine/platform/PropertyList.h"

#include "ToolArguments.h"

#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_particle_list: %s\n", message.c_str());
    std::exit(1);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string trim(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

engine::Value parseValue(const std::string& text) {
    if (text == "true") return engine::Value(true);
    if (text == "false") return engine::Value(false);
    char* end = nullptr;
    errno = 0;
    const long integer = std::strtol(text.c_str(), &end, 10);
    if (!text.empty() && *end == '\0' && errno == 0 && integer >= -2147483647L - 1 &&
        integer <= 2147483647L) {
        return engine::Value(static_cast<int>(integer));
    }
    const bool numeric = text.find_first_not_of("+-.0123456789eE") == std::string::npos &&
                         text.find_first_of("0123456789") != std::string::npos;
    if (numeric) return engine::Value(engine::PropertyList::parseDecimal(text.c_str()));
    return engine::Value(text);
}

engine::ValueMap readDescription(const std::string& path) {
    engine::ValueMap properties;
    std::istringstream lines(readFile(path));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        const size_t space = line.find_first_of(" \t");
        if (space == std::string::npos) fail(path + ":" + std::to_string(number) + ": a key without a value");
        properties[line.substr(0, space)] = parseValue(trim(line.substr(space)));
    }
    return properties;
}

// windowBits 31 writes a gzip stream, 15 a zlib stream.
std::string compress(const std::string& bytes, int windowBits) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        fail("zlib refused to start");
    }
    std::string out(deflateBound(&stream, bytes.size()), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    if (deflate(&stream, Z_FINISH) != Z_STREAM_END) fail("zlib could not compress the texture");
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string base64(const std::string& bytes) {
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    engine::base64Encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                         static_cast<unsigned int>(bytes.size()), &text[0]);
    text.resize(text.size() - 1);
    return text;
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_particle_list",
                            "usage: make_particle_list --description FX.particle --texture PICTURE.png\n"
                            "                          [--texture-name NAME.png | --embed gzip|zlib] --output FX.plist\n"
                            "  writes the particle property list of the description, its texture named or embedded\n",
                            {"--description", "--texture", "--texture-name", "--embed", "--output"});
    if (!line.read(argc, argv)) return line.exitStatus();
    if (!line.operands().empty()) return line.refuse("unexpected argument " + line.operands().front());
    const std::string description = line.value("--description"), texture = line.value("--texture"),
                      textureName = line.value("--texture-name"), embed = line.value("--embed"),
                      output = line.value("--output");
    if (description.empty() || texture.empty() || output.empty()) {
        return line.refuse("--description, --texture and --output are required");
    }
    if (textureName.empty() == embed.empty()) return line.refuse("give either --texture-name or --embed");

    engine::ValueMap properties = readDescription(description);
    if (!textureName.empty()) {
        properties["textureFileName"] = engine::Value(textureName);
    } else if (embed == "gzip" || embed == "zlib") {
        properties["textureImageData"] =
            engine::Value(base64(compress(readFile(texture), embed == "gzip" ? 31 : 15)));
    } else {
        fail("--embed takes gzip or zlib");
    }

    std::string xml;
    if (!engine::PropertyList::writeXml(properties, &xml)) fail("the description has no property-list form");
    std::FILE* file = std::fopen(output.c_str(), "wb");
    if (!file || std::fwrite(xml.data(), 1, xml.size(), file) != xml.size() || std::fclose(file) != 0) {
        fail("cannot write " + output);
    }
    return 0;
}
