// Draws the art kit's contact sheet: every picture as a thumbnail, then one
// row per character with its setup pose and the middle of each animation
// (and, for a character with a slot "expressions", each expression), posed
// by the skeleton runtime and filled in on the processor.
//
//   make_contact_sheet LIST.txt OUT.png
//
// LIST.txt names the pictures one a line, then a line "--", then the
// characters' skeleton JSON files (the atlas beside each, same name).

#include "tools/ToolArguments.h"
#include "tools/art/ArtKit.h"

#include "engine/skeleton/runtime/AnimationState.h"
#include "engine/skeleton/runtime/Atlas.h"
#include "engine/skeleton/runtime/Attachments.h"
#include "engine/skeleton/runtime/Skeleton.h"
#include "engine/skeleton/runtime/SkeletonJson.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// Sizes in pixels. A 96 pixel thumbnail in a 108 pixel cell leaves 6 on each side, and the card is
// inset by 4, so at least 2 pixels of card frame each picture. Sixteen columns make the sheet 1728
// wide, which holds 8 pose cells of 200 in a row.
constexpr int kThumb = 96;
constexpr int kCell = 108;
constexpr int kPose = 200;
constexpr int kColumns = 16;
const uint8_t kBackground[4] = {0xf7, 0xe6, 0xc4, 255}; // the palette's cream
const uint8_t kCard[4] = {0xd6, 0xd3, 0xde, 255};       // light enough for ink, dark enough for paper

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "make_contact_sheet: %s\n", message.c_str());
    std::exit(1);
}

// The rectangle is clipped to the canvas, so it may hang over an edge or miss the canvas
// altogether. All four bytes are overwritten, alpha included, with no blending.
void fill(artkit::Image& canvas, int x0, int y0, int w, int h, const uint8_t* colour) {
    for (int y = std::max(0, y0); y < std::min(canvas.height, y0 + h); ++y) {
        for (int x = std::max(0, x0); x < std::min(canvas.width, x0 + w); ++x) std::copy_n(colour, 4, canvas.pixel(x, y));
    }
}

// Source-over with straight alpha: the colour is weighted here, so src must not be premultiplied.
// With src 200 over dst 100, src[3] 255 and alpha 0.5 the result is 150. The destination is taken
// as opaque and stays so.
void blend(uint8_t* dst, const uint8_t* src, float alpha) {
    const float a = alpha * src[3] / 255.0f;
    for (int c = 0; c < 3; ++c) dst[c] = static_cast<uint8_t>(std::lround(src[c] * a + dst[c] * (1.0f - a)));
    dst[3] = 255;
}

// The picture scaled down (never up) to fit a thumbnail, centred in the cell.
void drawThumbnail(artkit::Image& canvas, const artkit::Image& picture, int left, int top) {
    // A 192x96 picture gets scale 0.5, becomes 96x48 and starts 6 right of and 30 below the cell's
    // corner. The smaller of the two ratios keeps the proportions, and the floor of one pixel
    // keeps a very thin picture from vanishing.
    const float scale = std::min(1.0f, std::min(float(kThumb) / picture.width, float(kThumb) / picture.height));
    const int w = std::max(1, int(picture.width * scale)), h = std::max(1, int(picture.height * scale));
    const int x0 = left + (kCell - w) / 2, y0 = top + (kCell - h) / 2;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Nearest texel to the centre of the output pixel: at scale 0.5, x = 0 reads column 1
            // and x = 95 reads column 191. The min catches a division that rounds up past the last
            // column.
            const int sx = std::min(picture.width - 1, int((x + 0.5f) / scale));
            const int sy = std::min(picture.height - 1, int((y + 0.5f) / scale));
            blend(canvas.pixel(x0 + x, y0 + y), picture.pixel(sx, sy), 1.0f);
        }
    }
}

// Texture hook for the skeleton runtime. The decoded image is handed to the page through
// rendererObject and belongs to it until dropPage deletes it; on failure nothing is attached and
// the reason is dropped, so loadCharacter can name only the atlas.
bool loadPage(skAtlasPage* page, const char* path) {
    auto* image = new artkit::Image();
    std::string error;
    if (!artkit::readPng(path, image, &error)) {
        delete image;
        return false;
    }
    page->rendererObject = image;
    page->width = image->width;
    page->height = image->height;
    return true;
}

void dropPage(skAtlasPage* page) {
    delete static_cast<artkit::Image*>(page->rendererObject);
}

