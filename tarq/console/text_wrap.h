// Help texts wrapped to the screen's width, so that no word is broken on a narrow console.
#pragma once

#include <cstddef>
#include <string>

namespace tarq {

// The width help is wrapped to: one less than the console's columns when standard output is one,
// else 80.
std::size_t HelpWidth();

// Each paragraph of `text` (lines joined up to an empty line or a line that starts with a space,
// such as a list item) broken at spaces into lines of at most `width` columns; lines after the
// first of a paragraph start with `indent` spaces. A word longer than a line stands alone.
std::string Wrap(const std::string& text, std::size_t width, std::size_t indent = 0);
// As Wrap, each paragraph's later lines starting under its own text: a list item's
// ("  -c COMMAND   run COMMAND") under its description, any other indented line's under its first
// word, a line at the margin's at the margin.
std::string WrapHanging(const std::string& text, std::size_t width);

}  // namespace tarq
