#pragma once

namespace zorvanta {
namespace configuration {

// The application's usage counter under "com.zorvanta.app.usage": the number
// of launches so far, as decimal text in the key-value settings.
class AppService {
public:
    // The one service, made on the first call and kept for the process.
    static AppService* getInstance();

    // True when no count is stored yet.
    virtual bool isFirstUse();
    // Stores the count plus one: the stored text's leading decimal number
    // (0 when it has none), 1 when nothing is stored.
    virtual void incrementUsage();
    virtual ~AppService() = default;

protected:
    AppService() = default;
};

} // namespace configuration
} // namespace zorvanta
