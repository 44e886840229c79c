// Writes the cases of the widely used public JSON parsing test suite, one
// file per case, into the folder given as the argument. Each case's bytes
// live in the table below; nothing is copied from elsewhere. Names follow the
// suite: y_ must be accepted, n_ must be refused, i_ may go either way.
// Usage: make_json_cases OUTPUT_DIR
// The JSON tests read the folder; the JSON fuzzer takes it as its seed corpus.

#include "engine/foundation/NestingLimit.h"
#include "tools/ToolArguments.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <vector>

using namespace std::literals;

namespace {

// Turns a fixed table and a few computed strings into files on disk, one name and byte sequence at
// a time. Short cases are name and byte pairs pointing at string literals, so they own nothing and
// need no cleanup; long ones are built as owned strings when main asks for them. Main checks the
// command line, makes the folder, then passes both groups through the same write helper, the table
// first. The first failure ends the run with a non-zero status, and files written before it stay
// in the folder. No JSON is parsed here: the expected verdict travels in the file name.
struct Case {
    // Becomes the file name once main puts the folder before it and ".json" after it, so it must
    // hold no slash and must be unique across this table and generatedCases(). A repeated name
    // would raise no error: the later case would simply replace the earlier one's file. The prefix
    // is the sole record of the expected result, so changing it changes what the case claims.
    const char* name;
    std::string_view bytes;
};

// clang-format off
const Case kCases[] = {
    // Accepted.
    {"y_array_arraysWithSpaces", "[[]   ]"sv},
    {"y_array_empty-string", R"([""])"sv},
    {"y_array_empty", "[]"sv},
    {"y_array_ending_with_newline", R"(["a"])"sv},
    {"y_array_false", "[false]"sv},
    {"y_array_heterogeneous", R"([null, 1, "1", {}])"sv},
    {"y_array_null", "[null]"sv},
    {"y_array_with_1_and_newline", "[1\n]"sv},
    {"y_array_with_leading_space", " [1]"sv},
    {"y_array_with_several_null", "[1,null,null,null,2]"sv},
    {"y_array_with_trailing_space", "[2] "sv},
    {"y_number", "[123e65]"sv},
    {"y_number_0e+1", "[0e+1]"sv},
    {"y_number_0e1", "[0e1]"sv},
    {"y_number_after_space", "[ 4]"sv},
    {"y_number_double_close_to_zero",
     "[-0.000000000000000000000000000000000000000000000000000000000000000000000000000001]"sv},
    {"y_number_int_with_exp", "[20e1]"sv},
    {"y_number_minus_zero", "[-0]"sv},
    {"y_number_negative_int", "[-123]"sv},
    {"y_number_negative_one", "[-1]"sv},
    {"y_number_negative_zero", "[-0]"sv},
    {"y_number_real_capital_e", "[1E22]"sv},
    {"y_number_real_capital_e_neg_exp", "[1E-2]"sv},
    {"y_number_real_capital_e_pos_exp", "[1E+2]"sv},
    {"y_number_real_exponent", "[123e45]"sv},
    {"y_number_real_fraction_exponent", "[123.456e78]"sv},
    {"y_number_real_neg_exp", "[1e-2]"sv},
    {"y_number_real_pos_exponent", "[1e+2]"sv},
    {"y_number_simple_int", "[123]"sv},
    {"y_number_simple_real", "[123.456789]"sv},
    {"y_object", R"({"asd":"sdf", "dfg":"fgh"})"sv},
    {"y_object_basic", R"({"asd":"sdf"})"sv},
    {"y_object_duplicated_key", R"({"a":"b","a":"c"})"sv},
    {"y_object_duplicated_key_and_value", R"({"a":"b","a":"b"})"sv},
    {"y_object_empty", "{}"sv},
    {"y_object_empty_key", R"({"":0})"sv},
    {"y_object_escaped_null_in_key", R"({"foo\u0000bar": 42})"sv},
    {"y_object_extreme_numbers", R"({ "min": -1.0e+28, "max": 1.0e+28 })"sv},
    {"y_object_long_strings",
     R"({"x":[{"id": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"}], "id": "xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx"})"sv},
    {"y_object_simple", R"({"a":[]})"sv},
    {"y_object_string_unicode",
     R"({"title":"\u041f\u043e\u043b\u0442\u043e\u0440\u0430 \u0417\u0435\u043c\u043b\u0435\u043a\u043e\u043f\u0430" })"sv},
    {"y_object_with_newlines", "{\n\"a\": \"b\"\n}"sv},
    {"y_string_1_2_3_bytes_UTF-8_sequences", R"(["\u0060\u012a\u12AB"])"sv},
    {"y_string_accepted_surrogate_pair", R"(["\uD801\udc37"])"sv},
    {"y_string_accepted_surrogate_pairs", R"(["\ud83d\ude39\ud83d\udc8d"])"sv},
    {"y_string_allowed_escapes", R"(["\"\\\/\b\f\n\r\t"])"sv},
    {"y_string_backslash_and_u_escaped_zero", R"(["\\u0000"])"sv},
    {"y_string_backslash_doublequotes", R"(["\""])"sv},
    {"y_string_comments", R"(["a/*b*/c/*d//e"])"sv},
    {"y_string_double_escape_a", R"(["\\a"])"sv},
    {"y_string_double_escape_n", R"(["\\n"])"sv},
    {"y_string_escaped_control_character", R"(["\u0012"])"sv},
    {"y_string_escaped_noncharacter", R"(["\uFFFF"])"sv},
    {"y_string_in_array", R"(["asd"])"sv},
    {"y_string_in_array_with_leading_space", R"([ "asd"])"sv},
    {"y_string_last_surrogates_1_and_2", R"(["\uDBFF\uDFFF"])"sv},
    {"y_string_nbsp_uescaped", R"(["new\u00A0line"])"sv},
    {"y_string_nonCharacterInUTF-8_U+10FFFF", "[\"\xf4\x8f\xbf\xbf\"]"sv},
    {"y_string_nonCharacterInUTF-8_U+FFFF", "[\"\xef\xbf\xbf\"]"sv},
    {"y_string_null_escape", R"(["\u0000"])"sv},
    {"y_string_one-byte-utf-8", R"(["\u002c"])"sv},
    {"y_string_pi", "[\"\xcf\x80\"]"sv},
    {"y_string_reservedCharacterInUTF-8_U+1BFFF", "[\"\xf0\x9b\xbf\xbf\"]"sv},
    {"y_string_simple_ascii", R"(["asd "])"sv},
    {"y_string_space", R"(" ")"sv},
    {"y_string_surrogates_U+1D11E_MUSICAL_SYMBOL_G_CLEF", R"(["\uD834\uDd1e"])"sv},
    {"y_string_three-byte-utf-8", R"(["\u0821"])"sv},
    {"y_string_two-byte-utf-8", R"(["\u0123"])"sv},
    {"y_string_u+2028_line_sep", "[\"\xe2\x80\xa8\"]"sv},
    {"y_string_u+2029_par_sep", "[\"\xe2\x80\xa9\"]"sv},
    {"y_string_uEscape", R"(["\u0061\u30af\u30EA\u30b9"])"sv},
    {"y_string_uescaped_newline", R"(["new\u000Aline"])"sv},
    {"y_string_unescaped_char_delete", "[\"\x7f\"]"sv},
    {"y_string_unicode", R"(["\uA66D"])"sv},
    {"y_string_unicodeEscapedBackslash", R"(["\u005C"])"sv},
    {"y_string_unicode_2", "[\"\xe2\x8d\x82\xe3\x88\xb4\xe2\x8d\x82\"]"sv},
    {"y_string_unicode_U+10FFFE_nonchar", R"(["\uDBFF\uDFFE"])"sv},
    {"y_string_unicode_U+1FFFE_nonchar", R"(["\uD83F\uDFFE"])"sv},
    {"y_string_unicode_U+200B_ZERO_WIDTH_SPACE", R"(["\u200B"])"sv},
    {"y_string_unicode_U+2064_invisible_plus", R"(["\u2064"])"sv},
    {"y_string_unicode_U+FDD0_nonchar", R"(["\uFDD0"])"sv},
    {"y_string_unicode_U+FFFE_nonchar", R"(["\uFFFE"])"sv},
    {"y_string_unicode_escaped_double_quote", R"(["\u0022"])"sv},
    {"y_string_utf8", "[\"\xe2\x82\xac\xf0\x9d\x84\x9e\"]"sv},
    {"y_string_with_del_character", "[\"a\x7f" "a\"]"sv},
    {"y_structure_lonely_false", "false"sv},
    {"y_structure_lonely_int", "42"sv},
    {"y_structure_lonely_negative_real", "-0.1"sv},
    {"y_structure_lonely_null", "null"sv},
    {"y_structure_lonely_string", R"("asd")"sv},
    {"y_structure_lonely_true", "true"sv},
    {"y_structure_string_empty", R"("")"sv},
    {"y_structure_trailing_newline", "[\"a\"]\n"sv},
    {"y_structure_true_in_array", "[true]"sv},
    {"y_structure_whitespace_array", " [] "sv},

    // Refused by a strict reader.
    {"n_array_1_true_without_comma", "[1 true]"sv},
    {"n_array_a_invalid_utf8", "[a\xe5]"sv},
    {"n_array_colon_instead_of_comma", R"(["": 1])"sv},
    {"n_array_comma_after_close", R"([""],)"sv},
    {"n_array_comma_and_number", "[,1]"sv},
    {"n_array_double_comma", "[1,,2]"sv},
    {"n_array_double_extra_comma", R"(["x",,])"sv},
    {"n_array_extra_close", R"(["x"]])"sv},
    {"n_array_extra_comma", R"(["",])"sv},
    {"n_array_incomplete", R"(["x")"sv},
    {"n_array_incomplete_invalid_value", "[x"sv},
    {"n_array_inner_array_no_comma", "[3[4]]"sv},
    {"n_array_invalid_utf8", "[\xff]"sv},
    {"n_array_items_separated_by_semicolon", "[1:2]"sv},
    {"n_array_just_comma", "[,]"sv},
    {"n_array_just_minus", "[-]"sv},
    {"n_array_missing_value", R"([   , ""])"sv},
    {"n_array_newlines_unclosed", "[\"a\",\n4\n,1,"sv},
    {"n_array_number_and_comma", "[1,]"sv},
    {"n_array_number_and_several_commas", "[1,,]"sv},
    {"n_array_spaces_vertical_tab_formfeed", "[\"\va\"\\f]"sv},
    {"n_array_star_inside", "[*]"sv},
    {"n_array_unclosed", R"([""")"sv},
    {"n_array_unclosed_trailing_comma", "[1,"sv},
    {"n_array_unclosed_with_new_lines", "[1,\n1\n,1"sv},
    {"n_array_unclosed_with_object_inside", "[{}"sv},
    {"n_incomplete_false", "[fals]"sv},
    {"n_incomplete_null", "[nul]"sv},
    {"n_incomplete_true", "[tru]"sv},
    {"n_multidigit_number_then_00", "123\0"sv},
    {"n_number_++", "[++1234]"sv},
    {"n_number_+1", "[+1]"sv},
    {"n_number_+Inf", "[+Inf]"sv},
    {"n_number_-01", "[-01]"sv},
    {"n_number_-1.0.", "[-1.0.]"sv},
    {"n_number_-2.", "[-2.]"sv},
    {"n_number_-NaN", "[-NaN]"sv},
    {"n_number_.-1", "[.-1]"sv},
    {"n_number_.2e-3", "[.2e-3]"sv},
    {"n_number_0.1.2", "[0.1.2]"sv},
    {"n_number_0.3e+", "[0.3e+]"sv},
    {"n_number_0.3e", "[0.3e]"sv},
    {"n_number_0.e1", "[0.e1]"sv},
    {"n_number_0_capital_E+", "[0E+]"sv},
    {"n_number_0_capital_E", "[0E]"sv},
    {"n_number_0e+", "[0e+]"sv},
    {"n_number_0e", "[0e]"sv},
    {"n_number_1.0e+", "[1.0e+]"sv},
    {"n_number_1.0e-", "[1.0e-]"sv},
    {"n_number_1.0e", "[1.0e]"sv},
    {"n_number_1_000", "[1 000.0]"sv},
    {"n_number_1eE2", "[1eE2]"sv},
    {"n_number_2.e+3", "[2.e+3]"sv},
    {"n_number_2.e-3", "[2.e-3]"sv},
    {"n_number_2.e3", "[2.e3]"sv},
    {"n_number_9.e+", "[9.e+]"sv},
    {"n_number_Inf", "[Inf]"sv},
    {"n_number_NaN", "[NaN]"sv},
    {"n_number_U+FF11_fullwidth_digit_one", "[\xef\xbc\x91]"sv},
    {"n_number_expression", "[1+2]"sv},
    {"n_number_hex_1_digit", "[0x1]"sv},
    {"n_number_hex_2_digits", "[0x42]"sv},
    {"n_number_infinity", "[Infinity]"sv},
    {"n_number_invalid+-", "[0e+-1]"sv},
    {"n_number_invalid-negative-real", "[-123.123foo]"sv},
    {"n_number_invalid-utf-8-in-bigger-int", "[123\xe5]"sv},
    {"n_number_invalid-utf-8-in-exponent", "[1e1\xe5]"sv},
    {"n_number_invalid-utf-8-in-int", "[0\xe5]"sv},
    {"n_number_minus_infinity", "[-Infinity]"sv},
    {"n_number_minus_sign_with_trailing_garbage", "[-foo]"sv},
    {"n_number_minus_space_1", "[- 1]"sv},
    {"n_number_neg_int_starting_with_zero", "[-012]"sv},
    {"n_number_neg_real_without_int_part", "[-.123]"sv},
    {"n_number_neg_with_garbage_at_end", "[-1x]"sv},
    {"n_number_real_garbage_after_e", "[1ea]"sv},
    {"n_number_real_with_invalid_utf8_after_e", "[1e\xe5]"sv},
    {"n_number_real_without_fractional_part", "[1.]"sv},
    {"n_number_starting_with_dot", "[.123]"sv},
    {"n_number_with_alpha", "[1.2a-3]"sv},
    {"n_number_with_alpha_char", "[1.8011670033376514H-308]"sv},
    {"n_number_with_leading_zero", "[012]"sv},
    {"n_object_bad_value", R"(["x", truth])"sv},
    {"n_object_bracket_key", R"({[: "x"})"sv},
    {"n_object_comma_instead_of_colon", R"({"x", null})"sv},
    {"n_object_double_colon", R"({"x"::"b"})"sv},
    {"n_object_emoji", "{\xf0\x9f\x87\xa8\xf0\x9f\x87\xad}"sv},
    {"n_object_garbage_at_end", R"({"a":"a" 123})"sv},
    {"n_object_key_with_single_quotes", "{key: 'value'}"sv},
    {"n_object_lone_continuation_byte_in_key_and_trailing_comma", "{\"\xb9\":\"0\",}"sv},
    {"n_object_missing_colon", R"({"a" b})"sv},
    {"n_object_missing_key", R"({:"b"})"sv},
    {"n_object_missing_semicolon", R"({"a" "b"})"sv},
    {"n_object_missing_value", R"({"a":)"sv},
    {"n_object_no-colon", R"({"a")"sv},
    {"n_object_non_string_key", "{1:1}"sv},
    {"n_object_non_string_key_but_huge_number_instead", "{9999E9999:1}"sv},
    {"n_object_repeated_null_null", "{null:null,null:null}"sv},
    {"n_object_several_trailing_commas", R"({"id":0,,,,,})"sv},
    {"n_object_single_quote", "{'a':0}"sv},
    {"n_object_trailing_comma", R"({"id":0,})"sv},
    {"n_object_trailing_comment", R"({"a":"b"}/**/)"sv},
    {"n_object_trailing_comment_open", R"({"a":"b"}/**//)"sv},
    {"n_object_trailing_comment_slash_open", R"({"a":"b"}//)"sv},
    {"n_object_trailing_comment_slash_open_incomplete", R"({"a":"b"}/)"sv},
    {"n_object_two_commas_in_a_row", R"({"a":"b",,"c":"d"})"sv},
    {"n_object_unquoted_key", R"({a: "b"})"sv},
    {"n_object_unterminated-value", R"({"a":"a)"sv},
    {"n_object_with_single_string", R"({ "foo" : "bar", "a" })"sv},
    {"n_object_with_trailing_garbage", R"({"a":"b"}#)"sv},
    {"n_single_space", " "sv},
    {"n_string_1_surrogate_then_escape", R"(["\uD800\"])"sv},
    {"n_string_1_surrogate_then_escape_u", R"(["\uD800\u"])"sv},
    {"n_string_1_surrogate_then_escape_u1", R"(["\uD800\u1"])"sv},
    {"n_string_1_surrogate_then_escape_u1x", R"(["\uD800\u1x"])"sv},
    {"n_string_accentuated_char_no_quotes", "[\xc3\xa9]"sv},
    {"n_string_backslash_00", "[\"\\\0\"]"sv},
    {"n_string_escape_x", R"(["\x00"])"sv},
    {"n_string_escaped_backslash_bad", R"(["\\\"])"sv},
    {"n_string_escaped_ctrl_char_tab", "[\"\\\t\"]"sv},
    {"n_string_escaped_emoji", "[\"\\\xf0\x9f\x8c\x80\"]"sv},
    {"n_string_incomplete_escape", R"(["\"])"sv},
    {"n_string_incomplete_escaped_character", R"(["\u00A"])"sv},
    {"n_string_incomplete_surrogate", R"(["\uD834\uDd"])"sv},
    {"n_string_incomplete_surrogate_escape_invalid", R"(["\uD800\uD800\x"])"sv},
    {"n_string_invalid-utf-8-in-escape", "[\"\\u\xe5\"]"sv},
    {"n_string_invalid_backslash_esc", R"(["\a"])"sv},
    {"n_string_invalid_unicode_escape", R"(["\uqqqq"])"sv},
    {"n_string_invalid_utf8_after_escape", "[\"\\\xe5\"]"sv},
    {"n_string_leading_uescaped_thinspace", R"([\u0020"asd"])"sv},
    {"n_string_no_quotes_with_bad_escape", R"([\n])"sv},
    {"n_string_single_doublequote", R"(")"sv},
    {"n_string_single_quote", "['single quote']"sv},
    {"n_string_single_string_no_double_quotes", "abc"sv},
    {"n_string_start_escape_unclosed", R"(["\)"sv},
    {"n_string_unescaped_ctrl_char", "[\"a\0a\"]"sv},
    {"n_string_unescaped_newline", "[\"new\nline\"]"sv},
    {"n_string_unescaped_tab", "[\"\t\"]"sv},
    {"n_string_unicode_CapitalU", R"("\UA66D")"sv},
    {"n_string_with_trailing_garbage", R"(""x)"sv},
    {"n_structure_U+2060_word_joined", "[\xe2\x81\xa0]"sv},
    {"n_structure_UTF8_BOM_no_data", "\xef\xbb\xbf"sv},
    {"n_structure_angle_bracket_.", "<.>"sv},
    {"n_structure_angle_bracket_null", "[<null>]"sv},
    {"n_structure_array_trailing_garbage", "[1]x"sv},
    {"n_structure_array_with_extra_array_close", "[1]]"sv},
    {"n_structure_array_with_unclosed_string", R"(["asd])"sv},
    {"n_structure_ascii-unicode-identifier", "a\xc3\xa5"sv},
    {"n_structure_capitalized_True", "[True]"sv},
    {"n_structure_close_unopened_array", "1]"sv},
    {"n_structure_comma_instead_of_closing_brace", R"({"x": true,)"sv},
    {"n_structure_double_array", "[][]"sv},
    {"n_structure_end_array", "]"sv},
    {"n_structure_incomplete_UTF8_BOM", "\xef\xbb{}"sv},
    {"n_structure_lone-invalid-utf-8", "\xe5"sv},
    {"n_structure_lone-open-bracket", "["sv},
    {"n_structure_no_data", ""sv},
    {"n_structure_null-byte-outside-string", "[\0]"sv},
    {"n_structure_number_with_trailing_garbage", "2@"sv},
    {"n_structure_object_followed_by_closing_object", "{}}"sv},
    {"n_structure_object_unclosed_no_value", R"({"":)"sv},
    {"n_structure_object_with_comment", R"({"a":/*comment*/"b"})"sv},
    {"n_structure_object_with_trailing_garbage", R"({"a": true} "x")"sv},
    {"n_structure_open_array_apostrophe", "['"sv},
    {"n_structure_open_array_comma", "[,"sv},
    {"n_structure_open_array_open_object", "[{"sv},
    {"n_structure_open_array_open_string", R"(["a)"sv},
    {"n_structure_open_array_string", R"(["a")"sv},
    {"n_structure_open_object", "{"sv},
    {"n_structure_open_object_close_array", "{]"sv},
    {"n_structure_open_object_comma", "{,"sv},
    {"n_structure_open_object_open_array", "{["sv},
    {"n_structure_open_object_open_string", R"({"a)"sv},
    {"n_structure_open_object_string_with_apostrophes", "{'a'"sv},
    {"n_structure_open_open", R"(["\{["\{["\{["\{)"sv},
    {"n_structure_single_eacute", "\xe9"sv},
    {"n_structure_single_star", "*"sv},
    {"n_structure_trailing_#", R"({"a":"b"}#{})"sv},
    {"n_structure_uescaped_LF_before_string", R"([\u000A""])"sv},
    {"n_structure_unclosed_array", "[1"sv},
    {"n_structure_unclosed_array_partial_null", "[ false, nul"sv},
    {"n_structure_unclosed_array_unfinished_false", "[ true, fals"sv},
    {"n_structure_unclosed_array_unfinished_true", "[ false, tru"sv},
    {"n_structure_unclosed_object", R"({"asd":"asd")"sv},
    {"n_structure_unicode-identifier", "\xc3\xa5"sv},
    {"n_structure_whitespace_U+2060_word_joiner", "[\xe2\x81\xa0]"sv},
    {"n_structure_whitespace_formfeed", "[\f]"sv},

    // Either way.
    {"i_number_double_huge_neg_exp", "[123.456e-789]"sv},
    {"i_number_neg_int_huge_exp", "[-1e+9999]"sv},
    {"i_number_pos_double_huge_exp", "[1.5e+9999]"sv},
    {"i_number_real_neg_overflow", "[-123123e100000]"sv},
    {"i_number_real_pos_overflow", "[123123e100000]"sv},
    {"i_number_real_underflow", "[123e-10000000]"sv},
    {"i_number_too_big_neg_int", "[-123123123123123123123123123123]"sv},
    {"i_number_too_big_pos_int", "[100000000000000000000]"sv},
    {"i_number_very_big_negative_int", "[-237462374673276894279832749832423479823246327846]"sv},
    {"i_object_key_lone_2nd_surrogate", R"({"\uDFAA":0})"sv},
    {"i_string_1st_surrogate_but_2nd_missing", R"(["\uDADA"])"sv},
    {"i_string_1st_valid_surrogate_2nd_invalid", R"(["\uD888\u1234"])"sv},
    {"i_string_UTF-16LE_with_BOM", "\xff\xfe[\0\"\0\xe9\0\"\0]\0"sv},
    {"i_string_UTF-8_invalid_sequence", "[\"\xe6\x97\xa5\xd1\x88\xfa\"]"sv},
    {"i_string_UTF8_surrogate_U+D800", "[\"\xed\xa0\x80\"]"sv},
    {"i_string_incomplete_surrogate_and_escape_valid", R"(["\uD800\n"])"sv},
    {"i_string_incomplete_surrogate_pair", R"(["\uDd1ea"])"sv},
    {"i_string_incomplete_surrogates_escape_valid", R"(["\uD800\uD800\n"])"sv},
    {"i_string_invalid_lonely_surrogate", R"(["\ud800"])"sv},
    {"i_string_invalid_surrogate", R"(["\ud800abc"])"sv},
    {"i_string_invalid_utf-8", "[\"\xff\"]"sv},
    {"i_string_inverted_surrogates_U+1D11E", R"(["\uDd1e\uD834"])"sv},
    {"i_string_iso_latin_1", "[\"\xe9\"]"sv},
    {"i_string_lone_second_surrogate", R"(["\uDFAA"])"sv},
    {"i_string_lone_utf8_continuation_byte", "[\"\x81\"]"sv},
    {"i_string_not_in_unicode_range", "[\"\xf4\xbf\xbf\xbf\"]"sv},
    {"i_string_overlong_sequence_2_bytes", "[\"\xc0\xaf\"]"sv},
    {"i_string_overlong_sequence_6_bytes", "[\"\xfc\x83\xbf\xbf\xbf\xbf\"]"sv},
    {"i_string_overlong_sequence_6_bytes_null", "[\"\xfc\x80\x80\x80\x80\x80\"]"sv},
    {"i_string_truncated-utf-8", "[\"\xe0\xff\"]"sv},
    {"i_string_utf16BE_no_BOM", "\0[\0\"\0\xe9\0\"\0]"sv},
    {"i_string_utf16LE_no_BOM", "[\0\"\0\xe9\0\"\0]\0"sv},
    {"i_structure_UTF-8_BOM_empty_object", "\xef\xbb\xbf{}"sv},
};
// clang-format on

std::string repeat(std::string_view piece, int times) {
    // Builds the result by plain appending, so the output is exactly piece.size() * times bytes
    // long. Zero times gives an empty string, since the loop body does not run.
    std::string out;
    // Reserving the final size up front avoids repeated regrowth: the five-byte piece [{"": taken
    // 50000 times needs 250,000 bytes in one go. The count must not be negative. The cast would
    // turn it into an enormous unsigned size, and for a short, non-empty piece reserve would throw
    // std::length_error before the loop was reached.
    out.reserve(piece.size() * static_cast<size_t>(times));
    for (int i = 0; i < times; ++i) {
        // Appends by the view's length rather than up to a terminator, so a piece with a zero byte
        // inside would be repeated whole, provided the caller built the view with its length.
        out += piece;
    }
    return out;
}

// The cases too long to spell out.
std::vector<std::pair<std::string, std::string>> generatedCases() {
    // The first two cases leave their brackets open, so they are malformed as well as deep. The
    // second opens an array and an object per repeat, which makes 100,000 levels from 50,000
    // repeats, and both press on a reader that recurses without a depth limit. The exponent case
    // has more than 300 exponent digits, far too many for an integer type to hold. The last two
    // close what they open, leaving depth as the one ground for refusal. They are computed from
    // engine::kMaxNesting so that they move with it: were it 100, they would nest 101 and 1600
    // deep.
    return {
        {"n_structure_100000_opening_arrays", repeat("[", 100000)},
        {"n_structure_open_array_object", repeat("[{\"\":", 50000) + "\n"},
        {"i_structure_500_nested_arrays", repeat("[", 500) + repeat("]", 500)},
        {"i_number_huge_exp", "[0.4e00669" + repeat("9", 300) + "69999999006]"},
        // Valid JSON nested past the engine's nesting limit, which the game's
        // reader refuses: just past it and far past it.
        {"i_structure_past_nesting_limit",
         repeat("[", engine::kMaxNesting + 1) + repeat("]", engine::kMaxNesting + 1)},
        {"i_structure_far_past_nesting_limit",
         repeat("[", 16 * engine::kMaxNesting) + repeat("]", 16 * engine::kMaxNesting)},
    };
}

// Creates or replaces one file and reports success only if the bytes were accepted and the file
// closed without error. The view is read during the call and not kept, so callers may pass a
// literal's view or a temporary string's contents.
bool writeFile(const std::string& path, std::string_view bytes) {
    // Binary mode matters because the bytes are the test: a text mode that translates line ends
    // would alter cases such as "[1\n]". Opening with "w" also empties an existing file, so a
    // shorter case leaves no tail of a longer earlier one.
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        // errno still describes the failed fopen here, so do not put another library call between
        // the two. Nothing was opened on this path, and there is no handle to close before
        // returning.
        std::fprintf(stderr, "make_json_cases: cannot write %s: %s\n", path.c_str(), std::strerror(errno));
        return false;
    }
    // With an element size of 1, fwrite returns a byte count that can be compared directly with
    // the view's size. A case of zero bytes gives 0 == 0 and counts as written, leaving an empty
    // file. The result is stored rather than returned at once because the file still has to be
    // closed.
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose stands on the left of && so that it runs even after a short write; swapping the
    // operands would leak the handle in that case. Its result counts too, because stdio buffers
    // output: a two-byte case such as "[]" can be accepted in full by fwrite and reach the disk
    // only when fclose flushes it, so a full disk may first show up here.
    return std::fclose(file) == 0 && written;
}

} // namespace

// Runs in a fixed order: arguments, folder, table cases, generated cases. Nothing on disk is
// touched until the arguments have been accepted. The result is 0 only when both groups have been
// written completely.
int main(int argc, char** argv) {
    tools::CommandLine line("make_json_cases",
                            "usage: make_json_cases OUTPUT_DIR\n"
                            "  writes the JSON conformance cases, a file each, into OUTPUT_DIR\n");
    // A false result means the run ends here, with the parser supplying the exit status. The
    // operands are looked at only after a successful read.
    if (!line.read(argc, argv)) return line.exitStatus();
    // Both a missing folder and a second operand are refused, so the [0] below has an element to
    // read. The value refuse returns becomes the exit status.
    if (line.operands().size() != 1) return line.refuse("takes one output folder");
    const std::string dir = line.operands()[0];
    // An existing folder is accepted so that the tool can be run again over its earlier output.
    // errno is consulted only after mkdir has failed, since a successful call need not reset it.
    // Only the last path component is created: for "a/b" with no "a", mkdir fails and the run
    // stops. EEXIST also comes back when the path names an ordinary file, in which case the first
    // fopen below fails and ends the run instead. The mode 0755 is further reduced by the
    // process's umask.
    if (::mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_json_cases: cannot create %s: %s\n", dir.c_str(), std::strerror(errno));
        return 1;
    }
    // Walks the table by reference and hands over the views without copying the bytes. Adding an
    // entry to kCases is enough to have it written; no count or index needs updating.
    for (const Case& c : kCases) {
        // The chain starts from dir, a std::string, which is what lets + join the literals and the
        // const char* name. With the folder "out", the case y_array_null lands in
        // "out/y_array_null.json".
        if (!writeFile(dir + "/" + c.name + ".json", c.bytes)) {
            return 1;
        }
    }
    // The vector is a temporary, but the range-for holds it until the loop ends, so name and bytes
    // may refer straight into its elements. That holds because the call itself is the range.
    // Taking a reference into the vector through a further member call could leave it dangling.
    // These files come second, so a name shared with the table would replace the table's file.
    for (const auto& [name, bytes] : generatedCases()) {
        // Here bytes is a std::string and converts to the view writeFile expects, length included.
        // The string lives in the vector, so the view stays valid throughout the call.
        if (!writeFile(dir + "/" + name + ".json", bytes)) {
            return 1;
        }
    }
    // Reached only after both loops finish without a failure. Files already in the folder under
    // other names are left alone, so after a case is renamed or removed its old file remains for
    // whatever reads the folder until someone deletes it.
    return 0;
}
