/*
 * Serialises a ModelDescription in two forms: writeBinary gives a sectioned byte block and
 * writeText gives JSON. Both take a version and pick the layout from it: the old layouts keep one
 * mesh with one index list, the newer ones carry all meshes, their parts and a node tree. The
 * binary side builds each section body with a ByteWriter first and only then lays out the header,
 * the section table and the bodies, because the table holds absolute offsets. The text side
 * streams straight into a Writer, which tracks commas and nesting itself. Both share the word
 * tables for types, attributes and texture usages, and the merging of animation keys by time.
 */
#include "tools/models/ModelWriter.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <set>

namespace tools {
namespace models {

using engine::Mat4;

// Serves both vertex component types and texture wrap modes, so a wrap code goes through the same
// map as GL_FLOAT. A code that is not in the map comes out as "GL_NONE" instead of failing.
std::string glTypeWord(uint32_t code) {
    static const std::map<uint32_t, std::string> words = {
        {5120, "GL_BYTE"}, {5121, "GL_UNSIGNED_BYTE"}, {5122, "GL_SHORT"}, {5123, "GL_UNSIGNED_SHORT"},
        {5124, "GL_INT"},  {5125, "GL_UNSIGNED_INT"},  {5126, "GL_FLOAT"}, {10497, "REPEAT"},
        {33071, "CLAMP"},
    };
    const auto found = words.find(code);
    return found == words.end() ? "GL_NONE" : found->second;
}

// The table is indexed directly, so its order is the numbering of attribIndex: 0 is position, 6 is
// normal, 10 is binormal. Adding a word means raising the bound of 10 below as well. Negative or
// larger indices give the unknown word.
std::string attributeWord(int32_t index) {
    static const char* const words[] = {
        "VERTEX_ATTRIB_POSITION",   "VERTEX_ATTRIB_COLOR",        "VERTEX_ATTRIB_TEX_COORD",
        "VERTEX_ATTRIB_TEX_COORD1", "VERTEX_ATTRIB_TEX_COORD2",   "VERTEX_ATTRIB_TEX_COORD3",
        "VERTEX_ATTRIB_NORMAL",     "VERTEX_ATTRIB_BLEND_WEIGHT", "VERTEX_ATTRIB_BLEND_INDEX",
        "VERTEX_ATTRIB_TANGENT",    "VERTEX_ATTRIB_BINORMAL",
    };
    return index >= 0 && index <= 10 ? words[index] : "VERTEX_ATTRIB_UNKNOWN";
}

// Relies on the enumerators of TextureUsage having the values 0 to 10 in the order of this table.
// Reordering the enum without the table would silently write wrong words.
std::string usageWord(engine::TextureUsage usage) {
    static const char* const words[] = {"UNKNOWN",   "NONE",   "DIFFUSE", "EMISSIVE",     "AMBIENT",   "SPECULAR",
                                        "SHININESS", "NORMAL", "BUMP",    "TRANSPARENCY", "REFLECTION"};
    const int index = static_cast<int>(usage);
    return index >= 0 && index <= 10 ? words[index] : "UNKNOWN";
}

namespace {

// ---------------------------------------------------------------------------
// Binary

class ByteWriter {
public:
    std::vector<uint8_t> bytes;

