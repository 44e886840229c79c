// Writes the model fuzzers' seeds into the folder it is given, from the
// demo models of the model generator: each in every binary layout version
// and every text version family, and, for those without skins, the .obj
// text with its material library after a zero byte (obj_fuzzer's split).

#include "SeedFolder.h"
#include "tools/models/DemoModels.h"

#include <string>

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    seeds::Seeds out;
    for (const tools::models::DemoModel& demo : tools::models::demoModels()) {
        for (int minor = 1; minor <= 7; ++minor) {
            const std::vector<uint8_t> bytes = tools::models::writeBinary(demo.model, 0, minor);
            out.emplace_back(demo.name + "-0." + std::to_string(minor) + ".m3b", std::string(bytes.begin(), bytes.end()));
        }
        for (const char* version : {"1.2", "0.2", "0.6", "0.7"}) {
            out.emplace_back(demo.name + "-" + version + ".m3t", tools::models::writeText(demo.model, version));
        }
        if (!demo.model.hasSkin) {
            std::string obj;
            std::string mtl;
            tools::models::writeObj(demo.model, "input.mtl", &obj, &mtl);
            out.emplace_back(demo.name + ".objmtl", obj + std::string(1, '\0') + mtl);
        }
    }
    // Node trees nested past the engine's limit: as text, and as binary
    // chains of nodes.
    seeds::addPastLimitSeeds(&out, "nodes", ".m3t", R"({"version": "0.7", "nodes": [)",
                             R"({"id": "n", "children": [)", "", "]}", "]}");
    for (const auto& depth : seeds::pastLimitDepths()) {
        tools::models::ModelDescription chain;
        tools::models::WriterNode node;
        node.id = "leaf";
        for (int level = 1; level < depth.second; ++level) {
            tools::models::WriterNode parent;
            parent.id = "n" + std::to_string(level);
            parent.children.push_back(std::move(node));
            node = std::move(parent);
        }
        chain.nodes.push_back(std::move(node));
        const std::vector<uint8_t> bytes = tools::models::writeBinary(chain, 1, 0);
        out.emplace_back("nodes-" + depth.first + ".m3b", std::string(bytes.begin(), bytes.end()));
    }
    return seeds::writeAll(folder, out) ? 0 : 1;
}
