// Packs PNG images into one sprite-sheet texture and writes the property list
// that the sprite-frame cache reads.
//
//   pack_sprite_sheet --format N --png OUT.png --plist OUT.plist
//                     [--prefix P] [--alias IMAGE=NAME]... [--mesh IMAGE]
//                     [--max-width W] INPUT.png...
//
// Every input becomes one frame named P + its file name (for example
// "f2/ball.png"). Transparent borders are trimmed; the frame records where
// the trimmed picture sat in the original (offset and original size). Frames
// are placed on shelves, tallest first. With format 2 or 3, a picture taller
// than wide is stored turned 90 degrees clockwise. Format 3 also writes the
// given aliases and, for each --mesh image (never stored turned), an
// octagon mesh around its trimmed picture. The metadata names the texture by
// the file name of OUT.png.

#include "ToolArguments.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pixels left free between neighbouring pictures and along all four edges of the sheet, so a
// sampler that blends across a frame's border meets transparent pixels.
constexpr int kPadding = 2;
// Bounds each side of an input picture, the --max-width value and the height of the finished
// sheet.
constexpr int kMaxSide = 8192;

// Filled in stages: readPicture sets source, size and pixels, trim the box, main the name, flags
// and aliases, and pack the position. Later stages rely on the earlier ones; the stored size, for
// instance, means nothing before trim has run.
struct Picture {
    std::string name; // frame name
    std::string source;
    int width = 0; // original size
    int height = 0;
    // Four bytes per pixel, rows from top to bottom with no gap between them.
    std::vector<uint8_t> rgba;
    // Trimmed box in the original, y down.
    int left = 0;
    int top = 0;
    int trimWidth = 0;
    int trimHeight = 0;
    // Placement in the sheet (of the stored, possibly turned, box).
    int x = 0;
    int y = 0;
    // Affects only how the pixels lie in the sheet: trimWidth and trimHeight stay upright. A
    // trimmed box of 10 x 30 stored turned takes 30 x 10 in the sheet.
    bool rotated = false;
    bool mesh = false;
    std::vector<std::string> aliases;

    int storedWidth() const { return rotated ? trimHeight : trimWidth; }
    int storedHeight() const { return rotated ? trimWidth : trimHeight; }
    // Takes coordinates of the original picture, not of the trimmed box, and does no bounds check.
    const uint8_t* pixel(int px, int py) const { return &rgba[(static_cast<size_t>(py) * width + px) * 4]; }
};

// Ends the whole process, so callers carry on after a check without an error path of their own.
[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "pack_sprite_sheet: %s\n", message.c_str());
    std::exit(1);
}

// Splits at the last '/': "art/ball.png" gives "ball.png", and a path without a slash comes back
// whole.
std::string baseName(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Uses libpng's simplified interface in two steps: the first reads the header, which gives the
// size, and the second decodes the pixels into our buffer.
Picture readPicture(const std::string& path) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng refuses an image structure whose version field is not set, and expects the other
    // fields to start at zero.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) {
        fail("cannot read " + path + ": " + image.message);
    }
    // The size is checked between the two steps, before a buffer of that size is allocated.
    if (image.width == 0 || image.height == 0 || image.width > kMaxSide || image.height > kMaxSide) {
        // An image that was begun but not finished still holds libpng's read state, which has to
        // be released by hand.
        png_image_free(&image);
        fail(path + " has an unsupported size");
    }
    // Makes libpng convert palette, grey and 16-bit images to 8-bit RGBA. It must be set before
    // PNG_IMAGE_SIZE, which computes the buffer size from the format.
    image.format = PNG_FORMAT_RGBA;
    Picture picture;
    picture.source = path;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, the layout that pixel() assumes.
    if (!png_image_finish_read(&image, nullptr, picture.rgba.data(), 0, nullptr)) {
        fail("cannot decode " + path + ": " + image.message);
    }
    return picture;
}

// The smallest box holding every pixel that is not fully transparent; a
// wholly transparent picture keeps one pixel.
void trim(Picture& p) {
    // The minimums start past the far edge and the maximums at -1, so the first visible pixel sets
    // all four; a maximum still at -1 after the loops means there was none.
    int minX = p.width, minY = p.height, maxX = -1, maxY = -1;
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            if (p.pixel(x, y)[3] != 0) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
        }
    }
    if (maxX < 0) {
        minX = minY = maxX = maxY = 0;
    }
    p.left = minX;
    p.top = minY;
    // Both bounds are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
    p.trimWidth = maxX - minX + 1;
    p.trimHeight = maxY - minY + 1;
}

