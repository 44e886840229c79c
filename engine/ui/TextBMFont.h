#pragma once

#include "engine/ui/Widget.h"

#include <string>

namespace engine {

class Label;

namespace ui {

// A text widget over a bitmap-font label.
class TextBMFont : public Widget {
public:
    // Autoreleased, or null when init fails.
    static TextBMFont* create();
    static TextBMFont* create(const std::string& text, const std::string& filename);

    // An empty name keeps the previous font.
    void setFntFile(const std::string& fileName);
    const std::string& getFntFile() const { return _fntFileName; }
    void setString(const std::string& value);
    const std::string& getString() const { return _stringValue; }
    Label* getLabelRenderer() const { return _labelBMFontRenderer; }

    Size getVirtualRendererSize() const override;
    Node* getVirtualRenderer() override;
    std::string getDescription() const override;

protected:
    TextBMFont() = default;

    void initRenderer() override;
    void onSizeChanged() override;
    void adaptRenderers() override;
    Widget* createCloneInstance() override;
    void copySpecialProperties(Widget* model) override;
    void refresh();

    Label* _labelBMFontRenderer = nullptr;
    std::string _fntFileName;
    std::string _stringValue;
    bool _labelBMFontRendererAdaptDirty = true;
};

} // namespace ui
} // namespace engine
