#pragma once
// An "affector" object inside a technique becomes one affector of it: made by
// the affector registry from the type word, attached, named, configured from
// the keywords every affector shares and then from the kind's own keywords
// (through the kind's translator in the registry). Also the small readers the
// kinds' translators share.
// Depends on: PSScriptTranslator, PSSystemTranslators (dynamic attributes),
// PSAffector, PSComponentRegistries.

#include "engine/scripted-particles/PSAffector.h"
#include "engine/scripted-particles/PSScriptTokens.h"
#include "engine/scripted-particles/PSScriptTranslator.h"

#include <initializer_list>
#include <utility>

namespace engine {

class PSAffectorTranslator : public PSScriptTranslator {
public:
    void translate(PSScriptCompiler* compiler, PSAbstractNode* node) override;

    // The affector built by the latest translate.
    PSAffector* affector = nullptr;
};

namespace affector_keywords {

// The affector of the block a property or child object sits in, when it is of kind T.
template <class T> T* affectorOf(PSAbstractNode* node) {
    if (node == nullptr || node->parent == nullptr || node->parent->context == nullptr) {
        return nullptr;
    }
    return dynamic_cast<T*>(static_cast<PSAffector*>(node->parent->context));
}

// One property as the kinds' translators read it: the name compared with
// keywords, the value read in one form and handed on only when it passes.
class Property {
public:
    Property(PSScriptCompiler* compiler, PSAbstractNode* node);

    bool valid() const { return _property != nullptr; }
    bool is(size_t keyword) const;
    bool isOneOf(std::initializer_list<size_t> keywords) const;

    template <class Apply> bool real(Apply apply) const {
        float value = 0.0f;
        return PSScriptTranslator::readReal(_compiler, _property, &value) && (apply(value), true);
    }
    template <class Apply> bool boolean(Apply apply) const {
        bool value = false;
        return PSScriptTranslator::readBool(_compiler, _property, &value) && (apply(value), true);
    }
    template <class Apply> bool unsignedValue(Apply apply) const {
        unsigned int value = 0;
        return PSScriptTranslator::readUInt(_compiler, _property, &value) && (apply(value), true);
    }
    template <class Apply> bool vector3(Apply apply) const {
        Vec3 value;
        return PSScriptTranslator::readVector3(_compiler, _property, &value) && (apply(value), true);
    }
    // A single word among (keyword, value) pairs; any other word does not pass.
    template <class Apply> bool word(std::initializer_list<std::pair<size_t, int>> words, Apply apply) const {
        std::string value;
        if (!PSScriptTranslator::readWord(_compiler, _property, &value)) {
            return false;
        }
        for (const auto& entry : words) {
            if (isKeyword(value, entry.first)) {
                apply(entry.second);
                return true;
            }
        }
        return false;
    }
    // A real made into a new fixed attribute, which the setter then owns.
    template <class Apply> bool fixedAttribute(Apply apply) const {
        return real([&](float value) { apply(newFixedAttribute(value)); });
    }

    const PSPropertyAbstractNode* node() const { return _property; }

private:
    static PSDynamicAttribute* newFixedAttribute(float value);

    PSScriptCompiler* _compiler;
    const PSPropertyAbstractNode* _property;
};

// A nested dynamic-attribute block whose class word is one of the keywords:
// translated, and its attribute handed to apply. False for any other block.
template <class Apply>
bool attributeBlock(PSScriptCompiler* compiler, PSAbstractNode* node, std::initializer_list<size_t> keywords,
                    Apply apply);
bool isAttributeBlock(PSAbstractNode* node, std::initializer_list<size_t> keywords);
PSDynamicAttribute* translateAttributeBlock(PSScriptCompiler* compiler, PSAbstractNode* node);

template <class Apply>
bool attributeBlock(PSScriptCompiler* compiler, PSAbstractNode* node, std::initializer_list<size_t> keywords,
                    Apply apply) {
    if (!isAttributeBlock(node, keywords)) {
        return false;
    }
    apply(translateAttributeBlock(compiler, node));
    return true;
}

} // namespace affector_keywords

} // namespace engine
