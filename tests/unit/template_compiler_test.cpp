// tarq's template compiler: the layouts of the registered operations field by field, the
// lookups the command-line parser relies on, malformed templates, and registration refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "host/host_calls.h"
#include "host_fixture.h"
#include "language/template_compiler.h"
#include "operations/registration.h"

namespace ztk::testing {
namespace {

using tarq::CompileTemplate;
using tarq::ParameterLayout;
using tarq::TemplateLayout;

// Compiles operation templates and checks the resulting argument blocks to the byte. The expected
// table lists offsets and names; FieldsOf flattens a compiled layout into the same form, sorted by
// offset, so the two can be compared as whole lists while the test also checks that the fields
// fill the block without gaps. Further tests cover lookups, optional and repeated parts, and the
// explanation given for malformed text. The last group starts a host and goes through
// RegisterOperation, where a template is refused if it does not compile or does not add up to the
// block size given, and the list of operations then stays as it was.
struct Field {
    int offset;
    std::string what;
    // The defaulted comparison covers offset and text, which lets EXPECT_EQ compare whole vectors
    // of fields.
    bool operator==(const Field&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints "260 set
// portName" instead of raw bytes.
void PrintTo(const Field& field, std::ostream* out) { *out << field.offset << " " << field.what; }

// The size includes the trailer: ZTKGetPortList2 has its trailer at 4 and a size of 12, so the
// trailer takes 8 bytes.
struct ExpectedLayout {
    const char* operation;
    int size;
    std::vector<Field> fields;
};

// Every field of every block: "presence X" (X a flag with its slash, a keyword or a main
// parameter), "P TYPE" for the value of parameter P, "P N TYPE" for N repeated values, "set P"
// and "set P N" for set words, and the two trailer words.
const std::vector<Field> kPortNameFields = {{0, "presence portName"}, {4, "portName name"}, {260, "set portName"},
                                            {264, "trailer"}};

// Offsets follow from the widths: a presence or set word takes 4 bytes, a number, string or wave
// 8, a name or varName 256. In ZTKGetStatus2 the first parameter has its presence word at 0, its
// value at 4 and its set word at 12, so the next begins at 16. Within a group the values come
// first and the set words after them: /R of ZTKReadWave2 has start at 40, end at 48, then the set
// words at 56 and 60.
const std::vector<ExpectedLayout> kExpected = {
    {"ZTKGetPortList2", 12, {{0, "presence /SCAN"}, {4, "trailer"}}},
    {"ZTKOpenPort2", 272, kPortNameFields},
    {"ZTKClosePort2", 272, kPortNameFields},
    {"ZTKTerminalPort2", 272, kPortNameFields},
    {"ZTKOperationsPort2", 272, kPortNameFields},
    {"ZTK2", 592,
     {{0, "presence /P"}, {4, "portName name"}, {260, "set portName"}, {264, "presence abort"},
      {268, "presence baud"}, {272, "baudRate number"}, {280, "set baudRate"},
      {284, "presence buffer"}, {288, "buffer number"}, {296, "set buffer"},
      {300, "presence databits"}, {304, "databits number"}, {312, "set databits"},
      {316, "presence echo"}, {320, "echo number"}, {328, "set echo"},
      {332, "presence in"}, {336, "inputHandshake number"}, {344, "set inputHandshake"},
      {348, "presence killio"},
      {352, "presence line"}, {356, "online number"}, {364, "set online"},
      {368, "presence out"}, {372, "outputHandshake number"}, {380, "set outputHandshake"},
      {384, "presence parity"}, {388, "parity number"}, {396, "set parity"},
      {400, "presence port"}, {404, "port number"}, {412, "set port"},
      {416, "presence stopbits"}, {420, "stopbits number"}, {428, "set stopbits"},
      {432, "presence terminalEOL"}, {436, "terminalEOL number"}, {444, "set terminalEOL"},
      {448, "presence resetPorts"},
      {452, "presence rts"}, {456, "rts number"}, {464, "set rts"},
      {468, "presence testMode"}, {472, "testMode number"}, {480, "set testMode"},
      {484, "presence DumpTestBuffer"},
      {488, "presence setDTR"}, {492, "setDTR number"}, {500, "set setDTR"},
      {504, "presence setRTS"}, {508, "setRTS number"}, {516, "set setRTS"},
      {520, "presence pulseDTR"}, {524, "pulseDTR number"}, {532, "set pulseDTR"},
      {536, "presence pulseRTS"}, {540, "pulseRTS number"}, {548, "set pulseRTS"},
      {552, "presence sendBreak"}, {556, "sendBreak number"}, {564, "set sendBreak"},
      {568, "presence hupcl"}, {572, "hupcl number"}, {580, "set hupcl"}, {584, "trailer"}}},
    {"ZTKGetModemLines2", 272, {{0, "presence /P"}, {4, "portName name"}, {260, "set portName"}, {264, "trailer"}}},
    {"ZTKGetStatus2", 56,
     {{0, "presence channelNumber"}, {4, "channelNumber number"}, {12, "set channelNumber"},
      {16, "presence whichStatus"}, {20, "whichStatus number"}, {28, "set whichStatus"},
      {32, "presence options"}, {36, "options number"}, {44, "set options"}, {48, "trailer"}}},
    {"ZTKRead2", 26064,
     {{0, "presence /N"}, {4, "maxChars number"}, {12, "set maxChars"},
      {16, "presence /O"}, {20, "timeOutSeconds number"}, {28, "set timeOutSeconds"}, {32, "presence /Q"},
      {36, "presence /T"}, {40, "terminator string"}, {48, "set terminator"},
      {52, "presence varNames"}, {56, "varNames 100 varName"}, {25656, "set varNames 100"}, {26056, "trailer"}}},
    {"ZTKReadWave2", 1292,
     {{0, "presence /N"}, {4, "maxChars number"}, {12, "set maxChars"},
      {16, "presence /O"}, {20, "timeOutSeconds number"}, {28, "set timeOutSeconds"}, {32, "presence /Q"},
      {36, "presence /R"}, {40, "start number"}, {48, "end number"}, {56, "set start"}, {60, "set end"},
      {64, "presence /T"}, {68, "terminator string"}, {76, "set terminator"},
      {80, "presence waves"}, {84, "waves 100 wave"}, {884, "set waves 100"}, {1284, "trailer"}}},
    {"ZTKReadBinary2", 26112,
     {{0, "presence /B"}, {4, "presence /O"}, {8, "timeOutSeconds number"}, {16, "set timeOutSeconds"},
      {20, "presence /Q"}, {24, "presence /S"}, {28, "strLen number"}, {36, "set strLen"},
      {40, "presence /T"}, {44, "terminators string"}, {52, "set terminators"},
      {56, "presence /TYPE"}, {60, "dataType number"}, {68, "set dataType"},
      {72, "presence /Y"}, {76, "offset number"}, {84, "multiplier number"}, {92, "set offset"},
      {96, "set multiplier"},
      {100, "presence varNames"}, {104, "varNames 100 varName"}, {25704, "set varNames 100"}, {26104, "trailer"}}},
    {"ZTKReadBinaryWave2", 1280,
     {{0, "presence /B"}, {4, "presence /O"}, {8, "timeOutSeconds number"}, {16, "set timeOutSeconds"},
      {20, "presence /Q"}, {24, "presence /TYPE"}, {28, "dataType number"}, {36, "set dataType"},
      {40, "presence /Y"}, {44, "offset number"}, {52, "multiplier number"}, {60, "set offset"},
      {64, "set multiplier"},
      {68, "presence waves"}, {72, "waves 100 wave"}, {872, "set waves 100"}, {1272, "trailer"}}},
    {"ZTKReadHex2", 26040,
     {{0, "presence /L"}, {4, "presence /O"}, {8, "timeOutSeconds number"}, {16, "set timeOutSeconds"},
      {20, "presence /Q"}, {24, "presence /W"},
      {28, "presence varNames"}, {32, "varNames 100 varName"}, {25632, "set varNames 100"}, {26032, "trailer"}}},
    {"ZTKReadHexWave2", 1268,
     {{0, "presence /L"}, {4, "presence /O"}, {8, "timeOutSeconds number"}, {16, "set timeOutSeconds"},
      {20, "presence /Q"}, {24, "presence /R"}, {28, "start number"}, {36, "end number"}, {44, "set start"},
      {48, "set end"}, {52, "presence /W"},
      {56, "presence waves"}, {60, "waves 100 wave"}, {860, "set waves 100"}, {1260, "trailer"}}},
    {"ZTKWrite2", 44,
     {{0, "presence /O"}, {4, "timeOutSeconds number"}, {12, "set timeOutSeconds"}, {16, "presence /Q"},
      {20, "presence str"}, {24, "str string"}, {32, "set str"}, {36, "trailer"}}},
    {"ZTKWriteWave2", 1312,
     {{0, "presence /F"}, {4, "numericFormat string"}, {12, "leader string"}, {20, "separator string"},
      {28, "terminator string"}, {36, "set numericFormat"}, {40, "set leader"}, {44, "set separator"},
      {48, "set terminator"},
      {52, "presence /O"}, {56, "timeOutSeconds number"}, {64, "set timeOutSeconds"}, {68, "presence /Q"},
      {72, "presence /R"}, {76, "start number"}, {84, "end number"}, {92, "set start"}, {96, "set end"},
      {100, "presence waves"}, {104, "waves 100 wave"}, {904, "set waves 100"}, {1304, "trailer"}}},
    {"ZTKWriteBinary2", 1252,
     {{0, "presence /B"}, {4, "presence /O"}, {8, "timeOutSeconds number"}, {16, "set timeOutSeconds"},
      {20, "presence /Q"}, {24, "presence /TYPE"}, {28, "dataType number"}, {36, "set dataType"},
      {40, "presence numbers"}, {44, "numbers 100 number"}, {844, "set numbers 100"}, {1244, "trailer"}}},
    {"ZTKWriteBinaryWave2", 1252,
     {{0, "presence /B"}, {4, "presence /O"}, {8, "timeOutSeconds number"}, {16, "set timeOutSeconds"},
      {20, "presence /Q"}, {24, "presence /TYPE"}, {28, "dataType number"}, {36, "set dataType"},
      {40, "presence waves"}, {44, "waves 100 wave"}, {844, "set waves 100"}, {1244, "trailer"}}},
    {"ZTKWriteHex2", 1240,
     {{0, "presence /L"}, {4, "presence /O"}, {8, "timeOutSeconds number"}, {16, "set timeOutSeconds"},
      {20, "presence /Q"}, {24, "presence /W"},
      {28, "presence numbers"}, {32, "numbers 100 number"}, {832, "set numbers 100"}, {1232, "trailer"}}},
    {"ZTKWriteHexWave2", 1308,
     {{0, "presence /F"}, {4, "leader string"}, {12, "separator string"}, {20, "terminator string"},
      {28, "set leader"}, {32, "set separator"}, {36, "set terminator"},
      {40, "presence /L"}, {44, "presence /O"}, {48, "timeOutSeconds number"}, {56, "set timeOutSeconds"},
      {60, "presence /Q"}, {64, "presence /R"}, {68, "start number"}, {76, "end number"}, {84, "set start"},
      {88, "set end"}, {92, "presence /W"},
      {96, "presence waves"}, {100, "waves 100 wave"}, {900, "set waves 100"}, {1300, "trailer"}}},
};

// The expected table holds no widths, so the width travels beside the field for the check that one
// field ends where the next begins.
struct SizedField {
    Field field;
    int bytes;
};

// Adds the value and the set words but no presence word, because the parameters of one flag or
// keyword share a single presence word, which the caller adds once.
void AddParameterFields(const ParameterLayout& parameter, std::vector<SizedField>* fields) {
    const std::string type = tarq::ParameterTypeName(parameter.type);
    // The count is written only above 1, to match the table's notation: "portName name" against
    // "waves 100 wave".
    const std::string count = parameter.count > 1 ? " " + std::to_string(parameter.count) : "";
    // Repeated values lie side by side as one field: 100 waves from 84 take 800 bytes and end at
    // 884.
    fields->push_back({{parameter.valueOffset, parameter.name + count + " " + type},
                       parameter.count * tarq::ValueBytes(parameter.type)});
    // A repeated parameter has one set word per element, so 100 of them from 884 end at 1284.
    fields->push_back({{parameter.setOffset, "set " + parameter.name + count}, parameter.count * tarq::kWordBytes});
}

// The fields as the command-line parser sees them through the layout's lists, in offset order.
std::vector<SizedField> FieldsOf(const TemplateLayout& layout) {
    std::vector<SizedField> fields;
    // Flags and keywords sit in separate lists with items of the same type, so one loop serves
    // both.
    for (const auto* switches : {&layout.flags, &layout.keywords}) {
        for (const tarq::SwitchLayout& item : *switches) {
            // The slash comes from the item's kind and not from the list it was found in, so a
            // wrong kind shows up as a wrong name in the comparison.
            const std::string prefix = item.kind == tarq::SwitchKind::kFlag ? "/" : "";
            fields.push_back({{item.presenceOffset, "presence " + prefix + item.name}, tarq::kWordBytes});
            for (const ParameterLayout& parameter : item.parameters) {
                // A parameter inside a flag or keyword repeats the offset of the shared presence
                // word. That is how a lookup by parameter name alone can still tell whether its
                // flag was given.
                EXPECT_EQ(parameter.presenceOffset, item.presenceOffset) << parameter.name;
                AddParameterFields(parameter, &fields);
            }
        }
    }
    // Main parameters belong to no flag or keyword, so here the presence word is the parameter's
    // own.
    for (const ParameterLayout& parameter : layout.parameters) {
        fields.push_back({{parameter.presenceOffset, "presence " + parameter.name}, tarq::kWordBytes});
        AddParameterFields(parameter, &fields);
    }
    // The trailer counts as one field, although it is made of several words.
    fields.push_back({{layout.trailerOffset, "trailer"}, tarq::kTrailerWords * tarq::kWordBytes});
    // The lists are not in offset order: for /R of ZTKReadWave2 the fields are pushed as 40, 56,
    // 48, 60 and must become 40, 48, 56, 60. The stable sort keeps fields that share an offset in
    // the order they were added, so a failure reads the same on each run.
    std::stable_sort(fields.begin(), fields.end(),
                     [](const SizedField& a, const SizedField& b) { return a.field.offset < b.field.offset; });
    return fields;
}

TEST(TemplateCompiler, RegisteredTemplatesGiveTheBlockLayoutsFieldByField) {
    std::map<std::string, const ExpectedLayout*> expected;
    // Keyed by operation name, so the test does not depend on the order of the registration
    // tables. A name listed twice in kExpected would collapse into one entry and fail the size
    // check below.
    for (const ExpectedLayout& layout : kExpected) expected[layout.operation] = &layout;
    // The registered operations come from two tables, and both have to be covered.
    std::vector<OperationSpec> operations(std::begin(kOperations), std::end(kOperations));
    operations.insert(operations.end(), std::begin(kLaterOperations), std::end(kLaterOperations));
    ASSERT_EQ(expected.size(), operations.size());

    for (const OperationSpec& operation : operations) {
        SCOPED_TRACE(operation.cmdTemplate);
        TemplateLayout layout;
        std::string problem;
        ASSERT_EQ(CompileTemplate(operation.cmdTemplate, &layout, &problem), 0) << problem;
        // This must come before the indexing below, which would insert a null pointer for an
        // unknown name and then dereference it. Since matched entries are erased, a second
        // operation with the same name fails here too.
        ASSERT_EQ(expected.count(layout.operationName), 1u) << layout.operationName;
        // Refers to the entry in kExpected, not to the map's pointer, so it stays valid after the
        // erase.
        const ExpectedLayout& want = *expected[layout.operationName];
        expected.erase(layout.operationName);

        EXPECT_EQ(layout.size, want.size);
        // The compiled size must also equal the block size that the library hands over at
        // registration.
        EXPECT_EQ(layout.size, operation.blockSize);
        const std::vector<SizedField> fields = FieldsOf(layout);
        std::vector<Field> got;
        // The running end of the fields so far. For ZTKWrite2 it goes 4, 12, 16, 20, 24, 32, 36
        // and finally 44, and each offset must equal the end before it.
        int end = 0;
        for (const SizedField& field : fields) {
            EXPECT_EQ(field.field.offset, end) << "gap or overlap before " << field.field.what;
            end = field.field.offset + field.bytes;
            got.push_back(field.field);
        }
        // The trailer has to be the last thing in the block, with nothing left over behind it.
        EXPECT_EQ(end, layout.size);
        EXPECT_EQ(got, want.fields);
    }
    // Anything left here is an expected operation that is not registered.
    EXPECT_TRUE(expected.empty());
}

// The templates are picked by their index in kOperations, so reordering that table changes which
// operation each block of checks works on.
TEST(TemplateCompiler, LookupsTellOptionalPartsRepeatsAndOffsets) {
    auto compile = [](const char* text) {
        TemplateLayout layout;
        std::string problem;
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda that
        // returns a layout cannot do.
        EXPECT_EQ(CompileTemplate(text, &layout, &problem), 0) << problem;
        return layout;
    };
    const TemplateLayout terminal = compile(kOperations[3].cmdTemplate);
    // Fatal, because the next line indexes the first parameter.
    ASSERT_EQ(terminal.parameters.size(), 1u);
    EXPECT_TRUE(terminal.parameters[0].optional);
    // Optional and required parameters are laid out alike, so the field table above cannot tell
    // them apart and the flag is checked here.
    EXPECT_FALSE(compile(kOperations[1].cmdTemplate).parameters[0].optional);

    const TemplateLayout ztk2 = compile(kOperations[5].cmdTemplate);
    // Found in capitals here and in small letters below: the lookup ignores case.
    ASSERT_NE(ztk2.FindKeyword("KILLIO"), nullptr);
    EXPECT_TRUE(ztk2.FindKeyword("killio")->parameters.empty());
    EXPECT_EQ(ztk2.FindKeyword("killio")->kind, tarq::SwitchKind::kKeyword);
    EXPECT_EQ(ztk2.FindKeyword("P"), nullptr) << "flags and keywords are looked up apart";
    EXPECT_EQ(ztk2.FindFlag("p")->parameters.at(0).type, tarq::ParameterType::kName);
    // baudRate is the value of the keyword baud, so the lookup by name reaches inside keywords,
    // and 268 is the presence word of baud.
    EXPECT_EQ(ztk2.FindParameter("baudRate")->presenceOffset, 268);
    // The same number as the presence entries of ZTK2 in kExpected once /P is left out.
    EXPECT_EQ(ztk2.keywords.size(), 23u);
    EXPECT_TRUE(ztk2.parameters.empty());

    const TemplateLayout writeWave = compile(kOperations[14].cmdTemplate);
    const tarq::FlagLayout* format = writeWave.FindFlag("F");
    ASSERT_NE(format, nullptr);
    ASSERT_EQ(format->parameters.size(), 4u);
    EXPECT_FALSE(format->parameters[0].optional);
    // Of the four parameters of /F only the first is required; the other three may be left off.
    for (int i = 1; i < 4; ++i) EXPECT_TRUE(format->parameters[i].optional) << i;
    EXPECT_TRUE(writeWave.FindParameter("end")->optional);
    const ParameterLayout& waves = writeWave.parameters.at(0);
    EXPECT_EQ(waves.count, 100);
    // The last of 100 elements: its value starts at 896 and ends at 904, exactly where the set
    // words begin, and its own set word starts at 1300.
    EXPECT_EQ(waves.ValueOffset(99), 104 + 99 * 8);
    EXPECT_EQ(waves.SetOffset(99), 904 + 99 * 4);

    const TemplateLayout readBinary = compile(kOperations[9].cmdTemplate);
    EXPECT_EQ(readBinary.FindFlag("T")->parameters.at(0).name, "terminators");
    // Matching takes the whole name and ignores case: "type" finds /TYPE and is not mistaken for
    // /T, looked up just before.
    EXPECT_EQ(readBinary.FindFlag("type")->parameters.at(0).name, "dataType");
    EXPECT_EQ(readBinary.FindFlag("X"), nullptr);
    // The second element lies one varName, 256 bytes, after the first.
    EXPECT_EQ(readBinary.FindParameter("varNames")->ValueOffset(1), 104 + 256);
}

// Uses a template made up for the test, which combines a braced group after a keyword, an optional
// member in that group and an optional repeated main parameter.
TEST(TemplateCompiler, KeywordGroupsAndOptionalPartsLayOutLikeFlags) {
    TemplateLayout layout;
    std::string problem;
    // Traced through: key has its presence word at 0, a at 4, b at 12 and the set words at 20 and
    // 24. Then c has its presence word at 28, its value at 32 and its set word at 40. Then w has
    // its presence word at 44, three values of 8 bytes from 48 and three set words from 72, which
    // leaves the trailer at 84 and a size of 92.
    ASSERT_EQ(CompileTemplate("ZTKX2 key={number:a, [string:b]}, number:c [, wave[3]:w]", &layout, &problem), 0)
        << problem;
    const tarq::KeywordLayout& key = layout.keywords.at(0);
    EXPECT_EQ(key.presenceOffset, 0);
    EXPECT_EQ(key.parameters.at(0).valueOffset, 4);
    EXPECT_EQ(key.parameters.at(1).valueOffset, 12);
    EXPECT_EQ(key.parameters.at(0).setOffset, 20);
    EXPECT_EQ(key.parameters.at(1).setOffset, 24);
    EXPECT_FALSE(key.parameters[0].optional);
    // Brackets inside the braces make only b optional; a stays required.
    EXPECT_TRUE(key.parameters[1].optional);
    ASSERT_EQ(layout.parameters.size(), 2u);
    EXPECT_EQ(layout.parameters[0].presenceOffset, 28);
    EXPECT_FALSE(layout.parameters[0].optional);
    const ParameterLayout& w = layout.parameters[1];
    EXPECT_TRUE(w.optional);
    EXPECT_EQ(w.count, 3);
    EXPECT_EQ(w.presenceOffset, 44);
    EXPECT_EQ(w.valueOffset, 48);
    EXPECT_EQ(w.setOffset, 72);
    EXPECT_EQ(layout.trailerOffset, 84);
    EXPECT_EQ(layout.size, 92);
}

TEST(TemplateCompiler, MalformedTemplatesAreRefusedWithTheReason) {
    struct Case {
        const char* text;
        const char* problem;  // a part of the explanation
    };
    // Columns count from 1, so in "ZTKBad2 /N=numbr:x" the type begins at column 12. For an
    // unclosed bracket the column is that of the opening one, not of the place where reading
    // stopped. Duplicates are found without regard to case and reported in the second spelling.
    // The twenty-digit repeat count is larger than a 64-bit integer can hold and must give the
    // range message, not a wrapped number.
    const Case cases[] = {
        {"", "does not begin with an operation name at column 1"},
        {"  /Q", "does not begin with an operation name"},
        {"ZTKBad2 /N=numbr:x", "unknown parameter type \"numbr\" at column 12"},
        {"ZTKBad2 numbr:x", "unknown parameter type \"numbr\""},
        {"ZTKBad2 /N=number", "':' and a parameter name must follow the type \"number\""},
        {"ZTKBad2 number, string:s", "':' and a parameter name must follow the type \"number\""},
        {"ZTKBad2 number:", "a parameter name must follow \"number:\""},
        {"ZTKBad2 /N=", "a parameter type must come here"},
        {"ZTKBad2 /R=[number:a,number:b", "'[' is not closed by ']' at column 12"},
        {"ZTKBad2 /F={string:a[, string:b}", "'[' is not closed by ']' at column 21"},
        {"ZTKBad2 /F={string:a", "'{' is not closed by '}'"},
        {"ZTKBad2 [name:a", "'[' is not closed by ']'"},
        {"ZTKBad2 name:a]", "']' closes no '['"},
        {"ZTKBad2 name:a}", "'}' closes no '{'"},
        {"ZTKBad2 /N={}", "a group must hold at least one parameter"},
        {"ZTKBad2 /N={number:a {number:b}}", "unexpected '{'"},
        {"ZTKBad2 /N=wave[100]:w", "a repeated parameter may only stand in the main part"},
        {"ZTKBad2 wave[101]:w", "a repeat count must be from 1 to 100"},
        {"ZTKBad2 wave[0]:w", "a repeat count must be from 1 to 100"},
        {"ZTKBad2 wave[99999999999999999999]:w", "a repeat count must be from 1 to 100"},
        {"ZTKBad2 wave[100:w", "a repeat count must be written [N]"},
        {"ZTKBad2 /Q /q", "the flag /q appears twice"},
        {"ZTKBad2 abort, ABORT", "the keyword ABORT appears twice"},
        {"ZTKBad2 /P=number:a number:A", "the parameter name \"A\" appears twice"},
        {"ZTKBad2 number:a /Q", "a flag must come before the keywords and parameters"},
        {"ZTKBad2 /=number:a", "a flag name must follow '/'"},
        {"ZTKBad2 number:a; number:b", "unexpected ';'"},
    };
    for (const Case& c : cases) {
        // A fresh layout and explanation for each case, so nothing left by an earlier refusal can
        // satisfy the check.
        TemplateLayout layout;
        std::string problem;
        EXPECT_EQ(CompileTemplate(c.text, &layout, &problem), tarq::kTemplateRefused) << c.text;
        // Only a part of the explanation is searched for, so the wording around it, such as a
        // column the case does not mention, may differ.
        EXPECT_NE(problem.find(c.problem), std::string::npos) << c.text << " -> " << problem;
    }
}

// Gives RegisterOperation a function of the right type to point to; the tests here register
// operations but do not run them.
int Nothing(void*) { return 0; }

// Adds nothing to HostTest; it gives these tests a suite name of their own.
class RegistrationTest : public HostTest {};

TEST_F(RegistrationTest, EveryRegisteredOperationKeepsItsCompiledLayout) {
    ASSERT_TRUE(StartHost());
    // Starting the host must register both tables completely, with nothing extra.
    ASSERT_EQ(Host().Operations().size(), std::size(kOperations) + std::size(kLaterOperations));
    for (const tarq::RegisteredOperation& operation : Host().Operations()) {
        EXPECT_EQ(operation.layout.size, operation.blockSize) << operation.cmdTemplate;
        // rfind with position 0 tests only the beginning of the text. The added space makes the
        // whole first word match, so a name that is merely the start of a longer one fails.
        EXPECT_EQ(operation.cmdTemplate.rfind(operation.layout.operationName + " ", 0), 0u) << operation.cmdTemplate;
    }
}

TEST_F(RegistrationTest, ATemplateThatDoesNotCompileOrFitItsBlockIsRefused) {
    ASSERT_TRUE(StartHost());
    // Taken after the start, so that the checks below measure only what this test adds.
    const std::size_t registered = Host().Operations().size();
    struct Case {
        const char* text;
        int blockSize;
        const char* message;
    };
    // The second template needs 24 bytes: a presence word of 4, a number of 8, a set word of 4 and
    // the trailer of 8. Giving 23 is one short, while the first case fails on its text before its
    // size can matter.
    const Case cases[] = {
        {"ZTKBad2 /N=numbr:x", 24, "tarq: cannot register \"ZTKBad2 /N=numbr:x\": unknown parameter type \"numbr\""},
        {"ZTKBad2 /N=number:x", 23, "tarq: cannot register ZTKBad2: its template lays out 24 bytes, the library gave 23"},
    };
    for (const Case& c : cases) {
        ::testing::internal::CaptureStderr();
        // The reason goes to the standard error stream, not to the caller, who gets only the code;
        // hence the capture around this call.
        EXPECT_EQ(RegisterOperation(c.text, "", "", c.blockSize, &Nothing, 0), tarq::kTemplateRefused) << c.text;
        const std::string said = ::testing::internal::GetCapturedStderr();
        EXPECT_NE(said.find(c.message), std::string::npos) << said;
        // A refused operation must not leave a half-registered entry behind.
        EXPECT_EQ(Host().Operations().size(), registered);
    }
    // The template of the second case with its true size is accepted, which shows that the size
    // alone caused that refusal.
    EXPECT_EQ(RegisterOperation("ZTKGood2 /N=number:x", "", "", 24, &Nothing, 0), 0);
    ASSERT_EQ(Host().Operations().size(), registered + 1);
    // New operations go to the end of the list, and the layout is kept with them: the value of x
    // follows the 4-byte presence word.
    EXPECT_EQ(Host().Operations().back().layout.FindFlag("N")->parameters.at(0).valueOffset, 4);
}

}  // namespace
}  // namespace ztk::testing
