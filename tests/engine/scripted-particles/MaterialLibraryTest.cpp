// Material scripts read from a folder into the process-wide library: name
// order, the property tables, and folders outside the resource folder.

#include "engine/platform/FileUtils.h"
#include "engine/scripted-particles/PSMaterial.h"
#include "tests/engine/scripted-particles/ScriptTestFiles.h"

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <unistd.h>

namespace engine {
namespace {

// Materials live for the process: every test names its own after its folder.
class MaterialLibraryTest : public ::testing::Test {
protected:
    // The library reads folders only below the resource folder, so the root must point at this
    // test's own folder before anything is loaded.
    void SetUp() override { FileUtils::setResourceRootPath(folder.path); }
    // The root path is shared by the whole process and would otherwise still point at this folder
    // in the next test.
    void TearDown() override { FileUtils::setResourceRootPath(""); }

    // Appends what follows the last hyphen of the folder path, so "shared" in a folder ending in
    // "-ab12" becomes "shared_ab12". Without a hyphen the search result wraps round to zero and
    // the whole path is appended.
    std::string named(const std::string& name) const {
        return name + "_" + folder.path.substr(folder.path.find_last_of('-') + 1);
    }
    PSMaterial* get(const std::string& name) const {
        return PSMaterialLibrary::getInstance()->getMaterial(named(name));
    }
    // A material of one pass inside one technique.
    std::string material(const std::string& name, const std::string& pass) const {
        // The pass text stands on lines of its own, so a property at its end is not joined to the
        // closing brace and several properties can be given with line breaks.
        return "material " + named(name) + "\n{\n  technique\n  {\n    pass\n    {\n" + pass +
               "\n    }\n  }\n}\n";
    }

