#pragma once

// Keys of the key-value settings that keep the active learner and the language.

#include "engine/foundation/__String.h"

inline engine::__String* const kSettingStudentId = new engine::__String("studentId");
inline engine::__String* const kSettingStudentLogin = new engine::__String("studentLogin");
inline engine::__String* const kSettingStudentFirstName = new engine::__String("studentFirstName");
inline engine::__String* const kSettingStudentLastName = new engine::__String("studentLastName");
inline engine::__String* const kSettingSelectedLanguage = new engine::__String("selectedLanguage");