    void u8(uint8_t value) { bytes.push_back(value); }
    // Multi-byte values are copied as they lie in memory, so the output has the byte order of the
    // machine that runs the writer.
    void u16(uint16_t value) { raw(&value, 2); }
    void u32(uint32_t value) { raw(&value, 4); }
    void f32(float value) { raw(&value, 4); }
    // Strings are a 32-bit byte count followed by the bytes, without a terminator. "meshes" takes
    // 4 + 6 = 10 bytes, which is what the table size in writeBinary counts on.
    void str(const std::string& text) {
        u32(static_cast<uint32_t>(text.size()));
        raw(text.data(), text.size());
    }
    void matrix(const Mat4& m) {
        for (float value : m.m) {
            f32(value);
        }
    }
    void raw(const void* data, size_t size) {
        const auto* first = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), first, first + size);
    }
    uint32_t size() const { return static_cast<uint32_t>(bytes.size()); }
};

// True only for major version 0 with a listed minor. Callers use it to single out older layouts,
// so any other major falls through to the newest one: writeBinary with 1 and 2 does not get the
// old 0.2 layout.
bool versionIn(int major, int minor, std::initializer_list<int> minors) {
    if (major != 0) {
        return false;
    }
    for (int candidate : minors) {
        if (minor == candidate) {
            return true;
        }
    }
    return false;
}

// Old meshes number their attributes differently: 6, 7 and 8 (normal, blend weight and blend index
// in attributeWord) become 3, 4 and 5. Other indices pass through unchanged.
uint32_t oldUsageCode(int32_t attribIndex) {
    switch (attribIndex) {
    case 6:
        return 3;
    case 7:
        return 4;
    case 8:
        return 5;
    default:
        return static_cast<uint32_t>(attribIndex);
    }
}

// The mesh body for 0.1 and 0.2. An attribute is just two numbers here, the usage code before the
// component count, with no type word. There are no part names, and of the mesh's index lists only
// the first is written.
void writeOldMesh(ByteWriter& out, const engine::MeshSourceData& mesh) {
    out.u32(static_cast<uint32_t>(mesh.attributes.size()));
    for (const engine::MeshAttribute& attribute : mesh.attributes) {
        out.u32(oldUsageCode(attribute.attribIndex));
        out.u32(static_cast<uint32_t>(attribute.componentCount));
    }
    // Counts floats, not vertices: three vertices of position and normal give 18.
    out.u32(static_cast<uint32_t>(mesh.vertices.size()));
    for (float value : mesh.vertices) {
        out.f32(value);
    }
    // A named empty vector lets the conditional below bind a reference to either side without
    // copying the indices. A mesh without parts then writes a count of 0.
    const std::vector<uint16_t> none;
    const std::vector<uint16_t>& indices = mesh.partIndices.empty() ? none : mesh.partIndices[0];
    out.u32(static_cast<uint32_t>(indices.size()));
    for (uint16_t index : indices) {
        out.u16(index);
    }
}

// The mesh body from 0.3 on. Attribute types and names go out as words, and each part has its own
// id and index list. The boxes flag must agree with the version, since nothing in the body itself
// tells whether the six box floats follow a part.
void writeMeshes(ByteWriter& out, const ModelDescription& model, bool boxes) {
    out.u32(static_cast<uint32_t>(model.meshes.size()));
    for (const engine::MeshSourceData& mesh : model.meshes) {
        out.u32(static_cast<uint32_t>(mesh.attributes.size()));
        for (const engine::MeshAttribute& attribute : mesh.attributes) {
            out.u32(static_cast<uint32_t>(attribute.componentCount));
            out.str(glTypeWord(attribute.glType));
            out.str(attributeWord(attribute.attribIndex));
        }
        out.u32(static_cast<uint32_t>(mesh.vertices.size()));
        for (float value : mesh.vertices) {
            out.f32(value);
        }
        out.u32(static_cast<uint32_t>(mesh.partIndices.size()));
        for (size_t p = 0; p < mesh.partIndices.size(); ++p) {
            // Parts without an id are named by their position counted from one, so the first
            // becomes "1". writeText uses the same fallback, which keeps the part names equal in
            // both forms.
            out.str(p < mesh.partIds.size() ? mesh.partIds[p] : std::to_string(p + 1));
            out.u32(static_cast<uint32_t>(mesh.partIndices[p].size()));
            for (uint16_t index : mesh.partIndices[p]) {
                out.u16(index);
            }
            if (boxes) {
                // The six floats have to be there for every part once boxes are on, so a part
                // without a stored box writes a default AABB to keep the following data in place.
                const engine::AABB box = p < mesh.partBoxes.size() ? mesh.partBoxes[p] : engine::AABB();
                for (float value : {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z}) {
                    out.f32(value);
                }
            }
        }
    }
}

std::string firstTextureName(const engine::MaterialSourceData& material) {
    return material.textures.empty() ? std::string() : material.textures[0].filename;
}

// Three layouts. 0.1 is a single texture file name with no count in front, an empty string if
// there is no material. 0.2 is a count and one file name for each material. Later versions write
// full records with an id, fourteen floats and a texture list.
void writeMaterials(ByteWriter& out, const ModelDescription& model, int major, int minor) {
    if (versionIn(major, minor, {1})) {
        out.str(model.materials.empty() ? std::string() : firstTextureName(model.materials[0]));
        return;
    }
    if (versionIn(major, minor, {2})) {
        out.u32(static_cast<uint32_t>(model.materials.size()));
        for (const engine::MaterialSourceData& material : model.materials) {
            out.str(firstTextureName(material));
        }
        return;
    }
    out.u32(static_cast<uint32_t>(model.materials.size()));
    for (const engine::MaterialSourceData& material : model.materials) {
        out.str(material.id);
        // The same fixed values go out for every material, twelve ones and then two zeros; nothing
        // here is taken from the material itself.
        for (int i = 0; i < 14; ++i) {
            out.f32(i < 12 ? 1.0f : 0.0f);
        }
        out.u32(static_cast<uint32_t>(material.textures.size()));
        for (const engine::TextureSourceData& texture : material.textures) {
            // A texture without an id is identified by its file name, so the name then appears
            // twice in a row.
            out.str(texture.id.empty() ? texture.filename : texture.id);
            out.str(texture.filename);
            for (float value : {0.0f, 0.0f, 1.0f, 1.0f}) {
                out.f32(value);
            }
            out.str(usageWord(texture.usage));
            out.str(glTypeWord(texture.wrapS));
            out.str(glTypeWord(texture.wrapT));
        }
    }
}

// Writes a node and then its children depth first, each list preceded by its count. Unlike
// textNode, the skeleton flag is written at every level and the bone count is there even when it
// is 0.
void writeNode(ByteWriter& out, const WriterNode& node) {
    out.str(node.id);
    out.u8(node.skeleton ? 1 : 0);
    out.matrix(node.transform);
    out.u32(static_cast<uint32_t>(node.parts.size()));
    for (const engine::ModelData& part : node.parts) {
        out.str(part.meshPartId);
        out.str(part.materialId);
        out.u32(static_cast<uint32_t>(part.bones.size()));
        for (size_t b = 0; b < part.bones.size(); ++b) {
            out.str(part.bones[b]);
            // Bones and inverse bind poses are parallel lists. A bone beyond the end of the pose
            // list gets the identity, so that each name is still followed by sixteen floats.
            out.matrix(b < part.inverseBindPoses.size() ? part.inverseBindPoses[b] : Mat4::IDENTITY);
        }
        // One UV mapping naming texture 0.
        out.u32(1);
        out.u32(1);
        out.u32(0);
    }
    out.u32(static_cast<uint32_t>(node.children.size()));
    for (const WriterNode& child : node.children) {
        writeNode(out, child);
    }
}

// The joint hierarchy goes out flat: the root with its transform, then one record per link naming
// a bone and its parent. skinBone turns the same links into nested objects for the text form.
void writeSkin(ByteWriter& out, const WriterSkin& skin) {
    out.str(skin.id);
    out.matrix(skin.bindShape);
    out.u32(static_cast<uint32_t>(skin.bones.size()));
    for (const auto& bone : skin.bones) {
        out.str(bone.first);
        out.matrix(bone.second);
    }
    out.str(skin.rootName);
    out.matrix(skin.rootTransform);
    out.u32(static_cast<uint32_t>(skin.links.size()));
    for (const WriterSkinLink& link : skin.links) {
        out.str(link.bone);
        out.str(link.parent);
        out.matrix(link.transform);
    }
}

// One key time of a bone and the values it carries.
struct MergedKey {
    const engine::QuatKeyFrame* rotation = nullptr;
    const engine::Vec3KeyFrame* scale = nullptr;
    const engine::Vec3KeyFrame* translation = nullptr;
};

// Collects the bones that have a key of at least one kind, so a bone with only scale keys is not
// lost. The set drops duplicates and sorts the names, which fixes the order of bones in both
// output forms.
std::set<std::string> bonesOf(const engine::AnimationSourceData& keys) {
    std::set<std::string> bones;
    for (const auto& entry : keys.translationKeys) bones.insert(entry.first);
    for (const auto& entry : keys.rotationKeys) bones.insert(entry.first);
    for (const auto& entry : keys.scaleKeys) bones.insert(entry.first);
    return bones;
}

// The keys of a bone merged by time, in time order (times compared exactly).
std::vector<std::pair<float, MergedKey>> mergedKeys(const engine::AnimationSourceData& keys, const std::string& bone) {
    std::vector<std::pair<float, MergedKey>> merged;
    // A key joins an earlier one of the same time whose slot for its kind is
    // free, so that a test may write repeated times too.
    auto slot = [&merged](float time, auto member) -> MergedKey& {
        for (auto& entry : merged) {
            if (entry.first == time && !(entry.second.*member)) {
                return entry.second;
            }
        }
        // A time without a free slot is appended and nothing is sorted afterwards. Rotations at 0
        // and 1 followed by a scale at 0.5 come out as 0, 1, 0.5.
        merged.emplace_back(time, MergedKey());
        return merged.back().second;
    };
    // Kept in the order they come, so a test may write times out of order.
    if (keys.rotationKeys.count(bone)) {
        for (const auto& key : keys.rotationKeys.at(bone)) slot(key.time, &MergedKey::rotation).rotation = &key;
    }
    if (keys.scaleKeys.count(bone)) {
        for (const auto& key : keys.scaleKeys.at(bone)) slot(key.time, &MergedKey::scale).scale = &key;
    }
    if (keys.translationKeys.count(bone)) {
        for (const auto& key : keys.translationKeys.at(bone)) slot(key.time, &MergedKey::translation).translation = &key;
    }
    return merged;
}

// Writes one clip as its id, its length and the merged keys of each bone. With flags, a byte after
// the key time tells which values follow. Without flags a key always has all three values, so its
// size is fixed at 4 + 16 + 12 + 12 = 44 bytes.
void writeClip(ByteWriter& out, const WriterClip& clip, bool flags) {
    out.str(clip.id);
    out.f32(clip.keys.totalTime);
    const std::set<std::string> bones = bonesOf(clip.keys);
    out.u32(static_cast<uint32_t>(bones.size()));
    for (const std::string& bone : bones) {
        out.str(bone);
        const auto keys = mergedKeys(clip.keys, bone);
        out.u32(static_cast<uint32_t>(keys.size()));
        for (const auto& entry : keys) {
            const MergedKey& key = entry.second;
            out.f32(entry.first);
            if (flags) {
                // Bit 1 stands for rotation, 2 for scale and 4 for translation. A key with
                // rotation and translation gets 5 and takes 4 + 1 + 16 + 12 = 33 bytes. The values
                // below must stay in the order rotation, scale, translation.
                out.u8(static_cast<uint8_t>((key.rotation ? 1 : 0) | (key.scale ? 2 : 0) | (key.translation ? 4 : 0)));
            }
            if (key.rotation || !flags) {
                const engine::Quaternion q = key.rotation ? key.rotation->value : engine::Quaternion();
                for (float value : {q.x, q.y, q.z, q.w}) out.f32(value);
            }
            if (key.scale || !flags) {
                const engine::Vec3 s = key.scale ? key.scale->value : engine::Vec3(1, 1, 1);
                for (float value : {s.x, s.y, s.z}) out.f32(value);
            }
            if (key.translation || !flags) {
                const engine::Vec3 t = key.translation ? key.translation->value : engine::Vec3();
                for (float value : {t.x, t.y, t.z}) out.f32(value);
            }
        }
    }
}

// A finished section body waiting for its offset. Bodies are held back until all of them exist,
// because the table in front of them needs their number, their ids and their sizes.
struct PendingSection {
    uint32_t type;
    std::string id;
    std::vector<uint8_t> bytes;
};

} // namespace

