/*
 * Tests the audio component, its reader and the loader that attaches it to a node, with a recorder
 * between the component and the real audio engine. The fixture writes two generated sound files
 * into a scratch resource tree. Components are then filled by hand, from JSON, from the binary
 * form of the same JSON, from built tables or from a whole scene file, and their fields and
 * recorded calls are compared. Calls written as audio.SimpleAudioEngine:: bypass the recorder, so
 * a test's own preparation and clean-up leave no entries.
 */
#include "engine/editor/ComAudio.h"

#include "engine/audio/SimpleAudioEngine.h"
#include "engine/editor/SceneLoader.h"
#include "engine/editor/SceneXmlSerializer.h"
#include "engine/editor/readers/ComAudioReader.h"
#include "engine/platform/FileUtils.h"

#include "tests/engine/editor/EditorTestSupport.h"
#include "tools/audio_clips/AudioClips.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

namespace editor {
namespace {

using namespace testing_editor;

// OpenAL Soft picks its backend when it first starts: its null output, so
// that these tests run without sound hardware.
const bool kNullOutput = [] {
    ::setenv("ALSOFT_DRIVERS", "null", 0);
    // The value only gives the constant something to hold. What matters is that the variable is
    // set during static initialisation, before a test can start the audio, and that the final 0
    // leaves a driver already chosen in the environment alone.
    return true;
}();

// The process's audio facade, with every call the component makes recorded
// before it goes on to the real one.
class RecordingAudio : public sound::SimpleAudioEngine {
public:
    void preloadBackgroundMusic(const char* path) override {
        calls.push_back(std::string("preloadMusic ") + path);
        SimpleAudioEngine::preloadBackgroundMusic(path);
    }
    void playBackgroundMusic(const char* path, bool loop) override {
        calls.push_back(std::string("playMusic ") + path + (loop ? " loop" : " once"));
        SimpleAudioEngine::playBackgroundMusic(path, loop);
    }
    void stopBackgroundMusic(bool release) override {
        calls.push_back(release ? "stopMusic release" : "stopMusic keep");
        SimpleAudioEngine::stopBackgroundMusic(release);
    }
    unsigned int playEffect(const char* path, bool loop, float pitch, float pan, float gain) override {
        char line[256];
        // The g format drops trailing zeros, so a pitch of 1.0, a pan of 0.0 and a gain of 1.0
        // read as "1 0 1" in the expected lines. A line longer than the buffer is cut, not
        // overrun.
        std::snprintf(line, sizeof line, "playEffect %s %s %g %g %g", path, loop ? "loop" : "once", pitch,
                      pan, gain);
        calls.push_back(line);
        // The real id goes back to the component, which needs it to stop the effect later.
        return SimpleAudioEngine::playEffect(path, loop, pitch, pan, gain);
    }
    void stopEffect(unsigned int id) override {
        calls.push_back("stopEffect " + std::to_string(id));
        SimpleAudioEngine::stopEffect(id);
    }
    void stopAllEffects() override {
        calls.push_back("stopAllEffects");
        SimpleAudioEngine::stopAllEffects();
    }
    void preloadEffect(const char* path) override {
        calls.push_back(std::string("preloadEffect ") + path);
        SimpleAudioEngine::preloadEffect(path);
    }
    // Holds the calls in the order they were made. Tests that check one step alone clear it first.
    std::vector<std::string> calls;
};

class AudioComponentTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        std::vector<uint8_t> wav;
        ASSERT_TRUE(clips::encodeWav(clips::pop(22050, 1), clips::WavSample::S16, &wav));
        // Both files hold the same sound; the tests tell music and effect apart by path alone.
        tree.writeFile("res/pop.wav", std::string(wav.begin(), wav.end()));
        tree.writeFile("res/bgm.wav", std::string(wav.begin(), wav.end()));
        // The files must exist before their full paths are looked up. Components loaded from older
        // data report these full paths, whereas setFile keeps the name as given.
        popPath = engine::FileUtils::getInstance()->fullPathForFilename("pop.wav");
        bgmPath = engine::FileUtils::getInstance()->fullPathForFilename("bgm.wav");
    }
    void TearDown() override {
        // Playback is stopped while the engine and the files are still there. Naming the base
        // class skips the overrides, so nothing is recorded.
        audio.SimpleAudioEngine::stopBackgroundMusic(true);
        audio.SimpleAudioEngine::stopAllEffects();
        EditorFixture::TearDown();
    }
    ComAudio* component() {
        ComAudio* c = ComAudio::create();
        // Without this the component's calls would not reach the recorder and the expected lists
        // would stay empty.
        c->setAudioEngine(&audio);
        return c;
    }
    RecordingAudio audio;
    std::string popPath, bgmPath;
};

