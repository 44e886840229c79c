#pragma once

#include <functional>
#include <string>
#include <vector>

// The local stand-in of the crash-reporting service's user log; nothing
// leaves the machine. It keeps the latest lines in memory and, while a file
// is set, appends every line to it as one JSON object per line
// ({"log":"<the line>"}). Safe to call from any thread.
class CrashReportLog {
public:
    // Records one line (its line break included).
    static void record(const std::string& line);

    // The lines kept in memory, oldest first: the latest up to 64 KiB.
    static std::vector<std::string> recentLines();
    // Also hands every line recorded from now on to this function (the
    // crash-reporting client's user log); an empty one stops. It is called
    // on the logging thread, outside the log's lock.
    static void setListener(std::function<void(const std::string& line)> listener);
    static void clearRecentLines();

    // Appends to this file from now on, creating it readable by the user
    // alone; empty text stops. False when the file cannot be opened (then no
    // file is written).
    static bool setFile(const std::string& path);

    // The setting that turns the file on (off by default) and the file's
    // name in the writable folder.
    static const char* const FILE_SETTING_KEY;
    static const char* const FILE_NAME;
    // Follows the setting: the file in the writable folder when it is on, none otherwise.
    static void applySetting();
};
