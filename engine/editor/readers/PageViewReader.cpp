/*
 * Makes a page view and fills it through the inherited setPropsWithFlatBuffers, so changes to
 * panel properties reach page views as well. The options go on unchecked, and a failed creation
 * comes back as null without any filling.
 */
#include "engine/editor/readers/PageViewReader.h"

#include "engine/editor/readers/OptionsTables.h"
#include "engine/foundation/ObjectFactory.h"
#include "engine/ui/PageView.h"

namespace editor {

namespace {

const engine::ObjectFactory::TypeInfo registration("PageViewReader", &PageViewReader::createInstance);

} // namespace

PageViewReader* PageViewReader::getInstance() {
    return readerInstance<PageViewReader>();
}

engine::Ref* PageViewReader::createInstance() {
    return getInstance();
}

engine::Node* PageViewReader::createNodeWithFlatBuffers(const flatbuffers::Table* options) {
    engine::ui::PageView* view = engine::ui::PageView::create();
    if (view) {
        setPropsWithFlatBuffers(view, options);
    }
    return view;
}

} // namespace editor
