/*
 * Hands out the one reader, built on the first call.
 */
#include "engine/editor-support/editor/GUIReader.h"

namespace editor {

GUIReader* GUIReader::getInstance() {
    static GUIReader reader;
    return &reader;
}

} // namespace editor
