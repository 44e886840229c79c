/*
 * Runs the JSON reader over a folder of case files, where the first letter of a name gives the
 * verdict: y must be read, n must be refused, and i may go either way. What a y case yields is
 * also written out and read again, and both values have to agree. An n case may be accepted only
 * if it is listed with the rule that allows it. The closing checks make sure the folder really
 * held the cases.
 */
#include "game/base/Json.h"
#include "tests/support/JsonValueEqual.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The name has lost its ".json", so it matches the keys of the list of accepted refusals.
struct CaseFile {
    std::string name;
    std::string bytes;
};

// The cases that make_json_cases wrote at build time, by file name.
std::vector<CaseFile> loadCases() {
    std::vector<CaseFile> cases;
    DIR* dir = opendir(JSON_CASES_DIR);
    // A missing folder gives an empty list rather than an error here. The test then fails on the
    // kinds it did not see.
    if (dir == nullptr) {
        return cases;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        // Asking for more than five characters leaves out a bare ".json", so no case has an empty
        // name and its first letter can be read without a check.
        if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) {
            // Binary mode hands the reader the bytes exactly as stored, whatever they are.
            std::ifstream in(std::string(JSON_CASES_DIR) + "/" + name, std::ios::binary);
            std::ostringstream bytes;
            bytes << in.rdbuf();
            cases.push_back({name.substr(0, name.size() - 5), bytes.str()});
        }
    }
    closedir(dir);
    return cases;
}

// Cases a strict reader refuses that this reader accepts, each by a rule of its own.
const std::map<std::string, std::string>& acceptedRefusals() {
    // The text beside each name is the rule that lets it through, and it is printed when the case
    // is no longer accepted. By the first rule, for example, [1]x reads as [1].
    static const std::map<std::string, std::string> cases = {
        {"n_array_comma_after_close", "text after a complete value is ignored"},
        {"n_array_extra_close", "text after a complete value is ignored"},
        {"n_multidigit_number_then_00", "text after a complete value is ignored"},
        {"n_object_trailing_comment", "text after a complete value is ignored"},
        {"n_object_trailing_comment_open", "text after a complete value is ignored"},
        {"n_object_trailing_comment_slash_open", "text after a complete value is ignored"},
        {"n_object_trailing_comment_slash_open_incomplete", "text after a complete value is ignored"},
        {"n_object_with_trailing_garbage", "text after a complete value is ignored"},
        {"n_string_with_trailing_garbage", "text after a complete value is ignored"},
        {"n_structure_array_trailing_garbage", "text after a complete value is ignored"},
        {"n_structure_array_with_extra_array_close", "text after a complete value is ignored"},
        {"n_structure_close_unopened_array", "text after a complete value is ignored"},
        {"n_structure_double_array", "text after a complete value is ignored"},
        {"n_structure_number_with_trailing_garbage", "text after a complete value is ignored"},
        {"n_structure_object_followed_by_closing_object", "text after a complete value is ignored"},
        {"n_structure_object_with_trailing_garbage", "text after a complete value is ignored"},
        {"n_structure_trailing_#", "text after a complete value is ignored"},
        {"n_string_unescaped_ctrl_char", "raw control bytes other than line feed are copied"},
        {"n_string_unescaped_tab", "raw control bytes other than line feed are copied"},
        {"n_string_backslash_00", "an unknown escape gives a backslash"},
        {"n_string_escape_x", "an unknown escape gives a backslash"},
        {"n_string_escaped_ctrl_char_tab", "an unknown escape gives a backslash"},
        {"n_string_escaped_emoji", "an unknown escape gives a backslash"},
        {"n_string_invalid_backslash_esc", "an unknown escape gives a backslash"},
        {"n_string_invalid_utf8_after_escape", "an unknown escape gives a backslash"},
        {"n_string_unicode_CapitalU", "an unknown escape gives a backslash"},
        {"n_structure_whitespace_formfeed", "any whitespace that C's isspace accepts"},
        {"n_single_space", "an empty or all-whitespace document reads as a number"},
        {"n_structure_no_data", "an empty or all-whitespace document reads as a number"},
    };
    return cases;
}

// The end is passed as a pointer, so a zero byte inside the text does not cut it short. The result
// is stored only on success. Only the reader's own exception counts as a refusal, and any other
// leaves this function and fails the test.
bool accepts(const std::string& bytes, json::value* out = nullptr) {
    try {
        json::value v = json::parse(bytes.data(), bytes.data() + bytes.size());
        if (out != nullptr) {
            *out = v;
        }
        return true;
    } catch (const json::exception&) {
        return false;
    }
}

TEST(JsonConformance, ReaderFollowsThePublicSuiteOrItsOwnRules) {
    const std::vector<CaseFile> cases = loadCases();
    std::set<char> kinds;
    std::set<std::string> seenAccepted;
    for (const CaseFile& c : cases) {
        SCOPED_TRACE(c.name);
        const char kind = c.name[0];
        kinds.insert(kind);
        json::value first;
        const bool accepted = accepts(c.bytes, &first);
        if (kind == 'y') {
            // Stops the whole test at the first such case, because there would be no value to
            // write out.
            ASSERT_TRUE(accepted);
            const std::string written = json::serialize(first);
            // The values are compared and not the texts, since the writer is free to choose other
            // spacing or escapes than the case file.
            json::value second;
            ASSERT_TRUE(accepts(written, &second)) << written;
            EXPECT_TRUE(json_test::sameValue(first, second)) << written;
        } else if (kind == 'n') {
            // The list works both ways: an unlisted case that gets accepted fails, and so does a
            // listed one that gets refused. A change to the reader's rules therefore has to change
            // the list too.
            const auto rule = acceptedRefusals().find(c.name);
            if (rule == acceptedRefusals().end()) {
                EXPECT_FALSE(accepted);
            } else {
                EXPECT_TRUE(accepted) << "no longer accepted by: " << rule->second;
                seenAccepted.insert(c.name);
            }
        } else {
            // Either outcome is right; reaching here without a crash is the check.
            EXPECT_EQ(kind, 'i');
        }
    }
    // Without this an empty folder would pass, as the loop would have nothing to check.
    EXPECT_EQ(kinds, (std::set<char>{'i', 'n', 'y'})) << "cases missing from " JSON_CASES_DIR;
    // Only listed names enter the set, and each just once, so equal sizes mean that every listed
    // case was met and accepted.
    EXPECT_EQ(seenAccepted.size(), acceptedRefusals().size()) << "a listed case is missing from the suite";
}

} // namespace
