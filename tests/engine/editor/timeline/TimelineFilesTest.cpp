/*
 * Writes timeline records to scene bytes or JSON text in memory, loads them through the action
 * cache or the scene loader, and checks the tracks, frames and settings that come back. The cache
 * answers by name and ignores the data once a name is known, so load() pairs each scene with an
 * unused name. Because the cache outlives a test, the names are collected in the fixture and
 * removed afterwards. Clones group their tracks by tag, which matters wherever a test picks a
 * track by index.
 */
#include "engine/editor/timeline/TimelineActionCache.h"

#include "engine/actions/Tween.h"
#include "engine/editor/SceneLoader.h"

#include "tests/engine/editor/timeline/TimelineTestSupport.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

namespace editor {
namespace timeline {
namespace {

using namespace testing_timeline;
using editor_files::KeyFrame;
using editor_files::Track;

engine::Data dataOf(const std::vector<uint8_t>& bytes) {
    engine::Data data;
    data.copy(bytes.data(), ssize_t(bytes.size()));
    return data;
}

engine::Data dataOf(const std::string& text) {
    engine::Data data;
    data.copy(reinterpret_cast<const unsigned char*>(text.data()), ssize_t(text.size()));
    return data;
}

KeyFrame at(int index, float x = 0.0f, float y = 0.0f) {
    KeyFrame frame;
    frame.frameIndex = index;
    frame.pair = {x, y};
    return frame;
}

engine::Data sceneWith(const editor_files::TimelineAction& action) {
    editor_files::NodeRecord root;
    return dataOf(editor_files::writeSceneFile({}, &root, &action));
}

class TimelineFilesTest : public testing_editor::EditorFixture {
protected:
    // Removing a name that is not cached just returns false, so a test may list names that it has
    // removed itself or that never loaded. An entry left behind would answer a later test that
    // uses the same name, such as files0.esb.
    void TearDown() override {
        for (const std::string& name : names) {
            cache()->removeAction(name);
        }
        EditorFixture::TearDown();
    }
    static TimelineActionCache* cache() { return TimelineActionCache::getInstance(); }
    // A clone of the scene file's action under a fresh name.
    ActionTimeline* load(const editor_files::TimelineAction& action) {
        // The name is built before push_back grows the list, which gives files0.esb, then
        // files1.esb, and so on within one test.
        names.push_back("files" + std::to_string(names.size()) + ".esb");
        return cache()->createActionWithFlatBuffersFile(sceneWith(action), names.back());
    }
    std::vector<std::string> names;
};

TEST_F(TimelineFilesTest, OneReadPerFileNameWithDistinctClones) {
    editor_files::TimelineAction source;
    source.duration = 40;
    source.speed = 1.5f;
    source.tracks = {Track{"Position", 2, {at(0), at(10, 5.0f)}}};
    source.clips = {{"idle", 0, 10}};
    names.push_back("same.esb");
    ActionTimeline* first = cache()->createActionWithFlatBuffersFile(sceneWith(source), "same.esb");
    // Different data under the same name: both actions must still report the first scene's
    // duration of 40, not 99.
    editor_files::TimelineAction other;
    other.duration = 99;
    ActionTimeline* second = cache()->createActionWithFlatBuffersFile(sceneWith(other), "same.esb");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    for (ActionTimeline* action : {first, second}) {
        EXPECT_EQ(action->getDuration(), 40);
        EXPECT_FLOAT_EQ(action->getTimeSpeed(), 1.5f);
        ASSERT_EQ(action->getTimelines().size(), 1);
        EXPECT_EQ(action->getTimelines().at(0)->getFrames().size(), 2);
        EXPECT_TRUE(action->hasAnimationClip("idle"));
    }
    EXPECT_NE(first->getTimelines().at(0), second->getTimelines().at(0));
    EXPECT_TRUE(cache()->removeAction("same.esb"));
    EXPECT_FALSE(cache()->removeAction("same.esb"));
}

TEST_F(TimelineFilesTest, SpeedIsZeroWhenAbsentFromAScene) {
    editor_files::TimelineAction source;
    source.duration = 10;
    source.tracks = {Track{"Position", 1, {at(0), at(10, 10.0f)}}};
    ActionTimeline* action = load(source);
    ASSERT_NE(action, nullptr);
    // The scene leaves speed unset. The binary reader takes that as 0, where the JSON reader takes
    // 1, so the playing action stays on frame 0 however much time passes.
    EXPECT_FLOAT_EQ(action->getTimeSpeed(), 0.0f);
    engine::Node* root = taggedNode(1);
    root->runAction(action);
    action->playFromFrame(0);
    action->step(0.5f);
    EXPECT_EQ(action->getCurrentFrame(), 0);
    action->setTimeSpeed(1.0f);
    // Six steps of 1/60 s at speed 1 advance six frames. The track moves x from 0 to 10 over 10
    // frames, so frame 6 gives 6.
    for (int i = 0; i < 6; ++i) {
        action->step(1.0f / 60.0f);
    }
    EXPECT_EQ(action->getCurrentFrame(), 6);
    EXPECT_FLOAT_EQ(root->getPositionX(), 6.0f);
}

TEST_F(TimelineFilesTest, TracksAreSortedByPropertyThenGroupedByTagInClones) {
    editor_files::TimelineAction source;
    source.duration = 10;
    KeyFrame alpha = at(0);
    alpha.number = 128;
    // The track with an empty property would sort first, yet it is absent from both expected
    // lists: it is dropped. "Unknown" is kept as a track but yields no frame of the three kinds,
    // hence "none".
    source.tracks = {Track{"Scale", 3, {at(0, 1.0f, 1.0f)}}, Track{"Position", 2, {at(0)}},
                     Track{"Alpha", 3, {alpha}}, Track{"", 3, {at(0)}}, Track{"Unknown", 4, {at(0)}}};
    names.push_back("sorted.esb");
    ActionTimeline* cached = cache()->loadActionWithData(sceneWith(source), "sorted.esb");
    ASSERT_NE(cached, nullptr);
    auto frameKinds = [](ActionTimeline* action) {
        std::vector<std::string> kinds;
        for (Timeline* track : action->getTimelines()) {
            Frame* frame = track->getFrames().empty() ? nullptr : track->getFrames().at(0);
            kinds.push_back(dynamic_cast<AlphaFrame*>(frame)      ? "Alpha"
                            : dynamic_cast<PositionFrame*>(frame) ? "Position"
                            : dynamic_cast<ScaleFrame*>(frame)    ? "Scale"
                                                                  : "none");
        }
        return kinds;
    };
    EXPECT_EQ(frameKinds(cached), (std::vector<std::string>{"Alpha", "Position", "Scale", "none"}));
    // Empty data is enough here, because the name is already cached.
    ActionTimeline* clone = cache()->createActionWithFlatBuffersFile(engine::Data(), "sorted.esb");
    // Tag 2 comes first, then tag 3 with Alpha still before Scale, then tag 4.
    EXPECT_EQ(frameKinds(clone), (std::vector<std::string>{"Position", "Alpha", "Scale", "none"}));
}

TEST_F(TimelineFilesTest, EasingRecordsChooseTheCurveExceptForAlpha) {
    editor_files::Easing sine;
    sine.type = 3;
    sine.points = std::vector<editor_files::Pair>{{0.0f, 0.0f}};
    // No type is set here. The frame is then expected to report -1, with the four points as its
    // curve.
    editor_files::Easing custom;
    custom.points = std::vector<editor_files::Pair>{{0, 0}, {0.2f, 0.9f}, {0.6f, 1.0f}, {1, 1}};
    editor_files::Easing cleared;
    cleared.type = 2;
    cleared.points = std::vector<editor_files::Pair>{};

    KeyFrame eased = at(0);
    eased.easing = sine;
    KeyFrame alpha = at(0);
    alpha.easing = sine;
    alpha.number = 300;
    KeyFrame customFrame = at(0);
    customFrame.easing = custom;
    KeyFrame clearedFrame = at(0);
    clearedFrame.easing = cleared;
    editor_files::TimelineAction source;
    // The four tracks share tag 1, so the grouping done for clones leaves them in property order.
    source.tracks = {Track{"Position", 1, {eased}}, Track{"Alpha", 1, {alpha}},
                     Track{"RotationSkew", 1, {customFrame}}, Track{"ZOrder", 1, {clearedFrame}}};
    ActionTimeline* action = load(source);
    ASSERT_EQ(action->getTimelines().size(), 4);
    auto first = [&](int i) { return action->getTimelines().at(i)->getFrames().at(0); };
    // In property order: Alpha, Position, RotationSkew, ZOrder.
    EXPECT_EQ(first(0)->getTweenType(), 0);
    EXPECT_EQ(static_cast<AlphaFrame*>(first(0))->getAlpha(), 300 & 0xff);
    EXPECT_EQ(first(1)->getTweenType(), 3);
    EXPECT_EQ(first(1)->getEasingParams(), (std::vector<float>{0.0f, 0.0f}));
    EXPECT_EQ(first(2)->getTweenType(), -1);
    // Points are flattened into x, y pairs: four points give 8 floats, and index 3 is the second
    // point's y.
    EXPECT_EQ(first(2)->getEasingParams().size(), 8u);
    EXPECT_FLOAT_EQ(first(2)->getEasingParams()[3], 0.9f);
    EXPECT_EQ(first(3)->getTweenType(), 2);
    EXPECT_TRUE(first(3)->getEasingParams().empty());
}

TEST_F(TimelineFilesTest, KeyFrameValuesAreRead) {
    writePng("pic.png", 4, 4);
    writePlist("pics.plist", testing_editor::oneFrameSheet("frame.png", "pic.png", 0, 4));
    auto texture = [](const std::string& path, const std::string& plist, int type) {
        KeyFrame frame;
        frame.texture = {path, plist, type};
        return frame;
    };
    KeyFrame event;
    event.text = "";
    KeyFrame named;
    named.text = "boom";
    KeyFrame inner;
    inner.number = 1;
    inner.text = "walk";
    inner.singleFrame = 6;
    KeyFrame blend;
    blend.blend = std::make_pair(770, 1);
    KeyFrame color;
    // Only the last three values reach the frame's colour; the leading 9 is left out.
    color.color = {9, 10, 20, 30};
    KeyFrame hidden;
    hidden.flag = false;
    editor_files::TimelineAction source;
    source.tracks = {
        Track{"FileData", 1,
              {texture("pic.png", "", 0), texture("missing.png", "", 0), texture("frame.png", "pics.plist", 1),
               texture("frame.png", "nothere.plist", 1), texture("../pic.png", "", 0), texture("x", "", 7)}},
        Track{"FrameEvent", 1, {event, named}},
        Track{"ActionValue", 1, {inner}},
        Track{"BlendFunc", 1, {blend}},
        Track{"CColor", 1, {color}},
        Track{"VisibleForFrame", 1, {hidden}},
        Track{"AnchorPoint", 1, {at(0, 0.25f, 0.75f)}},
    };
    ActionTimeline* action = load(source);
    ASSERT_EQ(action->getTimelines().size(), 7);
    // The list is returned by value. Frame pointers taken from that copy stay usable because the
    // action's own tracks still hold the frames.
    auto track = [&](int i) { return action->getTimelines().at(i)->getFrames(); };
    // Property order: ActionValue, AnchorPoint, BlendFunc, CColor, FileData, FrameEvent, VisibleForFrame.
    auto* innerFrame = static_cast<InnerActionFrame*>(track(0).at(0));
    EXPECT_EQ(innerFrame->getInnerActionType(), 1);
    EXPECT_TRUE(innerFrame->getEnterWithName());
    EXPECT_EQ(innerFrame->getAnimationName(), "walk");
    EXPECT_EQ(innerFrame->getSingleFrameIndex(), 6);
    EXPECT_EQ(static_cast<AnchorPointFrame*>(track(1).at(0))->getAnchorPoint(), engine::Vec2(0.25f, 0.75f));
    EXPECT_EQ(static_cast<BlendFuncFrame*>(track(2).at(0))->getBlendFunc(), (engine::BlendFunc{770, 1}));
    EXPECT_EQ(static_cast<ColorFrame*>(track(3).at(0))->getColor(), engine::Color3B(10, 20, 30));
    std::vector<std::string> textures;
    for (Frame* frame : track(4)) {
        textures.push_back(static_cast<TextureFrame*>(frame)->getTextureName());
    }
    const std::string full = engine::FileUtils::getInstance()->fullPathForFilename("pic.png");
    // One entry per key frame, in order. A loose file becomes its full path, and a sheet frame
    // keeps its name. A missing file, a missing plist, a path with ".." and the type 7 each give
    // an empty name, but the frame itself is kept.
    EXPECT_EQ(textures, (std::vector<std::string>{full, "", "frame.png", "", "", ""}));
    EXPECT_EQ(static_cast<EventFrame*>(track(5).at(0))->getEvent(), "");
    EXPECT_EQ(static_cast<EventFrame*>(track(5).at(1))->getEvent(), "boom");
    EXPECT_FALSE(static_cast<VisibleFrame*>(track(6).at(0))->isVisible());
}

TEST_F(TimelineFilesTest, RecordsLackingWhatIsAlwaysWrittenAreSkipped) {
    // This frame is written with its index but without its value, so only its partner at frame 0
    // survives in each track below.
    KeyFrame missing = at(5);
    missing.writeValue = false;
    editor_files::TimelineAction source;
    source.duration = 12;
    for (const char* property : {"Position", "Scale", "CColor", "FileData", "FrameEvent", "Alpha",
                                 "VisibleForFrame", "ActionValue"}) {
        source.tracks.push_back(Track{property, 1, {at(0), missing}});
    }
    // A track without its frame list is dropped as a whole: nine tracks are written and eight
    // load.
    Track noFrames{"ZOrder", 1, {at(0)}};
    noFrames.writeFrames = false;
    source.tracks.push_back(noFrames);
    source.writeClips = false;
    ActionTimeline* action = load(source);
    ASSERT_NE(action, nullptr);
    ASSERT_EQ(action->getTimelines().size(), 8);
    for (Timeline* track : action->getTimelines()) {
        EXPECT_EQ(track->getFrames().size(), 1);
    }

    editor_files::TimelineAction noTracks;
    noTracks.duration = 7;
    noTracks.writeTracks = false;
    ActionTimeline* empty = load(noTracks);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getDuration(), 7);
    EXPECT_TRUE(empty->getTimelines().empty());

