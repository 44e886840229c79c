#pragma once

// This platform's outside analytics clients. Nothing leaves the machine:
// each client records what it receives in memory (tests read it there) and,
// while the setting "analyticsLogToFile" is true (as read at start-up: every
// settings read costs a file check, too much for each call), appends one
// JSON line per call to "analytics.jsonl" in the writable folder, with
// personal data written as "<redacted>".
//
// DEPENDENCIES: the client interfaces of game/analytics/AnalyticsPlatform.h.

#include "game/analytics/AnalyticsPlatform.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace appanalytics {

using zorvanta::analytics::ProfileProperties;
using zorvanta::analytics::TextProperties;
using Fields = std::vector<std::pair<std::string, std::string>>;

// The text that stands in the file for personal data.
extern const char* const kRedacted;

// The JSON-lines file of the clients, mode 0600. Past its cap it becomes
// "analytics.1.jsonl" (replacing an older one) and a new file starts.
class AnalyticsFileSink {
public:
    static const char* const SETTING_KEY;
    static const char* const FILE_NAME;
    static const char* const ROTATED_FILE_NAME;
    static constexpr size_t DEFAULT_CAP = 4 * 1024 * 1024;

    // The files go in `folder` (with its trailing "/"); empty is the writable folder.
    explicit AnalyticsFileSink(std::string folder = std::string(), size_t cap = DEFAULT_CAP);
    ~AnalyticsFileSink();
    AnalyticsFileSink(const AnalyticsFileSink&) = delete;
    AnalyticsFileSink& operator=(const AnalyticsFileSink&) = delete;

    // Reads the setting (main thread): the file is written from now on
    // when it is on, and closed when it is off. The start-up calls it.
    void applySetting();
    bool enabled() const { return _on; }
    // Appends one JSON object (its text, without line break) when on; any thread.
    void write(const std::string& object);
    std::string path() const;

private:
    bool open();
    void close();

    std::string _folder;
    size_t _cap;
    std::FILE* _file = nullptr;
    size_t _size = 0;
    std::atomic<bool> _on{false};
    // The crash-reporting client's user log may write from any thread.
    std::mutex _mutex;
};

// One JSON object built member by member, for the sink.
class JsonLine {
public:
    explicit JsonLine(const char* client, const char* call);
    JsonLine& text(const char* key, const std::string& value);
    JsonLine& flag(const char* key, bool value);
    JsonLine& number(const char* key, double value);
    JsonLine& texts(const char* key, const std::vector<std::string>& values);
    JsonLine& fields(const char* key, const Fields& values);
    JsonLine& properties(const char* key, const TextProperties& values);
    JsonLine& profile(const char* key, const ProfileProperties& values);
    std::string str() const { return _text + "}"; }

private:
    void key(const char* name);
    // One member of an open object: the value as JSON text, or "<redacted>"
    // under a personal key.
    void member(const std::string& name, const std::string& json);
    std::string _text;
};

// Whether a property or profile value under this key is personal data.
bool isPersonalKey(const std::string& key);

class WebAnalyticsRecorder : public zorvanta::analytics::WebAnalyticsClient {
public:
    struct Tracker {
        std::string name;
        std::string trackingId;
        Fields fields; // in the order first set
        std::map<int, std::string> dimensions;
    };
    // A hit with every field it carried: the tracker's own, then the hit's.
    struct Hit {
        std::string trackingId;
        Fields fields;
        std::string field(const std::string& key) const;
        bool has(const std::string& key) const;
    };

    explicit WebAnalyticsRecorder(AnalyticsFileSink* sink = nullptr) : _sink(sink) {}

    void setOptOut(bool optOut) override;
    void setDispatchInterval(double seconds) override;
    void setReportsUncaughtExceptions(bool reports) override;
    void createTracker(const std::string& name, const std::string& trackingId) override;
    void setField(const std::string& trackingId, const std::string& field, const std::string& value) override;
    void setCustomDimension(const std::string& trackingId, int index, const std::string& value) override;
    void sendEventHit(const std::string& trackingId, const std::string& category, const std::string& action,
                      const std::string& label) override;
    void sendScreenViewHit(const std::string& trackingId) override;
    void sendHit(const std::string& trackingId, const Fields& fields) override;

    bool optOut = false;
    double dispatchInterval = 0;
    bool reportsUncaughtExceptions = true;
    std::vector<Tracker> trackers;
    std::vector<Hit> hits;
    const Tracker* tracker(const std::string& trackingId) const;

private:
    Tracker* find(const std::string& trackingId);
    void send(const std::string& trackingId, Fields fields);
    AnalyticsFileSink* _sink;
};

class EngagementRecorder : public zorvanta::analytics::EngagementClient {
public:
    // One call as received: the operation, its name or key, and its values.
    struct Call {
        std::string operation;
        std::string name;
        std::vector<std::string> values;
        TextProperties properties;
        ProfileProperties profile;
    };

    // `userId` is the client's own identifier of this device's user.
    EngagementRecorder(std::string userId, AnalyticsFileSink* sink = nullptr)
        : _userId(std::move(userId)), _sink(sink) {}

    void setCredentials(const std::string& accountId, const std::string& accessToken) override;
    void notifyLaunched() override;
    void pushProfile(const ProfileProperties& profile) override;
    std::string getUserId() override { return _userId; }
    void addMultiValue(const std::string& value, const std::string& key) override;
    void addMultiValues(const std::vector<std::string>& values, const std::string& key) override;
    void removeProfileProperty(const std::string& key) override;
    void recordEvent(const std::string& name) override;
    void recordEvent(const std::string& name, const TextProperties& properties) override;
    void setPushToken(const std::vector<uint8_t>& token) override;
    void handleNotification(const TextProperties& payload) override;
    void handleOpenedUrl(const std::string& url, const std::string& source) override;

    std::string accountId, accessToken;
    bool launched = false;
    std::vector<uint8_t> pushToken;
    std::vector<Call> calls;
    // The calls of one operation, oldest first.
    std::vector<Call> callsOf(const std::string& operation) const;

private:
    std::string _userId;
    AnalyticsFileSink* _sink;
};

class ProductAnalyticsRecorder : public zorvanta::analytics::ProductAnalyticsClient {
public:
    using Call = EngagementRecorder::Call;

    explicit ProductAnalyticsRecorder(AnalyticsFileSink* sink = nullptr) : _sink(sink) {}

    void initialize(const std::string& apiKey) override;
    void setUserId(const std::string& userId) override;
    void setUserProperties(const ProfileProperties& properties) override;
    void identifySet(const std::string& key, const std::vector<std::string>& values) override;
    void identifyAppend(const std::string& key, const std::string& value) override;
    void logEvent(const std::string& name) override;
    void logEvent(const std::string& name, const TextProperties& properties) override;

    std::string apiKey;
    std::string userId;
    std::vector<Call> calls;
    std::vector<Call> callsOf(const std::string& operation) const;

private:
    AnalyticsFileSink* _sink;
};

// The crash-reporting client: started once; from then on every line of the
// game's log (CrashReportLog, which keeps the latest in memory) also goes to
// the file.
class CrashReportingRecorder {
public:
    explicit CrashReportingRecorder(AnalyticsFileSink* sink = nullptr) : _sink(sink) {}
    ~CrashReportingRecorder();
    void start();
    void log(const std::string& line);

    bool started = false;

private:
    AnalyticsFileSink* _sink;
};

} // namespace appanalytics
