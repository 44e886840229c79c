#pragma once

#include "engine/renderer/Texture2D.h"

#include <string>
#include <vector>

namespace engine {

// A GL cube-map texture made from six image files, one per face, in GL's
// face order: +X, -X, +Y, -Y, +Z, -Z. Only the GL name of the inherited
// fields is set; the pixel size stays 0 x 0 and the texture has no program.
class TextureCube : public Texture2D {
public:
    // Autoreleased; null when a face is missing, does not decode, is in a
    // layout that cannot become RGB or RGBA bytes, or fails to upload.
    static TextureCube* create(const std::string& positiveX, const std::string& negativeX,
                               const std::string& positiveY, const std::string& negativeY,
                               const std::string& positiveZ, const std::string& negativeZ);

    TextureCube();
    ~TextureCube() override;

    // Loads and uploads the six faces; false (and no GL texture kept) when any
    // face cannot be had.
    bool init(const std::string& positiveX, const std::string& negativeX, const std::string& positiveY,
              const std::string& negativeY, const std::string& positiveZ, const std::string& negativeZ);

    // Sets the four parameters of the cube map on unit 0, then unbinds it.
    void setTexParameters(const TexParams& texParams);

    const std::vector<std::string>& getImagePaths() const { return _imgPath; }

private:
    std::vector<std::string> _imgPath;
};

} // namespace engine
