#pragma once

// The learner database fixture with fresh key-value settings and shared
// store, and the singletons of the configuration dropped between tests.

#include "engine/platform/UserDefault.h"
#include "game/base/ConfigurationKeys.h"
#include "game/data/ConfigurationStore.h"
#include "game/data/Session.h"
#include "game/data/StudentFacade.h"
#include "game/data/StudentService.h"
#include "tests/game/data/DataTestSupport.h"

#include <string>
#include <vector>

namespace launchtest {

class AppDataTest : public datatest::DatabaseTest {
public:
    void SetUp() override {
        DatabaseTest::SetUp();
        engine::UserDefault::destroyInstance();
        Session::getInstance()->release();
    }

    void TearDown() override {
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        Session::getInstance()->release();
        engine::UserDefault::destroyInstance();
        DatabaseTest::TearDown();
    }

    // A new run of the game: settings read again from their file, a new session.
    static void restart() {
        engine::PoolManager::getInstance()->getCurrentPool()->clear();
        Session::getInstance()->release();
        engine::UserDefault::destroyInstance();
    }

    static engine::UserDefault* settings() { return engine::UserDefault::getInstance(); }

    // The logins of the learner table, in row order.
    std::vector<std::string> logins() const {
        return datatest::column(workingPath(), "select login from Students order by entityId");
    }

    StudentModel* learner(const char* login, int gradeId = 1) {
        return StudentFacade::getInstance()->createStudent(engine::__String::create(login), gradeId);
    }

    // The shared learner list, one "name/grade/grade_id/flags" entry per record
    // (flags: "a" active, "d" deleted, "-" neither).
    static std::string sharedStudents() {
        std::string text;
        for (const auto& r : zorvanta::configuration::StudentService::getInstance()->getSharedStudents()) {
            if (!text.empty()) text += ' ';
            const std::string flags = std::string(r.active ? "a" : "") + (r.deleted ? "d" : "");
            text += r.name + "/" + r.grade + "/" + std::to_string(r.grade_id) + "/" +
                    (flags.empty() ? "-" : flags);
        }
        return text;
    }
};

} // namespace launchtest
