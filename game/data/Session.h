#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"
#include "game/base/FrameInstance.h"

#include <string>

class StudentModel;

// Who is playing and in which language: one instance for the process. The
// active learner survives a restart in the key-value settings ("studentId",
// "studentLogin", "studentFirstName", "studentLastName") and is read back
// lazily; the language is kept under "selectedLanguage". It sits in the data
// layer because the learner and curriculum facades read it and it reads them.
//
// While the learner database plays on the seed in memory (another program
// holds the file), a learner made active is active for this run only: the
// settings keep the learner of the file, whom the next launch that opens the
// file opens on, and clearing the active learner leaves them as they are too.
class Session : public engine::Ref {
public:
    // The one session, made on the first call; it lives until the process ends.
    static Session* getInstance();

    ~Session() override;

    // Makes the learner active, stores it and posts "active_user_changed".
    // Null clears the active learner.
    virtual void setActiveStudent(StudentModel* student);
    // True when the active id is above 0.
    virtual bool hasActiveStudent();
    // Forgets the active learner here and in the settings.
    virtual void clearActiveStudent();
    // Forgets it only when its login is the given text.
    virtual void clearActiveStudentIfLogin(engine::__String* login);
    // The active learner from the learner table; null when there is none.
    virtual StudentModel* getActiveStudent();
    // A new box of the active id, read from the settings when unset here (0 when missing there).
    virtual engine::__Integer* getActiveStudentId();
    // The stored first name; empty when none.
    virtual engine::__String* getActiveStudentFirstName();
    // A new box of the active login, read from the settings when unset here.
    virtual engine::__String* getActiveStudentLogin();
    // The music now playing (not stored); null changes nothing.
    virtual void setCurrentMusic(engine::__String* music);
    virtual engine::__String* getCurrentMusic();
    virtual void setSelectedLanguage(engine::__String* language);
    // The stored language; "en-US", then stored, when none is.
    virtual engine::__String* getSelectedLanguage();
    virtual bool init();
    // The curriculum code of the region: "CBSE" in India's time zone, else "CORE".
    virtual std::string getCurriculum();

    // Stores the parent's e-mail and the offers choice and posts "UserIdentifiedByEmail".
    void setParentEmail(engine::__String* email, bool withOffers);
    // Puts the parent user's placeholder e-mail back, offers off.
    void resetParentEmail();
    // The parent's e-mail when it is a real one, else empty text.
    std::string getParentEmail();

protected:
    Session() = default;
    template <class T> friend T* createRetained();

private:
    // True while the active learner is one of the seed in memory, kept in the
    // fields alone; it is dropped once the database is a file again.
    bool activeForThisRunOnly();

    int _activeStudentId = -1;
    std::string _activeStudentLogin;
    std::string _activeStudentFirstName; // only while active for this run only
    bool _runOnly = false;
    std::string _currentMusic;
};
