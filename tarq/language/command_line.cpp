// The command-line parser: flags first ("/N=5", "/Q", "/R=[2,7]", "/Y={0.5, 2}"), then the
// main part, whose items are separated by commas: keywords in any order ("baud=9600", "killio")
// and the positional parameters in template order, a repeated one taking the rest of the line.
// Every value is written where the compiled layout says, with its presence and set words.
#include "language/command_line.h"

#include <cstring>

#include "data/data_store.h"
#include "data/error_codes.h"
#include "host/memory.h"

namespace tarq {

namespace {

// Every opener other than '{' is paired with ']', so a group in the layout has to open with '{' or
// '['.
char ClosingOf(char opener) { return opener == '{' ? '}' : ']'; }

// Works in one pass, looking at the next token before taking it. Each step returns 0 or an error
// code, and the first error ends the parse with its message in problem_. Layout, data and block
// are held by reference, so they must outlive the parser. A parser serves one Run: the block is
// reset there, but the lexer, next_ and repeat_ are not.
class Parser {
public:
    Parser(std::string_view arguments, const TemplateLayout& layout, ValueSource* values, DataStore& data,
           ParameterBlock* block)
        : lexer_(arguments), layout_(layout), values_(values), data_(data), block_(*block) {}

    int Run() {
        // Must come before any parsing: Given reads the presence words, and one left from an
        // earlier line would make a first flag look repeated.
        block_.Reset(layout_.size);
        while (lexer_.Peek().IsSymbol('/'))
            if (int error = Flag()) return error;
        if (int error = MainPart()) return error;
        // Checked last, because keywords may stand before or between the positional values, so
        // only the end of the line shows what was left out.
        return MissingParameters();
    }

    const std::string& Problem() const { return problem_; }

private:
    // Hands the code back, so that a caller can store the message and return in one statement.
    int Fail(int code, std::string problem) {
        problem_ = std::move(problem);
        return code;
    }

    // What the line holds where it went wrong, for the message.
    std::string Here() const {
        const Token& token = lexer_.Peek();
        if (token.Is(TokenKind::kEnd)) return "at the end of the line";
        std::string rest(lexer_.Rest());
        // The cut keeps the total at 24 characters: a rest of 30 becomes its first 21 and three
        // dots, while one of 24 stays whole.
        if (rest.size() > 24) rest = rest.substr(0, 21) + "...";
        return "at: " + rest;
    }

    // A token the lexer could not read is reported with its own code.
    int BadToken() {
        const Token& token = lexer_.Peek();
        const int code = token.Is(TokenKind::kBad) ? token.error : kSyntaxError;
        return Fail(code, "The line cannot be read " + Here());
    }

    // Entered with '/' as the next token, which the first Next takes. Messages about the flag's
    // values use the layout's spelling of its name, not the typed one.
    int Flag() {
        lexer_.Next();
        if (!lexer_.Peek().Is(TokenKind::kName)) {
            if (lexer_.Peek().Is(TokenKind::kBad)) return BadToken();
            return Fail(kSyntaxError, "A flag name must follow '/', " + Here());
        }
        const std::string name = lexer_.Next().text;
        const SwitchLayout* flag = layout_.FindFlag(name);
        if (!flag) return Fail(kUnknownFlag, layout_.operationName + " has no flag /" + name + ".");
        return Switch(*flag, "/" + flag->name);
    }

    // A flag or keyword and its values: "/Q", "killio", "/N=5", "/R=[2,7]", "/Y={0.5, 2}".
    int Switch(const SwitchLayout& item, const std::string& label) {
        // The presence word doubles as the mark for duplicates: in "/N=5/N=6" the first /N sets it
        // to 1 and the second is refused. It is set before the values are read, so after an error
        // the block may be partly filled and means nothing.
        if (Given(item.presenceOffset)) return Fail(kSyntaxError, label + " is given twice.");
        block_.PutWord(item.presenceOffset, 1);
        if (item.parameters.empty()) {
            if (lexer_.Peek().IsSymbol('=')) return Fail(kSyntaxError, label + " takes no value.");
            return 0;
        }
        if (!lexer_.Accept('=')) return Fail(kSyntaxError, label + " needs '=' and a value.");
        // Without a group character the item takes a single value, that of its first parameter.
        if (!item.group) return ParameterValue(item.parameters[0], 0);
        return Group(item, label);
    }