// Starts inside out, so the first point replaces every side. A box with right <= left therefore
// means that no region was drawn, and main tests for exactly that.
struct Box {
    float left = 1e9f, bottom = 1e9f, right = -1e9f, top = -1e9f;
};

// Calls draw(region attachment, world corners, slot) for each visible region, back to front.
void eachRegion(skSkeleton* skeleton,
                const std::function<void(const skRegionAttachment*, const float*, const skSlot*)>& draw) {
    for (skSlot* slot : skeleton->drawOrder) {
        // Slots showing nothing and attachments of other kinds, such as meshes, are passed over.
        // Measuring and drawing both go through here, so the two passes agree on what counts as
        // visible.
        if (!slot->attachment || slot->attachment->type != SK_ATTACHMENT_REGION) continue;
        const auto* region = static_cast<const skRegionAttachment*>(slot->attachment);
        float corners[8];
        // Four x,y pairs, written from index 0 with a stride of 2. They come from the bone's world
        // transform, which must have been updated after the last change of pose.
        skRegionAttachment_computeWorldVertices(region, slot->bone, corners, 0, 2);
        draw(region, corners, slot);
    }
}

// Fills the triangle (a, b, c) of world points with the page's texels.
void fillTriangle(artkit::Image& canvas, const artkit::Image& page, const float* p, const float* uv, int a, int b,
                  int c, float alpha) {
    const float x0 = p[a * 2], y0 = p[a * 2 + 1], x1 = p[b * 2], y1 = p[b * 2 + 1], x2 = p[c * 2], y2 = p[c * 2 + 1];
    // Twice the signed area. Its sign depends on the winding, but it cancels in the divisions
    // below, so both windings fill alike. Near zero the triangle has no inside and the division
    // would blow up.
    const float area = (x1 - x0) * (y2 - y0) - (x2 - x0) * (y1 - y0);
    if (std::fabs(area) < 1e-6f) return;
    const int minX = std::max(0, int(std::floor(std::min({x0, x1, x2}))));
    const int maxX = std::min(canvas.width - 1, int(std::ceil(std::max({x0, x1, x2}))));
    const int minY = std::max(0, int(std::floor(std::min({y0, y1, y2}))));
    const int maxY = std::min(canvas.height - 1, int(std::ceil(std::max({y0, y1, y2}))));
    for (int y = minY; y <= maxY; ++y) {
        for (int x = minX; x <= maxX; ++x) {
            const float px = x + 0.5f, py = y + 0.5f;
            // Barycentric weights of the pixel's centre. For (0,0), (10,0), (0,10) and pixel
            // (2,3), area is 100, w1 is 0.25, w2 is 0.35 and w0 the remaining 0.4. A negative
            // weight puts the centre outside; zero counts as inside.
            const float w1 = ((px - x0) * (y2 - y0) - (x2 - x0) * (py - y0)) / area;
            const float w2 = ((x1 - x0) * (py - y0) - (px - x0) * (y1 - y0)) / area;
            const float w0 = 1.0f - w1 - w2;
            if (w0 < 0 || w1 < 0 || w2 < 0) continue;
            const float u = w0 * uv[a * 2] + w1 * uv[b * 2] + w2 * uv[c * 2];
            const float v = w0 * uv[a * 2 + 1] + w1 * uv[b * 2 + 1] + w2 * uv[c * 2 + 1];
            // A coordinate of exactly 1 would give page.width, one past the last texel, hence the
            // clamp.
            const int tx = std::clamp(int(u * page.width), 0, page.width - 1);
            const int ty = std::clamp(int(v * page.height), 0, page.height - 1);
            blend(canvas.pixel(x, y), page.pixel(tx, ty), alpha);
        }
    }
}

// Holds runtime objects that main disposes by hand; there is no destructor. Each pose changes a
// skeleton already in its setup pose. The animation poses hold pointers into data, so none may run
// once data is disposed.
struct Character {
    skAtlas* atlas = nullptr;
    skAttachmentLoader* loader = nullptr;
    skSkeletonData* data = nullptr;
    std::vector<std::function<void(skSkeleton*)>> poses;
};