// Shelf packing: pictures sorted by stored height, placed left to right on
// shelves no wider than maxWidth. Returns the sheet size.
void pack(std::vector<Picture*>& order, int maxWidth, int* sheetWidth, int* sheetHeight) {
    // Sorts pointers, so the pictures themselves stay in input order for the property list. The
    // sort is stable, which keeps pictures of equal height in input order too. The rotated flags
    // must be final by now, since storedHeight depends on them.
    std::stable_sort(order.begin(), order.end(), [](const Picture* a, const Picture* b) {
        return a->storedHeight() > b->storedHeight();
    });
    // x and y are where the next picture goes; both already include the padding before it.
    int x = kPadding, y = kPadding, shelfHeight = 0, usedWidth = 0;
    for (Picture* p : order) {
        // Catches a picture too wide even for an empty shelf, which the wrap below could not help.
        // With a maxWidth of 256 the widest that fits is 252.
        if (p->storedWidth() + 2 * kPadding > maxWidth) {
            fail(p->source + " is wider than the sheet");
        }
        // With a maxWidth of 256 and pictures 100 wide, the first two land at x = 2 and x = 104.
        // The third would need 206 + 100 + 2 = 308, so it starts a new shelf.
        if (x + p->storedWidth() + kPadding > maxWidth) {
            x = kPadding;
            y += shelfHeight + kPadding;
            shelfHeight = 0;
        }
        p->x = x;
        p->y = y;
        x += p->storedWidth() + kPadding;
        shelfHeight = std::max(shelfHeight, p->storedHeight());
        // x already counts the padding to the right of the picture, so the sheet becomes only as
        // wide as its fullest shelf and may stay below maxWidth.
        usedWidth = std::max(usedWidth, x);
    }
    *sheetWidth = usedWidth;
    *sheetHeight = y + shelfHeight + kPadding;
    // Only the height needs a check here, as the wrap keeps the width within maxWidth, which main
    // limits.
    if (*sheetHeight > kMaxSide) {
        fail("the pictures do not fit one sheet");
    }
}

// Copies the trimmed box pixel by pixel without blending. For a turned box 2 wide and 3 high,
// upright (0, 0) goes to (2, 0) and upright (0, 2) to (0, 0), so the left column becomes the top
// row.
void blit(const Picture& p, std::vector<uint8_t>& sheet, int sheetWidth) {
    for (int ty = 0; ty < p.trimHeight; ++ty) {
        for (int tx = 0; tx < p.trimWidth; ++tx) {
            // Turned clockwise: upright (tx, ty) is stored at (trimHeight - 1 - ty, tx).
            const int sx = p.rotated ? p.trimHeight - 1 - ty : tx;
            const int sy = p.rotated ? tx : ty;
            const uint8_t* from = p.pixel(p.left + tx, p.top + ty);
            uint8_t* to = &sheet[(static_cast<size_t>(p.y + sy) * sheetWidth + (p.x + sx)) * 4];
            std::memcpy(to, from, 4);
        }
    }
}

void writePng(const std::string& path, const std::vector<uint8_t>& rgba, int width, int height) {
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGBA;
    // The first 0 turns off conversion to 8 bits, as the data is 8-bit already; the second states
    // that the rows are tightly packed.
    if (!png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr)) {
        fail("cannot write " + path + ": " + image.message);
    }
}

// --- property list --------------------------------------------------------

std::string escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Quotes need no escape because the text only ever goes between tags, not into attributes.
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Default stream formatting drops a needless fraction: 12.0 becomes "12" and -3.5 stays "-3.5".
// Its six significant digits suffice for the halves and sizes up to 8192 written here.
std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// Builds indented XML in memory. It does not check the structure: callers must follow each key
// with one value and match each open with a close.
class PlistWriter {
public:
    void key(const std::string& k) { line("<key>" + escape(k) + "</key>"); }
    void string(const std::string& v) { line("<string>" + escape(v) + "</string>"); }
    void integer(long v) { line("<integer>" + std::to_string(v) + "</integer>"); }
    void real(double v) { line("<real>" + number(v) + "</real>"); }
    void boolean(bool v) { line(v ? "<true/>" : "<false/>"); }
    void open(const char* tag) {
        line(std::string("<") + tag + ">");
        ++_depth;
    }
    // The depth drops before the line is written, so the closing tag lines up with its opening
    // tag.
    void close(const char* tag) {
        --_depth;
        line(std::string("</") + tag + ">");
    }
    std::string text() const { return _out; }

private:
    // The depth is cast to an unsigned type, so it must not go below zero; a close without an open
    // would ask for an enormous indent.
    void line(const std::string& s) {
        _out.append(static_cast<size_t>(_depth) * 2, ' ');
        _out += s;
        _out += '\n';
    }
    std::string _out;
    int _depth = 0;
};

std::string pointString(double x, double y) {
    return "{" + number(x) + "," + number(y) + "}";
}

