/*
 * Reference-counted text over one std::string: the factory functions allocate, autorelease and
 * return, while formatting and number parsing work on that same member. createWithFormat hands its
 * arguments to initWithFormatAndValist, so both obey the same buffer limit.
 */
#include "engine/foundation/__String.h"

#include <climits>
#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
// Size of the work buffer for formatted text, terminator included.
constexpr std::size_t kFormatBufferSize = 100 * 1024;
} // namespace

__String::__String() = default;

__String::__String(const char* str) : _string(str ? str : "") {}

__String::__String(const std::string& str) : _string(str) {}

__String::~__String() = default;

__String* __String::create(const std::string& str) {
    __String* result = new __String(str);
    result->autorelease();
    return result;
}

__String* __String::createWithFormat(const char* format, ...) {
    // The result exists, empty, before formatting starts, so there is still a string to return
    // when the init call gives false.
    __String* result = create("");
    va_list ap;
    va_start(ap, format);
    result->initWithFormatAndValist(format, ap);
    va_end(ap);
    return result;
}

bool __String::initWithFormatAndValist(const char* format, va_list ap) {
    char* buffer = static_cast<char*>(std::malloc(kFormatBufferSize));
    if (buffer == nullptr) {
        return false;
    }
    if (format == nullptr || std::vsnprintf(buffer, kFormatBufferSize, format, ap) < 0) {
        buffer[0] = '\0';
    }
    _string = buffer;
    std::free(buffer);
    return true;
}

int __String::intValue() const {
    if (_string.empty()) {
        return 0;
    }
    // strtoll saturates at the long long limits, so even very long digit runs reach the clamps
    // below: "3000000000" gives INT_MAX.
    long long value = std::strtoll(_string.c_str(), nullptr, 10);
    if (value > INT_MAX) {
        return INT_MAX;
    }
    if (value < INT_MIN) {
        return INT_MIN;
    }
    return static_cast<int>(value);
}

bool __String::isEqual(const Ref* other) {
    // dynamic_cast yields null for a null pointer and for another type, so both compare unequal.
    const __String* text = dynamic_cast<const __String*>(other);
    return text != nullptr && text->_string == _string;
}

__String* __String::clone() const {
    return create(_string);
}

} // namespace engine
