// Armature data files.
//
// BM_LoadArmatureFile: our generator's character (twenty bones, three
// movements of 60 key frames a bone in all, fourteen textures) is read from
// its file and decoded into the data manager, once per iteration, with
// sprite-sheet loading off; the unloading between iterations is not timed.
// Argument 0 json, 1 XML (whose child frames are made parent-relative while
// read), 2 the binary tree. Goals: json under 5 ms, XML under 8 ms, binary
// under 3 ms.

#include "engine/editor-support/editor/armature/ArmatureDataManager.h"
#include "engine/editor-support/editor/armature/DataReaderHelper.h"
#include "engine/platform/FileUtils.h"
#include "tests/engine/platform/FileTestSupport.h"
#include "tools/armature/ArmatureWriter.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_LoadArmatureFile(benchmark::State& state) {
    testsupport::ScratchTree tree;
    const std::vector<uint8_t> binary = armature_files::characterBinary(false);
    const std::string files[] = {
        tree.writeFile("res/pip.json", armature_files::characterJson(false)),
        tree.writeFile("res/pip.xml", armature_files::characterXml()),
        tree.writeFile("res/pip.esb", std::string(binary.begin(), binary.end())),
    };
    engine::FileUtils::destroyInstance();
    engine::FileUtils::setResourceRootPath(tree.resources());
    const std::string& path = files[state.range(0)];

    editor::ArmatureDataManager* manager = editor::ArmatureDataManager::getInstance();
    editor::DataReaderHelper::getInstance();
    for (auto _ : state) {
        editor::DataReaderHelper::addDataFromFile(path);
        state.PauseTiming();
        if (!manager->getArmatureData(armature_files::kArmatureName)) {
            state.SkipWithError("the character did not load");
            break;
        }
        manager->removeArmatureFileInfo(path);
        state.ResumeTiming();
    }
    engine::FileUtils::destroyInstance();
    engine::FileUtils::setResourceRootPath("");
}
BENCHMARK(BM_LoadArmatureFile)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