    editor_files::NodeRecord root;
    const auto bytes = editor_files::writeSceneFile({}, &root, nullptr);
    // readAction works on the bytes directly, with no name involved. Null is expected when the
    // scene has no action, when the file is cut to half its length, and when there is no input.
    EXPECT_EQ(TimelineActionCache::readAction(bytes.data(), bytes.size()), nullptr);
    std::vector<uint8_t> damaged = editor_files::writeSceneFile({}, &root, &source);
    damaged.resize(damaged.size() / 2);
    EXPECT_EQ(TimelineActionCache::readAction(damaged.data(), damaged.size()), nullptr);
    EXPECT_EQ(TimelineActionCache::readAction(nullptr, 0), nullptr);
}

TEST_F(TimelineFilesTest, JsonTimelinesHaveNoTracksAndRefuseBadText) {
    struct Case {
        const char* json;
        bool action;
        int duration;
        float speed;
    };
    // An absent duration reads as 0 and an absent speed as 1. Timelines yield no tracks, yet their
    // types are still checked: a number for frameType or tween, or an object in place of the list,
    // refuses the whole action. A missing action, cut-off text and empty text are refused too. In
    // refused rows, duration and speed are not compared.
    const Case cases[] = {
        {R"({"action":{"duration":30,"timelines":[{"frameType":"PositionFrame","actionTag":2,
            "frames":[{"frameIndex":0,"tween":true}]}]}})", true, 30, 1.0f},
        {R"({"action":{"duration":12,"speed":0.5}})", true, 12, 0.5f},
        {R"({"action":{}})", true, 0, 1.0f},
        {R"({"action":{"duration":"long"}})", false, 0, 0},
        {R"({"action":{"timelines":{}}})", false, 0, 0},
        {R"({"action":{"timelines":[{"frameType":3}]}})", false, 0, 0},
        {R"({"action":{"timelines":[{"frames":[{"tween":1}]}]}})", false, 0, 0},
        {R"({"nodeTree":{}})", false, 0, 0},
        {R"({"action":)", false, 0, 0},
        {"", false, 0, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A new name per row, so that no row can be answered by an action cached for an earlier
        // one.
        names.push_back("scene" + std::to_string(n++) + ".json");
        ActionTimeline* action = engine::SceneLoader::createTimeline(dataOf(std::string(c.json)), names.back());
        ASSERT_EQ(action != nullptr, c.action) << c.json;
        if (action) {
            EXPECT_EQ(action->getDuration(), c.duration);
            EXPECT_FLOAT_EQ(action->getTimeSpeed(), c.speed);
            EXPECT_TRUE(action->getTimelines().empty());
        }
    }
}

