#pragma once

#include <string>

namespace zorvanta {
namespace configuration {

// Keeps the two copies of the parent's e-mail in step: the local one in this
// app's settings and the one shared with the maker's other apps.
class UserService {
public:
    // The one service, made on the first call and kept for the process.
    static UserService* getInstance();

    // A shared e-mail that is not empty replaces the local one.
    virtual void syncFromSharedStore();
    // Stores the e-mail, or "email_removed" for empty text, in both copies.
    virtual void setEmail(const std::string& email);
    // The local copy; empty when there is none.
    virtual std::string getEmail();
    // The shared copy; empty when there is none.
    virtual std::string getSharedEmail();
    virtual ~UserService() = default;

protected:
    UserService() = default;
};

} // namespace configuration
} // namespace zorvanta
