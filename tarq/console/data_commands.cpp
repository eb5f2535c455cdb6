// The data commands: Variable, String, Make, KillWaves, KillVariables, KillStrings, print, and
// assignments. Each parses its whole command before it changes anything, so a command that
// fails leaves the data as it was.
#include "data_commands.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "commands.h"
#include "console.h"
#include "data/data_store.h"
#include "data/error_codes.h"
#include "data/point_values.h"
#include "error_text.h"
#include "host/host.h"
#include "language/lexer.h"
#include "language/values.h"

namespace tarq {

namespace {

// Runs the commands that make, change, delete and print the session's data. A Lexer splits the
// text, StoreValues supplies the values of names from the host's DataStore, and the Check
// functions decide whether names and values fit before WritePoint, AssignWave or the store's own
// setters are called. Values are worked out during the parse, so they see the data as it was
// before the command: with a at 5, `Variable a = 1, b = a` gives b 5. The working functions return
// 0 or an error code, which Report turns into the console's error line and hint.
constexpr int kDefaultType = 4;  // double
// The length Make gives a wave that has neither /N nor a list as its value.
constexpr std::int64_t kDefaultPoints = 128;

// Values of names come from the host's data store.
class StoreValues : public ValueSource {
public:
    // Only a reference is kept, so the store must outlive this object.
    explicit StoreValues(DataStore& data) : data_(data) {}

    // Variables are tried first, then strings, then waves; Assign searches in the same order, so a
    // name reads and writes the same object. On an error *value is left as it was.
    int NamedValue(const std::string& name, Value* value) override {
        if (const NumericVariable* variable = data_.FindVariable(name)) {
            *value =
                variable->isComplex ? Value::Complex(variable->real, variable->imaginary) : Value::Real(variable->real);
            return 0;
        }
        if (const std::string* text = data_.FindString(name)) {
            *value = Value::String(*text);
            return 0;
        }
        const Wave* wave = data_.FindWave(name);
        if (!wave) return kUnknownName;
        // The points are copied into a list of their own, one item per point in linear order. That
        // lets a wave be the source of its own assignment: later writes to the wave don't touch
        // the list.
        Value list;
        list.kind = ValueKind::kList;
        list.items.resize(static_cast<std::size_t>(wave->Points()));
        for (std::int64_t point = 0; point < wave->Points(); ++point)
            if (int error = ReadPoint(*wave, point, &list.items[static_cast<std::size_t>(point)])) return error;
        *value = std::move(list);
        return 0;
    }

    // Goes through FindPoint, as assignments to a point do, so reading and writing follow the same
    // index rules.
    int PointValue(const std::string& name, const std::vector<double>& indices, Value* value) override {
        Wave* wave = nullptr;
        std::int64_t point = 0;
        if (int error = FindPoint(name, indices, &wave, &point)) return error;
        return ReadPoint(*wave, point, value);
    }

    // The wave called `name` and the linear point that the indices name.
    int FindPoint(const std::string& name, const std::vector<double>& indices, Wave** wave, std::int64_t* point) {
        // The wave is used below without a null check, which relies on CheckKind refusing a name
        // that is not an existing wave.
        if (int error = data_.CheckKind(name, ObjectKind::kWave)) return error;
        *wave = data_.FindWave(name);
        if (indices.empty() || static_cast<int>(indices.size()) > kWaveDimensions) return kIndexOutOfRange;
        // Starts as zeros because PointIndex gets the whole array: for w[1][2] it sees 1, 2 and
        // then zeros.
        std::int64_t whole[kWaveIndexCount] = {};
        for (std::size_t i = 0; i < indices.size(); ++i) {
            // Indices are whole numbers; a fraction is dropped, and NaN or a huge value is outside.
            if (!(std::fabs(indices[i]) < 0x1p62)) return kIndexOutOfRange;
            // The cast drops the fraction toward zero, so 2.9 becomes 2 and -0.5 becomes 0, which
            // is a valid index. The bound above keeps the value within what 64 bits can hold.
            whole[i] = static_cast<std::int64_t>(indices[i]);
        }
        // A single index counts through all points, whatever the wave's dimensions. In a wave of 3
        // by 4 points, w[11] is the last point and w[12] is out of range.
        if (indices.size() == 1) {
            if (whole[0] < 0 || whole[0] >= (*wave)->Points()) return kIndexOutOfRange;
            *point = whole[0];
            return 0;
        }
        // Fewer indices than dimensions are accepted, more are not. Here the range of each index
        // is left to PointIndex, unlike the single index above.
        if (static_cast<int>(indices.size()) > (*wave)->Dimensions()) return kIndexOutOfRange;
        return (*wave)->PointIndex(whole, point);
    }

