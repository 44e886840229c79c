#pragma once

// Finds the leftmost match of a small regular expression in a zero-terminated
// byte text and returns where it starts, or null. *matchLength (when given)
// receives the match length, or -1 when nothing matched.
//
// The pattern (at most 256 bytes; longer ones, and malformed ones, never
// match) knows: plain bytes; "." for any byte; escapes "\a \d \h \l \s \u \w
// \x" for a class of bytes and their upper-case forms for the rest (any other
// escaped byte is itself); classes "[...]" and "[^...]" of bytes and ranges;
// groups "(...|...)" that take their first matching alternative; the greedy
// repetitions "*", "+", "?", "{m}", "{m,}", "{m,n}" and "{,n}"; and a leading
// "^". There are no captures and no end anchor. A token never matches the
// terminating zero. Empty matches are passed over, except that a pattern that
// only matches the empty text reports the end of the subject with length 0.
const char* regex_match(const char* pattern, const char* subject, int* matchLength);