TEST_F(AudioComponentTest, AComponentPlaysItsFileAsAnEffect) {
    ComAudio* c = component();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->getName(), "EngComAudio");
    EXPECT_EQ(c->getFile(), "");
    EXPECT_FALSE(c->isLoop());
    // Stopping before any start stops effect 0.
    c->stop();
    c->setFile("pop.wav");
    c->setLoop(true);
    c->start();
    EXPECT_NE(c->getSoundId(), 0u);
    c->stop();
    // The component keeps its sound id after stopping, so the id read here is still the one that
    // was stopped. The three numbers are the defaults for pitch, pan and gain.
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stopEffect 0", "playEffect pop.wav loop 1 0 1",
                                                     "stopEffect " + std::to_string(c->getSoundId())}));
}

TEST_F(AudioComponentTest, RemovingTheComponentSilencesAllAudio) {
    engine::Node* node = engine::Node::create();
    ComAudio* c = component();
    node->addComponent(c);
    // The music is started behind the component's back, so the test shows that removal also stops
    // sound the component never played.
    audio.SimpleAudioEngine::playBackgroundMusic("bgm.wav", true);
    ASSERT_TRUE(audio.isBackgroundMusicPlaying());
    audio.calls.clear();
    node->removeComponent(c);
    EXPECT_EQ(audio.calls, (std::vector<std::string>{"stopMusic release", "stopAllEffects"}));
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
}

TEST_F(AudioComponentTest, OlderComponentDataInBothForms) {
    // Members in the order of the editor's data: the binary form takes them
    // by position.
    struct Case {
        const char* json;
        // Kept apart because the two forms can disagree: for an unknown class name JSON reports
        // failure while binary reports success.
        bool jsonResult, binaryResult;
        // Runs once for each form, with only the calls which that form caused.
        std::function<void(ComAudio*, const std::vector<std::string>&)> check;
    };
    const std::vector<Case> cases = {
        {R"({"__type": "ComAudio", "classname": "EngBackgroundAudio", "name": "music", "enabled": true,
             "fileData": {"path": "bgm.wav", "plistFile": "", "resourceType": 0}, "loop": 1})",
         true, true,
         [this](ComAudio* c, const std::vector<std::string>& calls) {
             EXPECT_EQ(c->getName(), "music");
             EXPECT_EQ(c->getFile(), bgmPath);
             EXPECT_TRUE(c->isLoop());
             // Background music starts as soon as its data is read: it is preloaded, then played
             // with the loop flag from the data.
             EXPECT_EQ(calls, (std::vector<std::string>{"preloadMusic " + bgmPath,
                                                        "playMusic " + bgmPath + " loop"}));
             EXPECT_TRUE(audio.isBackgroundMusicPlaying());
         }},
        {R"({"__type": "ComAudio", "classname": "EngComAudio", "name": "", "enabled": true,
             "fileData": {"path": "pop.wav", "plistFile": "", "resourceType": 0}, "loop": 1})",
         true, true,
         [this](ComAudio* c, const std::vector<std::string>& calls) {
             // An empty name in the data falls back to the class name.
             EXPECT_EQ(c->getName(), "EngComAudio");
             EXPECT_EQ(c->getFile(), popPath);
             EXPECT_FALSE(c->isLoop()); // an effect never loops from this data
             // An effect is only preloaded; playing it is left to a later start.
             EXPECT_EQ(calls, (std::vector<std::string>{"preloadEffect " + popPath}));
         }},
        {R"({"__type": "ComAudio", "classname": "EngComAudio", "name": "", "enabled": true,
             "fileData": {"path": "pop.wav", "plistFile": "", "resourceType": 1}})",
         false, false,
         [](ComAudio* c, const std::vector<std::string>& calls) {
             // Resource type 1 is not a plain file, so the path is not taken over and no audio
             // call is made.
             EXPECT_EQ(c->getFile(), "");
             EXPECT_TRUE(calls.empty());
         }},
        {R"({"__type": "ComAudio", "classname": "EngComAudio", "name": "", "enabled": true,
             "fileData": {"plistFile": "", "x": "", "resourceType": 0}})",
         false, false, [](ComAudio*, const std::vector<std::string>& calls) { EXPECT_TRUE(calls.empty()); }},
        {R"({"__type": "ComAudio", "classname": "Other", "name": "", "enabled": true,
             "fileData": {"path": "pop.wav", "plistFile": "", "resourceType": 0}})",
         false, true,
         [](ComAudio* c, const std::vector<std::string>& calls) {
             // The name is set although the class is neither of the two audio kinds. Both forms
             // agree on this and differ only in the result they return.
             EXPECT_EQ(c->getName(), "Other");
             EXPECT_TRUE(calls.empty());
         }},
        {R"({"__type": "ComAudio", "classname": "EngComAudio", "name": "", "enabled": true,
             "fileData": {"path": "../pop.wav", "plistFile": "", "resourceType": 0}})",
         false, false,
         [](ComAudio* c, const std::vector<std::string>& calls) {
             // A path that climbs out of the resource folder is refused in both forms, even though
             // the rest of the data is well formed.
             EXPECT_EQ(c->getFile(), "");
             EXPECT_TRUE(calls.empty());
         }},
        // A file reference without its third child is absent.
        {R"({"__type": "ComAudio", "classname": "EngComAudio", "name": "", "enabled": true,
             "fileData": {"path": "pop.wav", "plistFile": ""}})",
         false, false, [](ComAudio*, const std::vector<std::string>&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        // The component data below only points into this object, so it has to live until both
        // forms have been read.
        OlderExport forms(c.json);
        ComAudio* fromJson = component();
        ComponentData json;
        json.json = &forms.doc;
        // Cleared before each form, so that the second check does not see the calls of the first.
        audio.calls.clear();
        EXPECT_EQ(fromJson->serialize(&json), c.jsonResult);
        c.check(fromJson, audio.calls);

        ComAudio* fromBinary = component();
        ComponentData binary;
        binary.binaryNode = forms.root();
        binary.binaryLoader = &forms.loader;
        audio.calls.clear();
        EXPECT_EQ(fromBinary->serialize(&binary), c.binaryResult);
        c.check(fromBinary, audio.calls);
        // Music started by this case must not play on into the next one.
        audio.SimpleAudioEngine::stopBackgroundMusic(true);
    }
    // Null data and data with neither form set are both refused rather than read.
    EXPECT_FALSE(component()->serialize(nullptr));
    ComponentData nothing;
    EXPECT_FALSE(component()->serialize(&nothing));
}

