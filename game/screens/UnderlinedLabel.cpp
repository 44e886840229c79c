/*
 * Lays a text label and a second label of underscores on one node, lengthening the underscores
 * until they reach across the text.
 */
#include "game/screens/UnderlinedLabel.h"

#include "engine/scene/Node.h"
#include "engine/text/Label.h"
#include "game/shell/GameLabel.h"
#include "game/shell/LocalizationSystem.h"

engine::Node* createUnderlinedLabel(const std::string& text) {
    const std::string font = fontDefault()->getCString();
    const float size = static_cast<float>(fontSizeSmall());
    engine::Label* label = createGameLabel(text, font, size);
    if (!label) return nullptr;
    engine::Node* node = engine::Node::create();
    label->setTextColor(engine::Color4B::WHITE);
    label->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
    node->addChild(label);
    const float width = label->getContentSize().width;
    node->setContentSize(label->getContentSize());
    // Grown one mark at a time until it spans the text; a bounded count
    // keeps a label without width from looping.
    std::string marks = "_";
    engine::Label* line = createGameLabel(marks, font, size);
    // The line is measured after each added mark, so it ends level with the text or slightly past
    // it. If each mark adds 12, a text 100 wide stops at nine marks, 108 wide.
    for (int i = 0; line && width > 0 && line->getContentSize().width < width && i < 400; ++i) {
        marks += "_";
        line->setString(marks);
    }
    if (line) {
        line->setTextColor(engine::Color4B::WHITE);
        line->setAnchorPoint(engine::Vec2(0.0f, 0.5f));
        // Both labels are anchored at mid-height, so a text 40 high has its line centred 4 below
        // its own centre.
        line->setPosition(engine::Vec2(0.0f, -label->getContentSize().height * 0.1f));
        node->addChild(line);
    }
    return node;
}
