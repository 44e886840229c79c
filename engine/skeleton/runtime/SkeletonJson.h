#pragma once

// Reads skeleton data from the runtime's JSON format (see the README beside
// this folder). Everything read is checked: names resolve, bones follow
// their parents, indices are in range, counts agree. A file that fails any
// check yields no data and the reason in `error`.

#include "engine/skeleton/runtime/SkeletonData.h"

#include <cstddef>
#include <string>

struct skSkeletonJson {
    skAttachmentLoader* attachmentLoader = nullptr;
    // Multiplies every length and position read.
    float scale = 1.0f;
    std::string error;
};

// Largest skeleton file the reader takes.
constexpr size_t kSkSkeletonJsonMaxFileSize = size_t(16) << 20;

skSkeletonJson* skSkeletonJson_create(skAttachmentLoader* attachmentLoader);
void skSkeletonJson_dispose(skSkeletonJson* json);
// Null, with the reason in json->error, when the text is not a valid skeleton.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* json, const char* text, size_t length);
skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* json, const char* path);
