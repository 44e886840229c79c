/*
 * Reads typed values out of the atoms of a parsed particle script and passes object nodes on to
 * their translators. The get functions convert atoms, the passValidate functions check a
 * property's value count and, for most types, its form, and the read functions validate first and
 * convert afterwards. The virtual methods are neutral defaults for derived translators. Nothing is
 * remembered between calls, so a converted value depends on the nodes and, for vectors, on what
 * the output already holds.
 */
#include "engine/scripted-particles/PSScriptTranslator.h"

#include "engine/foundation/Log.h"
#include "engine/scripted-particles/PSTranslateManager.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace engine {

void PSScriptTranslator::translate(PSScriptCompiler* /*compiler*/, PSAbstractNode* /*node*/) {}

bool PSScriptTranslator::translateChildProperty(PSScriptCompiler* /*compiler*/, PSAbstractNode* /*node*/) {
    return false;
}

// Returning false sends the nested object on from walkKindChildren to processNode, so a kind
// without special children needs no override.
bool PSScriptTranslator::translateChildObject(PSScriptCompiler* /*compiler*/, PSAbstractNode* /*node*/) {
    return false;
}

// A translator called from here may walk its object with walkChildren, which comes back here for
// nested objects. The type test has to precede the cast. An abstract object, or one without a
// translator, ends the descent, so nothing inside it is handled from here either.
void PSScriptTranslator::processNode(PSScriptCompiler* compiler, PSAbstractNode* node) {
    if (node == nullptr || node->type != PSAbstractNodeType::OBJECT) {
        return;
    }
    if (static_cast<PSObjectAbstractNode*>(node)->abstract) {
        return;
    }
    PSScriptTranslator* translator = PSTranslateManager::getInstance()->getTranslator(node);
    if (translator != nullptr) {
        translator->translate(compiler, node);
    }
}

namespace {

const PSAtomAbstractNode* asAtom(const PSAbstractNode* node) {
    if (node == nullptr || node->type != PSAbstractNodeType::ATOM) {
        return nullptr;
    }
    return static_cast<const PSAtomAbstractNode*>(node);
}

// Reads up to maxEntries numbers into components; returns how many were read
// or -1 when a value was no number.
int readNumbers(PSScriptTranslator::ValueIterator first, PSScriptTranslator::ValueIterator end,
                float* components, int componentCount, int maxEntries) {
    int read = 0;
    for (auto it = first; it != end && read < maxEntries; ++it) {
        float value = 0.0f;
        if (!PSScriptTranslator::getFloat(*it, &value)) {
            return -1;
        }
        // Numbers beyond componentCount must still parse and still count, but are not stored, so a
        // maxEntries larger than the vector cannot write past the array.
        if (read < componentCount) {
            components[read] = value;
        }
        ++read;
    }
    return read;
}

size_t valueCount(const PSPropertyAbstractNode* property) {
    return property->values.size();
}

// The property's values as written, for a log line.
std::string valuesText(const PSPropertyAbstractNode* property) {
    std::string text;
    for (const PSAbstractNode* value : property->values) {
        const PSAtomAbstractNode* atom = asAtom(value);
        // The separator goes in ahead of a value once there is text, so 1, a nested object and 3
        // come out as 1 {...} 3.
        text += text.empty() ? "" : " ";
        text += atom != nullptr ? atom->value : "{...}";
    }
    return text;
}

void logSkipped(const PSPropertyAbstractNode* property, const char* wanted) {
    log("particle script %s line %u: %s \"%s\" is not %s; the property is skipped", property->file.c_str(),
        property->line, property->name.c_str(), valuesText(property).c_str(), wanted);
}

// The unsigned number an atom starts with, as the C conversion reads it but
// without its wrap-around: a minus sign, or a number past 32 bits, is no
// count or index a script can mean, and would otherwise arrive as a huge one.
bool getCheckedUInt(const PSAbstractNode* node, unsigned int* out) {
    const PSAtomAbstractNode* atom = asAtom(node);
    if (atom == nullptr) {
        return false;
    }
    const char* text = atom->value.c_str();
    // White space is skipped here so that the next test sees the first significant character. The
    // cast is needed because isspace and isdigit are undefined for negative char values.
    while (std::isspace(static_cast<unsigned char>(*text))) {
        ++text;
    }
    // A digit, or a plus sign directly before one, is required. This stops -1, which strtoull
    // would accept and return as a huge wrapped number.
    if (!std::isdigit(static_cast<unsigned char>(*text)) &&
        !(*text == '+' && std::isdigit(static_cast<unsigned char>(text[1])))) {
        return false;
    }
    // strtoull sets errno on overflow but never clears it, so an old ERANGE would otherwise reject
    // a good number.
    errno = 0;
    const unsigned long long value = std::strtoull(text, nullptr, 10);
    // ERANGE catches text too large for unsigned long long, the comparison what fits there but not
    // in an unsigned int. With 32 bits, 4294967295 passes and 4294967296 does not; 12abc gives 12,
    // because the end of the number is not examined.
    if (errno == ERANGE || value > UINT_MAX) {
        return false;
    }
    *out = static_cast<unsigned int>(value);
    return true;
}

} // namespace

