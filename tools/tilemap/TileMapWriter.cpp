/*
 * Turns in-memory maps and tilesets into XML text, draws tileset pictures to match them, and
 * builds a sample level. writeMap goes through tilesets, layers and object groups in that order
 * and passes each layer's gids to writeData, whose base64 forms run through littleEndianGids,
 * optionally compress, and then base64. Pictures take a separate path: quarterColour picks each
 * pixel, drawTileset lays out the grid and writePng stores the result. levelLikeMap only fills a
 * Map, so its caller still has to pass that to writeMap. Nothing is random or remembered between
 * calls, so equal arguments give equal maps and pictures.
 */
#include "tools/tilemap/TileMapWriter.h"
#include "tools/ToolFiles.h"

#include "engine/foundation/Base64.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace tilemapwriter {

namespace {

// Covers what would end or break a double-quoted attribute; an apostrophe passes through because
// the attributes here use double quotes. Text is taken as raw, so input that is already escaped
// gets escaped again: "&lt;" comes out as "&amp;lt;".
std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// Each pair brings its own leading space, so this can follow directly after an element's last
// attribute. Only values are escaped; names must already be valid XML names and must not repeat
// one the caller has written, such as a layer's width.
void writeAttributes(std::ostringstream& out, const Attributes& attributes) {
    for (const auto& [name, value] : attributes) {
        out << ' ' << name << "=\"" << escape(value) << '"';
    }
}

// An empty list writes nothing at all, not even the wrapper element. Property names are attribute
// values here, so they are escaped too, unlike the names in writeAttributes.
void writeProperties(std::ostringstream& out, const Attributes& properties, const std::string& indent) {
    if (properties.empty()) {
        return;
    }
    out << indent << "<properties>\n";
    for (const auto& [name, value] : properties) {
        out << indent << " <property name=\"" << escape(name) << "\" value=\"" << escape(value) << "\"/>\n";
    }
    out << indent << "</properties>\n";
}

// Shared by embedded and external tilesets, which differ only in the indent. The closing tag is
// left to the caller, and tile ids go out as stored, without firstGid added.
void writeTilesetBody(std::ostringstream& out, const Tileset& tileset, const std::string& indent) {
    if (tileset.hasTileOffset) {
        out << indent << "<tileoffset x=\"" << tileset.tileOffsetX << "\" y=\"" << tileset.tileOffsetY << "\"/>\n";
    }
    out << indent << "<image source=\"" << escape(tileset.image) << "\" width=\"" << tileset.imageWidth
        << "\" height=\"" << tileset.imageHeight << "\"/>\n";
    for (const TileProperties& tile : tileset.tiles) {
        out << indent << "<tile id=\"" << tile.id << "\">\n";
        writeProperties(out, tile.properties, indent + " ");
        out << indent << "</tile>\n";
    }
}

// Leaves the element open for writeTilesetBody. An external tileset file passes false, because the
// first gid belongs to the map that refers to the file.
void writeTilesetOpen(std::ostringstream& out, const Tileset& tileset, bool withFirstGid) {
    out << "<tileset";
    if (withFirstGid) {
        out << " firstgid=\"" << tileset.firstGid << '"';
    }
    out << " name=\"" << escape(tileset.name) << "\" tilewidth=\"" << tileset.tileWidth << "\" tileheight=\""
        << tileset.tileHeight << '"';
    if (tileset.spacing) {
        out << " spacing=\"" << tileset.spacing << '"';
    }
    if (tileset.margin) {
        out << " margin=\"" << tileset.margin << '"';
    }
    out << ">\n";
}

// Scrambles a number with shifts and wrapping unsigned multiplications, giving the same result on
// every platform. Each step can be undone (both multipliers are odd), so two inputs never collide,
// and 0 stays 0; the hills in levelLikeMap are affected by that.
uint32_t mix(uint32_t x) {
    x ^= x >> 16;
    x *= 0x7feb352dU;
    x ^= x >> 15;
    x *= 0x846ca68bU;
    x ^= x >> 16;
    return x;
}

} // namespace

const std::vector<Encoding>& allEncodings() {
    // Built on the first call and then shared by reference. A new encoding has to be added here by
    // hand, as well as to encodingName and writeData.
    static const std::vector<Encoding> all = {Encoding::Xml, Encoding::Csv, Encoding::Base64, Encoding::Base64Zlib,
                                              Encoding::Base64Gzip};
    return all;
}

