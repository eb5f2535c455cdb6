// tarq's command language: tokens, splitting lines into commands, values, and printing numbers
// and strings so that they read back the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "data/error_codes.h"
#include "language/lexer.h"
#include "language/values.h"

namespace tarq {
namespace {

// Compares doubles by their bytes, because == takes -0.0 and 0.0 as equal and finds a NaN unequal
// even to itself. The copy through memcpy reads the representation without breaking the aliasing
// rules.
std::uint64_t Bits(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

TEST(Lexer, Numbers) {
    struct Case {
        const char* text;
        double value;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Two of these lean on rounding. 0xFFFFFFFFFFFFFFFF is 2^64 - 1, which a double can't hold, so
    // it reads as 2^64. 1e400 is past the largest double and reads as infinity rather than as an
    // error.
    const Case cases[] = {
        {"12", 12},      {"-1.5e3", -1500}, {"0x1F", 31}, {"0XfF", 255},
        {"-0x10", -16},  {".5", 0.5},       {"1.", 1},    {"1e-3", 0.001},
        {"2.5E+2", 250}, {"Inf", inf},      {"inf", inf}, {"-Inf", -inf},
        {"-INF", -inf},  {"1e400", inf},    {"-0", -0.0}, {"0xFFFFFFFFFFFFFFFF", 18446744073709551616.0},
        {"0.1", 0.1},
    };
    for (const Case& c : cases) {
        Lexer lexer(c.text);
        const Token token = lexer.Next();
        ASSERT_EQ(token.kind, TokenKind::kNumber) << c.text;
        EXPECT_EQ(Bits(token.number), Bits(c.value)) << c.text;
        EXPECT_TRUE(lexer.AtEnd()) << c.text;
    }
    // A NaN has many bit patterns, so these are checked with isnan and not with Bits.
    for (const char* text : {"NaN", "nan", "-NaN"}) {
        const Token token = Lexer(text).Peek();
        ASSERT_EQ(token.kind, TokenKind::kNumber) << text;
        EXPECT_TRUE(std::isnan(token.number)) << text;
    }
}

TEST(Lexer, MalformedTokens) {
    struct Case {
        const char* text;
        int error;
    };
    // The error tells how far the text got: a lone minus, or one before a letter, is a syntax
    // error, while text that starts as a number and goes wrong is a bad number.
    // 0x11112222333344445 has 17 hex digits, one more than 64 bits hold. \x needs two hex digits,
    // so \x4 before the closing quote is refused.
    const Case cases[] = {
        {"0x", kBadNumber},           {"0x11112222333344445", kBadNumber},
        {"12abc", kBadNumber},        {"1.5.3", kBadNumber},
        {"1e", kBadNumber},           {"0x1G", kBadNumber},
        {"-", kSyntaxError},          {"-x", kSyntaxError},
        {"@", kSyntaxError},          {"\"abc", kBadString},
        {"\"a\\q\"", kBadString},     {"\"\\x4\"", kBadString},
        {"\"ends in \\", kBadString},
    };
    for (const Case& c : cases) {
        Lexer lexer(c.text);
        const Token token = lexer.Next();
        EXPECT_EQ(token.kind, TokenKind::kBad) << c.text;
        EXPECT_EQ(token.error, c.error) << c.text;
        EXPECT_EQ(lexer.Peek().kind, TokenKind::kBad) << "nothing is read past a bad token: " << c.text;
    }
}

TEST(Lexer, StringsHoldAnyByte) {
    // The lexer is a temporary that is gone after this statement, so a token has to own its text.
    const Token token = Lexer(R"("a\r\n\t\\\"\x00\xfF;//z")").Peek();
    ASSERT_EQ(token.kind, TokenKind::kString);
    // The length is given because the text holds a zero byte, where a plain C string would end.
    // The ; and // inside the quotes are ordinary characters.
    EXPECT_EQ(token.text, std::string("a\r\n\t\\\"\0\xFF;//z", 12));
}

// The escapes a line's strings hold read as the lexer reads them: what the hints about paths
// rely on. Text outside the quotes has no escapes.
TEST(Lexer, StringEscapesAreReadAsTheLexerReadsThem) {
    struct Case {
        const char* line;
        std::vector<std::string> written;
        std::vector<bool> valid;
        std::string becomes;  // of the valid ones, in order
    };
    // In the second line the \t and \n outside the quotes are not reported, and the escaped quote
    // doesn't close its string. \xg is reported as just \x, since no hex digit follows. The last
    // line ends in a lone backslash, which is reported as not valid.
    const Case cases[] = {
        {R"(String p = "C:\temp\new.txt")", {"\\t", "\\n"}, {true, true}, "\t\n"},
        {R"(a\t "x\\y\"z" \n "\x1B\xg\d")", {"\\\\", "\\\"", "\\x1B", "\\x", "\\d"}, {true, true, true, false, false},
         "\\\"\x1B"},
        {R"("open\)", {"\\"}, {false}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<std::string> written;
        std::vector<bool> valid;
        std::string becomes;
        for (const StringEscape& escape : StringEscapes(c.line)) {
            written.emplace_back(escape.written);
            valid.push_back(escape.valid);
            if (escape.valid) becomes += escape.becomes;
        }
        EXPECT_EQ(written, c.written);
        EXPECT_EQ(valid, c.valid);
        EXPECT_EQ(becomes, c.becomes);
    }
    // Offset 4 is the opening quote. The literal comes back as written, quotes and escapes
    // included, and one that is never closed runs to the end of the line.
    EXPECT_EQ(LiteralAt(R"(x = "a\"b" + 1)", 4), R"("a\"b")");
    EXPECT_EQ(LiteralAt(R"(x = "open)", 4), R"("open)");
}

TEST(Lexer, ACommandLine) {
    Lexer lexer("Make/O/N=(2,3) w2 = {1, \"a\"}");
    std::vector<std::string> seen;
    while (!lexer.AtEnd()) {
        const Token token = lexer.Next();
        // Must stop the test here: a bad token is not read past, so going on could repeat it
        // forever.
        ASSERT_NE(token.kind, TokenKind::kBad);
        // Marks numbers with # and strings with ', so that a number 2 can't pass for a name or
        // sign spelled the same way.
        seen.push_back(token.kind == TokenKind::kNumber   ? "#" + std::to_string(static_cast<int>(token.number))
                       : token.kind == TokenKind::kString ? "'" + token.text
                                                          : token.text);
    }
    const std::vector<std::string> expected = {"Make", "/", "O",  "/", "N", "=",  "(", "#2", ",",
                                               "#3",   ")", "w2", "=", "{", "#1", ",", "'a", "}"};
    EXPECT_EQ(seen, expected);
    Lexer rest("print  x, y");
    rest.Next();
    // The spaces after the word just read are not part of the rest.
    EXPECT_EQ(rest.Rest(), "x, y");
}

TEST(Lexer, SplitCommands) {
    // Empty commands are dropped and the others trimmed. Quotes hide both ; and //, and an escaped
    // quote doesn't end that. An unclosed string takes in the rest of the line, its ; included.
    const std::map<std::string, std::vector<std::string>> cases = {
        {"a; b", {"a", "b"}},
        {"  a  ;;  ; ", {"a"}},
        {"print \"x;y\"; c", {"print \"x;y\"", "c"}},
        {"x = 1 // a comment; not a command", {"x = 1"}},
        {"// only a comment", {}},
        {"print \"a//b\" // c", {"print \"a//b\""}},
        {"print \"q\\\";\"; d", {"print \"q\\\";\"", "d"}},
        {"print \"open; still", {"print \"open; still"}},
        {"a / b", {"a / b"}},
    };
    for (const auto& [line, commands] : cases) EXPECT_EQ(SplitCommands(line), commands) << line;
}

TEST(Values, FormatNumber) {
    // Plain digits are used from 1e-6 up to below 1e21, and an exponent outside that.
    // 9007199254740993 is 2^53 + 1, which the compiler already rounds to the even neighbour ending
    // in 992.
    const std::map<double, std::string> cases = {
        {0.0, "0"},
        {1.0, "1"},
        {-2.5, "-2.5"},
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {123456.789, "123456.789"},
        {1e20, "100000000000000000000"},
        {18446744073709551616.0, "18446744073709551616"},
        {9007199254740993.0, "9007199254740992"},
        {1e21, "1e+21"},
        {1.5e300, "1.5e+300"},
        {1e-6, "0.000001"},
        {1.25e-6, "0.00000125"},
        {1e-7, "1e-07"},
        {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(FormatNumber(value), text) << text;
    // These can't be keys of the map above: -0.0 would count as a duplicate of 0.0, and a NaN
    // breaks the ordering.
    EXPECT_EQ(FormatNumber(-0.0), "-0");
    EXPECT_EQ(FormatNumber(std::numeric_limits<double>::quiet_NaN()), "NaN");
    EXPECT_EQ(FormatNumber(-std::numeric_limits<double>::quiet_NaN()), "NaN");
}

TEST(Values, PrintedNumbersReadBackTheSame) {
    // The fixed seed gives the same values on every run, so a failure can be repeated.
    std::mt19937_64 random(12345);
    for (int i = 0; i < 200000; ++i) {
        std::uint64_t bits = random();
        // Half of the cases are whole numbers or short decimals, where the plain notation matters.
        double value;
        if (i % 2) {
            // The shift, 0 to 63, spreads the magnitudes, and the power of ten, 0 to 8, places the
            // decimal point. With bits = 130 the shift is 2, leaving 32, and 130 % 9 = 4 makes it
            // 32 / 10000 = 0.0032.
            value = static_cast<double>(static_cast<std::int64_t>(bits >> (bits % 64))) / std::pow(10.0, bits % 9);
        } else {
            // Takes the random bits as a double directly, which reaches all exponents, subnormals
            // too. NaNs must be skipped, as they all print alike and their bits would not come
            // back.
            std::memcpy(&value, &bits, sizeof value);
            if (!std::isfinite(value)) continue;
        }
        const std::string text = FormatNumber(value);
        const Token token = Lexer(text).Peek();
        ASSERT_EQ(token.kind, TokenKind::kNumber) << text;
        ASSERT_EQ(Bits(token.number), Bits(value)) << text;
    }
}

TEST(Values, PrintedStringsReadBackTheSame) {
    std::string every;
    // The counter is an int because an unsigned char would wrap to 0 and never reach 256.
    for (int byte = 0; byte < 256; ++byte) every += static_cast<char>(byte);
    const std::string text = FormatString(every);
    // Skips the quotes at both ends. Writing i + 1 < size keeps an empty text from wrapping size -
    // 1 around.
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        // Where char is signed, bytes from 0x80 up would be negative without this cast.
        const auto byte = static_cast<unsigned char>(text[i]);
        EXPECT_TRUE(byte >= 0x20 && byte < 0x7F) << "printed text is plain ASCII";
    }
    const Token token = Lexer(text).Peek();
    ASSERT_EQ(token.kind, TokenKind::kString);
    EXPECT_EQ(token.text, every);
    EXPECT_EQ(FormatString(std::string("a\0\r\n\t\\\"\x7F\x80~", 10)), R"("a\x00\r\n\t\\\"\x7F\x80~")");
}

// Names as a data store would answer them.
class FakeSource : public ValueSource {
public:
    int NamedValue(const std::string& name, Value* value) override {
        if (name == "x")
            *value = Value::Real(2.5);
        else if (name == "z")
            *value = Value::Complex(1, -1);
        else if (name == "s")
            *value = Value::String("str");
        else
            return kUnknownName;
        return 0;
    }
    // Answers from the first index alone, so w[x][1] gives 100 + 2.5 = 102.5. For "w" there must
    // be at least one index.
    int PointValue(const std::string& name, const std::vector<double>& indices, Value* value) override {
        // Recorded before the name is checked, and replaced on each call, so only the latest
        // indices are kept.
        seenIndices = indices;
        if (name != "w") return kUnknownName;
        *value = Value::Real(100 + indices[0]);
        return 0;
    }
    std::vector<double> seenIndices;
};

TEST(Values, ParseValue) {
    FakeSource source;
    struct Case {
        const char* text;
        const char* printed;
    };
    const Case cases[] = {
        {"12", "12"},
        {"cmplx(1, -2)", "cmplx(1, -2)"},
        {"CMPLX(x, 0x10)", "cmplx(2.5, 16)"},
        {"\"a\\x01\"", "\"a\\x01\""},
        {"x", "2.5"},
        {"z", "cmplx(1, -1)"},
        {"s", "\"str\""},
        {"w[3]", "103"},
        {"w[x][1]", "102.5"},
        {"{1, cmplx(2, 3), \"b\", w[0]}", "{1, cmplx(2, 3), \"b\", 100}"},
        {"{}", "{}"},
    };
    for (const Case& c : cases) {
        Lexer lexer(c.text);
        Value value;
        ASSERT_EQ(ParseValue(lexer, &source, &value), 0) << c.text;
        EXPECT_EQ(FormatValue(value), c.printed) << c.text;
        EXPECT_TRUE(lexer.AtEnd()) << c.text;
    }
    // The last case to index a wave is w[0] inside the list, as {} asks for nothing.
    EXPECT_EQ(source.seenIndices, (std::vector<double>{0}));

    // The parts of cmplx must be real numbers, so the complex z is refused, and lists don't nest.
    // An error from the lexer, as for the open string, comes through unchanged.
    const std::pair<const char*, int> refused[] = {
        {"cmplx(1)", kSyntaxError},
        {"cmplx(1, \"a\")", kWrongValueType},
        {"cmplx(z, 1)", kWrongValueType},
        {"{1, {2}}", kSyntaxError},
        {"{1, 2", kSyntaxError},
        {"nothing", kUnknownName},
        {"w[\"a\"]", kWrongValueType},
        {"w[1", kSyntaxError},
        {"", kSyntaxError},
        {"\"open", kBadString},
        {")", kSyntaxError},
    };
    for (const auto& [text, error] : refused) {
        Lexer lexer(text);
        Value value;
        EXPECT_EQ(ParseValue(lexer, &source, &value), error) << text;
    }
    // Without a source a name is simply unknown, so a null pointer is a permitted argument.
    Lexer withoutSource("x");
    Value value;
    EXPECT_EQ(ParseValue(withoutSource, nullptr, &value), kUnknownName);
}

}  // namespace
}  // namespace tarq
