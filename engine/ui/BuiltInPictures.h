#pragma once

// Pictures built into the scroll bars and page dots, as base64 text of PNG
// files; drawn by tools/make_builtin_pictures when the engine is built.

namespace engine {
namespace ui {

// 12 x 6: a white half-disc, flat side down, anti-aliased rim.
extern const char* const kHalfCirclePngBase64;
// 12 x 1: opaque white.
extern const char* const kBarBodyPngBase64;
// 32 x 32: a white disc, anti-aliased rim.
extern const char* const kCirclePngBase64;

} // namespace ui
} // namespace engine