const char* encodingName(Encoding encoding) {
    switch (encoding) {
    case Encoding::Xml: return "xml";
    case Encoding::Csv: return "csv";
    case Encoding::Base64: return "base64";
    case Encoding::Base64Zlib: return "base64-zlib";
    case Encoding::Base64Gzip: return "base64-gzip";
    }
    // Reached only by a value outside the enumerators. Without a default label the compiler can
    // still warn when a new enumerator has no case.
    return "?";
}

std::string base64(const std::vector<uint8_t>& bytes) {
    // Every started group of three bytes takes four characters, plus one spare that pop_back
    // removes again. Four bytes give (4 + 2) / 3 * 4 + 1 = 9, so 8 characters remain; empty input
    // ends as an empty string.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    engine::base64Encode(bytes.data(), static_cast<unsigned int>(bytes.size()), &out[0]);
    out.pop_back();
    return out;
}

std::vector<uint8_t> littleEndianGids(const std::vector<uint32_t>& gids) {
    std::vector<uint8_t> bytes;
    bytes.reserve(gids.size() * 4);
    for (uint32_t gid : gids) {
        // Shifting instead of copying memory puts the lowest byte first whatever the host's byte
        // order: 0x80000001 becomes 01 00 00 80.
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(gid >> shift));
        }
    }
    return bytes;
}

std::vector<uint8_t> compress(const std::vector<uint8_t>& bytes, bool gzip) {
    z_stream stream{};
    // Window bits of 15 give a zlib wrapper; adding 16 tells zlib to write a gzip header and
    // trailer instead.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream because the bound depends on its settings. With
    // room for the worst case, a single deflate call with Z_FINISH can take the whole input.
    std::vector<uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())) + 32);
    // zlib declares next_in without const by default, but deflate only reads from it.
    stream.next_in = const_cast<uint8_t*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // Cuts the buffer down from its upper bound to the bytes really produced.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// The indentation is fixed to fit inside the layer element that writeMap opens. In the Xml and Csv
// forms gids are unsigned decimals, so a gid with its top bit set shows as a large number:
// 0x80000001 is 2147483649.
std::string writeData(const std::vector<uint32_t>& gids, Encoding encoding) {
    std::ostringstream out;
    switch (encoding) {
    case Encoding::Xml:
        out << "  <data>\n";
        for (uint32_t gid : gids) {
            out << "   <tile gid=\"" << gid << "\"/>\n";
        }
        out << "  </data>\n";
        break;
    case Encoding::Csv:
        out << "  <data encoding=\"csv\">\n";
        for (size_t i = 0; i < gids.size(); ++i) {
            // A comma follows every gid but the last. Lines break after 16 gids whatever the
            // layer's width, so 20 gids give one line of 16, ending in a comma, and one of 4.
            out << gids[i] << (i + 1 < gids.size() ? "," : "");
            if ((i + 1) % 16 == 0) {
                out << '\n';
            }
        }
        out << "\n  </data>\n";
        break;
    case Encoding::Base64:
        out << "  <data encoding=\"base64\">\n   " << base64(littleEndianGids(gids)) << "\n  </data>\n";
        break;
    // Compression works on the raw little-endian bytes and base64 comes last, so a reader has to
    // undo them in the opposite order.
    case Encoding::Base64Zlib:
    case Encoding::Base64Gzip:
        out << "  <data encoding=\"base64\" compression=\""
            << (encoding == Encoding::Base64Gzip ? "gzip" : "zlib") << "\">\n   "
            << base64(compress(littleEndianGids(gids), encoding == Encoding::Base64Gzip)) << "\n  </data>\n";
        break;
    }
    return out.str();
}

// Uses neither firstGid nor externalSource; both are written by the map that points at this file.
std::string writeTilesetFile(const Tileset& tileset) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    writeTilesetOpen(out, tileset, false);
    writeTilesetBody(out, tileset, " ");
    out << "</tileset>\n";
    return out.str();
}