// Builds the section bodies, then the header, the table and the bodies in one pass. If places is
// not null, one entry for each section is appended to it, in file order; entries already there are
// kept.
std::vector<uint8_t> writeBinary(const ModelDescription& model, int major, int minor,
                                 std::vector<SectionPlace>* places) {
    const bool old = versionIn(major, minor, {1, 2});
    std::vector<PendingSection> sections;
    // Copies the bytes out of the body, so each block's ByteWriter can go out of scope right after
    // the call. The order of these calls is the order of the sections in the output.
    auto section = [&sections](uint32_t type, const std::string& id, const ByteWriter& body) {
        sections.push_back({type, id, body.bytes});
    };
    {
        ByteWriter body;
        if (old) {
            // An old model without meshes still gets a "meshes" section, with an empty body.
            if (!model.meshes.empty()) {
                writeOldMesh(body, model.meshes[0]);
            }
        } else {
            // Part boxes are left out for 0.3 to 0.5 and written for every other version that
            // reaches this branch.
            writeMeshes(body, model, !versionIn(major, minor, {3, 4, 5}));
        }
        section(34, "meshes", body);
    }
    {
        ByteWriter body;
        writeMaterials(body, model, major, minor);
        section(16, "materials", body);
    }
    if (!old) {
        ByteWriter body;
        body.u32(static_cast<uint32_t>(model.nodes.size()));
        for (const WriterNode& node : model.nodes) {
            writeNode(body, node);
        }
        section(2, "nodes", body);
    }
    if (model.hasSkin) {
        ByteWriter body;
        writeSkin(body, model.skin);
        section(36, model.skin.id.empty() ? "skin" : model.skin.id, body);
    }
    if (!model.clips.empty()) {
        // The flag byte and the grouping of clips change at different versions: 0.3 has a counted
        // list of clips without flags, 0.4 the same list with flags.
        const bool flags = !versionIn(major, minor, {1, 2, 3});
        if (versionIn(major, minor, {3, 4})) {
            ByteWriter body;
            body.u32(static_cast<uint32_t>(model.clips.size()));
            for (const WriterClip& clip : model.clips) {
                writeClip(body, clip, flags);
            }
            section(3, "animations", body);
        } else if (old) {
            ByteWriter body;
            // The old layouts have no clip count, so only the first clip can be written.
            writeClip(body, model.clips[0], flags);
            section(3, "animations", body);
        } else {
            for (const WriterClip& clip : model.clips) {
                ByteWriter body;
                writeClip(body, clip, flags);
                // Later versions give each clip a section of its own, told apart by the id: a clip
                // "walk" becomes "walkanimation". Clips with equal ids would produce sections with
                // equal ids.
                section(3, clip.id + "animation", body);
            }
        }
    }

    ByteWriter out;
    // Four bytes, since the string's terminating zero is written too. With the two version bytes
    // and the section count the header takes 4 + 1 + 1 + 4 = 10 bytes.
    out.raw("M3B", 4);
    out.u8(static_cast<uint8_t>(major));
    out.u8(static_cast<uint8_t>(minor));
    out.u32(static_cast<uint32_t>(sections.size()));
    uint32_t tableSize = 0;
    for (const PendingSection& s : sections) {
        // One table entry is a length-prefixed id plus the type and the offset at four bytes each.
        // This sum must match what the next loop writes, or every offset is wrong.
        tableSize += 4 + static_cast<uint32_t>(s.id.size()) + 8;
    }
    // Offsets count from the start of the output. With just "meshes" and "materials" the table
    // takes 18 + 21 = 39 bytes, so the first body starts at 10 + 39 = 49.
    uint32_t offset = out.size() + tableSize;
    for (const PendingSection& s : sections) {
        out.str(s.id);
        out.u32(s.type);
        out.u32(offset);
        if (places) {
            // The last value is the offset just past the section's final byte, which is also where
            // the next section starts.
            places->push_back({s.type, s.id, offset, offset + static_cast<uint32_t>(s.bytes.size())});
        }
        offset += static_cast<uint32_t>(s.bytes.size());
    }
    // Bodies follow with no padding between them and in the same order as the table, which the
    // offsets above assume.
    for (const PendingSection& s : sections) {
        out.raw(s.bytes.data(), s.bytes.size());
    }
    return out.bytes;
}

