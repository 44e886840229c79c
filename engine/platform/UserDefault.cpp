/*
 * Keeps the application's settings as typed entries in memory, backed by a property-list file, and
 * moves values over from an older XML file as they are asked for. The constructor loads the store;
 * setters change only the entries and mark them dirty, and flush writes the whole store back. Each
 * getter first looks for its key in the legacy file: a value found there is stored, flushed and
 * only then deleted from the old file. Otherwise the getter converts the stored entry to the type
 * asked for, or returns the caller's default. Setters remove the legacy copy before storing,
 * because it would win over the new value at the next read.
 */
#include "engine/platform/UserDefault.h"

#include "engine/platform/PropertyList.h"

#include "engine/foundation/Base64.h"
#include "engine/foundation/Log.h"
#include "engine/foundation/NestingLimit.h"
#include "engine/platform/AtomicFile.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/posix/FileUtilsLinux.h"

#include <cctype>
#include <charconv>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <tinyxml2.h>

namespace engine {

UserDefault* UserDefault::s_userDefault = nullptr;
std::string UserDefault::_filePath;
bool UserDefault::_isFilePathInitialized = false;

namespace {

const char kStoreFileName[] = "UserDefault.plist";
const char kLegacyFileName[] = "UserDefault.xml";
constexpr int kPrivateFileMode = 0600;
// A folder needs the execute bit for its owner to reach the files in it.
constexpr unsigned kPrivateFolderMode = 0700;

// Clamps before the cast, because converting a NaN or an out-of-range double to int is undefined.
// 3e9 gives INT_MAX, 2.9 gives 2 and NaN gives 0.
int saturatingInt(double value) {
    if (std::isnan(value)) return 0;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// strtoll stops at the first character that is not part of a number and saturates at the 64-bit
// limits; the result is then clamped to int. "12abc" gives 12, "5000000000" gives 2147483647 and
// text without a number gives 0.
int parseIntegerText(const char* text) {
    errno = 0;
    long long value = std::strtoll(text, nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

// A stored string read as a flag: a leading Y, y, T, t or non-zero digit after
// optional white space, sign and zeros.
bool textAsBool(const std::string& text) {
    // For " -007" the loops pass the space, the sign and both zeros and stop at 7, which is true.
    // "0" runs out of characters and "0.5" stops at the point, so both are false.
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i])))
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    while (i < text.size() && text[i] == '0')
        ++i;
    if (i >= text.size()) return false;
    const char c = text[i];
    return c == 'Y' || c == 'y' || c == 'T' || c == 't' || (c >= '1' && c <= '9');
}


// Joins the direct text children, since a comment or a CDATA section splits an element's text into
// several nodes. Text inside child elements is left out.
std::string elementText(const tinyxml2::XMLElement* element) {
    std::string text;
    for (const tinyxml2::XMLNode* node = element->FirstChild(); node; node = node->NextSibling()) {
        if (const tinyxml2::XMLText* part = node->ToText()) text += part->Value();
    }
    return text;
}

} // namespace

// ---------------------------------------------------------------------------
// Instance and file paths

UserDefault* UserDefault::getInstance() {
    // The legacy path has to be set before the constructor runs, because that clears unfinished
    // writes of both files.
    if (!s_userDefault) {
        initXMLFilePath();
        s_userDefault = new UserDefault();
    }
    return s_userDefault;
}

// Deleting the instance flushes it. The next getInstance builds a new one from the file, and
// references to the old one are dead.
void UserDefault::destroyInstance() {
    delete s_userDefault;
    s_userDefault = nullptr;
}

void UserDefault::initXMLFilePath() {
    // The path is worked out once and outlives destroyInstance.
    if (_isFilePathInitialized) return;
    _filePath = FileUtilsLinux::userCacheFolder() + kLegacyFileName;
    _isFilePathInitialized = true;
}

// Empty until initXMLFilePath has run.
const std::string& UserDefault::getXMLFilePath() {
    return _filePath;
}

