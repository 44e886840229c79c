#pragma once

#include <vector>

// The number on the application's icon. The desktop shows none: the layer
// keeps the number and records every change, so that tests can set a badge
// and see it cleared. Main thread only.
class ApplicationBadge {
public:
    static int getNumber();
    static void setNumber(int number);
    // Every number set since the last clear, oldest first.
    static std::vector<int> history();
    // Back to 0 with no history.
    static void clear();
};

namespace zorvanta {
namespace notification {

// Clears the icon's badge; one instance, made on first use.
class NotificationConsumer {
public:
    static NotificationConsumer* getInstance();

    // The badge number back to 0.
    virtual void clearBadge();
    // Deletes the instance; the next getInstance makes a new one.
    virtual void destroyInstance();
    virtual ~NotificationConsumer();

protected:
    NotificationConsumer() = default;
};

} // namespace notification
} // namespace zorvanta
