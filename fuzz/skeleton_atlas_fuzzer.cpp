// Feeds arbitrary bytes to the atlas reader (the runtime's own hooks: no
// textures, pages keep their declared size). Every region read becomes a
// region and a mesh attachment through the atlas loader, as a skeleton's
// attachments would.

#include "engine/skeleton/runtime/Atlas.h"
#include "engine/skeleton/runtime/Attachments.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

volatile float sink;

} // namespace

// Refused files are logged on standard output: not while fuzzing (libFuzzer
// reports on standard error).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!std::freopen("/dev/null", "w", stdout)) {
        std::fclose(stdout);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kSkAtlasMaxFileSize) {
        return 0;
    }
    skAtlas* atlas = skAtlas_create(reinterpret_cast<const char*>(data), size, "fuzz/", nullptr);
    if (!atlas) {
        return 0;
    }
    skAtlasAttachmentLoader* loader = skAtlasAttachmentLoader_create(atlas);
    for (const skAtlasRegion* region : atlas->regions) {
        float sum = region->u + region->v2 + static_cast<float>(region->page->width);
        skAttachment* attachment =
            skAttachmentLoader_createAttachment(loader, nullptr, SK_ATTACHMENT_REGION, "r", region->name.c_str());
        if (attachment) {
            auto* picture = static_cast<skRegionAttachment*>(attachment);
            picture->width = 10.0f;
            picture->height = 10.0f;
            skRegionAttachment_updateOffset(picture);
            sum += picture->offset[4] + picture->uvs[7];
            skAttachment_dispose(attachment);
        }
        attachment = skAttachmentLoader_createAttachment(loader, nullptr, SK_ATTACHMENT_MESH, "m", region->name.c_str());
        if (attachment) {
            auto* mesh = static_cast<skMeshAttachment*>(attachment);
            mesh->regionUVs = {0.0f, 0.0f, 1.0f, 0.5f, 0.25f, 1.0f};
            skMeshAttachment_updateUVs(mesh);
            sum += mesh->uvs[5];
            skAttachment_dispose(attachment);
        }
        sink = sum;
    }
    skAttachmentLoader_dispose(loader);
    skAtlas_dispose(atlas);
    return 0;
}