bool UserDefault::isXMLFileExist() {
    return !_filePath.empty() && FileUtils::getInstance()->isFileExist(_filePath);
}

UserDefault::UserDefault() : _storePath(FileUtilsLinux::userConfigFolder() + kStoreFileName) {
    // Writes cut short (a kill, a power loss) leave their new files behind.
    for (const std::string& path : {_storePath, _filePath}) {
        if (path.empty()) continue;
        if (const int removed = removeStaleAtomicWrites(path))
            engine::log("UserDefault: removed %d unfinished write(s) of %s", removed, path.c_str());
    }
    load();
}

UserDefault::~UserDefault() {
    // Values set since the last flush still reach the disk.
    flush();
}

// ---------------------------------------------------------------------------
// The store file

void UserDefault::load() {
    FileUtils* files = FileUtils::getInstance();
    if (!files->isFileExist(_storePath)) return;

    // A pipe or a device in place of the file is never read (reading it could
    // wait for ever); like an unreadable file it is moved aside.
    const bool regular = !isPresentButNotRegular(_storePath);
    Data data = regular ? files->getDataFromFile(_storePath) : Data();
    const char* text = reinterpret_cast<const char*>(data.getBytes());
    const size_t size = static_cast<size_t>(data.getSize());
    // Nested deeper than the engine's limit: never parsed, and kept aside
    // like any other file that cannot be used, so that the next write does
    // not replace the only copy of the learner's settings.
    const bool tooDeep = !data.isNull() && !xmlNestingWithin(text, size);
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    const tinyxml2::XMLElement* dict = nullptr;
    // The order matters: the depth is checked before Parse, which recurses into nested elements. A
    // file that is empty, too deep or malformed leaves dict null and is handled below.
    if (!data.isNull() && !tooDeep && document.Parse(text, size) == tinyxml2::XML_SUCCESS) {
        const tinyxml2::XMLElement* root = document.RootElement();
        // Only a dictionary directly under the plist root will do; a root holding an array counts
        // as unreadable too.
        if (root && std::strcmp(root->Name(), "plist") == 0) dict = root->FirstChildElement("dict");
    }
    if (!dict) {
        // Keep the unreadable file for inspection instead of overwriting it;
        // one kept before is never replaced. One line tells why.
        const std::string keptPath = keepAside(_storePath, "bad");
        // Copied at once, since building the strings below may change errno.
        const int moveError = errno;
        const std::string why = !regular ? "the settings file is not a regular file: " + _storePath
                                : tooDeep ? nestingRefusal("settings file", _storePath)
                                          : "cannot read settings file " + _storePath;
        if (keptPath.empty()) {
            engine::log("UserDefault: %s; it could not be moved aside (%s), settings start empty", why.c_str(),
                        std::strerror(moveError));
        } else {
            engine::log("UserDefault: %s; it is kept as %s", why.c_str(), keptPath.c_str());
        }
        return;
    }

    // Walks the children as pairs: a key element, then the element after it as its value. A last
    // key with nothing after it ends the loop.
    for (const tinyxml2::XMLElement* keyElement = dict->FirstChildElement("key"); keyElement;) {
        const tinyxml2::XMLElement* valueElement = keyElement->NextSiblingElement();
        if (!valueElement) break;
        const std::string key = elementText(keyElement);
        const char* kind = valueElement->Name();
        const std::string text = elementText(valueElement);
        Entry entry;
        bool known = true;
        if (std::strcmp(kind, "true") == 0 || std::strcmp(kind, "false") == 0) {
            entry.kind = Entry::Kind::Boolean;
            // Only "true" and "false" get here, so the first letter tells them apart.
            entry.boolean = kind[0] == 't';
        } else if (std::strcmp(kind, "integer") == 0) {
            entry.kind = Entry::Kind::Integer;
            // All 64 bits are kept here, so a large number survives a load and a flush;
            // getIntegerForKey does the narrowing.
            entry.integer = std::strtoll(text.c_str(), nullptr, 10);
        } else if (std::strcmp(kind, "real") == 0) {
            entry.kind = Entry::Kind::Real;
            entry.real = PropertyList::parseDecimal(text.c_str());
        } else if (std::strcmp(kind, "string") == 0) {
            entry.kind = Entry::Kind::String;
            entry.text = text;
        } else if (std::strcmp(kind, "data") == 0) {
            entry.kind = Entry::Kind::Bytes;
            unsigned char* bytes = nullptr;
            int length = Base64Utils::decode(reinterpret_cast<const unsigned char*>(text.data()),
                                             static_cast<unsigned>(text.size()), &bytes);
            // Data that cannot be decoded leaves an entry with no bytes, so the key still exists.
            if (bytes) entry.text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(length));
            std::free(bytes);
        } else {
            // Other elements, such as a nested dict or a date, get no entry, so the next flush
            // writes the store without them.
            known = false;
        }
        // When a key appears twice, the later value replaces the earlier one.
        if (known) _entries[key] = std::move(entry);
        // Searching on from the value, not from the key, keeps the value from being taken for the
        // next key.
        keyElement = valueElement->NextSiblingElement("key");
    }
}

