/*
 * Turns line-based atlas text into heap-allocated pages and regions and ties each page to a host
 * texture. skAtlas_createFromFile loads the text through the read hook and hands it to
 * skAtlas_create, which runs an AtlasReader over it, then calls the texture hook page by page, and
 * last computes the regions' texture coordinates. The reader puts pages and regions into the atlas
 * as soon as they are made, so after a failure skAtlas_dispose can free the half-built result. The
 * hooks are one shared table without locking, so install them before the first atlas is created.
 */
#include "engine/skeleton/runtime/Atlas.h"

#include "engine/foundation/Log.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>

namespace {

// Largest page side the format accepts.
constexpr int kMaxPageSize = 16384;
// Filter and wrap codes are small numbers; anything else is a typing error.
constexpr int kMaxCode = 255;

// The default read hook. It finds the size by seeking to the end and allocates only when that is
// from 1 to maxLength, so an empty file gives null just as a missing one does.
char* readFromDisk(const char* path, size_t maxLength, size_t* length) {
    FILE* file = engine::fopenRegularFile(path);
    if (!file) {
        return nullptr;
    }
    char* buffer = nullptr;
    size_t size = 0;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        const long end = std::ftell(file);
        if (end > 0 && static_cast<unsigned long>(end) <= maxLength && std::fseek(file, 0, SEEK_SET) == 0) {
            size = static_cast<size_t>(end);
            buffer = static_cast<char*>(std::malloc(size));
            if (buffer && std::fread(buffer, 1, size, file) != size) {
                std::free(buffer);
                buffer = nullptr;
            }
        }
    }
    std::fclose(file);
    if (buffer) {
        *length = size;
    }
    return buffer;
}

// Reports success without touching the page: rendererObject stays null, and so skAtlas_dispose
// calls no disposal hook for it.
bool noTexture(skAtlasPage*, const char*) {
    return true;
}

void noDisposal(skAtlasPage*) {}

// A function-local static is built on first use, so the table is ready even when it is asked for
// while other global objects are being set up.
skHooks& hooks() {
    static skHooks installed{noTexture, noDisposal, readFromDisk};
    return installed;
}

std::string trim(const std::string& text) {
    // The carriage return is here for files with Windows line ends, since nextLine cuts at the
    // newline alone.
    const char* spaces = " \t\r";
    const size_t first = text.find_first_not_of(spaces);
    if (first == std::string::npos) {
        return std::string();
    }
    return text.substr(first, text.find_last_not_of(spaces) - first + 1);
}

// A whole decimal integer in [low, high].
bool parseInt(const std::string& word, int low, int high, int* out) {
    if (word.empty() || word.size() > 11) {
        return false;
    }
    size_t i = word[0] == '-' ? 1 : 0;
    if (i == word.size()) {
        return false;
    }
    long value = 0;
    for (; i < word.size(); ++i) {
        if (word[i] < '0' || word[i] > '9') {
            return false;
        }
        value = value * 10 + (word[i] - '0');
    }
    if (word[0] == '-') {
        value = -value;
    }
    if (value < low || value > high) {
        return false;
    }
    *out = static_cast<int>(value);
    return true;
}

// Exactly `count` integers in [low, high] separated by blanks.
bool parseInts(const std::string& text, int count, int low, int high, int* out) {
    size_t position = 0;
    for (int i = 0; i < count; ++i) {
        position = text.find_first_not_of(" \t", position);
        if (position == std::string::npos) {
            return false;
        }
        size_t end = text.find_first_of(" \t", position);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Numbers before a bad word have already been stored by then, so callers pass a scratch
        // array and copy from it after success.
        if (!parseInt(text.substr(position, end - position), low, high, &out[i])) {
            return false;
        }
        position = end;
    }
    return text.find_first_not_of(" \t", position) == std::string::npos;
}

// Keeps the open page and the open region as its state. A region is checked when the next page or
// region line, or the end of the text, closes it, because its properties may come in any order.
// The text is borrowed and must outlive the reader.
class AtlasReader {
public:
    AtlasReader(const char* text, size_t length) : _text(text), _length(length) {}