// Expects a path with a five-character ending: "art/bird.json" gives "art/bird.atlas". Any failure
// ends the program, so the caller gets a complete character. The atlas comes first because the
// attachment loader looks regions up in it.
Character loadCharacter(const std::string& json) {
    Character character;
    const std::string atlasPath = json.substr(0, json.size() - 5) + ".atlas";
    character.atlas = skAtlas_createFromFile(atlasPath.c_str(), nullptr);
    if (!character.atlas) fail("cannot read " + atlasPath);
    character.loader = skAtlasAttachmentLoader_create(character.atlas);
    skSkeletonJson* reader = skSkeletonJson_create(character.loader);
    character.data = skSkeletonJson_readSkeletonDataFile(reader, json.c_str());
    skSkeletonJson_dispose(reader);
    if (!character.data) fail("cannot read " + json);
    // The first pose does nothing, which leaves the setup pose as it is.
    character.poses.push_back([](skSkeleton*) {});
    if (skSkeletonData_findSlotIndex(character.data, "expressions") >= 0) {
        const skSkin* skin = character.data->defaultSkin;
        const size_t slot = size_t(skSkeletonData_findSlotIndex(character.data, "expressions"));
        // The skin's table may be missing or stop before this slot; the loop then runs over an
        // empty list instead of indexing past the end.
        for (const skSkinEntry& entry : skin && slot < skin->attachments.size() ? skin->attachments[slot]
                                                                                  : std::vector<skSkinEntry>()) {
            // The pose runs long after this loop has ended, so it captures a string of its own
            // rather than the entry.
            const std::string name = entry.name;
            character.poses.push_back([name](skSkeleton* s) { skSkeleton_setAttachment(s, "expressions", name.c_str()); });
        }
    }
    for (skAnimation* animation : character.data->animations) {
        character.poses.push_back([animation](skSkeleton* s) {
            // A two-second animation is shown as it stands at one second.
            skAnimation_apply(animation, s, animation->duration * 0.5f);
        });
    }
    return character;
}

} // namespace

