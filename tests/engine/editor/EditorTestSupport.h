#pragma once

// Shared by the editor tests: a fresh director on an off-screen context with
// a scratch resource tree (the sprite-sheet fixture), and helpers that build
// options tables in memory and write scene files into the tree.

#include "engine/editor/BinaryJsonLoader.h"
#include "engine/editor/GUIReader.h"
#include "engine/editor/readers/OptionsTables.h"

#include "tests/engine/scene/SpriteSheetTestSupport.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <tinyxml2.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace editor {
namespace testing_editor {

// An options table built by the writer kit, kept alive with its bytes.
struct BuiltTable {
    std::vector<uint8_t> bytes;
    const flatbuffers::Table* table = nullptr;
};

// The data table of the root record of a scene file with that one record.
inline BuiltTable optionsOf(const editor_files::NodeRecord& record) {
    BuiltTable built;
    built.bytes = editor_files::writeSceneFile({}, &record);
    const auto* root = flat::GetSceneRoot(built.bytes.data());
    built.table = reinterpret_cast<const flatbuffers::Table*>(root->nodeTree()->options()->data());
    return built;
}

// The options table a reader builds from one XML element, finished as the
// builder's root so that it can be read back.
template <class T, class Reader>
const T* tableFromXml(Reader* reader, const char* xml, flatbuffers::FlatBufferBuilder* builder) {
    tinyxml2::XMLDocument doc;
    EXPECT_EQ(doc.Parse(xml), tinyxml2::XML_SUCCESS);
    uint32_t offset = reader->createOptionsWithXml(doc.RootElement(), builder);
    builder->Finish(flatbuffers::Offset<T>(offset));
    return flatbuffers::GetRoot<T>(builder->GetBufferPointer());
}

// A sprite sheet's property list holding one frame of the texture, at
// (x, 0) and size x size pixels, untrimmed.
inline engine::ValueMap oneFrameSheet(const std::string& frame, const std::string& texture, int x, int size) {
    using engine::Value;
    using engine::sheettest::dict;
    return dict({{"frames", Value(dict({{frame, Value(dict({{"x", Value(x)},
                                                            {"y", Value(0)},
                                                            {"width", Value(size)},
                                                            {"height", Value(size)},
                                                            {"offsetX", Value(0.0f)},
                                                            {"offsetY", Value(0.0f)},
                                                            {"originalWidth", Value(size)},
                                                            {"originalHeight", Value(size)}}))}}))},
                 {"metadata", Value(dict({{"format", Value(0)}, {"textureFileName", Value(texture)}}))}});
}

// One options object of the older export in both of its forms: the JSON
// document and the binary tree the writer kit makes of it.
struct OlderExport {
    explicit OlderExport(const std::string& json) : binary(editor_files::binaryJsonFromText(json, true)) {
        doc.Parse(json.c_str());
        EXPECT_FALSE(doc.HasParseError()) << json;
        EXPECT_TRUE(loader.parseBinary(reinterpret_cast<const char*>(binary.data()), binary.size()));
    }
    const BinaryJsonNode* root() const { return loader.getRootNode(); }
    rapidjson::Document doc;
    std::vector<uint8_t> binary;
    BinaryJsonLoader loader;
};

// The JSON pass and the binary pass of one options object through a
// widget reader, onto a new widget or the one given.
template <class Widget, class Reader> struct OlderWidget : OlderExport {
    explicit OlderWidget(const std::string& json) : OlderExport(json) {}
    Widget* fromJson(Widget* widget = Widget::create()) {
        Reader::getInstance()->setPropsFromJsonDictionary(widget, doc);
        return widget;
    }
    Widget* fromBinary(Widget* widget = Widget::create()) {
        Reader::getInstance()->setPropsFromBinary(widget, &loader, root());
        return widget;
    }
};

// A binary tree of the older export, stored: arrays each holding the next as
// its one item, `levels` deep (the root is level 1). Built by hand, since the
// writer kit recurses once a level.
inline std::string deepBinaryTree(int levels) {
    const size_t nodes = size_t(levels) * sizeof(BinaryJsonNode);
    std::string file(BinaryJsonLoader::kHeaderSize + nodes + 1, '\0'); // the pool: one empty text
    auto put32 = [&](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file[at + i] = char(value >> (8 * i));
        }
    };
    put32(64, uint32_t(nodes + 1)); // the block's size; stored, keys and nodes at its start
    put32(84, uint32_t(nodes));     // the pool
    for (int i = 0; i < levels; ++i) {
        BinaryJsonNode node{};
        node.objectTypeIndex = -1; // neither an object nor a member: an array
        node.keyIndex = -1;
        node.count = i + 1 < levels ? 1 : 0;
        node.childrenOffset = uint32_t((i + 1) * sizeof(BinaryJsonNode));
        std::memcpy(&file[BinaryJsonLoader::kHeaderSize + size_t(i) * sizeof node], &node, sizeof node);
    }
    return file;
}

// The table a builder finished, as the reader interfaces take it.
template <class T> const flatbuffers::Table* asTable(const T* table) {
    return reinterpret_cast<const flatbuffers::Table*>(table);
}

class EditorFixture : public engine::sheettest::SheetFixture {
protected:
    // Loading an older export points the process-wide GUI reader at the
    // file's folder, where that file's resources are; every test starts
    // from the resource root again.
    void SetUp() override {
        SheetFixture::SetUp();
        GUIReader::getInstance()->setFilePath("");
    }

    // Writes a scene file under the resource folder; returns its relative name.
    std::string writeScene(const std::string& relative, const std::vector<std::string>& textures,
                           const editor_files::NodeRecord* root) {
        const std::vector<uint8_t> bytes = editor_files::writeSceneFile(textures, root);
        tree.writeFile("res/" + relative, std::string(bytes.begin(), bytes.end()));
        return relative;
    }
};

} // namespace testing_editor
} // namespace editor
