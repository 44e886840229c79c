#pragma once

#include <unordered_map>

namespace engine {

class GLProgram;
class GLProgramState;

// The shared program state of each program: every node drawing with a given
// program through the cache shares one state and so its uniform values.
// Main thread only.
class GLProgramStateCache {
public:
    // The cache, created on first use.
    static GLProgramStateCache* getInstance();
    // Destroys the cache (releasing every state it holds); the next
    // getInstance makes a new one.
    static void destroyInstance();

    GLProgramStateCache(const GLProgramStateCache&) = delete;
    GLProgramStateCache& operator=(const GLProgramStateCache&) = delete;

    // The stored state of the program, made on first request; the cache
    // holds the only reference to it. Null for a null program.
    GLProgramState* getGLProgramState(GLProgram* program);
    // Releases every stored state.
    void removeAllGLProgramState();

protected:
    GLProgramStateCache();
    ~GLProgramStateCache();

    std::unordered_map<GLProgram*, GLProgramState*> _glProgramStates;
};

} // namespace engine