// ---------------------------------------------------------------------------
// Text

namespace {

// A small JSON emitter: one value a line inside arrays and objects, numbers
// with enough digits to give back the same float.
class Writer {
public:
    void StartObject() { open('{'); }
    void EndObject() { close('}'); }
    void StartArray() { open('['); }
    void EndArray() { close(']'); }
    // Must be followed by exactly one value, which may be a whole object or array. The flag set
    // here makes that value stay on the key's line, without a comma or line break before it.
    void Key(const char* name) {
        separate();
        quoted(name, std::strlen(name));
        _out += ": ";
        _afterKey = true;
    }
    void String(const char* text, size_t length) {
        separate();
        quoted(text, length);
    }
    void Int(int value) { number(std::to_string(value)); }
    void Uint(unsigned value) { number(std::to_string(value)); }
    void Bool(bool value) { number(value ? "true" : "false"); }
    void Double(double value) {
        char text[32];
        // Nine significant digits are enough to tell any two floats apart, so 0.1f is written as
        // 0.100000001 and reads back as the same float.
        std::snprintf(text, sizeof text, "%.9g", value);
        number(text);
    }
    const std::string& text() const { return _out; }

private:
    // Runs before every key and value and puts in whatever has to stand between it and the one
    // before. After a key that is nothing; inside a container it is a comma unless this is the
    // first entry, then a new line indented by one space for each open level. At the top level
    // nothing is added.
    void separate() {
        if (_afterKey) {
            _afterKey = false;
            return;
        }
        if (!_first.empty()) {
            if (!_first.back()) {
                _out += ',';
            }
            _first.back() = false;
            _out += '\n';
            _out.append(_first.size(), ' ');
        }
    }
    void open(char bracket) {
        separate();
        _out += bracket;
        _first.push_back(true);
    }
    // Needs a matching open before it, since it reads the top of the stack. An empty container
    // closes on the same line as "[]" or "{}"; otherwise the bracket gets its own line at the
    // outer indentation.
    void close(char bracket) {
        const bool empty = _first.back();
        _first.pop_back();
        if (!empty) {
            _out += '\n';
            _out.append(_first.size(), ' ');
        }
        _out += bracket;
    }
    // Appends the text unquoted, which is why Bool can use it for true and false as well.
    void number(const std::string& text) {
        separate();
        _out += text;
    }
    void quoted(const char* text, size_t length) {
        _out += '"';
        for (size_t i = 0; i < length; ++i) {
            // The unsigned cast matters where char is signed: bytes from 0x80 up would be negative
            // there and be taken for control characters below. As it is, UTF-8 text passes through
            // byte for byte.
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '"' || c == '\\') {
                _out += '\\';
                _out += static_cast<char>(c);
            } else if (c < 0x20) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                _out += escaped;
            } else {
                _out += static_cast<char>(c);
            }
        }
        _out += '"';
    }

    std::string _out;
    // One entry for each open container, true until something has been written into it. Its size
    // is also the nesting depth used for the indentation.
    std::vector<bool> _first;
    bool _afterKey = false;
};