// Builds the complete file text from the entries each time, as there is no partial update. On any
// failure _dirty stays true, so a later flush tries again and takeLegacyValue knows that the old
// copy is still needed.
void UserDefault::flush() {
    if (!_dirty) return;

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& item : _entries) {
        const Entry& entry = item.second;
        xml += "\t<key>";
        PropertyList::appendEscapedText(&xml, item.first);
        xml += "</key>\n\t";
        switch (entry.kind) {
        case Entry::Kind::Boolean:
            xml += entry.boolean ? "<true/>" : "<false/>";
            break;
        case Entry::Kind::Integer:
            xml += "<integer>" + std::to_string(entry.integer) + "</integer>";
            break;
        case Entry::Kind::Real:
            xml += "<real>" + PropertyList::formatReal(entry.real) + "</real>";
            break;
        case Entry::Kind::String:
            xml += "<string>";
            PropertyList::appendEscapedText(&xml, entry.text);
            xml += "</string>";
            break;
        case Entry::Kind::Bytes: {
            char* encoded = nullptr;
            Base64Utils::encode(reinterpret_cast<const unsigned char*>(entry.text.data()),
                                static_cast<unsigned>(entry.text.size()), &encoded);
            // Returning here leaves the file on disk as it was, rather than writing a store that
            // lacks this entry.
            if (!encoded) {
                engine::log("UserDefault: out of memory while writing %s", _storePath.c_str());
                return;
            }
            xml += "<data>";
            xml += encoded;
            xml += "</data>";
            std::free(encoded);
            break;
        }
        }
        xml += "\n";
    }
    xml += "</dict>\n</plist>\n";

    // Keeps the final slash: "/a/b/file" gives "/a/b/". Without any slash, npos + 1 wraps to 0 and
    // the folder is empty.
    const std::string folder = _storePath.substr(0, _storePath.find_last_of('/') + 1);
    // The folders come first, since the write cannot create a file in a folder that does not
    // exist.
    if (!FileUtilsLinux::createFolders(folder, kPrivateFolderMode) ||
        !writeFileAtomically(_storePath, xml.data(), xml.size(), kPrivateFileMode)) {
        engine::log("UserDefault: cannot write settings file %s", _storePath.c_str());
        return;
    }
    _dirty = false;
}

// ---------------------------------------------------------------------------
// The legacy file

