/*
 * Checks how the particle script compiler turns a script file into a tree of object, property and
 * atom nodes. Each test writes its script into a temporary folder, compiles it through the
 * compiler singleton and walks the returned list with the three cast helpers below. The compiler
 * keeps its results by file path across calls and hands back pointers to its own nodes, so the
 * tests leave those undeleted and give different scripts different paths. The out flag tells
 * whether the call did a fresh compile or was served from the cache.
 */
#include "engine/scripted-particles/PSScriptCompiler.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"
#include "tests/support/DeepNesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

namespace engine {
namespace {

// The node's type tag decides the cast, and the node must not be null. EXPECT_EQ records a
// mismatch without leaving the function, so call this where the script's shape already implies an
// object.
const PSObjectAbstractNode* asObject(const PSAbstractNode* node) {
    EXPECT_EQ(node->type, PSAbstractNodeType::OBJECT);
    return static_cast<const PSObjectAbstractNode*>(node);
}

const PSPropertyAbstractNode* asProperty(const PSAbstractNode* node) {
    EXPECT_EQ(node->type, PSAbstractNodeType::PROPERTY);
    return static_cast<const PSPropertyAbstractNode*>(node);
}

// Returns a copy of the text, so the result stays valid apart from the node's lifetime.
std::string atomValue(const PSAbstractNode* node) {
    EXPECT_EQ(node->type, PSAbstractNodeType::ATOM);
    return static_cast<const PSAtomAbstractNode*>(node)->value;
}

TEST(ScriptCompilerTest, ASecondCompileComesFromTheCacheWithoutReading) {
    pstest::ScriptFolder folder;
    const std::string file = folder.write("once.pss", "system once {\n}\n");
    bool first = false;
    const PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(file, first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_TRUE(first);

    // With the file gone from disk, a second read could not succeed, so the same list pointer can
    // only come from the cache. The flag was true before this call, so the false below shows that
    // compile writes it on a cache hit too.
    std::remove(file.c_str());
    const PSAbstractNodeList* again = PSScriptCompiler::getInstance()->compile(file, first);
    EXPECT_EQ(again, nodes);
    EXPECT_FALSE(first);
}

TEST(ScriptCompilerTest, AMissingFileIsReadAgainByTheNextCompile) {
    pstest::ScriptFolder folder;
    // Only the path is built here; the file is left unwritten so that the first compile fails. The
    // flag still comes back true, since nothing was cached for the path.
    const std::string file = folder.path + "/later.pss";
    bool first = false;
    EXPECT_EQ(PSScriptCompiler::getInstance()->compile(file, first), nullptr);
    EXPECT_TRUE(first);

    // The same path now has a file. Had the failure been cached, this compile would return null
    // again with the flag false.
    folder.write("later.pss", "system later {\n}\n");
    const PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(file, first);
    ASSERT_NE(nodes, nullptr);
    EXPECT_TRUE(first);
    EXPECT_EQ(asObject(nodes->at(0))->name, "later");
}

TEST(ScriptCompilerTest, CommentsOnlyAndTooDeepScriptsCompileToNothing) {
    pstest::ScriptFolder folder;
    // Just past the limit (the parser's test feeds a million levels).
    std::string deep;
    // The bound is inclusive, so the loop opens kMaxNesting + 1 blocks: with a limit of 3 it would
    // write four. The blocks stay unclosed, as the depth alone is what matters here.
    for (int i = 0; i <= kMaxNesting; ++i) {
        deep += "a {\n";
    }
    const std::string texts[] = {"// nothing\n\n/* at all */\n", deep};
    for (const std::string& text : texts) {
        // The counter gives each text its own path, empty0.pss and then empty1.pss, so neither
        // compile can be answered by what is held for the other.
        static int index = 0;
        const std::string file = folder.write("empty" + std::to_string(index++) + ".pss", text);
        bool first = false;
        const std::string logged = deepnesting::logOf(
            [&] { EXPECT_EQ(PSScriptCompiler::getInstance()->compile(file, first), nullptr); });
        EXPECT_TRUE(first);
        // A brace marks the deep text, which must log a refusal naming its file. The script of
        // comments also yields null, but nothing is asked of its log.
        if (text.find('{') != std::string::npos) {
            EXPECT_TRUE(deepnesting::holdsRefusal(logged, "particle script", file));
        }
    }
}

TEST(ScriptCompilerTest, ObjectsPropertiesAndAtomsFollowTheStatementShapes) {
    pstest::ScriptFolder folder;
    const std::string file = folder.write("shapes.pss", "system fire {\n"
                                                        "  technique {\n"
                                                        "    emitter Box flame extra {\n"
                                                        "      velocity 1 2 3\n"
                                                        "      lonely\n"
                                                        "      base a : b c\n"
                                                        "    }\n"
                                                        "  }\n"
                                                        "  emitter Point : parent {\n"
                                                        "  }\n"
                                                        "  renderer \"quoted\" {\n"
                                                        "  }\n"
                                                        "}\n"
                                                        "set $v 2\n"
                                                        "import \"x\" from \"y\"\n");
    bool first = false;
    const PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(file, first);
    ASSERT_NE(nodes, nullptr);
    // The three top-level statements are system, set and import. Line breaks between them leave no
    // nodes behind.
    ASSERT_EQ(nodes->size(), 3u);

    const PSObjectAbstractNode* system = asObject(nodes->at(0));
    EXPECT_EQ(system->cls, "system");
    EXPECT_EQ(system->name, "fire");
    EXPECT_EQ(system->getValue(), "system");
    EXPECT_EQ(system->file, file);
    EXPECT_EQ(system->line, 1u);
    EXPECT_EQ(system->parent, nullptr);
    EXPECT_FALSE(system->abstract);
    EXPECT_TRUE(system->values.empty());
    ASSERT_EQ(system->children.size(), 3u);

    const PSObjectAbstractNode* technique = asObject(system->children[0]);
    EXPECT_EQ(technique->cls, "technique");
    // The block has no word between its class and the brace, so the name is empty and the brace is
    // not taken for one.
    EXPECT_EQ(technique->name, "");
    EXPECT_EQ(technique->parent, system);

    const PSObjectAbstractNode* emitter = asObject(technique->children.at(0));
    EXPECT_EQ(emitter->cls, "emitter");
    EXPECT_EQ(emitter->name, "Box");
    // Of the words after the class, the first becomes the name and the rest become atoms in order:
    // Box is the name, flame and extra are the values.
    ASSERT_EQ(emitter->values.size(), 2u);
    EXPECT_EQ(atomValue(emitter->values[0]), "flame");
    EXPECT_EQ(atomValue(emitter->values[1]), "extra");
    EXPECT_EQ(emitter->values[0]->parent, emitter);
    ASSERT_EQ(emitter->children.size(), 3u);

    const PSPropertyAbstractNode* velocity = asProperty(emitter->children[0]);
    EXPECT_EQ(velocity->name, "velocity");
    EXPECT_EQ(velocity->line, 4u);
    ASSERT_EQ(velocity->values.size(), 3u);
    EXPECT_EQ(atomValue(velocity->values[2]), "3");
    EXPECT_EQ(velocity->values[2]->parent, velocity);

    EXPECT_EQ(atomValue(emitter->children[1]), "lonely") << "a one-word statement is an atom";

    // Inside a property a colon opens a nested property that takes the items after it. For "base a
    // : b c" the values are the atom a and the property ":", which in turn holds b and c.
    const PSPropertyAbstractNode* base = asProperty(emitter->children[2]);
    ASSERT_EQ(base->values.size(), 2u);
    EXPECT_EQ(atomValue(base->values[0]), "a");
    const PSPropertyAbstractNode* colon = asProperty(base->values[1]);
    EXPECT_EQ(colon->name, ":");
    ASSERT_EQ(colon->values.size(), 2u);
    EXPECT_EQ(atomValue(colon->values[0]), "b");
    EXPECT_EQ(atomValue(colon->values[1]), "c");

    // In an object's header the colon is handled differently from the property above: it stays a
    // plain atom, with nothing nested under it.
    const PSObjectAbstractNode* derived = asObject(system->children[1]);
    EXPECT_EQ(derived->name, "Point");
    ASSERT_EQ(derived->values.size(), 1u);
    EXPECT_EQ(atomValue(derived->values[0]), ":") << "the base after a colon is not carried";

    const PSObjectAbstractNode* renderer = asObject(system->children[2]);
    EXPECT_EQ(renderer->name, "") << "a quoted first item is no name";
    ASSERT_EQ(renderer->values.size(), 1u);
    // The quotes are stripped from the atom, so the value alone no longer shows that the item was
    // quoted.
    EXPECT_EQ(atomValue(renderer->values[0]), "quoted");

    const PSPropertyAbstractNode* set = asProperty(nodes->at(1));
    EXPECT_EQ(set->name, "set");
    ASSERT_EQ(set->values.size(), 2u);
    // The dollar sign stays in the value; the compiler leaves the variable unreplaced.
    EXPECT_EQ(atomValue(set->values[0]), "$v");
    EXPECT_EQ(atomValue(set->values[1]), "2");

    const PSPropertyAbstractNode* import = asProperty(nodes->at(2));
    EXPECT_EQ(import->name, "import");
    // Three items follow the word import, yet two values remain.
    ASSERT_EQ(import->values.size(), 2u);
    EXPECT_EQ(atomValue(import->values[0]), "x");
}

TEST(ScriptCompilerTest, ACloneIsDeepAndKeepsTheObjectContext) {
    pstest::ScriptFolder folder;
    const std::string file = folder.write("clone.pss", "system s {\n  rate 5 6\n  technique t {\n  }\n}\n");
    bool first = false;
    const PSAbstractNodeList* nodes = PSScriptCompiler::getInstance()->compile(file, first);
    ASSERT_NE(nodes, nullptr);
    // The compiler returns its cached nodes as const; the cast lets the test set a context on the
    // source node before cloning it.
    auto* source = const_cast<PSObjectAbstractNode*>(asObject(nodes->at(0)));
    int marker = 0;
    source->context = &marker;

    // The caller owns the clone, while the source stays with the compiler's cache.
    std::unique_ptr<PSAbstractNode> copy(source->clone());
    const PSObjectAbstractNode* object = asObject(copy.get());
    EXPECT_EQ(object->context, &marker);
    EXPECT_EQ(object->parent, source->parent);
    EXPECT_EQ(object->name, "s");
    ASSERT_EQ(object->children.size(), 2u);
    // Different child pointers show a deep copy, and the child's parent must be the new object, or
    // it would point back into the cached tree.
    EXPECT_NE(object->children[0], source->children[0]);
    EXPECT_EQ(object->children[0]->parent, object);
    const PSPropertyAbstractNode* rate = asProperty(object->children[0]);
    // The marker was set on the object alone, so its child must not pick it up.
    EXPECT_EQ(rate->context, nullptr);
    ASSERT_EQ(rate->values.size(), 2u);
    EXPECT_EQ(rate->values[1]->parent, rate);
    EXPECT_EQ(atomValue(rate->values[1]), "6");
    // The source node outlives this test in the cache, while marker is a local variable; clearing
    // the pointer keeps the cached node from holding a dead address.
    source->context = nullptr;
}

} // namespace
} // namespace engine
