#pragma once

// The one nesting limit of every reader of outside data whose work recurses:
// JSON documents (ours and RapidJSON's parse), XML (tinyxml2's parse, the SAX
// walk, property lists, armature data, tile maps, project files), the older
// export's binary JSON tree, scene files' node trees, particle scripts, model
// node and bone trees, skeleton files and the game's own JSON. A file nested
// deeper is refused whole with one log line of one form, so that no reader
// runs out of stack on a hostile file, on any thread that reads (the armature
// data loader's thread too) and under AddressSanitizer, whose frames are
// larger.
//
// It sits in the lowest row because every reader row includes it; it depends
// on the standard library and the log only.

#include <cstddef>
#include <string>

namespace engine {

// How deep the containers of a file may nest: arrays and objects of JSON
// text (the outermost is level 1), elements of XML (the root element is
// level 1), nodes of a binary tree or of a scene's node tree (the root is
// level 1), braces of a particle script. The deepest of the files the build
// makes for the engine and the game, and of their sources, nests 11 levels
// (the editor page's project file, as XML; armature data and its binary tree
// 10, models 8, property lists 6, scene files' node trees 5), so this leaves
// a wide margin. The costliest walk, a scene file of
// nested panels, takes about 2.6 KiB of stack a level under
// AddressSanitizer, some 180 KiB at the limit, well inside the stack of any
// thread that reads (8 MiB). tinyxml2 stops by itself at 100 element levels,
// so XML within this limit always parses and deeper XML meets this limit
// first.
constexpr int kMaxNesting = 64;

// The text of the refusal line, without a newline:
// `READER "FILE": nested deeper than 64 levels; refused`, or
// `READER: nested deeper than 64 levels; refused` when the file is unnamed.
// Tests and the fuzz logs match this form.
std::string nestingRefusal(const char* reader, const std::string& file);
// Its reason alone, "nested deeper than 64 levels; refused", for a reader
// that hands its errors to a host which logs them with the file's name.
std::string nestingReason();

// Logs that line: the one error path of every reader that refuses a file for
// its nesting.
void logNestingRefused(const char* reader, const std::string& file);

// Whether the arrays and objects of JSON text nest at most `limit` deep
// (brackets inside strings are not counted). Any text the parser accepts
// nests no deeper than counted here, so a text within the limit parses
// within it; the scan stops at the first bracket past the limit.
bool jsonNestingWithin(const char* text, size_t size, int limit = kMaxNesting);

// Whether the elements of XML text nest at most `limit` deep (markup inside
// comments, CDATA sections, processing instructions, declarations and quoted
// attribute values is not counted).
bool xmlNestingWithin(const char* text, size_t size, int limit = kMaxNesting);

// The two scans above followed, when the text nests too deep, by the refusal
// line naming reader and file. True when the text may be parsed.
bool jsonNestingAllowed(const char* reader, const std::string& file, const char* text, size_t size);
bool xmlNestingAllowed(const char* reader, const std::string& file, const char* text, size_t size);

// One level of a recursive walk over a tree that no parse has bounded (the
// binary trees): counts `depth` up while it lives. A walk that finds
// tooDeep() stops descending and refuses the file.
class NestingLevel {
public:
    explicit NestingLevel(int& depth) : _depth(depth) { ++_depth; }
    ~NestingLevel() { --_depth; }
    NestingLevel(const NestingLevel&) = delete;
    NestingLevel& operator=(const NestingLevel&) = delete;

    bool tooDeep() const { return _depth > kMaxNesting; }

private:
    int& _depth;
};

} // namespace engine
