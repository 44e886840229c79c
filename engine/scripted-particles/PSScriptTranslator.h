#pragma once
// The base of every script translator, with the value functions that read
// numbers, words, vectors and colours out of atoms with one fixed syntax:
// numbers as C scanning takes them (a trailing tail is ignored), "true" as
// the only true word, vectors x first, quaternions w first. A value of the
// wrong form makes them return false and the translator skip the property;
// the get and validation functions report nothing, while readUInt and
// readVector3 say in a log line what they skip.
// Depends on: PSScriptCompiler (abstract nodes), the math values, the log.

#include "engine/math/Quaternion.h"
#include "engine/math/Vec2.h"
#include "engine/math/Vec3.h"
#include "engine/math/Vec4.h"
#include "engine/scripted-particles/PSScriptCompiler.h"

#include <string>

namespace engine {

enum class PSValueType {
    REAL = 0,
    BOOL,
    UINT,
    INT,
    STRING,
    VECTOR2,
    VECTOR3,
    VECTOR4,
    COLOUR,
    QUATERNION,
};

class PSScriptTranslator {
public:
    using ValueIterator = PSAbstractNodeList::const_iterator;

    virtual ~PSScriptTranslator() = default;

    // Builds the engine object of an object node; nothing here.
    virtual void translate(PSScriptCompiler* compiler, PSAbstractNode* node);
    // Offered a property or a child object the family translator did not
    // take; true when consumed.
    virtual bool translateChildProperty(PSScriptCompiler* compiler, PSAbstractNode* node);
    virtual bool translateChildObject(PSScriptCompiler* compiler, PSAbstractNode* node);
    virtual bool isParticleSystemTranslator() const { return false; }

    // An object that is not abstract goes to the translator the translate
    // manager finds for it, if any.
    static void processNode(PSScriptCompiler* compiler, PSAbstractNode* node);

    static bool getFloat(const PSAbstractNode* node, float* out);
    static bool getInt(const PSAbstractNode* node, int* out);
    static bool getUInt(const PSAbstractNode* node, unsigned int* out);
    // getUInt without its wrap-around: false for a value with a minus sign
    // or one past 32 bits. What the script readers use for counts.
    static bool getCountValue(const PSAbstractNode* node, unsigned int* out);
    static bool getBoolean(const PSAbstractNode* node, bool* out);
    static bool getString(const PSAbstractNode* node, std::string* out);
    // At most maxEntries numbers from [first, end), stored in order; a value
    // that is no number stops with false (components read so far stay). True
    // when the count read equals maxEntries or covers every component.
    static bool getVector2(ValueIterator first, ValueIterator end, Vec2* out, int maxEntries = 2);
    static bool getVector3(ValueIterator first, ValueIterator end, Vec3* out, int maxEntries = 3);
    static bool getVector4(ValueIterator first, ValueIterator end, Vec4* out, int maxEntries = 4);
    // Read in the order w, x, y, z.
    static bool getQuaternion(ValueIterator first, ValueIterator end, Quaternion* out, int maxEntries = 4);

    // Whether the property's values have the count and form of type; token
    // (the keyword matched) is not examined.
    static bool passValidateProperty(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                                     const std::string& token, PSValueType type);
    static bool passValidatePropertyHasValues(PSScriptCompiler* compiler,
                                              const PSPropertyAbstractNode* property,
                                              const std::string& token);
    static bool passValidatePropertyNumberOfValues(PSScriptCompiler* compiler,
                                                   const PSPropertyAbstractNode* property,
                                                   const std::string& token, unsigned int max);
    static bool passValidatePropertyNumberOfValuesRange(PSScriptCompiler* compiler,
                                                        const PSPropertyAbstractNode* property,
                                                        const std::string& token, unsigned int min,
                                                        unsigned int max);

    // Validation and reading in one: false, with out untouched, when the
    // property's first value (or values, for vectors) do not fit the form.
    // readUInt refuses a negative or over-large number and readVector3
    // anything but three numbers, each with a log line.
    static bool readReal(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, float* out);
    static bool readBool(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, bool* out);
    static bool readUInt(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                         unsigned int* out);
    static bool readWord(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                         std::string* out);
    static bool readVector3(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, Vec3* out);
    static bool readVector4(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, Vec4* out);
    static bool readQuaternion(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property,
                               Quaternion* out);
    // Three or four values pass, but only four numbers are read.
    static bool readColour(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property, Vec4* out);

    // The walk most translators make of an object's body: nested objects go
    // to processNode, properties to onProperty, anything else to
    // errorUnexpectedToken.
    template <class OnProperty>
    static void walkChildren(PSScriptCompiler* compiler, PSObjectAbstractNode* object,
                             OnProperty onProperty) {
        for (PSAbstractNode* child : object->children) {
            if (child->type == PSAbstractNodeType::OBJECT) {
                processNode(compiler, child);
            } else if (child->type == PSAbstractNodeType::PROPERTY) {
                onProperty(static_cast<PSPropertyAbstractNode*>(child));
            } else {
                errorUnexpectedToken(compiler, child);
            }
        }
    }

    // The walk of a component object whose kind has its own translator:
    // properties go to the kind (declined ones to errorUnexpectedProperty),
    // nested objects to the kind and then to processNode.
    static void walkKindChildren(PSScriptCompiler* compiler, PSObjectAbstractNode* object,
                                 PSScriptTranslator* kind) {
        for (PSAbstractNode* child : object->children) {
            if (child->type == PSAbstractNodeType::PROPERTY) {
                if (!kind->translateChildProperty(compiler, child)) {
                    errorUnexpectedProperty(compiler, static_cast<PSPropertyAbstractNode*>(child));
                }
            } else if (child->type == PSAbstractNodeType::OBJECT) {
                if (!kind->translateChildObject(compiler, child)) {
                    processNode(compiler, child);
                }
            }
        }
    }

    // Hooks for a child of an unexpected kind and an unknown property: scripts
    // may carry words for features this engine does not have, so they are
    // passed over quietly.
    static void errorUnexpectedToken(PSScriptCompiler* compiler, const PSAbstractNode* node);
    static void errorUnexpectedProperty(PSScriptCompiler* compiler, const PSPropertyAbstractNode* property);
};

} // namespace engine
