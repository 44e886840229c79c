/*
 * Places attachments in world space, works out their texture coordinates, and provides the loader
 * that makes them from an atlas. The caller creates an object through
 * skAttachmentLoader_createAttachment, fills in its placement or vertices, then runs
 * skRegionAttachment_updateOffset or skMeshAttachment_updateUVs; after that the
 * computeWorldVertices functions need just the bone's current matrix. Atlas regions are borrowed
 * through rendererObject, so the atlas has to outlive whatever still reads them.
 */
#include "engine/skeleton/runtime/Attachments.h"

#include "engine/skeleton/runtime/Atlas.h"
#include "engine/skeleton/runtime/Skeleton.h"

#include <cmath>

namespace {

constexpr float kDegreesToRadians = 3.14159265358979323846f / 180.0f;

// Indices into the eight floats of uvs. The offset array uses the same corner order, so a corner's
// position and texture coordinates share an index.
enum Corner { BLX = 0, BLY, BRX, BRY, TRX, TRY, TLX, TLY };

} // namespace

void skAttachment_dispose(skAttachment* attachment) {
    if (!attachment) {
        return;
    }
    // The loader is told while the attachment is still whole, so its callback can read the fields.
    // The loader must therefore outlive the attachments that point at it.
    if (attachment->attachmentLoader) {
        skAttachmentLoader_disposeAttachment(attachment->attachmentLoader, attachment);
    }
    delete attachment;
}

void skRegionAttachment_setUVs(skRegionAttachment* region, float u, float v, float u2, float v2, bool rotate) {
    float* uvs = region->uvs;
    if (rotate) {
        // Stored turned clockwise: the picture's left edge runs along the page area's top.
        uvs[BLX] = u;
        uvs[BLY] = v;
        uvs[BRX] = u;
        uvs[BRY] = v2;
        uvs[TRX] = u2;
        uvs[TRY] = v2;
        uvs[TLX] = u2;
        uvs[TLY] = v;
    } else {
        uvs[BLX] = u;
        uvs[BLY] = v2;
        uvs[BRX] = u2;
        uvs[BRY] = v2;
        uvs[TRX] = u2;
        uvs[TRY] = v;
        uvs[TLX] = u;
        uvs[TLY] = v;
    }
}

void skRegionAttachment_updateOffset(skRegionAttachment* region) {
    const float originalWidth = region->regionOriginalWidth > 0.0f ? region->regionOriginalWidth : 1.0f;
    const float originalHeight = region->regionOriginalHeight > 0.0f ? region->regionOriginalHeight : 1.0f;
    // Skeleton units per atlas pixel, so that trimmed edges keep their place.
    const float regionScaleX = region->width / originalWidth * region->scaleX;
    const float regionScaleY = region->height / originalHeight * region->scaleY;
    // With width 100, an original width of 50, scaleX 1, offset 5 and trimmed width 40, one pixel
    // is 2 units: the left edge lies at -50 + 10 = -40 and the right at -40 + 80 = 40.
    const float localX = -region->width / 2.0f * region->scaleX + region->regionOffsetX * regionScaleX;
    const float localY = -region->height / 2.0f * region->scaleY + region->regionOffsetY * regionScaleY;
    const float localX2 = localX + region->regionWidth * regionScaleX;
    const float localY2 = localY + region->regionHeight * regionScaleY;
    const float radians = region->rotation * kDegreesToRadians;
    const float cosine = std::cos(radians);
    const float sine = std::sin(radians);
    const float corners[8] = {localX, localY, localX2, localY, localX2, localY2, localX, localY2};
    // Turns each corner about the centre of the untrimmed picture, then moves it by x and y. The
    // result is stored, so a change of placement, size or scale shows only after another call.
    for (int i = 0; i < 8; i += 2) {
        region->offset[i] = region->x + corners[i] * cosine - corners[i + 1] * sine;
        region->offset[i + 1] = region->y + corners[i] * sine + corners[i + 1] * cosine;
    }
}

void skRegionAttachment_computeWorldVertices(const skRegionAttachment* region, const skBone* bone, float* output,
                                             int offset, int stride) {
    if (!region || !bone || !output) {
        return;
    }
    // The output needs room for offset + 3 * stride + 2 floats, and stride must be at least 2 to
    // keep the corners from overwriting each other.
    for (int corner = 0; corner < 4; ++corner) {
        const float x = region->offset[corner * 2];
        const float y = region->offset[corner * 2 + 1];
        float* out = output + offset + corner * stride;
        // A quarter turn (a 0, b -1, c 1, d 0) with the bone at 10, 20 takes the corner 3, 4 to 6,
        // 23.
        out[0] = x * bone->a + y * bone->b + bone->worldX;
        out[1] = x * bone->c + y * bone->d + bone->worldY;
    }
}

void skVertexAttachment_computeWorldVertices(const skVertexAttachment* attachment, const skSlot* slot, int start,
                                             int count, float* output, int offset, int stride) {
    if (!attachment || !slot || !slot->bone || !output || stride < 2 || start < 0 || count <= 0) {
        return;
    }
    const skBone* bone = slot->bone;
    const int available = (static_cast<int>(attachment->vertices.size()) - start) / 2;
    // The count is in output floats while the local data is in pairs: 8 floats with stride 4 ask
    // for 2 vertices, read from 4 local floats. The smaller number wins, and a start past the end
    // leaves nothing to do.
    const int vertexCount = count / stride < available ? count / stride : available;
    const float* local = attachment->vertices.data() + start;
    for (int i = 0; i < vertexCount; ++i) {
        const float x = local[i * 2];
        const float y = local[i * 2 + 1];
        float* out = output + offset + i * stride;
        out[0] = x * bone->a + y * bone->b + bone->worldX;
        out[1] = x * bone->c + y * bone->d + bone->worldY;
    }
}

