#pragma once

// What a slot shows: region (a picture), mesh (a textured triangle list) and
// clipping (a convex polygon that clips the slots drawn after it). The
// numbers of the attachment types are part of the runtime's interface.

#include <string>
#include <vector>

struct skAtlas;
struct skBone;
struct skSkin;
struct skSlot;
struct skSlotData;
struct skAttachmentLoader;

enum skAttachmentType : int {
    SK_ATTACHMENT_REGION = 0,
    SK_ATTACHMENT_MESH = 2,
    SK_ATTACHMENT_CLIPPING = 6,
};

struct skAttachment {
    skAttachment(skAttachmentType attachmentType, const char* attachmentName)
        : name(attachmentName ? attachmentName : ""), type(attachmentType) {}
    virtual ~skAttachment() = default;

    std::string name;
    skAttachmentType type;
    // The loader that configured it; told when the attachment goes away.
    skAttachmentLoader* attachmentLoader = nullptr;
};

// A picture placed in its bone's space. Corners are kept in the order
// bottom-left, bottom-right, top-right, top-left (x, y each), and so are the
// texture coordinates.
struct skRegionAttachment : skAttachment {
    explicit skRegionAttachment(const char* attachmentName) : skAttachment(SK_ATTACHMENT_REGION, attachmentName) {}

    std::string path;
    float x = 0.0f;
    float y = 0.0f;
    float rotation = 0.0f;
    float scaleX = 1.0f;
    float scaleY = 1.0f;
    float width = 0.0f;
    float height = 0.0f;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    // The atlas region at first; the host may replace it with its own object.
    void* rendererObject = nullptr;
    // The atlas picture: trimmed size, offset in and size of the untrimmed original.
    float regionOffsetX = 0.0f;
    float regionOffsetY = 0.0f;
    float regionWidth = 0.0f;
    float regionHeight = 0.0f;
    float regionOriginalWidth = 0.0f;
    float regionOriginalHeight = 0.0f;
    float offset[8] = {};
    float uvs[8] = {};
};

// Attachments whose vertices lie in their slot's bone space (x, y pairs).
struct skVertexAttachment : skAttachment {
    using skAttachment::skAttachment;

    std::vector<float> vertices;
    // Number of floats the world vertices take: two per vertex.
    int worldVerticesLength = 0;
};

struct skMeshAttachment : skVertexAttachment {
    explicit skMeshAttachment(const char* attachmentName) : skVertexAttachment(SK_ATTACHMENT_MESH, attachmentName) {}

    std::string path;
    float r = 1.0f;
    float g = 1.0f;
    float b = 1.0f;
    float a = 1.0f;
    // Texture coordinates over the region's picture as read, then over the page.
    std::vector<float> regionUVs;
    std::vector<float> uvs;
    std::vector<unsigned short> triangles;
    void* rendererObject = nullptr;
    float regionU = 0.0f;
    float regionV = 0.0f;
    float regionU2 = 1.0f;
    float regionV2 = 1.0f;
    bool regionRotate = false;
};

struct skClippingAttachment : skVertexAttachment {
    explicit skClippingAttachment(const char* attachmentName)
        : skVertexAttachment(SK_ATTACHMENT_CLIPPING, attachmentName) {}

    // The last slot in draw order that it clips; null clips to the end.
    skSlotData* endSlot = nullptr;
};

// Tells the attachment's loader, then deletes it.
void skAttachment_dispose(skAttachment* attachment);

// Texture coordinates of the region's corners from its atlas rectangle.
void skRegionAttachment_setUVs(skRegionAttachment* region, float u, float v, float u2, float v2, bool rotate);
// Corner positions in bone space from the placement and the atlas picture.
void skRegionAttachment_updateOffset(skRegionAttachment* region);
// The four corners in world space: x, y of corner k at output[offset + k * stride].
void skRegionAttachment_computeWorldVertices(const skRegionAttachment* region, const skBone* bone, float* output,
                                             int offset, int stride);

// World positions of the attachment's vertices through its slot's bone:
// `count` output floats (vertices x stride) starting at the local float
// `start`, each vertex's x, y at output[offset + i * stride].
void skVertexAttachment_computeWorldVertices(const skVertexAttachment* attachment, const skSlot* slot, int start,
                                             int count, float* output, int offset, int stride);

// Page texture coordinates from the region-relative ones.
void skMeshAttachment_updateUVs(skMeshAttachment* mesh);

// Makes and configures the attachments a skeleton reader meets. A loader is
// a set of four callbacks; the atlas loader below finds pictures in an atlas.
struct skAttachmentLoader {
    virtual ~skAttachmentLoader() = default;

    void (*dispose)(skAttachmentLoader* loader) = nullptr;
    skAttachment* (*createAttachment)(skAttachmentLoader* loader, skSkin* skin, skAttachmentType type,
                                      const char* name, const char* path) = nullptr;
    void (*configureAttachment)(skAttachmentLoader* loader, skAttachment* attachment) = nullptr;
    void (*disposeAttachment)(skAttachmentLoader* loader, skAttachment* attachment) = nullptr;
    // Why the last creation failed.
    std::string error;
};

void skAttachmentLoader_init(skAttachmentLoader* loader, void (*dispose)(skAttachmentLoader*),
                             skAttachment* (*createAttachment)(skAttachmentLoader*, skSkin*, skAttachmentType,
                                                               const char*, const char*),
                             void (*configureAttachment)(skAttachmentLoader*, skAttachment*),
                             void (*disposeAttachment)(skAttachmentLoader*, skAttachment*));
void skAttachmentLoader_deinit(skAttachmentLoader* loader);
// Calls the loader's dispose callback.
void skAttachmentLoader_dispose(skAttachmentLoader* loader);
// Null, with the reason in the loader's error, when it cannot be made.
skAttachment* skAttachmentLoader_createAttachment(skAttachmentLoader* loader, skSkin* skin, skAttachmentType type,
                                                  const char* name, const char* path);
void skAttachmentLoader_configureAttachment(skAttachmentLoader* loader, skAttachment* attachment);
void skAttachmentLoader_disposeAttachment(skAttachmentLoader* loader, skAttachment* attachment);

// Regions and meshes take their picture from the atlas region named by
// their path (kept as the attachment's renderer object).
struct skAtlasAttachmentLoader : skAttachmentLoader {
    skAtlas* atlas = nullptr;
};

skAtlasAttachmentLoader* skAtlasAttachmentLoader_create(skAtlas* atlas);
