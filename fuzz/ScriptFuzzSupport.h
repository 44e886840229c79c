#pragma once

// What the particle and material script fuzzers share: the input bytes
// tokenized, parsed and converted into the script compiler's cache entry of
// one fixed name, replacing the previous input's tree (the cache is kept
// for the life of the process, so a new name per input would only grow it).

#include "engine/scripted-particles/PSScriptCompiler.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace fuzzsupport {

inline const engine::PSAbstractNodeList* compileScript(const uint8_t* data, size_t size,
                                                       const std::string& name) {
    engine::PSScriptTokenList tokens;
    engine::PSScriptLexer().tokenize(std::string(reinterpret_cast<const char*>(data), size), name, tokens);
    engine::PSConcreteNodeList concrete;
    engine::PSScriptParser parser;
    parser.parse(concrete, tokens);
    const bool converted =
        !parser.nestingExceeded() && engine::PSScriptCompiler::getInstance()->compile(concrete, name);
    for (engine::PSConcreteNode* node : concrete) {
        delete node;
    }
    for (engine::PSScriptToken* token : tokens) {
        delete token;
    }
    if (!converted) {
        return nullptr;
    }
    bool first = false;
    return engine::PSScriptCompiler::getInstance()->compile(name, first);
}

} // namespace fuzzsupport
