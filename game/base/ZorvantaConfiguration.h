#pragma once

#include "engine/foundation/Ref.h"
#include "engine/foundation/__Integer.h"
#include "engine/foundation/__String.h"

// The game's settings over the key-value settings: the music and sound
// switches and a few tuning integers (GameSettingsKeys.h). It keeps no state:
// the instance lives for the frame in which it was made and the next frame
// makes a fresh one.
class ZorvantaConfiguration : public engine::Ref {
public:
    // Autoreleased; null when it cannot be made.
    static ZorvantaConfiguration* create();
    // The instance of this frame, made when there is none. Not retained:
    // use it at once and keep no pointer to it.
    static ZorvantaConfiguration* getInstance();

    ~ZorvantaConfiguration() override;

    // Stored under "_score_multiplier_", 25 by default.
    virtual int getScoreMultiplier();
    // Stored under "_troggle_move_every_", 5 by default.
    virtual int getTroggleMoveEvery();
    // Stored under "_last_few_seconds_", 3 by default.
    virtual int getLastFewSeconds();
    // Cells along a side of the square puzzle grid: 6 on a tablet, else 4.
    virtual int getGridSize();
    virtual bool init();
    // The integer under the key, or the default when none is stored (or the key is null).
    virtual int getIntegerForKey(engine::__String* key, int defaultValue);
    // Stores the integer under the key and writes the settings; null arguments change nothing.
    virtual void setIntegerForKey(engine::__Integer* value, engine::__String* key);

    // The switch of an audio kind ("music" or "sound") under
    // "audio_<kind>_status"; on by default.
    static bool isAudioOn(engine::__String* kind);
    // Stores the switch and writes the settings.
    static void setAudioOn(engine::__String* kind, bool on);

protected:
    ZorvantaConfiguration() = default;
    template <class T> friend T* createAutoreleased();
};
