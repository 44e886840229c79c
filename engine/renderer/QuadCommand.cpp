#include "engine/renderer/QuadCommand.h"

#include "engine/renderer/Texture2D.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace engine {

namespace {

// The one owner of every shared quad index array. Commands point into these
// arrays between their init and the next render; a grown array replaces the
// current one but the old one stays alive, because commands initialised
// before the growth still use it. Growth is capped, so only a handful of
// arrays (well under a megabyte in all) ever exist. The holder is never
// destroyed: commands with static storage may outlive any other owner.
struct SharedQuadIndices {
    std::vector<std::unique_ptr<unsigned short[]>> arrays;
    unsigned short* current = nullptr;
    int capacity = -1;
};

SharedQuadIndices& shared() {
    static SharedQuadIndices* holder = new SharedQuadIndices();
    return *holder;
}

constexpr int kFirstReservation = 2048;

} // namespace

QuadCommand::QuadCommand() {
    _quadIndices = true;
}

QuadCommand::~QuadCommand() = default;

const unsigned short* QuadCommand::getSharedIndices() {
    return shared().current;
}

int QuadCommand::getSharedIndexCapacity() {
    return shared().capacity;
}

void QuadCommand::reserveIndices(int indicesCount) {
    SharedQuadIndices& indices = shared();
    if (indices.capacity == -1) {
        indicesCount = std::max(indicesCount, kFirstReservation);
    }

    if (indicesCount > indices.capacity && indices.capacity < MAX_SHARED_INDICES) {
        const int64_t wanted = static_cast<int64_t>(indicesCount) * 5 / 4;
        const int newCapacity = static_cast<int>(std::min<int64_t>(wanted, MAX_SHARED_INDICES));
        std::unique_ptr<unsigned short[]> array(new (std::nothrow) unsigned short[newCapacity]);
        if (!array) {
            // Keep the current array; this command tries again at its next init.
            _indexSize = std::max(indices.capacity, 0);
            return;
        }
        for (int q = 0; q < newCapacity / 6; ++q) {
            unsigned short* out = &array[6 * q];
            const unsigned short first = static_cast<unsigned short>(4 * q);
            out[0] = first;
            out[1] = static_cast<unsigned short>(first + 1);
            out[2] = static_cast<unsigned short>(first + 2);
            out[3] = static_cast<unsigned short>(first + 3);
            out[4] = static_cast<unsigned short>(first + 2);
            out[5] = static_cast<unsigned short>(first + 1);
        }
        // 65,536 is not a multiple of 6: the tail past the last whole quad
        // is never drawn, but is kept defined.
        std::fill(array.get() + newCapacity / 6 * 6, array.get() + newCapacity, 0);
        indices.current = array.get();
        indices.arrays.push_back(std::move(array));
        indices.capacity = newCapacity;
        _indexSize = newCapacity;
    } else {
        // Either the shared array is large enough, or it is at its cap and a
        // larger command is drawn by the renderer in pieces.
        _indexSize = indicesCount;
    }
}

void QuadCommand::init(float globalOrder, GLuint textureID, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv,
                       uint32_t flags) {
    // Counts that 16-bit indices could never reach are cut where the int
    // counts of the triangles record end; the renderer splits what remains.
    constexpr ssize_t kMaxQuads = (static_cast<ssize_t>(1) << 31) / 6 - 1;
    quadCount = std::clamp<ssize_t>(quadCount, 0, kMaxQuads);
    _quadCount = quads ? quadCount : 0;

    const int indicesCount = static_cast<int>(_quadCount * 6);
    if (indicesCount > _indexSize) {
        reserveIndices(indicesCount);
    }

    Triangles triangles;
    triangles.verts = reinterpret_cast<V3F_C4B_T2F*>(quads);
    triangles.vertCount = static_cast<int>(_quadCount * 4);
    triangles.indices = shared().current;
    triangles.indexCount = indicesCount;
    TrianglesCommand::init(globalOrder, textureID, glProgramState, blendType, triangles, mv, flags);
}

void QuadCommand::init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
                       const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv,
                       uint32_t flags) {
    init(globalOrder, texture ? texture->getName() : 0, glProgramState, blendType, quads, quadCount, mv,
         flags);
    _alphaTextureID = texture ? texture->getAlphaTextureName() : 0;
}

} // namespace engine
