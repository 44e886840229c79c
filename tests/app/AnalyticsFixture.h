#pragma once

// Shared by the analytics tests: a fresh installation (settings and the
// writable folder in a scratch tree), the program's analytics clients
// installed over a data source the test fills, the remote settings' hooks
// recorded, the game's log captured, and a restart that keeps the folders.

#include "app/AnalyticsBridge.h"
#include "engine/foundation/AutoreleasePool.h"
#include "engine/foundation/NotificationCenter.h"
#include "engine/platform/UserDefault.h"
#include "engine/shell/linux/MainBundle.h"
#include "game/analytics/AnalyticsPipeline.h"
#include "game/analytics/EventTracker.h"
#include "game/analytics/LegacyAnalytics.h"
#include "game/analytics/Listener.h"
#include "game/base/ApplicationBadge.h"
#include "game/base/GameLog.h"
#include "game/base/ServerSettings.h"
#include "game/base/StoreReview.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tests/support/ScopedEnv.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace analyticstest {

using namespace zorvanta::analytics;

struct FixedData : AnalyticsDataSource {
    std::string parentEmail() override { return email; }
    std::vector<LearnerFacts> learners() override { return list; }
    std::string email;
    std::vector<LearnerFacts> list;
};

// The remote settings' analytics hooks and start, as called.
class RecordingServerSettings : public ServerSettings {
public:
    RecordingServerSettings() = default;
    bool initialize() override {
        calls.push_back("initialize");
        return true;
    }
    void logAnalyticsEvent(const std::string& event) override { calls.push_back("event " + event); }
    std::vector<std::string> calls;
};

// The main edition's names and placeholder tracking identifiers.
const char* const kVariantId = "UA-00000000-1";
const char* const kSuiteId = "UA-00000000-9";

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree = std::make_unique<testsupport::ScratchTree>();
        engine::UserDefault::destroyInstance();
        engine::MainBundle::setIdentifier("");
        ApplicationBadge::clear();
        StoreReview::clear();
        setGameLogSink([this](const std::string& line) { log.push_back(line); });
        start();
    }

    void TearDown() override {
        stop();
        setGameLogSink(nullptr);
        engine::MainBundle::setIdentifier("");
        engine::UserDefault::destroyInstance();
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        tree.reset();
    }

    // The clients of a run, installed over the test's data source; the
    // event tracker reports to recorded remote settings.
    void start() {
        analytics = std::make_unique<AppAnalytics>(tree->path("data") + "/");
        analytics->install();
        AnalyticsPlatform platform = AnalyticsPlatform::current();
        platform.data = &data;
        AnalyticsPlatform::install(platform);
        settings = new RecordingServerSettings();
        EventTracker::getInstance()->setServerSettings(settings);
    }

    void stop() {
        Analytics::destroyInstance();
        LegacyAnalytics::destroyInstance();
        EventTracker::getInstance()->release();
        if (settings) settings->release();
        settings = nullptr;
        analytics.reset();
    }

    // The process ends and starts again over the same folders.
    void restart() {
        stop();
        engine::UserDefault::destroyInstance();
        start();
    }

    // The whole analytics start of the launch.
    static void launch() { EventTracker::getInstance()->initialize(nullptr, engine::__Dictionary::create()); }

    static void identify() {
        engine::__NotificationCenter::getInstance()->postNotification("UserIdentifiedByEmail");
    }

    static void raise(const std::string& name,
                      const std::vector<std::pair<std::string, std::string>>& properties) {
        engine::__Dictionary* event = Listener::getInstance()->createEvent(name);
        for (const auto& property : properties)
            event->setObject(engine::__String::create(property.second), property.first);
        engine::__NotificationCenter::getInstance()->postNotification("RaiseEvent", event);
    }

    // The hits that went to one tracker, oldest first.
    std::vector<appanalytics::WebAnalyticsRecorder::Hit> hitsTo(const std::string& trackingId) const {
        std::vector<appanalytics::WebAnalyticsRecorder::Hit> hits;
        for (const auto& hit : analytics->web.hits)
            if (hit.trackingId == trackingId) hits.push_back(hit);
        return hits;
    }

    std::unique_ptr<testsupport::ScratchTree> tree;
    std::unique_ptr<AppAnalytics> analytics;
    RecordingServerSettings* settings = nullptr;
    FixedData data;
    std::vector<std::string> log;
};

} // namespace analyticstest