// The caller keeps each layer's gids in step with its width and height, since both are written as
// given. Orientation and the stagger values go out unescaped, so they must be plain words.
std::string writeMap(const Map& map) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<map version=\"1.0\" orientation=\"" << map.orientation << '"';
    if (!map.staggerAxis.empty()) {
        out << " staggeraxis=\"" << map.staggerAxis << '"';
    }
    if (!map.staggerIndex.empty()) {
        out << " staggerindex=\"" << map.staggerIndex << '"';
    }
    if (map.hexSideLength) {
        out << " hexsidelength=\"" << map.hexSideLength << '"';
    }
    out << " width=\"" << map.width << "\" height=\"" << map.height << "\" tilewidth=\"" << map.tileWidth
        << "\" tileheight=\"" << map.tileHeight << "\">\n";
    writeProperties(out, map.properties, " ");
    for (const Tileset& tileset : map.tilesets) {
        // This space indents both forms of the tileset element; the embedded form's closing tag
        // below brings its own.
        out << ' ';
        // Only the reference is written here, so the image and tiles of an external tileset reach
        // disk only if the caller also saves the text from writeTilesetFile.
        if (!tileset.externalSource.empty()) {
            out << "<tileset firstgid=\"" << tileset.firstGid << "\" source=\"" << escape(tileset.externalSource)
                << "\"/>\n";
            continue;
        }
        writeTilesetOpen(out, tileset, true);
        writeTilesetBody(out, tileset, "  ");
        out << " </tileset>\n";
    }
    for (const Layer& layer : map.layers) {
        out << " <layer name=\"" << escape(layer.name) << "\" width=\"" << layer.width << "\" height=\""
            << layer.height << '"';
        writeAttributes(out, layer.extraAttributes);
        out << ">\n";
        writeProperties(out, layer.properties, "  ");
        out << writeData(layer.gids, layer.encoding);
        out << " </layer>\n";
    }
    for (const ObjectGroup& group : map.groups) {
        out << " <objectgroup name=\"" << escape(group.name) << '"';
        writeAttributes(out, group.extraAttributes);
        out << ">\n";
        writeProperties(out, group.properties, "  ");
        for (const Object& object : group.objects) {
            out << "  <object";
            writeAttributes(out, object.attributes);
            out << ">\n";
            writeProperties(out, object.properties, "   ");
            // The three shapes are tested independently, so an object with several set gets
            // several child elements. Point lists are not escaped and must hold only coordinates.
            if (object.ellipse) {
                out << "   <ellipse/>\n";
            }
            if (!object.polygon.empty()) {
                out << "   <polygon points=\"" << object.polygon << "\"/>\n";
            }
            if (!object.polyline.empty()) {
                out << "   <polyline points=\"" << object.polyline << "\"/>\n";
            }
            out << "  </object>\n";
        }
        out << " </objectgroup>\n";
    }
    out << "</map>\n";
    return out.str();
}

// ---------------------------------------------------------------------------
// Pictures

uint32_t tileColour(int index) {
    // Opaque, and far enough from black and from one another to tell apart.
    const uint32_t h = mix(static_cast<uint32_t>(index) * 2654435761U + 17U);
    // Each channel takes seven bits from a different byte of the hash, which keeps it between 64
    // and 191.
    const uint32_t r = 64 + (h & 0x7F), g = 64 + ((h >> 8) & 0x7F), b = 64 + ((h >> 16) & 0x7F);
    return (r << 24) | (g << 16) | (b << 8) | 0xFF;
}

// The marks alternate with the index: even tiles have white and red on top, odd ones near-black
// and blue. Neighbours in a row therefore differ, while with 8 columns tiles 0 and 8, one above
// the other, share the same marks. Both bottom quarters fall to the default.
uint32_t quarterColour(int index, Quarter quarter) {
    switch (quarter) {
    case Quarter::TopLeft: return (index % 2 == 0) ? 0xFFFFFFFFU : 0x101010FFU;
    case Quarter::TopRight: return (index % 2 == 0) ? 0xFF2020FFU : 0x2020FFFFU;
    default: return tileColour(index);
    }
}

