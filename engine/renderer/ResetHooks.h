#pragma once

namespace engine {

// Modules above the core free their process-wide caches when the director
// resets, without the director knowing them and without knowing the director:
// each cache adds its hook here once, when its code is part of the program,
// and the director's reset runs them (the list lives in the lowest core row,
// beside the published services, so any module can reach it). The reset runs the hooks after
// releasing its statistics labels, by ascending order and, within one order,
// as they were added. Adding a hook that is already there does nothing.
// Returns true, so that a hook can be added by initialising a constant.
bool addDirectorResetHook(int order, void (*hook)());

// Runs the hooks; the director's reset calls it.
void runDirectorResetHooks();

// The orders of the text caches: bitmap fonts, then glyph atlases, and the
// FreeType library last, once nothing holds a face.
constexpr int kResetOrderBitmapFonts = 10;
constexpr int kResetOrderFontAtlases = 20;
constexpr int kResetOrderFreeType = 30;

// Holders of GL objects (programs, textures) made in the reset view's
// context that are kept between loads: a later view's context does not share
// them, and releasing them there would delete whatever that context gave the
// same names.
constexpr int kResetOrderContextObjects = 40;

} // namespace engine
