#pragma once

// The reader of the editor's older JSON export. For now it holds what the
// widget readers ask of it: the folder, with its trailing "/", of the export
// being read, which prefixes loose-file resource paths.

#include <string>

namespace editor {

class GUIReader {
public:
    static GUIReader* getInstance();

    const std::string& getFilePath() const { return _filePath; }
    void setFilePath(const std::string& path) { _filePath = path; }

private:
    GUIReader() = default;

    std::string _filePath;
};

} // namespace editor