void key(Writer& w, const char* name) {
    w.Key(name);
}

void text(Writer& w, const std::string& value) {
    w.String(value.c_str(), value.size());
}

void numbers(Writer& w, const float* values, size_t count) {
    w.StartArray();
    for (size_t i = 0; i < count; ++i) {
        w.Double(static_cast<double>(values[i]));
    }
    w.EndArray();
}

void attributes(Writer& w, const engine::MeshSourceData& mesh) {
    key(w, "attributes");
    w.StartArray();
    for (const engine::MeshAttribute& attribute : mesh.attributes) {
        w.StartObject();
        key(w, "size");
        w.Int(attribute.componentCount);
        key(w, "type");
        text(w, glTypeWord(attribute.glType));
        key(w, "attribute");
        text(w, attributeWord(attribute.attribIndex));
        w.EndObject();
    }
    w.EndArray();
}

void indexArray(Writer& w, const std::vector<uint16_t>& indices) {
    w.StartArray();
    for (uint16_t index : indices) {
        w.Uint(index);
    }
    w.EndArray();
}

// The JSON counterpart of writeNode. Empty lists of parts, bones and children are left out
// altogether, and the skeleton flag is written only for top-level nodes, so a flag set on a child
// does not reach the text.
void textNode(Writer& w, const WriterNode& node, bool topLevel) {
    w.StartObject();
    key(w, "id");
    text(w, node.id);
    if (topLevel) {
        key(w, "skeleton");
        w.Bool(node.skeleton);
    }
    key(w, "transform");
    numbers(w, node.transform.m, 16);
    if (!node.parts.empty()) {
        key(w, "parts");
        w.StartArray();
        for (const engine::ModelData& part : node.parts) {
            w.StartObject();
            key(w, "meshpartid");
            text(w, part.meshPartId);
            key(w, "materialid");
            text(w, part.materialId);
            if (!part.bones.empty()) {
                key(w, "bones");
                w.StartArray();
                for (size_t b = 0; b < part.bones.size(); ++b) {
                    w.StartObject();
                    key(w, "node");
                    text(w, part.bones[b]);
                    key(w, "transform");
                    const Mat4& pose = b < part.inverseBindPoses.size() ? part.inverseBindPoses[b] : Mat4::IDENTITY;
                    numbers(w, pose.m, 16);
                    w.EndObject();
                }
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndArray();
    }
    if (!node.children.empty()) {
        key(w, "children");
        w.StartArray();
        for (const WriterNode& child : node.children) {
            textNode(w, child, false);
        }
        w.EndArray();
    }
    w.EndObject();
}

// Writes a bone and, nested in it, the links that name it as parent. All links are searched at
// every bone, so their order in the list matters only among siblings. A link whose chain of
// parents does not lead to the root is not written.
void skinBone(Writer& w, const WriterSkin& skin, const std::string& id, const Mat4& transform, int depth) {
    w.StartObject();
    key(w, "id");
    text(w, id);
    key(w, "tansform");
    numbers(w, transform.m, 16);
    std::vector<const WriterSkinLink*> children;
    for (const WriterSkinLink& link : skin.links) {
        if (link.parent == id) {
            children.push_back(&link);
        }
    }
    // The depth limit ends the recursion when links form a loop, such as a bone that is its own
    // parent. Bones at depth 64 are still written, but without their children.
    if (!children.empty() && depth < 64) {
        key(w, "children");
        w.StartArray();
        for (const WriterSkinLink* link : children) {
            skinBone(w, skin, link->bone, link->transform, depth + 1);
        }
        w.EndArray();
    }
    w.EndObject();
}

// Uses the same merged keys as writeClip, but a value a key lacks is simply omitted, so no flags
// or fill-in values are needed here.
void textClip(Writer& w, const WriterClip& clip) {
    w.StartObject();
    key(w, "id");
    text(w, clip.id);
    key(w, "length");
    w.Double(clip.keys.totalTime);
    key(w, "bones");
    w.StartArray();
    for (const std::string& bone : bonesOf(clip.keys)) {
        w.StartObject();
        key(w, "boneId");
        text(w, bone);
        key(w, "keyframes");
        w.StartArray();
        for (const auto& entry : mergedKeys(clip.keys, bone)) {
            w.StartObject();
            key(w, "keytime");
            w.Double(entry.first);
            if (entry.second.rotation) {
                const engine::Quaternion& q = entry.second.rotation->value;
                const float values[4] = {q.x, q.y, q.z, q.w};
                key(w, "rotation");
                numbers(w, values, 4);
            }
            if (entry.second.scale) {
                key(w, "scale");
                // Passes the address of x as an array of three, which relies on x, y and z lying
                // next to each other as floats in Vec3.
                numbers(w, &entry.second.scale->value.x, 3);
            }
            if (entry.second.translation) {
                key(w, "translation");
                numbers(w, &entry.second.translation->value.x, 3);
            }
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

} // namespace

// "1.2" and "0.2" select the old layout; any other string is written out as given and gets the
// newer one, with no check that such a version exists. The result is one JSON object.
std::string writeText(const ModelDescription& model, const std::string& version) {
    const bool old = version == "1.2" || version == "0.2";
    Writer w;
    w.StartObject();
    key(w, "version");
    // Only "1.2" has its version as an array of two numbers; the others have a string.
    if (version == "1.2") {
        w.StartArray();
        w.Int(1);
        w.Int(2);
        w.EndArray();
    } else {
        text(w, version);
    }
    if (old) {
        key(w, "mesh");
        w.StartArray();
        if (!model.meshes.empty()) {
            const engine::MeshSourceData& mesh = model.meshes[0];
            w.StartObject();
            attributes(w, mesh);
            key(w, "body");
            w.StartArray();
            w.StartObject();
            key(w, "vertexsize");
            w.Uint(static_cast<unsigned>(mesh.vertices.size()));
            key(w, "vertices");
            numbers(w, mesh.vertices.data(), mesh.vertices.size());
            const std::vector<uint16_t> none;
            // As in writeOldMesh, only the first index list of the first mesh is kept, so further
            // parts do not appear in old text.
            const std::vector<uint16_t>& indices = mesh.partIndices.empty() ? none : mesh.partIndices[0];
            key(w, "indexnum");
            w.Uint(static_cast<unsigned>(indices.size()));
            key(w, "indices");
            indexArray(w, indices);
            w.EndObject();
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        key(w, "material");
        w.StartArray();
        // The two old versions differ here: "1.2" nests the first material's texture under "base"
        // and ignores the other materials, while "0.2" lists one object for each material.
        if (version == "1.2") {
            if (!model.materials.empty()) {
                w.StartObject();
                key(w, "base");
                w.StartArray();
                w.StartObject();
                key(w, "filename");
                text(w, firstTextureName(model.materials[0]));
                w.EndObject();
                w.EndArray();
                w.EndObject();
            }
        } else {
            for (const engine::MaterialSourceData& material : model.materials) {
                w.StartObject();
                key(w, "textures");
                text(w, firstTextureName(material));
                w.EndObject();
            }
        }
        w.EndArray();
    } else {
        key(w, "meshes");
        w.StartArray();
        for (const engine::MeshSourceData& mesh : model.meshes) {
            w.StartObject();
            attributes(w, mesh);
            key(w, "vertices");
            numbers(w, mesh.vertices.data(), mesh.vertices.size());
            key(w, "parts");
            w.StartArray();
            for (size_t p = 0; p < mesh.partIndices.size(); ++p) {
                w.StartObject();
                key(w, "id");
                text(w, p < mesh.partIds.size() ? mesh.partIds[p] : std::to_string(p + 1));
                key(w, "indices");
                indexArray(w, mesh.partIndices[p]);
                // A part without a stored box just lacks the key, where the binary form has to
                // write a default box.
                if (p < mesh.partBoxes.size()) {
                    const engine::AABB& box = mesh.partBoxes[p];
                    const float corners[6] = {box.min.x, box.min.y, box.min.z, box.max.x, box.max.y, box.max.z};
                    key(w, "aabb");
                    numbers(w, corners, 6);
                }
                w.EndObject();
            }
            w.EndArray();
            if (!mesh.partBoxes.empty()) {
                // Only the presence of the mesh's key matters: it lets the
                // parts' stored boxes be used.
                key(w, "aabb");
                w.StartArray();
                w.EndArray();
            }
            w.EndObject();
        }
        w.EndArray();
        key(w, "materials");
        w.StartArray();
        for (const engine::MaterialSourceData& material : model.materials) {
            w.StartObject();
            key(w, "id");
            text(w, material.id);
            key(w, "textures");
            w.StartArray();
            for (const engine::TextureSourceData& texture : material.textures) {
                w.StartObject();
                key(w, "filename");
                text(w, texture.filename);
                key(w, "type");
                text(w, usageWord(texture.usage));
                key(w, "wrapModeU");
                text(w, glTypeWord(texture.wrapS));
                key(w, "wrapModeV");
                text(w, glTypeWord(texture.wrapT));
                w.EndObject();
            }
            w.EndArray();
            w.EndObject();
        }
        w.EndArray();
        key(w, "nodes");
        w.StartArray();
        for (const WriterNode& node : model.nodes) {
            textNode(w, node, true);
        }
        w.EndArray();
    }
    // The skin array has two elements of different shape: first an object listing the bones with
    // their matrices, then the bone tree from the root down. The skin's own id and bindShape go
    // only into the binary form.
    if (model.hasSkin) {
        key(w, "skin");
        w.StartArray();
        w.StartObject();
        key(w, "bones");
        w.StartArray();
        for (const auto& bone : model.skin.bones) {
            w.StartObject();
            key(w, "node");
            text(w, bone.first);
            key(w, "bindshape");
            numbers(w, bone.second.m, 16);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
        skinBone(w, model.skin, model.skin.rootName, model.skin.rootTransform, 0);
        w.EndArray();
    }
    // The array is written even if there are no clips, while writeBinary leaves the section out.
    // All clips are included for the old versions too.
    key(w, old ? "animation" : "animations");
    w.StartArray();
    for (const WriterClip& clip : model.clips) {
        textClip(w, clip);
    }
    w.EndArray();
    w.EndObject();
    return w.text();
}

} // namespace models
} // namespace tools
