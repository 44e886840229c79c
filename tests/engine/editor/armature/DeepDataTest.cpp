// Armature data nested a million levels deep, in each of its three forms:
// refused whole with the one refusal line, nothing loaded.

#include "tests/engine/editor/EditorTestSupport.h"
#include "tests/engine/editor/armature/ArmatureTestSupport.h"
#include "tests/support/DeepNesting.h"

namespace editor {
namespace armaturetest {
namespace {

using deepnesting::kMillion;
using deepnesting::nested;

struct DeepArmatureCase {
    Format format;
    std::string text;
    const char* reader;
};

TEST_F(ArmatureDataTest, AMillionLevelsInAnyFormAreRefusedWhole) {
    const DeepArmatureCase cases[] = {
        {Format::Json,
         R"({"armature_data":[{"name":"Deep","bone_data":)" + nested(kMillion, "[", "", "]") + "}]}",
         "armature data"},
        {Format::Xml,
         "<skeleton><armatures><armature name=\"Deep\">" + nested(kMillion, "<b>", "", "</b>") +
             "</armature></armatures></skeleton>",
         "armature data"},
        {Format::Binary, testing_editor::deepBinaryTree(kMillion), "binary JSON tree"},
    };
    for (const DeepArmatureCase& c : cases) {
        SCOPED_TRACE(c.reader);
        const std::string logged = deepnesting::logOf([&] { decode(c.format, c.text, "deep/Deep"); });
        EXPECT_EQ(armature("Deep"), nullptr);
        EXPECT_TRUE(deepnesting::holdsRefusal(logged, c.reader, "deep/Deep"));
    }
}

} // namespace
} // namespace armaturetest
} // namespace editor
