/*
 * Builds the single converter on first use and shares it.
 */
#include "engine/editor-support/editor/SceneXmlSerializer.h"

namespace editor {

SceneXmlSerializer* SceneXmlSerializer::getInstance() {
    static SceneXmlSerializer serializer;
    return &serializer;
}

} // namespace editor