// sscanf returns 1 only when a number was converted, so empty text or a plain word gives false and
// leaves out as it was, while 1.5abc reads as 1.5.
bool PSScriptTranslator::getFloat(const PSAbstractNode* node, float* out) {
    const PSAtomAbstractNode* atom = asAtom(node);
    return atom != nullptr && std::sscanf(atom->value.c_str(), "%f", out) == 1;
}

bool PSScriptTranslator::getInt(const PSAbstractNode* node, int* out) {
    const PSAtomAbstractNode* atom = asAtom(node);
    return atom != nullptr && std::sscanf(atom->value.c_str(), "%d", out) == 1;
}

// Unlike getCheckedUInt, this accepts a minus sign: -1 comes out as 4294967295 with a 32-bit
// unsigned int.
bool PSScriptTranslator::getUInt(const PSAbstractNode* node, unsigned int* out) {
    const PSAtomAbstractNode* atom = asAtom(node);
    return atom != nullptr && std::sscanf(atom->value.c_str(), "%u", out) == 1;
}

// The comparison is exact, so false, 1 and True all store false and still return true; a failure
// means that the node was no atom.
bool PSScriptTranslator::getBoolean(const PSAbstractNode* node, bool* out) {
    const PSAtomAbstractNode* atom = asAtom(node);
    if (atom == nullptr) {
        return false;
    }
    *out = atom->value == "true";
    return true;
}

bool PSScriptTranslator::getString(const PSAbstractNode* node, std::string* out) {
    const PSAtomAbstractNode* atom = asAtom(node);
    if (atom == nullptr) {
        return false;
    }
    *out = atom->value;
    return true;
}

// The array starts from the current contents of out, so components that are not read keep their
// values. With maxEntries 1, one number is enough and y stays; with maxEntries 2, a lone 5 changes
// x but returns false. A caller that needs out unchanged on failure has to pass a copy.
bool PSScriptTranslator::getVector2(ValueIterator first, ValueIterator end, Vec2* out, int maxEntries) {
    float c[2] = {out->x, out->y};
    int read = readNumbers(first, end, c, 2, maxEntries);
    out->x = c[0];
    out->y = c[1];
    return read >= 0 && (read == maxEntries || read >= 2);
}

bool PSScriptTranslator::getVector3(ValueIterator first, ValueIterator end, Vec3* out, int maxEntries) {
    float c[3] = {out->x, out->y, out->z};
    int read = readNumbers(first, end, c, 3, maxEntries);
    out->x = c[0];
    out->y = c[1];
    out->z = c[2];
    return read >= 0 && (read == maxEntries || read >= 3);
}

bool PSScriptTranslator::getVector4(ValueIterator first, ValueIterator end, Vec4* out, int maxEntries) {
    float c[4] = {out->x, out->y, out->z, out->w};
    int read = readNumbers(first, end, c, 4, maxEntries);
    out->x = c[0];
    out->y = c[1];
    out->z = c[2];
    out->w = c[3];
    return read >= 0 && (read == maxEntries || read >= 4);
}

// The array is laid out w first to match the script order, so 1 0 0 0 yields w = 1 and zero x, y
// and z.
bool PSScriptTranslator::getQuaternion(ValueIterator first, ValueIterator end, Quaternion* out,
                                       int maxEntries) {
    float c[4] = {out->w, out->x, out->y, out->z};
    int read = readNumbers(first, end, c, 4, maxEntries);
    out->w = c[0];
    out->x = c[1];
    out->y = c[2];
    out->z = c[3];
    return read >= 0 && (read == maxEntries || read >= 4);
}

// Converts into throwaway locals to see whether the values fit; the readers below then convert
// again into their own output. For single values the count is tested first, which keeps values[0]
// in range.
bool PSScriptTranslator::passValidateProperty(PSScriptCompiler* /*compiler*/,
                                              const PSPropertyAbstractNode* property,
                                              const std::string& /*token*/, PSValueType type) {
    const size_t count = valueCount(property);
    if (count == 0) {
        return false;
    }
    const auto& values = property->values;
    switch (type) {
    case PSValueType::REAL: {
        float value = 0.0f;
        return count == 1 && getFloat(values[0], &value);
    }
    case PSValueType::BOOL: {
        bool value = false;
        return count == 1 && getBoolean(values[0], &value);
    }
    // getUInt lets a lone -1 pass here; readUInt adds the stricter getCheckedUInt.
    case PSValueType::UINT: {
        unsigned int value = 0;
        return count == 1 && getUInt(values[0], &value);
    }
    case PSValueType::INT: {
        int value = 0;
        return count == 1 && getInt(values[0], &value);
    }
    // Just the count is checked, so a nested object passes too and is turned down later by
    // getString in readWord.
    case PSValueType::STRING:
        return count == 1;
    // The count test sets the upper limit and getVector2 the lower one, so together they demand
    // exactly two numbers. Without the count test 1 2 3 would pass, because reading stops at
    // maxEntries. VECTOR3, VECTOR4 and QUATERNION work the same way.
    case PSValueType::VECTOR2: {
        Vec2 value;
        return count <= 2 && getVector2(values.begin(), values.end(), &value, 2);
    }
    case PSValueType::VECTOR3: {
        Vec3 value;
        return count <= 3 && getVector3(values.begin(), values.end(), &value, 3);
    }
    case PSValueType::VECTOR4: {
        Vec4 value;
        return count <= 4 && getVector4(values.begin(), values.end(), &value, 4);
    }
    case PSValueType::COLOUR:
        return count == 3 || count == 4;
    case PSValueType::QUATERNION: {
        Quaternion value;
        return count <= 4 && getQuaternion(values.begin(), values.end(), &value, 4);
    }
    }
    return true;
}

