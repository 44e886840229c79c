/*
 * Reads and writes the shared learner list under one key, passing the text through unparsed.
 */
#include "game/data/StudentGlobalServiceHandler.h"

#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"

namespace zorvanta {
namespace configuration {

StudentGlobalServiceHandler* StudentGlobalServiceHandler::getInstance() {
    static StudentGlobalServiceHandler* handler = new StudentGlobalServiceHandler();
    return handler;
}

std::optional<std::string> StudentGlobalServiceHandler::readSharedStudents() {
    std::optional<std::string> text = readSharedCopy(kStudentsKey);
    // A copy that is present but empty becomes an empty list, while no value stays no value, so
    // callers can tell a refused copy from an empty one; getSharedStudents() gives "[]" for both.
    if (text && text->empty()) return std::string("[]");
    return text;
}

std::string StudentGlobalServiceHandler::getSharedStudents() {
    return readSharedStudents().value_or("[]");
}

void StudentGlobalServiceHandler::setSharedStudents(const std::string& text) {
    writeSharedPasteboard(kStudentsKey, text);
}

} // namespace configuration
} // namespace zorvanta
