// Help texts wrapped to a screen's width: paragraphs joined and broken at spaces, lists and
// empty lines kept, no word broken.
#include <gtest/gtest.h>

#include "console/text_wrap.h"

namespace {

TEST(TextWrapTest, ParagraphsAreJoinedAndBrokenAtSpacesWithinTheWidth) {
    struct Case {
        const char* text;
        std::size_t width;
        std::size_t indent;
        const char* wrapped;
    };
    const Case cases[] = {
        {"one two three four", 9, 0, "one two\nthree\nfour"},
        // A paragraph's own line ends do not count; a list item and an empty line stay.
        {"one\ntwo three\n  - item\n\nfour\n", 80, 0, "one two three\n  - item\n\nfour\n"},
        {"    usage with words", 12, 4, "    usage\n    with\n    words"},
        {"averyveryverylongword x", 5, 0, "averyveryverylongword\nx"},
        // UTF-8 counts by characters, not bytes.
        {"\xc3\xa9\xc3\xa9\xc3\xa9 ab", 6, 0, "\xc3\xa9\xc3\xa9\xc3\xa9 ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tarq::Wrap(c.text, c.width, c.indent), c.wrapped);
    }
}

TEST(TextWrapTest, UsageListsHangUnderTheirOwnText) {
    struct Case {
        const char* text;
        std::size_t width;
        const char* wrapped;
    };
    const Case cases[] = {
        // An option's description goes on under itself, not under the option.
        {"  -c COMMAND   run COMMAND given here", 30, "  -c COMMAND   run COMMAND\n               given here"},
        // A line at the margin wraps at the margin; an indented line without a gap under its word.
        {"usage: tarq [options] SCRIPT\n    more words here", 14,
         "usage: tarq\n[options]\nSCRIPT\n    more words\n    here"},
        // A heading at the margin between two lists stays a line of its own.
        {"  --baud N   the rate\nline options:\n  --flow X   flow", 80,
         "  --baud N   the rate\nline options:\n  --flow X   flow"},
        // A description that would leave too narrow a column hangs under the item's start instead.
        {"   tarq DEVICE [options]   (a character device)", 30,
         "   tarq DEVICE [options]   (a\n   character device)"},
        // A description the text carries on under itself is wrapped anew as a whole.
        {"  --lib PATH   the library\n               beside tarq\n", 80, "  --lib PATH   the library beside tarq\n"},
        {"  --lib PATH   the library\n               beside tarq\n", 30,
         "  --lib PATH   the library\n               beside tarq\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(tarq::WrapHanging(c.text, c.width), c.wrapped);
    }
}

}  // namespace
