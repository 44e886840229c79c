#pragma once

namespace engine {

// A bitmap font read from a text descriptor file.
class FontFNT {
public:
    // Drops every cached descriptor configuration.
    static void purgeCachedData();
};

} // namespace engine