Picture drawTileset(int columns, int rows, int tileWidth, int tileHeight, int spacing, int margin) {
    Picture picture;
    // The margin counts on both sides but spacing only between tiles: 4 columns of 32 pixels with
    // spacing 2 and margin 1 give 2 + 128 + 6 = 136.
    picture.width = margin * 2 + columns * tileWidth + (columns - 1) * spacing;
    picture.height = margin * 2 + rows * tileHeight + (rows - 1) * spacing;
    // Zero bytes are transparent, and the loops below touch only tile pixels, so margin and
    // spacing stay that way.
    picture.rgba.assign(static_cast<size_t>(picture.width) * picture.height * 4, 0);
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            const int x0 = margin + column * (tileWidth + spacing);
            const int y0 = margin + row * (tileHeight + spacing);
            for (int y = 0; y < tileHeight; ++y) {
                for (int x = 0; x < tileWidth; ++x) {
                    // Integer halves give the odd pixel to the right and bottom: a tile 5 wide has
                    // 2 pixels on the left and 3 on the right.
                    const bool left = x < tileWidth / 2;
                    const bool top = y < tileHeight / 2;
                    const Quarter quarter = top ? (left ? Quarter::TopLeft : Quarter::TopRight)
                                                : (left ? Quarter::BottomLeft : Quarter::BottomRight);
                    const uint32_t c = quarterColour(index, quarter);
                    uint8_t* p = &picture.rgba[(static_cast<size_t>(y0 + y) * picture.width + (x0 + x)) * 4];
                    // Taken apart by shifts, so the bytes land in R, G, B, A order on any host.
                    p[0] = static_cast<uint8_t>(c >> 24);
                    p[1] = static_cast<uint8_t>(c >> 16);
                    p[2] = static_cast<uint8_t>(c >> 8);
                    p[3] = static_cast<uint8_t>(c);
                }
            }
        }
    }
    return picture;
}

Picture drawTileset(const Tileset& tileset) {
    const int stepX = tileset.tileWidth + tileset.spacing;
    const int stepY = tileset.tileHeight + tileset.spacing;
    // Reverses the size formula of the other drawTileset. The last tile has no spacing after it,
    // so one is added back before dividing: (136 - 2 + 2) / 34 = 4. A width of 140 also gives 4,
    // as a partial tile is dropped. A step of 0 gives no columns instead of a division by zero.
    const int columns = stepX > 0 ? (tileset.imageWidth - tileset.margin * 2 + tileset.spacing) / stepX : 0;
    const int rows = stepY > 0 ? (tileset.imageHeight - tileset.margin * 2 + tileset.spacing) / stepY : 0;
    Picture picture = drawTileset(columns, rows, tileset.tileWidth, tileset.tileHeight, tileset.spacing,
                                  tileset.margin);
    // Keep the size the map announces, even where tiles do not fill it.
    Picture sized;
    sized.width = tileset.imageWidth;
    sized.height = tileset.imageHeight;
    sized.rgba.assign(static_cast<size_t>(sized.width) * sized.height * 4, 0);
    // The two pictures may differ in width, so each offset uses its own picture's width and only
    // the common area is copied. With 136 drawn pixels in a 140-pixel image, the last 4 columns
    // stay transparent.
    for (int y = 0; y < std::min(sized.height, picture.height); ++y) {
        for (int x = 0; x < std::min(sized.width, picture.width); ++x) {
            for (int c = 0; c < 4; ++c) {
                sized.rgba[(static_cast<size_t>(y) * sized.width + x) * 4 + c] =
                    picture.rgba[(static_cast<size_t>(y) * picture.width + x) * 4 + c];
            }
        }
    }
    return sized;
}

bool writePng(const std::string& path, const Picture& picture) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) {
        return false;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // With no handlers given, libpng reports an error by jumping back to this setjmp, which then
    // returns nonzero and enters the cleanup. The null checks must come first because png_jmpbuf
    // needs a valid png. The variables used in the cleanup are set before setjmp and not changed
    // before a jump, so their values survive it.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    // 8 bits per channel with RGBA matches Picture's four bytes per pixel. The header has to be
    // set before png_write_info, and that has to run before any row.
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        png_write_row(png, &picture.rgba[static_cast<size_t>(y) * picture.width * 4]);
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at this point, so a failing fclose counts as a failed
    // write.
    return std::fclose(file) == 0;
}

bool writeTextFile(const std::string& path, const std::string& text) {
    bool written = false;
    {
        // Binary mode stops Windows from turning each newline into two characters.
        std::ofstream out(path, std::ios::binary);
        if (!out) return false;
        out << text;
        // Flushing before the test brings out errors that buffering would hide until the
        // destructor, where they would go unnoticed.
        written = static_cast<bool>(out.flush());
    }
    // The inner block has ended, so the stream is closed before the helper gets the path. A file
    // that could not be opened returned earlier and does not come here.
    if (!written) tools::removeCutOffFile(path);
    return written;
}

// ---------------------------------------------------------------------------
// A level