tinyxml2::XMLElement* UserDefault::getXMLNodeForKey(const char* key, tinyxml2::XMLDocument* document) {
    // Reads and parses the legacy file afresh at each call. The element returned belongs to
    // *document, so the caller has to keep the document alive while using it; null stands for a
    // missing file, an unusable one or an absent key.
    if (!key || !isXMLFileExist()) return nullptr;

    const std::string content = FileUtils::getInstance()->getStringFromFile(_filePath);
    if (content.empty()) {
        engine::log("can not read xml file");
        return nullptr;
    }
    // Like an unreadable file: logged, holding no element, left in place.
    if (!xmlNestingAllowed("legacy settings file", _filePath, content.data(), content.size())) return nullptr;
    // The result needs no test here: a document that fails to parse has no root, which is checked
    // next.
    document->Parse(content.data(), content.size());
    tinyxml2::XMLElement* root = document->RootElement();
    if (!root) {
        engine::log("read root node error");
        return nullptr;
    }
    tinyxml2::XMLElement* element = root->FirstChildElement();
    // A root with no elements has nothing left to move, so the file is deleted. After the last
    // value has been taken, the next lookup ends here.
    if (!element) {
        FileUtils::getInstance()->removeFile(_filePath);
        return nullptr;
    }
    for (; element; element = element->NextSiblingElement()) {
        // The element's name is the key itself, and the first match wins.
        if (std::strcmp(element->Name(), key) == 0) return element;
    }
    return nullptr;
}

void UserDefault::saveLegacyDocument(tinyxml2::XMLDocument* document) {
    tinyxml2::XMLPrinter printer(nullptr, false);
    document->Print(&printer);
    // The size counts the closing NUL, so 1 means empty output and size - 1 bytes are written.
    const int size = printer.CStrSize();
    if (size <= 1 ||
        !writeFileAtomically(_filePath, printer.CStr(), static_cast<size_t>(size - 1), kPrivateFileMode))
        engine::log("UserDefault: cannot update %s", _filePath.c_str());
}

void UserDefault::removeLegacyElement(const char* key) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    // A missing file or key gives null, and then nothing is rewritten.
    tinyxml2::XMLElement* element = getXMLNodeForKey(key, &document);
    if (!element) return;
    document.DeleteNode(element);
    saveLegacyDocument(&document);
}

// Moves one value from the legacy file into the store. True means that *entry holds the value;
// false sends the getter on to the store. A null key finds no element, so it never reaches
// store().
bool UserDefault::takeLegacyValue(const char* key, LegacyParser parse, Entry* entry) {
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    tinyxml2::XMLElement* element = getXMLNodeForKey(key, &document);
    if (!element) return false;

    const tinyxml2::XMLNode* valueNode = element->FirstChild();
    if (!valueNode) {
        // A key without a value: drop it and read the store as usual.
        document.DeleteNode(element);
        saveLegacyDocument(&document);
        return false;
    }
    // A value that the getter's parser refuses stays in the old file, and the getter falls back to
    // the store.
    if (!parse(valueNode->Value(), entry)) return false;

    // The legacy value replaces an entry already stored under the key. A copy is stored, so the
    // caller can still read *entry.
    store(key, *entry);
    flush();
    // Only once the store holding the value is on disk does the old copy go.
    if (!_dirty) {
        document.DeleteNode(element);
        saveLegacyDocument(&document);
    }
    // True even when the flush failed: the value is in memory, and the old copy left in place is
    // moved again at the next read.
    return true;
}

// ---------------------------------------------------------------------------
// Store access

double UserDefault::realOf(const Entry& entry, double defaultValue) {
    // Shared by the float and double getters. Bytes have no numeric reading and give the default.
    switch (entry.kind) {
    case Entry::Kind::Boolean:
        return entry.boolean ? 1.0 : 0.0;
    case Entry::Kind::Integer:
        return static_cast<double>(entry.integer);
    case Entry::Kind::Real:
        return entry.real;
    case Entry::Kind::String:
        return PropertyList::parseDecimal(entry.text.c_str());
    case Entry::Kind::Bytes:
        break;
    }
    return defaultValue;
}

// The pointer leads into _entries, so it must not be kept across a change to the store. A null key
// gives null, which the getters turn into their default.
const UserDefault::Entry* UserDefault::find(const char* key) const {
    if (!key) return nullptr;
    auto it = _entries.find(key);
    return it == _entries.end() ? nullptr : &it->second;
}

