// Writes the armature data fuzzer's seeds: our character in its XML, json and
// binary forms (stored and compressed), each after the byte that chooses its
// decoder, and a few small documents of each form.

#include "fuzz/SeedFolder.h"
#include "tools/armature/ArmatureWriter.h"
#include "tools/editor_files/EditorFileWriter.h"

#include <string>

namespace {

// The form goes in as a raw byte, not a digit: chosen(1, "{}") gives the three bytes 01 7B 7D. The
// count-and-character constructor also keeps form 0, which becomes a leading NUL.
std::string chosen(char form, const std::string& body) {
    return std::string(1, form) + body;
}

// Copies by range, so NUL bytes inside the binary forms survive; building from a C string would
// stop at the first one.
std::string bytes(const std::vector<uint8_t>& data) {
    return std::string(data.begin(), data.end());
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) {
        return 2;
    }
    // Serves twice, as small.json and as the source of small.esb, so an edit here changes both
    // seeds. The two frames' dr values, 2 and 1, add up to the movement's dr of 3.
    const std::string smallJson =
        R"({"armature_data":[{"name":"A","version":0.2,"bone_data":[{"name":"b","display_data":[{"displayType":2,"plist":"p.plist"}]}]}],
            "animation_data":[{"name":"A","mov_data":[{"name":"m","dr":3,"mov_bone_data":[{"name":"b","frame_data":[
              {"dr":2,"kX":3,"twEP":[1,2]},{"dr":1,"kX":-3}]}]}]}],
            "texture_data":[{"name":"t","contour_data":[{"vertex":[{"x":1,"y":2}]}]}]})";
    // Bone c names p as its parent, and p is listed first. Unlike the JSON, mov has no dr here;
    // the frames of c carry 1 and 3.
    const std::string smallXml = R"(<s version="1.5"><armatures><armature name="A"><b name="p"/><b name="c" parent="p"/>
        </armature></armatures><animations><animation name="A"><mov name="m" twE="2"><b name="p"><f dr="2" x="3"/></b>
        <b name="c" dl="0.5"><f dr="1" kX="90"><colorTransform aM="50"/></f><f dr="3"/></b></mov></animation></animations>
        <TextureAtlas><SubTexture name="t" pX="1" pY="2" width="4" height="8"><con><con_vt x="1" y="1"/></con>
        </SubTexture></TextureAtlas></s>)";
    seeds::Seeds out;
    out.emplace_back("pip.xml", chosen(0, armature_files::characterXml()));
    out.emplace_back("pip.json", chosen(1, armature_files::characterJson(false)));
    out.emplace_back("pip.esb", chosen(2, bytes(armature_files::characterBinary(false))));
    out.emplace_back("pip-compressed.esb", chosen(2, bytes(armature_files::characterBinary(false, true))));
    out.emplace_back("small.xml", chosen(0, smallXml));
    out.emplace_back("small.json", chosen(1, smallJson));
    out.emplace_back("small.esb", chosen(2, bytes(editor_files::binaryJsonFromText(smallJson, false))));
    // Nested past the engine's limit, in each form.
    for (const auto& depth : seeds::pastLimitDepths()) {
        // The nested brackets stand where the list of bones belongs, three levels down: root
        // object, armature_data array, armature object. The closing "}]}" ends those three.
        const std::string json = R"({"armature_data":[{"name":"A","bone_data":)" +
                                 seeds::nested(depth.second, "[", "", "]") + "}]}";
        out.emplace_back("deep-" + depth.first + ".json", chosen(1, json));
        out.emplace_back("deep-" + depth.first + ".esb",
                         chosen(2, bytes(editor_files::binaryJsonFromText(json, false))));
        // Here the nesting is made of bone elements inside one armature, again three levels below
        // the top.
        out.emplace_back("deep-" + depth.first + ".xml",
                         chosen(0, "<s><armatures><armature name=\"A\">" +
                                       seeds::nested(depth.second, "<b name=\"b\">", "", "</b>") +
                                       "</armature></armatures></s>"));
    }
    return seeds::writeAll(folder, out) ? 0 : 1;
}