// Gives the nested form, for example "{{2,2},{30,40}}" for position 2,2 and size 30 x 40.
std::string rectString(double x, double y, double w, double h) {
    return "{" + pointString(x, y) + "," + pointString(w, h) + "}";
}

// Displacement of the trimmed picture's centre from the original's centre,
// y upward.
double offsetX(const Picture& p) {
    // For a width of 100, left 10 and trimWidth 60, the trimmed centre is at 40 and the original's
    // at 50, giving -10. Dividing by 2.0 keeps the halves of odd sizes.
    return p.left + p.trimWidth / 2.0 - p.width / 2.0;
}
// The operands are swapped against offsetX to turn y upward: with height 100, top 10 and
// trimHeight 60 the result is 50 - 40 = 10, as the picture sits above the centre.
double offsetY(const Picture& p) {
    return p.height / 2.0 - (p.top + p.trimHeight / 2.0);
}

// Eight corners around the trimmed picture, in the original's pixels (y
// down), with the matching sheet pixels; a fan of six triangles.
void writeMesh(PlistWriter& w, const Picture& p) {
    const int l = p.left, t = p.top, r = p.left + p.trimWidth, b = p.top + p.trimHeight;
    // How far each corner is cut along both of its sides. A box of 100 x 100 gives 29, leaving
    // straight edges of 42 and slanted ones of about 41.
    const int c = static_cast<int>(std::lround(std::min(p.trimWidth, p.trimHeight) * 0.29));
    const int corners[8][2] = {{l + c, t}, {r - c, t}, {r, t + c}, {r, b - c},
                               {r - c, b}, {l + c, b}, {l, b - c}, {l, t + c}};
    std::string vertices, uv, triangles;
    for (int i = 0; i < 8; ++i) {
        const std::string sep = i ? " " : "";
        vertices += sep + std::to_string(corners[i][0]) + " " + std::to_string(corners[i][1]);
        // Only shifts from the original to the sheet and does not turn anything, which is right
        // because main never marks a mesh picture as rotated.
        uv += sep + std::to_string(p.x + corners[i][0] - l) + " " + std::to_string(p.y + corners[i][1] - t);
    }
    // Gives "0 1 2", "0 2 3" and so on to "0 6 7". A fan from corner 0 covers the shape because an
    // octagon of this kind is convex.
    for (int i = 1; i < 7; ++i) {
        triangles += (i > 1 ? " " : "") + std::string("0 ") + std::to_string(i) + " " + std::to_string(i + 1);
    }
    w.key("vertices");
    w.string(vertices);
    w.key("verticesUV");
    w.string(uv);
    w.key("triangles");
    w.string(triangles);
}

void writeFrame(PlistWriter& w, const Picture& p, int format) {
    w.key(p.name);
    w.open("dict");
    switch (format) {
    case 0:
        w.key("x");
        w.integer(p.x);
        w.key("y");
        w.integer(p.y);
        w.key("width");
        w.integer(p.trimWidth);
        w.key("height");
        w.integer(p.trimHeight);
        w.key("offsetX");
        w.real(offsetX(p));
        w.key("offsetY");
        w.real(offsetY(p));
        w.key("originalWidth");
        w.integer(p.width);
        w.key("originalHeight");
        w.integer(p.height);
        break;
    case 1:
    case 2:
        w.key("frame");
        // The position is that in the sheet but the size is the upright one. For a turned picture
        // the area taken in the sheet is trimHeight by trimWidth, so a reader must apply the
        // rotated flag.
        w.string(rectString(p.x, p.y, p.trimWidth, p.trimHeight));
        w.key("offset");
        w.string(pointString(offsetX(p), offsetY(p)));
        // Format 1 has no such key, and main turns no pictures for it.
        if (format == 2) {
            w.key("rotated");
            w.boolean(p.rotated);
        }
        w.key("sourceSize");
        w.string(pointString(p.width, p.height));
        break;
    // Format 3, as main admits nothing beyond 0 to 3.
    default:
        // The array is written even when the picture has no aliases.
        w.key("aliases");
        w.open("array");
        for (const std::string& alias : p.aliases) {
            w.string(alias);
        }
        w.close("array");
        w.key("spriteOffset");
        w.string(pointString(offsetX(p), offsetY(p)));
        w.key("spriteSize");
        w.string(pointString(p.trimWidth, p.trimHeight));
        w.key("spriteSourceSize");
        w.string(pointString(p.width, p.height));
        w.key("textureRect");
        w.string(rectString(p.x, p.y, p.trimWidth, p.trimHeight));
        w.key("textureRotated");
        w.boolean(p.rotated);
        if (p.mesh) {
            writeMesh(w, p);
        }
        break;
    }
    w.close("dict");
}