// Nothing reaches the disk here; the change waits for flush or for the destructor.
void UserDefault::store(const char* key, Entry entry) {
    _entries[key] = std::move(entry);
    _dirty = true;
}

bool UserDefault::getBoolForKey(const char* key, bool defaultValue) {
    Entry legacy;
    if (takeLegacyValue(
            key,
            [](const char* text, Entry* e) {
                e->kind = Entry::Kind::Boolean;
                // Only the exact text "true" counts in the old file, so "1" is false there, while
                // a string "1" in the store reads as true through textAsBool.
                e->boolean = std::strcmp(text, "true") == 0;
                return true;
            },
            &legacy))
        return legacy.boolean;

    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    switch (entry->kind) {
    case Entry::Kind::Boolean:
        return entry->boolean;
    case Entry::Kind::Integer:
        return entry->integer != 0;
    case Entry::Kind::Real:
        return entry->real != 0.0;
    case Entry::Kind::String:
        return textAsBool(entry->text);
    case Entry::Kind::Bytes:
        break;
    }
    return defaultValue;
}

int UserDefault::getIntegerForKey(const char* key, int defaultValue) {
    Entry legacy;
    if (takeLegacyValue(
            key,
            [](const char* text, Entry* e) {
                e->kind = Entry::Kind::Integer;
                e->integer = std::atoi(text);
                return true;
            },
            &legacy))
        return static_cast<int>(legacy.integer);

    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    switch (entry->kind) {
    case Entry::Kind::Boolean:
        return entry->boolean ? 1 : 0;
    case Entry::Kind::Integer:
        // Keeps the low 32 bits, as PropertyList does for integers: 4294967297 gives 1 and
        // 4294967295 gives -1. Reals and strings are clamped instead, so the string "4294967297"
        // gives INT_MAX.
        return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(entry->integer)));
    case Entry::Kind::Real:
        return saturatingInt(entry->real);
    case Entry::Kind::String:
        return parseIntegerText(entry->text.c_str());
    case Entry::Kind::Bytes:
        break;
    }
    return defaultValue;
}

double UserDefault::getDoubleForKey(const char* key, double defaultValue) {
    Entry legacy;
    if (takeLegacyValue(
            key,
            [](const char* text, Entry* e) {
                e->kind = Entry::Kind::Real;
                e->real = PropertyList::parseDecimal(text);
                return true;
            },
            &legacy))
        return legacy.real;

    const Entry* entry = find(key);
    return entry ? realOf(*entry, defaultValue) : defaultValue;
}

float UserDefault::getFloatForKey(const char* key, float defaultValue) {
    Entry legacy;
    if (takeLegacyValue(
            key,
            [](const char* text, Entry* e) {
                e->kind = Entry::Kind::Real;
                // Rounded to float before it is stored, so the entry equals what setFloatForKey
                // would have stored. The text 0.1 becomes the double nearest to 0.1f, not to 0.1.
                e->real = static_cast<double>(static_cast<float>(PropertyList::parseDecimal(text)));
                return true;
            },
            &legacy))
        return static_cast<float>(legacy.real);

    const Entry* entry = find(key);
    return entry ? static_cast<float>(realOf(*entry, static_cast<double>(defaultValue))) : defaultValue;
}

std::string UserDefault::getStringForKey(const char* key, const std::string& defaultValue) {
    Entry legacy;
    if (takeLegacyValue(
            key,
            [](const char* text, Entry* e) {
                e->kind = Entry::Kind::String;
                e->text = text;
                return true;
            },
            &legacy))
        return legacy.text;

    const Entry* entry = find(key);
    if (!entry) return defaultValue;
    switch (entry->kind) {
    case Entry::Kind::Boolean:
        return entry->boolean ? "1" : "0";
    case Entry::Kind::Integer:
        // Numbers become text on the way out only; the entry keeps its own kind.
        return std::to_string(entry->integer);
    case Entry::Kind::Real:
        return PropertyList::formatReal(entry->real);
    case Entry::Kind::String:
        return entry->text;
    case Entry::Kind::Bytes:
        break;
    }
    return defaultValue;
}