void skMeshAttachment_updateUVs(skMeshAttachment* mesh) {
    const size_t count = mesh->regionUVs.size();
    // regionUVs is kept as the source, so this can run again after the region's rectangle changes.
    // A last value without a partner stays 0.
    mesh->uvs.assign(count, 0.0f);
    const float width = mesh->regionU2 - mesh->regionU;
    const float height = mesh->regionV2 - mesh->regionV;
    for (size_t i = 0; i + 1 < count; i += 2) {
        const float u = mesh->regionUVs[i];
        const float v = mesh->regionUVs[i + 1];
        // The bottom-left point 0, 1 of a turned picture lands at 0, 0 of the page area, the same
        // corner that skRegionAttachment_setUVs gives it.
        if (mesh->regionRotate) {
            // The picture's (u, v) lies at (1 - v, u) of the turned page area.
            mesh->uvs[i] = mesh->regionU + (1.0f - v) * width;
            mesh->uvs[i + 1] = mesh->regionV + u * height;
        } else {
            mesh->uvs[i] = mesh->regionU + u * width;
            mesh->uvs[i + 1] = mesh->regionV + v * height;
        }
    }
}

// Each callback may be null; the wrappers below test for it and do nothing or, for creation,
// return null.
void skAttachmentLoader_init(skAttachmentLoader* loader, void (*dispose)(skAttachmentLoader*),
                             skAttachment* (*createAttachment)(skAttachmentLoader*, skSkin*, skAttachmentType,
                                                               const char*, const char*),
                             void (*configureAttachment)(skAttachmentLoader*, skAttachment*),
                             void (*disposeAttachment)(skAttachmentLoader*, skAttachment*)) {
    loader->dispose = dispose;
    loader->createAttachment = createAttachment;
    loader->configureAttachment = configureAttachment;
    loader->disposeAttachment = disposeAttachment;
    loader->error.clear();
}

void skAttachmentLoader_deinit(skAttachmentLoader* loader) {
    if (loader) {
        loader->error.clear();
    }
}

void skAttachmentLoader_dispose(skAttachmentLoader* loader) {
    if (loader && loader->dispose) {
        loader->dispose(loader);
    }
}

skAttachment* skAttachmentLoader_createAttachment(skAttachmentLoader* loader, skSkin* skin, skAttachmentType type,
                                                  const char* name, const char* path) {
    if (!loader || !loader->createAttachment) {
        return nullptr;
    }
    loader->error.clear();
    return loader->createAttachment(loader, skin, type, name, path);
}

void skAttachmentLoader_configureAttachment(skAttachmentLoader* loader, skAttachment* attachment) {
    if (loader && attachment && loader->configureAttachment) {
        loader->configureAttachment(loader, attachment);
    }
}

void skAttachmentLoader_disposeAttachment(skAttachmentLoader* loader, skAttachment* attachment) {
    if (loader && attachment && loader->disposeAttachment) {
        loader->disposeAttachment(loader, attachment);
    }
}

namespace {

skAttachment* createFromAtlas(skAttachmentLoader* base, skSkin*, skAttachmentType type, const char* name,
                              const char* path) {
    // The cast holds because skAtlasAttachmentLoader_create, which installs this callback, makes
    // that type.
    auto* loader = static_cast<skAtlasAttachmentLoader*>(base);
    switch (type) {
    case SK_ATTACHMENT_REGION:
    case SK_ATTACHMENT_MESH: {
        // Pictures are found by path, not by name; a null path finds nothing and ends in the error
        // below.
        skAtlasRegion* region = skAtlas_findRegion(loader->atlas, path);
        if (!region) {
            loader->error = std::string("the atlas has no region \"") + (path ? path : "") + "\" (attachment \"" +
                            (name ? name : "") + "\")";
            return nullptr;
        }
        if (type == SK_ATTACHMENT_REGION) {
            auto* attachment = new skRegionAttachment(name);
            attachment->rendererObject = region;
            skRegionAttachment_setUVs(attachment, region->u, region->v, region->u2, region->v2, region->rotate);
            attachment->regionOffsetX = static_cast<float>(region->offsetX);
            attachment->regionOffsetY = static_cast<float>(region->offsetY);
            attachment->regionWidth = static_cast<float>(region->width);
            attachment->regionHeight = static_cast<float>(region->height);
            attachment->regionOriginalWidth = static_cast<float>(region->originalWidth);
            attachment->regionOriginalHeight = static_cast<float>(region->originalHeight);
            // Placement and size are still at their defaults, so the corner offsets wait for
            // skRegionAttachment_updateOffset once the caller has set them.
            return attachment;
        }
        auto* attachment = new skMeshAttachment(name);
        attachment->rendererObject = region;
        attachment->regionU = region->u;
        attachment->regionV = region->v;
        attachment->regionU2 = region->u2;
        attachment->regionV2 = region->v2;
        attachment->regionRotate = region->rotate;
        // uvs is still empty here; skMeshAttachment_updateUVs fills it once regionUVs is in place.
        return attachment;
    }
    case SK_ATTACHMENT_CLIPPING:
        return new skClippingAttachment(name);
    }
    loader->error = "unknown attachment type";
    return nullptr;
}

// The atlas is left alone, since the loader just borrows it.
void disposeAtlasLoader(skAttachmentLoader* loader) {
    skAttachmentLoader_deinit(loader);
    delete static_cast<skAtlasAttachmentLoader*>(loader);
}

} // namespace

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas) {
    auto* loader = new skAtlasAttachmentLoader();
    skAttachmentLoader_init(loader, disposeAtlasLoader, createFromAtlas, nullptr, nullptr);
    loader->atlas = atlas;
    return loader;
}
