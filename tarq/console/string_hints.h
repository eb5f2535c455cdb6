// What tarq says about the backslashes in a command's strings, where a Windows path shows that
// the backslash was meant as itself: "C:\temp\new.txt" holds a Tab and a line feed, and
// "C:\data\x.txt" is no string at all.
#pragma once

#include <string>
#include <string_view>

namespace tarq {

// A note for a string whose escapes made control characters in the middle of a word (as a path's
// backslashes do): what the string became and how to write a path; empty when there is none.
std::string ControlEscapeNote(std::string_view command);

// For a command that failed with a malformed string: the escape at fault and how to write a path;
// empty when the command's strings have no malformed escape.
std::string MalformedEscapeHint(std::string_view command);

}  // namespace tarq
