#pragma once

#include <optional>
#include <string>

namespace zorvanta {
namespace configuration {

// The shared copy of the learner list.
class StudentGlobalServiceHandler {
public:
    // The one handler, made on the first call and kept for the process.
    static StudentGlobalServiceHandler* getInstance();

    // The shared list's text; "[]" when there is none or it cannot be read.
    virtual std::string getSharedStudents();
    virtual void setSharedStudents(const std::string& text);
    virtual ~StudentGlobalServiceHandler() = default;

    // As getSharedStudents, but a shared copy that is there and refused
    // (too large, not UTF-8, not a file) reads as nothing.
    std::optional<std::string> readSharedStudents();

protected:
    StudentGlobalServiceHandler() = default;
};

} // namespace configuration
} // namespace zorvanta