    // Fills the atlas; false with the reason in error().
    bool read(skAtlas* atlas) {
        std::string line;
        bool sawHeader = false;
        while (nextLine(&line)) {
            line = trim(line);
            if (line.empty() || line[0] == '#') {
                continue;
            }
            const size_t split = line.find_first_of(" \t");
            const std::string key = line.substr(0, split);
            const std::string rest = split == std::string::npos ? std::string() : trim(line.substr(split));
            if (!sawHeader) {
                if (key != "skeleton-atlas" || rest != "1") {
                    return fail("the first line must be \"skeleton-atlas 1\"");
                }
                sawHeader = true;
                continue;
            }
            if (!readLine(atlas, key, rest)) {
                return false;
            }
        }
        if (!sawHeader) {
            return fail("the first line must be \"skeleton-atlas 1\"");
        }
        // No further line closes the last region and page, so their checks run here.
        return finishRegion() && finishPage();
    }

    const std::string& error() const { return _error; }

private:
    bool nextLine(std::string* line) {
        if (_position >= _length) {
            return false;
        }
        const char* start = _text + _position;
        const void* newline = std::memchr(start, '\n', _length - _position);
        const size_t size = newline ? static_cast<size_t>(static_cast<const char*>(newline) - start)
                                    : _length - _position;
        line->assign(start, size);
        // Steps over the newline too. After a last line without one, the position ends up one past
        // the length, which is why the test above uses >=.
        _position += size + 1;
        ++_lineNumber;
        return true;
    }

    // Returns false so that callers can return its result directly. The number is that of the line
    // read last, so an error found while closing a region names the line that closed it, not the
    // region's own.
    bool fail(const std::string& why) {
        _error = "line " + std::to_string(_lineNumber) + ": " + why;
        return false;
    }

    bool readLine(skAtlas* atlas, const std::string& key, const std::string& rest) {
        if (key == "page") {
            // The region has to be closed before _page changes, since finishRegion measures it
            // against the current page.
            if (!finishRegion() || !finishPage()) {
                return false;
            }
            if (rest.empty() || engine::FileUtils::leavesResourceRoot(rest)) {
                return fail("the page file must be a relative name inside the atlas's folder");
            }
            auto* page = new skAtlasPage();
            page->atlas = atlas;
            page->name = rest;
            atlas->pages.push_back(page);
            _page = page;
            _pageHasSize = false;
            return true;
        }
        if (key == "region") {
            if (!finishRegion()) {
                return false;
            }
            if (!_page) {
                return fail("a region comes before any page");
            }
            if (rest.empty()) {
                return fail("a region needs a name");
            }
            // Names are unique over the whole atlas, not per page, because skAtlas_findRegion
            // looks a region up by name alone.
            if (!_regionNames.insert(rest).second) {
                return fail("the region \"" + rest + "\" is named twice");
            }
            auto* region = new skAtlasRegion();
            region->name = rest;
            region->page = _page;
            atlas->regions.push_back(region);
            _region = region;
            _regionHas = 0;
            return true;
        }
        // An open region takes every key but "page" and "region", so page properties must stand
        // before the page's first region; a "size" after it sets the region's size.
        if (_region) {
            return readRegionProperty(key, rest);
        }
        if (_page) {
            return readPageProperty(key, rest);
        }
        return fail("\"" + key + "\" outside a page");
    }

    bool readPageProperty(const std::string& key, const std::string& rest) {
        int values[2];
        if (key == "size") {
            if (!parseInts(rest, 2, 1, kMaxPageSize, values)) {
                return fail("a page size is two whole numbers from 1 to 16384");
            }
            _page->width = values[0];
            _page->height = values[1];
            _pageHasSize = true;
            return true;
        }
        if (key == "filter" || key == "wrap") {
            if (!parseInts(rest, 2, 0, kMaxCode, values)) {
                return fail("\"" + key + "\" takes two codes from 0 to 255");
            }
            if (key == "filter") {
                _page->minFilter = values[0];
                _page->magFilter = values[1];
            } else {
                _page->uWrap = values[0];
                _page->vWrap = values[1];
            }
            return true;
        }
        return fail("unknown page property \"" + key + "\"");
    }