Object placedObject(const std::string& name, const std::string& type, int x, int y, int width, int height,
                    const Attributes& properties) {
    Object object;
    if (!name.empty()) {
        object.attributes.push_back({"name", name});
    }
    if (!type.empty()) {
        object.attributes.push_back({"type", type});
    }
    object.attributes.push_back({"x", std::to_string(x)});
    object.attributes.push_back({"y", std::to_string(y)});
    // One nonzero side is enough to write both; 0 by 0 leaves both out, which is how the polylines
    // and polygons of levelLikeMap are placed.
    if (width || height) {
        object.attributes.push_back({"width", std::to_string(width)});
        object.attributes.push_back({"height", std::to_string(height)});
    }
    object.properties = properties;
    return object;
}

// Tile choices come from the cell's position and mix, not from a random generator, so a given size
// reproduces the same level.
Map levelLikeMap(int width, int height, int tileSize, int layers, int objects, Encoding encoding,
                 const std::string& image) {
    Map map;
    map.width = width;
    map.height = height;
    map.tileWidth = tileSize;
    map.tileHeight = tileSize;

    Tileset tileset;
    tileset.name = "level";
    tileset.tileWidth = tileSize;
    tileset.tileHeight = tileSize;
    tileset.image = image;
    // An 8 by 8 sheet with the default firstGid of 1 covers gids 1 to 64.
    tileset.imageWidth = tileSize * 8;
    tileset.imageHeight = tileSize * 8;
    map.tilesets.push_back(tileset);

    const char* names[] = {"ground", "hills", "decoration"};
    for (int l = 0; l < layers; ++l) {
        Layer layer;
        // The table has three names; from the fourth layer on the name is built from the index, as
        // in "layer3".
        layer.name = l < 3 ? names[l] : "layer" + std::to_string(l);
        layer.width = width;
        layer.height = height;
        layer.encoding = encoding;
        layer.gids.assign(static_cast<size_t>(width) * height, 0);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t gid = 0;
                // Rows are stored from the top, but the terrain is described by height above the
                // bottom row, which is 0 here.
                const int fromBottom = height - 1 - y;
                if (l == 0) {
                    if (fromBottom < 3) {
                        // Gids 1 to 8, shifted by one tile per row: x = 7 with fromBottom = 2
                        // gives 1 + 9 % 8 = 2.
                        gid = 1 + static_cast<uint32_t>((x + fromBottom) % 8);
                    }
                } else if (l == 1) {
                    // Mounds with gaps between them.
                    const uint32_t mound = mix(static_cast<uint32_t>(x / 6));
                    // All six columns of x / 6 share one hash, so a mound is six tiles wide and 1
                    // to 4 high on top of the ground; a hill of 3 fills heights 3, 4 and 5. Hashes
                    // divisible by 3 leave a gap. Columns 0 to 5 hash to 0 and are therefore open,
                    // and the start position stands there.
                    const int hill = 1 + static_cast<int>(mound % 4);
                    if (mound % 3 != 0 && fromBottom >= 3 && fromBottom < hill + 3) {
                        gid = 9 + static_cast<uint32_t>(x % 8);
                    }
                } else {
                    // Odd pieces lying about just above the ground.
                    const uint32_t h = mix(static_cast<uint32_t>(x * 131 + y * 7 + l));
                    if (fromBottom >= 3 && fromBottom < 9 && h % 7 == 0) {
                        gid = 17 + h % 16;
                        // Some tiles flipped and turned.
                        gid |= (h >> 8) & 0xE0000000U;
                    }
                }
                layer.gids[static_cast<size_t>(y) * width + x] = gid;
            }
        }
        map.layers.push_back(layer);
    }

    // Object positions are pixels from the top, so heights above the floor are subtracted from
    // this.
    const int mapHeight = height * tileSize;
    auto at = [](const std::string& name, const std::string& type, int x, int y, int w, int h) {
        return placedObject(name, type, x, y, w, h);
    };

    ObjectGroup settings;
    settings.name = "mapProperties";
    settings.properties = {{"scale", "1.5"},        {"blockSize", "3,5"},  {"maxBlockSize", "10"},
                           {"slicePower", "2"},     {"joinPower", "1"},    {"balloonPower", "0"},
                           {"minimumSteps", "4"},   {"onboarding", "false"}};
    map.groups.push_back(settings);

    ObjectGroup level;
    level.name = "levelObjects";
    // Its top is five tiles above the bottom edge and it is two tiles tall, so it stands exactly
    // on the three ground rows. With 20 rows of 32 pixels it runs from 480 to 544, where the
    // ground begins.
    level.objects.push_back(at("startPosition", "", tileSize * 2, mapHeight - tileSize * 5, tileSize, tileSize * 2));
    level.objects.push_back(
        at("finishPosition", "", (width - 3) * tileSize, mapHeight - tileSize * 5, tileSize, tileSize * 2));
    map.groups.push_back(level);

    ObjectGroup input;
    input.name = "userInputObjects";
    {
        Object block = at("", "block", tileSize * 6, tileSize * 4, tileSize, tileSize);
        block.properties = {{"value", "3"}};
        Object weight = at("", "weight", tileSize * 8, tileSize * 4, tileSize, tileSize);
        weight.properties = {{"value", "-2"}};
        input.objects.push_back(block);
        input.objects.push_back(weight);
    }
    map.groups.push_back(input);

    ObjectGroup powers;
    powers.name = "powerUps";
    for (const char* type : {"slicePower", "joinPower", "balloonPower"}) {
        // The number of objects already added sets the column, giving 10, 12 and 14.
        powers.objects.push_back(at("", type, tileSize * (10 + static_cast<int>(powers.objects.size()) * 2),
                                    tileSize * 6, tileSize, tileSize));
    }
    map.groups.push_back(powers);

    ObjectGroup connectors;
    connectors.name = "connectors";
    {
        // Polyline points are relative to the object's own position, here the top of the ground;
        // tiles of 32 pixels make this line "0,0 128,0".
        Object simple = at("", "", tileSize * 20, mapHeight - tileSize * 3, 0, 0);
        simple.polyline = "0,0 " + std::to_string(tileSize * 4) + ",0";
        simple.properties = {{"ctype", "SIMPLE"}, {"distance", "4"}};
        Object beam = at("", "", tileSize * 40, mapHeight - tileSize * 3, 0, 0);
        beam.polyline = "0,0 " + std::to_string(tileSize * 6) + ",0";
        beam.properties = {{"ctype", "BEAM_BALANCE"}, {"left_weight", "2,b3"}, {"right_weight", "#5"},
                           {"question", "2+3=?"},     {"answer", "5"}};
        connectors.objects.push_back(simple);
        connectors.objects.push_back(beam);
    }
    map.groups.push_back(connectors);

    ObjectGroup collision;
    collision.name = "collision";
    // Covers the same three bottom rows that the ground layer fills, across the whole width.
    collision.objects.push_back(at("floor", "", 0, mapHeight - tileSize * 3, width * tileSize, tileSize * 3));
    {
        Object circle = at("rock", "circle", tileSize * 14, mapHeight - tileSize * 5, tileSize * 2, tileSize * 2);
        circle.ellipse = true;
        Object line = at("slope", "polyLine", tileSize * 30, mapHeight - tileSize * 6, 0, 0);
        // These points are fixed pixels and do not scale with tileSize, unlike the connector lines
        // above.
        line.polyline = "0,0 64,32 128,32";
        Object polygon = at("ramp", "", tileSize * 50, mapHeight - tileSize * 3, 0, 0);
        // y grows downwards, so -48 puts the ramp's far corner above the floor.
        polygon.polygon = "0,0 96,0 96,-48";
        collision.objects.push_back(circle);
        collision.objects.push_back(line);
        collision.objects.push_back(polygon);
    }
    map.groups.push_back(collision);

    // The word final is special only in certain class and function declarations, so it is a legal
    // variable name here.
    ObjectGroup final;
    final.name = "finalGameScreen";
    final.objects.push_back(at("lockScreen", "", 0, 0, tileSize, tileSize));
    map.groups.push_back(final);

    // The groups above hold 14 objects, so a request for 14 or fewer adds nothing and 20 adds 6.
    int total = 0;
    for (const ObjectGroup& group : map.groups) {
        total += static_cast<int>(group.objects.size());
    }
    // Index 2 is userInputObjects and depends on the order of the push_back calls above. The
    // reference is taken after the last of them, because growth of the vector would leave it
    // dangling.
    ObjectGroup& more = map.groups[2];
    for (int i = 0; total < objects; ++i, ++total) {
        // Fills rows of width tiles from row 4 downwards: with width 100, i = 205 lands in column
        // 5 of row 6. Values run from 1 to 9 and repeat.
        Object block = at("", "block", tileSize * (i % width), tileSize * (4 + i / width), tileSize, tileSize);
        block.properties = {{"value", std::to_string(1 + i % 9)}};
        more.objects.push_back(block);
    }
    return map;
}

} // namespace tilemapwriter
