/*
 * Unpacks a binary JSON tree into one memory block and answers queries about its nodes in place,
 * without building further objects. parseBinary checks the header, inflates or copies the body,
 * then lets checkTree walk the nodes before it reports success. Type records, key entries, nodes
 * and pooled strings refer to one another by offset, so the lookups test an offset against the
 * block size before they read. The node accessors take the loader as an argument because offsets
 * mean nothing without its block. Node and text pointers into the block dangle after clear.
 */
#include "engine/editor/BinaryJsonLoader.h"

#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace editor {

namespace {

// Assembles the value byte by byte, lowest first, so neither the host's byte order nor the
// alignment of the address matters: 10 01 00 00 (hex) reads as 272.
uint32_t read32(const char* at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(at);
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Subtracts instead of adding, so a huge length cannot wrap past the test. With size 100, offset
// 90 and length 12, 12 <= 10 fails.
bool fits(uint64_t offset, uint64_t length, uint64_t size) {
    return offset <= size && length <= size - offset;
}

} // namespace

BinaryJsonLoader::BinaryJsonLoader() = default;
BinaryJsonLoader::~BinaryJsonLoader() = default;

void BinaryJsonLoader::clear() {
    _header = nullptr;
    _block.reset();
    _size = _keysOffset = _nodesOffset = _poolOffset = 0;
    _root = nullptr;
}

bool BinaryJsonLoader::parseBinary(const char* fileBytes, size_t size, const std::string& fileName) {
    // A loader that already holds a tree keeps it and ignores the new bytes; call clear first to
    // load another.
    if (_block) {
        return true;
    }
    // Clearing on failure drops a half-filled block, which the test above would otherwise take for
    // a loaded tree on the next call.
    auto refuse = [this](const char* why) {
        engine::log("binary JSON tree refused: %s", why);
        clear();
        return false;
    };
    if (!fileBytes || size < kHeaderSize) {
        return refuse("shorter than its header");
    }
    const uint32_t dataSize = read32(fileBytes + 64);
    const uint32_t compressedSize = read32(fileBytes + 68);
    const size_t bodySize = size - kHeaderSize;
    if (dataSize == 0 || dataSize > kMaxDataSize) {
        return refuse("data size out of range");
    }
    // A compressed size of 0 marks a body stored as is. With a 100-byte body and a data size of
    // 120, a stored block is refused, while one compressed to 80 bytes goes on to be inflated.
    if (compressedSize == 0 ? dataSize > bodySize : compressedSize > bodySize) {
        return refuse("block larger than the file");
    }
    _header = fileBytes;
    _size = dataSize;
    // Allocated as 32-bit words so that nodes can be read in place at aligned addresses; the size
    // rounds up, 10 bytes taking 3 words.
    _block.reset(new (std::nothrow) uint32_t[(size_t(dataSize) + 3) / 4]);
    if (!_block) {
        return refuse("out of memory");
    }
    char* block = reinterpret_cast<char*>(_block.get());
    if (compressedSize != 0) {
        uLongf length = dataSize;
        int result = uncompress(reinterpret_cast<Bytef*>(block), &length,
                                reinterpret_cast<const Bytef*>(fileBytes + kHeaderSize), compressedSize);
        // A shorter result must fail too, since the rest of the block would stay uninitialised.
        if (result != Z_OK || length != dataSize) {
            return refuse("compressed block does not inflate to its size");
        }
    } else {
        std::memcpy(block, fileBytes + kHeaderSize, dataSize);
    }
    _keysOffset = read32(fileBytes + 76);
    _nodesOffset = read32(fileBytes + 80);
    _poolOffset = read32(fileBytes + 84);
    // The key table may start right at the end, as keyEntry checks its own reads, but the pool
    // needs at least one byte and the root node must fit whole.
    if (_keysOffset > _size || _poolOffset >= _size || _nodesOffset % 4 != 0 ||
        !fits(_nodesOffset, sizeof(BinaryJsonNode), _size)) {
        return refuse("table offsets outside the block");
    }
    _root = reinterpret_cast<const BinaryJsonNode*>(block + _nodesOffset);
    switch (checkTree()) {
    case TreeCheck::sound:
        return true;
    // Reports through its own log call, so it clears here instead of going through refuse.
    case TreeCheck::tooDeep:
        engine::logNestingRefused("binary JSON tree", fileName);
        clear();
        return false;
    case TreeCheck::damaged:
        break;
    }
    return refuse("damaged node tree");
}

bool BinaryJsonLoader::owns(const BinaryJsonNode* node) const {
    if (!_block || !node) {
        return false;
    }
    auto base = reinterpret_cast<uintptr_t>(_block.get());
    auto at = reinterpret_cast<uintptr_t>(node);
    // The order matters: at >= base is tested first, so the subtraction cannot wrap.
    return at >= base && at % 4 == 0 && fits(at - base, sizeof(BinaryJsonNode), _size);
}

// Returns null unless a terminator lies inside the block, which lets callers use strcmp on the
// result.
const char* BinaryJsonLoader::poolText(uint32_t offset) const {
    uint64_t at = uint64_t(_poolOffset) + offset;
    if (at >= _size) {
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(_block.get()) + at;
    return std::memchr(text, 0, size_t(_size - at)) ? text : nullptr;
}

// Type records are 12 bytes each from the start of the block, with the name's pool offset at byte
// 4: type 2 has its record at 24 and its name offset at 28.
bool BinaryJsonLoader::typeName(int typeIndex, uint32_t* name) const {
    uint64_t record = uint64_t(typeIndex) * 12;
    if (typeIndex < 0 || !fits(record, 12, _size)) {
        return false;
    }
    *name = read32(reinterpret_cast<const char*>(_block.get()) + record + 4);
    return true;
}

bool BinaryJsonLoader::keyEntry(int typeIndex, int keyIndex, char* letter, uint32_t* name) const {
    uint64_t record = uint64_t(typeIndex) * 12;
    if (typeIndex < 0 || keyIndex < 0 || !fits(record, 12, _size)) {
        return false;
    }
    const char* block = reinterpret_cast<const char*>(_block.get());
    // The record's third word places the type's key list within the key table. With the table at
    // 120, a list offset of 16 and key 3, the entry is at 120 + 16 + 24 = 160.
    uint64_t entry = uint64_t(_keysOffset) + read32(block + record + 8) + uint64_t(keyIndex) * 8;
    if (!fits(entry, 8, _size)) {
        return false;
    }
    *letter = block[entry];
    *name = read32(block + entry + 4);
    return true;
}

// Which of the two indices are set decides where the type comes from: both, the key entry's
// letter; only the type index, an object; neither, an array; only the key index, the count field,
// which then holds the type itself.
int BinaryJsonLoader::typeOf(const BinaryJsonNode* node) const {
    if (!owns(node)) {
        return -1;
    }
    int type = -1;
    if (node->objectTypeIndex >= 0 && node->keyIndex >= 0) {
        char letter = 0;
        uint32_t name = 0;
        if (!keyEntry(node->objectTypeIndex, node->keyIndex, &letter, &name)) {
            return -1;
        }
        // Letters run from 'N' for 0 to 'T' for 6; others fall out of range and end as -1.
        type = letter - 'N';
    } else if (node->objectTypeIndex >= 0) {
        return 3;
    } else if (node->keyIndex < 0) {
        return 4;
    } else {
        type = node->count;
    }
    // For these two the stored type is not final: the text "0" gives 1 and anything else gives 2.
    if (type == 1 || type == 2) {
        const char* text = poolText(node->valueOffset);
        if (!text) {
            return -1;
        }
        return std::strcmp(text, "0") == 0 ? 1 : 2;
    }
    return type >= 0 && type <= 6 ? type : -1;
}

const BinaryJsonNode* BinaryJsonLoader::children(const BinaryJsonNode* node) const {
    int type = typeOf(node);
    if (type != 3 && type != 4) {
        return nullptr;
    }
    // The offset counts from the node table, not from the block. An empty list can still yield a
    // non-null pointer, so callers must go by count.
    uint64_t at = uint64_t(_nodesOffset) + node->childrenOffset;
    if (at % 4 != 0 || !fits(at, uint64_t(node->count) * sizeof(BinaryJsonNode), _size)) {
        return nullptr;
    }
    return reinterpret_cast<const BinaryJsonNode*>(reinterpret_cast<const char*>(_block.get()) + at);
}

// Every node reachable from the root must read cleanly, and its objects and
// arrays nest no deeper than the engine's limit (the root is level 1), since
// the walks over the tree recurse. A valid tree visits each node once, so more visits than the block
// holds nodes means the children offsets loop.
BinaryJsonLoader::TreeCheck BinaryJsonLoader::checkTree() const {
    struct Pending {
        const BinaryJsonNode* node;
        int level;
    };
    // An explicit stack keeps the check itself from recursing on a tree whose depth is not yet
    // known.
    std::vector<Pending> pending{{_root, 1}};
    uint64_t budget = _size / sizeof(BinaryJsonNode) + 1;
    while (!pending.empty()) {
        const BinaryJsonNode* node = pending.back().node;
        const int level = pending.back().level;
        pending.pop_back();
        if (budget-- == 0) {
            return TreeCheck::damaged;
        }
        int type = typeOf(node);
        if (type < 0 || !poolText(node->valueOffset)) {
            return TreeCheck::damaged;
        }
        uint32_t name = 0;
        char letter = 0;
        if (node->objectTypeIndex >= 0 && node->keyIndex >= 0) {
            if (!keyEntry(node->objectTypeIndex, node->keyIndex, &letter, &name) || !poolText(name)) {
                return TreeCheck::damaged;
            }
        } else if (node->objectTypeIndex >= 0) {
            if (!typeName(node->objectTypeIndex, &name) || !poolText(name)) {
                return TreeCheck::damaged;
            }
        } else if (node->keyIndex >= 0 && !poolText(node->childrenOffset)) {
            return TreeCheck::damaged;
        }
        if (type == 3 || type == 4) {
            // Only objects and arrays are held to the limit, so a leaf may sit one level below the
            // deepest allowed container.
            if (level > engine::kMaxNesting) {
                return TreeCheck::tooDeep;
            }
            // With only a key index, childrenOffset is the name's place in the pool and cannot
            // also locate children.
            if (node->objectTypeIndex < 0 && node->keyIndex >= 0) {
                return TreeCheck::damaged; // a leaf cannot hold children
            }
            const BinaryJsonNode* first = children(node);
            if (!first && node->count > 0) {
                return TreeCheck::damaged;
            }
            for (int i = 0; i < node->count; ++i) {
                pending.push_back({first + i, level + 1});
            }
        }
    }
    return TreeCheck::sound;
}

int BinaryJsonNode::getType(BinaryJsonLoader* loader) const {
    return loader ? loader->typeOf(this) : -1;
}

const char* BinaryJsonNode::getName(BinaryJsonLoader* loader) const {
    if (!loader || !loader->owns(this)) {
        return "";
    }
    uint32_t name = 0;
    char letter = 0;
    const char* text = nullptr;
    if (objectTypeIndex >= 0 && keyIndex >= 0) {
        text = loader->keyEntry(objectTypeIndex, keyIndex, &letter, &name) ? loader->poolText(name) : nullptr;
    } else if (objectTypeIndex >= 0) {
        // An object's own text wins as its name; the type's name stands in when that text is
        // empty.
        text = loader->poolText(valueOffset);
        if (text && *text == '\0') {
            text = loader->typeName(objectTypeIndex, &name) ? loader->poolText(name) : nullptr;
        }
    } else if (keyIndex >= 0) {
        text = loader->poolText(childrenOffset);
    } else {
        text = loader->poolText(valueOffset);
    }
    return text ? text : "";
}

const char* BinaryJsonNode::getValue(BinaryJsonLoader* loader) const {
    if (!loader || !loader->owns(this)) {
        return "";
    }
    const char* text = loader->poolText(valueOffset);
    if (!text) {
        return "";
    }
    // Only type 5 is blanked; other types keep the text "null". Nodes sharing this pool offset
    // read empty afterwards as well.
    if (std::strcmp(text, "null") == 0 && getType(loader) == 5) {
        // The text lives in the loader's own block: clearing it makes the
        // string read as empty from now on.
        *const_cast<char*>(text) = '\0';
        return text;
    }
    return text;
}

const BinaryJsonNode* BinaryJsonNode::getChildren(BinaryJsonLoader* loader) const {
    return loader ? loader->children(this) : nullptr;
}

} // namespace editor