TEST_F(TimelineFilesTest, JsonTimelinesNestedAMillionLevelsAreRefusedWhole) {
    // The brackets balance, so the text is not refused for being cut short. A parser that called
    // itself once per level could run out of stack here; the loader is expected to return null
    // instead.
    const std::string text =
        R"({"action":{"timelines":)" + deepnesting::nested(deepnesting::kMillion, "[", "", "]") + "}}";
    names.push_back("deep.json");
    const std::string logged = deepnesting::logOf(
        [&] { EXPECT_EQ(engine::SceneLoader::createTimeline(dataOf(text), names.back()), nullptr); });
    EXPECT_TRUE(deepnesting::holdsRefusal(logged, "timeline", "deep.json"));
}

TEST_F(TimelineFilesTest, CreateTimelineFollowsTheSuffix) {
    editor_files::TimelineAction source;
    source.duration = 5;
    const engine::Data data = sceneWith(source);
    names.insert(names.end(), {"a.esb", "b.ExportJson"});
    EXPECT_NE(engine::SceneLoader::createTimeline(data, "a.esb"), nullptr);
    // The suffix is matched by case, and a name without one is refused, even though the same bytes
    // load as a.esb.
    EXPECT_EQ(engine::SceneLoader::createTimeline(data, "a.ESB"), nullptr);
    EXPECT_EQ(engine::SceneLoader::createTimeline(data, "a"), nullptr);
    ActionTimeline* json = engine::SceneLoader::createTimeline(dataOf(std::string(R"({"action":{"duration":3}})")),
                                                               "b.ExportJson");
    ASSERT_NE(json, nullptr);
    EXPECT_EQ(json->getDuration(), 3);
}

