#pragma once

namespace engine {

// A TrueType font drawn through FreeType.
class FontFreeType {
public:
    // Releases the FreeType library; the next font starts it again.
    static void shutdownFreeType();
};

} // namespace engine
