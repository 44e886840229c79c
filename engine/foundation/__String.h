#pragma once

#include "engine/foundation/DataVisitor.h"
#include "engine/foundation/Ref.h"

#include <cstdarg>
#include <cstddef>
#include <string>

namespace engine {

// A reference-counted byte string (UTF-8 text).
class __String : public Ref, public Clonable {
public:
    __String();
    // Null is taken as the empty text.
    explicit __String(const char* str);
    explicit __String(const std::string& str);
    ~__String() override;

    // New autoreleased string holding a copy of the text.
    static __String* create(const std::string& str);
    // New autoreleased string with printf-style formatted text, cut at
    // 102,399 bytes. Returned even when formatting failed (then empty).
    static __String* createWithFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // Replaces the text with the formatted output (at most 102,399 bytes);
    // false, text unchanged, when the work buffer cannot be allocated.
    bool initWithFormatAndValist(const char* format, va_list ap) __attribute__((format(printf, 2, 0)));

    const char* getCString() const { return _string.c_str(); }
    // Length in bytes, not characters.
    std::size_t length() const { return _string.length(); }
    void append(const std::string& str) { _string.append(str); }

    // 0 for empty text; otherwise the leading decimal integer (blanks skipped,
    // optional sign, digits up to the first other character; none gives 0).
    // Values beyond the int range are clamped.
    int intValue() const;

    // True when other is a __String with exactly the same bytes.
    virtual bool isEqual(const Ref* other);
    virtual void acceptVisitor(DataVisitor& visitor) { visitor.visit(this); }
    __String* clone() const override;

    std::string _string;
};

} // namespace engine