    // One bit per pair property seen, gathered in _regionHas. This lets finishRegion tell a
    // missing "at" from one given as 0 0.
    enum : unsigned { kAt = 1, kSize = 2, kOriginal = 4, kOffset = 8 };

    bool readRegionProperty(const std::string& key, const std::string& rest) {
        int values[2];
        if (key == "rotated") {
            if (!rest.empty()) {
                return fail("\"rotated\" takes no value");
            }
            _region->rotate = true;
            return true;
        }
        struct Pair {
            const char* key;
            unsigned bit;
            int low;
            int* first;
            int* second;
        };
        // The table points into the open region, so it is built anew on each call. Positions and
        // offsets may be 0, while sizes start at 1.
        const Pair pairs[] = {
            {"at", kAt, 0, &_region->x, &_region->y},
            {"size", kSize, 1, &_region->width, &_region->height},
            {"original", kOriginal, 1, &_region->originalWidth, &_region->originalHeight},
            {"offset", kOffset, 0, &_region->offsetX, &_region->offsetY},
        };
        for (const Pair& pair : pairs) {
            if (key != pair.key) {
                continue;
            }
            if (!parseInts(rest, 2, pair.low, kMaxPageSize, values)) {
                return fail("\"" + key + "\" takes two whole numbers from " + std::to_string(pair.low) +
                            " to 16384");
            }
            *pair.first = values[0];
            *pair.second = values[1];
            _regionHas |= pair.bit;
            return true;
        }
        return fail("unknown region property \"" + key + "\"");
    }

    bool finishPage() {
        if (_page && !_pageHasSize) {
            return fail("the page \"" + _page->name + "\" has no size");
        }
        return true;
    }

    bool finishRegion() {
        skAtlasRegion* region = _region;
        if (!region) {
            return true;
        }
        // Cleared before the checks, so a second call finds no open region and succeeds at once.
        _region = nullptr;
        if ((_regionHas & (kAt | kSize)) != (kAt | kSize)) {
            return fail("the region \"" + region->name + "\" needs \"at\" and \"size\"");
        }
        // Without "original" the picture counts as untrimmed. An offset other than 0 then fails
        // the next test: width 10 with offset 2 needs 12 where there are 10.
        if (!(_regionHas & kOriginal)) {
            region->originalWidth = region->width;
            region->originalHeight = region->height;
        }
        if (region->offsetX + region->width > region->originalWidth ||
            region->offsetY + region->height > region->originalHeight) {
            return fail("the region \"" + region->name + "\" does not fit in its original size");
        }
        // A turned picture takes up height x width on the page. A 30 x 10 region at x 100 on a
        // page 128 wide fails upright, as 130 is past the edge, but turned it ends at 110.
        const int across = region->rotate ? region->height : region->width;
        const int down = region->rotate ? region->width : region->height;
        if (!_pageHasSize || region->x + across > _page->width || region->y + down > _page->height) {
            return fail("the region \"" + region->name + "\" lies outside its page");
        }
        return true;
    }

    const char* _text;
    size_t _length;
    size_t _position = 0;
    int _lineNumber = 0;
    std::string _error;
    skAtlasPage* _page = nullptr;
    bool _pageHasSize = false;
    skAtlasRegion* _region = nullptr;
    unsigned _regionHas = 0;
    std::unordered_set<std::string> _regionNames;
};

} // namespace

void skHooks_set(const skHooks* installed) {
    skHooks& current = hooks();
    // Each hook falls back on its own, so a host may set just one. With the fallbacks filled in
    // here, the code that calls through hooks() needs no null tests.
    current.createTexture = installed && installed->createTexture ? installed->createTexture : noTexture;
    current.disposeTexture = installed && installed->disposeTexture ? installed->disposeTexture : noDisposal;
    current.readFile = installed && installed->readFile ? installed->readFile : readFromDisk;
}