Data UserDefault::getDataForKey(const char* key, const Data& defaultValue) {
    Entry legacy;
    if (takeLegacyValue(
            key,
            [](const char* text, Entry* e) {
                unsigned char* bytes = nullptr;
                const size_t length = std::strlen(text);
                // The decoder takes an unsigned length, so longer text is refused rather than cut
                // short by the cast.
                if (length > UINT_MAX) return false;
                int decoded = Base64Utils::decode(reinterpret_cast<const unsigned char*>(text),
                                                  static_cast<unsigned>(length), &bytes);
                // Refusing here leaves the old element in the legacy file for a later read.
                if (!bytes) return false;
                e->kind = Entry::Kind::Bytes;
                e->text.assign(reinterpret_cast<const char*>(bytes), static_cast<size_t>(decoded));
                std::free(bytes);
                return true;
            },
            &legacy)) {
        Data data;
        data.copy(reinterpret_cast<const unsigned char*>(legacy.text.data()),
                  static_cast<ssize_t>(legacy.text.size()));
        return data;
    }

    const Entry* entry = find(key);
    // Nothing is converted to data: a string or number under this key gives the default, even if
    // the string is Base64 text.
    if (!entry || entry->kind != Entry::Kind::Bytes) return Data(defaultValue);
    Data data;
    data.copy(reinterpret_cast<const unsigned char*>(entry->text.data()),
              static_cast<ssize_t>(entry->text.size()));
    return data;
}

void UserDefault::setBoolForKey(const char* key, bool value) {
    if (!key) return;
    // Removed before the new value is stored, or the next getter would move the old value over it.
    // The other setters keep the same order.
    removeLegacyElement(key);
    Entry entry;
    entry.kind = Entry::Kind::Boolean;
    entry.boolean = value;
    store(key, std::move(entry));
}

void UserDefault::setIntegerForKey(const char* key, int value) {
    if (!key) return;
    removeLegacyElement(key);
    Entry entry;
    entry.kind = Entry::Kind::Integer;
    entry.integer = value;
    store(key, std::move(entry));
}

void UserDefault::setFloatForKey(const char* key, float value) {
    if (!key) return;
    removeLegacyElement(key);
    Entry entry;
    entry.kind = Entry::Kind::Real;
    // Each float fits a double exactly, so getFloatForKey returns the same value.
    entry.real = static_cast<double>(value);
    store(key, std::move(entry));
}

void UserDefault::setDoubleForKey(const char* key, double value) {
    if (!key) return;
    removeLegacyElement(key);
    Entry entry;
    entry.kind = Entry::Kind::Real;
    entry.real = value;
    store(key, std::move(entry));
}

void UserDefault::setStringForKey(const char* key, const std::string& value) {
    if (!key) return;
    removeLegacyElement(key);
    Entry entry;
    entry.kind = Entry::Kind::String;
    // Stored as text: it ends at the first NUL.
    entry.text = value.c_str();
    store(key, std::move(entry));
}

void UserDefault::setDataForKey(const char* key, const Data& value) {
    if (!key) return;
    removeLegacyElement(key);
    Entry entry;
    entry.kind = Entry::Kind::Bytes;
    // Null data is stored as an entry without bytes, so the key exists and a later read does not
    // fall back to the default.
    if (!value.isNull())
        entry.text.assign(reinterpret_cast<const char*>(value.getBytes()),
                          static_cast<size_t>(value.getSize()));
    store(key, std::move(entry));
}

void UserDefault::deleteValueForKey(const char* key) {
    if (!key) return;
    // Marked dirty only if an entry was really erased; otherwise the flush below writes nothing
    // unless earlier changes are waiting.
    if (_entries.erase(key) > 0) _dirty = true;
    // The old copy goes too, or the next read would bring the value back.
    removeLegacyElement(key);
    // Unlike the setters, a deletion is written at once, together with other changes still
    // waiting.
    flush();
}

} // namespace engine
