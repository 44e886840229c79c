// Model files whose node trees nest a million levels deep, in both forms:
// refused with the one refusal line and no nodes, not a crash.

#include "tests/engine/three-d/ModelTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <algorithm>
#include <cstring>

namespace engine {
namespace modeltest {
namespace {

// A binary model whose one top-level node is a chain `levels` deep. The
// writer recurses once a node, so the chain is written by hand over the
// node section of a one-node file, which ends the file.
std::string deepBinaryModel(int levels) {
    mw::ModelDescription model;
    model.nodes.emplace_back();
    model.nodes.back().id = "top";
    std::vector<mw::SectionPlace> places;
    const std::vector<uint8_t> bytes = mw::writeBinary(model, 1, 0, &places);
    const auto nodes = std::find_if(places.begin(), places.end(), [](const mw::SectionPlace& place) {
        return place.type == uint32_t(BundleSectionType::NODE);
    });
    EXPECT_TRUE(nodes != places.end() && nodes->end == bytes.size()) << "the node section ends the file";
    std::string file(bytes.begin(), bytes.begin() + (nodes == places.end() ? bytes.size() : nodes->offset));
    auto put32 = [&](uint32_t value) { file.append(reinterpret_cast<const char*>(&value), 4); };
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    put32(1); // one top-level node
    for (int i = 0; i < levels; ++i) {
        put32(0);     // an empty id
        file += '\0'; // no skeleton
        file.append(reinterpret_cast<const char*>(identity), sizeof identity);
        put32(0);                      // no parts
        put32(i + 1 < levels ? 1 : 0); // the next link
    }
    return file;
}

using DeepModelTest = ModelFixture;

TEST_F(DeepModelTest, NodeTreesAMillionLevelsDeepAreRefusedInEitherForm) {
    const std::string text =
        write("deep.m3t",
              R"({"version":"0.7","nodes":[)" +
                  deepnesting::nested(deepnesting::kMillion, R"({"id":"n","children":[)", "", "]}") + "]}");
    const std::string binary = write("deep.m3b", deepBinaryModel(deepnesting::kMillion));
    for (const std::string& path : {text, binary}) {
        SCOPED_TRACE(path);
        BundlePtr bundle = makeBundle();
        NodeDatas nodes;
        bool read = true;
        const std::string logged =
            deepnesting::logOf([&] { read = bundle->load(path) && bundle->loadNodes(nodes); });
        EXPECT_FALSE(read);
        EXPECT_TRUE(nodes.nodes.empty() && nodes.skeleton.empty());
        EXPECT_TRUE(deepnesting::holdsRefusal(logged, "model", path));
    }
}

} // namespace
} // namespace modeltest
} // namespace engine
