#pragma once

// The binary form of the editor's older JSON export: fixed-size nodes with
// shared key tables and a string pool, stored or zlib-compressed after an
// 88-byte header. Files are outside input: parseBinary checks every size,
// offset and count before anything is read, and the tree's nesting against
// the engine's limit (engine/foundation/NestingLimit.h), and the node
// accessors never read outside the decoded block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace editor {

class BinaryJsonLoader;

// One 16-byte node, read in place inside its loader's block. JSON type
// numbers: 0 null, 1 false, 2 true, 3 object, 4 array, 5 string, 6 number.
struct BinaryJsonNode {
    int16_t objectTypeIndex;
    int16_t keyIndex;
    uint8_t count;
    uint8_t padding[3];
    uint32_t valueOffset;
    uint32_t childrenOffset;

    // -1 when this is not a node of the loader's block.
    int getType(BinaryJsonLoader* loader) const;
    // "" when the node is not one of the loader's.
    const char* getName(BinaryJsonLoader* loader) const;
    // A string node whose text is "null" reads (from then on) as "".
    const char* getValue(BinaryJsonLoader* loader) const;
    int getChildCount() const { return count; }
    // The first child (the others follow it); null for a node that is not an
    // object or an array.
    const BinaryJsonNode* getChildren(BinaryJsonLoader* loader) const;
};
static_assert(sizeof(BinaryJsonNode) == 16, "a node is 16 bytes in the file");

class BinaryJsonLoader {
public:
    // The largest data block a file may declare.
    static constexpr uint32_t kMaxDataSize = 64u * 1024u * 1024u;
    static constexpr size_t kHeaderSize = 88;

    BinaryJsonLoader();
    ~BinaryJsonLoader();
    BinaryJsonLoader(const BinaryJsonLoader&) = delete;
    BinaryJsonLoader& operator=(const BinaryJsonLoader&) = delete;

    // Decodes the file (the caller keeps the bytes alive while the loader
    // lives) and sets the root node. True at once when data is already held;
    // false, with a log line and nothing held, on a damaged file or one
    // nested too deep (that line names fileName).
    bool parseBinary(const char* fileBytes, size_t size, const std::string& fileName = std::string());

    const BinaryJsonNode* getRootNode() const { return _root; }

private:
    friend struct BinaryJsonNode;

    bool owns(const BinaryJsonNode* node) const;
    // The NUL-terminated pool text at offset, or null when it is not one.
    const char* poolText(uint32_t offset) const;
    // The type letter and name offset of a key of an object type; false when
    // either index leads outside the block.
    bool keyEntry(int typeIndex, int keyIndex, char* letter, uint32_t* name) const;
    bool typeName(int typeIndex, uint32_t* name) const;
    const BinaryJsonNode* children(const BinaryJsonNode* node) const;
    int typeOf(const BinaryJsonNode* node) const;
    enum class TreeCheck { sound, damaged, tooDeep };
    TreeCheck checkTree() const;
    void clear();

    const char* _header = nullptr;
    std::unique_ptr<uint32_t[]> _block; // 4-aligned, as nodes are read in place
    uint32_t _size = 0;
    uint32_t _keysOffset = 0;
    uint32_t _nodesOffset = 0;
    uint32_t _poolOffset = 0;
    const BinaryJsonNode* _root = nullptr;
};

} // namespace editor