    // "{a, b, c}" or "[a, b]": values by position; any may be left empty or left off the end,
    // and its set word stays 0; at least one must be given.
    int Group(const SwitchLayout& item, const std::string& label) {
        const char opener = item.group;
        const char closer = ClosingOf(opener);
        const std::string shape = std::string(1, opener) + "..." + closer;
        if (!lexer_.Accept(opener)) {
            if (lexer_.Peek().Is(TokenKind::kBad)) return BadToken();
            return Fail(kSyntaxError, label + " takes its values in " + shape + ".");
        }
        const std::size_t slots = item.parameters.size();
        // With two slots, "{,2}" meets ',' at once, leaves slot 0 unset and puts 2 into slot 1.
        // "{1,}" is accepted too, but "{1,2,}" fails at its second comma, and "{}" fails because
        // given stays 0.
        std::size_t slot = 0;
        int given = 0;
        for (;;) {
            if (!lexer_.Peek().IsSymbol(',') && !lexer_.Peek().IsSymbol(closer)) {
                if (int error = ParameterValue(item.parameters[slot], 0)) return error;
                ++given;
            }
            if (lexer_.Accept(closer)) break;
            if (!lexer_.Accept(',')) {
                if (lexer_.Peek().Is(TokenKind::kBad)) return BadToken();
                return Fail(kSyntaxError, label + ": expected ',' or '" + closer + "', " + Here());
            }
            // This also keeps the index into item.parameters in range, since the next turn may
            // read a value for the new slot.
            if (++slot >= slots)
                return Fail(kTooManyValues, label + " takes at most " + std::to_string(slots) + " values.");
        }
        if (given == 0) return Fail(kMissingParameter, label + " needs at least one value in " + shape + ".");
        return 0;
    }

    // Keywords and positional parameters, separated by commas.
    int MainPart() {
        // An empty main part is no error here; Run goes on to MissingParameters, which decides
        // whether something was required.
        if (lexer_.AtEnd()) return 0;
        for (;;) {
            if (int error = MainItem()) return error;
            if (lexer_.AtEnd()) return 0;
            if (!lexer_.Accept(',')) {
                if (lexer_.Peek().Is(TokenKind::kBad)) return BadToken();
                if (lexer_.Peek().IsSymbol('/'))
                    return Fail(kSyntaxError, "Flags must come before the parameters, " + Here());
                return Fail(kSyntaxError, "Expected ',' between parameters, " + Here());
            }
            if (lexer_.AtEnd()) return Fail(kSyntaxError, "A parameter must follow the last ','.");
        }
    }

    int MainItem() {
        const Token& token = lexer_.Peek();
        if (token.Is(TokenKind::kBad)) return BadToken();
        if (token.IsSymbol(',')) return Fail(kSyntaxError, "A parameter is missing before ',', " + Here());
        // A name that matches a keyword is taken as that keyword even when a positional name is
        // due. It leaves next_ and repeat_ alone, so a keyword may stand in the middle of a
        // repeated parameter's values.
        if (token.Is(TokenKind::kName))
            if (const SwitchLayout* keyword = layout_.FindKeyword(token.text)) {
                lexer_.Next();
                return Switch(*keyword, keyword->name);
            }
        if (next_ >= layout_.parameters.size()) return NoPlaceFor(token);
        const ParameterLayout& parameter = layout_.parameters[next_];
        if (int error = ParameterValue(parameter, repeat_)) return error;
        // With counts 1 and 3, the first item fills parameter 0 and the next three fill parameter
        // 1 at indexes 0, 1 and 2. Then next_ is 2, and a fifth item that is no keyword goes to
        // NoPlaceFor.
        if (++repeat_ >= parameter.count) {
            ++next_;
            repeat_ = 0;
        }
        return 0;
    }