int main(int argc, char** argv) {
    tools::CommandLine line("make_contact_sheet",
                            "usage: make_contact_sheet LIST.txt OUT.png\n"
                            "  draws the pictures and then the characters LIST.txt names (a line \"--\" between)\n");
    if (!line.read(argc, argv)) return line.exitStatus();
    if (line.operands().size() != 2) return line.refuse("takes a list and an output picture");
    const std::string& listPath = line.operands()[0];
    const std::string& outputPath = line.operands()[1];
    std::ifstream list(listPath);
    if (!list) fail("cannot read " + listPath);
    std::vector<std::string> pictures, skeletons;
    bool afterMark = false;
    // Blank lines are skipped. The first "--" switches from pictures to skeletons for the rest of
    // the list, and further ones change nothing.
    for (std::string line; std::getline(list, line);) {
        if (line.empty()) continue;
        if (line == "--") {
            afterMark = true;
        } else {
            (afterMark ? skeletons : pictures).push_back(line);
        }
    }
    // These must be in place before the first loadCharacter, because drawing later casts each
    // page's rendererObject to the image loadPage put there.
    skHooks hooks;
    hooks.createTexture = loadPage;
    hooks.disposeTexture = dropPage;
    skHooks_set(&hooks);

    std::vector<Character> characters;
    int widest = kColumns;
    for (const std::string& json : skeletons) {
        characters.push_back(loadCharacter(json));
        widest = std::max(widest, int(characters.back().poses.size() + 1) / 2 * kPose / kCell + 1);
    }
    // Rounds up: 17 pictures need 2 rows, and none need 0.
    const int pictureRows = (int(pictures.size()) + kColumns - 1) / kColumns;
    artkit::Image canvas;
    canvas.width = std::max(kColumns * kCell, 0);
    int poseColumns = canvas.width / kPose;
    int poseRows = 0;
    // Each character starts on a new row, so its poses are rounded up to whole rows on their own:
    // 9 poses at 8 a row take 2.
    for (const Character& c : characters) poseRows += (int(c.poses.size()) + poseColumns - 1) / poseColumns;
    // The extra 16 is the gap between pictures and characters, and top below starts after the same
    // gap. Two picture rows and two pose rows make 216 + 400 + 16 = 632.
    canvas.height = pictureRows * kCell + poseRows * kPose + 16;
    canvas.rgba.resize(size_t(canvas.width) * canvas.height * 4);
    fill(canvas, 0, 0, canvas.width, canvas.height, kBackground);

    std::string error;
    for (size_t i = 0; i < pictures.size(); ++i) {
        artkit::Image picture;
        if (!artkit::readImage(pictures[i], &picture, &error)) fail(error);
        // Picture 17 is in column 1 of row 1, so its cell starts at (108, 108).
        const int left = int(i % kColumns) * kCell, top = int(i / kColumns) * kCell;
        fill(canvas, left + 4, top + 4, kCell - 8, kCell - 8, kCard);
        drawThumbnail(canvas, picture, left, top);
    }

    int top = pictureRows * kCell + 16;
    for (Character& character : characters) {
        // One scale for all of a character's poses: the largest pose fits a cell.
        std::vector<Box> boxes;
        // Starting at 1 keeps the scale finite when no pose shows anything.
        float largest = 1.0f;
        for (const auto& pose : character.poses) {
            // A fresh skeleton per pose, so nothing one pose changed leaks into the next. The
            // order matters: setup pose, then the pose's changes, then world transforms, which the
            // corners are computed from.
            skSkeleton* skeleton = skSkeleton_create(character.data);
            skSkeleton_setToSetupPose(skeleton);
            pose(skeleton);
            skSkeleton_updateWorldTransform(skeleton);
            Box box;
            eachRegion(skeleton, [&](const skRegionAttachment*, const float* p, const skSlot*) {
                for (int k = 0; k < 4; ++k) {
                    box.left = std::min(box.left, p[k * 2]);
                    box.right = std::max(box.right, p[k * 2]);
                    box.bottom = std::min(box.bottom, p[k * 2 + 1]);
                    box.top = std::max(box.top, p[k * 2 + 1]);
                }
            });
            // An empty pose still has its inside-out box and must not count towards the size, but
            // the box is stored so that boxes[i] matches poses[i].
            if (box.right > box.left) largest = std::max({largest, box.right - box.left, box.top - box.bottom});
            boxes.push_back(box);
            skSkeleton_dispose(skeleton);
        }
        // Leaves 12 pixels free on each side of the largest pose: if that is 352 units, the scale
        // is 176 / 352 = 0.5.
        const float scale = (kPose - 24) / largest;
        for (size_t i = 0; i < character.poses.size(); ++i) {
            const int left = int(i % poseColumns) * kPose;
            const int cellTop = top + int(i / poseColumns) * kPose;
            fill(canvas, left + 4, cellTop + 4, kPose - 8, kPose - 8, kCard);
            // Nothing to draw, but the card above still marks the pose's place.
            if (boxes[i].right <= boxes[i].left) continue;
            skSkeleton* skeleton = skSkeleton_create(character.data);
            skSkeleton_setToSetupPose(skeleton);
            character.poses[i](skeleton);
            skSkeleton_updateWorldTransform(skeleton);
            // Centred in the cell by the pose's own box; y turns to rows going down.
            const float cx = (boxes[i].left + boxes[i].right) * 0.5f, cy = (boxes[i].bottom + boxes[i].top) * 0.5f;
            eachRegion(skeleton, [&](const skRegionAttachment* region, const float* p, const skSlot* slot) {
                const auto* atlasRegion = static_cast<const skAtlasRegion*>(region->rendererObject);
                const auto* page = static_cast<const artkit::Image*>(atlasRegion->page->rendererObject);
                float screen[8];
                for (int k = 0; k < 4; ++k) {
                    screen[k * 2] = left + kPose * 0.5f + (p[k * 2] - cx) * scale;
                    // With scale 0.5, a point 40 units above the box's centre lands 20 pixels
                    // above the middle of the cell, at cellTop + 80.
                    screen[k * 2 + 1] = cellTop + kPose * 0.5f - (p[k * 2 + 1] - cy) * scale;
                }
                // The alphas multiply, so a slot at half alpha fades its picture by half even when
                // the region and skeleton are opaque.
                const float alpha = slot->color.a * region->a * skeleton->color.a;
                // The two triangles share the diagonal from corner 0 to corner 2 and together
                // cover the region.
                fillTriangle(canvas, *page, screen, region->uvs, 0, 1, 2, alpha);
                fillTriangle(canvas, *page, screen, region->uvs, 2, 3, 0, alpha);
            });
            skSkeleton_dispose(skeleton);
        }
        // Must advance by the same rounded-up row count that sized the canvas, since
        // fillTriangle's clipping would silently hide poses drawn below it.
        top += (int(character.poses.size()) + poseColumns - 1) / poseColumns * kPose;
    }
    // The reverse of loading: data first, then the loader that was made from the atlas, then the
    // atlas, whose pages give their images back through dropPage.
    for (Character& character : characters) {
        skSkeletonData_dispose(character.data);
        skAttachmentLoader_dispose(character.loader);
        skAtlas_dispose(character.atlas);
    }
    if (!artkit::writePng(outputPath, canvas, &error)) fail(error);
    return 0;
}
