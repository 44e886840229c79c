#pragma once

// Resource references shared by the readers: the resource type of a project
// file's "Type" attribute, and the file and sprite-frame look-ups behind the
// two ways readers apply an image. Paths come from files: one that could
// leave the resource folders is refused before any look-up.

#include <cstdint>
#include <string>

namespace flatbuffers {
class FlatBufferBuilder;
}
namespace tinyxml2 {
class XMLElement;
}

namespace engine {
class SpriteFrame;
}

namespace editor {

// "Normal" and "Default" are files (0); any other text a sprite frame (1).
int resourceTypeFromXml(const std::string& type);

// The attributes of one resource element: "Path", "Plist" and the "Type"
// text (empty when absent: a file). Later attributes of a name overwrite.
struct ResourceElement {
    std::string path;
    std::string plist;
    std::string type;
};
ResourceElement readResourceElement(const tinyxml2::XMLElement* element);

// Writes one resource table (path string, plist string, then the table);
// returns its offset in builder.
uint32_t writeResource(flatbuffers::FlatBufferBuilder* builder, const std::string& path,
                       const std::string& plist, int resourceType);

// The resource table of one resource element of a project file (its "Path",
// "Type" and "Plist"); a sprite-frame reference also lists its sheet with
// the serializer. Returns the table's offset in builder.
uint32_t createResourceWithXml(const tinyxml2::XMLElement* element, flatbuffers::FlatBufferBuilder* builder);

// How a reader loads an image: as a loose file or as a cached sprite frame.
enum class ImageSource { None, File, Frame };

// Which of the two rules a reader applies an image reference by.
enum class ImageRule { FileOrFrame, FileThenFrame };

// File-or-frame: type 0 a file that exists, type 1 a cached frame.
ImageSource fileOrFrame(const std::string& path, int resourceType);
// File-then-frame: type 0 also falls back to a cached frame of that name.
ImageSource fileThenFrame(const std::string& path, int resourceType);

// The file's full path when a file path from a data file may be used, or "".
std::string confinedFilePath(const std::string& path);

// A font name from a data file, or "" (the default font) when it is a path
// that could leave the resource folders.
std::string confinedFontName(const std::string& name);

// A font named by the older export: folder + name when that file exists
// inside the resource folders, otherwise the bare name as a font name.
std::string exportFontName(const std::string& folder, const std::string& name);

} // namespace editor