const skHooks& skHooks_get() {
    return hooks();
}

char* sk_readFile(const char* path, size_t maxLength, size_t* length) {
    if (!path || !length) {
        return nullptr;
    }
    return hooks().readFile(path, maxLength, length);
}

skAtlas* skAtlas_create(const char* text, size_t length, const char* dir, void* rendererObject) {
    if (!text && length > 0) {
        return nullptr;
    }
    auto* atlas = new skAtlas();
    atlas->rendererObject = rendererObject;
    AtlasReader reader(text, length);
    if (!reader.read(atlas)) {
        engine::log("Skeleton: malformed atlas: %s", reader.error().c_str());
        skAtlas_dispose(atlas);
        return nullptr;
    }
    const std::string folder = dir ? dir : "";
    for (skAtlasPage* page : atlas->pages) {
        const std::string path = folder + page->name;
        if (!hooks().createTexture(page, path.c_str())) {
            engine::log("Skeleton: cannot load the atlas page %s", path.c_str());
            skAtlas_dispose(atlas);
            return nullptr;
        }
        // The texture hook may have changed the size, and the divisions below need both sides to
        // be above zero.
        if (page->width <= 0 || page->height <= 0) {
            engine::log("Skeleton: the atlas page %s has no size", path.c_str());
            skAtlas_dispose(atlas);
            return nullptr;
        }
    }
    // Texture coordinates over the texture's real size.
    for (skAtlasRegion* region : atlas->regions) {
        // On a 256 x 128 page, a turned 32 x 16 region at 64, 32 covers 16 x 32 pixels: u is 64 /
        // 256 = 0.25, v is 32 / 128 = 0.25, u2 is 80 / 256 = 0.3125 and v2 is 64 / 128 = 0.5.
        const float width = static_cast<float>(region->page->width);
        const float height = static_cast<float>(region->page->height);
        const int across = region->rotate ? region->height : region->width;
        const int down = region->rotate ? region->width : region->height;
        region->u = static_cast<float>(region->x) / width;
        region->v = static_cast<float>(region->y) / height;
        region->u2 = static_cast<float>(region->x + across) / width;
        region->v2 = static_cast<float>(region->y + down) / height;
    }
    return atlas;
}

skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject) {
    if (!path) {
        return nullptr;
    }
    size_t length = 0;
    char* text = sk_readFile(path, kSkAtlasMaxFileSize, &length);
    if (!text) {
        engine::log("Skeleton: cannot read the atlas file %s", path);
        return nullptr;
    }
    const std::string whole(path);
    // The slash stays in the folder, since page names are appended as they are: "ui/hero.atlas"
    // gives "ui/", and a bare file name gives an empty folder.
    const size_t slash = whole.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string() : whole.substr(0, slash + 1);
    skAtlas* atlas = skAtlas_create(text, length, dir.c_str(), rendererObject);
    std::free(text);
    return atlas;
}

void skAtlas_dispose(skAtlas* atlas) {
    if (!atlas) {
        return;
    }
    for (skAtlasPage* page : atlas->pages) {
        // The hook called is the one installed now, which need not be the one that made the
        // texture, so hooks should not be swapped while an atlas lives.
        if (page->rendererObject) {
            hooks().disposeTexture(page);
            page->rendererObject = nullptr;
        }
        delete page;
    }
    for (skAtlasRegion* region : atlas->regions) {
        delete region;
    }
    delete atlas;
}

// Walks the list from the front, so the cost grows with the number of regions. The pointer stays
// valid until the atlas is disposed.
skAtlasRegion* skAtlas_findRegion(const skAtlas* atlas, const char* name) {
    if (!atlas || !name) {
        return nullptr;
    }
    for (skAtlasRegion* region : atlas->regions) {
        if (region->name == name) {
            return region;
        }
    }
    return nullptr;
}
