#pragma once

#include <string>

// What a salvage carried from a damaged learner database into the fresh one.
struct SalvageReport {
    int users = 0;
    int learners = 0;
    int levelRows = 0;
    int attempts = 0;
    // Some part of the damaged file could not be read: rows stored there are lost.
    bool unreadable = false;
    // The rows read could not be written into the fresh database.
    bool notWritten = false;

    int total() const { return users + learners + levelRows + attempts; }
};

// Copies every parent, learner, learner-level and attempt row that still
// reads from the damaged file into the fresh database at freshPath, whose
// tables exist and hold no learner rows yet. Rows keep their ids, so they still
// point at one another and at the content tables. The damaged file is only
// read; rows the fresh file already holds under an id are kept.
SalvageReport salvageLearnerRows(const std::string& damagedPath, const std::string& freshPath, int busyTimeoutMs);
