/*
 * Keeps localised texts in a map from key to text, filled from a FlatBuffers file. loadTable reads
 * the file and hands its bytes to loadTableFromBytes, which verifies them before copying the
 * strings out, so the bytes need not outlive the load. getText then answers from the map, giving
 * back the key itself when it is unknown.
 */
#include "engine/editor/LocalizationManager.h"

#include "editor-schemas/LocalizationTable_generated.h"
#include "engine/foundation/Data.h"
#include "engine/foundation/Log.h"
#include "engine/platform/FileUtils.h"

#include <cstring>

namespace editor {

namespace {

ILocalizationManager* s_current = nullptr;

// A string of the table up to its first NUL byte.
std::string untilNul(const flatbuffers::String* s) {
    // The stored length bounds the scan, so a string without an inner NUL is taken whole, while
    // the five bytes "ab\0cd" give "ab".
    return std::string(s->c_str(), strnlen(s->c_str(), s->size()));
}

} // namespace

BinLocalizationManager* BinLocalizationManager::getInstance() {
    static BinLocalizationManager* instance = new BinLocalizationManager();
    return instance;
}

bool BinLocalizationManager::loadTable(const std::string& fileName) {
    // Cleared here as well as in loadTableFromBytes, so that an unreadable file also leaves the
    // table empty instead of keeping the previous texts.
    _texts.clear();
    engine::FileUtils* files = engine::FileUtils::getInstance();
    const engine::Data data = files->getDataFromFile(files->fullPathForFilename(fileName));
    if (data.isNull()) {
        return false;
    }
    return loadTableFromBytes(data.getBytes(), size_t(data.getSize()));
}

bool BinLocalizationManager::loadTableFromBytes(const uint8_t* bytes, size_t size) {
    _texts.clear();
    if (!bytes || size == 0) {
        return false;
    }
    flatbuffers::Verifier verifier(bytes, size);
    if (!flat::VerifyLocalizationTableBuffer(verifier)) {
        engine::log("localisation table refused: its tables do not verify");
        return false;
    }
    const auto* entries = flat::GetLocalizationTable(bytes)->entries();
    if (!entries || entries->size() == 0) {
        return false;
    }
    for (const flat::LocalizationEntry* entry : *entries) {
        // An entry lacking its key or its text is skipped.
        if (!entry || !entry->key() || !entry->text()) {
            continue;
        }
        std::string key = untilNul(entry->key());
        if (key.empty()) {
            continue;
        }
        // A key stored twice keeps its later text. An empty text is kept too, so getText then
        // returns "" and not the key.
        _texts[key] = untilNul(entry->text());
    }
    return true;
}

std::string BinLocalizationManager::getText(const std::string& key) {
    auto found = _texts.find(key);
    return found == _texts.end() ? key : found->second;
}

ILocalizationManager* LocalizationSelector::getCurrentManager() {
    if (!s_current) {
        s_current = BinLocalizationManager::getInstance();
    }
    return s_current;
}

} // namespace editor
