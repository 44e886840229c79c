/*
 * Turns small XML snippets into flat tables with the particle reader, and those tables into nodes.
 * The first test stops at the table and checks defaults, repeated elements and unusable numbers.
 * The others go on to the node: a usable particle list gives a particle system, and whatever else
 * is tried gives a plain node that still carries name, tag and position. The fixture writes the
 * one list that exists before each test.
 */
#include "engine/editor/readers/ParticleReader.h"

#include "engine/editor/SceneXmlSerializer.h"
#include "engine/particles/ParticleSystemQuad.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/particles/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace editor {
namespace {

using namespace testing_editor;
using engine::ParticleSystem;
using engine::ParticleSystemQuad;

// Adds a real particle list to the resources and a shortcut that takes XML all the way to a node.
class ParticleReaderTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        engine::ValueMap list = engine::particletest::gravityDictionary();
        list["positionType"] = engine::Value(0); // free: the reader groups them all the same
        writePlist("fx/sparks.plist", list);
    }
    // The table lies inside the builder's buffer, so the node has to be made before the builder
    // goes out of scope; only the node leaves this function.
    engine::Node* fromXml(const char* xml) {
        flatbuffers::FlatBufferBuilder builder;
        const auto* options =
            tableFromXml<flat::ParticleOptions>(ParticleReader::getInstance(), xml, &builder);
        return ParticleReader::getInstance()->createNodeWithFlatBuffers(asTable(options));
    }
};

TEST_F(ParticleReaderTest, TablesFromProjectFiles) {
    struct Case {
        const char* xml;
        std::function<void(const flat::ParticleOptions*)> check;
    };
    // A bare element still gets a blend function of 1 and 771, an empty path and node options. In
    // the second case the FileData elements add up: the later path wins, while the sheet name "s"
    // stays because the second element has none. A Dst of "x" reads as 0, not as the default 771.
    const std::vector<Case> cases = {
        {"<O/>",
         [](auto* o) {
             ASSERT_NE(o->blendFunc(), nullptr);
             EXPECT_EQ(o->blendFunc()->src(), 1);
             EXPECT_EQ(o->blendFunc()->dst(), 771);
             EXPECT_EQ(o->fileData()->path()->str(), "");
             ASSERT_NE(o->nodeOptions(), nullptr);
         }},
        {R"(<O><FileData Path="a.plist" Type="MarkedSubImage" Plist="s"/><BlendFunc Src="770" Dst="x"/>
               <FileData Path="b.plist"/></O>)",
         [](auto* o) {
             EXPECT_EQ(o->fileData()->path()->str(), "b.plist");
             EXPECT_EQ(o->fileData()->plistFile()->str(), "s");
             EXPECT_EQ(o->fileData()->resourceType(), 0);
             EXPECT_EQ(o->blendFunc()->src(), 770);
             EXPECT_EQ(o->blendFunc()->dst(), 0);
         }},
    };
    // The list belongs to a shared serializer, so it is emptied first; the check after the loop
    // then shows that Plist="s" was not noted as a sheet.
    SceneXmlSerializer::getInstance()->spriteSheetNames.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        flatbuffers::FlatBufferBuilder builder;
        // One builder per case, alive until check has read the table it holds.
        c.check(tableFromXml<flat::ParticleOptions>(ParticleReader::getInstance(), c.xml, &builder));
    }
    EXPECT_TRUE(SceneXmlSerializer::getInstance()->spriteSheetNames.empty());
}

TEST_F(ParticleReaderTest, AnExistingListMakesAGroupedSystem) {
    auto* particles = dynamic_cast<ParticleSystemQuad*>(
        fromXml(R"(<O Name="fx" Tag="5"><Position X="7" Y="8"/><FileData Path="fx/sparks.plist"/>
                   <BlendFunc Src="770" Dst="1"/></O>)"));
    ASSERT_NE(particles, nullptr);
    // The list on disk says 0, so GROUPED can only have been set by the reader.
    EXPECT_EQ(particles->getPositionType(), ParticleSystem::PositionType::GROUPED);
    EXPECT_EQ(particles->getBlendFunc().src, 770u);
    EXPECT_EQ(particles->getBlendFunc().dst, 1u);
    EXPECT_EQ(particles->getName(), "fx");
    EXPECT_EQ(particles->getTag(), 5);
    EXPECT_EQ(particles->getPosition(), engine::Vec2(7, 8));
}

TEST_F(ParticleReaderTest, OtherwiseAPlainNodeKeepsTheCommonProperties) {
    // A list that is missing, one that is not named at all, and a path that climbs out of the
    // resources must all end in the same plain node.
    const char* const cases[] = {
        R"(<O Name="fx" Tag="5"><Position X="7" Y="8"/><FileData Path="fx/missing.plist"/></O>)",
        R"(<O Name="fx" Tag="5"><Position X="7" Y="8"/></O>)",
        R"(<O Name="fx" Tag="5"><Position X="7" Y="8"/><FileData Path="../fx/sparks.plist"/></O>)",
    };
    for (const char* xml : cases) {
        SCOPED_TRACE(xml);
        engine::Node* node = fromXml(xml);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(dynamic_cast<ParticleSystem*>(node), nullptr);
        EXPECT_EQ(node->getName(), "fx");
        EXPECT_EQ(node->getTag(), 5);
        EXPECT_EQ(node->getPosition(), engine::Vec2(7, 8));
    }
    // A list named as a sheet's frame (type 1) is no particle list, even
    // when the file exists.
    flatbuffers::FlatBufferBuilder builder;
    // Built by hand, since the XML form above ended with type 0 in spite of its Type. FlatBuffers
    // wants strings and inner tables finished before the table that refers to them.
    auto file =
        flat::CreateFileData(builder, builder.CreateString("fx/sparks.plist"), builder.CreateString(""), 1);
    // The 0 before the file is a null offset, which leaves that field out of the table; the reader
    // has to manage without it.
    builder.Finish(flat::CreateParticleOptions(builder, 0, file));
    engine::Node* node = ParticleReader::getInstance()->createNodeWithFlatBuffers(
        asTable(flatbuffers::GetRoot<flat::ParticleOptions>(builder.GetBufferPointer())));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<ParticleSystem*>(node), nullptr);
    // Without a table there is still a node.
    EXPECT_NE(ParticleReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
}

} // namespace
} // namespace editor