    // An item after every positional parameter has its value.
    int NoPlaceFor(const Token& token) {
        const std::string& operation = layout_.operationName;
        // When the operation has keywords, a leftover item is reported as a keyword problem rather
        // than as one value too many.
        if (!layout_.keywords.empty()) {
            if (token.Is(TokenKind::kName))
                return Fail(kUnknownKeyword, operation + " has no keyword " + token.text + ".");
            return Fail(kUnknownKeyword, operation + " expects a keyword, " + Here());
        }
        // Has to precede back(), which needs a parameter to return.
        if (layout_.parameters.empty()) return Fail(kTooManyValues, operation + " takes no parameters.");
        const ParameterLayout& last = layout_.parameters.back();
        if (last.count > 1)
            return Fail(kTooManyValues,
                        operation + " takes at most " + std::to_string(last.count) + " " + last.name + ".");
        const std::size_t count = layout_.parameters.size();
        return Fail(kTooManyValues, operation + " takes " + std::to_string(count) +
                                        (count == 1 ? " parameter." : " parameters."));
    }

    // Main parameters that must be given and were not.
    int MissingParameters() {
        // Only main parameters are looked at, so flags and keywords may be left out. One value is
        // enough for a repeated parameter, as its first value sets the presence word.
        for (const ParameterLayout& parameter : layout_.parameters)
            if (!parameter.optional && !Given(parameter.presenceOffset))
                return Fail(kMissingParameter, layout_.operationName + " needs " + parameter.name + ".");
        return 0;
    }

    // The index-th value of a parameter, its set word, and the presence word it belongs to.
    int ParameterValue(const ParameterLayout& parameter, int index) {
        const int offset = parameter.ValueOffset(index);
        if (lexer_.Peek().Is(TokenKind::kBad)) return BadToken();
        // Taken before the value is parsed, because ParseValue moves the lexer on; the message
        // then shows where the value began.
        const std::string at = Here();
        switch (parameter.type) {
            case ParameterType::kNumber: {
                Value value;
                if (int error = ParseValue(lexer_, values_, &value)) return ValueFailed(parameter, error, at);
                // A complex number is refused here too, not reduced to its real part.
                if (value.kind != ValueKind::kReal)
                    return Fail(kWrongValueType, parameter.name + " takes a number, not " + KindName(value) + ".");
                block_.PutDouble(offset, value.real);
                break;
            }
            case ParameterType::kString: {
                Value value;
                if (int error = ParseValue(lexer_, values_, &value)) return ValueFailed(parameter, error, at);
                if (value.kind != ValueKind::kString)
                    return Fail(kWrongValueType, parameter.name + " takes a string, not " + KindName(value) + ".");
                if (int error = block_.PutString(offset, value.text))
                    return Fail(error, "No memory for the string of " + parameter.name + ".");
                break;
            }
            case ParameterType::kName:
            case ParameterType::kVarName:
            case ParameterType::kWave: {
                std::string name;
                if (int error = Name(parameter, &name)) return error;
                if (parameter.type != ParameterType::kWave) {
                    block_.PutName(offset, name);
                } else {
                    // An unknown wave is not an error at this point: the field gets a null handle
                    // and the set word still becomes 1. The wave's handle is not added to the
                    // block's strings, so the block does not dispose of it.
                    const Wave* wave = data_.FindWave(name);
                    block_.PutHandle(offset, wave ? wave->GetHandle() : nullptr);
                }
                break;
            }
        }
        // Reached only once the value is stored; after a failed value its set word stays 0.
        block_.PutWord(parameter.presenceOffset, 1);
        block_.PutWord(parameter.SetOffset(index), 1);
        return 0;
    }

    // Takes the token only if it is a name, then checks it against the data store's rule for names
    // before the caller stores it.
    int Name(const ParameterLayout& parameter, std::string* name) {
        const Token& token = lexer_.Peek();
        if (token.Is(TokenKind::kString) || token.Is(TokenKind::kNumber))
            return Fail(kWrongValueType, parameter.name + " takes a name, not a " +
                                             (token.Is(TokenKind::kString) ? "string." : "number."));
        if (!token.Is(TokenKind::kName))
            return Fail(kSyntaxError, parameter.name + " takes a name, " + Here());
        *name = lexer_.Next().text;
        if (!DataStore::IsValidName(*name))
            return Fail(kBadName, "\"" + *name + "\" cannot be the name of " + parameter.name + ".");
        return 0;
    }

