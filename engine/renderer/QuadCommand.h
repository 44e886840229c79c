#pragma once

#include "engine/renderer/TrianglesCommand.h"

#include <cstddef>

namespace engine {

// A triangles command over an array of quads. All quad commands share one
// index array holding the quad pattern; it grows when a command needs more
// quads than any before it (up to the 65,536 indices that 16-bit indices can
// usefully address) and never shrinks. Arrays replaced by growth are kept
// until the process ends, so a command initialised against an older array can
// never be left pointing at freed memory.
class QuadCommand : public TrianglesCommand {
public:
    // The most indices the shared array ever holds.
    static constexpr int MAX_SHARED_INDICES = 65536;

    QuadCommand();
    ~QuadCommand() override;

    void init(float globalOrder, GLuint textureID, GLProgramState* glProgramState, const BlendFunc& blendType,
              V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv, uint32_t flags);
    // The same with the texture's name; also keeps its alpha texture's name.
    void init(float globalOrder, Texture2D* texture, GLProgramState* glProgramState,
              const BlendFunc& blendType, V3F_C4B_T2F_Quad* quads, ssize_t quadCount, const Mat4& mv,
              uint32_t flags);

    ssize_t getQuadCount() const { return _quadCount; }
    // The index count this command last made sure of (-1 before its first init).
    int getIndexSize() const { return _indexSize; }

    // The current shared index array and its capacity in indices (-1 before
    // the first quad command was initialised).
    static const unsigned short* getSharedIndices();
    static int getSharedIndexCapacity();

protected:
    void reserveIndices(int indicesCount);

    int _indexSize = -1;
    ssize_t _quadCount = 0;
};

} // namespace engine
