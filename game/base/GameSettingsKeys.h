#pragma once

// Keys of the game's own settings (ZorvantaConfiguration).

#include "engine/foundation/__String.h"

// The two audio switches: each kind fills the "audio_%s_status" pattern.
inline engine::__String* const kAudioKindMusic = new engine::__String("music");
inline engine::__String* const kAudioKindSound = new engine::__String("sound");

inline engine::__String* const kSettingScoreMultiplier = new engine::__String("_score_multiplier_");
inline engine::__String* const kSettingTroggleMoveEvery = new engine::__String("_troggle_move_every_");
inline engine::__String* const kSettingLastFewSeconds = new engine::__String("_last_few_seconds_");
