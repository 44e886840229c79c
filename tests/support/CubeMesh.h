#pragma once

// A unit cube centred on the origin, made in code: 24 vertices (four per
// face, so each face has its own normal) of position, normal and texture
// coordinate, and 36 indices, every face counter-clockwise seen from outside.

#include <array>
#include <vector>

namespace testsupport {

struct CubeVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
};
static_assert(sizeof(CubeVertex) == 32, "position at 0, normal at 12, texture coordinate at 24");

// The faces in this order: +X, -X, +Y, -Y, +Z, -Z (face f uses vertices 4f .. 4f + 3).
inline std::vector<CubeVertex> cubeVertices(float size = 1.0f) {
    struct Face {
        std::array<float, 3> n, u, v; // u x v = n
    };
    const Face faces[6] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const float half = size * 0.5f;
    std::vector<CubeVertex> vertices;
    for (const Face& f : faces) {
        for (const auto& c : corners) {
            CubeVertex vertex{};
            for (int i = 0; i < 3; ++i) {
                vertex.position[i] = half * (f.n[i] + c[0] * f.u[i] + c[1] * f.v[i]);
                vertex.normal[i] = f.n[i];
            }
            vertex.texCoord[0] = (c[0] + 1) * 0.5f;
            vertex.texCoord[1] = (c[1] + 1) * 0.5f;
            vertices.push_back(vertex);
        }
    }
    return vertices;
}

inline std::vector<unsigned short> cubeIndices() {
    std::vector<unsigned short> indices;
    for (unsigned short f = 0; f < 6; ++f) {
        const unsigned short b = static_cast<unsigned short>(4 * f);
        for (unsigned short i : {0, 1, 2, 0, 2, 3}) {
            indices.push_back(static_cast<unsigned short>(b + i));
        }
    }
    return indices;
}

} // namespace testsupport
