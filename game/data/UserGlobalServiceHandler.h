#pragma once

#include <string>

namespace zorvanta {
namespace configuration {

// The shared copy of the parent's e-mail.
class UserGlobalServiceHandler {
public:
    // The one handler, made on the first call and kept for the process.
    static UserGlobalServiceHandler* getInstance();

    // The shared e-mail; empty when there is none, and empty (with a log line)
    // when it is longer than 254 bytes or holds blanks or control characters.
    virtual std::string getSharedEmail();
    virtual void setSharedEmail(const std::string& email);
    virtual ~UserGlobalServiceHandler() = default;

protected:
    UserGlobalServiceHandler() = default;
};

} // namespace configuration
} // namespace zorvanta
