#pragma once

// Texture atlases in the skeleton runtime's text format (see the README
// beside this folder): pages, each one picture file, and the named regions
// cut from them. The host gives pages their textures through hooks.

#include <cstddef>
#include <string>
#include <vector>

struct skAtlas;

struct skAtlasPage {
    skAtlas* atlas = nullptr;
    // File name as written in the atlas, relative to the atlas's folder.
    std::string name;
    // Filter and wrap codes as written (1 nearest ... 7; 1 clamp to edge, else repeat).
    int minFilter = 2;
    int magFilter = 2;
    int uWrap = 1;
    int vWrap = 1;
    // Pixels; the texture hook replaces the declared size with the texture's.
    int width = 0;
    int height = 0;
    // The host's texture, set by the texture hook.
    void* rendererObject = nullptr;
};

struct skAtlasRegion {
    std::string name;
    skAtlasPage* page = nullptr;
    // Top-left corner in the page (pixels, y down) and the picture's size as drawn.
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    // The picture's rectangle in texture coordinates (v down), over the page
    // area it occupies (turned regions occupy height x width).
    float u = 0.0f;
    float v = 0.0f;
    float u2 = 0.0f;
    float v2 = 0.0f;
    // Where the trimmed picture sits inside the original one (from its
    // bottom-left corner, y up) and the original size.
    int offsetX = 0;
    int offsetY = 0;
    int originalWidth = 0;
    int originalHeight = 0;
    // Stored turned 90 degrees clockwise in the page.
    bool rotate = false;
};

struct skAtlas {
    std::vector<skAtlasPage*> pages;
    std::vector<skAtlasRegion*> regions;
    void* rendererObject = nullptr;
};

// What the runtime asks of its host. Every hook may be left null: the
// runtime's own form is used in its place.
struct skHooks {
    // Gives the page its texture: sets rendererObject, width and height.
    // False when the picture cannot be loaded.
    bool (*createTexture)(skAtlasPage* page, const char* path) = nullptr;
    // Lets go of the page's texture.
    void (*disposeTexture)(skAtlasPage* page) = nullptr;
    // The whole file in a malloc'ed block that the caller frees, its size in
    // *length; null (length untouched) when it cannot be read, is empty or
    // holds more than maxLength bytes.
    char* (*readFile)(const char* path, size_t maxLength, size_t* length) = nullptr;
};

// Installs the host's hooks (copied); null goes back to the runtime's own:
// no textures (pages keep their declared size) and files read from disk.
void skHooks_set(const skHooks* hooks);
const skHooks& skHooks_get();

// Largest atlas file the runtime reads.
constexpr size_t kSkAtlasMaxFileSize = size_t(1) << 20;

// Reads an atlas from text; page files are looked for in `dir` (with its
// trailing "/", or empty). Null, with a log line, when the text is malformed
// or a page's texture cannot be had.
skAtlas* skAtlas_create(const char* text, size_t length, const char* dir, void* rendererObject);
// The same from a file, whose folder holds the pages.
skAtlas* skAtlas_createFromFile(const char* path, void* rendererObject);
// Releases the page textures through the hook, then everything else.
void skAtlas_dispose(skAtlas* atlas);
skAtlasRegion* skAtlas_findRegion(const skAtlas* atlas, const char* name);

// Reads a whole file through the read hook. Null when it cannot be read.
char* sk_readFile(const char* path, size_t maxLength, size_t* length);