    // The test framework builds a new fixture for each test, so each has a folder of its own, and
    // it exists before SetUp reads its path.
    pstest::ScriptFolder folder;
};

TEST_F(MaterialLibraryTest, TheFirstFileInNameOrderKeepsAName) {
    // The file b is written first but a must win, which shows that names and not creation order
    // decide. The two also place their braces differently, on one line and on separate lines.
    folder.write("materials/b.material", material("shared", "texture_unit { texture from_b.png }"));
    folder.write("materials/a.material", material("shared", "texture_unit\n{\ntexture from_a.png\n}"));
    folder.write("materials/deeper/C.MATERIAL", material("capital", ""));
    folder.write("materials/notes.txt", material("text", ""));
    PSMaterialLibrary::getInstance()->loadMaterialsFromSearchPath(folder.path + "/materials");

    ASSERT_NE(get("shared"), nullptr);
    EXPECT_EQ(get("shared")->textureFile, "from_a.png");
    EXPECT_EQ(get("shared")->fileName, folder.path + "/materials/a.material");
    EXPECT_NE(get("capital"), nullptr) << "the extension is compared in lower case";
    EXPECT_EQ(get("text"), nullptr);
}

TEST_F(MaterialLibraryTest, PassPropertiesSetTheRecord) {
    struct Case {
        // The lambdas in the table capture nothing, which is what lets them convert to this plain
        // function pointer.
        const char* pass;
        void (*check)(const PSMaterial*);
    };
    // A colour other than specular needs its four values: three values for ambient leave it white.
    // Rows that set a property twice show that the later line really writes its value and is not
    // just leaving a default in place.
    const Case cases[] = {
        {"ambient 0.5 0.5 0.5", [](const PSMaterial* m) { EXPECT_EQ(m->ambientColour, Vec4(1, 1, 1, 1)); }},
        {"ambient 0.1 0.2 0.3 0.4",
         [](const PSMaterial* m) { EXPECT_EQ(m->ambientColour, Vec4(0.1f, 0.2f, 0.3f, 0.4f)); }},
        {"diffuse 0 0 1 1", [](const PSMaterial* m) { EXPECT_EQ(m->diffuseColour, Vec4(0, 0, 1, 1)); }},
        {"emissive 1 0 0 1", [](const PSMaterial* m) { EXPECT_EQ(m->emissiveColour, Vec4(1, 0, 0, 1)); }},
        {"specular 1 2 3 4 5",
         [](const PSMaterial* m) {
             // The first four numbers are the colour and the fifth is the shininess.
             EXPECT_EQ(m->specularColour, Vec4(1, 2, 3, 4));
             EXPECT_EQ(m->shininess, 5.0f);
         }},
        {"specular 1 2 3",
         [](const PSMaterial* m) {
             // Unlike ambient, a short specular line is accepted, and its missing alpha and
             // shininess become zero.
             EXPECT_EQ(m->specularColour, Vec4(1, 2, 3, 0));
             EXPECT_EQ(m->shininess, 0.0f);
         }},
        {"specular 1 x 3 4 5 6",
         [](const PSMaterial* m) {
             // A word that is not a number counts as zero but keeps its place, so 3, 4 and 5 do
             // not move up; the sixth value is dropped.
             EXPECT_EQ(m->specularColour, Vec4(1, 0, 3, 4));
             EXPECT_EQ(m->shininess, 5.0f);
         }},
        {"scene_blend alpha_blend",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA}));
         }},
        {"scene_blend add",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_ONE, GL_ONE}));
         }},
        {"scene_blend colour_blend",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR}));
         }},
        {"scene_blend modulate",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_DST_COLOR, GL_ZERO}));
         }},
        {"scene_blend add\nscene_blend replace",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_ONE, GL_ZERO}));
         }},
        {"scene_blend src_colour one",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_SRC_COLOR, GL_ONE}));
         }},
        {"scene_blend add\nscene_blend one zero",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_ONE, GL_ZERO}));
         }},
        {"scene_blend dest_colour dest_colour",
         [](const PSMaterial* m) {
             EXPECT_EQ(m->blendFunc, (BlendFunc{GL_DST_COLOR, GL_DST_COLOR}));
         }},
        {"lighting off", [](const PSMaterial* m) { EXPECT_FALSE(m->lightingEnabled); }},
        {"lighting off\nlighting yes", [](const PSMaterial* m) { EXPECT_FALSE(m->lightingEnabled); }},
        {"depth_check off\ndepth_write off",
         [](const PSMaterial* m) {
             EXPECT_FALSE(m->depthTest);
             EXPECT_FALSE(m->depthWrite);
         }},
        {"texture_unit {\ntex_address_mode repeat\n}",
         [](const PSMaterial* m) { EXPECT_EQ(m->wrapMode, static_cast<uint32_t>(GL_REPEAT)); }},
        {"texture_unit {\ntex_address_mode mirror\n}",
         [](const PSMaterial* m) { EXPECT_EQ(m->wrapMode, 0x8370u); }},
        {"texture_unit {\ntex_address_mode wrap\n}",
         [](const PSMaterial* m) { EXPECT_EQ(m->wrapMode, static_cast<uint32_t>(GL_CLAMP_TO_EDGE)); }},
        {"texture_unit {\ntexture a.png b.png\n}",
         [](const PSMaterial* m) { EXPECT_EQ(m->textureFile, "a.png"); }},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pass);
        // Numbered names keep the rows apart, since a repeated name would return the record of an
        // earlier row.
        const std::string name = "pass" + std::to_string(index++);
        ASSERT_TRUE(PSMaterialLibrary::getInstance()->loadMaterials(
            folder.write(name + ".material", material(name, c.pass))));
        // The check reads through the pointer, so a missing material has to end the test here.
        ASSERT_NE(get(name), nullptr);
        c.check(get(name));
    }
}