std::string plist(const std::vector<Picture>& pictures, int format, int sheetWidth, int sheetHeight,
                  const std::string& textureName) {
    PlistWriter w;
    w.open("dict");
    w.key("frames");
    w.open("dict");
    for (const Picture& p : pictures) {
        writeFrame(w, p, format);
    }
    w.close("dict");
    w.key("metadata");
    w.open("dict");
    w.key("format");
    w.integer(format);
    w.key("size");
    w.string(pointString(sheetWidth, sheetHeight));
    w.key("textureFileName");
    w.string(textureName);
    w.close("dict");
    w.close("dict");
    // The header and the plist element are added outside the writer, so the outermost dict starts
    // without an indent.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<plist version=\"1.0\">\n" +
           w.text() + "</plist>\n";
}

void writeText(const std::string& path, const std::string& text) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // fclose is checked as well, since buffered data may reach the disk, and fail to, only then.
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0) {
        fail("cannot write " + path);
    }
}

} // namespace

int main(int argc, char** argv) {
    // Stays outside the accepted range, so leaving out --format is reported by the check below.
    int format = -1;
    int maxWidth = 256;
    std::string pngPath, plistPath, prefix;
    // A multimap, because one image may be given several aliases.
    std::multimap<std::string, std::string> aliases;
    std::set<std::string> meshes;

    tools::CommandLine line("pack_sprite_sheet",
                            "usage: pack_sprite_sheet --format N --png OUT.png --plist OUT.plist\n"
                            "                         [--prefix P] [--alias IMAGE=NAME]... [--mesh IMAGE]...\n"
                            "                         [--max-width W] INPUT.png...\n"
                            "  packs the inputs into one sheet (format 0 to 3) and writes its property list\n",
                            {"--format", "--png", "--plist", "--prefix", "--max-width", "--alias", "--mesh"});
    if (!line.read(argc, argv)) return line.exitStatus();
    for (const tools::CommandLine::Item& item : line.items()) {
        const std::string& v = item.value;
        if (item.option == "--format") {
            format = std::atoi(v.c_str());
        } else if (item.option == "--png") {
            pngPath = v;
        } else if (item.option == "--plist") {
            plistPath = v;
        } else if (item.option == "--prefix") {
            prefix = v;
        } else if (item.option == "--max-width") {
            // Text that is no number turns into 0, which the range check below rejects.
            maxWidth = std::atoi(v.c_str());
        } else if (item.option == "--alias") {
            // Splits at the first '=', so the alias may contain one but the image name may not.
            const size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == v.size()) fail("--alias wants IMAGE=NAME");
            aliases.emplace(v.substr(0, eq), v.substr(eq + 1));
        } else if (item.option == "--mesh") {
            meshes.insert(v);
        }
    }
    const std::vector<std::string>& inputs = line.operands();
    if (format < 0 || format > 3) fail("--format must be 0, 1, 2 or 3");
    if (pngPath.empty() || plistPath.empty()) fail("--png and --plist are required");
    if (inputs.empty()) fail("no input images");
    if (maxWidth < 16 || maxWidth > kMaxSide) fail("--max-width must lie between 16 and 8192");

    std::vector<Picture> pictures;
    pictures.reserve(inputs.size());
    for (const std::string& input : inputs) {
        Picture p = readPicture(input);
        // --alias and --mesh are matched against this bare file name, without directory or prefix.
        const std::string image = baseName(input);
        p.name = prefix + image;
        trim(p);
        p.mesh = format == 3 && meshes.count(image) > 0;
        // Needs the trimmed size, so trim must come first. A trimmed picture of 20 x 50 is turned,
        // while a square one stays upright.
        p.rotated = (format == 2 || format == 3) && !p.mesh && p.trimHeight > p.trimWidth;
        for (auto range = aliases.equal_range(image); range.first != range.second; ++range.first) {
            p.aliases.push_back(prefix + range.first->second);
        }
        pictures.push_back(std::move(p));
    }

    // pack writes the positions through these pointers, so the vector must not grow or be
    // reordered from here on.
    std::vector<Picture*> order;
    for (Picture& p : pictures)
        order.push_back(&p);
    int sheetWidth = 0, sheetHeight = 0;
    pack(order, maxWidth, &sheetWidth, &sheetHeight);

    // Zero bytes are transparent pixels, which is what the padding and the unused parts of the
    // shelves keep.
    std::vector<uint8_t> sheet(static_cast<size_t>(sheetWidth) * sheetHeight * 4, 0);
    for (const Picture& p : pictures)
        blit(p, sheet, sheetWidth);
    writePng(pngPath, sheet, sheetWidth, sheetHeight);
    writeText(plistPath, plist(pictures, format, sheetWidth, sheetHeight, baseName(pngPath)));
    return 0;
}
