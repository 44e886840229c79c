// Writes the seed corpus of the property-list fuzzer: lists with every
// element kind, text that needs escaping, both root kinds, malformed and
// binary forms, and nesting at the limit and one past it.
//
// Usage: make_property_list_corpus <directory>

#include "engine/platform/PropertyList.h"
#include "fuzz/SeedFolder.h"

#include <string>

namespace {

std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// `levels` arrays, one inside the other, around a string.
std::string nested(int levels) {
    std::string text;
    // Each level opens an array and puts a string before the next one, so with levels = 2 the
    // outer array holds "level" and an inner array, which holds "level" and "leaf". With 0 only
    // the leaf string remains.
    for (int i = 0; i < levels; ++i)
        text += "<array><string>level</string>";
    text += "<string>leaf</string>";
    // Closes as many arrays as were opened, so depth is the only thing unusual about the list.
    for (int i = 0; i < levels; ++i)
        text += "</array>";
    return plist(text);
}

} // namespace

int main(int argc, char** argv) {
    const std::string folder = seeds::folderArgument(argc, argv);
    if (folder.empty()) return 2;
    // The binary entry gives its length, 11, as the 8 characters of bplist00 plus 3 raw bytes. The
    // two limit entries are computed from kMaxDepth and so follow it when it changes; they differ
    // by a single array.
    const seeds::Seeds list = {
        {"kinds.plist",
         plist(
             "<dict><key>int</key><integer>-7</integer><key>wide</key><integer>4294967297</integer>"
             "<key>real</key><real>0.1</real><key>huge</key><real>1e308</real><key>nan</key><real>nan</real>"
             "<key>yes</key><true/><key>no</key><false/><key>text</key><string>a &amp; b &lt;c&gt;</string>"
             "<key>date</key><date>2020-01-01T00:00:00Z</date><key>data</key><data>AAEC</data>"
             "<key>list</key><array><integer>1</integer><string>two</string><array/></array>"
             "<key>map</key><dict><key>deep</key><string>yes</string></dict><key>empty</key><dict/></dict>")},
        {"escapes.plist",
         plist("<dict><key> lead</key><string>&#32; \n</string><key>cr</key><string>a&#13;b</string>"
               "<key>cdata</key><string><![CDATA[<raw>&]]></string><key>utf8</key><string>\xC3\xBC</string>"
               "<!-- a comment "
               "--><key>same</key><integer>1</integer><key>same</key><integer>2</integer></dict>")},
        {"array-root.plist", plist("<array><real>-0</real><real>inf</real><string></string></array>")},
        {"bare-root.plist", "<dict><key>a</key><integer> 5 </integer></dict>"},
        {"truncated.plist", plist("<dict><key>a</key><integer>1</integer>")},
        {"binary.plist", std::string("bplist00\xd1\x01\x02", 11)},
        {"at-limit.plist", nested(engine::PropertyList::kMaxDepth)},
        {"containers-past-limit.plist", nested(engine::PropertyList::kMaxDepth + 1)},
    };
    seeds::Seeds all = list;
    // Unlike the lists from nested, these hold nothing but arrays and carry no XML declaration.
    seeds::addPastLimitSeeds(&all, "arrays", ".plist", "<plist version=\"1.0\">", "<array>", "", "</array>",
                             "</plist>");
    // Nothing is written before this call; a failure in it gives exit code 1.
    return seeds::writeAll(folder, all) ? 0 : 1;
}