// The binary form's members are taken by position: classname, name, then the
// file data as the fifth member and the loop flag as the sixth.
TEST_F(AudioComponentTest, BinaryComponentDataIsReadByPosition) {
    // The fillers a and b take the first and fourth places. Their names do not matter, but leaving
    // one out would move the file data from the fifth place and the loop flag from the sixth.
    OlderExport forms(R"({"a": 0, "classname": "EngBackgroundAudio", "name": "", "b": 0,
                          "fileData": {"path": "bgm.wav", "plistFile": "", "resourceType": 0}, "loop": 0})");
    ComAudio* c = component();
    ComponentData binary;
    binary.binaryNode = forms.root();
    binary.binaryLoader = &forms.loader;
    EXPECT_TRUE(c->serialize(&binary));
    EXPECT_EQ(c->getName(), "EngBackgroundAudio");
    EXPECT_FALSE(c->isLoop());
    // The last call is the playing one, which follows the preload, and it says "once" because the
    // loop value is 0.
    EXPECT_EQ(audio.calls.back(), "playMusic " + bgmPath + " once");
}

// --- the reader and the loader's audio node -------------------------------------

TEST_F(AudioComponentTest, ReaderTablesFromProjectFiles) {
    struct Case {
        const char* xml;
        std::function<void(const flat::ComAudioOptions*)> check;
    };
    const std::vector<Case> cases = {
        {R"(<O Volume="0.8" Loop="true" Name="n"><FileData Path="a.wav" Type="MarkedSubImage" Plist="p"/></O>)",
         [](auto* o) {
             // The volume is stored as a whole number, so 0.8 becomes 0. That is the field's
             // default, which the builder leaves out of the table, as the next check shows.
             EXPECT_EQ(o->volume(), 0);
             EXPECT_FALSE(asTable(o)->CheckField(flat::ComAudioOptions::VT_VOLUME));
             // Only the spelling "True" counts: the lower-case "true" of this case reads as false,
             // and the next case shows the accepted form.
             EXPECT_FALSE(o->loop());
             EXPECT_EQ(o->name()->str(), "n");
             EXPECT_EQ(o->fileData()->path()->str(), "a.wav");
             EXPECT_EQ(o->fileData()->plistFile()->str(), "p");
             // The type named in the XML does not carry over here: the resource type stays 0 even
             // with a plist given.
             EXPECT_EQ(o->fileData()->resourceType(), 0);
             EXPECT_FALSE(o->enabled());
         }},
        {R"(<O Volume="1.9" Loop="True"/>)",
         [](auto* o) {
             // The fraction is cut off, not rounded: 1.9 gives 1.
             EXPECT_EQ(o->volume(), 1);
             EXPECT_TRUE(o->loop());
             // Attributes that are missing still give empty strings rather than null ones, so the
             // table can be read without checks for them.
             EXPECT_EQ(o->name()->str(), "");
             EXPECT_EQ(o->fileData()->path()->str(), "");
             ASSERT_NE(o->nodeOptions(), nullptr);
         }},
    };
    // The serializer is shared by the whole process, so names left by earlier work are removed
    // before the check after the loop.
    SceneXmlSerializer::getInstance()->spriteSheetNames.clear();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.xml);
        // The table lies in the builder's buffer, so each pass keeps its builder until the check
        // has finished.
        flatbuffers::FlatBufferBuilder builder;
        c.check(tableFromXml<flat::ComAudioOptions>(ComAudioReader::getInstance(), c.xml, &builder));
    }
    // The first case names a plist, yet a sound's plist must not be collected as a sprite sheet.
    EXPECT_TRUE(SceneXmlSerializer::getInstance()->spriteSheetNames.empty());
    EXPECT_EQ(ComAudioReader::getInstance()->createNodeWithFlatBuffers(nullptr), nullptr);
}