    static int ReadPoint(const Wave& wave, std::int64_t point, Value* value) {
        if (wave.IsText()) {
            std::string text;
            if (int error = wave.ReadText(point, &text)) return error;
            *value = Value::String(std::move(text));
            return 0;
        }
        // Two numbers are passed for real waves too; the second is used only when the type has the
        // complex bit.
        double pair[2] = {0, 0};
        if (int error = wave.ReadNumber(point, pair)) return error;
        *value = (wave.Type() & kComplexBit) ? Value::Complex(pair[0], pair[1]) : Value::Real(pair[0]);
        return 0;
    }

private:
    DataStore& data_;
};

// Whether a scalar value fits a point of a wave of the type: text for text waves, numbers for
// numeric ones, and a complex number only where the wave is complex.
int CheckPointValue(int type, const Value& value) {
    // Text is settled first, by comparing the whole type, so the complex bit is looked at only for
    // numeric waves.
    if (type == kTextWaveType) return value.kind == ValueKind::kString ? 0 : kWrongValueType;
    if (!value.IsNumeric()) return kWrongValueType;
    // The rule is one-sided: a real number fits a complex wave, where WritePoint gives it an
    // imaginary part of 0, but a complex number would lose its imaginary part in a real wave and
    // is refused.
    return value.kind == ValueKind::kComplex && !(type & kComplexBit) ? kWrongValueType : 0;
}

// A list needs one value per point; a single value goes to every point.
int CheckWaveValue(int type, std::int64_t points, const Value& value) {
    if (value.kind != ValueKind::kList) return CheckPointValue(type, value);
    // The count must match exactly: a list of 3 values for a wave of 4 points is an error, neither
    // repeated nor padded.
    if (static_cast<std::int64_t>(value.items.size()) != points) return kWrongValueCount;
    for (const Value& item : value.items)
        if (int error = CheckPointValue(type, item)) return error;
    return 0;
}

// The value must have passed CheckPointValue for this wave's type, since its kind is not compared
// with the wave here.
int WritePoint(Wave& wave, std::int64_t point, const Value& value) {
    if (wave.IsText()) return wave.WriteText(point, value.text);
    const double pair[2] = {value.real, value.kind == ValueKind::kComplex ? value.imaginary : 0.0};
    return wave.WriteNumber(point, pair);
}

int AssignWave(Wave& wave, const Value& value) {
    // Checking the whole value before the first write keeps a list with a misfit in its last item
    // from overwriting the points before it.
    if (int error = CheckWaveValue(wave.Type(), wave.Points(), value)) return error;
    const bool isList = value.kind == ValueKind::kList;
    for (std::int64_t point = 0; point < wave.Points(); ++point)
        if (int error = WritePoint(wave, point, isList ? value.items[static_cast<std::size_t>(point)] : value))
            return error;
    return 0;
}

// Stores only on success, so Assign can pass the live variable itself. A variable keeps its own
// kind: a real number put into a complex one gets an imaginary part of 0.
int ToNumericVariable(const Value& value, bool isComplex, NumericVariable* variable) {
    if (!value.IsNumeric() || (value.kind == ValueKind::kComplex && !isComplex)) return kWrongValueType;
    *variable = {isComplex, value.real, value.kind == ValueKind::kComplex ? value.imaginary : 0.0};
    return 0;
}

// The last step of the data commands and of assignments: a code of 0 is success, and any other is
// told to the user and makes the command fail.
bool Report(Console& console, Host& host, int error) {
    if (error == 0) return true;
    console.Fail(ErrorLine(host, error));
    console.Hint(NextStep(error));
    return false;
}

// Called once the arguments are parsed, so that leftover text stops a command before it changes
// data. A bad token reports its own error, which says more than a plain syntax error.
int ExpectEnd(Lexer& lexer) {
    if (lexer.AtEnd()) return 0;
    return lexer.Peek().Is(TokenKind::kBad) ? lexer.Peek().error : kSyntaxError;
}

// The token is taken only when it is a name.
int ExpectName(Lexer& lexer, std::string* name) {
    if (!lexer.Peek().Is(TokenKind::kName)) return lexer.Peek().Is(TokenKind::kBad) ? lexer.Peek().error : kSyntaxError;
    *name = lexer.Next().text;
    return 0;
}

bool IsFlag(const std::string& name, const char* flag) { return SameName(name, flag); }

// `value` holds the command's default until one is parsed, so hasValue is what tells a written
// value from the default. Make needs the difference to choose a wave's size.
struct Target {
    std::string name;
    Value value;
    bool hasValue = false;
};

// "name [= value][, name [= value]...]" after the flags.
int ParseTargets(Lexer& lexer, ValueSource* source, const Value& unset, std::vector<Target>* targets) {
    // The body runs before a comma is looked for, so at least one name is required, and a comma at
    // the end is an error because a name must follow it.
    do {
        Target target{{}, unset, false};
        if (int error = ExpectName(lexer, &target.name)) return error;
        target.hasValue = lexer.Accept('=');
        if (target.hasValue)
            if (int error = ParseValue(lexer, source, &target.value)) return error;
        targets->push_back(std::move(target));
    } while (lexer.Accept(','));
    return ExpectEnd(lexer);
}

// Every name a command makes is checked before any is made: valid and free for the kind, and for
// a wave without /O new, also when the line names it twice (the second would find the first).
int CheckTargets(const DataStore& data, const std::vector<Target>& targets, ObjectKind kind, bool replace = true) {
    for (auto target = targets.begin(); target != targets.end(); ++target) {
        if (int error = data.CheckNewName(target->name, kind)) return error;
        if (replace) continue;
        // Looks only at the targets before this one, or each target would match itself. In `Make
        // a, b, a` the third target is refused.
        const auto named = [&](const Target& earlier) { return SameName(earlier.name, target->name); };
        if (data.KindOf(target->name) != ObjectKind::kNone || std::any_of(targets.begin(), target, named))
            return kWaveExists;
    }
    return 0;
}

int RunVariable(Host& host, const std::string& arguments) {
    Lexer lexer(arguments);
    StoreValues source(host.Data());
    bool isComplex = false;
    // Each flag needs its own slash; giving /C twice has the same effect as once.
    while (lexer.Accept('/')) {
        std::string flag;
        if (int error = ExpectName(lexer, &flag)) return error;
        if (!IsFlag(flag, "C")) return kUnknownFlag;
        isComplex = true;
    }
    std::vector<Target> targets;
    if (int error = ParseTargets(lexer, &source, Value(), &targets)) return error;
    if (int error = CheckTargets(host.Data(), targets, ObjectKind::kVariable)) return error;
    // Every value is checked before any variable is made.
    std::vector<NumericVariable> variables(targets.size(), NumericVariable{isComplex, 0, 0});
    // A target without a value keeps the zero its entry was filled with, already marked complex or
    // real.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (targets[i].hasValue)
            if (int error = ToNumericVariable(targets[i].value, isComplex, &variables[i])) return error;
    // Nothing has been stored up to here, so in `Variable a = 1, b = "x"` the misfit of b leaves a
    // alone too.
    for (std::size_t i = 0; i < targets.size(); ++i)
        if (int error = host.Data().SetVariable(targets[i].name, variables[i])) return error;
    return 0;
}

int RunString(Host& host, const std::string& arguments) {
    Lexer lexer(arguments);
    StoreValues source(host.Data());
    // String has no flags. Without this test ParseTargets would meet the slash and report a syntax
    // error instead.
    if (lexer.Peek().IsSymbol('/')) return kUnknownFlag;
    std::vector<Target> targets;
    // The default is an empty string, so targets without a value pass the kind check below.
    if (int error = ParseTargets(lexer, &source, Value::String(""), &targets)) return error;
    for (const Target& target : targets)
        if (target.value.kind != ValueKind::kString) return kWrongValueType;
    if (int error = CheckTargets(host.Data(), targets, ObjectKind::kString)) return error;
    for (const Target& target : targets)
        if (int error = host.Data().SetString(target.name, target.value.text)) return error;
    return 0;
}

// /N=n or /N=(n0, n1[, n2[, n3]]): whole sizes from 0 up.
int ParseSizes(Lexer& lexer, ValueSource* source, std::int64_t sizes[kWaveDimensions]) {
    const bool grouped = lexer.Accept('(');
    int count = 0;
    do {
        // Tested before the next size is parsed, because one more would be written past the end of
        // `sizes`.
        if (count == kWaveDimensions) return kBadDimensions;
        double size = 0;
        if (int error = ParseReal(lexer, source, &size)) return error;
        // Written as a negated range so that NaN fails it as well. Unlike an index, a size with a
        // fraction is refused: 2.5 is an error, not 2.
        if (!(size >= 0 && size < 0x1p62) || size != std::trunc(size)) return kBadDimensions;
        sizes[count++] = static_cast<std::int64_t>(size);
    } while (grouped && lexer.Accept(','));
    // Without a parenthesis just one size is read: in `/N=3,4` the comma stays unread, and
    // ParseTargets then fails where it expects a name.
    return grouped && !lexer.Accept(')') ? kSyntaxError : 0;
}

int RunMake(Host& host, const std::string& arguments) {
    Lexer lexer(arguments);
    StoreValues source(host.Data());
    bool overwrite = false, text = false, typed = false, sized = false;
    int type = kDefaultType;
    std::int64_t sizes[kWaveDimensions] = {};
    // Flags may come in any order, so rules that involve two of them wait until the loop is done.
    while (lexer.Accept('/')) {
        std::string flag;
        if (int error = ExpectName(lexer, &flag)) return error;
        if (IsFlag(flag, "O")) {
            overwrite = true;
        } else if (IsFlag(flag, "T")) {
            text = true;
        } else if (IsFlag(flag, "Y")) {
            double code = 0;
            if (!lexer.Accept('=')) return kSyntaxError;
            if (int error = ParseReal(lexer, &source, &code)) return error;
            // NaN differs from its own truncation and infinity fails the bound, so the cast below
            // gets only whole numbers that an int can hold.
            if (code != std::trunc(code) || !(std::fabs(code) < 65536)) return kInvalidNumberType;
            type = static_cast<int>(code);
            if (type != kTextWaveType && !IsNumericType(type)) return kInvalidNumberType;
            typed = true;
        } else if (IsFlag(flag, "N")) {
            if (!lexer.Accept('=')) return kSyntaxError;
            if (int error = ParseSizes(lexer, &source, sizes)) return error;
            sized = true;
        } else {
            return kUnknownFlag;
        }
    }
    // Refused even when /Y names the text type, where the two flags would agree.
    if (text && typed) return kSyntaxError;
    if (text) type = kTextWaveType;

    std::vector<Target> targets;
    if (int error = ParseTargets(lexer, &source, Value(), &targets)) return error;
    // With /O existing waves may be replaced, so `overwrite` switches off the test for names
    // already in use.
    if (int error = CheckTargets(host.Data(), targets, ObjectKind::kWave, overwrite)) return error;
    // Each wave's sizes and value are checked before any wave is made, so that a value that does
    // not fit leaves old waves alone.
    std::vector<std::array<std::int64_t, kWaveDimensions>> shapes;
    for (const Target& target : targets) {
        std::array<std::int64_t, kWaveDimensions> shape{};
        std::copy(sizes, sizes + kWaveDimensions, shape.begin());
        // Without /N the wave has one dimension. A list of 3 values makes 3 points, while `Make w
        // = 5` makes 128 points that all hold 5. With /N the list has to match the sizes given.
        if (!sized)
            shape[0] = target.hasValue && target.value.kind == ValueKind::kList
                           ? static_cast<std::int64_t>(target.value.items.size())
                           : kDefaultPoints;
        const std::int64_t points = Wave::PointCount(shape.data());
        // A negative count is how PointCount reports sizes that can't make a wave.
        if (points < 0) return kBadDimensions;
        if (target.hasValue)
            if (int error = CheckWaveValue(type, points, target.value)) return error;
        // Pushed once per target, so shapes[i] belongs to targets[i] in the loop below.
        shapes.push_back(shape);
    }
    // The values were copied during the parse, so `Make/O w = w` can replace the wave and still
    // fill it from its old points.
    for (std::size_t i = 0; i < targets.size(); ++i) {
        Wave* wave = nullptr;
        if (int error = host.Data().MakeWave(targets[i].name, type, shapes[i].data(), overwrite, &wave)) return error;
        if (targets[i].hasValue)
            if (int error = AssignWave(*wave, targets[i].value)) return error;
    }
    return 0;
}

// Works in two passes: all names are read and checked before the first one is deleted, so a wrong
// name late in the list leaves the earlier ones in place.
int RunKill(Host& host, const std::string& arguments, ObjectKind kind) {
    Lexer lexer(arguments);
    std::vector<std::string> names;
    do {
        std::string name;
        if (int error = ExpectName(lexer, &name)) return error;
        if (int error = host.Data().CheckKind(name, kind)) return error;
        names.push_back(name);
    } while (lexer.Accept(','));
    if (int error = ExpectEnd(lexer)) return error;
    for (const std::string& name : names) {
        // A name given twice is already gone the second time.
        if (kind == ObjectKind::kWave)
            host.Data().KillWave(name);
        else if (kind == ObjectKind::kVariable)
            host.Data().KillVariable(name);
        else
            host.Data().KillString(name);
    }
    return 0;
}

// Builds the text in *line without printing it, so PrintCommand can drop a partly filled line when
// a later value fails.
int RunPrint(Host& host, const std::string& arguments, std::string* line) {
    Lexer lexer(arguments);
    StoreValues source(host.Data());
    // With no arguments the line stays empty, and PrintCommand prints a blank line.
    if (lexer.AtEnd()) return 0;
    do {
        Value value;
        if (int error = ParseValue(lexer, &source, &value)) return error;
        if (!line->empty()) *line += ", ";
        *line += FormatValue(value);
    } while (lexer.Accept(','));
    return ExpectEnd(lexer);
}

int Assign(Host& host, const std::string& command) {
    Lexer lexer(command);
    StoreValues source(host.Data());
    std::string name;
    if (int error = ExpectName(lexer, &name)) return error;
    std::vector<double> indices;
    // Each index has brackets of its own, as in w[1][2]; a comma inside them is a syntax error.
    while (lexer.Accept('[')) {
        double index = 0;
        if (int error = ParseReal(lexer, &source, &index)) return error;
        if (!lexer.Accept(']')) return kSyntaxError;
        indices.push_back(index);
    }
    if (!lexer.Accept('=')) return kSyntaxError;
    Value value;
    if (int error = ParseValue(lexer, &source, &value)) return error;
    if (int error = ExpectEnd(lexer)) return error;

    DataStore& data = host.Data();
    // Indices are only for waves: FindPoint refuses a variable or string of that name.
    if (!indices.empty()) {
        Wave* wave = nullptr;
        std::int64_t point = 0;
        if (int error = source.FindPoint(name, indices, &wave, &point)) return error;
        // WritePoint relies on this check.
        if (int error = CheckPointValue(wave->Type(), value)) return error;
        return WritePoint(*wave, point, value);
    }
    if (NumericVariable* variable = data.FindVariable(name))
        return ToNumericVariable(value, variable->isComplex, variable);
    if (std::string* text = data.FindString(name)) {
        if (value.kind != ValueKind::kString) return kWrongValueType;
        *text = value.text;
        return 0;
    }
    if (Wave* wave = data.FindWave(name)) return AssignWave(*wave, value);
    // An assignment never makes anything: a name that doesn't exist yet needs Variable, String or
    // Make first.
    return kUnknownName;
}

bool VariableCommand(Console& console, Host& host, const std::string& arguments) {
    return Report(console, host, RunVariable(host, arguments));
}

bool StringCommand(Console& console, Host& host, const std::string& arguments) {
    return Report(console, host, RunString(host, arguments));
}

bool MakeCommand(Console& console, Host& host, const std::string& arguments) {
    return Report(console, host, RunMake(host, arguments));
}

bool KillWavesCommand(Console& console, Host& host, const std::string& arguments) {
    return Report(console, host, RunKill(host, arguments, ObjectKind::kWave));
}

bool KillVariablesCommand(Console& console, Host& host, const std::string& arguments) {
    return Report(console, host, RunKill(host, arguments, ObjectKind::kVariable));
}

bool KillStringsCommand(Console& console, Host& host, const std::string& arguments) {
    return Report(console, host, RunKill(host, arguments, ObjectKind::kString));
}

bool PrintCommand(Console& console, Host& host, const std::string& arguments) {
    std::string line;
    if (!Report(console, host, RunPrint(host, arguments, &line))) return false;
    console.Print(line);
    return true;
}

// Each row gives a command's name, its syntax, a short description and the function that runs it.
// DataCommands hands out a span over this array, so the array has to last as long as the program.
const HostCommand kCommands[] = {
    {"Variable", "Variable[/C] name [= value][, name [= value]...]", "make a numeric variable (/C complex), 0 unless a value is given",
     &VariableCommand},
    {"String", "String name [= \"text\"][, name [= \"text\"]...]", "make a string variable, empty unless a text is given", &StringCommand},
    {"Make", "Make[/O][/T][/Y=type][/N=n | /N=(n0,n1[,n2[,n3]])] name [= value][, name [= value]...]",
     "make a wave (double unless /Y gives a number type; /T text; /O replaces one)", &MakeCommand},
    {"KillWaves", "KillWaves name[, name...]", "delete waves", &KillWavesCommand},
    {"KillVariables", "KillVariables name[, name...]", "delete numeric variables", &KillVariablesCommand},
    {"KillStrings", "KillStrings name[, name...]", "delete string variables", &KillStringsCommand},
    {"print", "print value[, value...]", "print values, variables, strings, waves and points on one line",
     &PrintCommand},
};

}  // namespace

std::span<const HostCommand> DataCommands() { return kCommands; }

// Looks just at the first character after blanks, so `w[` already counts and Assign reports what
// is missing. The console asks this after commands and operations, so `print = 3` runs print.
bool IsAssignment(const std::string& afterName) {
    const auto first = afterName.find_first_not_of(" \t");
    return first != std::string::npos && (afterName[first] == '=' || afterName[first] == '[');
}

// Takes the whole command, not only what follows the name, because Assign parses the name itself.
bool RunAssignment(Console& console, Host& host, const std::string& command) {
    return Report(console, host, Assign(host, command));
}

// Lets other code look up names in the store without seeing StoreValues. The caller owns the
// result and must not keep it longer than `data`.
std::unique_ptr<ValueSource> NewStoreValues(DataStore& data) { return std::make_unique<StoreValues>(data); }

}  // namespace tarq
