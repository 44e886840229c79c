#pragma once
// Depends on: the screen base and localisation (game/shell), the learners and
// session (game/data), the shared configuration's parent e-mail, the event
// tracker and listener (game/analytics) and, in this folder, the home
// screen, the learner list and the e-mail page.

#include "game/shell/ZorvantaLayerBase.h"
#include "game/screens/EmailCaptureLayer.h"
#include "game/screens/SelectUserLayer.h"

#include <string>

namespace engine {
class Scene;
}

// The onboarding's scene layer, the first screen of a new family in India:
// the home screen's landscape and music, the "First Launch" event (once per
// installation), and the hand-over to the home screen when the flow above it
// is done.
class ConvertWebpToPng : public ZorvantaLayerBase {
public:
    // A new scene holding the onboarding layer, named "convertWebPToPngLayer".
    static engine::Scene* createScene();
    static ConvertWebpToPng* create();

    bool init() override;
    void onEnter() override;
    std::string getClassName() override { return "ConvertWebpToPng"; }

    // Marks the flow done and goes home.
    virtual void finishIntro();
    // Replaces the scene with the home screen, its buttons fading in; nothing
    // before finishIntro.
    virtual void goHome();

    bool isFinished() const { return _finished; }

    static constexpr int kIntroZ = 100;

protected:
    ConvertWebpToPng() = default;
    template <class T> friend T* createAutoreleased();

private:
    bool _finished = false;
};

// The onboarding's flow: the first learner (picked or created in the
// embedded list), the parent's e-mail when none is known, then a slide-out
// that hands over to the home screen.
class IntroLayer : public ZorvantaLayerBase, public SelectUserDelegate {
public:
    static IntroLayer* create();
    ~IntroLayer() override;

    void onEnter() override;
    void onExit() override;
    std::string getClassName() override { return "IntroLayer"; }

    virtual void onRemoteSettingsAvailable(engine::Ref* object);
    void onStudentSelected(StudentModel* student) override;
    bool canDismissStudentList() override { return true; }
    // Cuts the e-mail page off from this layer, so it cannot complete twice.
    virtual void detachEmailCapture();
    virtual void showAddLearner();
    virtual void endAndExit();

    static constexpr int kLearnerListTag = 92883;
    static constexpr int kLearnerListZ = 101;
    static constexpr int kEmailPageTag = 9999;
    static constexpr float kSlideOutSeconds = 0.25f;

protected:
    IntroLayer() = default;
    template <class T> friend T* createAutoreleased();
};

// The onboarding's texts for the e-mail page.
class OnboardingEmailCaptureStrategy : public EmailCaptureStrategy {
public:
    static OnboardingEmailCaptureStrategy* create();
    std::string getName() override { return "OnboardingEmailCaptureStrategy"; }
    std::string getMessage() override {
        return "As your kids play numbers, you will get regular progress reports (coming soon)";
    }

protected:
    OnboardingEmailCaptureStrategy() = default;
    template <class T> friend T* createAutoreleased();
};