    // Keeps the error code from ParseValue and adds the parameter and the position noted before
    // parsing.
    int ValueFailed(const ParameterLayout& parameter, int error, const std::string& at) {
        return Fail(error, "In the value of " + parameter.name + ", " + at);
    }

    // Each phrase carries its article, to fit messages such as "takes a number, not a string."
    static std::string KindName(const Value& value) {
        switch (value.kind) {
            case ValueKind::kReal: return "a number";
            case ValueKind::kComplex: return "a complex number";
            case ValueKind::kString: return "a string";
            case ValueKind::kList: return "a list of values";
        }
        return "this value";
    }

    bool Given(int presenceOffset) const {
        std::int32_t word = 0;
        // Copied out rather than read through a cast pointer, since the block is plain bytes and
        // the offset need not be aligned.
        std::memcpy(&word, block_.Bytes().data() + presenceOffset, sizeof word);
        return word != 0;
    }

    Lexer lexer_;
    const TemplateLayout& layout_;
    ValueSource* values_;
    DataStore& data_;
    ParameterBlock& block_;
    std::size_t next_ = 0;  // the positional parameter the next item goes to
    int repeat_ = 0;        // values it has so far
    std::string problem_;
};

}  // namespace

// String handles placed in the block die with it, so they must not be used after that.
ParameterBlock::~ParameterBlock() { DisposeStrings(); }

// Works from strings_, not from the bytes, which still hold the old handles until Reset clears
// them.
void ParameterBlock::DisposeStrings() {
    for (Handle handle : strings_) ::DisposeHandle(handle);
    strings_.clear();
}

void ParameterBlock::Reset(int size) {
    DisposeStrings();
    // Zero is the resting state of every field: not present, not set, null handle. The Put methods
    // do not check offsets, so size must cover the whole layout.
    bytes_.assign(static_cast<std::size_t>(size), 0);
}

void ParameterBlock::PutWord(int offset, std::int32_t word) { std::memcpy(&bytes_[offset], &word, sizeof word); }

void ParameterBlock::PutDouble(int offset, double value) { std::memcpy(&bytes_[offset], &value, sizeof value); }

void ParameterBlock::PutHandle(int offset, Handle handle) { std::memcpy(&bytes_[offset], &handle, sizeof handle); }

// The field needs room for the name and a closing zero: "abc" takes four bytes.
void ParameterBlock::PutName(int offset, std::string_view name) {
    std::memcpy(&bytes_[offset], name.data(), name.size());
    bytes_[offset + name.size()] = 0;
}

int ParameterBlock::PutString(int offset, std::string_view text) {
    Handle handle = NewHandleWithBytes(text.data(), static_cast<std::int64_t>(text.size()));
    if (!handle) return kOutOfMemory;
    // From here the block owns the handle and disposes of it at the next Reset or on destruction.
    // When allocation fails, nothing is recorded and the field is left as it was.
    strings_.push_back(handle);
    PutHandle(offset, handle);
    return 0;
}

// The block must not be null, but problem may be; it is written only on failure, so after success
// it keeps its old content.
int ParseCommandLine(std::string_view arguments, const TemplateLayout& layout, ValueSource* values, DataStore& data,
                     ParameterBlock* block, std::string* problem) {
    Parser parser(arguments, layout, values, data, block);
    const int error = parser.Run();
    if (error && problem) *problem = parser.Problem();
    return error;
}

// Empty entries are dropped: "a;;b;" gives "a" and "b", and a last name needs no ';' after it.
std::vector<std::string> OutputVariableNames(std::string_view list) {
    std::vector<std::string> names;
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        const std::string_view name = list.substr(0, end);
        if (!name.empty()) names.emplace_back(name);
        // Without this break a last name lacking ';' would loop for ever: npos + 1 wraps to 0, and
        // nothing would be removed.
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return names;
}

}  // namespace tarq
