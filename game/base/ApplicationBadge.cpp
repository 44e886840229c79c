/*
 * Keeps the badge number and its history in one function-local record, which the consumer changes
 * through ApplicationBadge.
 */
#include "game/base/ApplicationBadge.h"

namespace {

struct Badge {
    int number = 0;
    std::vector<int> history;
};

Badge& badge() {
    static Badge shared;
    return shared;
}

zorvanta::notification::NotificationConsumer* s_consumer = nullptr;

} // namespace

int ApplicationBadge::getNumber() {
    return badge().number;
}

void ApplicationBadge::setNumber(int number) {
    badge().number = number;
    // Repeats are recorded as well: setNumber(3) and then clearBadge leave the history 3, 0, while
    // clear leaves it empty.
    badge().history.push_back(number);
}

std::vector<int> ApplicationBadge::history() {
    return badge().history;
}

void ApplicationBadge::clear() {
    badge() = Badge();
}

namespace zorvanta {
namespace notification {

NotificationConsumer* NotificationConsumer::getInstance() {
    if (s_consumer == nullptr) s_consumer = new NotificationConsumer();
    return s_consumer;
}

void NotificationConsumer::clearBadge() {
    ApplicationBadge::setNumber(0);
}

void NotificationConsumer::destroyInstance() {
    // Pointers from an earlier getInstance are invalid after this; the destructor resets the
    // shared one.
    delete this;
}

NotificationConsumer::~NotificationConsumer() {
    if (s_consumer == this) s_consumer = nullptr;
}

} // namespace notification
} // namespace zorvanta
