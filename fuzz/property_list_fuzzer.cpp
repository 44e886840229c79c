// Feeds arbitrary bytes to the property-list reader. Whatever it accepts is
// written by the writer and must read back to an equal value; a write may
// only fail for a value that has no property-list form (a date or data
// element reads as NONE).

#include "engine/foundation/Value.h"
#include "engine/platform/PropertyList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using engine::Value;
using engine::ValueMap;
using engine::ValueVector;

namespace {

bool same(const Value& a, const Value& b) {
    if (a.getType() != b.getType()) return false;
    switch (a.getType()) {
    case Value::Type::DOUBLE:
        // "nan" reads back as a NaN, which equals nothing.
        return (std::isnan(a.asDouble()) && std::isnan(b.asDouble())) || a.asDouble() == b.asDouble();
    case Value::Type::VECTOR: {
        const ValueVector& x = a.asValueVector();
        const ValueVector& y = b.asValueVector();
        if (x.size() != y.size()) return false;
        for (size_t i = 0; i < x.size(); ++i) {
            if (!same(x[i], y[i])) return false;
        }
        return true;
    }
    case Value::Type::MAP: {
        const ValueMap& x = a.asValueMap();
        const ValueMap& y = b.asValueMap();
        if (x.size() != y.size()) return false;
        for (const auto& entry : x) {
            auto found = y.find(entry.first);
            if (found == y.end() || !same(entry.second, found->second)) return false;
        }
        return true;
    }
    case Value::Type::INTEGER:
        return a.asInt() == b.asInt();
    case Value::Type::BOOLEAN:
        return a.asBool() == b.asBool();
    case Value::Type::NONE:
        return true;
    default:
        return a.asString() == b.asString();
    }
}

bool holdsNone(const Value& value) {
    switch (value.getType()) {
    case Value::Type::NONE:
        return true;
    case Value::Type::VECTOR:
        for (const Value& element : value.asValueVector()) {
            if (holdsNone(element)) return true;
        }
        return false;
    case Value::Type::MAP:
        for (const auto& entry : value.asValueMap()) {
            if (holdsNone(entry.second)) return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Value first;
    if (!engine::PropertyList::readXml(reinterpret_cast<const char*>(data), size, &first)) return 0;

    std::string written;
    bool wrote = false;
    if (first.getType() == Value::Type::MAP) {
        wrote = engine::PropertyList::writeXml(first.asValueMap(), &written);
    } else if (first.getType() == Value::Type::VECTOR) {
        wrote = engine::PropertyList::writeXml(first.asValueVector(), &written);
    } else {
        return 0; // a lone scalar has no whole-list form to write
    }
    if (!wrote) {
        if (!holdsNone(first)) {
            std::fprintf(stderr, "a value that was read could not be written\n");
            std::abort();
        }
        return 0;
    }
    Value second;
    if (!engine::PropertyList::readXml(written.data(), written.size(), &second)) {
        std::fprintf(stderr, "written text refused:\n%s\n", written.c_str());
        std::abort();
    }
    if (!same(first, second)) {
        std::fprintf(stderr, "read back differently:\n%s\n", written.c_str());
        std::abort();
    }
    return 0;
}
