// The template compiler: turns an operation's template, as the library registers it, into the
// byte layout of the runtime parameter block that the command-line parser fills for it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

// The host's code for a registration refused because its template does not compile or does not
// fit the block size the library gave.
constexpr int kTemplateRefused = 5001;

constexpr int kWordBytes = 4;     // presence words, set words, trailer words
constexpr int kNameBytes = 256;   // a zero-terminated name or variable name
constexpr int kMaxRepeat = 100;   // the largest count of a repeated parameter
constexpr int kTrailerWords = 2;

enum class ParameterType { kNumber, kString, kName, kVarName, kWave };

// "number", "string", "name", "varName" or "wave".
const char* ParameterTypeName(ParameterType type);
// Bytes of one value: a double, a handle or a name buffer.
int ValueBytes(ParameterType type);

struct ParameterLayout {
    std::string name;
    ParameterType type = ParameterType::kNumber;
    bool optional = false;  // inside square brackets: may be left out
    int count = 1;          // 1, or N for a repeated parameter written type[N]
    int presenceOffset = 0; // the presence word of the flag, keyword or main parameter it belongs to
    int valueOffset = 0;    // first value; values follow one another
    int setOffset = 0;      // first set word; set words follow one another

    int ValueOffset(int index) const { return valueOffset + index * ValueBytes(type); }
    int SetOffset(int index) const { return setOffset + index * kWordBytes; }
};

enum class SwitchKind { kFlag, kKeyword };

// A flag ("/N=number:maxChars", "/Q") or a keyword ("baud=number:baudRate", "killio"): a
// presence word, then its parameters, then one set word for each parameter.
struct SwitchLayout {
    SwitchKind kind = SwitchKind::kFlag;
    std::string name;  // without the slash
    int presenceOffset = 0;
    std::vector<ParameterLayout> parameters;
    char group = '\0';  // '{' or '[' when the parameters are written as a group, else 0
};
using FlagLayout = SwitchLayout;
using KeywordLayout = SwitchLayout;

struct TemplateLayout {
    std::string operationName;
    std::vector<FlagLayout> flags;             // template order
    std::vector<KeywordLayout> keywords;       // template order; a command line may give them in any
    std::vector<ParameterLayout> parameters;   // main-part parameters, positional, template order
    int trailerOffset = 0;
    int size = 0;  // bytes of the whole block

    // Names are matched with ASCII letters folded, as command lines are written.
    const FlagLayout* FindFlag(std::string_view name) const;
    const KeywordLayout* FindKeyword(std::string_view name) const;
    // Any parameter of a flag, a keyword or the main part, by its template name.
    const ParameterLayout* FindParameter(std::string_view name) const;
};

// Compiles a template such as "ZTKReadWave2 /N=number:maxChars /Q wave[100]:waves". Returns 0, or
// kTemplateRefused with `problem` saying what is wrong and where; `layout` is then unspecified.
int CompileTemplate(std::string_view text, TemplateLayout* layout, std::string* problem);

}  // namespace tarq