// A material whose only pass is misplaced is still registered, with its defaults untouched.
// Several techniques do not get records of their own: they write to one record in file order.
TEST_F(MaterialLibraryTest, BlocksOutsideTheirPlaceAreIgnoredAndTechniquesShareTheRecord) {
    const std::string text = "material " + named("outside") +
                             " {\n pass {\n  lighting off\n }\n}\n"
                             "material " +
                             named("two") +
                             " {\n technique {\n  pass {\n   diffuse 1 0 0 1\n   lighting off\n  }\n }\n"
                             " technique second {\n  pass {\n   diffuse 0 1 0 1\n  }\n }\n}\n";
    ASSERT_TRUE(PSMaterialLibrary::getInstance()->loadMaterials(folder.write("blocks.material", text)));
    ASSERT_NE(get("outside"), nullptr);
    EXPECT_TRUE(get("outside")->lightingEnabled) << "a pass outside a technique is ignored";
    ASSERT_NE(get("two"), nullptr);
    EXPECT_EQ(get("two")->diffuseColour, Vec4(0, 1, 0, 1)) << "the second technique writes last";
    // The second technique says nothing about lighting, so the value from the first one remains.
    EXPECT_FALSE(get("two")->lightingEnabled);
}

// Loading a known file again reports success and keeps the same record, so pointers handed out
// earlier still match. A file with nothing but a comment fails just as a missing one does.
TEST_F(MaterialLibraryTest, AFileIsTranslatedOnlyTheFirstTimeAndEmptyFilesFail) {
    const std::string file = folder.write("once.material", material("once", "diffuse 0 0 0 1"));
    EXPECT_TRUE(PSMaterialLibrary::getInstance()->loadMaterials(file));
    PSMaterial* first = get("once");
    EXPECT_TRUE(PSMaterialLibrary::getInstance()->loadMaterials(file));
    EXPECT_EQ(get("once"), first);
    EXPECT_FALSE(
        PSMaterialLibrary::getInstance()->loadMaterials(folder.write("empty.material", "// none\n")));
    EXPECT_FALSE(PSMaterialLibrary::getInstance()->loadMaterials(folder.path + "/missing.material"));
}

TEST_F(MaterialLibraryTest, FoldersOutsideTheResourceFolderAndLinksAreNotRead) {
    // The resource root stays at the fixture's folder, so this second folder lies outside it. Its
    // material still carries the fixture's suffix, which is why the usual lookup would find it.
    pstest::ScriptFolder elsewhere;
    elsewhere.write("materials/far.material", material("far", ""));
    PSMaterialLibrary::getInstance()->loadMaterialsFromSearchPath(elsewhere.path + "/materials");
    EXPECT_EQ(get("far"), nullptr) << "outside the resource folder";

    folder.write("materials/near.material", material("near", ""));
    // The link must really exist, or the last expectation would pass without testing anything.
    ASSERT_EQ(::symlink((elsewhere.path + "/materials").c_str(), (folder.path + "/materials/link").c_str()),
              0);
    // The path goes up and down again but ends inside the resource folder, so it is accepted.
    // Finding the near material proves that the walk ran and passed the link by.
    PSMaterialLibrary::getInstance()->loadMaterialsFromSearchPath(folder.path + "/materials/../materials");
    EXPECT_NE(get("near"), nullptr);
    EXPECT_EQ(get("far"), nullptr) << "a link is not followed";
}

TEST_F(MaterialLibraryTest, AWalkStopsBelowItsDepthLimit) {
    std::string deep = "materials";
    // The loop includes the limit itself, so the file ends up one folder deeper than the limit: a
    // limit of 3 would give four nested folders.
    for (int level = 0; level <= PSMaterialLibrary::kMaxFolderDepth; ++level) {
        deep += "/d";
    }
    folder.write(deep + "/deep.material", material("deep", ""));
    // This file sits in the first folder of the same branch, so finding it shows that the walk
    // entered the branch and stopped further down.
    folder.write("materials/d/shallow.material", material("shallow", ""));
    PSMaterialLibrary::getInstance()->loadMaterialsFromSearchPath(folder.path + "/materials");
    EXPECT_NE(get("shallow"), nullptr);
    EXPECT_EQ(get("deep"), nullptr);
}

} // namespace
} // namespace engine