TEST_F(TimelineFilesTest, ProjectNodesRunTheirOwnActionPausedAtFrameZero) {
    editor_files::NodeRecord inner;
    inner.options.name = "innerRoot";
    editor_files::NodeRecord moving;
    moving.options.name = "moving";
    // The track below finds this node by action tag 8; the name serves only the lookup at the end
    // of the test.
    moving.options.actionTag = 8;
    inner.children = {moving};
    editor_files::TimelineAction innerAction;
    innerAction.duration = 20;
    // The embedded actions do not run at this speed: each embedding node supplies its own, 2 for
    // the first and, when unset, 0 for the second.
    innerAction.speed = 1.0f;
    innerAction.tracks = {Track{"Position", 8, {at(0, 3.0f, 0.0f), at(20, 23.0f, 0.0f)}}};
    const auto innerBytes = editor_files::writeSceneFile({}, &inner, &innerAction);
    // Written under res/, but referred to below as plain inner.esb.
    tree.writeFile("res/inner.esb", std::string(innerBytes.begin(), innerBytes.end()));
    names.insert(names.end(), {"inner.esb", "outer.esb"});

    editor_files::NodeRecord outer;
    editor_files::NodeRecord project;
    project.className = "ProjectNode";
    project.projectFile = "inner.esb";
    project.options.tag = 55;
    project.innerActionSpeed = 2.0f;
    editor_files::NodeRecord still = project;
    still.innerActionSpeed.reset();
    still.options.tag = 56;
    outer.children = {project, still};
    const std::string file = writeScene("outer.esb", {}, &outer);
    engine::Node* root = engine::SceneLoader::createNode(file);
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildren().size(), 2);
    for (auto [index, speed] : {std::pair<int, float>{0, 2.0f}, {1, 0.0f}}) {
        engine::Node* embedded = root->getChildren().at(index);
        // The action is found under the embedding node's own tag, 55 or 56.
        auto* action = dynamic_cast<ActionTimeline*>(embedded->getActionByTag(embedded->getTag()));
        ASSERT_NE(action, nullptr);
        EXPECT_FLOAT_EQ(action->getTimeSpeed(), speed);
        EXPECT_FALSE(action->isPlaying());
        EXPECT_EQ(action->getCurrentFrame(), 0);
        // Though not playing, the action has already applied its first key frame, so x is 3.
        EXPECT_FLOAT_EQ(embedded->getChildByName("moving")->getPositionX(), 3.0f);
    }
}

} // namespace
} // namespace timeline
} // namespace editor