bool PSScriptTranslator::passValidatePropertyHasValues(PSScriptCompiler* /*compiler*/,
                                                       const PSPropertyAbstractNode* property,
                                                       const std::string& /*token*/) {
    return valueCount(property) > 0;
}

// This is an upper bound alone: a property without values passes.
bool PSScriptTranslator::passValidatePropertyNumberOfValues(PSScriptCompiler* /*compiler*/,
                                                            const PSPropertyAbstractNode* property,
                                                            const std::string& /*token*/, unsigned int max) {
    return valueCount(property) <= max;
}

bool PSScriptTranslator::passValidatePropertyNumberOfValuesRange(PSScriptCompiler* /*compiler*/,
                                                                 const PSPropertyAbstractNode* property,
                                                                 const std::string& /*token*/,
                                                                 unsigned int min, unsigned int max) {
    const size_t count = valueCount(property);
    return count >= min && count <= max;
}

bool PSScriptTranslator::readReal(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                  float* out) {
    return passValidateProperty(compiler, property, property->name, PSValueType::REAL) &&
           getFloat(property->values[0], out);
}

bool PSScriptTranslator::readBool(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                  bool* out) {
    return passValidateProperty(compiler, property, property->name, PSValueType::BOOL) &&
           getBoolean(property->values[0], out);
}

bool PSScriptTranslator::readUInt(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                  unsigned int* out) {
    unsigned int value = 0;
    // Validation comes first so that values[0] exists for getCheckedUInt, which then turns down a
    // sign or size that the UINT check lets through. Either failure ends in the same log line.
    if (!passValidateProperty(compiler, property, property->name, PSValueType::UINT) ||
        !getCheckedUInt(property->values[0], &value)) {
        logSkipped(property, "one whole number from 0 to 4294967295");
        return false;
    }
    *out = value;
    return true;
}

bool PSScriptTranslator::getCountValue(const PSAbstractNode* node, unsigned int* out) {
    return getCheckedUInt(node, out);
}

bool PSScriptTranslator::readWord(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                  std::string* out) {
    return passValidateProperty(compiler, property, property->name, PSValueType::STRING) &&
           getString(property->values[0], out);
}

bool PSScriptTranslator::readVector3(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                     Vec3* out) {
    Vec3 value = *out;
    if (passValidateProperty(compiler, property, property->name, PSValueType::VECTOR3) &&
        getVector3(property->values.begin(), property->values.end(), &value, 3)) {
        *out = value;
        return true;
    }
    logSkipped(property, "three numbers");
    return false;
}

bool PSScriptTranslator::readVector4(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                     Vec4* out) {
    Vec4 value = *out;
    if (passValidateProperty(compiler, property, property->name, PSValueType::VECTOR4) &&
        getVector4(property->values.begin(), property->values.end(), &value, 4)) {
        *out = value;
        return true;
    }
    return false;
}

bool PSScriptTranslator::readQuaternion(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                        Quaternion* out) {
    Quaternion value = *out;
    if (passValidateProperty(compiler, property, property->name, PSValueType::QUATERNION) &&
        getQuaternion(property->values.begin(), property->values.end(), &value, 4)) {
        *out = value;
        return true;
    }
    return false;
}

bool PSScriptTranslator::readColour(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                    Vec4* out) {
    // The copy matters here: the COLOUR check looks just at the count, so getVector4 can still
    // fail after storing some components, for example at a word in third place, and out must not
    // receive them.
    Vec4 value = *out;
    if (passValidateProperty(compiler, property, property->name, PSValueType::COLOUR) &&
        getVector4(property->values.begin(), property->values.end(), &value, 4)) {
        *out = value;
        return true;
    }
    return false;
}

void PSScriptTranslator::errorUnexpectedToken(PSScriptCompiler* /*compiler*/,
                                              const PSAbstractNode* /*node*/) {}

void PSScriptTranslator::errorUnexpectedProperty(PSScriptCompiler* /*compiler*/,
                                                 const PSPropertyAbstractNode* /*property*/) {}

} // namespace engine