TEST_F(AudioComponentTest, ReaderComponentsTakeOnlyPlainFiles) {
    auto made = [](const char* path, int type) {
        flatbuffers::FlatBufferBuilder builder;
        // Strings and inner tables are finished before the table that refers to them, because the
        // builder cannot nest them.
        auto name = builder.CreateString("sound");
        auto file = flat::CreateFileData(builder, builder.CreateString(path), builder.CreateString(""), type);
        builder.Finish(flat::CreateComAudioOptions(builder, 0, name, false, true, 0, file));
        // The buffer goes away when the lambda returns, so the component must have taken its own
        // copies of the strings by then.
        return ComAudioReader::getInstance()->createAudioComponentWithFlatBuffers(
            asTable(flatbuffers::GetRoot<flat::ComAudioOptions>(builder.GetBufferPointer())));
    };
    ComAudio* plain = made("pop.wav", 0);
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->getFile(), "pop.wav");
    EXPECT_TRUE(plain->isLoop());
    EXPECT_EQ(plain->getName(), "sound");
    // A refused file still yields a component, only without a file. The type is 1 here, and the
    // absolute path on the next line is dropped in the same way.
    EXPECT_EQ(made("pop.wav", 1)->getFile(), "");
    EXPECT_EQ(made("/etc/passwd", 0)->getFile(), "");
    // A table without fields gives a component without a file or a name.
    flatbuffers::FlatBufferBuilder builder;
    // A table finished without any field reads its strings and its file entry as null, so the
    // reader has to cope with each being absent.
    builder.Finish(flat::ComAudioOptionsBuilder(builder).Finish());
    ComAudio* bare = ComAudioReader::getInstance()->createAudioComponentWithFlatBuffers(
        asTable(flatbuffers::GetRoot<flat::ComAudioOptions>(builder.GetBufferPointer())));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->getFile(), "");
    EXPECT_EQ(bare->getName(), "");
}

TEST_F(AudioComponentTest, TheLoaderBuildsAudioNodes) {
    const std::vector<uint8_t> bytes = SceneXmlSerializer::convertDocument(R"(
        <GameFile><Content><Content><ObjectData Name="root" ctype="NodeObjectData"><Children>
          <A Name="sound" Loop="True" ctype="SimpleAudioObjectData">
            <Position X="3" Y="4"/><FileData Path="pop.wav"/>
            <Children><B Name="under-the-sound"/></Children>
          </A>
          <C Name="after"/>
        </Children></ObjectData></Content></Content></GameFile>)");
    // Stops here if the conversion failed; otherwise an empty scene file would be written and the
    // failure would only show up in the loader.
    ASSERT_FALSE(bytes.empty());
    tree.writeFile("res/sound.esb", std::string(bytes.begin(), bytes.end()));
    // The file was written under res, the resource folder, so the loader finds it by its bare
    // name.
    engine::Node* root = engine::SceneLoader::createNodeFromEsbFile("sound.esb");
    ASSERT_NE(root, nullptr);
    engine::Node* node = root->getChildByName("sound");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPosition(), engine::Vec2(3, 4));
    // An audio object is a full node: it takes a position and children of its own, and the sibling
    // after it is still read.
    EXPECT_NE(node->getChildByName("under-the-sound"), nullptr);
    EXPECT_NE(root->getChildByName("after"), nullptr);
    // Filed under the playable name, not the one the reader gave it.
    auto* c = dynamic_cast<ComAudio*>(node->getComponent(kPlayableExtensionName));
    ASSERT_NE(c, nullptr);
    // The loader renames the component to the name it is filed under, which replaces "sound", the
    // name from the scene file.
    EXPECT_EQ(c->getName(), "playable_extension");
    EXPECT_EQ(c->getFile(), "pop.wav");
    EXPECT_TRUE(c->isLoop());
    // It is filed once only: looking it up by the component's default name finds nothing.
    EXPECT_EQ(node->getComponent(ComAudio::kComponentName), nullptr);
}

} // namespace
} // namespace editor
