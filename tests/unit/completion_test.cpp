// Tab completion at tarq's prompt: the word the cursor is in and what it may become, from a
// fixed set of names, a compiled operation template and a made-up directory.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "console/completion.h"
#include "language/lexer.h"
#include "language/template_compiler.h"

namespace tarq {
namespace {

class CompletionTest : public testing::Test {
protected:
    void SetUp() override {
        std::string problem;
        ASSERT_EQ(CompileTemplate("ZTKRead2 /N=number:maxChars /O=number:timeOutSeconds /Q varName[100]:varNames",
                                  &read_, &problem),
                  0)
            << problem;
        ASSERT_EQ(CompileTemplate("ZTK2 /P=name:portName baud=number:baudRate, killio, parity=number:parity", &settings_,
                                  &problem),
                  0)
            << problem;
        sources_.commands = {"help", "print", "ports", "Variable", "ZTKRead2", "ZTKReadWave2", "ZTK2"};
        sources_.dataNames = {"reply", "ramp", "V_ZTK"};
        sources_.findTemplate = [this](std::string_view name) -> const TemplateLayout* {
            if (SameName(name, "ZTKRead2")) return &read_;
            if (SameName(name, "ZTK2")) return &settings_;
            return nullptr;
        };
        sources_.listDirectory = [this](const std::string& directory) {
            listed_.push_back(directory);
            const auto found = directories_.find(directory);
            return found == directories_.end() ? std::vector<std::string>() : found->second;
        };
    }

    Completion Of(const std::string& line) { return Complete(line, sources_); }

    TemplateLayout read_, settings_;
    CompletionSources sources_;
    std::map<std::string, std::vector<std::string>> directories_{
        {"", {"data/", "notes.txt", ".hidden"}},
        {"data/", {"run1.csv", "run2.csv", "raw/"}},
    };
    std::vector<std::string> listed_;
};

TEST_F(CompletionTest, WordsByPlace) {
    struct Case {
        const char* line;
        std::size_t start;
        std::vector<std::string> candidates;
        const char* suffix;
    };
    const Case cases[] = {
        // First word: commands and operations, then names (an assignment), letters in any case.
        {"pr", 0, {"print"}, " "},
        {"p", 0, {"ports", "print"}, ""},
        {"ztkrea", 0, {"ZTKRead2", "ZTKReadWave2"}, ""},
        {"  r", 2, {"ramp", "reply"}, ""},
        // After ";" a new command starts.
        {"print 1; Var", 9, {"Variable"}, " "},
        // Flags of the operation being typed, "=" after a flag that takes a value.
        {"ZTKRead2/", 9, {"N", "O", "Q"}, ""},
        {"ZTKRead2/o", 9, {"O"}, "="},
        {"ztkread2 /Q/q", 12, {"Q"}, ""},
        // Keywords of the operation, and data names as its parameters.
        {"ZTK2 ba", 5, {"baud"}, "="},
        {"ZTK2 baud=9600, k", 16, {"killio"}, ""},
        {"ZTKRead2 re", 9, {"reply"}, ""},
        {"ZTKRead2/O=2 v_", 13, {"V_ZTK"}, ""},
        // help takes a command or an operation; other commands take data names.
        {"help ZTKReadW", 5, {"ZTKReadWave2"}, ""},
        {"print ra", 6, {"ramp"}, ""},
        // Nothing to offer: an unknown start, or inside a comment.
        {"xyz", 0, {}, ""},
        {"print 1 // pr", 13, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Completion completion = Of(c.line);
        EXPECT_EQ(completion.start, c.start);
        EXPECT_EQ(completion.candidates, c.candidates);
        EXPECT_EQ(completion.suffix, c.suffix);
    }
}

TEST_F(CompletionTest, PathsInsideAnOpenString) {
    struct Case {
        const char* line;
        std::size_t start;
        std::vector<std::string> candidates;
        const char* suffix;
    };
    const Case cases[] = {
        // A file ends the string; a directory leaves it open for the next part.
        {"LoadExperiment \"no", 16, {"notes.txt"}, "\""},
        {"LoadExperiment \"d", 16, {"data/"}, ""},
        {"answer file \"data/r", 13, {"data/raw/", "data/run1.csv", "data/run2.csv"}, ""},
        // Hidden entries only when asked for.
        {"print \"", 7, {"data/", "notes.txt"}, ""},
        {"print \".h", 7, {".hidden"}, "\""},
        // Paths match letter case exactly; an escaped quote does not end the string.
        {"print \"D", 7, {}, ""},
        {"print \"a\\\"b\" + \"no", 16, {"notes.txt"}, "\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Completion completion = Of(c.line);
        EXPECT_EQ(completion.start, c.start);
        EXPECT_EQ(completion.candidates, c.candidates);
        EXPECT_EQ(completion.suffix, c.suffix);
    }
    // A closed string is not a path: the words after it complete as names.
    listed_.clear();
    EXPECT_EQ(Of("print \"x\", ra").candidates, std::vector<std::string>{"ramp"});
    EXPECT_TRUE(listed_.empty());
}

TEST(CompletionText, CommonStartFoldsCaseAndColumnsRunDownward) {
    EXPECT_EQ(CommonStart({"ZTKRead2", "ztkreadwave2", "ZTKReadHex2"}), "ZTKRead");
    EXPECT_EQ(CommonStart({"print"}), "print");
    EXPECT_EQ(CommonStart({"abc", "xyz"}), "");
    EXPECT_EQ(CommonStart({}), "");

    // Five names of up to 4 characters in a 14-column screen: two columns of 6, three rows.
    EXPECT_EQ(CandidateColumns({"a", "bb", "ccc", "dddd", "e"}, 14), "a     dddd\nbb    e\nccc\n");
    // A screen narrower than one name still shows one per row.
    EXPECT_EQ(CandidateColumns({"long_name", "x"}, 4), "long_name\nx\n");
}

}  // namespace
}  // namespace tarq
