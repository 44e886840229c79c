#pragma once

#include "engine/math/Geometry.h"
#include "engine/math/Vec2.h"
#include "engine/text/Label.h"

namespace engine {
namespace ui {

// How the text widgets fit their label to their size: with ignore size the
// label keeps scale 1, otherwise it is scaled to fill the widget; an empty
// label keeps scale 1 and its place. Returns the scale given.
inline Vec2 fitLabelToSize(Label* label, bool ignoreSize, const Size& contentSize) {
    Vec2 scale(1.0f, 1.0f);
    if (!ignoreSize) {
        const Size textSize = label->getContentSize();
        if (textSize.width <= 0.0f || textSize.height <= 0.0f) {
            label->setScale(1.0f);
            return scale;
        }
        scale = Vec2(contentSize.width / textSize.width, contentSize.height / textSize.height);
    }
    label->setScaleX(scale.x);
    label->setScaleY(scale.y);
    label->setPosition(Vec2(contentSize.width / 2.0f, contentSize.height / 2.0f));
    return scale;
}

} // namespace ui
} // namespace engine
