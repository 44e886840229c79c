#pragma once

#include "engine/foundation/Ref.h"

#include <string>

// Who is playing and under which curriculum: one instance for the process.
// It sits in the data layer because the learner and curriculum facades read it
// and it reads them.
class Session : public engine::Ref {
public:
    // The one session, made on the first call; it lives until the process ends.
    static Session* getInstance();

    ~Session() override;
    virtual bool init();

    // The curriculum code of the region: "CBSE" in India's time zone, else "CORE".
    virtual std::string getCurriculum();

protected:
    Session() = default;
};
